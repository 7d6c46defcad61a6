/*
 * Fills the container's table of section screens with one factory per section key, after
 * registering the classes of the sales and profit and loss screens. No screen is built here: a
 * factory makes a new one each time it is called, with the key it receives. The factories capture
 * nothing, so they stay valid after this function returns.
 */
#include "app/dashboards/DashboardScreens.h"

#include <memory>

#include "app/dashboards/FinanceFrame.h"
#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/shell/SectionScreens.h"

namespace app {

void registerDashboardScreens(SectionScreenFactories& screens) {
    PDVInfoVentasViewController::registerClasses();
    ProfitLossDashboard::registerClasses();
    // Registered by class only: none of the factories assigned below builds it.
    DISTAgrupacionMarcaViewController::registerClass();
    // The monthly and daily sections open the same class; only the period fixed in each factory
    // tells them apart, so a change to that class affects both.
    screens[pdv_screens::kMonthlySales] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, key);
    };
    screens[pdv_screens::kDailySales] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<PDVInfoVentasViewController>(SalesPeriod::daily, key);
    };
    screens[pdv_screens::kProfitAndLoss] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<ProfitLossDashboard>(false, key);
    };
    // The commercial terms and the special agreements.
    PDVAAEEController::registerClass();
    PDVAAEEViewController::registerClass();
    XoCommTerms::registerClass();
    XoCommTermsMain::registerClass();
    screens[pdv_screens::kAAEE] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<PDVAAEEController>(key);
    };
    screens[pdv_screens::kCommTermsMain] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<XoCommTermsMain>(key);
    };
    screens[pdv_screens::kCommTerms] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<XoCommTerms>(key);
    };
    // Adds to the same table, after the entries above are in place.
    registerFinanceScreens(screens);
}

}  // namespace app
