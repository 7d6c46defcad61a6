/*
 * Makes the distributor list and detail available to the app: registration declares both view
 * classes and a factory for the list, and the store is asked for when a screen is built, not at
 * registration.
 */
#include "app/dashboards/DstrbScreens.h"

#include <memory>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/shell/RootViewController.h"

namespace app {

void registerDistributorScreens() {
    DSTBRootView::registerClass();
    DSTRBDetail::registerClass();
    MenuScreens::registerScreen(MenuScreen::distributorList, [](const MenuScreenRequest& request) -> ui::ScreenPtr {
        return std::make_shared<DSTBRootView>(request, makeKolvaDstrbStore());
    });
}

ui::ScreenPtr makeDistributorDetail(const std::optional<std::u16string>& key) {
    return std::make_shared<DSTRBDetail>(false, key, makeKolvaDstrbStore());
}

}  // namespace app
