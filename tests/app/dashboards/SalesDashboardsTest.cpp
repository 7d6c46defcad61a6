/*
 * Drives the monthly and daily sales dashboards of a point of sale through presentation, reading,
 * switching tables and closing. A test normally picks a variant, fills the shared data and opens
 * the screen, which reads away from the main thread and delivers through the main queue, so the
 * fixture waits before checking. A recording container stands in for the section behind the screen
 * and shows which callback each link or close makes. Other tests cover overlapping readings,
 * failed readings, the static year-to-date lookups and the registration of screens by name.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/dashboards/DashboardScreens.h"
#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/XoSettingController.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

using testing::brandTotal;
using testing::categTotal;
using testing::dec;
using testing::nonBeer;
using testing::sku;
using testing::variantWith;

// Keeps the callbacks in the order they arrive, so a test can compare the whole list and notice an
// extra or missing one. The overrides with empty bodies leave no trace in calls.
struct RecordingContainer : PdvCuadroDeMandoDelegate {
    std::vector<std::string> calls;
    void cancelarCuadroMando() override { calls.push_back("cancelar"); }
    void metodoDelegadoAAEE() override { calls.push_back("aaee"); }
    void metodoDelegadoCommTerms() override {}
    void metodoDelegadoCommTermsMain() override {}
    void metodoDelegadoActividades() override { calls.push_back("actividades"); }
    void metodoDelegadoInfGeneral() override { calls.push_back("infGeneral"); }
    void metodoDelegadoDistribuidor() override {}
    void metodoDelegadoInformacionVentas() override {}
    void metodoDelegadoInstalacionesBarril() override {}
    void metodoDelegadoInstalaciones() override { calls.push_back("instalaciones"); }
    void metodoDelegadoCondiciones() override { calls.push_back("condiciones"); }
    void metodoDelegadoDistribuidorMarca() override {}
};

class SalesDashboardsTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        data_ = std::make_shared<testing::TableDashboardData>();
        DashboardData::install(data_);
        // The clock is made here but takes effect in useVariant; a test that skips that call does
        // not run on 20 March 2014.
        clock_ = std::make_unique<platform::ManualClock>(platform::Calendar::gmt().date(2014, 3, 20, 12, 0).value());
    }
    // The reading gets its chance to end before the data source is taken away, and the base
    // fixture goes down last.
    void TearDown() override {
        wait();
        DashboardData::install(nullptr);
        ShellTest::TearDown();
    }
    // Installs the variant, then puts the pinned clock and GMT into the current context. Call it
    // before open, since the default month and today's title depend on both.
    void useVariant(std::u16string mode) {
        install(variantWith(std::move(mode)));
        AppContext::current().clock = clock_.get();
        AppContext::current().timeZone = platform::TimeZone::gmt();
    }
    // Pumps the main queue while the screen is loading, for 20 seconds at most. A timeout passes
    // silently and shows up in the checks after it.
    void wait() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen_ && screen_->loading() && std::chrono::steady_clock::now() < until)
            platform::MainQueue::runFor(platform::Interval(0.01));
    }
    // Sets the container before presenting, so links and closes can already reach it. Each call
    // replaces screen_, which is the screen that wait and TearDown look at.
    std::shared_ptr<PDVInfoVentasViewController> open(SalesPeriod period) {
        screen_ = std::make_shared<PDVInfoVentasViewController>(period, u"0000100001");
        screen_->setCuadroDeMandoDelegate(&container_);
        navigator_.present(screen_, ui::Presentation::fullScreen());
        wait();
        return screen_;
    }
    // Supplies the smallest set that exercises grouping: brand A with two articles, brand B with
    // one, a total for each, and "-" for the whole point of sale. The extra A 1 row of 201402 must
    // not appear when 201403 is shown.
    void fillMonthly() {
        auto& m = *data_->monthly;
        m.name = u"Bar Sol";
        m.beer = {sku(u"A", u"1", u"201402"), sku(u"A", u"1"), sku(u"A", u"2"), sku(u"B", u"3")};
        m.brands = {brandTotal(u"A"), brandTotal(u"B"), brandTotal(u"-")};
        m.nonBeerRows = {nonBeer(u"AGU", u"X")};
        m.categs = {categTotal(u"AGU"), categTotal(u"-")};
        m.lastNonBeer = {true, u"201403"};
    }

    std::shared_ptr<testing::TableDashboardData> data_;
    std::unique_ptr<platform::ManualClock> clock_;
    RecordingContainer container_;
    std::shared_ptr<PDVInfoVentasViewController> screen_;
};

TEST_F(SalesDashboardsTest, TheMonthlyDashboardOpensOnTheLatestMonthAndFlipsToNonBeer) {
    useVariant(u"VOQ");
    fillMonthly();
    data_->monthly->accumMonthCode = u"201403";
    auto s = open(SalesPeriod::monthly);
    EXPECT_EQ(s->codigMes(), u"201403");
    EXPECT_EQ(s->codes().beer.accumMonth, std::optional<std::u16string>(u"201403"));
    EXPECT_EQ(data_->monthly->periodChoicesOnMainThread, 0) << "the period is chosen with the reading";
    EXPECT_EQ(s->title(), u"Información de Ventas: Bar Sol");
    EXPECT_EQ(s->numberOfRows(), 6) << "A1, A2, total A, B3, total B, point-of-sale total";
    EXPECT_EQ(s->shownTable()->tituloActual(), u"Mes Actual (marzo/2014)");
    ASSERT_TRUE(s->hasNonBeerTable());
    s->changeView(1);
    EXPECT_EQ(s->shownTable()->kind(), SalesTableKind::monthlyNonBeer);
    // One article row, the total of its category AGU and the overall total make three.
    EXPECT_EQ(s->numberOfRows(), 3);
    s->changeView(1);
    EXPECT_EQ(s->selectedSegment(), 1) << "the segment already shown changes nothing";
    s->changeView(0);
    EXPECT_EQ(s->shownTable()->kind(), SalesTableKind::monthlyBeer);
}

TEST_F(SalesDashboardsTest, InZoltTheMonthlyDashboardReadsNoNonBeer) {
    useVariant(u"ZOLT");
    fillMonthly();
    auto s = open(SalesPeriod::monthly);
    EXPECT_FALSE(s->hasNonBeerTable());
    EXPECT_TRUE(s->arrayInfoVentaNoCerveza().empty());
    EXPECT_TRUE(s->codes().nonBeer.month == std::nullopt);
    // With no non-beer table there is nothing to switch to, so the request is ignored and segment
    // 0 stays selected.
    s->changeView(1);
    EXPECT_EQ(s->selectedSegment(), 0);
}

TEST_F(SalesDashboardsTest, AKeyWithoutFiguresOpensOnTheCurrentMonthWithHeadersAndNoRows) {
    useVariant(u"VOQ");
    auto s = open(SalesPeriod::monthly);
    // Nothing was filled in, so the month comes from the pinned clock, 20 March 2014.
    EXPECT_EQ(s->codigMes(), u"201403");
    EXPECT_EQ(s->numberOfRows(), 0);
    EXPECT_EQ(s->title(), u"Información de Ventas");
    EXPECT_FALSE(s->frameDrawing().all<ui::DrawGradient>().empty()) << "the header groups are drawn";
    EXPECT_EQ(s->links().size(), 5u);
}

TEST_F(SalesDashboardsTest, TheDailyDashboardReadsItsDayAndTitlesWithToday) {
    useVariant(u"ZOLT");
    auto& d = *data_->daily;
    d.name = u"Bar Sol";
    auto row = sku(u"A", u"1");
    row.codigDia = u"18";
    d.beer = {row};
    d.brands = {brandTotal(u"A"), brandTotal(u"-")};
    d.lastDailyBeer = {true, u"20140318"};
    auto s = open(SalesPeriod::daily);
    // Two dates are at work: the figures belong to the last day with data, the 18th, while the
    // table title shows the clock's day, the 20th. Mixing them up would fail one of the two
    // checks.
    EXPECT_EQ(s->obtenerCadenaCerv(), u"20140318");
    EXPECT_EQ(s->title(), u"Información de Salidas: Bar Sol");
    // The article row, the total of brand A and the point-of-sale total.
    EXPECT_EQ(s->numberOfRows(), 3);
    EXPECT_EQ(s->shownTable()->tituloActual(), u"20 marzo 2014");
    EXPECT_TRUE(s->hasNonBeerTable()) << "the daily one always has its non-beer table";
}

// The daily dashboard's two year-to-date lookups: a daily period row's year-to-date row, beer by brand, article and
// month, non-beer by category, brand and month; the first found, or none.
TEST_F(SalesDashboardsTest, TheDailyYearToDateLookupsGiveTheRowOfAPeriodRowOrNone) {
    auto& d = *data_->daily;
    auto beer = sku(u"A", u"1");
    beer.codigDia = u"18";
    auto beerAccum = sku(u"A", u"1", u"201403", "120");
    auto otherMonth = sku(u"A", u"1", u"201402", "90");
    // The row of the other month is placed first on purpose. A lookup that matched brand and
    // article alone would return its 90 litres instead of 120.
    d.beerAccum = {otherMonth, beerAccum};
    auto water = nonBeer(u"AGU", u"X");
    water.codigDia = u"18";
    auto waterAccum = nonBeer(u"AGU", u"X");
    waterAccum.litros = dec("60");
    d.nonBeerAccum = {waterAccum};

    // The lookups are static and no screen is opened; they search the data source installed by
    // SetUp.
    const auto foundBeer = PDVInfoVentasViewController::obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_D_DW(beer);
    ASSERT_TRUE(foundBeer);
    EXPECT_EQ(foundBeer->litros, dec("120"));
    const auto foundWater = PDVInfoVentasViewController::obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW(water);
    ASSERT_TRUE(foundWater);
    EXPECT_EQ(foundWater->litros, dec("60"));

    // Brand B and category ZUM have no year-to-date row, so the result must be empty rather than
    // the nearest match.
    EXPECT_FALSE(PDVInfoVentasViewController::obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_D_DW(sku(u"B", u"3")));
    EXPECT_FALSE(PDVInfoVentasViewController::obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW(nonBeer(u"ZUM", u"X")));
}

TEST_F(SalesDashboardsTest, LinksCloseTheDashboardAndOpenTheSectionAndTheMonthlyCloseCancels) {
    useVariant(u"VOQ");
    struct Case {
        int tag;
        std::vector<std::string> calls;
    };
    // Tags 1 and 6 lead nowhere: they make no call and leave the dashboard open. The other four
    // close it and make exactly one call.
    const Case cases[] = {{0, {"infGeneral"}}, {2, {"actividades"}}, {3, {"aaee"}}, {5, {"instalaciones"}},
                          {1, {}}, {6, {}}};
    for (const auto& c : cases) {
        container_.calls.clear();
        auto s = open(SalesPeriod::monthly);
        s->tapLink(c.tag);
        EXPECT_EQ(container_.calls, c.calls) << c.tag;
        EXPECT_EQ(navigator_.modals().empty(), !c.calls.empty()) << c.tag;
        // A tag that did not close the screen leaves it presented. It is dismissed here, or the
        // next case would start with a modal already on the stack.
        if (!navigator_.modals().empty())
            navigator_.dismiss(s);
    }
    container_.calls.clear();
    open(SalesPeriod::monthly)->follow(DashboardLink::condiciones);
    EXPECT_EQ(container_.calls, std::vector<std::string>{"condiciones"});

    container_.calls.clear();
    // Closing the monthly dashboard by pinch reports "cancelar" to the container; the daily one
    // further down closes with no callback at all.
    open(SalesPeriod::monthly)->pinch();
    EXPECT_EQ(container_.calls, std::vector<std::string>{"cancelar"});
    EXPECT_TRUE(navigator_.modals().empty());
    container_.calls.clear();
    open(SalesPeriod::daily)->closeModal();
    EXPECT_TRUE(container_.calls.empty()) << "the daily one closes without telling the container";
    EXPECT_EQ(XoSettingController::statusNav(), std::optional<std::u16string>(u"nomando"));
}

TEST_F(SalesDashboardsTest, ANewAppearanceSupersedesAReadingStillRunning) {
    useVariant(u"VOQ");
    fillMonthly();
    screen_ = std::make_shared<PDVInfoVentasViewController>(SalesPeriod::monthly, u"0000100001");
    navigator_.present(screen_, ui::Presentation::fullScreen());
    const auto first = screen_->generation();
    // The second appearance starts before the first reading's result reached the main queue.
    data_->monthly->beer.pop_back();
    // By now B 3, the last beer line, has been removed. Brand B then has no lines and its total
    // disappears too, so four rows identify the newer reading, where six would mean the older one
    // won.
    screen_->viewDidAppear();
    EXPECT_EQ(screen_->generation(), first + 1);
    wait();
    // Both readings ran; only the newer one's lines are shown (A1, A2, total A, point-of-sale total).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for the work of both readings, not just for the screen to stop loading, and then
    // drains the queue. A late result of the older reading would otherwise arrive after the row
    // count was checked.
    while (data_->monthly->reads < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(screen_->numberOfRows(), 4);
    EXPECT_TRUE(DashboardScreen::waitForReadings(20)) << "the application's end waits for the reading threads";
    EXPECT_EQ(DashboardScreen::readingsInProgress(), 0);
}

TEST_F(SalesDashboardsTest, AFailedReadingShowsAnErrorAndEndsTheOverlay) {
    useVariant(u"VOQ");
    fillMonthly();
    data_->monthly->failing = true;
    auto s = open(SalesPeriod::monthly);
    EXPECT_FALSE(s->loading());
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->buttons, std::vector<std::u16string>{u"Aceptar"});
}

// A reading of the package that fails is told in its sentence (the want of room as such), never the engine's text.
TEST_F(SalesDashboardsTest, AReadingThePackageFailsIsToldInItsSentence) {
    useVariant(u"VOQ");
    fillMonthly();
    data_->monthly->failing = true;
    // The failing flag stays on for the whole loop and just the reason changes, so each pass opens
    // a new screen and expects the matching sentence to be told once.
    for (const auto& f : testing::kReadFailures) {
        SCOPED_TRACE(platform::u8(f.reason));
        data_->monthly->failReason = f.reason;
        auto s = open(SalesPeriod::monthly);
        EXPECT_FALSE(s->loading());
        EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
    }
}

TEST_F(SalesDashboardsTest, TheContainersSectionsOpenTheDashboards) {
    useVariant(u"VOQ");
    // Registration must come first, because makeScreen finds the screens by the names entered
    // here.
    registerDashboardScreens(PdvDetailServices::current().screens);
    const auto& services = PdvDetailServices::current();
    for (const auto* name : {pdv_screens::kMonthlySales, pdv_screens::kDailySales, pdv_screens::kProfitAndLoss}) {
        const auto screen = services.makeScreen(name, u"0000100005");
        ASSERT_TRUE(screen) << "registered";
        EXPECT_EQ(screen->className(), name);
        EXPECT_EQ(screen->key(), u"0000100005");
        // The cast gives null for a screen of another type, so this proves that the container can
        // be set as its delegate.
        EXPECT_TRUE(dynamic_cast<PdvDashboardScreen*>(screen.get())) << "takes the container as its delegate";
    }
}

}  // namespace
}  // namespace app
