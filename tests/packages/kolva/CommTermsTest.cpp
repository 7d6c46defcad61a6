// The generated commercial-terms and rappel families of KOLVA: the three download tables with their companions as the
// data model shares them with the server (finder texts, attribute lists with the "_BY" quantity, operation lists,
// companion ids), and on a real package database the finders (both values of the two-value finder needed), "_BY"
// through its attribute id, one pull row per user for each root, and a round trip through a reopened file and
// through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "packages/kolva/PdvCommTerms.h"
#include "packages/kolva/PdvRappels.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"

namespace kolva::testing::commterms {
namespace {

using Terms = ZYR_KOLVAPDV_COMM_TERMS;
using Rappel = ZYR_KOLVAPDV_RAPPEL;
using Lines = ZYR_KOLVAPDV_COMMT_RAPPEL;
using objectlayer::generated::ObjectListPtr;

using metadata::entityOf;
using metadata::findQuery;
using metadata::parameterTypes;
using metadata::utf8;

platform::Decimal decimal(const char* value) {
    return platform::Decimal::fromString(value);
}

// Equality of value, not of digits: "24" matches a column that returns 24.00000000. Empty is never
// equal, so checks for NULL use the optional itself.
bool same(const std::optional<platform::Decimal>& value, const char* expected) {
    return value && value->compare(decimal(expected)) == std::partial_ordering::equivalent;
}

// A calendar day at noon in the device's calendar.
platform::Date day(int year, int month, int dayOfMonth) {
    // The calendar used is the GMT one, the same as in partsOf, so a day made here comes apart
    // into the same day. Noon keeps it twelve hours away from either neighbouring date.
    return platform::Calendar::gmt().date(year, month, dayOfMonth, 12, 0, 0).value();
}

// The counterpart of day(); both must stay on the same calendar, or the date checks below could be
// one day off.
platform::DateComponents partsOf(platform::Date date) {
    return platform::Calendar::gmt().components(date).value();
}

// Checks the generated SQL character by character, blanks included, together with the declared
// parameter types in binding order.
TEST(KolvaCommercialTermsMetadata, FinderTextsAndPullQueriesAreTheLiteralsOfTheModel) {
    // One finder with its full statement; the number of types has to match the number of question
    // marks in it.
    struct Case {
        const ZYRGeneratedClass& info;
        std::u16string_view name;
        std::u16string_view statement;
        std::vector<std::u16string_view> types;
    };
    // The column lists run through the whole table of each root: ten columns for the terms, seven
    // for the rappels, nine for the agreement lines. An attribute added to the model therefore
    // changes the statement here and the attribute rows in the next test.
    const Case cases[] = {
        {Terms::info(), u"findByID_PDV",
         u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\" FROM "
         u"\"kolva_1_0_pdv_comm_terms\" x WHERE x.\"a\" = ?",
         {u"string"}},
        {Rappel::info(), u"findByID_PDV",
         u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\" FROM \"kolva_1_0_pdv_rappel\" x WHERE x.\"a\" = ?",
         {u"string"}},
        {Lines::info(), u"findByID_PDV_AGR_COD",
         u"select  x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\" FROM "
         u"\"kolva_1_0_pdv_commt_rappel\" x WHERE x.\"a\" = ? AND x.\"b\" = ?",
         {u"string", u"string"}},
    };
    for (const Case& c : cases) {
        const ZYRGeneratedQuery* query = findQuery(c.info, c.name);
        // The query pointer is dereferenced below, so a finder that is not there must stop the
        // test here.
        ASSERT_TRUE(query) << utf8(c.info.className);
        // The stored text lacks the leading "select " and itself begins with a blank, which is why
        // the expected statements have two blanks after the word.
        EXPECT_EQ(u"select " + std::u16string(query->text), c.statement) << utf8(c.info.className);
        EXPECT_EQ(parameterTypes(*query), c.types) << utf8(c.info.className);
    }
    // This text is also kept without its "select", unlike findSubText below, which is a complete
    // statement.
    EXPECT_EQ(ZYR_KOLVAPDV_COMM_TERMS_pull_pq::info().findAllText,
              u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"kolva_1_0_pdv_comm_terms_pull_pq\" s");
    // Three placeholders for two values: the parameter is bound twice, because in SQL "= NULL"
    // never holds. With the value ALICE the first comparison decides; with NULL it yields unknown,
    // and the second branch finds the row whose column is NULL too.
    EXPECT_EQ(ZYR_KOLVAPDV_RAPPEL_pull_pq::info().findSubText,
              u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
              u"\"kolva_1_0_pdv_rappel_pull_pq\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? "
              u"or (s.\"SyncpUseridParam\" IS NULL AND CAST(? AS varchar(100)) IS NULL))");
}

// Checks the attributes twice over: one by one through their ids, then as complete ordered lists
// for each class.
TEST(KolvaCommercialTermsMetadata, AttributesKeepTheModelsNamesUnderscoreIncluded) {
    // Within a class the ids run on without gaps and the column letters follow the same order. In
    // the text rows the varchar size is four times the last number, as in varchar(40) with 10 and
    // varchar(320) with 80; rows of other types have -1 there. The order of the rows matters,
    // since the expected lists are built from it.
    const std::vector<metadata::ClassAttributeRow> rows = {
        {&Terms::info, {2232, u"ID_PDV", u"string", u"varchar(40)", u"a", 10}},
        {&Terms::info, {2233, u"CODMAT", u"string", u"varchar(40)", u"b", 10}},
        {&Terms::info, {2234, u"DESMAT", u"string?", u"varchar(160)", u"c", 40}},
        {&Terms::info, {2235, u"AMOUNT", u"decimal?", u"decimal(28,8)", u"d", -1}},
        {&Terms::info, {2236, u"UNIT", u"string?", u"varchar(40)", u"e", 10}},
        {&Terms::info, {2237, u"_BY", u"decimal?", u"decimal(28,8)", u"f", -1}},
        {&Terms::info, {2238, u"MAT_UNIT", u"string?", u"varchar(40)", u"g", 10}},
        {&Terms::info, {2239, u"DATE_INI", u"date", u"date", u"h", -1}},
        {&Terms::info, {2240, u"DATE_END", u"date", u"date", u"i", -1}},
        {&Terms::info, {2241, u"surrogateKey", u"long", u"decimal(20,0)", u"j", -1}},
        {&Rappel::info, {2854, u"ID_PDV", u"string", u"varchar(40)", u"a", 10}},
        {&Rappel::info, {2855, u"AGREEMENT_COD", u"string", u"varchar(40)", u"b", 10}},
        {&Rappel::info, {2856, u"DESAGR", u"string?", u"varchar(320)", u"c", 80}},
        {&Rappel::info, {2857, u"DATE_VALID_INI", u"date?", u"date", u"d", -1}},
        {&Rappel::info, {2858, u"DATE_VALID_END", u"date?", u"date", u"e", -1}},
        {&Rappel::info, {2859, u"PERIOD", u"string?", u"varchar(160)", u"f", 40}},
        {&Rappel::info, {2860, u"surrogateKey", u"long", u"decimal(20,0)", u"g", -1}},
        {&Lines::info, {2199, u"ID_PDV", u"string", u"varchar(40)", u"a", 10}},
        {&Lines::info, {2200, u"AGREEMENT_COD", u"string", u"varchar(40)", u"b", 10}},
        {&Lines::info, {2201, u"CODMAT", u"string", u"varchar(40)", u"c", 10}},
        {&Lines::info, {2202, u"DESMAT", u"string?", u"varchar(160)", u"d", 40}},
        {&Lines::info, {2203, u"AMOUNT", u"decimal?", u"decimal(28,8)", u"e", -1}},
        {&Lines::info, {2204, u"UNIT", u"string?", u"varchar(40)", u"f", 10}},
        {&Lines::info, {2205, u"_BY", u"decimal?", u"decimal(28,8)", u"g", -1}},
        {&Lines::info, {2206, u"MAT_UNIT", u"string?", u"varchar(40)", u"h", 10}},
        {&Lines::info, {2207, u"surrogateKey", u"long", u"decimal(20,0)", u"i", -1}},
    };
    metadata::expectAttributesById(rows);
    // Groups the names by the address of the class info, which works as long as info() returns the
    // same object on each call. The names are added in row order, so each list is the expected
    // metadata order.
    std::map<const ZYRGeneratedClass*, std::vector<std::u16string>> expectedOrder;
    for (const metadata::ClassAttributeRow& each : rows)
        expectedOrder[&each.info()].push_back(std::u16string(each.row.name));
    for (const auto& [info, names] : expectedOrder) {
        const auto attributes = entityOf(*info)->attributes();
        std::vector<std::u16string> actual;
        for (int32_t i = 0; i < attributes->size(); ++i)
            actual.push_back(
                std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i))->name().value_or(u""));
        // Comparing whole lists also catches an attribute that is in the metadata but has no row
        // above, which a lookup by id would not notice.
        EXPECT_EQ(actual, names) << utf8(info->className);
    }
}

// Goes through the rest of the metadata: operations, indexes, the companion entities of each root
// and the subscription structures.
TEST(KolvaCommercialTermsMetadata, OperationsIndexesAndCompanions) {
    // Turns each operation into one string of name, return type and, for static ones, a suffix, so
    // that a class can be compared in one go. For example, getSize becomes "getSize:int:static"
    // and refresh becomes "refresh:void".
    auto operations = [](const ZYRGeneratedClass& info) {
        std::vector<std::u16string> out;
        const auto list = entityOf(info)->operations();
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(list->item(i));
            // Operation ids count from one in list order: the item at index 2, _pk, must have id
            // 3. Inserting an operation in the middle would shift the ids after it.
            EXPECT_EQ(op->id(), i + 1);
            EXPECT_FALSE(op->isCreate() || op->isUpdate() || op->isDelete());
            out.push_back(op->name() + u":" + op->returnType()->toString() + (op->isStatic() ? u":static" : u""));
        }
        return out;
    };
    // The three classes have the same five operations in the same order, apart from the finder's
    // name and the class in the return types.
    EXPECT_EQ(operations(Terms::info()),
              (std::vector<std::u16string>{u"findByID_PDV:PDV_COMM_TERMS*:static", u"refresh:void", u"_pk:long?",
                                           u"findWithQuery:PDV_COMM_TERMS*:static", u"getSize:int:static"}));
    EXPECT_EQ(operations(Rappel::info()),
              (std::vector<std::u16string>{u"findByID_PDV:PDV_RAPPEL*:static", u"refresh:void", u"_pk:long?",
                                           u"findWithQuery:PDV_RAPPEL*:static", u"getSize:int:static"}));
    EXPECT_EQ(operations(Lines::info()),
              (std::vector<std::u16string>{u"findByID_PDV_AGR_COD:PDV_COMMT_RAPPEL*:static", u"refresh:void",
                                           u"_pk:long?", u"findWithQuery:PDV_COMMT_RAPPEL*:static",
                                           u"getSize:int:static"}));

    // Joins an index's name and its attributes with blanks, keeping the attribute order, which
    // matters for an index over two columns.
    auto indexes = [](const ZYRGeneratedClass& info) {
        std::vector<std::u16string> out;
        for (const auto& index : info.descriptor->indexes) {
            std::u16string each(index.name);
            for (const auto attribute : index.attributes)
                each += u" " + std::u16string(attribute);
            out.push_back(each);
        }
        return out;
    };
    EXPECT_EQ(indexes(Terms::info()), std::vector<std::u16string>{u"findByID_PDVIndex ID_PDV"});
    // The rappels are expected without any index, although they have a finder by ID_PDV just like
    // the terms.
    EXPECT_EQ(indexes(Rappel::info()), std::vector<std::u16string>{});
    EXPECT_EQ(indexes(Lines::info()), std::vector<std::u16string>{u"findByID_PDV_AGR_CODIndex ID_PDV AGREEMENT_COD"});

    // What is expected of one entity. The info is held as a function pointer and called in the
    // loop; an empty attribute list means that the attributes are not compared here.
    struct Companion {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view table;
        std::u16string_view group;
        std::vector<std::pair<std::u16string_view, int32_t>> attributes;  // metadata order
    };
    // Three entries for each family: the root in its synchronisation group, the pull-query entity
    // in "unsubscribe", and the local parameters with no group at all. The roots leave their
    // attributes empty because the test before this one covers them. The attributes stand in
    // metadata order, not by id: "id" comes last although its number is the lowest, and size_sp
    // comes before user_sp.
    const Companion companions[] = {
        {&Terms::info, 86, u"kolva_1_0_pdv_comm_terms", u"SyncGrpPdvVOQDW", {}},
        {&ZYR_KOLVAPDV_COMM_TERMS_pull_pq::info, 88, u"kolva_1_0_pdv_comm_terms_pull_pq", u"unsubscribe",
         {{u"username", 6738}, {u"remoteId", 6739}, {u"SyncpUseridParam", 6742}, {u"id", 6737}}},
        {&ZYR_KOLVAPDV_COMM_TERMSSynchronizationParameters::info, 201, u"co_kolva_1_0_pdv_comm_termssp", u"",
         {{u"SyncpUserid", 6725}, {u"SyncpUseridUserDefined", 6726}, {u"size_sp", 6728}, {u"user_sp", 6727}}},
        {&Rappel::info, 107, u"kolva_1_0_pdv_rappel", u"SyncGrpPdvVOQDW", {}},
        {&ZYR_KOLVAPDV_RAPPEL_pull_pq::info, 108, u"kolva_1_0_pdv_rappel_pull_pq", u"unsubscribe",
         {{u"username", 7071}, {u"remoteId", 7072}, {u"SyncpUseridParam", 7075}, {u"id", 7070}}},
        {&ZYR_KOLVAPDV_RAPPELSynchronizationParameters::info, 210, u"co_kolva_1_0_pdv_rappelsp", u"",
         {{u"SyncpUserid", 7058}, {u"SyncpUseridUserDefined", 7059}, {u"size_sp", 7061}, {u"user_sp", 7060}}},
        {&Lines::info, 83, u"kolva_1_0_pdv_commt_rappel", u"SyncGrpPdvVOQDW", {}},
        {&ZYR_KOLVAPDV_COMMT_RAPPEL_pull_pq::info, 84, u"kolva_1_0_pdv_commt_rappel_pull_pq", u"unsubscribe",
         {{u"username", 6701}, {u"remoteId", 6702}, {u"SyncpUseridParam", 6705}, {u"id", 6700}}},
        {&ZYR_KOLVAPDV_COMMT_RAPPELSynchronizationParameters::info, 200, u"co_kolva_1_0_pdv_commt_rappelsp", u"",
         {{u"SyncpUserid", 6688}, {u"SyncpUseridUserDefined", 6689}, {u"size_sp", 6691}, {u"user_sp", 6690}}},
    };
    for (const Companion& c : companions) {
        const auto entity = entityOf(c.info());
        EXPECT_EQ(entity->id(), c.id);
        EXPECT_EQ(entity->table(), c.table) << c.id;
        EXPECT_EQ(entity->synchronizationGroup(), c.group) << c.id;
        // These two flags are expected to be the same for all nine entities, roots included.
        EXPECT_TRUE(entity->isClientOnly()) << c.id;
        EXPECT_FALSE(entity->allowPending()) << c.id;
        if (c.attributes.empty())
            continue;
        const auto attributes = entity->attributes();
        // Guards the index into the expected list below, which runs by the size of the real one.
        ASSERT_EQ(attributes->size(), static_cast<int32_t>(c.attributes.size())) << c.id;
        for (int32_t i = 0; i < attributes->size(); ++i) {
            const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i));
            EXPECT_EQ(a->name().value_or(u""), c.attributes[i].first) << c.id;
            EXPECT_EQ(a->ident(), c.attributes[i].second) << c.id;
            // Picks SyncpUserid in the parameter entities and SyncpUseridParam in the pull
            // entities, since both begin alike, and leaves out SyncpUseridUserDefined. Both must
            // have the same width, as the value goes from one to the other.
            if (c.attributes[i].first.starts_with(u"SyncpUserid") && !c.attributes[i].first.ends_with(u"Defined")) {
                EXPECT_EQ(a->sqlType(), u"varchar(48)") << c.id;
            }
        }
    }
    // The subscription structures are not among the companions above; each has a single attribute
    // with an id of its own.
    const std::pair<std::shared_ptr<ZYRClassMetaDataRBS>, int32_t> subscriptions[] = {
        {ZYR_KOLVAPDV_COMM_TERMSSubscription::metaData(), 6723},
        {ZYR_KOLVAPDV_RAPPELSubscription::metaData(), 7056},
        {ZYR_KOLVAPDV_COMMT_RAPPELSubscription::metaData(), 6686}};
    for (const auto& [structure, id] : subscriptions) {
        ASSERT_EQ(structure->attributes()->size(), 1) << id;
        const auto parameter = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(structure->attributes()->item(0));
        EXPECT_EQ(parameter->ident(), id);
        EXPECT_EQ(parameter->name().value_or(u""), u"SyncpUserid");
        // Here the size is 12, against 48 for the same parameter in the stored entities above.
        EXPECT_EQ(parameter->sqlType(), u"varchar(12)") << id;
    }
}

// The helpers write rows with plain SQL, so the finders are checked against data that did not pass
// through the objects' own save. Values are pasted into the statement as they are, so text
// arguments must not contain a quote.
class KolvaCommercialTermsTest : public KolvaFixture {
  protected:
    // The two figures are inserted without quotes, so a caller can pass u"NULL" to get an empty
    // column; the dates are quoted and have to be real ones. The description comes from the
    // material: M1 gives "Material M1".
    void term(int64_t key, const std::u16string& pdv, const std::u16string& material, const std::u16string& amount,
              const std::u16string& by, const std::u16string& from, const std::u16string& to) {
        exec(u"insert into kolva_1_0_pdv_comm_terms (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\") "
             u"values ('" + pdv + u"','" + material + u"','Material " + material + u"'," + amount + u",'EUR'," + by +
             u",'CJ','" + from + u"','" + to + u"'," + family::number(key) + u")");
    }
    // The end date is always NULL and the start always 1 January 2026, which gives the tests a row
    // with one date present and one missing.
    void rappel(int64_t key, const std::u16string& pdv, const std::u16string& agreement) {
        exec(u"insert into kolva_1_0_pdv_rappel (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\") values ('" + pdv + u"','" +
             agreement + u"','Acuerdo " + agreement + u"','2026-01-01',NULL,'Anual'," + family::number(key) + u")");
    }
    // The amount is fixed at 1.5 and the description at NULL; only the quantity can be chosen,
    // again as bare SQL text, so NULL works.
    void line(int64_t key, const std::u16string& pdv, const std::u16string& agreement, const std::u16string& material,
              const std::u16string& by) {
        exec(u"insert into kolva_1_0_pdv_commt_rappel (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\") values ('" +
             pdv + u"','" + agreement + u"','" + material + u"',NULL,1.5,'EUR'," + by + u",'CJ'," +
             family::number(key) + u")");
    }
    // The finder statements have no ORDER BY, so the codes are sorted to make the comparison
    // independent of the row order. A null list gives an empty result. T needs a CODMAT, which the
    // terms and the lines have and the rappels do not.
    template <typename T>
    static std::vector<std::u16string> materials(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->CODMAT());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The rows overlap on purpose: AG1 exists at both points of sale and 0000100001 has two
// agreements, so a finder that ignored one of its values would return too many rows.
TEST_F(KolvaCommercialTermsTest, FindersMatchTheirValuesAndBothValuesOfTheAgreementLines) {
    term(1, u"0000100001", u"M1", u"12.5", u"24", u"2026-01-01", u"2026-12-31");
    term(2, u"0000100001", u"M2", u"NULL", u"NULL", u"2026-02-01", u"2026-02-28");
    term(3, u"0000100002", u"M3", u"1", u"1", u"2026-01-01", u"2026-01-31");
    rappel(11, u"0000100001", u"AG1");
    rappel(12, u"0000100001", u"AG2");
    rappel(13, u"0000100002", u"AG1");
    line(21, u"0000100001", u"AG1", u"M1", u"6");
    line(22, u"0000100001", u"AG1", u"M2", u"NULL");
    line(23, u"0000100001", u"AG2", u"M3", u"1");
    line(24, u"0000100002", u"AG1", u"M4", u"1");

    EXPECT_EQ(materials<Terms>(Terms::findByID_PDV(u"0000100001")), (std::vector<std::u16string>{u"M1", u"M2"}));
    // Two rows match, and with one skipped and at most five taken, one is left.
    EXPECT_EQ(Terms::findByID_PDV(u"0000100001", 1, 5)->size(), 1);
    EXPECT_EQ(Terms::findByID_PDV(u"0000199999")->size(), 0);
    // An empty value is an ordinary value that no row has; it must not act as "no filter" and
    // return everything.
    EXPECT_EQ(Terms::findByID_PDV(u"")->size(), 0);
    EXPECT_EQ(Rappel::findByID_PDV(u"0000100001")->size(), 2);
    EXPECT_EQ(Rappel::findByID_PDV(u"0000100003")->size(), 0);

    // The agreement's lines need both the point of sale and the agreement code, bound in this order.
    EXPECT_EQ(materials<Lines>(Lines::findByID_PDV_AGR_COD(u"0000100001", u"AG1")),
              (std::vector<std::u16string>{u"M1", u"M2"}));
    EXPECT_EQ(materials<Lines>(Lines::findByID_PDV_AGR_COD(u"0000100002", u"AG1")), std::vector<std::u16string>{u"M4"});
    // Both parameters are strings, so the compiler would accept them in the wrong order; only an
    // empty result shows that each is bound to its own column.
    EXPECT_EQ(Lines::findByID_PDV_AGR_COD(u"AG1", u"0000100001")->size(), 0) << "the values swapped";
    EXPECT_EQ(Lines::findByID_PDV_AGR_COD(u"0000100001", u"")->size(), 0);
    // Both values exist in the table, but not in the same row: 0000100002 has lines for AG1 alone.
    EXPECT_EQ(Lines::findByID_PDV_AGR_COD(u"0000100002", u"AG2")->size(), 0);

    // A term's values: two decimals, two dates, nil where the row holds NULL.
    const auto terms = Terms::findByID_PDV(u"0000100001");
    // The rows are told apart by their material, since their order is not fixed.
    for (int32_t i = 0; i < terms->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Terms>(terms->item(i));
        if (each->CODMAT() == u"M1") {
            EXPECT_TRUE(same(each->AMOUNT(), "12.5"));
            EXPECT_TRUE(same(each->BY_(), "24"));
            EXPECT_EQ(partsOf(each->DATE_END()).day, 31);
            EXPECT_EQ(partsOf(each->DATE_INI()).month, 1);
        } else {
            // M2 was inserted with NULL for both figures, which must come back as empty and not as
            // zero.
            EXPECT_FALSE(each->AMOUNT());
            EXPECT_FALSE(each->BY_());
        }
    }
    // The second point of sale has a single rappel, row 13, so its first item is known.
    const auto rappelRow = std::dynamic_pointer_cast<Rappel>(Rappel::findByID_PDV(u"0000100002")->item(0));
    EXPECT_TRUE(rappelRow->DATE_VALID_INI().has_value());
    EXPECT_FALSE(rappelRow->DATE_VALID_END().has_value());
}

// Reads and writes the quantity through the numeric attribute id alone, then checks the result
// through the accessor, the raw column and the text form. The accessor is BY_ while the model's
// name is _BY, so the id is what ties the two together.
TEST_F(KolvaCommercialTermsTest, TheUnderscoreQuantityIsServedByItsAttributeId) {
    term(1, u"0000100001", u"M1", u"12.5", u"24", u"2026-01-01", u"2026-12-31");
    line(21, u"0000100001", u"AG1", u"M1", u"6");
    const auto termRow = Terms::find(1);
    const auto lineRow = Lines::find(21);
    ASSERT_TRUE(termRow && lineRow);
    // 2237 and 2235 are the quantity and the amount of the terms, 2205 and 2203 those of the
    // lines. Reading both in each class would show two neighbouring figures that had been
    // exchanged; the 1.5 comes from the line helper.
    EXPECT_TRUE(same(termRow->getAttributeNullableDecimal(2237), "24"));
    EXPECT_TRUE(same(termRow->getAttributeNullableDecimal(2235), "12.5"));
    EXPECT_TRUE(same(lineRow->getAttributeNullableDecimal(2205), "6"));
    EXPECT_TRUE(same(lineRow->getAttributeNullableDecimal(2203), "1.5"));

    // Loading alone must not mark the row; without this check the next isDirty would prove nothing
    // about the setter.
    EXPECT_FALSE(termRow->isDirty());
    // The new value uses all eight decimal places, so rounding on the way to the file would show
    // in the raw column below.
    termRow->setAttributeNullableDecimal(2237, decimal("48.00000001"));
    EXPECT_TRUE(termRow->isDirty()) << "a changed value marks the row";
    EXPECT_TRUE(same(termRow->BY_(), "48.00000001"));
    termRow->save();
    // Clearing is a change like any other: it marks the row, and the save must write NULL instead
    // of skipping the column or writing zero.
    lineRow->setAttributeNullableDecimal(2205, std::nullopt);
    EXPECT_TRUE(lineRow->isDirty());
    lineRow->save();
    // Reads the columns with SQL, so the check does not lean on objects that may still hold the
    // values in memory. Each table has one row here, hence no condition.
    EXPECT_EQ(rows(u"select \"f\" from kolva_1_0_pdv_comm_terms", 1), std::vector<std::u16string>{u"48.00000001"});
    EXPECT_EQ(rows(u"select \"g\" from kolva_1_0_pdv_commt_rappel", 1), std::vector<std::u16string>{u"(null)"});
    // The text form uses the model's name with the leading underscore, not the accessor's.
    EXPECT_NE(termRow->toString().find(u"_BY = "), std::u16string::npos);
}

// Runs through three stages on one database: the pull rows, the reopening of the file, and the
// JSON lists made from the reopened rows.
TEST_F(KolvaCommercialTermsTest, OnePullRowPerUserForEachRootAndRowsSurviveReopeningAndJson) {
    // Set before the parameters are saved, as the pull rows below are expected to carry a user
    // name.
    db_->delegate()->setPersonalizationParameters(std::make_shared<FixedPersonalisation>());
    // The second round saves the same user and value again and has to end up on the existing pull
    // row. If it inserted instead, the query below would return "alice,ALICE" twice.
    for (int round = 0; round < 2; ++round) {
        const auto terms = Terms::getSynchronizationParameters();
        terms->setSyncpUserid(u"ALICE");
        terms->save();
        const auto rappels = Rappel::getSynchronizationParameters();
        rappels->setSyncpUserid(u"ALICE");
        rappels->save();
        const auto lines = Lines::getSynchronizationParameters();
        lines->setSyncpUserid(u"ALICE");
        lines->save();
    }
    for (const char16_t* table : {u"kolva_1_0_pdv_comm_terms_pull_pq", u"kolva_1_0_pdv_rappel_pull_pq",
                                  u"kolva_1_0_pdv_commt_rappel_pull_pq"})
        EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from " + std::u16string(table), 2),
                  (std::vector<std::u16string>{u"alice,ALICE"}))
            << utf8(table);

    term(1, u"0000100001", u"M1", u"12.5", u"24.12345678", u"2026-01-01", u"2026-12-31");
    rappel(11, u"0000100001", u"AG1");
    line(21, u"0000100001", u"AG1", u"M1", u"-0.00000001");
    // One term is made through the object, next to the one inserted with SQL. It sets the four
    // attributes that cannot be null (point of sale, material and both dates) and the quantity;
    // the key is not set by hand.
    const auto made = Terms::getInstance();
    made->setID_PDV(u"0000100001");
    made->setCODMAT(u"M9");
    made->setDATE_INI(day(2026, 3, 1));
    made->setDATE_END(day(2026, 3, 31));
    made->setBY_(decimal("7.5"));
    made->save();

    // From here on db_ is the reopened database, so the finders below read what was really written
    // to the file. Of the older object, made, only the key and its fields in memory are used
    // afterwards.
    db_ = family::reopenFile(*db_);

    const auto terms = Terms::findByID_PDV(u"0000100001");
    EXPECT_EQ(materials<Terms>(terms), (std::vector<std::u16string>{u"M1", u"M9"}));
    for (int32_t i = 0; i < terms->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Terms>(terms->item(i));
        if (each->CODMAT() == u"M1") {
            EXPECT_TRUE(same(each->BY_(), "24.12345678"));
            continue;
        }
        EXPECT_TRUE(same(each->BY_(), "7.5"));
        // The key given to the new term before the reopening must be the one stored in the file.
        EXPECT_EQ(each->surrogateKey(), made->surrogateKey());
        const auto start = partsOf(each->DATE_INI());
        const auto end = partsOf(each->DATE_END());
        // Start and end are in the same month, so the end's day is enough to tell them apart: 1
        // and 31 March.
        EXPECT_EQ(std::vector<int>({start.year, start.month, start.day, end.day}),
                  (std::vector<int>{2026, 3, 1, 31}));
    }
    ASSERT_EQ(Rappel::findByID_PDV(u"0000100001")->size(), 1);
    const auto lines = Lines::findByID_PDV_AGR_COD(u"0000100001", u"AG1");
    ASSERT_EQ(lines->size(), 1);
    EXPECT_TRUE(same(std::dynamic_pointer_cast<Lines>(lines->item(0))->BY_(), "-0.00000001"));

    // The JSON form carries the quantity under its model name, and reads back.
    const auto json = Terms::toJSONList(terms);
    const auto first = json->getObject(0);
    ASSERT_TRUE(first);
    // Both spellings are checked, because an accessor name that slipped into the JSON would not be
    // recognised by a reader that goes by the model.
    EXPECT_TRUE(first->containsKey(u"_BY")) << utf8(json->toString());
    EXPECT_FALSE(first->containsKey(u"BY_")) << utf8(json->toString());
    const auto copies = Terms::fromJSONList(json);
    EXPECT_EQ(materials<Terms>(copies), materials<Terms>(terms));
    // Copies and originals are compared index by index, so the JSON list has to keep the order of
    // the rows as well as their values.
    for (int32_t i = 0; i < copies->size(); ++i) {
        const auto copy = std::dynamic_pointer_cast<Terms>(copies->item(i));
        const auto original = std::dynamic_pointer_cast<Terms>(terms->item(i));
        // Presence is compared first, so a quantity lost on the way fails here; the comparison
        // after it then needs both values.
        EXPECT_EQ(copy->BY_().has_value(), original->BY_().has_value());
        if (copy->BY_() && original->BY_()) {
            EXPECT_EQ(copy->BY_()->compare(*original->BY_()), std::partial_ordering::equivalent);
        }
        EXPECT_EQ(copy->DATE_END(), original->DATE_END());
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
    }
    // The same round trip for the lines, with the smallest negative quantity: -0.00000001 would
    // turn into zero or change its sign if the JSON form rounded it.
    const auto lineCopies = Lines::fromJSONList(Lines::toJSONList(lines));
    ASSERT_EQ(lineCopies->size(), 1);
    EXPECT_TRUE(same(std::dynamic_pointer_cast<Lines>(lineCopies->item(0))->BY_(), "-0.00000001"));
}

}  // namespace
}  // namespace kolva::testing::commterms
