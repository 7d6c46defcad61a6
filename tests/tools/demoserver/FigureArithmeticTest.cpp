// The demo figures add up as the dashboards show them, at scale 1 and 10: brand and category totals are the sums of
// their articles, a point of sale's total the sum of its brands, a year-to-date the sum of its months from January,
// the profit-and-loss results the sums of their concepts ("Venta neta" = "Venta bruta" + "Descuentos"), and the
// percentages within their ranges; the article codes that the screens read as numbers are digits.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/demobackend/DemoData.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/demobackend/DemoTestOptions.h"

// A namespace of its own: the test files of this program are compiled together.
namespace figurearithmetic {
namespace {

using demobackend::KeptTestInputs;
using testsupport::SyncRow;

// The day every data set of these tests is made for; only the scale differs between them.
const testsupport::SyncDate kToday{2015, 3, 2};

// One row's values as text under their attribute names. A name the entity lacks reads as empty
// text, and so as 0 through number(), so the names in the tables below must match the model's
// attributes exactly.
struct Row {
    std::map<std::string, std::string> values;
    // Looks the name up with find, since the map's own operator[] is not const and would add an
    // entry for a name that is not there.
    std::string operator[](const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
    // Empty text and "NULL" count as 0, so a sum can run over rows without the amount. Other text
    // must start with a number, or std::stod throws.
    double number(const std::string& name) const {
        const std::string text = (*this)[name];
        return text.empty() || text == "NULL" ? 0.0 : std::stod(text);
    }
    // Tells a missing value from a real zero, which number() returns alike; ask it before dividing
    // by an amount.
    bool has(const std::string& name) const {
        const std::string text = (*this)[name];
        return !text.empty() && text != "NULL";
    }
};

// The rows of an entity by attribute name.
std::vector<Row> rowsOf(const KeptTestInputs& inputs, const std::string& entityName) {
    const auto* entity = inputs.model.entity(entityName, "");
    // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one; hence the second test of the pointer below.
    EXPECT_NE(entity, nullptr) << entityName;
    std::vector<Row> out;
    if (!entity)
        return out;
    // The model gives the entity's table and the data set keeps its rows under that name. A table
    // without an entry gives no rows and no failure here, so each test checks for itself that it
    // had something to compare.
    const auto found = inputs.data.tables().find(entity->table);
    if (found == inputs.data.tables().end())
        return out;
    for (const SyncRow& row : found->second.all()) {
        Row r;
        // An attribute with a negative column number has no place in the row: cast to size_t it
        // would index far past the end. It is left out and reads as empty.
        for (const auto& a : entity->attributes)
            if (a.columnNumber >= 0)
                r.values[a.name] = demobackend::valueText(row[static_cast<size_t>(a.columnNumber)]);
        out.push_back(std::move(r));
    }
    return out;
}

// Each value is closed with "|", so the values "1", "23" give "1|23|" and "12", "3" give "12|3|"
// and cannot be mistaken for each other. Keys compare only when both sides use the same names in
// the same order.
std::string keyOf(const Row& row, const std::vector<std::string>& by) {
    std::string key;
    for (const auto& name : by)
        key += row[name] + "|";
    return key;
}

// A code attribute's selection: the total rows ("-") or the others.
struct Code {
    std::string attribute;  // empty: every row
    bool total = false;
    // With an attribute and total false, a "-" row compares true with false and is refused, while
    // a brand's row is accepted; total true turns both round. Without an attribute the value of
    // total has no effect.
    bool accepts(const Row& row) const { return attribute.empty() || (row[attribute] == "-") == total; }
};

// The accepted rows of the parts entity are added up by the key, and each accepted row of the
// total entity must equal its group. Both may be the same entity; the two selections then keep a
// total row out of its own sum.
struct SumCase {
    const char* total;
    Code totalRows;
    const char* parts;
    Code partRows;
    // Attributes that both entities have. For a "-" total the brand or category is left out, so
    // that all its parts fall under one key.
    std::vector<std::string> by;
    std::vector<std::string> amounts;
};

// These lists stand before the tables that copy them: objects at namespace scope are initialised
// in the order of their definition within a file.
const std::vector<std::string> kBeer = {"UDS_VENTAS", "LITROS", "VENTA_BRUTA", "DESCUENTO"};
const std::vector<std::string> kNonBeer = {"UDS_VENTAS", "LITROS", "VENTA_BRUTA", "DESCUENTO", "CONTR_BRUTA"};
const std::vector<std::string> kDaily = {"UDS_VENTAS", "LITROS"};
// The key of one day at a point of sale, without brand or category, for comparing a "-" row with
// the rows beside it.
const std::vector<std::string> kDay = {"ID_PDV", "CODIGMES", "CODIGDIA"};

// The cases form a chain: articles add up to a brand or category, and these to the "-" row. For
// example, brands with 10 and 5 litres at one point of sale in 201503 share a key there, and its
// "-" row must show 15.
const std::vector<SumCase> kSums = {
    {"PDV_VTAS_MARCA_DW", {"CODMARCA", false}, "PDV_VTAS_SKU_DW", {}, {"ID_PDV", "CODMARCA", "CODIGMES"}, kBeer},
    {"PDV_VTAS_MARCA_DW", {"CODMARCA", true}, "PDV_VTAS_MARCA_DW", {"CODMARCA", false}, {"ID_PDV", "CODIGMES"}, kBeer},
    {"PDV_VTAS_CATEG_NOCERV_DW", {}, "PDV_VTAS_SKU_NOCERV_DW", {}, {"ID_PDV", "CODCATEG", "CODIGMES"}, kNonBeer},
    {"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW",
     {},
     "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW",
     {},
     {"ID_PDV", "CODCATEG", "CODIGMES"},
     kNonBeer},
    {"PDV_VTAS_MARCA_D_DW",
     {"CODMARCA", false},
     "PDV_VTAS_SKU_D_DW",
     {},
     {"ID_PDV", "CODMARCA", "CODIGMES", "CODIGDIA"},
     kDaily},
    {"PDV_VTAS_MARCA_D_DW", {"CODMARCA", true}, "PDV_VTAS_MARCA_D_DW", {"CODMARCA", false}, kDay, kDaily},
    {"PDV_VTAS_CATEG_NOCERV_D_DW",
     {"CODCATEG", false},
     "PDV_VTAS_SKU_NOCERV_D_DW",
     {},
     {"ID_PDV", "CODCATEG", "CODIGMES", "CODIGDIA"},
     kDaily},
    {"PDV_VTAS_CATEG_NOCERV_D_DW", {"CODCATEG", true}, "PDV_VTAS_CATEG_NOCERV_D_DW", {"CODCATEG", false}, kDay, kDaily},
    {"PDV_VTAS_ACCUM_AGNO_MARCA_D_DW",
     {"CODMARCA", true},
     "PDV_VTAS_ACCUM_AGNO_MARCA_D_DW",
     {"CODMARCA", false},
     kDay,
     kDaily},
    {"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW",
     {"CODCATEG", true},
     "PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW",
     {"CODCATEG", false},
     kDay,
     kDaily},
    {"PDV_VTAS_ACCUM_AGNO_MARCA_D_DW",
     {"CODMARCA", false},
     "PDV_VTAS_ACCUM_AGNO_SKU_D_DW",
     {},
     {"ID_PDV", "CODMARCA", "CODIGMES", "CODIGDIA"},
     kDaily},
    {"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW",
     {"CODCATEG", false},
     "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW",
     {},
     {"ID_PDV", "CODCATEG", "CODIGMES", "CODIGDIA"},
     kDaily},
    {"DIST_MARCA_DW",
     {"CODMARCA", true},
     "DIST_MARCA_DW",
     {"CODMARCA", false},
     {"CODDISTRIB", "CODIGMES"},
     {"VOL", "VOL_AA"}},
};

// A year-to-date entity and the months it adds up; a daily one adds the months before its own and its month's days.
struct YearCase {
    const char* accum;
    const char* months;
    const char* days;  // or nullptr
    // Leaves out the month, so that one key gathers the rows of every month and year; the test
    // picks the right ones with monthOf.
    std::vector<std::string> by;
    // The first amount is also the one compared with the month's own figure, so the order matters.
    std::vector<std::string> amounts;
};

// The daily brand and category entities have no case here: kSums compares them with the daily
// year-to-date articles, which are checked against their months and days here.
const std::vector<YearCase> kYears = {
    {"PDV_VTAS_ACCUM_AGNO_SKU_DW", "PDV_VTAS_SKU_DW", nullptr, {"ID_PDV", "CODMARCA", "CODPRODU"}, kBeer},
    {"PDV_VTAS_ACCUM_AGNO_MARCA_DW", "PDV_VTAS_MARCA_DW", nullptr, {"ID_PDV", "CODMARCA"}, kBeer},
    {"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW",
     "PDV_VTAS_SKU_NOCERV_DW",
     nullptr,
     {"ID_PDV", "CODCATEG", "CODMARCA"},
     kNonBeer},
    {"PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW", "PDV_VTAS_CATEG_NOCERV_DW", nullptr, {"ID_PDV", "CODCATEG"}, kNonBeer},
    {"PDV_VTAS_ACCUM_AGNO_SKU_D_DW",
     "PDV_VTAS_SKU_DW",
     "PDV_VTAS_SKU_D_DW",
     {"ID_PDV", "CODMARCA", "CODPRODU"},
     kDaily},
    {"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW",
     "PDV_VTAS_SKU_NOCERV_DW",
     "PDV_VTAS_SKU_NOCERV_D_DW",
     {"ID_PDV", "CODCATEG", "CODMARCA"},
     kDaily},
    {"DIST_ACCUM_AGNO_CR_DW", "DIST_CR_DW", nullptr, {"CODDISTRIB", "CODCONCEP"}, {"EUROS", "EUROS_AA"}},
    {"PDV_ACCUM_AGNO_CR_VOQ", "PDV_CR_VOQ", nullptr, {"ID_PDV", "CODCONCEP"}, {"EUROS", "EUROS_AA"}},
    {"DIST_ACCUM_AGNO_MARCA_DW", "DIST_MARCA_DW", nullptr, {"CODDISTRIB", "CODMARCA"}, {"VOL", "VOL_AA"}},
};

// Numbers the months without a gap, each January a multiple of 12: "201503" gives 2015 * 12 + 3 -
// 1 = 24182. Without the - 1, December 2014 would become 24180, which is January 2015. The code
// must hold the year's four digits and then the month's two.
int monthOf(const Row& row) {
    const std::string code = row["CODIGMES"];
    return std::stoi(code.substr(0, 4)) * 12 + std::stoi(code.substr(4, 2)) - 1;
}

// Just above half a hundredth: a difference of 0.005 from rounding passes, one of 0.01 does not.
// It serves units and litres as well as money.
constexpr double kCent = 0.006;

// The parameter is the scale of the data set, so every test below runs once for each scale.
class FigureArithmetic : public ::testing::TestWithParam<int> {
  protected:
    // The sets are kept in a static map, so the tests of one process share them and each scale is
    // made once. A std::map does not move its elements, so a reference handed out stays valid when
    // another scale is added.
    static const KeptTestInputs& inputs(int scale) {
        static std::map<int, KeptTestInputs> kept;
        auto it = kept.find(scale);
        // The first argument of try_emplace is the key; the other two go to the constructor of the
        // inputs, which are built in place in the map.
        if (it == kept.end())
            it = kept.try_emplace(scale, scale, kToday).first;
        return it->second;
    }
    const KeptTestInputs& set() const { return inputs(GetParam()); }
};

// Adds up all the parts first and then looks up each total. It starts from the totals, so parts
// that have no total row are not noticed here.
TEST_P(FigureArithmetic, EveryTotalIsTheSumOfItsRows) {
    for (const SumCase& c : kSums) {
        std::map<std::string, std::map<std::string, double>> sums;
        for (const Row& part : rowsOf(set(), c.parts))
            if (c.partRows.accepts(part))
                for (const auto& amount : c.amounts)
                    sums[keyOf(part, c.by)][amount] += part.number(amount);
        // Counts the totals compared: an entity without accepted rows would otherwise pass with
        // nothing checked.
        size_t checked = 0;
        for (const Row& total : rowsOf(set(), c.total)) {
            if (!c.totalRows.accepts(total))
                continue;
            ++checked;
            const std::string key = keyOf(total, c.by);
            // Checked before sums[key] is read, as that would add an empty group and compare the
            // total with zeros.
            ASSERT_TRUE(sums.count(key)) << c.total << " " << key << ": no rows of " << c.parts;
            for (const auto& amount : c.amounts)
                EXPECT_NEAR(total.number(amount), sums[key][amount], kCent) << c.total << " " << key << " " << amount;
        }
        EXPECT_GT(checked, 0u) << c.total;
    }
}

// A row for 201503 must equal January, February and March of its key: 10, 20 and 5 make 35. In a
// daily case January and February come from the monthly entity and March from the daily rows.
TEST_P(FigureArithmetic, EveryYearToDateIsTheSumOfItsMonthsFromJanuary) {
    for (const YearCase& c : kYears) {
        std::map<std::string, std::vector<Row>> months, days;
        for (const Row& r : rowsOf(set(), c.months))
            months[keyOf(r, c.by)].push_back(r);
        if (c.days)
            for (const Row& r : rowsOf(set(), c.days))
                days[keyOf(r, c.by)].push_back(r);
        // Counts the rows whose months were all found, the only ones compared for equality.
        size_t exact = 0;
        for (const Row& accum : rowsOf(set(), c.accum)) {
            const std::string key = keyOf(accum, c.by);
            // The integer division drops the month within the year: 24182 / 12 * 12 = 24180, the
            // January of 2015.
            const int upTo = monthOf(accum), january = upTo / 12 * 12;
            std::map<std::string, double> sums;
            // One flag for each month from January to the row's own: three for March, at 0 to 2.
            std::vector<bool> present(static_cast<size_t>(upTo - january + 1), false);
            for (const Row& m : months[key]) {
                const int month = monthOf(m);
                // Leaves out other years and later months. In a daily case the row's own month is
                // left out too, since its days are added below and it would count twice.
                if (month < january || month > upTo || (c.days && month == upTo))
                    continue;
                present[static_cast<size_t>(month - january)] = true;
                for (const auto& amount : c.amounts)
                    sums[amount] += m.number(amount);
            }
            // Adds every daily row of the month under this key, whatever its CODIGDIA. In a
            // monthly case there are no days and the loop does nothing.
            for (const Row& d : days[key])
                if (monthOf(d) == upTo) {
                    // The last flag is the row's own month, which in a daily case only its days
                    // can set.
                    present.back() = true;
                    for (const auto& amount : c.amounts)
                        sums[amount] += d.number(amount);
                }
            // A month without a row for this key leaves its flag false, whatever the reason. With
            // January and March alone, their sum is only a lower bound.
            const bool complete = std::find(present.begin(), present.end(), false) == present.end();
            exact += complete ? 1 : 0;
            // An incomplete sum below zero, as deductions give, is not compared: the missing
            // months could take the year to date further down.
            for (const auto& amount : c.amounts) {
                // Months before the first one in the set are missing from the sum: the year to date is at least it.
                if (complete)
                    EXPECT_NEAR(accum.number(amount), sums[amount], kCent) << c.accum << " " << key << " " << amount;
                else if (sums[amount] >= 0)
                    EXPECT_GE(accum.number(amount) + kCent, sums[amount]) << c.accum << " " << key << " " << amount;
            }
            // The year to date of a month is never below the month's own figure.
            for (const Row& m : months[key])
                if (monthOf(m) == upTo && !c.days && m.number(c.amounts.front()) >= 0)
                    EXPECT_GE(accum.number(c.amounts.front()) + kCent, m.number(c.amounts.front())) << c.accum << key;
        }
        // Without one complete row the entity would have passed on the lower bounds alone.
        EXPECT_GT(exact, 0u) << c.accum;
    }
}

// What a month shows, its year to date shows too: every row of a month has its year-to-date row (an article sold
// only this month as well), and every point of sale's and distributor's month, monthly and year to date, has its
// total row ("-") beside its brands.
TEST_P(FigureArithmetic, EveryMonthsRowHasItsYearToDateRowAndEveryMonthItsTotal) {
    for (const YearCase& c : kYears) {
        // A daily year to date belongs to a day, so it is not matched with the rows of the monthly
        // entity.
        if (c.days)
            continue;
        // The key ends in "|", so the month can be appended without running into the value before
        // it.
        std::set<std::string> accum;
        for (const Row& r : rowsOf(set(), c.accum))
            accum.insert(keyOf(r, c.by) + r["CODIGMES"]);
        for (const Row& r : rowsOf(set(), c.months))
            EXPECT_TRUE(accum.count(keyOf(r, c.by) + r["CODIGMES"]))
                << c.accum << " has no row for " << c.months << " " << keyOf(r, c.by) << r["CODIGMES"];
    }
    // The entities whose brand rows need a "-" row beside them, each with the attribute that names
    // the owner of the month.
    const struct {
        const char* entity;
        const char* owner;
    } totals[] = {{"PDV_VTAS_MARCA_DW", "ID_PDV"},
                  {"PDV_VTAS_ACCUM_AGNO_MARCA_DW", "ID_PDV"},
                  {"DIST_MARCA_DW", "CODDISTRIB"},
                  {"DIST_ACCUM_AGNO_MARCA_DW", "CODDISTRIB"}};
    for (const auto& t : totals) {
        std::set<std::string> months, withTotal;
        // One pass sorts the owner and month of each row into one of two sets: "-" rows into
        // withTotal, brands into months.
        for (const Row& r : rowsOf(set(), t.entity))
            (r["CODMARCA"] == "-" ? withTotal : months).insert(r[t.owner] + " " + r["CODIGMES"]);
        // Without brand rows the loop below would have nothing to check and would pass.
        ASSERT_FALSE(months.empty()) << t.entity;
        for (const auto& month : months)
            EXPECT_TRUE(withTotal.count(month)) << t.entity << " has no total row for " << month;
    }
}

// Deductions are stored below zero, so every result is a plain sum: 1000 and -100 make a "03" of
// 900. Each result is checked against the stored results before it, "15" starting from the stored
// "05", so rounding differences do not pile up along the chain.
TEST_P(FigureArithmetic, ProfitAndLossResultsAreTheSumsOfTheirConcepts) {
    // "Venta neta" = "Venta bruta" + "Descuentos", "Margen bruto" = "Venta neta" + "Coste de mercancía", the
    // operating result the gross margin with the costs 06 to 14, the net result the operating one with the taxes.
    const std::map<std::string, std::vector<std::string>> results = {
        {"03", {"01", "02"}},
        {"05", {"03", "04"}},
        {"15", {"05", "06", "07", "08", "09", "10", "11", "12", "13", "14"}},
        {"17", {"15", "16"}}};
    for (const auto& [entity, holder] :
         std::vector<std::pair<const char*, const char*>>{{"DIST_CR_DW", "CODDISTRIB"},
                                                          {"DIST_ACCUM_AGNO_CR_DW", "CODDISTRIB"},
                                                          {"PDV_CR_VOQ", "ID_PDV"},
                                                          {"PDV_ACCUM_AGNO_CR_VOQ", "ID_PDV"}}) {
        std::map<std::string, std::map<std::string, Row>> byPeriod;  // holder and month → concept → row
        for (const Row& r : rowsOf(set(), entity))
            byPeriod[r[holder] + "|" + r["CODIGMES"]][r["CODCONCEP"]] = r;
        ASSERT_FALSE(byPeriod.empty()) << entity;
        for (auto& [period, concepts] : byPeriod) {
            // Comes before any lookup, because operator[] on the map adds an empty row for a code
            // that is missing and would change the count.
            ASSERT_EQ(concepts.size(), 17u) << entity << " " << period;
            // Stays valid through the lookups below, since a std::map does not move its elements.
            // Its amount is the divisor for every concept of the period.
            const Row& gross = concepts["01"];
            EXPECT_GT(gross.number("EUROS"), 0) << entity << " " << period;
            EXPECT_LT(concepts["02"].number("EUROS"), 0) << entity << " " << period << ": discounts are deductions";
            for (const auto& [result, parts] : results)
                for (const char* amount : {"EUROS", "EUROS_AA"}) {
                    double sum = 0;
                    for (const auto& part : parts)
                        sum += concepts[part].number(amount);
                    EXPECT_NEAR(concepts[result].number(amount), sum, kCent)
                        << entity << " " << period << " " << concepts[result]["DESCONCEP"] << " " << amount;
                }
            for (auto& [code, row] : concepts) {
                // Every concept in percent of the gross sales, and per hectolitre at the gross sales' volume.
                EXPECT_NEAR(row.number("PORC_VB"), 100 * row.number("EUROS") / gross.number("EUROS"), 0.01)
                    << entity << " " << period << " " << code;
                // Taken without its sign, because discounts are below zero.
                EXPECT_LE(std::abs(row.number("PORC_VB")), 100.0) << entity << " " << period << " " << code;
                // Scales the gross sales' figure per hectolitre by the concept's share: with gross
                // sales of 1000 at 50 per hectolitre, a discount of -100 must show -5.
                EXPECT_NEAR(row.number("EUROS_HL"),
                            row.number("EUROS") / gross.number("EUROS") * gross.number("EUROS_HL"), 0.01)
                    << entity << " " << period << " " << code;
            }
        }
    }
}

TEST_P(FigureArithmetic, PercentagesAreWithinTheirRanges) {
    for (const char* entity : {"PDV_VTAS_SKU_DW", "PDV_VTAS_MARCA_DW", "PDV_VTAS_ACCUM_AGNO_SKU_DW",
                               "PDV_VTAS_ACCUM_AGNO_MARCA_DW", "PDV_VTAS_SKU_NOCERV_DW", "PDV_VTAS_CATEG_NOCERV_DW",
                               "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW", "PDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW"})
        for (const Row& r : rowsOf(set(), entity)) {
            // A row without gross sales has nothing to divide by, so its percentages are not
            // compared.
            if (!r.has("VENTA_BRUTA"))
                continue;
            // The real discount is a share of the gross sales, and a plausible one.
            EXPECT_NEAR(r.number("DCTO_REAL"), 100 * r.number("DESCUENTO") / r.number("VENTA_BRUTA"), 0.01)
                << entity << " " << r["ID_PDV"] << " " << r["CODMARCA"] << " " << r["CODIGMES"] << " "
                << r["VENTA_BRUTA"];
            // Here the discount is a positive amount, unlike concept "02" of the profit and loss:
            // 30 off 200 gives 15, within the 0 to 30 allowed.
            EXPECT_GE(r.number("DCTO_REAL"), 0.0) << entity;
            EXPECT_LE(r.number("DCTO_REAL"), 30.0) << entity;
            // An amount per litre and not a percentage, hence the much finer tolerance.
            EXPECT_NEAR(r.number("DCTO_LITROS"), r.number("DESCUENTO") / r.number("LITROS"), 0.0001) << entity;
        }
    // The brands' weights of a distributor's purchases make 100 %.
    for (const char* entity : {"DIST_MARCA_DW", "DIST_ACCUM_AGNO_MARCA_DW"}) {
        // Sums by distributor and month, for this year's weights and the previous ones. Both are
        // filled from the same rows and so have the same keys.
        std::map<std::string, double> weights, previous;
        for (const Row& r : rowsOf(set(), entity)) {
            // Stands before the "-" rows are skipped, so the range holds for them too.
            for (const char* share : {"PORC_PESO", "PORC_PESO_AA"}) {
                EXPECT_GE(r.number(share), 0.0) << entity;
                EXPECT_LE(r.number(share), 100.0) << entity;
            }
            // The total row is no brand; its weight would come on top of the brands' own.
            if (r["CODMARCA"] == "-")
                continue;
            weights[r["CODDISTRIB"] + r["CODIGMES"]] += r.number("PORC_PESO");
            previous[r["CODDISTRIB"] + r["CODIGMES"]] += r.number("PORC_PESO_AA");
        }
        ASSERT_FALSE(weights.empty()) << entity;
        for (const auto& [period, sum] : weights) {
            // Wider than the 0.01 of a single percentage, because the rounding of every brand adds
            // up in the sum.
            EXPECT_NEAR(sum, 100.0, 0.05) << entity << " " << period;
            EXPECT_NEAR(previous[period], 100.0, 0.05) << entity << " " << period;
        }
    }
}

// A code must have digits only and at least one that is not 0: "000123" passes, while "", "12A"
// and "0000" fail.
TEST_P(FigureArithmetic, ArticleCodesAreDigits) {
    // The article lists show the code as a number ("Cód. Prod.").
    for (const char* entity :
         {"PDV_VTAS_SKU_DW", "PDV_VTAS_ACCUM_AGNO_SKU_DW", "PDV_VTAS_SKU_D_DW", "PDV_VTAS_ACCUM_AGNO_SKU_D_DW"}) {
        const auto rows = rowsOf(set(), entity);
        ASSERT_FALSE(rows.empty()) << entity;
        for (const Row& r : rows) {
            const std::string code = r["CODPRODU"];
            EXPECT_TRUE(!code.empty() && code.find_first_not_of("0123456789") == std::string::npos &&
                        code.find_first_not_of('0') != std::string::npos)
                << entity << ": \"" << code << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, FigureArithmetic, ::testing::Values(1, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Becomes the end of the test's name, as in
                             // EveryTotalIsTheSumOfItsRows/scale10. GoogleTest takes only letters,
                             // digits and underscores here, and each name must be unique.
                             return "scale" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace figurearithmetic
