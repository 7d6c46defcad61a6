// The dashboards over the device's real database after the first start on an empty home, on a fixed day (10 March
// 2015) on both sides: "Bar Sol"'s monthly and daily sales dashboards opened from its container, on the demo's
// latest month and on the day, with brand totals and the point-of-sale total; in the second edition the profit
// and loss of a "ZSRT" point of sale; and, in the role whose menu has "Mis Distribuidores", a distributor's profit
// and loss and, from its link, the purchase report. Each is opened from its container's section menu, reached from
// the menu's lists, and closed by a two-finger pinch on it.
#include <QtGui/QPointingDevice>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PdvDetailServices.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtConvert.h"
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
        app_.reset();
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // The application of the variant started on 10 March 2015 on both sides, up to the split view.
    KolvaetApp& start(BuildVariant::Choice variant) {
        backend_ = startBackend(testsupport::SyncDate{2015, 3, 10});
        EXPECT_EQ(importBackendSettings(*backend_), "");
        AppOptions options;
        options.variant = variant;
        app_ = std::make_unique<KolvaetApp>(options);
        AppContext::current().clock = &clock_;
        app_->start();
        EXPECT_TRUE(reachesSplitView(*app_)) << "the first start did not reach the split view";
        return *app_;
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
    // Two fingers put on the dashboard's rows and drawn together, as a person pinches it shut; whether it closed.
    static bool closes(KolvaetApp& app, const std::shared_ptr<DashboardScreen>& dashboard) {
        auto* view = viewShowing<dashboardsqt::DashboardView>(app, dashboard);
        if (!view)
            return false;
        static QPointingDevice* const fingers = QTest::createTouchDevice();
        const QPoint centre = view->rect().center();
        const auto apart = [&](int step) { return QPoint(200 - 30 * step, 0); };
        QTest::touchEvent(view, fingers).press(0, centre - apart(0)).press(1, centre + apart(0));
        for (int step = 1; step <= 5; ++step)
            QTest::touchEvent(view, fingers).move(0, centre - apart(step)).move(1, centre + apart(step));
        QTest::touchEvent(view, fingers).release(0, centre - apart(5)).release(1, centre + apart(5));
        auto& navigator = app.window().navigator();
        return ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10);
    }
    std::unique_ptr<demobackend::DemoBackend> backend_;
    platform::ManualClock clock_{platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value()};
    std::unique_ptr<KolvaetApp> app_;
};

// The distributors' menu entry is that of the GA role in this edition.
class DistributorDashboardsEndToEnd : public DashboardsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("distributor-dashboards"); }
};

TEST_F(DashboardsEndToEnd, SalesAndProfitAndLossOfPointsOfSaleOnTheDemosFigures) {
    KolvaetApp& app = start(BuildVariant::Choice{u"VOQ", u"GC"});
    ASSERT_FALSE(HasFailure());
    auto& navigator = app.window().navigator();

    auto container = openPointOfSale(app, kBarSol);
    ASSERT_TRUE(container) << "\"Bar Sol\" did not open from \"Mis Clientes\"";

    // Monthly: the latest month of the demo, its brands closed by their totals and the point of sale's at the end.
    ASSERT_TRUE(tapRowReading(app, container->agrup(), detail_texts::kInformacionVentas));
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
    testing::settle();
    picture(app, "dashboard-sales-monthly.png");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, monthly), QStringLiteral("segment1")));
    EXPECT_GT(monthly->numberOfRows(), 0) << "the non-beer table of the second edition";
    testing::settle();
    picture(app, "dashboard-sales-monthly-nonbeer.png");
    ASSERT_TRUE(closes(app, monthly));
    EXPECT_FALSE(container->cuadroMando()) << "the container was told";

    // Daily: the day of the figures, today.
    ASSERT_TRUE(tapRowReading(app, container->agrup(), detail_texts::kInformacionSalidas));
    auto daily = shownDashboard<PDVInfoVentasViewController>(navigator);
    ASSERT_TRUE(daily) << "the daily sales dashboard did not open";
    EXPECT_EQ(daily->className(), u"PDVInfoVentasDiarioViewController");
    EXPECT_EQ(daily->obtenerCadenaCerv(), u"20150310");
    EXPECT_EQ(daily->title(), u"Información de Salidas: Bar Sol");
    ASSERT_FALSE(daily->arrayInfoVenta().empty());
    EXPECT_EQ(std::get<InfoMarca>(daily->arrayInfoVenta().back()).codMarca, std::optional<std::u16string>(u"-"));
    EXPECT_EQ(daily->shownTable()->tituloActual(), u"10 marzo 2015");
    testing::settle();
    picture(app, "dashboard-sales-daily.png");
    ASSERT_TRUE(closes(app, daily));

    // The second edition's profit and loss of a "ZSRT" point of sale.
    auto zsrt = openPointOfSale(app, kZsrt);
    ASSERT_TRUE(zsrt) << "the \"ZSRT\" point of sale did not open from \"Mis Clientes\"";
    ASSERT_TRUE(tapRowReading(app, zsrt->agrup(), detail_texts::kCuentaResultado));
    auto profit = shownDashboard<ProfitLossDashboard>(navigator);
    ASSERT_TRUE(profit) << "the profit and loss did not open";
    EXPECT_EQ(profit->codigmes(), u"201503");
    EXPECT_EQ(profit->numberOfRows(), 17);
    EXPECT_EQ(profit->shownTable()->titulo(), u"Mes actual (marzo/2015)");
    EXPECT_EQ(profit->shownTable()->cells(4)[0].text.empty(), false);
    testing::settle();
    picture(app, "dashboard-profit-pdv.png");
    ASSERT_TRUE(closes(app, profit));
}

TEST_F(DistributorDashboardsEndToEnd, ProfitAndLossAndPurchasesOfADistributorOnTheDemosFigures) {
    KolvaetApp& app = start(BuildVariant::Choice{u"VOQ", u"GA"});
    ASSERT_FALSE(HasFailure());
    auto& navigator = app.window().navigator();

    // From the distributor's detail's section menu.
    ASSERT_TRUE(pressMenuEntry(app, u"Mis Distribuidores"));
    std::shared_ptr<DSTBRootView> distributors;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            distributors = std::dynamic_pointer_cast<DSTBRootView>(navigator.stack(ui::Pane::master).back());
            return distributors && !distributors->busy();
        },
        60));
    std::optional<ui::IndexPath> levante;
    for (int s = 0; s < distributors->numberOfSections(); ++s)
        for (int r = 0; r < distributors->numberOfRows(s); ++r)
            if (distributors->rowAt({s, r})->key == kLevante)
                levante = ui::IndexPath{s, r};
    ASSERT_TRUE(levante);
    ASSERT_TRUE(tapRow(app, distributors, *levante));
    std::shared_ptr<DSTRBDetail> levanteDetail;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            levanteDetail = std::dynamic_pointer_cast<DSTRBDetail>(navigator.stack(ui::Pane::detail).back());
            return levanteDetail && levanteDetail->key() == kLevante && levanteDetail->agrup();
        },
        30));
    ASSERT_TRUE(tapRow(app, levanteDetail->agrup(), {DSTRBDAgrup::kCuentaResultados, 0}));
    auto distributor = shownDashboard<ProfitLossDashboard>(navigator);
    ASSERT_TRUE(distributor) << "the distributor's profit and loss did not open";
    EXPECT_EQ(distributor->title(), u"Cuenta de Resultados: Distribuciones Levante S.L.");
    EXPECT_EQ(distributor->numberOfRows(), 17);
    EXPECT_EQ(distributor->shownTable()->cells(16)[0].text, u"Resultado neto");
    ASSERT_TRUE(tapNamed(app, viewShowing(app, distributor), QStringLiteral("segment1")));
    ASSERT_TRUE(shownDashboard<ProfitLossDashboard>(navigator));
    EXPECT_EQ(distributor->shownTable()->titulo(), u"Año Actual (2015)");
    testing::settle();
    picture(app, "dashboard-profit-distributor.png");

    // The purchase report, from the profit and loss's link.
    ASSERT_TRUE(tapLink(app, distributor, ProfitLossDashboard::kInformeVenta));
    auto purchases = shownDashboard<DISTAgrupacionMarcaViewController>(navigator);
    ASSERT_TRUE(purchases) << "the purchase report did not open from the link";
    EXPECT_EQ(purchases->codigmes(), std::optional<std::u16string>(u"201503"));
    ASSERT_EQ(purchases->numberOfRows(), 5);
    const auto& report = *purchases->report();
    EXPECT_EQ(report.month().back().codMarca, u"-") << "the distributor's total last";
    EXPECT_TRUE(report.isEmphasised(4));
    EXPECT_EQ(report.tituloActual(), u"Real marzo 2015");
    testing::settle();
    picture(app, "dashboard-purchases.png");
    ASSERT_TRUE(closes(app, purchases));
}

}  // namespace
}  // namespace dashboards_end_to_end
}  // namespace app
