/*
 * Runs readSalesLines and chooseSalesCodes against an in-memory TableSalesSource and compares what
 * comes back with expected rows and period codes. The reading tests fill the source's vectors with
 * articles and total rows, read them for one point of sale, and turn the resulting variant lines
 * into short texts, so that a whole list, its order and its totals are compared in one
 * expectation. Titles and year-to-date figures, which those texts leave out, are checked on the
 * single lines by index. The last test feeds the source's latest codes to the code chooser and
 * checks when today's codes take their place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/SalesReading.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using testing::brandTotal;
using testing::categTotal;
using testing::nonBeer;
using testing::sku;
using testing::TableSalesSource;

// A line as a short text: "A1" an article (brand A, product 1), "T:A" a brand total, "C:x" a category total.
std::string shape(const SalesLine& line) {
    // An unset value becomes the empty text and a failed conversion "?", so a missing code shows
    // up in the compared list instead of stopping the test.
    const auto u8 = [](const std::optional<std::u16string>& s) { return platform::utf16ToUtf8(s.value_or(u"")).value_or("?"); };
    if (const auto* v = std::get_if<InfoVenta>(&line))
        return u8(v->codMarca) + u8(v->codigo);
    if (const auto* m = std::get_if<InfoMarca>(&line))
        return "T:" + u8(m->codMarca);
    if (const auto* n = std::get_if<InfoVentaNoCerveza>(&line))
        return u8(n->categoria) + "/" + u8(n->marca);
    if (const auto* c = std::get_if<InfoCatNoCerveza>(&line))
        return "C:" + u8(c->categoria);
    // Reached by a line that holds none of the four row types.
    return "?";
}

std::vector<std::string> shapes(const std::vector<SalesLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(shape(l));
    return out;
}

// The month and the year-to-date month are both 201403 and the day is unset; tests that need
// another year-to-date month write the codes out themselves.
SalesPeriodCodes march() {
    return {u"201403", std::nullopt, u"201403"};
}

// A total follows each run of equal brands, not each distinct brand, so A, B, A gives two "T:A".
// Brand "00" is special: when it comes first or last its run is closed, but between two other
// brands it is not, so B, 00, C goes from "002" straight to "C3". The closing "T:-" appears as
// soon as there is one article, and an empty list stays empty.
TEST(SalesReadingTest, RunsOfOneBrandAreClosedByTheirTotalsAndTheListByThePointOfSaleTotal) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, std::u16string>> articles;  // brand, product
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"A, A, B", {{u"A", u"1"}, {u"A", u"2"}, {u"B", u"3"}}, {"A1", "A2", "T:A", "B3", "T:B", "T:-"}},
        {"A, B, A: two groups of A", {{u"A", u"1"}, {u"B", u"2"}, {u"A", u"3"}},
         {"A1", "T:A", "B2", "T:B", "A3", "T:A", "T:-"}},
        {"a single article", {{u"A", u"1"}}, {"A1", "T:A", "T:-"}},
        {"a first brand 00 is closed", {{u"00", u"1"}, {u"B", u"2"}}, {"001", "T:00", "B2", "T:B", "T:-"}},
        {"a later 00 is not closed unless last", {{u"B", u"1"}, {u"00", u"2"}, {u"C", u"3"}},
         {"B1", "T:B", "002", "C3", "T:C", "T:-"}},
        {"a later 00 that is last is closed", {{u"B", u"1"}, {u"00", u"2"}}, {"B1", "T:B", "002", "T:00", "T:-"}},
        {"no articles, no totals", {}, {}},
    };
    for (const auto& c : cases) {
        for (const auto period : {SalesPeriod::monthly, SalesPeriod::daily}) {
            // A fresh source for each case and period, so that no rows are carried over into the
            // next reading.
            TableSalesSource source(period);
            for (const auto& [brand, product] : c.articles)
                source.beer.push_back(sku(brand, product));
            // Every brand used in the cases has a total row, "00" included, so a total absent from
            // the expected list is left out by the grouping and not for want of a row.
            for (const auto* code : {u"00", u"A", u"B", u"C", u"-"})
                source.brands.push_back(brandTotal(code));
            EXPECT_EQ(shapes(readSalesLines(source, u"0000100001", SalesKind::beer, march())), c.expected)
                << c.name << (period == SalesPeriod::monthly ? " (monthly)" : " (daily)");
        }
    }
}

// In a monthly reading the code 12 also matches the total of 123, because 123 contains "12"; 45
// does not and stays out. The leading "121" is the article line, brand 12 and product 1.
TEST(SalesReadingTest, MonthlyBrandTotalsAreFoundByContainment) {
    TableSalesSource source(SalesPeriod::monthly);
    source.beer = {sku(u"12", u"1")};
    source.brands = {brandTotal(u"12"), brandTotal(u"123"), brandTotal(u"45"), brandTotal(u"-")};
    // Brand 12's total brings 123's, in result order; the point-of-sale total every code holding "-".
    EXPECT_EQ(shapes(readSalesLines(source, u"0000100001", SalesKind::beer, march())),
              (std::vector<std::string>{"121", "T:12", "T:123", "T:-"}));

    // The same rows read as daily: 123 no longer comes along with 12, which shows that the
    // difference lies in the period and not in the data.
    TableSalesSource daily(SalesPeriod::daily);
    daily.beer = source.beer;
    daily.brands = source.brands;
    EXPECT_EQ(shapes(readSalesLines(daily, u"0000100001", SalesKind::beer, march())),
              (std::vector<std::string>{"121", "T:12", "T:-"}))
        << "the daily finder gives one total at most";
}

// Brand A has no total row, so its article is followed directly by B's. Both totals carry the
// title "Total Marca B": the point-of-sale total has no brand of its own and takes the title of
// the last article read.
TEST(SalesReadingTest, AGroupWithoutItsTotalRowKeepsItsLinesAndTotalsAreTitledAfterTheLastRow) {
    TableSalesSource source(SalesPeriod::monthly);
    source.beer = {sku(u"A", u"1"), sku(u"B", u"2")};
    source.brands = {brandTotal(u"B"), brandTotal(u"-")};
    const auto lines = readSalesLines(source, u"0000100001", SalesKind::beer, march());
    EXPECT_EQ(shapes(lines), (std::vector<std::string>{"A1", "B2", "T:B", "T:-"}));
    EXPECT_EQ(std::get<InfoMarca>(lines[2]).cabeceraMarca, std::optional<std::u16string>(u"Total Marca B"));
    EXPECT_EQ(std::get<InfoMarca>(lines[3]).cabeceraMarca, std::optional<std::u16string>(u"Total Marca B"));
    ASSERT_EQ(source.beer[1].codMarca, u"B") << "the point-of-sale code is never stored";
}

// Litres of the year to date come from the row with the same brand and product in the year-to-date
// month. Product 1 has one such row and shows 99; product 2 has two, 7 and 8, and gets neither of
// them nor their sum, but the empty text.
TEST(SalesReadingTest, MonthlyBeerYearToDateIsTakenOnlyWhenExactlyOneRowMatches) {
    TableSalesSource source(SalesPeriod::monthly);
    source.beer = {sku(u"A", u"1"), sku(u"A", u"2")};
    auto accum = sku(u"A", u"1", u"201402", "99");
    source.beerAccum = {accum, sku(u"A", u"2", u"201402", "7"), sku(u"A", u"2", u"201402", "8")};
    source.brands = {brandTotal(u"A"), brandTotal(u"-")};
    const auto lines = readSalesLines(source, u"0000100001", SalesKind::beer, {u"201403", std::nullopt, u"201402"});
    EXPECT_EQ(std::get<InfoVenta>(lines[0]).litrosAA, std::optional<std::u16string>(u"99"));
    EXPECT_EQ(std::get<InfoVenta>(lines[1]).litrosAA, std::optional<std::u16string>(u""))
        << "two matches: no year-to-date row";

    // Without a year-to-date month even product 1, whose row is still in the source, gets the
    // empty text.
    const auto noAccumMonth = readSalesLines(source, u"0000100001", SalesKind::beer, {u"201403", std::nullopt, std::nullopt});
    EXPECT_EQ(std::get<InfoVenta>(noAccumMonth[0]).litrosAA, std::optional<std::u16string>(u""));
}

// The run is formed by the category, so brands X and Y of AGU share one total, and REF gets its
// own before the closing "-".
TEST(SalesReadingTest, NonBeerBrandsAreGroupedByCategory) {
    TableSalesSource source(SalesPeriod::monthly);
    source.nonBeerRows = {nonBeer(u"AGU", u"X"), nonBeer(u"AGU", u"Y"), nonBeer(u"REF", u"Z")};
    source.categs = {categTotal(u"AGU"), categTotal(u"REF"), categTotal(u"-")};
    const auto lines = readSalesLines(source, u"0000100001", SalesKind::nonBeer, march());
    EXPECT_EQ(shapes(lines), (std::vector<std::string>{"AGU/Marca X", "AGU/Marca Y", "C:AGU", "REF/Marca Z", "C:REF",
                                                       "C:-"}));
    EXPECT_EQ(std::get<InfoCatNoCerveza>(lines[2]).cabeceraMarca,
              std::optional<std::u16string>(u"Total Categoría AGU"));
}

// A code found in the source wins over the month and day passed in as today's, 201512 and 29. Beer
// and non-beer are chosen separately, so one may come from the figures while the other falls back.
TEST(SalesReadingTest, PeriodCodesComeFromTheFiguresOrFallBackToToday) {
    {
        TableSalesSource source(SalesPeriod::monthly);
        // The latest month stands second, so taking the first row would give 201402 and fail.
        source.beer = {sku(u"A", u"1", u"201402"), sku(u"A", u"1", u"201403")};
        source.accumMonthCode = u"201401";
        source.lastNonBeer = {true, u"201312"};
        const auto codes = chooseSalesCodes(source, u"K", true, u"201512", u"29");
        EXPECT_EQ(codes.beer.month, std::optional<std::u16string>(u"201403")) << "the latest month";
        EXPECT_EQ(codes.beer.accumMonth, std::optional<std::u16string>(u"201401"));
        EXPECT_EQ(codes.nonBeer.month, std::optional<std::u16string>(u"201312"));
        const auto zolt = chooseSalesCodes(source, u"K", false, u"201512", u"29");
        EXPECT_FALSE(zolt.nonBeer.month) << "ZOLT chooses no non-beer code";
    }
    {
        TableSalesSource empty(SalesPeriod::monthly);
        // A non-beer answer that holds no code also falls back to today's month.
        empty.lastNonBeer = {true, std::nullopt};
        const auto codes = chooseSalesCodes(empty, u"K", true, u"201512", u"29");
        EXPECT_EQ(codes.beer.month, std::optional<std::u16string>(u"201512"));
        EXPECT_EQ(codes.nonBeer.month, std::optional<std::u16string>(u"201512"));
        // The year-to-date month has no fallback: with nothing in the source it stays unset,
        // unlike the month.
        EXPECT_FALSE(codes.beer.accumMonth);
    }
    {
        TableSalesSource daily(SalesPeriod::daily);
        // The daily code is one text that is split: 20151228 gives the month 201512 and the day
        // 28, so today's 29 is not used.
        daily.lastDailyBeer = {true, u"20151228"};
        daily.lastNonBeer = {true, u"20151203"};
        const auto codes = chooseSalesCodes(daily, u"K", true, u"201512", u"29");
        EXPECT_EQ(codes.beer.month, std::optional<std::u16string>(u"201512"));
        EXPECT_EQ(codes.beer.day, std::optional<std::u16string>(u"28"));
        EXPECT_EQ(codes.nonBeer.day, std::optional<std::u16string>(u"03")) << "the non-beer codes are their own";
    }
}

}  // namespace
}  // namespace app
