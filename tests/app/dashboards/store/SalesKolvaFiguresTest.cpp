// The monthly sales figures over the KOLVA package: the year-to-date half of the dashboard reads the month the
// title names, the latest one, for the articles, the brand totals and the point-of-sale total, whatever order
// the point of sale's year-to-date rows stand in and whatever other points of sale hold; and the lines it reads
// are those of the reading that asked the database for each line's year-to-date rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/dashboards/DashboardData.h"
#include "app/shell/pending/PendingFixture.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "packages/kolva/FiguresBrand.h"
#include "packages/kolva/FiguresSku.h"
#include "packages/kolva/PdvHead.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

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
    void articleOf(const std::u16string& pdv, const std::u16string& brandCode, const std::u16string& product,
                   const std::u16string& month, int units) {
        stored<E>([&](E& r) {
            r.setID_PDV(pdv);
            r.setCODMARCA(brandCode);
            r.setCODPRODU(product);
            r.setCODIGMES(month);
            r.setDESMARCA(u"Marca " + brandCode);
            r.setDESPRODU(u"Art " + product);
            r.setUDS_VENTAS(platform::Decimal(units));
        });
    }
    template <typename E>
    void brandOf(const std::u16string& pdv, const std::u16string& brandCode, const std::u16string& month, int units) {
        stored<E>([&](E& r) {
            r.setID_PDV(pdv);
            r.setCODMARCA(brandCode);
            r.setCODIGMES(month);
            r.setDESMARCA(u"Marca " + brandCode);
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

// The month and the title are those of the point of sale's own key: another point of sale whose key holds this
// one's, with a later month, standing first in the tables and first in key order, changes neither.
TEST_F(SalesKolvaFiguresTest, TheMonthAndTheNameAreThoseOfTheKeyItself) {
    const std::u16string longer = u"0" + std::u16string(kPdv);
    const auto head = [&](const std::u16string& key, const char16_t* name) {
        stored<kolva::ZYR_KOLVAPDV_HEAD>([&](kolva::ZYR_KOLVAPDV_HEAD& h) {
            h.setPDV_KEY(key);
            h.setNAME(std::u16string(name));
            h.setSTREET(u"");
        });
    };
    head(longer, u"Bar Luna");
    head(kPdv, u"Bar Sol");
    article<ZYR_KOLVAPDV_VTAS_SKU_DW>(longer, u"201502", 1);
    article<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(longer, u"201502", 1);
    article<ZYR_KOLVAPDV_VTAS_SKU_DW>(kPdv, u"201412", 5);
    article<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(kPdv, u"201412", 5);

    auto source = makeKolvaDashboardData()->salesFigures(SalesPeriod::monthly);
    const auto codes = chooseSalesCodes(*source, kPdv, false, u"201503", u"02");
    EXPECT_EQ(codes.beer.month, std::optional<std::u16string>(u"201412"));
    EXPECT_EQ(codes.beer.accumMonth, std::optional<std::u16string>(u"201412"));
    EXPECT_EQ(source->pointOfSaleName(kPdv), std::optional<std::u16string>(u"Bar Sol"));
    EXPECT_EQ(makeKolvaDashboardData()->pointOfSaleName(kPdv, false), std::optional<std::u16string>(u"Bar Sol"));

    // Without figures of its own the month is today's, and without a head row there is no name.
    const auto none = chooseSalesCodes(*source, u"0000100003", false, u"201503", u"02");
    EXPECT_EQ(none.beer.month, std::optional<std::u16string>(u"201503"));
    EXPECT_FALSE(none.beer.accumMonth);
    EXPECT_FALSE(source->pointOfSaleName(u"0000100003"));
}

// The reading as it was: each line's year-to-date rows asked of the database by their own "contains" query.
class PerLineQueries final : public SalesFigureSource {
  public:
    explicit PerLineQueries(std::shared_ptr<SalesFigureSource> source) : source_(std::move(source)) {}
    SalesPeriod period() const override { return source_->period(); }
    std::optional<std::u16string> pointOfSaleName(const std::u16string& key) override {
        return source_->pointOfSaleName(key);
    }
    std::optional<std::u16string> lastBeerMonth(const std::u16string& key) override {
        return source_->lastBeerMonth(key);
    }
    std::optional<std::u16string> accumMonth(const std::u16string& key) override { return source_->accumMonth(key); }
    LastPeriod lastPeriod(const std::u16string& key, SalesKind kind) override { return source_->lastPeriod(key, kind); }
    std::vector<SalesFigureRow> periodRows(const std::u16string& key, SalesKind kind,
                                           const SalesPeriodCodes& codes) override {
        return source_->periodRows(key, kind, codes);
    }
    std::vector<SalesFigureRow> accumRows(const SalesFigureRow& row, SalesKind kind,
                                          const SalesPeriodCodes& codes) override {
        if (kind != SalesKind::beer || !codes.accumMonth)
            return source_->accumRows(row, kind, codes);
        return found<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(u"PDV_VTAS_ACCUM_AGNO_SKU_DW",
                                                          {{u"c.ID_PDV", row.idPdv},
                                                           {u"c.CODMARCA", row.codMarca},
                                                           {u"c.CODPRODU", row.codProdu},
                                                           {u"c.CODIGMES", *codes.accumMonth}});
    }
    std::vector<SalesFigureRow> totalRows(const SalesFigureRow& row, SalesKind kind) override {
        return source_->totalRows(row, kind);
    }
    std::vector<SalesFigureRow> totalAccumRows(const SalesFigureRow& total, SalesKind kind,
                                               const SalesPeriodCodes& codes) override {
        if (kind != SalesKind::beer || !codes.accumMonth)
            return source_->totalAccumRows(total, kind, codes);
        return found<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(
            u"PDV_VTAS_ACCUM_AGNO_MARCA_DW",
            {{u"c.ID_PDV", total.idPdv}, {u"c.CODMARCA", total.codMarca}, {u"c.CODIGMES", *codes.accumMonth}});
    }

  private:
    template <typename E>
    static std::vector<SalesFigureRow> found(const char16_t* entity,
                                             std::initializer_list<std::pair<const char16_t*, std::u16string>> tests) {
        auto query = objectlayer::ZYRQuery::getInstance();
        std::shared_ptr<objectlayer::ZYRTestCriteria> criteria;
        for (const auto& [attribute, value] : tests) {
            auto test = objectlayer::ZYRAttributeTest::match(attribute, platform::box(value));
            if (criteria)
                criteria = criteria->and_(test);
            else
                criteria = test;
        }
        query->setTestCriteria(criteria);
        query->from(entity, u"c");
        std::vector<SalesFigureRow> rows;
        const auto list = E::findWithQuery(query);
        for (int32_t i = 0; list && i < list->size(); ++i) {
            auto e = std::dynamic_pointer_cast<E>(list->item(i));
            SalesFigureRow r;
            r.idPdv = e->ID_PDV();
            r.codMarca = e->CODMARCA();
            r.codigMes = e->CODIGMES();
            r.desMarca = e->DESMARCA();
            if constexpr (requires { e->CODPRODU(); }) {
                r.codProdu = e->CODPRODU();
                r.desProdu = e->DESPRODU();
            }
            r.udsVentas = e->UDS_VENTAS();
            r.litros = e->LITROS();
            r.varLitros = e->VAR_LITROS();
            r.dctoReal = e->DCTO_REAL();
            r.dctoLitros = e->DCTO_LITROS();
            r.varDcto = e->VAR_DCTO();
            rows.push_back(std::move(r));
        }
        return rows;
    }

    std::shared_ptr<SalesFigureSource> source_;
};

// Every field of the beer lines (the log's description leaves out the totals' year-to-date figures).
std::vector<std::vector<Field>> fieldsOf(const std::vector<SalesLine>& lines) {
    std::vector<std::vector<Field>> out;
    for (const auto& line : lines) {
        if (const auto* v = std::get_if<InfoVenta>(&line))
            out.push_back({v->marca, v->codigo, v->referencia, v->uds, v->litros, v->variacion, v->dcto, v->dctoEuros,
                           v->udsAA, v->litrosAA, v->variacionAA, v->dctoAA, v->dctoEurosAA, v->variacionDCTOAA,
                           v->codMarca});
        else if (const auto* m = std::get_if<InfoMarca>(&line))
            out.push_back({m->cabeceraMarca, m->codMarca, m->uds, m->litros, m->variacion, m->dcto, m->dctoEuros,
                           m->udsAA, m->litrosAA, m->variacionAA, m->dctoAA, m->dctoEurosAA, m->variacionDCTOAA});
        else
            ADD_FAILURE() << "not a beer line: " << platform::u8(describe(line));
    }
    return out;
}

TEST_F(SalesKolvaFiguresTest, TheYearToDateRowsAreThoseEachLineWouldFindByItsOwnQuery) {
    // Codes that contain others ("1" in "10" and "110", "RNO" in "XRNO"), a point of sale whose key contains
    // another's, several months, year-to-date rows that one line finds twice, and at one point of sale codes that
    // differ only in letter case.
    const std::u16string longer = std::u16string(kPdv) + u"9";
    using Article = std::pair<std::u16string, std::u16string>;
    const std::vector<Article> articles = {{u"1", u"100"},  {u"10", u"1000"},  {u"110", u"7"},
                                           {u"RNO", u"A1"}, {u"XRNO", u"A12"}, {u"TSU", u"B-2"}};
    for (const auto& pdv : {std::u16string(kPdv), std::u16string(kOther), longer}) {
        auto ofPdv = articles;
        if (pdv == longer)
            ofPdv.insert(ofPdv.end(), {{u"rno", u"a1"}, {u"Tsu", u"b-2"}});
        for (const auto& month : {u"201412", u"201501"}) {
            int units = 1;
            for (const auto& [brandCode, product] : ofPdv) {
                articleOf<ZYR_KOLVAPDV_VTAS_SKU_DW>(pdv, brandCode, product, month, units);
                articleOf<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(pdv, brandCode, product, month, units * 10);
                brandOf<ZYR_KOLVAPDV_VTAS_MARCA_DW>(pdv, brandCode, month, units * 100);
                brandOf<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(pdv, brandCode, month, units * 1000);
                ++units;
            }
            brandOf<ZYR_KOLVAPDV_VTAS_MARCA_DW>(pdv, u"-", month, 7);
            brandOf<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(pdv, u"-", month, 70);
        }
    }
    // Only in the latest month: one article's year-to-date row stands twice, so that line shows none.
    articleOf<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(kOther, u"10", u"1000", u"201501", 5);

    // The periods are given: the month choice has tests of its own above.
    for (const auto& pdv : {std::u16string(kPdv), std::u16string(kOther), longer, std::u16string(u"0000100003")}) {
        for (const auto& [month, accumMonth] :
             {std::pair{u"201501", u"201501"}, std::pair{u"201412", u"201501"}, std::pair{u"201501", u"201412"}}) {
            SCOPED_TRACE(std::string(pdv.begin(), pdv.end()) + " " + std::string(month, month + 6) + " " +
                         std::string(accumMonth, accumMonth + 6));
            const SalesPeriodCodes codes{month, std::nullopt, accumMonth};
            auto source = makeKolvaDashboardData()->salesFigures(SalesPeriod::monthly);
            PerLineQueries perLine(makeKolvaDashboardData()->salesFigures(SalesPeriod::monthly));
            const auto lines = fieldsOf(readSalesLines(*source, pdv, SalesKind::beer, codes));
            EXPECT_EQ(lines, fieldsOf(readSalesLines(perLine, pdv, SalesKind::beer, codes)));
            if (pdv == u"0000100003")
                EXPECT_TRUE(lines.empty());
            else
                EXPECT_GT(lines.size(), 6u) << "the six articles, then their totals";
        }
    }
}

}  // namespace
}  // namespace app
