// The dashboards' rows from the KOLVA package: the sales figures, the profit-and-loss accounts and the purchases
// by brand, through the entities' finders and the query layer.
#include <algorithm>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/dashboards/DashboardData.h"
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "packages/kolva/FiguresBrand.h"
#include "packages/kolva/FiguresDailyBrand.h"
#include "packages/kolva/FiguresDailyCateg.h"
#include "packages/kolva/FiguresDailySku.h"
#include "packages/kolva/FiguresDistributor.h"
#include "packages/kolva/FiguresNonBeerCategory.h"
#include "packages/kolva/FiguresNonBeerSku.h"
#include "packages/kolva/FiguresSku.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvProfitLoss.h"
#include "packages/kolva/PdvProfitLossAccum.h"
#include "packages/kolva/Resellers.h"
#include "platform/core/Object.h"

namespace app {

using namespace kolva;
using objectlayer::ZYRAttributeTest;
using objectlayer::ZYRQuery;

namespace {

// Together with the overload below, this lets the row templates read a code attribute in the same
// way whether an entity declares it as plain or optional text.
std::u16string text(const std::u16string& s) {
    return s;
}
// Absent text becomes empty here, so the row models' code fields need no null case. The attribute
// avoids a warning should no entity need this overload.
[[maybe_unused]] std::u16string text(const std::optional<std::u16string>& s) {
    return s.value_or(u"");
}

// The attributes of a sales-figure entity row that the row models read.
template <typename E>
SalesFigureRow figureRow(E& e) {
    SalesFigureRow r;
    r.idPdv = text(e.ID_PDV());
    r.codigMes = text(e.CODIGMES());
    // The requires test is settled at compile time for each entity: an attribute the class lacks
    // drops the statement and leaves the field at its default. For an entity without CODPRODU,
    // codProdu stays empty. A misspelt getter would be dropped just as silently.
    if constexpr (requires { e.CODMARCA(); })
        r.codMarca = text(e.CODMARCA());
    if constexpr (requires { e.CODPRODU(); })
        r.codProdu = text(e.CODPRODU());
    if constexpr (requires { e.CODCATEG(); })
        r.codCateg = text(e.CODCATEG());
    if constexpr (requires { e.CODIGDIA(); })
        r.codigDia = e.CODIGDIA();
    if constexpr (requires { e.DESMARCA(); })
        r.desMarca = e.DESMARCA();
    if constexpr (requires { e.DESPRODU(); })
        r.desProdu = e.DESPRODU();
    if constexpr (requires { e.DESCATEG(); })
        r.desCateg = e.DESCATEG();
    // These three are read without a requires test, so an entity used with figureRow must have
    // them or the build fails.
    r.udsVentas = e.UDS_VENTAS();
    r.litros = e.LITROS();
    r.varLitros = e.VAR_LITROS();
    if constexpr (requires { e.DCTO_REAL(); })
        r.dctoReal = e.DCTO_REAL();
    if constexpr (requires { e.DCTO_LITROS(); })
        r.dctoLitros = e.DCTO_LITROS();
    if constexpr (requires { e.VAR_DCTO(); })
        r.varDcto = e.VAR_DCTO();
    if constexpr (requires { e.CONTR_BRUTA(); })
        r.contrBruta = e.CONTR_BRUTA();
    if constexpr (requires { e.VAR_CB(); })
        r.varCb = e.VAR_CB();
    return r;
}

// Turns a finder's list into row models in list order. A null list gives an empty vector, and an
// object that is not an E is skipped.
template <typename E>
std::vector<SalesFigureRow> figureRows(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<SalesFigureRow> out;
    if (!list)
        return out;
    for (int32_t i = 0; i < list->size(); ++i)
        if (auto e = std::dynamic_pointer_cast<E>(list->item(i)))
            out.push_back(figureRow(*e));
    return out;
}

// Gives the finders that return a single entity the same vector shape as the list finders, so
// accumRows, totalRows and totalAccumRows can return either.
template <typename E>
std::vector<SalesFigureRow> oneOrNone(const std::shared_ptr<E>& e) {
    if (!e)
        return {};
    return {figureRow(*e)};
}

// Builds a query whose tests must all hold, using "contains" tests rather than equality. It sets
// no table: a caller that needs one with an alias adds it with from().
std::shared_ptr<ZYRQuery> matching(std::initializer_list<std::pair<const char16_t*, std::u16string>> tests) {
    auto query = ZYRQuery::getInstance();
    std::shared_ptr<objectlayer::ZYRTestCriteria> criteria;
    for (const auto& [attribute, value] : tests) {
        auto test = ZYRAttributeTest::match(attribute, platform::box(value));
        // The first test starts the criteria and later ones are joined to it: for a, b and c the
        // result is (a AND b) AND c. Without the branch, and_ would be called on a null pointer
        // for the first test.
        if (criteria)
            criteria = criteria->and_(test);
        else
            criteria = test;
    }
    query->setTestCriteria(criteria);
    return query;
}

// The greatest CODIGMES of an entity's rows whose key attribute matches (contains the key), or equals it when
// `exact`; nothing without one.
std::optional<std::u16string> greatestMonth(objectlayer::ZYRAbstractDBRBS& database, const char16_t* entity,
                                            const char16_t* keyAttribute, const std::u16string& key,
                                            bool exact = false) {
    auto query = ZYRQuery::getInstance();
    // The prefix must be the alias given to from() below, as in p.CODIGMES.
    std::u16string attribute = std::u16string(u"p.") + keyAttribute;
    // The database picks the maximum by comparing the stored codes, so the greatest month is the
    // latest one as long as the codes sort in time order.
    query->select(u"MAX(p.CODIGMES)")
        ->from(entity, u"p")
        ->where(exact ? ZYRAttributeTest::equal(std::move(attribute), platform::box(key))
                      : ZYRAttributeTest::match(std::move(attribute), platform::box(key)));
    const auto answer = std::dynamic_pointer_cast<objectlayer::ZYRQueryResultSet>(database.executeQuery(*query));
    // The cursor stands before the first row, so next() has to succeed before a column is read. An
    // answer of another type is treated like an answer without rows.
    if (!answer || !answer->next())
        return std::nullopt;
    // MAX over no matching rows still yields one row, holding null, which is why the nullable
    // getter is used. Columns count from 1.
    auto value = answer->getNullableString(1);
    // An empty code is treated as no month, so callers have one "nothing" case to handle.
    if (value && value->empty())
        return std::nullopt;
    return value;
}

// The database an entity's generated class is bound to: a month is read where the rows it names are (a clear
// error when none is bound).
template <typename E>
std::shared_ptr<objectlayer::ZYRAbstractDBRBS> databaseOf() {
    return E::info().package().database();
}

// The database the generated classes of the sales figures are bound to.
std::shared_ptr<objectlayer::ZYRAbstractDBRBS> figuresDatabase() {
    // One entity's package stands for all the sales figures: accumMonth reads its own table
    // through this database too.
    return databaseOf<ZYR_KOLVAPDV_VTAS_SKU_DW>();
}

// Keeps three outcomes apart: no row (hasRow false), a row whose value is null (hasRow true, value
// empty), and a row with a value.
LastPeriod lastOf(const std::shared_ptr<objectlayer::ZYRQueryResultSet>& answer) {
    LastPeriod last;
    if (!answer || !answer->next())
        return last;
    last.hasRow = true;
    last.value = answer->getNullableString(1);
    return last;
}

// Plain ASCII ranges, independent of the locale. The LIKE wildcards '%' and '_' are left out on
// purpose, since the database would not take them literally.
bool isCodeLetter(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-';
}

// Only A to Z change; digits, '-' and other characters come back as they are. For 'Q' the sum is
// 0x51 - 0x41 + 0x61 = 0x71, which is 'q'.
char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// With fold, both sides are lowered for each comparison and the texts themselves stay untouched.
// The caller rules out an empty part, which would be found at the start of any non-empty code.
bool containsFolded(std::u16string_view code, std::u16string_view part, bool fold) {
    const auto same = [fold](char16_t a, char16_t b) { return fold ? asciiLower(a) == asciiLower(b) : a == b; };
    return std::search(code.begin(), code.end(), part.begin(), part.end(), same) != code.end();
}

// Whether `code` contains `part` as the database's "contains" test (the search syntax's plain text, a LIKE
// '%part%') finds it, when that can be told without the database: a part of letters, digits and '-' only (no
// wildcard, quote, space, comparison or keyword), a code of those and spaces, and the same answer whatever the
// letter case rule. Otherwise nothing, and the caller asks the database.
std::optional<bool> containsAsStored(std::u16string_view code, std::u16string_view part) {
    // The empty test is needed on its own because all_of is true for an empty range.
    if (part.empty() || !std::all_of(part.begin(), part.end(), isCodeLetter))
        return std::nullopt;
    std::u16string lowered(part);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), asciiLower);
    // Lowered first so that "NULL" and "Null" are caught as well: the search syntax may read the
    // word as a keyword instead of text.
    if (lowered == u"null")
        return std::nullopt;
    // Only the code may hold spaces. A code with a dot or an accented letter is left to the
    // database; an empty code passes and simply contains nothing.
    if (!std::all_of(code.begin(), code.end(), [](char16_t c) { return isCodeLetter(c) || c == u' '; }))
        return std::nullopt;
    // Both letter case rules are tried, and only agreement counts. In code "AB12", part "B1" is
    // found both ways and gives true, "C" neither way and gives false, but "b1" is found only when
    // folded, so the answer is nullopt.
    const bool exact = containsFolded(code, part, false);
    if (exact != containsFolded(code, part, true))
        return std::nullopt;
    return exact;
}

// The rows among `candidates` whose codes contain every part, in their order; nothing when one answer needs the
// database.
std::optional<std::vector<SalesFigureRow>> containingAll(
    const std::vector<SalesFigureRow>& candidates,
    std::initializer_list<std::pair<std::u16string SalesFigureRow::*, const std::u16string*>> tests) {
    // An empty result and nullopt mean different things: the first says that no candidate matches,
    // the second that the caller has to run its query.
    std::vector<SalesFigureRow> found;
    for (const auto& candidate : candidates) {
        bool all = true;
        for (const auto& [code, part] : tests) {
            const auto answer = containsAsStored(candidate.*code, *part);
            // One undecided test discards the whole result, including rows already found, because
            // a partial list would look complete to the caller.
            if (!answer)
                return std::nullopt;
            // The loop goes on after a failed test, so a later undecided part still sends the
            // reading to the database even though this candidate is already out.
            all = all && *answer;
        }
        if (all)
            found.push_back(candidate);
    }
    return found;
}

// Takes the first row of the answer; the queries passed here set no order, so with several matches
// it is whichever the database returns first. No rows, a row of another type and a null NAME all
// give nullopt.
template <typename E>
std::optional<std::u16string> firstName(const std::shared_ptr<ZYRQuery>& query) {
    const auto found = E::findWithQuery(query);
    if (!found || found->size() == 0)
        return std::nullopt;
    auto e = std::dynamic_pointer_cast<E>(found->item(0));
    return e ? e->NAME() : std::nullopt;
}

// The NAME of the head row of a point of sale, by its indexed key.
std::optional<std::u16string> headName(const std::u16string& key) {
    // A missing head row and a head row without a name look the same to the caller, which lets
    // pointOfSaleName fall back in both cases.
    const auto head = ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key);
    return head ? head->NAME() : std::nullopt;
}

// The rows of one point of sale and month that every line of a reading asks for, read by one statement and kept
// for the reading's other lines: asking again for each line read the whole table once per line.
class RowsOfPdvAndMonth {
  public:
    using Read = std::vector<SalesFigureRow> (*)(const std::u16string& idPdv, const std::u16string& month);
    // The reader is a plain function pointer, so it can carry no state: a reading is determined by
    // the point of sale and month alone.
    explicit RowsOfPdvAndMonth(Read read) : read_(read) {}

    // Holds one pair at a time. The returned reference points into the object, and a later call
    // with another pair replaces its contents, so a caller that keeps rows must copy them. There
    // is no lock, so concurrent calls need outside protection.
    const std::vector<SalesFigureRow>& rows(const std::u16string& idPdv, const std::u16string& month) {
        // Without loaded_, a first request with two empty texts would match the initial fields and
        // return rows that were never read. An empty result counts as loaded and is not read
        // again.
        if (!loaded_ || idPdv != idPdv_ || month != month_) {
            // Read before the key fields are updated: if the reader throws, the old rows and their
            // old key still belong together.
            rows_ = read_(idPdv, month);
            idPdv_ = idPdv;
            month_ = month;
            loaded_ = true;
        }
        return rows_;
    }

  private:
    Read read_;
    bool loaded_ = false;
    std::u16string idPdv_, month_;
    std::vector<SalesFigureRow> rows_;
};

// The monthly beer year-to-date rows of a point of sale and month, by the same "contains" tests on ID_PDV and
// CODIGMES as the per-row query; the rows' own code tests then run in memory (containingAll).
template <typename E>
std::vector<SalesFigureRow> containingPdvAndMonth(const char16_t* entity, const std::u16string& idPdv,
                                                  const std::u16string& month) {
    // The "c." prefix must match the alias given to from() on the next line. As the tests are
    // "contains", an idPdv of 12 also brings in rows stored under 4120.
    auto query = matching({{u"c.ID_PDV", idPdv}, {u"c.CODIGMES", month}});
    query->from(entity, u"c");
    return figureRows<E>(E::findWithQuery(query));
}

// The period is fixed at construction and, with the kind, selects the entity to read. Since the
// monthly beer rows are kept in the object once read, a new reading that should see changed tables
// needs a new object.
class KolvaSalesFigures final : public SalesFigureSource {
  public:
    explicit KolvaSalesFigures(SalesPeriod period) : period_(period) {}
    SalesPeriod period() const override { return period_; }

    std::optional<std::u16string> pointOfSaleName(const std::u16string& key) override {
        return headName(key);
    }

    std::optional<std::u16string> lastBeerMonth(const std::u16string& key) override {
        // The true asks for equality on ID_PDV, so the month of another point of sale whose number
        // merely contains this one cannot win.
        return greatestMonth(*figuresDatabase(), u"PDV_VTAS_SKU_DW", u"ID_PDV", key, true);
    }

    // The latest month the point of sale's year-to-date rows are stored under: the rows hold several months, and
    // the table's order says nothing about which is the latest.
    std::optional<std::u16string> accumMonth(const std::u16string& key) override {
        return greatestMonth(*figuresDatabase(), u"PDV_VTAS_ACCUM_AGNO_SKU_DW", u"ID_PDV", key, true);
    }

    LastPeriod lastPeriod(const std::u16string& key, SalesKind kind) override {
        // The kind is not looked at for the monthly period: this reads the non-beer table, and the
        // monthly beer month comes from lastBeerMonth.
        if (period_ == SalesPeriod::monthly)
            return lastOf(ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW::maxByID_PDV(key));
        if (kind == SalesKind::beer)
            return lastOf(ZYR_KOLVAPDV_VTAS_SKU_D_DW::maxByID_PDV(key));
        return lastOf(ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW::maxByID_PDV(key));
    }

    std::vector<SalesFigureRow> periodRows(const std::u16string& key, SalesKind kind,
                                           const SalesPeriodCodes& codes) override {
        // An absent month is passed to the finders as empty text; the query still runs. The
        // monthly entities are asked by key and month, the daily ones also by codes.day.
        const auto month = codes.month.value_or(u"");
        if (period_ == SalesPeriod::monthly) {
            if (kind == SalesKind::beer)
                return figureRows<ZYR_KOLVAPDV_VTAS_SKU_DW>(ZYR_KOLVAPDV_VTAS_SKU_DW::findByID_PDV_CODIGMES(key, month));
            return figureRows<ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW>(
                ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW::findByID_PDV_CODIGMES(key, month));
        }
        if (kind == SalesKind::beer)
            return figureRows<ZYR_KOLVAPDV_VTAS_SKU_D_DW>(
                ZYR_KOLVAPDV_VTAS_SKU_D_DW::findByID_PDV_CODIGMES(key, month, codes.day));
        return figureRows<ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW>(
            ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW::findByID_PDV_CODIGMES(key, month, codes.day));
    }

    std::vector<SalesFigureRow> accumRows(const SalesFigureRow& row, SalesKind kind,
                                          const SalesPeriodCodes& codes) override {
        if (period_ == SalesPeriod::monthly) {
            if (kind == SalesKind::beer) {
                // Checked before both uses of *codes.accumMonth below, since dereferencing an
                // empty optional is undefined behaviour.
                if (!codes.accumMonth)
                    return {};
                // First try: the rows of this point of sale and month are read once and filtered
                // in memory by brand and article. A found but empty list is a full answer and is
                // returned too; only nullopt leads on to the query.
                if (auto found = containingAll(
                        articleAccum_.rows(row.idPdv, *codes.accumMonth),
                        {{&SalesFigureRow::codMarca, &row.codMarca}, {&SalesFigureRow::codProdu, &row.codProdu}}))
                    return std::move(*found);
                // The fallback repeats the same tests in one statement, so both ways must be
                // changed together or the result would depend on which characters the codes
                // contain.
                auto query = matching({{u"c.ID_PDV", row.idPdv},
                                       {u"c.CODMARCA", row.codMarca},
                                       {u"c.CODPRODU", row.codProdu},
                                       {u"c.CODIGMES", *codes.accumMonth}});
                query->from(u"PDV_VTAS_ACCUM_AGNO_SKU_DW", u"c");
                return figureRows<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(
                    ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW::findWithQuery(query));
            }
            // The non-beer and daily branches look up one row by its own codes and its own
            // codigMes; codes.accumMonth matters to monthly beer alone.
            return oneOrNone(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW::findByPDVkey(row.idPdv, row.codCateg,
                                                                                     row.codMarca, row.codigMes));
        }
        if (kind == SalesKind::beer)
            return oneOrNone(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW::findByPDVkey(row.idPdv, row.codMarca, row.codProdu,
                                                                                row.codigMes));
        return oneOrNone(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW::findByPDVkey(row.idPdv, row.codCateg,
                                                                                   row.codMarca, row.codigMes));
    }

    std::vector<SalesFigureRow> totalRows(const SalesFigureRow& row, SalesKind kind) override {
        if (period_ == SalesPeriod::monthly) {
            // Returns the rows of all brands for the point of sale and month, not just the row's
            // brand, so the caller has to pick the one it needs. The other branches return at most
            // one row.
            if (kind == SalesKind::beer)
                return brandTotals_.rows(row.idPdv, row.codigMes);
            return oneOrNone(ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DW::findByPDVkey(row.idPdv, row.codCateg, row.codigMes));
        }
        if (kind == SalesKind::beer)
            return oneOrNone(ZYR_KOLVAPDV_VTAS_MARCA_D_DW::findByPDVkey(row.idPdv, row.codMarca, row.codigMes));
        return oneOrNone(ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW::findByPDVkey(row.idPdv, row.codCateg, row.codigMes));
    }

    std::vector<SalesFigureRow> totalAccumRows(const SalesFigureRow& total, SalesKind kind,
                                               const SalesPeriodCodes& codes) override {
        if (period_ == SalesPeriod::monthly) {
            if (kind == SalesKind::beer) {
                // The same guard as in accumRows: without a year-to-date month there is nothing to
                // ask for, and the optional must not be dereferenced.
                if (!codes.accumMonth)
                    return {};
                // Needs one code test, the brand, since point of sale and month are already
                // settled by the rows kept in brandAccum_.
                if (auto found = containingAll(brandAccum_.rows(total.idPdv, *codes.accumMonth),
                                               {{&SalesFigureRow::codMarca, &total.codMarca}}))
                    return std::move(*found);
                auto query = matching(
                    {{u"c.ID_PDV", total.idPdv}, {u"c.CODMARCA", total.codMarca}, {u"c.CODIGMES", *codes.accumMonth}});
                query->from(u"PDV_VTAS_ACCUM_AGNO_MARCA_DW", u"c");
                return figureRows<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(
                    ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW::findWithQuery(query));
            }
            // Outside monthly beer the total's own codigMes is the key, so these lookups work even
            // when codes.accumMonth is absent.
            return oneOrNone(
                ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW::findByPDVkey(total.idPdv, total.codCateg, total.codigMes));
        }
        if (kind == SalesKind::beer)
            return oneOrNone(
                ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW::findByPDVkey(total.idPdv, total.codMarca, total.codigMes));
        return oneOrNone(
            ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW::findByPDVkey(total.idPdv, total.codCateg, total.codigMes));
    }

  private:
    SalesPeriod period_;
    // One reading's source: the monthly beer year-to-date rows and brand rows are read once per point of sale and
    // month (every brand's total and the point-of-sale total ask for the same brand rows).
    RowsOfPdvAndMonth articleAccum_{[](const std::u16string& idPdv, const std::u16string& month) {
        // The lambda captures nothing, which is what allows its conversion to the Read function
        // pointer. The table name must be that of the entity class in the template argument.
        return containingPdvAndMonth<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW>(u"PDV_VTAS_ACCUM_AGNO_SKU_DW", idPdv, month);
    }};
    RowsOfPdvAndMonth brandAccum_{[](const std::u16string& idPdv, const std::u16string& month) {
        return containingPdvAndMonth<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(u"PDV_VTAS_ACCUM_AGNO_MARCA_DW", idPdv,
                                                                            month);
    }};
    RowsOfPdvAndMonth brandTotals_{[](const std::u16string& idPdv, const std::u16string& month) {
        // Uses the entity's own finder, and totalRows hands these rows on without a code filter,
        // so no containingAll step or fallback query belongs to them.
        return figureRows<ZYR_KOLVAPDV_VTAS_MARCA_DW>(ZYR_KOLVAPDV_VTAS_MARCA_DW::findByID_PDV_CODIGMES(idPdv, month));
    }};
};

// Shared by the four profit-and-loss entities. A null list gives no rows, and objects of another
// type are skipped.
template <typename E>
std::vector<ProfitLossRow> profitRows(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<ProfitLossRow> out;
    for (int32_t i = 0; list && i < list->size(); ++i) {
        auto e = std::dynamic_pointer_cast<E>(list->item(i));
        if (!e)
            continue;
        // Filled by position: the order must follow ProfitLossRow's fields, and since many
        // neighbours are figures, two swapped values could still compile.
        out.push_back({text(e->CODCONCEP()), text(e->CODIGMES()), e->DESCONCEP(), e->EUROS(), e->EUROS_HL(),
                       e->PORC_VB(), e->EUROS_AA(), e->EUROS_HL_AA(), e->PORC_VB_AA(), e->VAR_EUROS(),
                       e->VAR_EUROS_HL(), e->PORC_VA_EH()});
    }
    return out;
}

// The same pattern for the month and the year-to-date purchases by brand, so both readings give
// rows of one shape.
template <typename E>
std::vector<BrandPurchaseRow> purchaseRows(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<BrandPurchaseRow> out;
    for (int32_t i = 0; list && i < list->size(); ++i) {
        auto e = std::dynamic_pointer_cast<E>(list->item(i));
        if (!e)
            continue;
        out.push_back({text(e->CODMARCA()), text(e->CODIGMES()), e->DESMARCA(), e->VOL(), e->PORC_PESO(), e->VOL_AA(),
                       e->PORC_PESO_AA(), e->VAR_VOL()});
    }
    return out;
}

// Holds no state of its own, so one instance can serve all screens; what is kept between calls
// lives in the sales sources it hands out.
class KolvaDashboardData final : public DashboardData {
  public:
    std::shared_ptr<SalesFigureSource> salesFigures(SalesPeriod period) override {
        // A new source per call starts with empty row stores, so each reading begins from the
        // current tables.
        return std::make_shared<KolvaSalesFigures>(period);
    }

    std::optional<std::u16string> resellerName(const std::u16string& key) override {
        // A "contains" test on the number: the key 45 would also match 1450, and the first row
        // found supplies the name.
        return firstName<ZYR_KOLVARESELLER>(matching({{u"RESLLER_NUM", key}}));
    }

    std::optional<std::u16string> pointOfSaleName(const std::u16string& key, bool orExtension) override {
        // The head row is tried first. If it is missing or has no name, the extension heads are
        // searched, but only for a caller that asked for it.
        if (auto name = headName(key))
            return name;
        if (!orExtension)
            return std::nullopt;
        return firstName<ZYR_KOLVAPDV_HEAD_EXT>(matching({{u"PDV_KEY", key}}));
    }

    std::optional<std::u16string> latestProfitLossMonth(ProfitLossKind kind, const std::u16string& key) override {
        switch (kind) {
            case ProfitLossKind::distributorMonth:
                // No exact argument, so the distributor tables are searched with the "contains"
                // test, unlike the sales months, which ask for equality.
                return greatestMonth(*databaseOf<ZYR_KOLVADIST_CR_DW>(), u"DIST_CR_DW", u"CODDISTRIB", key);
            case ProfitLossKind::distributorYear:
                return greatestMonth(*databaseOf<ZYR_KOLVADIST_ACCUM_AGNO_CR_DW>(), u"DIST_ACCUM_AGNO_CR_DW",
                                     u"CODDISTRIB", key);
            case ProfitLossKind::pointOfSaleMonth:
                return lastOf(ZYR_KOLVAPDV_CR_VOQ::maxByID_PDV(key)).value;
            case ProfitLossKind::pointOfSaleYear:
                // The last kind leaves the switch for the return below, so every path returns a
                // value. Without a default label, a compiler can warn when a new kind is not
                // handled.
                break;
        }
        return lastOf(ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ::maxByID_PDV(key)).value;
    }

    std::vector<ProfitLossRow> profitLossRows(ProfitLossKind kind, const std::u16string& key,
                                              const std::u16string& month) override {
        switch (kind) {
            case ProfitLossKind::distributorMonth:
                return profitRows<ZYR_KOLVADIST_CR_DW>(ZYR_KOLVADIST_CR_DW::findByCODDISTRIB_CODIGMES(key, month));
            case ProfitLossKind::distributorYear:
                return profitRows<ZYR_KOLVADIST_ACCUM_AGNO_CR_DW>(
                    ZYR_KOLVADIST_ACCUM_AGNO_CR_DW::findByCODDISTRIB_CODIGMES(key, month));
            case ProfitLossKind::pointOfSaleMonth:
                return profitRows<ZYR_KOLVAPDV_CR_VOQ>(ZYR_KOLVAPDV_CR_VOQ::findByID_PDV_CODIGMES(key, month));
            case ProfitLossKind::pointOfSaleYear:
                // As in latestProfitLossMonth, the year-to-date accounts of a point of sale are
                // handled after the switch. The two methods must pair each kind with the same
                // entity, or the month found would not fit the rows read.
                break;
        }
        return profitRows<ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ>(
            ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ::findByID_PDV_CODIGMES(key, month));
    }

    std::optional<std::u16string> latestPurchaseMonth(const std::u16string& key) override {
        // Read from the monthly purchases table through that entity's own database; the
        // year-to-date table is not consulted for the month.
        return greatestMonth(*databaseOf<ZYR_KOLVADIST_MARCA_DW>(), u"DIST_MARCA_DW", u"CODDISTRIB", key);
    }

    std::vector<BrandPurchaseRow> purchaseMonthRows(const std::u16string& key, const std::u16string& month) override {
        return purchaseRows<ZYR_KOLVADIST_MARCA_DW>(ZYR_KOLVADIST_MARCA_DW::findByCODDISTRIB_CODIGMES(key, month));
    }

    std::vector<BrandPurchaseRow> purchaseYearRows(const std::u16string& key, const std::u16string& month) override {
        return purchaseRows<ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW>(
            ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW::findCODDISTRIB_CODIGMES(key, month));
    }
};

// The mutex guards the pointer only, not the object behind it: calls on the DashboardData itself
// run outside the lock.
struct Installed {
    std::mutex mutex;
    std::shared_ptr<DashboardData> data;
};

Installed& installed() {
    // A function-local static is built at first use, and the language makes that safe across
    // threads, so it works even when called during the start-up of other static objects.
    static Installed slot;
    return slot;
}

}  // namespace

// Makes a separate object and does not install it; current() uses it to fill an empty slot.
std::shared_ptr<DashboardData> makeKolvaDashboardData() {
    return std::make_shared<KolvaDashboardData>();
}

// Returns a shared pointer copied under the lock, so a caller can go on using its object even if
// install() replaces it meanwhile.
std::shared_ptr<DashboardData> DashboardData::current() {
    auto& slot = installed();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // Checked and filled under the same lock, so two threads calling at once cannot create two
    // defaults.
    if (!slot.data)
        slot.data = makeKolvaDashboardData();
    return slot.data;
}

// Installing a null pointer empties the slot, and the next current() creates the KOLVA data again.
void DashboardData::install(std::shared_ptr<DashboardData> data) {
    auto& slot = installed();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // If the slot held the last reference, the old object is destroyed here with the mutex still
    // locked, so its destructor must not call current() or install().
    slot.data = std::move(data);
}

}  // namespace app
