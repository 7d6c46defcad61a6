/*
 * Builds the dashboard's sales rows directly from figure rows and checks which of their text
 * fields end up unset, empty or filled. Each constructor takes the period kind, the period's row
 * and an optional year-to-date row. The difference between an unset field and the empty text is
 * what most of these checks turn on, so has_value and a comparison with the empty text are not
 * interchangeable here.
 */
#include <gtest/gtest.h>

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/SalesRows.h"
#include "app/dashboards/DashboardTestData.h"

namespace app {
namespace {

using testing::dec;

// Three outcomes are kept apart: a figure the source lacks stays unset, one that is not a number
// becomes the empty text, and a code keeps its leading zeros ("0012").
TEST(SalesRowsTest, AbsentFiguresStayUnsetAndNotANumberBecomesTheEmptyText) {
    SalesFigureRow period;
    period.codMarca = u"0012";
    period.varLitros = platform::Decimal::notANumber();
    const InfoVenta line(SalesPeriod::monthly, period, period);
    EXPECT_FALSE(line.uds.has_value()) << "absent, not zero";
    EXPECT_FALSE(line.litros.has_value());
    EXPECT_FALSE(line.udsAA.has_value());
    ASSERT_TRUE(line.variacion.has_value());
    EXPECT_EQ(*line.variacion, u"");
    EXPECT_EQ(line.codMarca, u"0012");
}

TEST(SalesRowsTest, AFigureIsItsPlainDecimalTextThatReadsBack) {
    SalesFigureRow period;
    period.varLitros = dec("-3.50000000");
    period.litros = dec("1234567.6");
    const InfoVenta line(SalesPeriod::monthly, period, std::nullopt);
    ASSERT_TRUE(line.variacion);
    EXPECT_EQ(numberFromString(*line.variacion), dec("-3.5"));
    EXPECT_EQ(formatFigure(line.litros, 0), u"1.234.568");
}

// With no year-to-date row a field is either the empty text or unset, depending on the row type
// and period: a daily beer row has variacionDCTOAA empty but dctoAA unset.
TEST(SalesRowsTest, WithoutAYearToDateRowTheFixedYearToDateFieldsAreEmpty) {
    const auto period = testing::sku(u"A", u"1");
    const InfoVenta monthly(SalesPeriod::monthly, period, std::nullopt);
    for (const auto* f : {&monthly.udsAA, &monthly.litrosAA, &monthly.variacionAA, &monthly.dctoAA,
                          &monthly.dctoEurosAA, &monthly.variacionDCTOAA})
        EXPECT_EQ(*f, std::optional<std::u16string>(u""));

    const InfoVenta daily(SalesPeriod::daily, period, std::nullopt);
    EXPECT_EQ(daily.variacionDCTOAA, std::optional<std::u16string>(u"")) << "though a daily row never carries it";
    EXPECT_EQ(daily.udsAA, std::optional<std::u16string>(u""));
    EXPECT_FALSE(daily.dctoAA.has_value());

    const InfoVentaNoCerveza dailyNonBeer(SalesPeriod::daily, testing::nonBeer(u"AGU", u"B"), std::nullopt);
    EXPECT_EQ(dailyNonBeer.dctoEurosAA, std::optional<std::u16string>(u""));
    EXPECT_FALSE(dailyNonBeer.contrBrutaAA.has_value());

    const InfoCatNoCerveza monthlyCateg(SalesPeriod::monthly, testing::categTotal(u"AGU"), std::nullopt);
    EXPECT_EQ(monthlyCateg.varContrBrutaAA, std::optional<std::u16string>(u""));
}

// The same two rows are given to a daily and a monthly line, so the missing discounts come from
// the period alone.
TEST(SalesRowsTest, DailyRowsCarryNoDiscountsEvenWhenTheSourceHasThem) {
    auto period = testing::sku(u"A", u"1");
    period.dctoReal = dec("5");
    // Copied before varDcto is set, so the 1 expected in variacionDCTOAA can come from the
    // year-to-date row alone.
    auto accum = period;
    accum.varDcto = dec("1");
    const InfoVenta daily(SalesPeriod::daily, period, accum);
    EXPECT_FALSE(daily.dcto.has_value());
    EXPECT_FALSE(daily.variacionDCTOAA.has_value());
    const InfoVenta monthly(SalesPeriod::monthly, period, accum);
    EXPECT_EQ(monthly.dcto, std::optional<std::u16string>(u"5"));
    EXPECT_EQ(monthly.variacionDCTOAA, std::optional<std::u16string>(u"1"));
}

// The code "-" of a point-of-sale total is kept as it is, for brands and categories alike.
TEST(SalesRowsTest, TheTotalsKeepTheirCodes) {
    const InfoMarca brand(SalesPeriod::monthly, testing::brandTotal(u"-"), std::nullopt);
    EXPECT_EQ(brand.codMarca, std::optional<std::u16string>(u"-"));
    EXPECT_FALSE(brand.cabeceraMarca.has_value()) << "set by the dashboard, never by the initialiser";
    const InfoCatNoCerveza categ(SalesPeriod::daily, testing::categTotal(u"-"), std::nullopt);
    EXPECT_EQ(categ.categoria, std::optional<std::u16string>(u"-"));
}

}  // namespace
}  // namespace app
