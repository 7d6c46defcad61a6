/*
 * Checks the profit and loss table on its own, then the dashboard that fills it from an in-memory
 * data source. The table tests hand rows straight to setRows and read back formatted cells and
 * draw commands. The dashboard tests fill the shared data object first, present the screen, and
 * run the main queue until its reading has ended, because the results are not there when present
 * returns. The fixture also captures log lines and can pin the clock, so default months can be
 * checked. The last test needs no screen: it calls the KOLVA data source directly with no database
 * bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/ProfitLossTables.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

using testing::dec;
using testing::variantWith;

// Pads the concept code to two digits, so 3 becomes "03" and 17 stays "17"; the ordering test
// relies on this for its expected names. Just four figures are set, and the tests count on the
// others staying null to see empty cells.
ProfitLossRow accountRow(int number, std::u16string month = u"201503") {
    ProfitLossRow r;
    const std::string code = (number < 10 ? "0" : "") + std::to_string(number);
    r.codConcep = std::u16string(code.begin(), code.end());
    r.codigMes = std::move(month);
    r.desConcep = u"Concepto " + r.codConcep;
    r.euros = dec("1234567.89");
    r.eurosHl = dec("1234.5678");
    r.porcVb = dec("12.34");
    r.varEuros = dec("1500.26");
    return r;
}

TEST(ProfitLossTableTest, TitlesOfTheMonthAndTheYear) {
    // The month kinds name month and year, the year kinds the year alone. The distributor and
    // point-of-sale titles differ in the capital of "Actual", so the literals must not be unified.
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::distributorMonth, u"D1", u"201503").titulo(), u"Mes Actual (marzo/2015)");
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::distributorYear, u"D1", u"201503").titulo(), u"Año Actual (2015)");
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::pointOfSaleMonth, u"P1", u"201503").titulo(), u"Mes actual (marzo/2015)");
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::pointOfSaleYear, u"P1", u"201503").titulo(), u"Año actual (2015)");
    // A month code that cannot be read as year and month, here "2015" or "xx", drops the whole
    // bracket from the title instead of printing a partial date.
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::distributorMonth, u"D1", u"2015").titulo(), u"Mes Actual");
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::distributorYear, u"D1", u"xx").titulo(), u"Año Actual");
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::distributorMonth, u"D1", u"201503").variationTitle(), u"Var s/AA");
    EXPECT_EQ(ProfitLossTable(ProfitLossKind::pointOfSaleYear, u"P1", u"201503").variationTitle(), u"% Var s/AA");
}

TEST(ProfitLossTableTest, FiguresByColumnAndThePercentOfTheVariationsInThePointOfSaleTables) {
    struct Case {
        ProfitLossKind kind;
        const char16_t* varEuros;
    };
    // Both kinds get the same row, so the one expected difference is the " %" after the variation
    // in the point-of-sale table.
    for (const auto& c : {Case{ProfitLossKind::distributorMonth, u"1.500,3"},
                          Case{ProfitLossKind::pointOfSaleMonth, u"1.500,3 %"}}) {
        ProfitLossTable t(c.kind, u"K", u"201503");
        t.setRows({accountRow(1)});
        const auto cells = t.cells(0);
        ASSERT_EQ(cells.size(), 10u);
        EXPECT_EQ(cells[0].text, u"Concepto 01");
        // Each column rounds to its own number of decimals with Spanish separators: 1234567.89 has
        // none and becomes 1.234.568, 1234.5678 keeps two as 1.234,57, and 12.34 keeps one as 12,3
        // %.
        EXPECT_EQ(cells[1].text, u"1.234.568");
        EXPECT_EQ(cells[2].text, u"1.234,57");
        EXPECT_EQ(cells[3].text, u"12,3 %");
        EXPECT_EQ(cells[4].text, u"") << "a null figure";
        EXPECT_EQ(cells[6].text, u"") << "a null percentage has no \" %\"";
        EXPECT_EQ(cells[7].text, c.varEuros);
        EXPECT_FALSE(cells[7].color) << "no colour depends on a value";
    }
}

TEST(ProfitLossTableTest, RowsFollowTheirConceptCodesInAnyDeliveryOrderAndTotalsAreEmphasised) {
    std::vector<ProfitLossRow> rows;
    for (int i = 1; i <= 17; ++i)
        rows.push_back(accountRow(i));
    // The fixed seed gives the same shuffled order on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 shuffle(7);
    std::shuffle(rows.begin(), rows.end(), shuffle);
    ProfitLossTable t(ProfitLossKind::pointOfSaleYear, u"P1", u"201503");
    t.setRows(rows);
    ASSERT_EQ(t.numberOfRows(), 17);
    for (int row = 0; row < 17; ++row) {
        const std::string code = (row + 1 < 10 ? "0" : "") + std::to_string(row + 1);
        EXPECT_EQ(platform::utf16ToUtf8(t.cells(row)[0].text).value_or(""), "Concepto " + code);
        // Rows count from 0 and concept positions from 1, so row 4 shows concept 05, the first
        // total. isEmphasised takes the position, not the row; passing the row would shift the
        // emphasis by one line.
        const bool emphasised = row + 1 == 5 || row + 1 == 14 || row + 1 == 17;
        EXPECT_EQ(ProfitLossTable::isEmphasised(row + 1), emphasised) << row;
        const auto texts = t.drawRow(row).all<ui::DrawText>();
        // Stops the test before texts[0] is read, which would be undefined on an empty list.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].color == ui::Color::white(), emphasised) << row;
        EXPECT_EQ(texts[0].alignment == ui::TextAlignment::right, emphasised) << "even the concept of a total";
    }
}

TEST(ProfitLossTableTest, APositionWithoutItsConceptShowsEmptyCells) {
    ProfitLossTable t(ProfitLossKind::distributorMonth, u"D1", u"201503");
    // Concept 02 is left out on purpose. Table row 1 stands for position 2 whatever was delivered,
    // so it has to stay blank rather than move concept 03 up.
    t.setRows({accountRow(1), accountRow(3)});
    EXPECT_EQ(t.cells(0)[1].text, u"1.234.568");
    for (const auto& cell : t.cells(1))
        EXPECT_EQ(cell.text, u"") << "not the first row's figures again";
}

class ProfitLossDashboardTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        data_ = std::make_shared<testing::TableDashboardData>();
        DashboardData::install(data_);
        // The sink captures this fixture by reference to its members, so it may not outlive the
        // test; TearDown takes it out again.
        objectlayer::MBOLogger::setSinkForTesting([this](const std::u16string& line) { log_.push_back(line); });
    }
    // The order matters: a reading still under way is given time to finish while the test data is
    // installed, and the data source is removed after that, before the base fixture goes down.
    void TearDown() override {
        objectlayer::MBOLogger::setSinkForTesting({});
        pumpUntilRead();
        DashboardData::install(nullptr);
        ShellTest::TearDown();
    }
    // Pins the current time to noon GMT of the given day. The context gets a plain pointer while
    // the fixture keeps ownership, so clock_ has to live as long as the context uses it. Call this
    // before open, as the screen picks its default month while reading.
    void withClock(int y, int m, int d) {
        clock_ = std::make_unique<platform::ManualClock>(platform::Calendar::gmt().date(y, m, d, 12, 0).value());
        AppContext::current().clock = clock_.get();
        AppContext::current().timeZone = platform::TimeZone::gmt();
    }
    // Returns after the first reading has ended or the wait has run out, so callers can check rows
    // at once. dashboard_ is set before the wait because pumpUntilRead looks at that member, not
    // at an argument.
    std::shared_ptr<ProfitLossDashboard> open(bool distributor) {
        auto d = std::make_shared<ProfitLossDashboard>(distributor, distributor ? u"D1" : u"P1");
        navigator_.present(d, ui::Presentation::fullScreen());
        dashboard_ = d;
        pumpUntilRead();
        return d;
    }
    // Runs the main queue in slices of 10 ms until the screen stops loading. With no dashboard it
    // returns at once. After 20 seconds it gives up without failing, so a stuck reading shows in
    // the expectations that follow.
    void pumpUntilRead() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dashboard_ && dashboard_->loading() && std::chrono::steady_clock::now() < until)
            platform::MainQueue::runFor(platform::Interval(0.01));
    }
    bool logged(std::u16string_view text) const {
        return std::any_of(log_.begin(), log_.end(), [&](const auto& l) { return l.find(text) != std::u16string::npos; });
    }

    std::shared_ptr<testing::TableDashboardData> data_;
    std::shared_ptr<DashboardScreen> dashboard_;
    std::unique_ptr<platform::ManualClock> clock_;
    std::vector<std::u16string> log_;
};

TEST_F(ProfitLossDashboardTest, EachTableOpensOnItsOwnLatestMonthAndTheSwitchReadsAgain) {
    data_->resellers[u"D1"] = u"Distribuciones Levante S.L.";
    // Two months are mixed so that the latest has to be chosen: 201403 wins over 201402 and leaves
    // two rows. The year table holds 201312 alone, which shows that its month is found separately.
    data_->profit[ProfitLossKind::distributorMonth] = {accountRow(1, u"201402"), accountRow(1, u"201403"),
                                                       accountRow(2, u"201403")};
    data_->profit[ProfitLossKind::distributorYear] = {accountRow(1, u"201312")};
    auto d = open(true);
    EXPECT_EQ(d->codigmes(), u"201403");
    EXPECT_EQ(d->codigmesACCUM(), u"201312");
    EXPECT_EQ(d->title(), u"Cuenta de Resultados: Distribuciones Levante S.L.");
    EXPECT_EQ(d->numberOfRows(), 2);
    EXPECT_EQ(d->shownTable()->titulo(), u"Mes Actual (marzo/2014)");

    d->changeView(1);
    pumpUntilRead();
    EXPECT_EQ(d->selectedSegment(), 1);
    EXPECT_EQ(d->shownTable()->titulo(), u"Año Actual (2013)");
    EXPECT_EQ(d->numberOfRows(), 1);
    // The generation serves as a counter of readings. Choosing segment 1 again must leave it as it
    // is, and going back to segment 0 must raise it by exactly one.
    const auto generation = d->generation();
    d->changeView(1);
    EXPECT_EQ(d->generation(), generation) << "the segment already shown changes nothing";
    d->changeView(0);
    pumpUntilRead();
    EXPECT_EQ(d->generation(), generation + 1) << "the month table reads its rows again";
    EXPECT_EQ(d->numberOfRows(), 2);
}

TEST_F(ProfitLossDashboardTest, AKeyWithoutRowsOpensOnTheCurrentMonthAndThePointOfSaleLogsBothCodes) {
    // No profit rows exist for P1, so both month codes fall back to the pinned date, 9 March 2015,
    // giving 201503.
    withClock(2015, 3, 9);
    data_->headExtensions[u"P1"] = u"Bar Sol";
    auto d = open(false);
    EXPECT_EQ(d->codigmes(), u"201503");
    EXPECT_EQ(d->codigmesACCUM(), u"201503");
    EXPECT_EQ(d->numberOfRows(), 0);
    EXPECT_EQ(d->title(), u"Cuenta de Resultados: Bar Sol") << "named from the head extension";
    // Counts log lines, not occurrences: the month code and the year-to-date code are each
    // expected on a line of their own.
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const auto& l) { return l.find(u"201503") != std::u16string::npos; }), 2);
    EXPECT_TRUE(d->links().empty());
}

TEST_F(ProfitLossDashboardTest, LinksThatLeaveForAnotherDashboardCloseWithoutCancelling) {
    // One object plays both delegates, so a single case can show whether the dashboard cancelled
    // and which link callback it made. Cancellations are counted apart from calls because some
    // links must make a call without cancelling.
    struct Container : PdvCuadroDeMandoDelegate, CuadroDeMandoDISTDelegate {
        int cancelled = 0;
        std::vector<std::string> calls;
        void cancelarCuadroMando() override { ++cancelled; }
        void metodoDelegadoAAEE() override {}
        void metodoDelegadoCommTerms() override {}
        void metodoDelegadoCommTermsMain() override {}
        void metodoDelegadoActividades() override {}
        void metodoDelegadoInfGeneral() override {}
        void metodoDelegadoDistribuidor() override {}
        void metodoDelegadoInformacionVentas() override {}
        void metodoDelegadoInstalacionesBarril() override {}
        void metodoDelegadoInstalaciones() override {}
        void metodoDelegadoCondiciones() override {}
        void metodoDelegadoDistribuidorMarca() override {}
        void distDatosLogis() override { calls.push_back("logis"); }
        void distActiv() override { calls.push_back("activ"); }
        void distCR() override { calls.push_back("cr"); }
        void distIC() override { calls.push_back("ic"); }
        void distComment() override { calls.push_back("comment"); }
    };
    struct Case {
        int tag;
        const char* call;
        bool cancels;
    };
    // The third value says whether closing also cancels the container. The two links to other
    // dashboards, "cr" and "ic", must not; the rest do. The tag -1 is no link: it selects the
    // pinch branch below.
    const Case cases[] = {{ProfitLossDashboard::kDatosLogis, "logis", true},
                          {ProfitLossDashboard::kActivities, "activ", true},
                          {ProfitLossDashboard::kCuentaResultado, "cr", false},
                          {ProfitLossDashboard::kInformeVenta, "ic", false},
                          {ProfitLossDashboard::kComment, "comment", true},
                          {-1, "", true}};  // "Atrás" or a pinch
    for (const auto& c : cases) {
        // A new container for each case starts the count and the call list from zero.
        Container container;
        auto d = std::make_shared<ProfitLossDashboard>(true, u"D1");
        d->setCuadroDeMandoDelegate(&container);
        d->setDelegateDist(&container);
        navigator_.present(d, ui::Presentation::fullScreen());
        dashboard_ = d;
        pumpUntilRead();
        XoSettingController::addController(BreadEntry{ProfitLossDashboard::kDistributorClassName, u"D1"});
        if (c.tag < 0)
            d->pinch();
        else
            d->tapLink(c.tag);
        EXPECT_TRUE(navigator_.modals().empty()) << c.tag;
        EXPECT_EQ(container.cancelled, c.cancels ? 1 : 0) << c.tag;
        EXPECT_EQ(container.calls, c.tag < 0 ? std::vector<std::string>{} : std::vector<std::string>{c.call});
        EXPECT_EQ(XoSettingController::statusNav(), std::optional<std::u16string>(u"nomando"));
    }
    const auto links = std::make_shared<ProfitLossDashboard>(true, u"D1")->links();
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0].frame, ui::Rect(61, 670, 202, 50));
    // Starts at 1 to compare each button with its left neighbour. The first one ends at 61 + 202 =
    // 263, so the second may not begin before that.
    for (std::size_t i = 1; i < links.size(); ++i)
        EXPECT_LE(links[i - 1].frame.x() + links[i - 1].frame.width(), links[i].frame.x()) << "buttons overlap";
    EXPECT_EQ(links[2].image.name, u"B_Cuenta_de_Resultado.png");
}

TEST_F(ProfitLossDashboardTest, AFailedReadEndsTheOverlayAndShowsAnError) {
    // Has to be set before open, which does not come back until the reading is over or the wait
    // has expired.
    data_->failing = true;
    auto d = open(true);
    EXPECT_FALSE(d->loading());
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->buttons, std::vector<std::u16string>{u"Aceptar"});
}

// The distributor months are read from the database the distributor figures are bound to: with no KOLVA database
// bound, each read fails with that reason instead of asking another database object.
TEST(KolvaDistributorMonthsTest, WithoutABoundDatabaseEachMonthReadFailsSayingSo) {
    auto data = makeKolvaDashboardData();
    // The reads are wrapped in functions so that each one throws inside its own try block and a
    // failure of the first does not hide the others.
    const std::function<void()> reads[] = {
        [&] { (void)data->latestProfitLossMonth(ProfitLossKind::distributorMonth, u"0000200001"); },
        [&] { (void)data->latestProfitLossMonth(ProfitLossKind::distributorYear, u"0000200001"); },
        [&] { (void)data->latestPurchaseMonth(u"0000200001"); },
    };
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE(i);
        try {
            reads[i]();
            // Reached when the read returns normally. Without it a read that throws nothing would
            // pass unnoticed.
            ADD_FAILURE() << "the read found a database";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("no package database is bound for KOLVA"), std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace app
