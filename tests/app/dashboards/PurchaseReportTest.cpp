/*
 * Checks the brand purchase report by itself and then the distributor screen that loads it. The
 * report joins two lists by brand, one for the month and one for the year to date, and the brand
 * code "-" marks the total, which is moved to the end and emphasised. The screen tests put rows in
 * the shared data object, present the screen and wait for its reading before they look at month,
 * title and rows.
 */
#include <gtest/gtest.h>

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/PurchaseReport.h"
#include "app/dashboards/TotalRowContrast.h"
#include "app/shell/ShellFixture.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using testing::dec;

// The variation of -2.5 and the share of 40 are the same for each row, so tests that need another
// sign change varVol afterwards. Figures not set here are expected to give empty cells.
BrandPurchaseRow purchase(std::u16string brand, const char* volume, std::u16string month = u"201405") {
    BrandPurchaseRow r;
    r.codMarca = std::move(brand);
    r.codigMes = std::move(month);
    r.desMarca = u"Marca " + r.codMarca;
    r.vol = dec(volume);
    r.varVol = dec("-2.5");
    r.porcPeso = dec("40");
    return r;
}

std::vector<std::u16string> brands(const std::vector<BrandPurchaseRow>& rows) {
    std::vector<std::u16string> out;
    for (const auto& r : rows)
        out.push_back(r.codMarca);
    return out;
}

TEST(PurchaseReportTest, TheLastTotalRowInVolumeOrderMovesToTheEnd) {
    struct Case {
        std::vector<std::u16string> in;
        std::vector<std::u16string> out;
    };
    // The rows arrive by volume, which may put the total anywhere. In the third case "-" moves
    // from index 2 to 3 and B steps up to 2, while "X-1" stays first although its code contains a
    // hyphen too. A list with no total and an empty list come back unchanged.
    const Case cases[] = {
        {{u"-", u"A", u"B"}, {u"A", u"B", u"-"}},
        {{u"A", u"-", u"B"}, {u"A", u"B", u"-"}},
        {{u"X-1", u"A", u"-", u"B"}, {u"X-1", u"A", u"B", u"-"}},  // the other keeps its place
        {{u"A", u"B"}, {u"A", u"B"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<BrandPurchaseRow> rows;
        for (const auto& b : c.in)
            rows.push_back(purchase(b, "1"));
        moveTotalLast(rows);
        EXPECT_EQ(brands(rows), c.out);
    }
}

TEST(PurchaseReportTest, RowsShowMonthAndYearToDateFiguresAndTotalsAreEmphasised) {
    PurchaseReport report;
    auto ytd = purchase(u"A", "1234.56", u"201405");
    ytd.varVol = dec("0");
    auto nan = purchase(u"B", "5");
    nan.vol = platform::Decimal::notANumber();
    // Only brand A has a year-to-date row, so B shows what happens when the join finds nothing.
    // Cells 1 to 5 come from the month list and cells 6 to 10 from the year list.
    report.setLists({purchase(u"A", "12"), nan, purchase(u"-", "99")}, {ytd});
    const auto a = report.cells(0);
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(a[0].text, u"Marca A");
    EXPECT_EQ(a[1].text, u"12,0");
    EXPECT_EQ(a[3].text, u"-2,5 %");
    EXPECT_EQ(a[3].color, std::optional<ui::Color>(kNegativeRed));
    EXPECT_EQ(a[4].text, u"40,0 %");
    EXPECT_EQ(a[5].text, u"") << "an absent share";
    EXPECT_EQ(a[6].text, u"1.234,6");
    EXPECT_EQ(a[8].text, u"0,0 %");
    // Zero counts as not negative and stays black; the red is for values below zero.
    EXPECT_EQ(a[8].color, std::optional<ui::Color>(ui::Color::black()));
    const auto b = report.cells(1);
    EXPECT_EQ(b[1].text, u"") << "not a number";
    for (int i = 6; i <= 10; ++i)
        EXPECT_EQ(b[static_cast<std::size_t>(i)].text, u"") << "no year-to-date row";
    EXPECT_FALSE(report.isEmphasised(0));
    EXPECT_TRUE(report.isEmphasised(2));
    EXPECT_EQ(report.drawRow(2).all<ui::DrawText>()[0].color, ui::Color::white());
}

// The total row's variations, a negative one of the month and a positive one of the year, read on its grey and the
// negative one stays red.
TEST(PurchaseReportTest, VariationsOfTheTotalRowReadOnItsGreyAndANegativeOneKeepsItsRed) {
    PurchaseReport report;
    // The helper gives the month a variation of -2.5 and this row gets +2 for the year, so the
    // total row carries both signs at once.
    auto ytd = purchase(u"-", "99", u"201405");
    ytd.varVol = dec("2");
    report.setLists({purchase(u"A", "12"), purchase(u"-", "99")}, {ytd});
    ASSERT_TRUE(report.isEmphasised(1));
    testing::expectTextsReadOnTheirGround(report.drawRow(1), "the total row");
    const auto cells = report.cells(1);
    ASSERT_EQ(cells[3].text, u"-2,5 %");
    ASSERT_EQ(cells[8].text, u"2,0 %");
    // Both colours are optional, so they are checked before being dereferenced below.
    ASSERT_TRUE(cells[3].color && cells[8].color);
    EXPECT_NE(*cells[3].color, *cells[8].color);
    // Compares channels instead of one exact colour, so the shade on the grey may differ from
    // kNegativeRed as long as red leads green and blue by more than 80.
    EXPECT_GT(cells[3].color->red, cells[3].color->green + 80) << "a negative variation is red";
    EXPECT_GT(cells[3].color->red, cells[3].color->blue + 80) << "a negative variation is red";
}

TEST(PurchaseReportTest, TitlesOfTheMonthAndTheYear) {
    PurchaseReport report;
    report.setMonthCode(u"201405");
    EXPECT_EQ(report.tituloActual(), u"Real mayo 2014");
    EXPECT_EQ(report.tituloAA(), u"Acumulado (2014)");
    // An empty month code leaves the bare words, without a trailing space or empty brackets.
    report.setMonthCode(u"");
    EXPECT_EQ(report.tituloActual(), u"Real");
    EXPECT_EQ(report.tituloAA(), u"Acumulado");
}

class PurchaseDashboardTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        data_ = std::make_shared<testing::TableDashboardData>();
        DashboardData::install(data_);
    }
    // Waits first, so that a reading in progress can finish while its data source is still
    // installed.
    void TearDown() override {
        wait();
        DashboardData::install(nullptr);
        ShellTest::TearDown();
    }
    // Runs the main queue until loading ends, for at most 20 seconds. It does nothing when no
    // screen was made, and running out of time is not a failure in itself.
    void wait() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen_ && screen_->loading() && std::chrono::steady_clock::now() < until)
            platform::MainQueue::runFor(platform::Interval(0.01));
    }
    std::shared_ptr<testing::TableDashboardData> data_;
    std::shared_ptr<DISTAgrupacionMarcaViewController> screen_;
};

TEST_F(PurchaseDashboardTest, OpensOnTheLatestMonthWithTheTotalLastWhateverMonthItWasGiven) {
    data_->resellers[u"D1"] = u"Bebidas del Sur S.A.";
    // The total comes first, as its volume is the largest, and A also has a row of 201404. Three
    // rows must remain, in the order A, B, "-", so the older month is left out.
    data_->purchases = {purchase(u"-", "90", u"201405"), purchase(u"A", "50", u"201405"),
                        purchase(u"B", "40", u"201405"), purchase(u"A", "70", u"201404")};
    // The month passed in, 201401, has no rows and must give way to the latest one found, 201405.
    screen_ = std::make_shared<DISTAgrupacionMarcaViewController>(u"D1", u"201401");
    navigator_.present(screen_, ui::Presentation::fullScreen());
    wait();
    EXPECT_EQ(screen_->codigmes(), std::optional<std::u16string>(u"201405"));
    EXPECT_EQ(screen_->title(), u"Informe Compra Distribuidor: Bebidas del Sur S.A.");
    ASSERT_EQ(screen_->numberOfRows(), 3);
    EXPECT_EQ(brands(screen_->report()->month()), (std::vector<std::u16string>{u"A", u"B", u"-"}));
    EXPECT_TRUE(screen_->report()->isEmphasised(2));
    EXPECT_EQ(screen_->report()->tituloActual(), u"Real mayo 2014");
    EXPECT_EQ(screen_->links()[0].frame, ui::Rect(61, 670, 202, 50));
}

TEST_F(PurchaseDashboardTest, AnUnknownDistributorOpensOnTheCurrentMonthWithAnEmptyTable) {
    screen_ = std::make_shared<DISTAgrupacionMarcaViewController>(u"D9");
    navigator_.present(screen_, ui::Presentation::fullScreen());
    wait();
    ASSERT_TRUE(screen_->codigmes());
    // No clock is pinned in this fixture, so the test can check the length of a yyyymm code but
    // not its value.
    EXPECT_EQ(screen_->codigmes()->size(), 6u);
    EXPECT_EQ(screen_->numberOfRows(), 0);
    EXPECT_EQ(screen_->title(), u"Informe Compra Distribuidor");
}

}  // namespace
}  // namespace app
