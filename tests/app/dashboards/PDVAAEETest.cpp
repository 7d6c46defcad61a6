// The special agreements: the lights of both rule sets, the live/historic lists and their pages, the section
// tables, the card dashboard, the data page and the condition details.
#include <gtest/gtest.h>

#include <chrono>

#include "app/dashboards/CommTermsFixture.h"
#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/PDVAAEERules.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/shell/AppContext.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/TimeZone.h"
#include "support/MadridHours.h"

namespace app {
namespace {

using testing::ctDec;

// Opens screens on the P1 point of sale and waits for their reads. The shared pointers in
// `opened_` keep every screen opened through open() alive until TearDown.
class AgreementsTest : public testing::CommTermsTest {
  protected:
    // Waits for the screens' reads before letting go of them and before the base fixture takes
    // down what those reads use. Swapping these steps could leave a read running against a fixture
    // that is already gone.
    void TearDown() override {
        for (auto& s : opened_)
            waitRead(*s);
        opened_.clear();
        CommTermsTest::TearDown();
    }
    // A live agreement of P1 of the type, started a year ago, without end.
    Agreement agreement(std::u16string cod, std::u16string type, std::optional<std::u16string> status = u"A") {
        Agreement a;
        a.idPdv = u"P1";
        a.codAcuer = std::move(cod);
        a.tipo = std::move(type);
        a.statAcuer = std::move(status);
        // `fechaFin` stays unset, so the agreement counts as in force until a test gives it an end
        // or moves its start.
        a.fechaIni = addMonths(-12);
        return a;
    }
    platform::Date addMonths(int months) const { return ct::addCalendar(now(), months, 0); }
    // Stores two rows, the older first: for months = 2 they are dated four and two months back.
    // The lights expected by the tests belong to the later row; with months = 0 the rows are two
    // and zero months back, and the result is green, not the amber that two months would give.
    void profitMonthsBack(const std::u16string& cod, int months) {
        store_->profitRows[cod] = {{addMonths(-months - 2), {}, {}, {}, {}, {}},
                                   {addMonths(-months), {}, {}, {}, {}, {}}};
    }
    // Does by hand what showing a screen involves: present it, tell it that it appeared, then wait
    // for its data. When it returns, a test can check the screen without further waiting.
    template <typename S>
    std::shared_ptr<S> open() {
        auto s = std::make_shared<S>(u"P1");
        navigator_.present(s, ui::Presentation::fullScreen());
        s->viewDidAppear();
        waitRead(*s);
        opened_.push_back(s);
        return s;
    }
    // Runs the main queue in slices of 10 ms, because results delivered there would never arrive
    // if the test thread just slept. The counter of readings is static, so reads of other screens
    // are waited for too. After 20 seconds it gives up without failing, and the test's own checks
    // then show the missing data.
    static void waitRead(DashboardScreen& s) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((s.loading() || DashboardScreen::readingsInProgress() > 0) && std::chrono::steady_clock::now() < until)
            platform::MainQueue::runFor(platform::Interval(0.01));
    }
    std::vector<std::shared_ptr<DashboardScreen>> opened_;
};

TEST_F(AgreementsTest, ThresholdsOfTheLightsForAnAgreementInForce) {
    struct Case {
        const char* value;
        int screenAmount;
        int screenProfit;
        int cardProfit;
    };
    using namespace aaee;
    // The limits of the amount: 5999.99 is still green, 11999.9 amber, and 12000 itself already
    // red. Screen and cards agree on the amount, so both are compared with the same column.
    for (const auto& c : {Case{"11999.9", amber, green, green}, Case{"12000", red, green, green},
                          Case{"5999.99", green, green, green}}) {
        auto a = agreement(u"1", u"YFPE");
        a.impAcPro = ctDec(c.value);
        EXPECT_EQ(amountLight(a, now()), c.screenAmount) << c.value;
        EXPECT_EQ(cardAmountLight(a, now()), c.screenAmount) << c.value;
    }
    // The two rule sets part ways here: both are green at -28.9 and amber at -29.5, but the cards
    // are red at -55 while the screen stays amber down to -70.9 and turns red at -71. Only the
    // profitability columns are compared in this loop; the 0 is a filler.
    for (const auto& c : {Case{"-29.5", 0, amber, amber}, Case{"-28.9", 0, green, green}, Case{"-70.9", 0, amber, red},
                          Case{"-71", 0, red, red}, Case{"-55", 0, amber, red}, Case{"-50", 0, amber, amber},
                          Case{"-28.5", 0, green, green}}) {
        auto a = agreement(u"1", u"YFPE");
        a.rentabilidad = ctDec(c.value);
        EXPECT_EQ(profitabilityLight(a, now()), c.screenProfit) << c.value;
        EXPECT_EQ(cardProfitabilityLight(a, now()), c.cardProfit) << c.value;
    }
    // Not in force: not started yet, or ended more than six months ago.
    auto future = agreement(u"1", u"YFPE");
    future.fechaIni = addMonths(1);
    // 20000 would be red in an agreement in force, so grey can only come from the dates.
    future.impAcPro = ctDec("20000");
    EXPECT_EQ(amountLight(future, now()), grey);
    auto old = agreement(u"1", u"YFPE");
    old.fechaFin = addMonths(-7);
    // Likewise -90 would be red under both rule sets if the end date did not rule it out.
    old.rentabilidad = ctDec("-90");
    EXPECT_EQ(profitabilityLight(old, now()), grey);
    EXPECT_EQ(cardProfitabilityLight(old, now()), grey);
}

TEST_F(AgreementsTest, LastAmortisationAndUnpaidInstalments) {
    using namespace aaee;
    struct Case {
        int monthsBack;
        int level;
    };
    // The month is negated, so -1 gives a date one month ahead, which is red and not green. The
    // current month and the one before are green, two back amber, three back red.
    for (const auto& c : {Case{0, green}, Case{1, green}, Case{2, amber}, Case{3, red}, Case{-1, red}})
        EXPECT_EQ(lastAmortisationLight(addMonths(-c.monthsBack), now()), c.level) << c.monthsBack;
    // Without any date there is nothing to judge, hence grey and not red.
    EXPECT_EQ(lastAmortisationLight(std::nullopt, now()), grey);
    // Amber covers two and three unpaid instalments and red begins at four.
    for (const auto& [unpaid, level] : std::vector<std::pair<int, int>>{{4, red}, {3, amber}, {2, amber}, {0, green}}) {
        auto a = agreement(u"1", u"YPRA");
        a.cuotasImpagadas = unpaid;
        EXPECT_EQ(unpaidLight(a), level) << unpaid;
    }
}

TEST_F(AgreementsTest, LiveAndHistoricListsWithTheOverallLight) {
    store_->agreementRows = {agreement(u"1", u"YFPE"), agreement(u"2", u"ZZZZ", u"X"),
                             agreement(u"3", u"ZZZZ", std::nullopt), agreement(u"4", u"ZZZZ", u""),
                             agreement(u"5", u"ZZZZ", u"E")};
    profitMonthsBack(u"1", 2);
    auto s = open<PDVAAEEController>();
    // Five rows give four live agreements and, further down, three historic ones, so the lists
    // overlap: at least two agreements belong to both.
    ASSERT_EQ(s->acciones().size(), 4u);
    EXPECT_EQ(s->overallLight(), aaee::amber);
    // Each page is 927 wide: the third one starts at 2 * 927 = 1854, and its data part sits 430
    // further right, after the header.
    EXPECT_EQ(s->contentSize().width, 927 * 4);
    ASSERT_EQ(s->pages().size(), 4u);
    EXPECT_EQ(s->pages()[2].headerFrame.x(), 1854);
    EXPECT_EQ(s->pages()[2].dataFrame.x(), 1854 + 430);

    // The list is read straight after this call with no wait, so the change of view has to be
    // complete when it returns.
    s->changeView(1);
    std::vector<std::u16string> historic;
    for (const auto& a : s->acciones())
        historic.push_back(a.codAcuer);
    EXPECT_EQ(historic, (std::vector<std::u16string>{u"2", u"3", u"4"}));
    EXPECT_EQ(s->overallLight(), aaee::amber);  // "Históricos" keeps the bar's light
}

TEST_F(AgreementsTest, OverallLightByType) {
    // `rows` fills the store when its case is run, not when the table is built, so that each case
    // starts from its own data.
    struct Case {
        const char* what;
        std::function<void()> rows;
        int level;
    };
    const auto ended = [this](std::u16string type) {
        auto a = agreement(u"1", std::move(type));
        a.fechaFin = addMonths(-8);  // no longer in force
        return a;
    };
    // Its code is 9, so it can stand beside agreement 1, and its profit rows must be stored under
    // "9".
    const auto ypra = [this](int unpaid) {
        auto a = agreement(u"9", u"YPRA");
        a.cuotasImpagadas = unpaid;
        return a;
    };
    for (const auto& c :
         std::vector<Case>{{"YFPE current month",
                            [&] {
                                store_->agreementRows = {agreement(u"1", u"YFPE")};
                                profitMonthsBack(u"1", 0);
                            },
                            aaee::green},
                           {"YFPE three back",
                            [&] {
                                store_->agreementRows = {agreement(u"1", u"YFPE")};
                                profitMonthsBack(u"1", 3);
                            },
                            aaee::red},
                           {"YFPE no rows, ended", [&] { store_->agreementRows = {ended(u"YFPE")}; }, aaee::grey},
                           {"YPRA 4 unpaid",
                            [&] {
                                // The YPRA agreement is second in the list: its red must reach the
                                // overall light although another agreement comes before it.
                                store_->agreementRows = {agreement(u"1", u"ZZZZ"), ypra(4)};
                            },
                            aaee::red},
                           {"YPRA 0 current",
                            [&] {
                                store_->agreementRows = {ypra(0)};
                                profitMonthsBack(u"9", 0);
                            },
                            aaee::green},
                           {"other type, ended", [&] { store_->agreementRows = {ended(u"ZZZZ")}; }, aaee::grey},
                           {"other type, in force, -80 %",
                            [&] {
                                store_->agreementRows = {agreement(u"1", u"ZZZZ")};
                                // No profit rows here: for this type the red comes from the
                                // agreement's own profitability, -80 being below the -71 limit.
                                store_->agreementRows[0].rentabilidad = ctDec("-80");
                            },
                            aaee::red}}) {
        // Most cases reuse code 1, so rows left by "YFPE three back" would otherwise be found by
        // "YFPE no rows, ended". The agreements need no clearing because every case replaces the
        // whole list.
        store_->profitRows.clear();
        c.rows();
        auto s = open<PDVAAEEController>();
        EXPECT_EQ(s->overallLight(), c.level) << c.what;
    }
}

// The agreements' dates are Madrid's days: whatever the hour in Madrid, an agreement starting today is in force,
// and one that ended six months ago to the day still counts on the cards (half an hour after midnight in Madrid
// the GMT day is still the one before; at noon the instant is past the stored day's midnight).
TEST_F(AgreementsTest, TheLightsTakeMadridsDayAtAnyHour) {
    AppContext::current().timeZone = platform::TimeZone::named("Europe/Madrid");
    // Builds the day in the GMT calendar, the form in which the agreements' dates are stored,
    // while the lights are judged by the day in Madrid.
    const auto day = [](int month, int d) { return platform::Calendar::gmt().date(2026, month, d).value(); };
    auto startsToday = agreement(u"1", u"YFPE");
    startsToday.fechaIni = day(12, 30);
    // 20000 is red in force and grey otherwise, so the overall light tells whether the start day
    // was counted.
    startsToday.impAcPro = ctDec("20000");
    auto endedSixMonthsAgo = agreement(u"2", u"ZZZZ");
    endedSixMonthsAgo.fechaFin = day(6, 30);
    // The amounts are chosen to give away a wrong cut-off: 3000 alone gives green, while the 20000
    // that ended on 29 June would turn the overall light red if it were counted.
    endedSixMonthsAgo.impAcPro = ctDec("3000");
    auto endedTheDayBefore = agreement(u"3", u"ZZZZ");
    endedTheDayBefore.fechaFin = day(6, 29);
    endedTheDayBefore.impAcPro = ctDec("20000");
    for (const auto& c : testsupport::madridHoursOfDecember30()) {
        SCOPED_TRACE(c.what);
        // The clock must be set before the screens are opened, since each iteration opens new ones
        // to have them judged at this hour.
        clock_.setNow(c.at);
        store_->agreementRows = {startsToday};
        EXPECT_EQ(open<PDVAAEEController>()->overallLight(), aaee::red) << "in force from today";
        store_->agreementRows = {endedSixMonthsAgo, endedTheDayBefore};
        const auto cards = open<PDVAAEEViewController>();
        EXPECT_EQ(cards->overallLight(), aaee::green) << "3000 ended six months ago counts, 20000 a day earlier not";
        ASSERT_EQ(cards->cards().size(), 2u);
        EXPECT_EQ(cards->cards()[0].view->amountLight(), aaee::green);
        EXPECT_EQ(cards->cards()[1].view->amountLight(), aaee::grey);
    }
}

TEST_F(AgreementsTest, EmptyListsTellTheUser) {
    auto s = open<PDVAAEEController>();
    // ASSERT and not EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Este PdV no tiene acuerdos especiales");
    // Removes the first alert, so that the one checked next can only come from the change of view.
    alerts_.clear();
    s->changeView(1);
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Este PdV no tiene acuerdos especiales históricos");
    EXPECT_FALSE(s->loading());
}

// Also checks that the page builds each section's table once and flips according to the order of
// the sections.
TEST_F(AgreementsTest, SectionTablesOfTheHeaderPage) {
    auto a = agreement(u"1", u"YFPE");
    a.impAcuer = ctDec("10000");
    a.impAmort = ctDec("2500.5");
    a.impAmortTi = ctDec("500");
    a.impAcPro = ctDec("7000");
    a.costeTeo = ctDec("12.5");
    a.rentabilidad = ctDec("-10");
    PDVAAEEHeaderController page(a, now());
    EXPECT_EQ(page.rows()[5].value, u"12,5");
    page.go(PDVAAEEHeaderController::Section::importes);
    EXPECT_EQ(page.lastFlip(), 1);
    auto rows = page.rows();
    // 10000 - 2500.5 = 7499.5.
    EXPECT_EQ(rows[3].value, u"7.499,5");
    EXPECT_EQ(rows[4].title, u"Importe no consumido");
    // 2500.5 - 500 = 2000.5. The amber beside it does not belong to this figure, which would be
    // green: it follows impAcPro, here 7000.
    EXPECT_EQ(rows[4].value, u"2.000,5");
    EXPECT_EQ(rows[4].light, u"3ambar.png");
    page.go(PDVAAEEHeaderController::Section::rentabilidad);
    EXPECT_EQ(page.rows()[0].light, u"3verde.png");
    page.go(PDVAAEEHeaderController::Section::importes);
    // Going back to an earlier section flips the other way: -1, where moving forward gave 1.
    EXPECT_EQ(page.lastFlip(), -1);
    // One table each for the initial section, importes and rentabilidad; the return to importes
    // reuses the one already made.
    EXPECT_EQ(page.tablesMade(), 3);

    // Not in force: the amount and profitability rows go without their lights.
    a.fechaFin = addMonths(-8);
    PDVAAEEHeaderController ended(a, now());
    // The light is absent altogether, not a grey image, although amountLight() gives grey for such
    // an agreement.
    EXPECT_FALSE(ended.rowsOf(PDVAAEEHeaderController::Section::importes)[4].light);
    EXPECT_FALSE(ended.rowsOf(PDVAAEEHeaderController::Section::rentabilidad)[0].light);

    auto ypra = agreement(u"2", u"YPRA");
    ypra.cuotasImpagadas = 1234;
    // For a YPRA agreement the same fifth row shows the unpaid instalments in place of the amount,
    // and its light goes by their number: 1234 is well past the four that make it red.
    const auto r = PDVAAEEHeaderController(ypra, now()).rowsOf(PDVAAEEHeaderController::Section::importes)[4];
    EXPECT_EQ(r.title, u"Cuotas impagadas");
    EXPECT_EQ(r.value, u"1.234");
    EXPECT_EQ(r.light, u"3rojo.png");
}

TEST_F(AgreementsTest, DataPageTabsAndFormats) {
    auto a = agreement(u"1", u"YFPE");
    store_->guaranteeRows[u"1"] = {{1, std::nullopt, std::nullopt, ctDec("1500")}};
    store_->profitRows[u"1"] = {{addMonths(-1), ctDec("10"), {}, {}, {}, ctDec("-12.345")}};
    store_->pdvRows[u"1"] = {{u"P2", u"Bar Dos"}};
    PDVAAEEDataController page(a);
    EXPECT_EQ(page.numberOfRows(), 1);
    EXPECT_EQ(page.rowHeight(), 90);
    const auto g = page.cell(0);
    EXPECT_EQ(g[0].value, u"");
    // Amounts on this page carry one decimal, so 1500 becomes "1.500,0" and -12.345 becomes
    // "-12,3"; a missing value gives an empty text, not a zero.
    EXPECT_EQ(g[1].value, u"1.500,0");
    EXPECT_EQ(g[2].value, u"");
    page.segmentedControlIndexChanged(1);
    EXPECT_EQ(page.cell(0)[5].value, u"-12,3");
    EXPECT_EQ(page.rowHeight(), 180);
    // Taken once both tabs have been read, so the following checks count only the reads that come
    // after.
    const int afterTwoTabs = page.reads();
    page.segmentedControlIndexChanged(0);
    page.numberOfRows();
    page.cell(0);
    EXPECT_EQ(page.reads(), afterTwoTabs);  // the guarantees are kept
    page.segmentedControlIndexChanged(2);
    page.numberOfRows();
    page.numberOfRows();
    // Compared before cell(0) is called, since that call may read once more and spoil the count.
    EXPECT_EQ(page.reads(), afterTwoTabs + 2);  // the associated points of sale are read at every need
    EXPECT_EQ(page.cell(0)[1].value, u"Bar Dos");
}

// The dialog formats differently from the other pages: the amount has two decimals and its
// currency, while the quantity is plain, with a point ("1.5"). The code keeps its leading zeros,
// which the card drops.
TEST_F(AgreementsTest, ConditionDetails) {
    auto a = agreement(u"0000012345", u"ZZZZ");
    a.fechaIni = testing::ctDay(2026, 1, 15);
    PDVAAEEDetails details(a, {{u"M1", u"Lager", ctDec("1234.5"), u"EUR", ctDec("6"), u"HL"},
                               {u"M2", std::nullopt, ctDec("0"), std::nullopt, ctDec("1.5"), std::nullopt}});
    details.viewDidLoad();
    EXPECT_EQ(details.title(), u"Condiciones del Acuerdo: 0000012345");
    EXPECT_EQ(details.titleTop(), u"Acción Especial");
    EXPECT_EQ(details.lbFechasValidez(), u"15/01/2026 - ");
    EXPECT_EQ(details.row(0), (std::vector<std::u16string>{u"M1", u"Lager", u"1.234,50 EUR", u"6", u"HL"}));
    // With no currency the space after the amount remains, so the expected text is "0,00 " with a
    // trailing blank.
    EXPECT_EQ(details.row(1), (std::vector<std::u16string>{u"M2", u"", u"0,00 ", u"1.5", u""}));
    const auto columns = PDVAAEEDetails::columnFrames(500);
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[2], (std::pair<double, double>{300, 100}));
    // The last column has to end exactly at the width given, so that the five fill the table.
    EXPECT_EQ(columns[4].first + columns[4].second, 500);

    // Without an agreement the dialog must still load: no top title, and only the separator where
    // the dates would be.
    PDVAAEEDetails none(std::nullopt, {});
    none.viewDidLoad();
    EXPECT_FALSE(none.titleTop());
    EXPECT_EQ(none.lbFechasValidez(), u" - ");
}

TEST_F(AgreementsTest, CardDashboard) {
    auto old = agreement(u"1", u"YFPE");
    // Seven months is past the six that the cards allow, so neither the 15000 nor the -90, both
    // red otherwise, may show. The next agreement ended five months ago and still counts.
    old.fechaFin = addMonths(-7);
    old.impAcPro = ctDec("15000");
    old.rentabilidad = ctDec("-90");
    auto recent = agreement(u"0000012345", u"ZPEX");
    recent.fechaFin = addMonths(-5);
    recent.impAcPro = ctDec("3000");
    recent.rentabilidad = ctDec("12.5");
    // Status X does not keep an agreement off the dashboard: it gets a card and its 8000 gives the
    // overall amber.
    auto open8000 = agreement(u"3", u"ZZZZ", u"X");
    open8000.impAcPro = ctDec("8000");
    store_->agreementRows = {old, recent, open8000};
    auto s = open<PDVAAEEViewController>();
    ASSERT_EQ(s->cards().size(), 3u);
    EXPECT_EQ(s->cards()[1].frame.x(), 348);
    EXPECT_EQ(s->cards()[2].frame.x(), 696);
    // Cards are placed every 348, so three of them need 3 * 348 = 1044.
    EXPECT_EQ(s->contentSize().width, 1044);
    EXPECT_EQ(s->overallLight(), aaee::amber);  // 3000 and 8000; the old 15000 does not count
    EXPECT_EQ(s->header().semaforo, u"3ambar.png");
    EXPECT_EQ(s->cards()[0].view->amountLight(), aaee::grey);
    EXPECT_EQ(s->cards()[0].view->profitabilityLight(), aaee::grey);
    EXPECT_EQ(s->cards()[1].view->amountLight(), aaee::green);
    EXPECT_EQ(s->cards()[1].view->financialData()[0].value, u"12345");
    EXPECT_EQ(s->cards()[1].view->currentSituation()[4].value, u"12,50%");
    EXPECT_EQ(s->navigationTitle(), u"Acuerdos especiales: Bar Pepe");
    EXPECT_EQ(s->header().dataValues(),
              (std::vector<std::u16string>{u"P1", u"Sevilla", u"Distribuciones Sur", u"Bar", u"Activación"}));

    // VOQ: details only for the types other than YFPE, YPRA and ZPEX; no profitability light.
    EXPECT_FALSE(s->cards()[1].view->showsDetailsButton());
    EXPECT_TRUE(s->cards()[2].view->showsDetailsButton());
    EXPECT_FALSE(s->cards()[2].view->showsProfitabilityLight());
    s->showDetails(2);
    // Stops the test here if nothing was presented, as back() on an empty list is undefined.
    ASSERT_FALSE(navigator_.modals().empty());
    EXPECT_EQ(navigator_.modals().back()->className(), PDVAAEEDetails::kClassName);

    auto big = agreement(u"4", u"ZZZZ");
    big.impAcPro = ctDec("15000");
    store_->agreementRows.push_back(big);
    // Makes the open dashboard read its agreements again; the added 15000 turns the light red only
    // after that read has finished, hence the wait.
    s->metodoDelegadoAAEE();
    waitRead(*s);
    EXPECT_EQ(s->overallLight(), aaee::red);
}

TEST_F(AgreementsTest, CardDashboardInZoltHasNoDetails) {
    // Set before the screen is opened. The same ZZZZ type that has details and no profitability
    // light in the test above gets the opposite here.
    useVariant(u"ZOLT", u"GC");
    store_->agreementRows = {agreement(u"1", u"ZZZZ")};
    auto s = open<PDVAAEEViewController>();
    ASSERT_EQ(s->cards().size(), 1u);
    EXPECT_FALSE(s->cards()[0].view->showsDetailsButton());
    EXPECT_TRUE(s->cards()[0].view->showsProfitabilityLight());
}

TEST_F(AgreementsTest, TheAgreementsScreenOpensTheCardDashboard) {
    store_->agreementRows = {agreement(u"1", u"YFPE")};
    auto s = open<PDVAAEEController>();
    s->openCardDashboard();
    ASSERT_FALSE(navigator_.modals().empty());
    auto dashboard = std::dynamic_pointer_cast<PDVAAEEViewController>(navigator_.modals().back());
    ASSERT_TRUE(dashboard);
    // This dashboard was presented by the other screen and not through open(), so the test itself
    // has to report that it appeared and wait for its read before counting the cards.
    dashboard->viewDidAppear();
    waitRead(*dashboard);
    EXPECT_EQ(dashboard->cards().size(), 1u);
}

}  // namespace
}  // namespace app
