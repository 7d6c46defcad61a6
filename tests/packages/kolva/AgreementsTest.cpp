// The special agreements of KOLVA with their conditions, guarantees, profitability and associated points of sale,
// the installed base, assets, visits and routes of a point of sale, and the commercial-terms customizing tables, on a
// real package database: each finder's order and page, the most specific threshold, the single finders, the
// agreement's conditions list and the condition's agreement (which never keep each other alive), the subscriptions of
// the eight roots with their 12- and 20-character parameters, and a round trip through a reopened file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "packages/kolva/Agreements.h"
#include "packages/kolva/CommTermsCustomizing.h"
#include "packages/kolva/PdvInstalledBase.h"
#include "packages/kolva/Routes.h"
#include "platform/text/Utf.h"

namespace kolva::testing::agreements {
namespace {

using family::valueOfLength;
using objectlayer::generated::ObjectListPtr;

using Agreement = ZYR_KOLVAPDV_AAEE_DW;
using Condition = ZYR_KOLVAPDV_COMM_TERMS_AAEE_DW;
using Guarantee = ZYR_KOLVAPDV_GUARANTEE_AAEE_DW;
using Profit = ZYR_KOLVAPDV_PROFIT_AAEE_DW;
using Associated = ZYR_KOLVAPDV_ASOCPDV_AAEE_DW;
using Installed = ZYR_KOLVAPDV_IB_DW;
using Asset = ZYR_KOLVAPDV_ACTIVOS_DW;
using Visit = ZYR_KOLVAPDV_VISITAS_DW;
using Route = ZYR_KOLVAROUTES_VOQ;
using DiscountType = ZYR_KOLVACOMMTERMS_DISTYPE_CUST;
using Threshold = ZYR_KOLVATHRSH_COMM_TERMS_CUST;
using PaymentForm = ZYR_KOLVAPAYMENT_FORM_VOQ_CUST;

// A number object's value; -1 for nil.
int64_t int64Of(const platform::ObjectPtr& value) {
    // The cast gives null both for nil and for an object that is not a number, so the two cases
    // share the result -1. The keys used in these tests are positive and cannot be mistaken for
    // it.
    const auto number = std::dynamic_pointer_cast<platform::NumberBox>(value);
    return number ? number->int64Value() : -1;
}

// The surrogate keys of a list, in the list's order.
std::vector<int64_t> keysOf(const ObjectListPtr& list) {
    // A null list gives an empty vector, the same as a list without rows. An item that is not an
    // entity becomes -1 and keeps its place, so the length and order of the result still follow
    // the list.
    std::vector<int64_t> out;
    for (int32_t i = 0; list && i < list->size(); ++i) {
        const auto row = std::dynamic_pointer_cast<objectlayer::ZYRAbstractLocalEntity>(list->item(i));
        out.push_back(row ? int64Of(row->i_pk()) : -1);
    }
    return out;
}

// Writes rows straight into the package tables with SQL, the way a download leaves them, without
// going through the entities. The finders then have to read them from the database, and nothing is
// marked changed beforehand.
class KolvaAgreementsTest : public KolvaFixture {
  protected:
    // One downloaded row: the table, its columns and their SQL literals.
    void row(const std::u16string& table, const std::u16string& columns, const std::u16string& values) {
        // The three texts are joined as they stand. The caller has to quote its strings, write
        // NULL for nil, and give the values in the same order as the columns.
        exec(u"insert into " + table + u" (" + columns + u") values (" + values + u")");
    }
    // The status is a finished SQL literal, such as 'A' with its quotes or NULL, while pdv and
    // number are plain text that is quoted here. The fixed 12.5 in "p" is what RENTABILIDAD
    // returns later.
    void agreement(int64_t key, const std::u16string& pdv, const std::u16string& number, const std::u16string& status) {
        row(u"kolva_1_0_pdv_aaee_dw", u"\"a\",\"b\",\"s\",\"p\",\"w\"",
            u"'" + pdv + u"','" + number + u"'," + status + u",12.5," + family::number(key));
    }
    // A condition of an agreement; fk is the SQL literal of its foreign key.
    void condition(int64_t key, const std::u16string& pdv, const std::u16string& number, const std::u16string& material,
                   const std::u16string& conditionKey, const std::u16string& fk) {
        // Column "i", the condition key, stands before "e", the amount, and the values follow that
        // order. The foreign key is a literal so that a test can pass an existing key, NULL, or a
        // key such as 999 that belongs to no agreement.
        row(u"kolva_1_0_pdv_comm_terms_aaee_dw", u"\"a\",\"b\",\"c\",\"i\",\"e\",\"PDVAAEEDWFK\",\"j\"",
            u"'" + pdv + u"','" + number + u"','" + material + u"','" + conditionKey + u"',0.25," + fk + u"," +
                family::number(key));
    }
    void threshold(int64_t key, const std::u16string& manager, const std::u16string& container,
                   const std::u16string& format, const std::u16string& mark, const std::u16string& front) {
        // The parameters follow the table's columns, with format before brand. getThresholds takes
        // the brand before the format, so a row cannot be copied into a call argument by argument.
        row(u"kolva_1_0_thrsh_comm_terms_cust", u"\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"l\"",
            u"'ZD01','AM1','" + manager + u"','" + container + u"','" + format + u"','" + mark + u"','" + front +
                u"',5,0.02,'umbral'," + family::number(key));
    }
    // parametersOf expects a new parameter object to carry ALICE, so this has to run before the
    // first call of it.
    void usePersonalisation() { family::personaliseAs(*db_, u"ALICE"); }
};

// Rows go in out of order, and most tables also hold a row of another agreement or point of sale.
// Each finder is then checked for its filter, its full order and a page out of the middle.
TEST_F(KolvaAgreementsTest, OrderedFindersAndTheSecondRowOfEachOrder) {
    // Guarantees by end date.
    const std::u16string guarantees = u"kolva_1_0_pdv_guarantee_aaee_dw";
    // By end date the keys run 2 (December 2025), 3 (January 2026), 1 (March 2026). Key 4 has the
    // earliest date but belongs to A2, so it would show up at the front if the filter were lost.
    row(guarantees, u"\"a\",\"b\",\"d\",\"f\"", u"'A1',1,'2026-03-01',1");
    row(guarantees, u"\"a\",\"b\",\"d\",\"f\"", u"'A1',2,'2025-12-31',2");
    row(guarantees, u"\"a\",\"b\",\"d\",\"f\"", u"'A1',3,'2026-01-15',3");
    row(guarantees, u"\"a\",\"b\",\"d\",\"f\"", u"'A2',1,'2020-01-01',4");
    // Profitability by month.
    const std::u16string profit = u"kolva_1_0_pdv_profit_aaee_dw";
    row(profit, u"\"a\",\"b\",\"c\",\"h\"", u"'A1','2026-02-01',1,11");
    row(profit, u"\"a\",\"b\",\"c\",\"h\"", u"'A1','2026-01-01',2,12");
    row(profit, u"\"a\",\"b\",\"c\",\"h\"", u"'A1','2026-03-01',3,13");
    row(profit, u"\"a\",\"b\",\"c\",\"h\"", u"'A2','2025-01-01',4,14");
    // Installations by code, cooler, column and brand.
    const std::u16string installed = u"kolva_1_0_pdv_ib_dw";
    // Going up from 25 to 21, each neighbour is decided by another column. 24 differs from 25 in
    // the fourth value, 23 has the greater third value although its fourth is smaller, 22 has the
    // greater second, and 21 the greater first. A sort that skipped or swapped a column would
    // change the sequence.
    for (const auto& [key, values] :
         {std::pair{21, u"'B','X','X','X'"}, std::pair{22, u"'A','Z','A','A'"}, std::pair{23, u"'A','Y','B','A'"},
          std::pair{24, u"'A','Y','A','B'"}, std::pair{25, u"'A','Y','A','A'"}})
        row(installed, u"\"a\",\"b\",\"c\",\"d\",\"e\",\"g\"",
            u"'P1'," + std::u16string(values) + u"," + family::number(key));
    row(installed, u"\"a\",\"b\",\"g\"", u"'P2','A',26");
    // Visits by date descending, then equipment and brand.
    const std::u16string visits = u"kolva_1_0_pdv_visitas_dw";
    // Column "c", the type, is listed before "b", the date. Key 32 is the newest preventive visit,
    // and the other three share one date: 34 and 33 have equipment E1 and are split by brand, then
    // 31 follows with E2. Key 35 is newer still but of another type.
    for (const auto& [key, values] :
         {std::pair{31, u"'PREV','2026-01-10','E2','M1'"}, std::pair{32, u"'PREV','2026-02-01','E9','M9'"},
          std::pair{33, u"'PREV','2026-01-10','E1','M2'"}, std::pair{34, u"'PREV','2026-01-10','E1','M1'"},
          std::pair{35, u"'AVLI','2026-03-01','E1','M1'"}})
        row(visits, u"\"a\",\"c\",\"b\",\"e\",\"f\",\"g\"",
            u"'P1'," + std::u16string(values) + u"," + family::number(key));
    // Assets by description.
    const std::u16string assets = u"kolva_1_0_pdv_activos_dw";
    // Barril sorts before Columna and Nevera, which gives 42, 43, 41. Abridor would come first of
    // all but belongs to P2. The NULL quantity of key 42 is used again at the end of the test.
    row(assets, u"\"a\",\"b\",\"c\",\"d\"", u"'P1','Nevera',2,41");
    row(assets, u"\"a\",\"b\",\"c\",\"d\"", u"'P1','Barril',NULL,42");
    row(assets, u"\"a\",\"b\",\"c\",\"d\"", u"'P1','Columna',1,43");
    row(assets, u"\"a\",\"b\",\"c\",\"d\"", u"'P2','Abridor',1,44");

    // Each case wraps a finder with its fixed arguments, so the same two checks can run for
    // finders of different classes. The list in ordered needs at least two keys, because the page
    // check reads its second element.
    struct Case {
        const char* label;
        std::function<ObjectListPtr(int32_t skip, int32_t take)> find;
        std::vector<int64_t> ordered;
    };
    const Case cases[] = {
        {"guarantees by end date",
         [](int32_t s, int32_t t) { return Guarantee::findByCodAcuer(u"A1", s, t); },
         {2, 3, 1}},
        {"profitability by month",
         [](int32_t s, int32_t t) { return Profit::findByCodAcuer(u"A1", s, t); },
         {12, 11, 13}},
        {"installations by four columns",
         [](int32_t s, int32_t t) { return Installed::findByID_PDV(u"P1", s, t); },
         {25, 24, 23, 22, 21}},
        {"preventive visits newest first, then equipment and brand",
         [](int32_t s, int32_t t) { return Visit::findByID_PDV_TIPO(u"P1", u"PREV", s, t); },
         {32, 34, 33, 31}},
        {"assets by description", [](int32_t s, int32_t t) { return Asset::findByID_PDV(u"P1", s, t); }, {42, 43, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 2147483647 is the largest 32-bit integer and in effect means no limit. The page of one
        // row after skipping one must then be the second key of the full order, which holds only
        // if sorting comes before paging and the two numbers are not swapped.
        EXPECT_EQ(keysOf(c.find(0, 2147483647)), c.ordered);
        EXPECT_EQ(keysOf(c.find(1, 1)), std::vector<int64_t>{c.ordered[1]}) << "skip 1 take 1: the second row";
    }
    // The forms without skip and take, and the equalities with nothing to match.
    EXPECT_EQ(keysOf(Guarantee::findByCodAcuer(u"A1")), (std::vector<int64_t>{2, 3, 1}));
    EXPECT_EQ(keysOf(Visit::findByID_PDV_TIPO(u"P1", u"AVLI")), std::vector<int64_t>{35});
    // In SQL a comparison with NULL is not true, not even for a NULL column, so a nil argument
    // leads to an empty list and not to a search for rows without a value.
    EXPECT_EQ(Visit::findByID_PDV_TIPO(std::nullopt, u"PREV")->size(), 0) << "a nil key matches no row";
    EXPECT_EQ(Visit::findByID_PDV_TIPO(u"P1", std::nullopt)->size(), 0) << "a nil type matches no row";
    EXPECT_EQ(Asset::findByID_PDV(u"P9")->size(), 0);
    // Reading the row by its key shows that the NULL quantity arrives as an empty optional and not
    // as zero.
    const auto barrel = Asset::find(42);
    ASSERT_TRUE(barrel);
    EXPECT_EQ(barrel->ACTIVO(), u"Barril");
    EXPECT_FALSE(barrel->CANTIDAD().has_value());
}

// These finders promise no order, so the keys are sorted before they are compared. For the same
// reason a page of one row is checked by its size and not by which row it holds.
TEST_F(KolvaAgreementsTest, UnorderedFindersFindByValue) {
    const std::u16string associated = u"kolva_1_0_pdv_asocpdv_aaee_dw";
    row(associated, u"\"a\",\"b\",\"c\",\"d\"", u"'A1','P1','Bar Uno',1");
    row(associated, u"\"a\",\"b\",\"c\",\"d\"", u"'A1','P2',NULL,2");
    row(associated, u"\"a\",\"b\",\"c\",\"d\"", u"'A2','P3','Bar Tres',3");
    EXPECT_EQ(family::sorted(keysOf(Associated::findByCodAcuer(u"A1"))), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(Associated::findByCodAcuer(u"A1", 0, 1)->size(), 1);
    const std::u16string routes = u"kolva_1_0_routes_voq";
    row(routes, u"\"a\",\"b\",\"c\"", u"'P1','Ruta Norte',11");
    row(routes, u"\"a\",\"b\",\"c\"", u"'P1','Ruta Sur',12");
    row(routes, u"\"a\",\"b\",\"c\"", u"'P2','Ruta Este',13");
    EXPECT_EQ(family::sorted(keysOf(Route::findByID_PDV(u"P1"))), (std::vector<int64_t>{11, 12}));
    EXPECT_EQ(Route::findByID_PDV(u"P1", 0, 1)->size(), 1);
    EXPECT_EQ(Route::findByID_PDV(u"P9")->size(), 0);
    EXPECT_EQ(Route::find(13)->getAttributeString(Route::kIdROUTE_NAME), u"Ruta Este");
    // The surrogate key is not a text attribute, so asking for it through the text accessor must
    // be refused. An instance without a row is enough for this, because the refusal depends on the
    // attribute and not on a value.
    family::expectRefused([] { Route::getInstance()->getAttributeString(Route::kIdsurrogateKey); },
                          "the key as a text");

    // The agreements: one statement under two trace names, the status by plain equality, the number across points
    // of sale and the single pair.
    agreement(101, u"P1", u"A1", u"'A'");
    // The four rows share values on purpose: number A1 exists at P1 and at P2, and 104 has no
    // status. Searching by point of sale must still return 104, while the search by status must
    // not.
    agreement(102, u"P1", u"A2", u"'C'");
    agreement(103, u"P2", u"A1", u"'A'");
    agreement(104, u"P1", u"A3", u"NULL");
    EXPECT_EQ(family::sorted(keysOf(Agreement::findByPdvKey(u"P1"))), (std::vector<int64_t>{101, 102, 104}));
    // The two results are compared without sorting, because both names run the same statement on
    // unchanged data and are expected to give the same order.
    EXPECT_EQ(keysOf(Agreement::findByPdvKey(u"P1")), keysOf(Agreement::findByID_PDV(u"P1")));
    EXPECT_EQ(keysOf(Agreement::findyByPdvAndStatus(u"P1", u"A")), std::vector<int64_t>{101});
    EXPECT_EQ(Agreement::findyByPdvAndStatus(u"P1", std::nullopt)->size(), 0) << "a nil status matches no row";
    EXPECT_EQ(family::sorted(keysOf(Agreement::findByCODACUER(u"A1"))), (std::vector<int64_t>{101, 103}));
    // The number A1 alone would match 101 and 103, so the point of sale decides. The next lookup
    // joins P2 and A2, values that exist in different rows but not together, and gets a null
    // pointer.
    const auto single = Agreement::findByPrimaryKey(u"P2", u"A1");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->surrogateKey(), 103);
    EXPECT_EQ(Agreement::findByPrimaryKey(u"P2", u"A2"), nullptr);
    ASSERT_TRUE(single->RENTABILIDAD());
    EXPECT_EQ(
        single->getAttributeNullableDecimal(Agreement::kIdRENTABILIDAD)->compare(platform::Decimal::fromString("12.5")),
        std::partial_ordering::equivalent);
    // NUMMESES is an attribute of another type, so the decimal accessor refuses it just as the
    // text accessor refused the key.
    family::expectRefused([&] { single->getAttributeNullableDecimal(Agreement::kIdNUMMESES); }, "a count as a decimal");

    // The condition's single finder needs every part of its four-part key.
    condition(201, u"P1", u"A1", u"M1", u"K1", u"101");
    condition(202, u"P1", u"A1", u"M1", u"K2", u"101");
    condition(203, u"P1", u"A1", u"M2", u"K1", u"101");
    struct Key {
        const char16_t* pdv;
        const char16_t* number;
        const char16_t* material;
        const char16_t* conditionKey;
        int64_t found;  // 0: none
    };
    // The first three keys exist. The next three change the point of sale, the number or the
    // material of a stored key, and the last one joins M2 with K2, each of which occurs but not in
    // the same row. A finder that ignored one of the four parts would return a row where 0 is
    // expected.
    const Key keys[] = {{u"P1", u"A1", u"M1", u"K1", 201}, {u"P1", u"A1", u"M1", u"K2", 202},
                        {u"P1", u"A1", u"M2", u"K1", 203}, {u"P2", u"A1", u"M1", u"K1", 0},
                        {u"P1", u"A2", u"M1", u"K1", 0},   {u"P1", u"A1", u"M3", u"K1", 0},
                        {u"P1", u"A1", u"M2", u"K2", 0}};
    for (const Key& k : keys) {
        const auto found = Condition::findByPrimaryKey(k.pdv, k.number, k.material, k.conditionKey);
        // A null result is turned into 0, which no stored row uses as its key, so hits and misses
        // go through one comparison.
        EXPECT_EQ(found ? found->surrogateKey() : 0, k.found)
            << platform::utf16ToUtf8(std::u16string(k.pdv) + k.number + k.material + k.conditionKey).value_or("");
    }
    EXPECT_EQ(family::sorted(keysOf(Condition::findByID_PDV_CODACUER(u"P1", u"A1"))),
              (std::vector<int64_t>{201, 202, 203}));
    EXPECT_EQ(keysOf(Condition::findByPdv(u"P1")), keysOf(Condition::findByID_PDV(u"P1")));
    EXPECT_EQ(Condition::findAll()->size(), 3) << "the class reads all rows although its metadata lists no findAll";
}

// A stored star matches any argument, and exact values rank ahead of it. Row 1 is the fallback for
// everything, 2 and 3 differ only in format, and 4 is the one row bound to a manager.
TEST_F(KolvaAgreementsTest, TheMostSpecificThresholdComesFirstAndNilMatchesOnlyTheStar) {
    threshold(1, u"*", u"*", u"*", u"*", u"*");
    threshold(2, u"*", u"C1", u"F1", u"M1", u"01");
    threshold(3, u"*", u"C1", u"*", u"M1", u"01");
    threshold(4, u"ALICE", u"*", u"*", u"*", u"02");
    using Text = std::optional<std::u16string>;
    // The fields stand in the argument order of getThresholds, brand before format, which differs
    // from the order of the threshold helper.
    struct Case {
        const char* label;
        Text manager, container, mark, format, front;
        std::vector<int64_t> ordered;
    };
    // For ALICE, C1, M1, F1 and 01, rows 1, 2 and 3 match and 4 drops out because its front is 02.
    // With format F2 row 2 drops out too. With C9 and front 02 the rows for C1 are gone, which
    // leaves 4 ahead of 1. The argument with quotes is just an unknown manager, so rows open to
    // any manager remain.
    const Case cases[] = {
        {"an exact format ahead of \"*\", then the exact brand", u"ALICE", u"C1", u"M1", u"F1", u"01", {2, 3, 1}},
        {"another format: only the rows for all formats", u"ALICE", u"C1", u"M1", u"F2", u"01", {3, 1}},
        {"a nil format matches only \"*\"", u"ALICE", u"C1", u"M1", std::nullopt, u"01", {3, 1}},
        {"the exact front ahead of \"*\"", u"ALICE", u"C9", u"M1", u"F1", u"02", {4, 1}},
        {"another manager", u"BOB", u"C9", u"M1", u"F1", u"02", {1}},
        {"a nil manager matches only \"*\"", std::nullopt, u"C9", u"M1", u"F1", u"02", {1}},
        {"a quoted value is bound, not spliced", u"X' OR '1'='1", u"C1", u"M1", u"F1", u"01", {2, 3, 1}},
        {"nil everywhere", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(keysOf(Threshold::getThresholds(c.manager, c.container, c.mark, c.format, c.front)), c.ordered);
    }
    // The full answer is 2, 3, 1, so skipping one and taking one must give 3.
    EXPECT_EQ(keysOf(Threshold::getThresholds(u"ALICE", u"C1", u"M1", u"F1", u"01", 1, 1)), std::vector<int64_t>{3});
    // findByFrente includes the rows for all fronts, ordered by manager, container, brand and format descending.
    EXPECT_EQ(keysOf(Threshold::findByFrente(u"01")), (std::vector<int64_t>{2, 3, 1}));
    // The star sorts before letters and digits, so descending order moves it behind the exact
    // values. Row 4 with manager ALICE therefore precedes row 1 with the star.
    EXPECT_EQ(keysOf(Threshold::findByFrente(u"02")), (std::vector<int64_t>{4, 1}));
    EXPECT_EQ(keysOf(Threshold::findByFrente(u"03")), std::vector<int64_t>{1});
    EXPECT_EQ(keysOf(Threshold::findByFrente(std::nullopt)), std::vector<int64_t>{1});
    // Three rows match, so after skipping two only one is left, although five were asked for. A
    // take beyond the end is no error.
    EXPECT_EQ(keysOf(Threshold::findByFrente(u"01", 2, 5)), std::vector<int64_t>{1});
    // With the table empty even the fallback row is gone, and the answer is an empty list on which
    // size() can still be called.
    exec(u"delete from kolva_1_0_thrsh_comm_terms_cust");
    EXPECT_EQ(Threshold::getThresholds(u"ALICE", u"C1", u"M1", u"F1", u"01")->size(), 0) << "not defined";
}

// Covers the customizing tables without an agreement: a lookup by code with a nil start date
// beside a set end date, and a plain list of all payment forms.
TEST_F(KolvaAgreementsTest, DiscountTypesAndPaymentForms) {
    const std::u16string types = u"kolva_1_0_commterms_distype_cust";
    row(types, u"\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\"", u"'D1','Descuento','X',NULL,'-','2026-12-31',2.5,1");
    const auto found = DiscountType::findByPrimaryKey(u"D1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->DISCOUNT_DESC(), u"Descuento");
    EXPECT_FALSE(found->DEF_INIT_DATE().has_value());
    EXPECT_TRUE(found->DEF_FIN_DATE().has_value());
    EXPECT_EQ(found->DEF_DISCOUNT().compare(platform::Decimal::fromString("2.5")), std::partial_ordering::equivalent);
    EXPECT_EQ(DiscountType::findByPrimaryKey(u"D9"), nullptr);
    // A nil code behaves like an unknown one and gives a null pointer, not an exception.
    EXPECT_EQ(DiscountType::findByPrimaryKey(std::nullopt), nullptr);
    const std::u16string forms = u"kolva_1_0_payment_form_voq_cust";
    row(forms, u"\"a\",\"b\",\"c\"", u"'1','Contado',1");
    row(forms, u"\"a\",\"b\",\"c\"", u"'2','Recibo',2");
    EXPECT_EQ(family::sorted(keysOf(PaymentForm::findAll())), (std::vector<int64_t>{1, 2}));
    // The order of findAll is not promised, so the page is checked by its size alone. The next
    // line reads a row by its surrogate key, where the text is certain.
    EXPECT_EQ(PaymentForm::findAll(1, 1)->size(), 1);
    EXPECT_EQ(PaymentForm::load(2)->PAYMENT_FORM_DES(), u"Recibo");
}

// Follows the relationship from both ends: loading and caching the list, paging a filtered list,
// resolving a condition's agreement, replacing it, and finally who owns whom. The steps build on
// one another, so their order matters.
TEST_F(KolvaAgreementsTest, AnAgreementsConditionsAndAConditionsAgreement) {
    agreement(101, u"P1", u"A1", u"'A'");
    agreement(102, u"P2", u"A7", u"'A'");
    condition(201, u"P1", u"A1", u"M1", u"K1", u"101");
    condition(202, u"P1", u"A1", u"M2", u"K1", u"101");
    // Rows 203 and 204 carry the identifiers P1 and A1 like the others, but their foreign keys are
    // NULL and 999. They must stay out of the list of 101, which shows that the list goes by the
    // key and not by the identifiers.
    condition(203, u"P1", u"A1", u"M3", u"K1", u"NULL");
    condition(204, u"P1", u"A1", u"M4", u"K1", u"999");

    // The list is loaded once, and again after clearRelationshipObjects.
    auto parent = Agreement::find(101);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->getAttributeObject(Agreement::kIdPDVCOMMTERMSAAEEDWs, false), nullptr) << "nothing cached yet";
    const auto list = parent->PDVCOMMTERMSAAEEDWs();
    EXPECT_EQ(family::sorted(keysOf(list)), (std::vector<int64_t>{201, 202}));
    // Loading related rows is a read and must not mark the agreement as changed, or it would look
    // like something to be saved.
    EXPECT_FALSE(parent->isDirty());
    // This row is inserted behind the back of the cached list. The pointer comparison that follows
    // would fail if the accessor queried again, and the row appears only once the cache has been
    // cleared.
    condition(205, u"P1", u"A1", u"M5", u"K1", u"101");
    EXPECT_EQ(parent->PDVCOMMTERMSAAEEDWs(), list) << "the cached list, not a new query";
    EXPECT_EQ(parent->getAttributeObject(Agreement::kIdPDVCOMMTERMSAAEEDWs, false), list);
    parent->clearRelationshipObjects();
    EXPECT_EQ(parent->getAttributeObject(Agreement::kIdPDVCOMMTERMSAAEEDWs, false), nullptr);
    const auto reloaded =
        std::dynamic_pointer_cast<ZYRObjectList>(parent->getAttributeObject(Agreement::kIdPDVCOMMTERMSAAEEDWs, true));
    EXPECT_EQ(family::sorted(keysOf(reloaded)), (std::vector<int64_t>{201, 202, 205}));
    // An agreement without conditions answers with an empty list, not with null.
    EXPECT_EQ(Agreement::find(102)->PDVCOMMTERMSAAEEDWs()->size(), 0);

    // The filter pages its result (skip and take are applied) and restricts the caller's query to this agreement.
    auto byMaterial = [] {
        // A query is requested for each call, so the restriction or page of one call is not
        // carried to the next by this test. No row has material M9, so the condition on it lets
        // everything through, and the count of 3 (201, 202 and 205) comes from the agreement.
        // Without that restriction 203 and 204 would be counted as well.
        auto query = ZYRQuery::getInstance();
        query->setTestCriteria(ZYRAttributeTest::notEqual(u"CODMAT", platform::box(u"M9")));
        return query;
    };
    EXPECT_EQ(parent->getPDVCOMMTERMSAAEEDWsFilterBy(byMaterial())->size(), 3);
    EXPECT_EQ(parent->getPDVCOMMTERMSAAEEDWsFilterBy(byMaterial(), 1, 1)->size(), 1);
    // Skipping five of three rows gives an empty page.
    EXPECT_EQ(parent->getPDVCOMMTERMSAAEEDWsFilterBy(byMaterial(), 5, 1)->size(), 0);
    EXPECT_EQ(parent->getPDVCOMMTERMSAAEEDWsSize(byMaterial()), 3);

    // A condition read from the table starts unresolved; the load flag decides whether it resolves.
    const auto child = Condition::find(201);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->PDVAAEEDWValid());
    EXPECT_EQ(child->getAttributeObject(Condition::kIdPDVAAEEDW, false), nullptr);
    EXPECT_FALSE(child->PDVAAEEDWValid()) << "the flag off does not resolve";
    auto resolved = std::dynamic_pointer_cast<Agreement>(child->getAttributeObject(Condition::kIdPDVAAEEDW, true));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->surrogateKey(), 101);
    EXPECT_TRUE(child->PDVAAEEDWValid());
    // Both a NULL key and a key without a row resolve to null. The second case can occur whenever
    // a condition is present and its agreement is not.
    EXPECT_EQ(Condition::find(203)->PDVAAEEDW(), nullptr) << "no foreign key";
    EXPECT_EQ(Condition::find(204)->PDVAAEEDW(), nullptr) << "a key of no agreement";

    // setPDVAAEEDW marks the agreement changed, setPDVAAEEDWEntity leaves it clean; both copy the identifiers and
    // the key, and a condition that had another agreement is marked changed.
    const auto other = Agreement::find(102);
    // The agreement must be clean at this point, otherwise the checks on which setter marks it
    // would prove nothing.
    ASSERT_FALSE(other->isDirty());
    // The child resolved agreement 101 above, so it is replacing one it already had and becomes
    // dirty. Its identifiers change from P1 and A1 to P2 and A7, and its foreign key from 101 to
    // 102.
    child->setPDVAAEEDWEntity(other);
    EXPECT_FALSE(other->isDirty());
    EXPECT_TRUE(child->isDirty());
    EXPECT_EQ(child->ID_PDV(), u"P2");
    EXPECT_EQ(child->CODACUER(), u"A7");
    EXPECT_EQ(int64Of(child->PDVAAEEDWFK()), 102);
    EXPECT_EQ(child->PDVAAEEDW(), other);
    // Condition 202 is freshly read and has not resolved its agreement, although its foreign key
    // is 101. What counts for the change mark is the cached agreement, not the stored key, so it
    // stays clean while the agreement passed in becomes dirty.
    const auto fresh = Condition::find(202);
    fresh->setPDVAAEEDW(other);
    EXPECT_TRUE(other->isDirty());
    EXPECT_FALSE(fresh->isDirty()) << "a condition without a cached agreement is not marked";
    EXPECT_EQ(fresh->CODACUER(), u"A7");
    // Setting null clears the foreign key but not the copied number. The valid flag is true
    // afterwards, because null is now a known answer and needs no lookup.
    fresh->setPDVAAEEDW(nullptr);
    EXPECT_EQ(fresh->PDVAAEEDWFK(), nullptr);
    EXPECT_EQ(fresh->CODACUER(), u"A7") << "the copied identifiers stay";
    EXPECT_TRUE(fresh->PDVAAEEDWValid());
    EXPECT_EQ(fresh->PDVAAEEDW(), nullptr);
    // Clearing returns the condition to the unresolved state, so the next read has to look the
    // agreement up again.
    child->clearRelationshipObjects();
    EXPECT_FALSE(child->PDVAAEEDWValid());

    // Neither keeps the other alive: the agreement holds its list, a condition only finds its agreement again.
    const auto held = std::dynamic_pointer_cast<Condition>(reloaded->item(0));
    ASSERT_TRUE(held);
    // A weak pointer observes the agreement without owning it. The inner block limits the life of
    // the strong pointer, so that afterwards only other owners could keep the object alive.
    std::weak_ptr<Agreement> gone;
    {
        const auto cached = held->PDVAAEEDW();
        ASSERT_TRUE(cached);
        gone = cached;
        EXPECT_EQ(held->PDVAAEEDW(), cached) << "kept while someone holds it";
    }
    // These two variables can still own agreement 101, so both are released before the check. If
    // the condition held a strong pointer, agreement, list and condition would own each other in a
    // ring and gone would not expire.
    parent.reset();
    resolved.reset();
    EXPECT_TRUE(gone.expired()) << "the condition alone does not keep its agreement alive";
    // The condition still has its foreign key and can load the row once more, so callers get a
    // usable agreement and do not see the expired one.
    const auto again = held->PDVAAEEDW();
    ASSERT_TRUE(again) << "an agreement that is gone is looked up again";
    EXPECT_EQ(again->surrogateKey(), 101);
}

// The subscriptions of one root: a value as long as the family's parameter is saved, subscribed and read back whole,
// one pull row per user however often it is saved.
template <class Root, class Parameters, class Pull>
void parametersOf(const std::u16string& value) {
    // ASSERT macros return from the function they stand in, so this has to be a void function. A
    // failure ends the check of one root, and the caller goes on with the next.
    const auto parameters = Root::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->SyncpUserid(), u"ALICE") << "a new object takes PK_USERID";
    // The second save repeats the same value. A save that added a row instead of keeping the one
    // for this user would make the size below 2.
    for (int round = 0; round < 2; ++round) {
        parameters->setSyncpUserid(value);
        parameters->save();
    }
    const auto rows = Pull::findAll();
    ASSERT_EQ(rows->size(), 1);
    const auto row = std::dynamic_pointer_cast<Pull>(rows->item(0));
    // The pull row is kept under the lower-case user name, while the parameter started out as
    // ALICE. The lookups by user below need the lower-case form.
    EXPECT_EQ(row->username(), u"alice");
    EXPECT_EQ(row->SyncpUseridParam(), value);
    ASSERT_TRUE(Pull::findSub(u"alice", value));
    EXPECT_EQ(Root::getSubscriptions()->size(), 1);
    // This reads the stored parameter object by user, separately from the pull row, so the value
    // is checked in both places where save puts it.
    const auto stored = Parameters::find(u"alice");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SyncpUserid(), value);
}

// Runs the same check for the eight roots, five with a 12-character value and three with a
// 20-character one. Each call has its own pull table, so finding exactly one row there does not
// depend on the order of the calls.
TEST_F(KolvaAgreementsTest, EightRootsKeepOnePullRowPerUserAndTheWideParametersWhole) {
    usePersonalisation();
    const std::u16string twelve = valueOfLength(12);
    // Twenty characters that take 52 bytes: more than the 48 of a 12-character parameter's column.
    const std::u16string twenty = u"ZONA" + std::u16string(16, u'\u20ac');
    parametersOf<Agreement, ZYR_KOLVAPDV_AAEE_DWSynchronizationParameters, ZYR_KOLVAPDV_AAEE_DW_pull_pq>(twelve);
    parametersOf<Guarantee, ZYR_KOLVAPDV_GUARANTEE_AAEE_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_GUARANTEE_AAEE_DW_pull_pq>(twenty);
    parametersOf<Profit, ZYR_KOLVAPDV_PROFIT_AAEE_DWSynchronizationParameters, ZYR_KOLVAPDV_PROFIT_AAEE_DW_pull_pq>(
        twenty);
    parametersOf<Associated, ZYR_KOLVAPDV_ASOCPDV_AAEE_DWSynchronizationParameters,
                 ZYR_KOLVAPDV_ASOCPDV_AAEE_DW_pull_pq>(twenty);
    parametersOf<Installed, ZYR_KOLVAPDV_IB_DWSynchronizationParameters, ZYR_KOLVAPDV_IB_DW_pull_pq>(twelve);
    parametersOf<Asset, ZYR_KOLVAPDV_ACTIVOS_DWSynchronizationParameters, ZYR_KOLVAPDV_ACTIVOS_DW_pull_pq>(twelve);
    parametersOf<Visit, ZYR_KOLVAPDV_VISITAS_DWSynchronizationParameters, ZYR_KOLVAPDV_VISITAS_DW_pull_pq>(twelve);
    parametersOf<Route, ZYR_KOLVAROUTES_VOQSynchronizationParameters, ZYR_KOLVAROUTES_VOQ_pull_pq>(twelve);
    // The wide values are read once more with plain SQL, past the entity classes. This shows that
    // the columns of both the pull table and the parameter table hold the whole text. Comparing
    // with a vector of one element also fixes the number of rows.
    for (const char16_t* table :
         {u"kolva_1_0_pdv_guarantee_aaee_dw", u"kolva_1_0_pdv_profit_aaee_dw", u"kolva_1_0_pdv_asocpdv_aaee_dw"}) {
        EXPECT_EQ(column(u"select \"SyncpUseridParam\" from " + std::u16string(table) + u"_pull_pq"),
                  std::vector<std::u16string>{twenty});
        EXPECT_EQ(column(u"select \"SyncpUserid\" from co_" + std::u16string(table) + u"sp"),
                  std::vector<std::u16string>{twenty});
    }
}

// Adds closing and reopening of the database file to the row helpers, and one text that sums up
// what the finders answer, so the state before and after can be compared in a single step.
class KolvaAgreementsRoundTripTest : public KolvaAgreementsTest {
  protected:
    // The returned database replaces the fixture's own. The two id counters are passed by address,
    // so they stay the fixture's counters across the reopening.
    void reopen() { db_ = family::reopenFile(*db_, u"alice", &nextServerId_, &nextLocalId_); }
    // What the finders and the relationship answer, as one text.
    static std::u16string answers() {
        // Uses static finders alone and holds no entity from an earlier call, so the same function
        // can be run before and after the reopening.
        std::u16string out;
        // Keys end with a comma and lists with a semicolon, so an empty list still leaves its
        // semicolon and the lists after it do not move up. Finders without a promised order are
        // sorted below; the others are added as they come, so a changed order alters the text.
        const auto add = [&](const std::vector<int64_t>& keys) {
            for (const int64_t key : keys)
                out += family::number(key) + u",";
            out += u";";
        };
        add(family::sorted(keysOf(Agreement::findByPdvKey(u"P1"))));
        add(family::sorted(keysOf(Agreement::find(101)->PDVCOMMTERMSAAEEDWs())));
        add(family::sorted(keysOf(Condition::findByID_PDV_CODACUER(u"P1", u"A1"))));
        add(keysOf(Guarantee::findByCodAcuer(u"A1")));
        add(keysOf(Profit::findByCodAcuer(u"A1")));
        add(family::sorted(keysOf(Associated::findByCodAcuer(u"A1"))));
        add(keysOf(Installed::findByID_PDV(u"P1")));
        add(keysOf(Asset::findByID_PDV(u"P1")));
        add(keysOf(Visit::findByID_PDV_TIPO(u"P1", u"PREV")));
        add(family::sorted(keysOf(Route::findByID_PDV(u"P1"))));
        add(keysOf(Threshold::getThresholds(u"ALICE", u"C1", u"M1", u"F1", u"01")));
        // A missing discount type is written as "(nil)", which keeps the text complete and shows
        // the loss in the comparison instead of dereferencing a null pointer.
        const auto type = DiscountType::findByPrimaryKey(u"D1");
        out += type ? type->DISCOUNT_DESC() : u"(nil)";
        out += u";" + family::number(PaymentForm::findAll()->size());
        return out;
    }
};

TEST_F(KolvaAgreementsRoundTripTest, DownloadedRowsSurviveReopeningAndAJsonRoundTrip) {
    // Agreement 101 has dates, a count and an amount with all 28 digits. Agreement 102, made with
    // the helper, leaves these columns NULL, so the JSON comparison below meets both filled and
    // nil values.
    row(u"kolva_1_0_pdv_aaee_dw", u"\"a\",\"b\",\"c\",\"d\",\"e\",\"g\",\"s\",\"v\",\"w\"",
        u"'P1','A1','2024-01-01','2028-12-31',60,12345678901234567890.12345678,'A',2,101");
    agreement(102, u"P1", u"A2", u"'B'");
    condition(201, u"P1", u"A1", u"M1", u"K1", u"101");
    condition(202, u"P1", u"A1", u"M2", u"K1", u"101");
    // The amount is negative and uses the last of the eight decimals. It is read back by key at
    // the end of the test, after the file has been reopened.
    row(u"kolva_1_0_pdv_guarantee_aaee_dw", u"\"a\",\"b\",\"d\",\"e\",\"f\"", u"'A1',1,'2026-03-01',-0.00000001,301");
    row(u"kolva_1_0_pdv_guarantee_aaee_dw", u"\"a\",\"b\",\"d\",\"f\"", u"'A1',2,'2025-03-01',302");
    row(u"kolva_1_0_pdv_profit_aaee_dw", u"\"a\",\"b\",\"h\"", u"'A1','2026-02-01',401");
    row(u"kolva_1_0_pdv_profit_aaee_dw", u"\"a\",\"b\",\"h\"", u"'A1','2026-01-01',402");
    row(u"kolva_1_0_pdv_asocpdv_aaee_dw", u"\"a\",\"b\",\"d\"", u"'A1','P7',501");
    row(u"kolva_1_0_pdv_ib_dw", u"\"a\",\"b\",\"g\"", u"'P1','B',601");
    row(u"kolva_1_0_pdv_ib_dw", u"\"a\",\"b\",\"g\"", u"'P1','A',602");
    row(u"kolva_1_0_pdv_activos_dw", u"\"a\",\"b\",\"d\"", u"'P1','Nevera',701");
    row(u"kolva_1_0_pdv_visitas_dw", u"\"a\",\"b\",\"c\",\"g\"", u"'P1','2026-01-01','PREV',801");
    row(u"kolva_1_0_pdv_visitas_dw", u"\"a\",\"b\",\"c\",\"g\"", u"'P1','2026-02-01','PREV',802");
    row(u"kolva_1_0_routes_voq", u"\"a\",\"b\",\"c\"", u"'P1','Ruta',901");
    // With the arguments used in answers(), both thresholds match, and the exact row 1001 has to
    // precede the fallback 1002.
    threshold(1001, u"*", u"C1", u"F1", u"M1", u"01");
    threshold(1002, u"*", u"*", u"*", u"*", u"*");
    row(u"kolva_1_0_commterms_distype_cust", u"\"a\",\"b\",\"c\",\"e\",\"g\",\"h\"",
        u"'D1','Descuento','X','-',1,1101");
    row(u"kolva_1_0_payment_form_voq_cust", u"\"a\",\"b\",\"c\"", u"'1','Contado',1201");
    const std::u16string before = answers();
    // The literal is checked before reopening, so that two equally wrong answers cannot pass as
    // equal. In it 302 stands before 301, 402 before 401, 602 before 601 and 802 before 801, since
    // those finders sort by date or code and not by key.
    EXPECT_EQ(before,
              u"101,102,;201,202,;201,202,;302,301,;402,401,;501,;602,601,;701,;802,801,;901,;1001,1002,;"
              u"Descuento;1");
    reopen();
    EXPECT_EQ(answers(), before);

    // Every digit and date of an agreement, read back and through a JSON list.
    const auto all = Agreement::findByPdvKey(u"P1");
    // The list is turned into JSON and back into new entities. Both lists are then walked in step,
    // which relies on the JSON keeping their order; the key comparison in the loop confirms it.
    const auto copies = Agreement::fromJSONList(Agreement::toJSONList(all));
    ASSERT_EQ(copies->size(), all->size());
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<Agreement>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<Agreement>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->CODACUER(), original->CODACUER());
        EXPECT_EQ(copy->STAT_ACUER(), original->STAT_ACUER());
        // For the date and the count only the presence of a value is compared, so nil must stay
        // nil and a value must not disappear. The amount is compared by value as well, once it is
        // known to be there.
        EXPECT_EQ(copy->FECHAFIN().has_value(), original->FECHAFIN().has_value());
        EXPECT_EQ(copy->NUMMESES() == nullptr, original->NUMMESES() == nullptr);
        ASSERT_EQ(copy->IMPACUER().has_value(), original->IMPACUER().has_value());
        if (original->IMPACUER()) {
            EXPECT_EQ(copy->IMPACUER()->compare(*original->IMPACUER()), std::partial_ordering::equivalent);
        }
    }
    // The loop above compares a copy with its original, which would also agree if both had lost
    // digits. This check holds the stored amount against the literal itself.
    const auto first = Agreement::find(101);
    ASSERT_TRUE(first->IMPACUER());
    EXPECT_EQ(first->IMPACUER()->compare(platform::Decimal::fromString("12345678901234567890.12345678")),
              std::partial_ordering::equivalent);
    // The conditions are reached through the relationship and then sent through JSON. The copies
    // must keep the foreign key 101, because that is what leads them back to their agreement.
    const auto conditions = Condition::fromJSONList(Condition::toJSONList(first->PDVCOMMTERMSAAEEDWs()));
    ASSERT_EQ(conditions->size(), 2);
    for (int32_t i = 0; i < conditions->size(); ++i) {
        const auto copy = std::dynamic_pointer_cast<Condition>(conditions->item(i));
        EXPECT_EQ(int64Of(copy->PDVAAEEDWFK()), 101);
        EXPECT_EQ(copy->CODACUER(), u"A1");
        ASSERT_TRUE(copy->AMOUNT());
        EXPECT_EQ(copy->AMOUNT()->compare(platform::Decimal::fromString("0.25")), std::partial_ordering::equivalent);
    }
    // This value went through the file but not through JSON. The sign and the eighth decimal must
    // both be intact.
    const auto guarantee = Guarantee::find(301);
    ASSERT_TRUE(guarantee->IMPGUAR());
    EXPECT_EQ(guarantee->IMPGUAR()->compare(platform::Decimal::fromString("-0.00000001")),
              std::partial_ordering::equivalent);
    EXPECT_EQ(guarantee->CODGUAR(), 1);
}

}  // namespace
}  // namespace kolva::testing::agreements
