// The monthly sales figures over the KOLVA package: the year-to-date half of the dashboard reads the month the
// title names, the latest one, for the articles, the brand totals and the point-of-sale total, whatever order
// the point of sale's year-to-date rows stand in and whatever other points of sale hold.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/dashboards/DashboardData.h"
#include "app/shell/pending/PendingFixture.h"
#include "packages/kolva/FiguresBrand.h"
#include "packages/kolva/FiguresSku.h"

namespace app {
namespace {

using kolva::ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW;
using kolva::ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW;
using kolva::ZYR_KOLVAPDV_VTAS_MARCA_DW;
using kolva::ZYR_KOLVAPDV_VTAS_SKU_DW;

constexpr char16_t kPdv[] = u"0000100001";
constexpr char16_t kOther[] = u"0000100002";

class SalesKolvaFiguresTest : public testing::PendingFixture {
  protected:
    // A row as the synchronisation writes it: the figures are download-only, the device never changes them.
    template <typename E, typename F>
    static void stored(F&& fill) {
        auto r = E::getInstance();
        fill(*r);
        r->createCore();
    }
    template <typename E>
    void article(const std::u16string& pdv, const std::u16string& month, int units) {
        stored<E>([&](E& r) {
            r.setID_PDV(pdv);
            r.setCODMARCA(u"10");
            r.setCODPRODU(u"100");
            r.setCODIGMES(month);
            r.setDESMARCA(u"Rubia");
            r.setDESPRODU(u"Rubia 33 cl");
            r.setUDS_VENTAS(platform::Decimal(units));
        });
    }
    template <typename E>
    void brand(const std::u16string& brandCode, const std::u16string& month, int units) {
        stored<E>([&](E& r) {
            r.setID_PDV(kPdv);
            r.setCODMARCA(brandCode);
            r.setCODIGMES(month);
            r.setDESMARCA(u"Rubia");
            r.setUDS_VENTAS(platform::Decimal(units));
        });
    }
};

TEST_F(SalesKolvaFiguresTest, TheYearToDateHalfReadsTheLatestMonth) {
    // Figures of January 2015, the latest month; year-to-date rows of March 2014 stand first in the table, another
    // point of sale's before them, and the latest month's last.
    article<ZYR_KOLVAPDV_VTAS_SKU_DW>(kPdv, u"201412", 5);
    article<ZYR_KOLVAPDV_VTAS_SKU_DW>(kPdv, u"201501", 7);
    brand<ZYR_KOLVAPDV_VTAS_MARCA_DW>(u"10", u"201501", 7);
    brand<ZYR_KOLVAPDV_VTAS_MARCA_DW>(u"-", u"201501", 7);
    article<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(kOther, u"201502", 99);
    for (const auto& [month, units] : {std::pair{u"201403", 11}, std::pair{u"201412", 22}, std::pair{u"201501", 33}}) {
        article<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(kPdv, month, units);
        brand<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(u"10", month, units + 100);
        brand<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(u"-", month, units + 200);
    }

    auto source = makeKolvaDashboardData()->salesFigures(SalesPeriod::monthly);
    const auto codes = chooseSalesCodes(*source, kPdv, false, u"201503", u"02");
    EXPECT_EQ(codes.beer.month, std::optional<std::u16string>(u"201501"));
    EXPECT_EQ(codes.beer.accumMonth, std::optional<std::u16string>(u"201501"));

    const auto lines = readSalesLines(*source, kPdv, SalesKind::beer, codes.beer);
    ASSERT_EQ(lines.size(), 3u) << "the article, its brand's total and the point of sale's total";
    const auto* item = std::get_if<InfoVenta>(&lines[0]);
    const auto* brandTotal = std::get_if<InfoMarca>(&lines[1]);
    const auto* whole = std::get_if<InfoMarca>(&lines[2]);
    ASSERT_TRUE(item && brandTotal && whole);
    EXPECT_EQ(item->uds, std::optional<std::u16string>(u"7"));
    EXPECT_EQ(item->udsAA, std::optional<std::u16string>(u"33"));
    EXPECT_EQ(brandTotal->udsAA, std::optional<std::u16string>(u"133"));
    EXPECT_EQ(whole->udsAA, std::optional<std::u16string>(u"233"));

    // A point of sale without year-to-date rows has no year-to-date month.
    EXPECT_FALSE(source->accumMonth(u"0000100003"));
}

}  // namespace
}  // namespace app
