/*
 * Fills SalesTable objects with hand-made lines and checks the cells, titles, boxes and links they
 * produce for the four table kinds. Rows are built with the fixture's helpers, with figures set as
 * plain decimal texts, and are read back through cells() by column index or through drawRow() for
 * the drawn labels. The same figure may be formatted differently on an article and on a total, so
 * several tests put both in one table. Tests that depend on the application variant install it
 * before building the table.
 */
#include <gtest/gtest.h>

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/SalesTables.h"
#include "app/dashboards/TotalRowContrast.h"
#include "app/shell/ShellFixture.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"

namespace app {
namespace {

using testing::variantWith;

// The shell fixture supplies the environment the tables read, such as the installed variant; the
// helpers below make the lines and flatten the cells.
class SalesTablesTest : public testing::ShellTest {
  protected:
    // The figures are left unset, so a test sets just those it checks. The brand's name is derived
    // from its code: A becomes "Marca A".
    static InfoVenta article(std::u16string brand, std::u16string code) {
        InfoVenta v;
        v.codMarca = brand;
        v.marca = u"Marca " + brand;
        v.codigo = std::move(code);
        v.referencia = u"Aurora 33 cl";
        return v;
    }
    // The code is optional because an unset code is a case of its own for the labels.
    static InfoMarca total(std::optional<std::u16string> code) {
        InfoMarca m;
        m.codMarca = std::move(code);
        return m;
    }
    // Drops the colours and line counts, for tests that compare texts alone.
    static std::vector<std::u16string> texts(const SalesTable& t, int row) {
        std::vector<std::u16string> out;
        for (const auto& c : t.cells(row))
            out.push_back(c.text);
        return out;
    }
};

// The brand cell is filled when the row above is not an article of the same brand. Row 3 is brand
// A again, but the total at row 2 stands between, so the name is repeated. Product codes are shown
// as numbers: "0012" becomes 12, and "X1", which cannot be read as one, becomes 0.
TEST_F(SalesTablesTest, TheBrandShowsOnceAtTheStartOfItsRunAndAgainAfterATotal) {
    SalesTable t(SalesTableKind::monthlyBeer,
                 {article(u"A", u"0012"), article(u"A", u"X1"), total(u"A"), article(u"A", u"3"), article(u"B", u"4")});
    EXPECT_EQ(texts(t, 0)[0], u"Marca A");
    EXPECT_EQ(texts(t, 0)[1], u"12");
    EXPECT_EQ(texts(t, 1)[0], u"") << "same brand as the article above";
    EXPECT_EQ(texts(t, 1)[1], u"0") << "a code that is not a number";
    EXPECT_EQ(texts(t, 3)[0], u"Marca A") << "after a total";
    EXPECT_EQ(texts(t, 4)[0], u"Marca B");
    EXPECT_EQ(t.cells(0)[2].lines, 3) << "the description takes up to three lines";
}

// The label depends on both the code and the table kind. "-" means the point of sale in both beer
// tables, and an empty code means it too, except in the daily beer table, where it gives the plain
// "Total:".
TEST_F(SalesTablesTest, TotalLabelsPerTable) {
    struct Case {
        SalesTableKind kind;
        std::optional<std::u16string> code;
        const char16_t* label;
    };
    const Case cases[] = {
        {SalesTableKind::monthlyBeer, u"-", u"Total PdV:"},     {SalesTableKind::monthlyBeer, u"0012", u"Total:"},
        {SalesTableKind::monthlyBeer, u"", u"Total PdV:"},      {SalesTableKind::dailyBeer, u"", u"Total:"},
        {SalesTableKind::dailyBeer, u"-", u"Total PdV:"},       {SalesTableKind::monthlyNonBeer, u"", u"Total PdV:"},
        {SalesTableKind::dailyNonBeer, u"", u"Total PdV:"},     {SalesTableKind::dailyNonBeer, u"AGU", u"Total:"},
        {SalesTableKind::monthlyNonBeer, std::nullopt, u"Total PdV:"},
    };
    for (const auto& c : cases) {
        // Beer tables take a brand total and the others a category total; the wrong type would
        // give a row without cells, and the indexing below would then run past its end.
        const bool beer = c.kind == SalesTableKind::monthlyBeer || c.kind == SalesTableKind::dailyBeer;
        SalesLine line;
        if (beer) {
            line = total(c.code);
        } else {
            InfoCatNoCerveza cat;
            cat.categoria = c.code;
            line = cat;
        }
        SalesTable t(c.kind, {line});
        const auto cells = texts(t, 0);
        // In the product column of a beer table, the brand column of a non-beer table.
        EXPECT_EQ(cells[beer ? 2 : 1], c.label) << static_cast<int>(c.kind);
        EXPECT_EQ(cells[0], u"");
        EXPECT_TRUE(t.isTotal(0));
    }
}

// Articles and totals share columns but not formats: the discount 12.346 is "12,3 %" on an article
// and "12,35 %" on a total. In the whole-number column 1234.5 lands on 1.234 while 1234567.6 goes
// up to 1.234.568.
TEST_F(SalesTablesTest, FiguresAreFormattedByColumnAndNegativeVariationsAreRed) {
    auto a = article(u"A", u"1");
    a.uds = u"12.5";
    a.litros = u"1234.5";
    a.variacion = u"-3.50000000";
    a.dcto = u"12.346";
    a.variacionAA = u"0";
    auto t = total(u"A");
    t.dcto = u"12.346";
    t.litros = u"1234567.6";
    t.variacion = u"2";
    SalesTable table(SalesTableKind::monthlyBeer, {a, t});
    const auto row = table.cells(0);
    // The indices used below run up to 13, so a shorter row must stop the test here.
    ASSERT_EQ(row.size(), 14u);
    EXPECT_EQ(row[3].text, u"12.5") << "units as received";
    EXPECT_EQ(row[4].text, u"1.234");
    EXPECT_EQ(row[5].text, u"-3,5 %");
    EXPECT_EQ(row[5].color, std::optional<ui::Color>(kNegativeRed));
    EXPECT_EQ(row[6].text, u"12,3 %") << "dcto on an article: one decimal";
    EXPECT_EQ(row[10].text, u"0,0 %");
    EXPECT_EQ(row[10].color, std::optional<ui::Color>(ui::Color::black()));
    EXPECT_EQ(row[13].text, u"") << "absent: empty, without \" %\"";
    EXPECT_EQ(row[13].color, std::optional<ui::Color>(ui::Color::black()));
    const auto totalRow = table.cells(1);
    EXPECT_EQ(totalRow[6].text, u"12,35 %") << "dcto on a total: two decimals";
    EXPECT_EQ(totalRow[4].text, u"1.234.568");
    EXPECT_EQ(totalRow[5].color, std::optional<ui::Color>(ui::Color::white()))
        << "a red-marked cell of a total keeps the row's white when not negative: black would not read on its grey";
}

// On a total row's grey a negative variation still stands out by its colour, and every figure reads.
TEST_F(SalesTablesTest, VariationsOnATotalRowReadOnItsGreyAndANegativeOneKeepsItsRed) {
    auto beer = total(u"A");
    beer.variacion = u"-3.5";
    beer.variacionAA = u"2";
    // Shown as a zero variation, which matches neither of the two texts searched for below, so it
    // cannot replace the colours found.
    beer.variacionDCTOAA = u"0";
    InfoCatNoCerveza nonBeer;
    nonBeer.categoria = u"AGU";
    nonBeer.variacion = u"-3.5";
    nonBeer.variacionAA = u"2";
    const struct {
        SalesTableKind kind;
        SalesLine line;
        const char* what;
    } cases[] = {
        {SalesTableKind::monthlyBeer, beer, "a beer total"},
        {SalesTableKind::monthlyNonBeer, nonBeer, "a non-beer total"},
    };
    for (const auto& c : cases) {
        SalesTable t(c.kind, {c.line});
        ASSERT_TRUE(t.isTotal(0)) << c.what;
        // Compares each drawn label with both ends of each gradient. A row without a gradient ends
        // that helper early and records a failure, but this loop goes on.
        testing::expectTextsReadOnTheirGround(t.drawRow(0), c.what);
        std::optional<ui::Color> negative, positive;
        // The two cells are found by their text and not by column, because beer and category
        // totals have different columns.
        for (const auto& cell : t.cells(0)) {
            if (cell.text == u"-3,5 %")
                negative = cell.color;
            if (cell.text == u"2,0 %")
                positive = cell.color;
        }
        ASSERT_TRUE(negative && positive) << c.what << ": its variations are coloured";
        EXPECT_NE(*negative, *positive) << c.what;
        // Being different from the positive colour is not enough: red must exceed green and blue
        // by more than 80 for the cell to count as red.
        EXPECT_GT(negative->red, negative->green + 80) << c.what << ": a negative variation is red";
        EXPECT_GT(negative->red, negative->blue + 80) << c.what << ": a negative variation is red";
    }
}

// The contribution is the last column. A brand row shows 10.26 with two decimals, while the
// category total rounds the same figure to 10,3.
TEST_F(SalesTablesTest, ContributionOfAYearToDateTotalHasOneDecimal) {
    InfoVentaNoCerveza brand;
    brand.categoria = u"AGU";
    brand.contrBrutaAA = u"10.26";
    InfoCatNoCerveza cat;
    cat.categoria = u"AGU";
    cat.contrBrutaAA = u"10.26";
    SalesTable t(SalesTableKind::monthlyNonBeer, {brand, cat});
    EXPECT_EQ(t.cells(0).back().text, u"10,26");
    EXPECT_EQ(t.cells(1).back().text, u"10,3");
}

// A category total in a beer table and a line holding nothing both give a row with no cells, and
// drawing such a row gives an empty list instead of failing.
TEST_F(SalesTablesTest, ALineOfAnotherKindIsABlankRow) {
    SalesTable beer(SalesTableKind::dailyBeer, {InfoCatNoCerveza{}, std::monostate{}});
    EXPECT_TRUE(beer.cells(0).empty());
    EXPECT_TRUE(beer.cells(1).empty());
    EXPECT_TRUE(beer.drawRow(0).empty());
}

// Monthly titles are read from the month code. When its month part is unreadable, as in 2014XX,
// both brackets are empty: the year is dropped too, although its digits could be read. Daily
// titles come from the date set as today.
TEST_F(SalesTablesTest, TitlesFromTheMonthCodeOrFromToday) {
    SalesTable monthly(SalesTableKind::monthlyBeer);
    monthly.setMonthCode(u"201403");
    EXPECT_EQ(monthly.tituloActual(), u"Mes Actual (marzo/2014)");
    EXPECT_EQ(monthly.tituloAA(), u"Acumulado (2014)");
    monthly.setMonthCode(u"2014XX");
    EXPECT_EQ(monthly.tituloActual(), u"Mes Actual ()");
    EXPECT_EQ(monthly.tituloAA(), u"Acumulado ()");

    SalesTable daily(SalesTableKind::dailyBeer);
    daily.setToday(platform::Calendar::gmt().date(2014, 3, 5, 12, 0).value());
    EXPECT_EQ(daily.tituloActual(), u"05 marzo 2014");
    EXPECT_EQ(daily.tituloAA(), u"Acumulado (2014)");
}

// The number of boxes follows the installed variant, and just the monthly beer table changes: two
// in ZOLT, three in VOQ. The extra box is the first one.
TEST_F(SalesTablesTest, TheMonthlyBeerTableHasNoBeerBoxInZolt) {
    install(variantWith(u"ZOLT"));
    EXPECT_EQ(SalesTable(SalesTableKind::monthlyBeer).titleBoxes().size(), 2u);
    EXPECT_EQ(SalesTable(SalesTableKind::dailyBeer).titleBoxes().size(), 3u) << "the daily one always has it";
    install(variantWith(u"VOQ"));
    const auto boxes = SalesTable(SalesTableKind::monthlyBeer).titleBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, u"Cerveza");
}

// The monthly bar has five links and the daily one four, at other positions. A link's tag is not
// its index: the fifth monthly link carries tag 6.
TEST_F(SalesTablesTest, LinksBarsOfTheMonthlyAndDailyTables) {
    const auto monthly = SalesTable(SalesTableKind::monthlyBeer).linksBar(1024);
    ASSERT_EQ(monthly.size(), 5u);
    EXPECT_EQ(monthly[0].frame, ui::Rect(94, 640, 202, 50));
    EXPECT_EQ(monthly[4].tag, 6);
    EXPECT_EQ(monthly[4].image.name, u"B_Informacion_Venta_Mensual.png");
    const auto daily = SalesTable(SalesTableKind::dailyNonBeer).linksBar(1024);
    ASSERT_EQ(daily.size(), 4u);
    EXPECT_EQ(daily[0].frame, ui::Rect(198, 615, 202, 50));
    EXPECT_EQ(daily[3].frame, ui::Rect(198 + 498, 615, 160, 51));
    EXPECT_EQ(daily[2].highlighted.name, u"BPDV_AAEE_press.png");
}

}  // namespace
}  // namespace app
