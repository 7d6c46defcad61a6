// The dashboards over the device's real database after the first start on an empty home, on a fixed day (10 March
// 2015) on both sides: "Bar Sol"'s monthly and daily sales dashboards opened from its container, on the demo's
// latest month and on the day, with brand totals and the point-of-sale total; in the second edition the profit
// and loss of a "ZSRT" point of sale; and a distributor's profit and loss and purchase report, opened from here
// (the distributor detail's own way to them is played by the distributors' end-to-end test).
#include <gtest/gtest.h>

#include <memory>

#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PdvDetailServices.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace dashboards_end_to_end {
namespace {

constexpr char16_t kBarSol[] = u"0000100001";
constexpr char16_t kZsrt[] = u"0000100005";
constexpr char16_t kLevante[] = u"0000200001";

class DashboardsEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("dashboards"); }
    void TearDown() override {
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // The dashboard of that class on top of the modals once its reading has ended, or null.
    template <class D>
    static std::shared_ptr<D> shownDashboard(ui::Navigator& navigator) {
        std::shared_ptr<D> found;
        ui::qt::testing::processUntil(
            [&] {
                const auto modals = navigator.modals();
                found = modals.empty() ? nullptr : std::dynamic_pointer_cast<D>(modals.back());
                return found && found->generation() > 0 && !found->loading();
            },
            60);
        return found;
    }
    static bool closes(ui::Navigator& navigator, const std::shared_ptr<DashboardScreen>& dashboard) {
        dashboard->pinch();
        return ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10);
    }
};

TEST_F(DashboardsEndToEnd, SalesProfitAndLossAndPurchasesOnTheDemosFigures) {
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.variant = BuildVariant::Choice{u"VOQ", u"GC"};
    KolvaetApp app(options);
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    auto container = std::make_shared<PVController>(false, kBarSol);
    navigator.push(ui::Pane::detail, container, false);
    ui::qt::testing::processFor(0.3);

    // Monthly: the latest month of the demo, its brands closed by their totals and the point of sale's at the end.
    container->proxyNavigation({4, 0});
    auto monthly = shownDashboard<PDVInfoVentasViewController>(navigator);
    ASSERT_TRUE(monthly) << "the monthly sales dashboard did not open";
    EXPECT_TRUE(container->cuadroMando());
    EXPECT_EQ(monthly->codigMes(), u"201503");
    EXPECT_EQ(monthly->title(), u"Información de Ventas: Bar Sol");
    const auto& lines = monthly->arrayInfoVenta();
    ASSERT_GE(lines.size(), 4u);
    const auto totals = std::count_if(lines.begin(), lines.end(),
                                      [](const SalesLine& l) { return std::holds_alternative<InfoMarca>(l); });
    EXPECT_GE(totals, 3) << "brand totals and the point-of-sale total";
    ASSERT_TRUE(std::holds_alternative<InfoMarca>(lines.back()));
    EXPECT_EQ(std::get<InfoMarca>(lines.back()).codMarca, std::optional<std::u16string>(u"-"));
    EXPECT_EQ(monthly->shownTable()->tituloActual(), u"Mes Actual (marzo/2015)");
    ui::qt::testing::processFor(0.3);
    picture(app, "dashboard-sales-monthly.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, monthly), QStringLiteral("segment1")));
    EXPECT_GT(monthly->numberOfRows(), 0) << "the non-beer table of the second edition";
    ui::qt::testing::processFor(0.3);
    picture(app, "dashboard-sales-monthly-nonbeer.png");
    ASSERT_TRUE(closes(navigator, monthly));
    EXPECT_FALSE(container->cuadroMando()) << "the container was told";

    // Daily: the day of the figures, today.
    container->proxyNavigation({7, 0});
    auto daily = shownDashboard<PDVInfoVentasViewController>(navigator);
    ASSERT_TRUE(daily) << "the daily sales dashboard did not open";
    EXPECT_EQ(daily->className(), u"PDVInfoVentasDiarioViewController");
    EXPECT_EQ(daily->obtenerCadenaCerv(), u"20150310");
    EXPECT_EQ(daily->title(), u"Información de Salidas: Bar Sol");
    ASSERT_FALSE(daily->arrayInfoVenta().empty());
    EXPECT_EQ(std::get<InfoMarca>(daily->arrayInfoVenta().back()).codMarca, std::optional<std::u16string>(u"-"));
    EXPECT_EQ(daily->shownTable()->tituloActual(), u"10 marzo 2015");
    ui::qt::testing::processFor(0.3);
    picture(app, "dashboard-sales-daily.png");
    ASSERT_TRUE(closes(navigator, daily));

    // The second edition's profit and loss of a "ZSRT" point of sale.
    auto zsrt = std::make_shared<PVController>(false, kZsrt);
    navigator.push(ui::Pane::detail, zsrt, false);
    ui::qt::testing::processFor(0.3);
    zsrt->proxyNavigation({9, 0});
    auto profit = shownDashboard<ProfitLossDashboard>(navigator);
    ASSERT_TRUE(profit) << "the profit and loss did not open";
    EXPECT_EQ(profit->codigmes(), u"201503");
    EXPECT_EQ(profit->numberOfRows(), 17);
    EXPECT_EQ(profit->shownTable()->titulo(), u"Mes actual (marzo/2015)");
    EXPECT_EQ(profit->shownTable()->cells(4)[0].text.empty(), false);
    ui::qt::testing::processFor(0.3);
    picture(app, "dashboard-profit-pdv.png");
    ASSERT_TRUE(closes(navigator, profit));

    // A distributor's, from here.
    auto distributor = std::make_shared<ProfitLossDashboard>(true, kLevante);
    navigator.present(distributor, ui::Presentation::fullScreen());
    ASSERT_TRUE(shownDashboard<ProfitLossDashboard>(navigator));
    EXPECT_EQ(distributor->title(), u"Cuenta de Resultados: Distribuciones Levante S.L.");
    EXPECT_EQ(distributor->numberOfRows(), 17);
    EXPECT_EQ(distributor->shownTable()->cells(16)[0].text, u"Resultado neto");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, distributor), QStringLiteral("segment1")));
    ASSERT_TRUE(shownDashboard<ProfitLossDashboard>(navigator));
    EXPECT_EQ(distributor->shownTable()->titulo(), u"Año Actual (2015)");
    ui::qt::testing::processFor(0.3);
    picture(app, "dashboard-profit-distributor.png");
    ASSERT_TRUE(closes(navigator, distributor));

    auto purchases = std::make_shared<DISTAgrupacionMarcaViewController>(kLevante);
    navigator.present(purchases, ui::Presentation::fullScreen());
    ASSERT_TRUE(shownDashboard<DISTAgrupacionMarcaViewController>(navigator));
    EXPECT_EQ(purchases->codigmes(), std::optional<std::u16string>(u"201503"));
    ASSERT_EQ(purchases->numberOfRows(), 5);
    const auto& report = *purchases->report();
    EXPECT_EQ(report.month().back().codMarca, u"-") << "the distributor's total last";
    EXPECT_TRUE(report.isEmphasised(4));
    EXPECT_EQ(report.tituloActual(), u"Real marzo 2015");
    ui::qt::testing::processFor(0.3);
    picture(app, "dashboard-purchases.png");
    ASSERT_TRUE(closes(navigator, purchases));
}

}  // namespace
}  // namespace dashboards_end_to_end
}  // namespace app
