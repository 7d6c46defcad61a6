// The generated commercial condition of a point of sale: its metadata as the data model shares it with the server
// (finder texts, attributes, the seventeen operations), and on a real package database the active and inactive
// lists by end date and status, the recorded and default operations with their records and refusals, the three
// cases of the default delete, a recording that fails with something other than a persistence error, the parent
// link, and a round trip through a reopened file and through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/PdvCommCond.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"

namespace kolva::testing::commcond {
namespace {

using family::errorCodeOf;
using family::number;
using family::sorted;

using Cond = ZYR_KOLVAPDV_COMM_COND;
using Pdv = ZYR_KOLVAPDV;

// The record expected in cvp_operation_header, compared as a whole string, so key order and
// spacing count. The parameters are empty because the tests run these operations without passing
// any.
constexpr const char16_t* kAddRecord = u"{\"cvp_name\":\"ADD_PDV_COMM_COND\",\"cvp_params\":{}}";
// The operation's name is spelled here exactly as in the list of operations of the metadata test;
// the record repeats it letter for letter.
constexpr const char16_t* kInvalidateRecord = u"{\"cvp_name\":\"INVALIDAETE_PDV_COMM_COND\",\"cvp_params\":{}}";

// A macro and not a constant, because the expected finder texts are joined from adjacent literals
// at compile time. The list starts with a blank and has no select keyword. Of the operation values
// it names only the lengths, and the short column names skip "k".
#define COND_SELECT                                                                                              \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"pending\"," \
    u"x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"n\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","          \
    u"x.\"cvpOperationLobs_length\""
// A row passes when it is pending, or when no row of the _os table has the same "n". If key 51 is
// in that table, its row with pending 0 is dropped and its row with pending 1 stays, so a changed
// condition is listed in its changed state only.
#define COND_FILTER                                                                                            \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"n\" from \"kolva_1_0_pdv_comm_cond_os\" x_os where " \
    u"x_os.\"n\" = x.\"n\"))))"

// Used for failure messages; text that cannot be converted shows as "?" and does not disturb the
// check being reported.
std::string text(std::u16string_view value) {
    return platform::utf16ToUtf8(std::u16string(value)).value_or("?");
}

// The cast yields null if the metadata is of another type. The tests use the result directly, so
// it must be given the info of an entity.
std::shared_ptr<ZYREntityMetaDataRBS> entityOf(const ZYRGeneratedClass& info) {
    return std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(objectlayer::generated::metaData(info));
}

// Dates are built in GMT, which keeps the expected days independent of the time zone of the
// machine running the tests.
platform::Date at(int year, int month, int day, int hour, int minute) {
    return platform::Calendar::gmt().date(year, month, day, hour, minute, 0).value();
}

// The counterpart of at(), in the same calendar: the parts of at(2026, 3, 14, 23, 59) have day 14
// wherever the test runs.
platform::DateComponents partsOf(platform::Date date) {
    return platform::Calendar::gmt().components(date).value();
}

// A nullable key as text, "(nil)" for none.
std::u16string keyText(const platform::ObjectPtr& key) {
    return key ? key->description() : u"(nil)";
}

// Decimals are compared by value and not as text, so 100 and 100.00000000 count as equal. A
// missing value is never the same as an expected one.
bool same(const std::optional<platform::Decimal>& value, const char* expected) {
    return value && value->compare(platform::Decimal::fromString(expected)) == std::partial_ordering::equivalent;
}

TEST(KolvaCommercialConditionMetadata, FinderTextsAreTheLiteralsOfTheModel) {
    struct Case {
        std::u16string_view name;
        std::u16string_view text;
        std::vector<std::u16string_view> types;
    };
    const Case cases[] = {
        {u"findActiveCondByPdv",
         COND_SELECT u" FROM \"kolva_1_0_pdv_comm_cond\" x WHERE " COND_FILTER
                     u" and ( x.\"a\" = ? AND ( x.\"f\" >= ? OR x.\"m\" = 'F' ))",
         {u"string", u"date"}},
        {u"findInactiveCondByPdv",
         COND_SELECT u" FROM \"kolva_1_0_pdv_comm_cond\" x WHERE " COND_FILTER
                     u" and ( x.\"a\" = ? AND x.\"f\" < ? AND x.\"m\" <> 'F')",
         {u"string", u"date"}},
        {u"getPDVCOMMCONDs_for_PDV",
         COND_SELECT u" from \"kolva_1_0_pdv_comm_cond\" x where " COND_FILTER u" and ( x.\"PDV1FK\"=?)", {u"long?"}},
    };
    // This has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(Cond::info().queries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ZYRGeneratedQuery& query = Cond::info().queries[i];
        EXPECT_EQ(query.name, cases[i].name);
        // The comparison is literal down to blanks and letter case: the two hand-named finders use
        // FROM and WHERE, the relationship finder from and where.
        EXPECT_EQ(query.text, cases[i].text) << text(cases[i].name);
        // The types are copied into a vector because std::span has no equality operator.
        EXPECT_EQ(std::vector<std::u16string_view>(query.parameterTypes.begin(), query.parameterTypes.end()),
                  cases[i].types)
            << text(cases[i].name);
    }
    EXPECT_EQ(Cond::info().findAllText, COND_SELECT u" FROM \"kolva_1_0_pdv_comm_cond\" x where " COND_FILTER);
}

TEST(KolvaCommercialConditionMetadata, AttributesAndTheSeventeenOperationsInModelOrder) {
    // Rows hold id, name, type, column type, column and length. A string column is declared four
    // times as wide as its length, so 255 characters give varchar(1020). Model order is not id
    // order: 4723, the surrogate key, is absent between 4722 and 4724 and comes in a later block.
    const std::vector<metadata::AttributeRow> rows = metadata::joinRows({
        {{4711, u"PDV_KEY", u"string", u"varchar(40)", u"a", 10},
         {4712, u"PRODUCT_ID", u"string", u"varchar(160)", u"b", 40},
         {4713, u"COMMENTS", u"string?", u"varchar(1020)", u"c", 255},
         {4714, u"DISCOUNT_TYPE", u"string", u"varchar(8)", u"d", 2},
         {4715, u"DATE_INI", u"date", u"date", u"e", -1},
         {4716, u"DATE_FIN", u"date?", u"date", u"f", -1},
         {4717, u"DISCOUNT", u"decimal?", u"decimal(28,8)", u"g", -1},
         {4718, u"DISCOUNT_UNIT", u"string?", u"varchar(12)", u"h", 3},
         {4719, u"TRESHOLD", u"decimal?", u"decimal(28,8)", u"i", -1},
         {4720, u"ORDER_CUANT", u"decimal?", u"decimal(28,8)", u"j", -1},
         {4721, u"ORDER_UNIT", u"string?", u"varchar(12)", u"l", 3},
         {4722, u"STATUS", u"string?", u"varchar(4)", u"m", 1},
         {4724, u"PDV1", u"PDV", u"LONG VARCHAR", std::nullopt, -1}},
        metadata::replicationRows(),
        metadata::operationRows(11591, 11592),
        {{11616, u"PDV1FK", u"long?", u"decimal(20,0)", u"PDV1FK", -1},
         {11620, u"PDV1Valid", u"boolean", u"tinyint", u"none", -1},
         {4723, u"surrogateKey", u"long", u"decimal(20,0)", u"n", -1}},
        metadata::counterRows(),
        metadata::operationLengthRows(15919, 15920),
    });
    const auto entity = entityOf(Cond::info());
    EXPECT_EQ(entity->id(), 85);
    EXPECT_EQ(entity->table(), u"kolva_1_0_pdv_comm_cond");
    EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpPdvData");
    EXPECT_TRUE(entity->allowPending());
    EXPECT_FALSE(entity->isClientOnly());
    metadata::expectAttributeList(Cond::info(), rows);
    // PDV1 is listed among the attributes, but its metadata object must be of the relationship
    // type; otherwise the cast gives null and the next check ends the test.
    const auto relationship =
        std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entity->getAttribute(std::u16string(u"PDV1")));
    ASSERT_TRUE(relationship);
    EXPECT_EQ(relationship->inverseEntity(), u"PDV");
    EXPECT_EQ(relationship->inverseAttribute(), u"PDVCOMMCONDs");
    EXPECT_EQ(relationship->fkAttribute(), u"PDV1FK");
    // A missing cascade and the literal text "none" are both accepted here.
    EXPECT_EQ(relationship->cascadeString().value_or(u"none"), u"none");
    ASSERT_TRUE(relationship->foreignKey());
    // The same id as in the PDV1FK row above, which ties the relationship to that attribute.
    EXPECT_EQ(relationship->foreignKey()->ident(), 11616);

    struct Op {
        std::u16string_view name;
        std::u16string_view returns;
        std::u16string_view flags;  // s static, c create, u update, d delete
    };
    const Op ops[] = {
        {u"findActiveCondByPdv", u"PDV_COMM_COND*", u"s"},
        {u"findInactiveCondByPdv", u"PDV_COMM_COND*", u"s"},
        {u"LOAD_PDV_COMM_COND", u"void", u"c"},
        {u"ADD_PDV_COMM_COND", u"void", u"c"},
        {u"UPDATE_PDV_COMM_COND", u"void", u"u"},
        {u"INVALIDAETE_PDV_COMM_COND", u"void", u"u"},
        {u"DELETE_PDV_COMM_COND", u"void", u"d"},
        {u"getPDVCOMMCONDs_for_PDV", u"PDV_COMM_COND*", u"s"},
        {u"refresh", u"void", u""},
        {u"_pk", u"long?", u""},
        {u"submitPending", u"void", u""},
        {u"cancelPending", u"void", u""},
        {u"submitPendingOperations", u"void", u"s"},
        {u"cancelPendingOperations", u"void", u"s"},
        {u"save", u"void", u""},
        {u"findWithQuery", u"PDV_COMM_COND*", u"s"},
        {u"getSize", u"int", u"s"},
    };
    const auto operations = entity->operations();
    ASSERT_EQ(operations->size(), 17);
    for (int32_t i = 0; i < operations->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(operations->item(i));
        // The letters are appended in the fixed order s, c, u, d, so an expected value with
        // several flags has to use this order too. An empty text stands for an instance operation
        // that changes no row by itself according to its metadata.
        std::u16string flags;
        if (op->isStatic())
            flags += u's';
        if (op->isCreate())
            flags += u'c';
        if (op->isUpdate())
            flags += u'u';
        if (op->isDelete())
            flags += u'd';
        // Operation ids count from 1 in list order, so inserting an operation shifts the ids of
        // those behind it.
        EXPECT_EQ(op->id(), i + 1);
        EXPECT_EQ(op->name(), ops[i].name) << i;
        EXPECT_EQ(op->returnType()->toString(), ops[i].returns) << text(ops[i].name);
        EXPECT_EQ(flags, ops[i].flags) << text(ops[i].name);
    }
}

// A condition whose record cannot be written for a reason outside the persistence errors.
class ForeignFailure final : public ZYRGeneratedEntityRBS {
  protected:
    // Throwing here makes an operation fail at the moment its record is to be written, after it
    // has begun and before it can complete. The rollback test needs exactly this point.
    void writeOperationRecord(const std::u16string&) override { throw std::runtime_error("disk gone"); }
};

// Starting rows are inserted with SQL, past the entity classes, so that they look downloaded and
// not created on the device. Changes are then made through the entities, and the results are read
// back with SQL.
class KolvaCommercialConditionTest : public KolvaFixture {
  protected:
    void pdv(int64_t key, const std::u16string& code) {
        // Column "i" takes the surrogate key and "a" the code. The code is put between quotes as
        // it is, so it must not contain one itself.
        exec(u"insert into kolva_1_0_pdv (\"a\",\"b\",\"c\",\"d\",\"e\",\"i\",\"pending\",\"_pc\",\"_rp\",\"_rf\","
             u"\"_rc\",\"_ds\") values ('" + code + u"','ALICE','GC01','Ana','Ruiz'," + number(key) +
             u",0,'N',0,0,0,0)");
    }
    // A downloaded condition; `end` and `status` are SQL literals (NULL for none).
    void condition(int64_t key, const std::u16string& pdv, int64_t parent, const std::u16string& product,
                   const std::u16string& end, const std::u16string& status) {
        // The code in "a" and the parent key in "PDV1FK" are set independently, which lets a test
        // build a condition whose code and parent disagree. Pending 0 with change 'N' is the
        // downloaded state that state() later shows as "SERVER,N,(null)".
        exec(u"insert into kolva_1_0_pdv_comm_cond (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"m\",\"PDV1FK\",\"n\","
             u"\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" + pdv + u"','" + product +
             u"','nota','01','2026-01-01'," + end + u",12.5," + status + u"," + number(parent) + u"," + number(key) +
             u",0,'N',0,0,0,0)");
    }
    // The rows of a condition, downloaded state first: product, pending change, record.
    std::vector<std::u16string> state(int64_t key) {
        // Each row comes back as one comma-joined text with "(null)" for SQL null. Sorting by
        // "pending" puts the downloaded row, 0, before the pending one, 1.
        return rows(u"select \"b\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_comm_cond where \"n\" = " +
                        number(key) + u" order by \"pending\"",
                    3);
    }
    // The number is returned as text, hence the comparisons with u"0" and u"1".
    std::u16string count(const std::u16string& table) { return column(u"select count(*) from " + table).at(0); }
    // Builds a condition in memory; nothing is stored until an operation is called on it. PDV_KEY
    // is not set here because setPDV1 copies it from the parent. Some values sit at a limit: 255
    // characters fill COMMENTS, and 0.00000001 is the smallest step of decimal(28,8).
    std::shared_ptr<Cond> made(const std::shared_ptr<Pdv>& parent, const std::u16string& product) {
        const auto object = Cond::getInstance();
        object->setPDV1(parent);
        object->setPRODUCT_ID(product);
        object->setDISCOUNT_TYPE(u"01");
        object->setDATE_INI(at(2026, 3, 1, 9, 0));
        object->setDATE_FIN(at(2026, 12, 31, 9, 0));
        object->setDISCOUNT(platform::Decimal::fromString("3.25"));
        object->setTRESHOLD(platform::Decimal::fromString("100"));
        object->setORDER_CUANT(platform::Decimal::fromString("0.00000001"));
        object->setSTATUS(u"A");
        object->setCOMMENTS(std::u16string(255, u'x'));
        return object;
    }
    // Sorting makes the comparison independent of the order in which a finder returns its rows; a
    // null list gives an empty result.
    static std::vector<std::u16string> products(const objectlayer::generated::ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<Cond>(list->item(i))->PRODUCT_ID());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(KolvaCommercialConditionTest, ActiveAndInactiveByEndDateAndStatus) {
    // The application asks with the current date and time; the finder binds its day (in GMT, the calendar in which
    // the object layer writes date attributes), so the condition ending today is still active at any hour.
    const platform::Date now = at(2026, 3, 15, 17, 45);
    struct Row {
        const char16_t* end;
        const char16_t* status;
        bool active;
        bool inactive;
    };
    // The odd rows follow from SQL's null logic. End 2026-03-14 with a null status is in neither
    // list: the date fails the active test, and NULL <> 'F' is unknown in the inactive one. A null
    // end with 'F' is active, since unknown OR true is true; a null end with 'A' is in neither.
    const Row table[] = {
        {u"'2026-03-14'", u"'F'", true, false},  {u"'2026-03-14'", u"'A'", false, true},
        {u"'2026-03-14'", u"NULL", false, false}, {u"'2026-03-15'", u"'F'", true, false},
        {u"'2026-03-15'", u"'A'", true, false},   {u"'2026-03-15'", u"NULL", true, false},
        {u"'2026-03-16'", u"'F'", true, false},   {u"'2026-03-16'", u"'A'", true, false},
        {u"'2026-03-16'", u"NULL", true, false},  {u"NULL", u"'F'", true, false},
        {u"NULL", u"'A'", false, false},          {u"NULL", u"NULL", false, false},
    };
    pdv(1, u"0000100001");
    std::vector<std::u16string> active;
    std::vector<std::u16string> inactive;
    int64_t key = 0;
    for (const Row& row : table) {
        // The label is made from the SQL literals themselves, and their quotes are removed because
        // condition() puts the label between quotes again: '2026-03-14' and 'F' give 2026-03-14/F.
        std::u16string product = std::u16string(row.end) + u"/" + row.status;
        std::erase(product, u'\'');
        condition(++key, u"0000100001", 1, product, row.end, row.status);
        if (row.active)
            active.push_back(product);
        if (row.inactive)
            inactive.push_back(product);
    }
    // These two have another code but the same parent key 1. The finders by code must leave them
    // out, while the lookups by parent must include them, which gives 12 + 2 = 14 children.
    condition(++key, u"0000100002", 1, u"other point of sale", u"'2026-03-16'", u"'F'");
    condition(++key, u"0000100002", 1, u"other point of sale, ended", u"'2026-03-14'", u"'A'");
    EXPECT_EQ(products(Cond::findActiveCondByPdv(u"0000100001", now)), sorted(active));
    EXPECT_EQ(products(Cond::findInactiveCondByPdv(u"0000100001", now)), sorted(inactive));
    for (const auto& [moment, endingToday] :
         {std::pair{at(2026, 3, 15, 0, 0), true}, std::pair{at(2026, 3, 15, 23, 59), true},
          std::pair{at(2026, 3, 16, 0, 0), false}}) {
        const auto list = products(Cond::findActiveCondByPdv(u"0000100001", moment));
        // The row ending on the 15th with status A is counted because it depends on the date
        // alone; the one with status F would stay active on the 16th too.
        EXPECT_EQ(std::count(list.begin(), list.end(), u"2026-03-15/A"), endingToday ? 1 : 0)
            << partsOf(moment).day << " " << partsOf(moment).hour;
    }
    // Eight of the twelve rows are active, so there are enough left for the call to return three.
    EXPECT_EQ(Cond::findActiveCondByPdv(u"0000100001", now, 2, 3)->size(), 3);
    EXPECT_EQ(Cond::findActiveCondByPdv(u"0000199999", now)->size(), 0);
    EXPECT_EQ(Cond::findActiveCondByPdv(u"", now)->size(), 0);
    EXPECT_EQ(Cond::findAll()->size(), static_cast<int32_t>(std::size(table)) + 2);
    EXPECT_EQ(Cond::getPDVCOMMCONDs_for_PDV(platform::box(int64_t{1}))->size(), static_cast<int32_t>(key));
    EXPECT_EQ(Cond::getPDVCOMMCONDs_for_PDV(nullptr)->size(), 0) << "a nil parent key matches no row";
    // From the point of sale's side, with the back-reference set and the point of sale left clean.
    const auto parent = Pdv::find(1);
    // The children are found by parent key and not by code, so the two conditions of the other
    // code are among them.
    const auto children = parent->PDVCOMMCONDs();
    EXPECT_EQ(children->size(), static_cast<int32_t>(key));
    EXPECT_EQ(std::dynamic_pointer_cast<Cond>(children->item(0))->PDV1Entity(), parent);
    EXPECT_FALSE(parent->isDirty());
}

TEST_F(KolvaCommercialConditionTest, RecordedOperationsKeepTheirRecordAndDefaultsLeaveNone) {
    pdv(1, u"0000100001");
    const auto parent = Pdv::find(1);

    const auto added = made(parent, u"ADDED");
    added->ADD_PDV_COMM_COND();
    EXPECT_EQ(added->getLastOperation(), u"ADD_PDV_COMM_COND");
    // One row only: a condition created on the device has no downloaded state beside it.
    EXPECT_EQ(state(added->surrogateKey()), (std::vector<std::u16string>{u"ADDED,C," + std::u16string(kAddRecord)}));
    // Neither the default update nor the recorded one passes the record of the creation.
    const auto pendingAdd = state(added->surrogateKey());
    // The two operations run through the same checks, one that leaves no record and one that does.
    // What counts is the record already stored, so both have to be refused.
    for (const auto& entry : std::vector<std::pair<const char*, std::function<void(Cond&)>>>{
             {"UPDATE_PDV_COMM_COND", [](Cond& c) { c.UPDATE_PDV_COMM_COND(); }},
             {"INVALIDAETE_PDV_COMM_COND", [](Cond& c) { c.INVALIDAETE_PDV_COMM_COND(); }}}) {
        const char* name = entry.first;
        const auto& run = entry.second;
        // The condition is read anew in each round, so the product changed on the object of a
        // refused attempt does not carry over into the next.
        const auto again = Cond::find(added->surrogateKey());
        again->setPRODUCT_ID(u"CHANGED");
        EXPECT_EQ(errorCodeOf([&] { run(*again); }), 3212) << name;
        EXPECT_EQ(state(added->surrogateKey()), pendingAdd) << name << ": the row is unchanged";
        EXPECT_EQ(Cond::find(added->surrogateKey())->getLastOperation(), u"ADD_PDV_COMM_COND") << name;
    }

    const auto loaded = made(parent, u"LOADED");
    loaded->LOAD_PDV_COMM_COND();
    // A default create leaves no record, so the last operation is reported by its kind, "create",
    // and not by the name of the method called.
    EXPECT_EQ(loaded->getLastOperation(), u"create");
    EXPECT_EQ(state(loaded->surrogateKey()), (std::vector<std::u16string>{u"LOADED,C,(null)"}));

    condition(50, u"0000100001", 1, u"SERVER", u"'2026-06-30'", u"'A'");
    const auto updated = Cond::find(50);
    // A downloaded condition without a pending change has an empty last operation; the update
    // below turns it into "update".
    EXPECT_EQ(updated->getLastOperation(), u"");
    updated->setDISCOUNT(platform::Decimal::fromString("0"));
    updated->UPDATE_PDV_COMM_COND();
    EXPECT_EQ(updated->getLastOperation(), u"update");
    // The downloaded row stays as it was beside the pending one, so the server's state is still
    // there while the change waits.
    EXPECT_EQ(state(50), (std::vector<std::u16string>{u"SERVER,N,(null)", u"SERVER,U,(null)"}));

    condition(51, u"0000100001", 1, u"ENDED", u"'2026-06-30'", u"'A'");
    const auto invalidated = Cond::find(51);
    invalidated->setDATE_FIN(at(2026, 3, 14, 10, 0));
    invalidated->INVALIDAETE_PDV_COMM_COND();
    EXPECT_EQ(invalidated->getLastOperation(), u"INVALIDAETE_PDV_COMM_COND");
    invalidated->INVALIDAETE_PDV_COMM_COND();  // the same recorded operation again is accepted
    // Calling the operation twice leaves a single pending row with a single record, not one per
    // call.
    EXPECT_EQ(state(51), (std::vector<std::u16string>{u"ENDED,N,(null)", u"ENDED,U," + std::u16string(kInvalidateRecord)}));
    const auto pendingInvalidate = state(51);
    // This is the refusal seen after a creation, now for a recorded update: a default update may
    // not replace the stored record, and the pending row keeps its product.
    const auto reread = Cond::find(51);
    reread->setPRODUCT_ID(u"CHANGED");
    EXPECT_EQ(errorCodeOf([&] { reread->UPDATE_PDV_COMM_COND(); }), 3212);
    EXPECT_EQ(state(51), pendingInvalidate);
    // The search has something to find: the rows ADDED and ENDED both hold a record with cvp_name
    // at this point.
    const auto json = Cond::toJSONList(Cond::findAll())->toString();
    EXPECT_EQ(json.find(u"cvp_name"), std::u16string::npos) << "the large values are not carried in JSON: "
                                                             << text(json);
}

TEST_F(KolvaCommercialConditionTest, TheDefaultDeleteFlagsCancelsOrRecordsAPendingDelete) {
    pdv(1, u"0000100001");
    const auto parent = Pdv::find(1);
    // Never saved: only flagged.
    const auto unsaved = made(parent, u"UNSAVED");
    // Deleting a condition that was never stored changes only its flags, deleted set and new
    // cleared, and writes no row.
    unsaved->DELETE_PDV_COMM_COND();
    EXPECT_TRUE(unsaved->isDeleted());
    EXPECT_FALSE(unsaved->isNew());
    EXPECT_EQ(count(u"kolva_1_0_pdv_comm_cond"), u"0");

    // Added and not submitted since: the creation is withdrawn.
    const auto added = made(parent, u"ADDED");
    added->ADD_PDV_COMM_COND();
    // The delete runs on a freshly read object, so the decision to withdraw the creation rests on
    // the stored row and not on flags left in the object that made it.
    Cond::find(added->surrogateKey())->DELETE_PDV_COMM_COND();
    EXPECT_EQ(count(u"kolva_1_0_pdv_comm_cond"), u"0") << "the creation is cancelled";

    // Added and submitted: a pending delete without a record.
    const auto submitted = made(parent, u"SUBMITTED");
    submitted->ADD_PDV_COMM_COND();
    // This puts the row in the state after a submit by making "_rp" equal to "_rc". The creation
    // can then no longer just be withdrawn, and the delete has to be kept. No where clause is
    // needed, as the table was empty before this condition was added.
    exec(u"update kolva_1_0_pdv_comm_cond set \"_rp\" = \"_rc\"");
    Cond::find(submitted->surrogateKey())->DELETE_PDV_COMM_COND();
    // The pending row now holds D and no record, so the record written by the earlier
    // ADD_PDV_COMM_COND is gone from it too.
    EXPECT_EQ(rows(u"select \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_comm_cond where \"pending\" = 1", 2),
              (std::vector<std::u16string>{u"D,(null)"}));

    // Downloaded: a pending delete beside the downloaded state.
    condition(60, u"0000100001", 1, u"SERVER", u"'2026-06-30'", u"'A'");
    const auto downloaded = Cond::find(60);
    downloaded->DELETE_PDV_COMM_COND();
    EXPECT_EQ(downloaded->getLastOperation(), u"delete");
    // Unlike the withdrawn creation, a downloaded condition keeps its row with N and gets a second
    // one with D.
    EXPECT_EQ(state(60), (std::vector<std::u16string>{u"SERVER,N,(null)", u"SERVER,D,(null)"}));
}

TEST_F(KolvaCommercialConditionTest, ARecordingThatFailsOtherwiseRollsBackAndUnknownKindsWriteNothing) {
    pdv(1, u"0000100001");
    condition(70, u"0000100001", 1, u"SERVER", u"'2026-06-30'", u"'A'");
    const auto before = state(70);
    struct Case {
        const char* name;
        bool downloaded;
        std::u16string_view operation;
        int32_t kind;
    };
    // One case starts from nothing and the other from a stored row, so the rollback is checked
    // both for an inserted row and for a changed one.
    const Case cases[] = {
        {"recorded create of a new condition", false, u"ADD_PDV_COMM_COND", ZYRGeneratedEntityRBS::kOpCreate},
        {"recorded update of a downloaded one", true, u"INVALIDAETE_PDV_COMM_COND", ZYRGeneratedEntityRBS::kOpUpdate},
    };
    for (const Case& c : cases) {
        // The object is made directly so that the overriding class is used, then given the real
        // condition's info. It is not a Cond, which is why its attributes are set by id below and
        // not with the named setters.
        const auto object = std::make_shared<ForeignFailure>();
        object->initGenerated(Cond::info());
        if (c.downloaded) {
            // Copying the attributes alone does not make the object count as stored; the two flags
            // are cleared so that it looks like an unchanged condition read from the database.
            object->copyAll(*Cond::find(70));
            object->setIsNew(false);
            object->setIsDirty(false);
        } else {
            object->setAttributeString(Cond::kIdPDV_KEY, u"0000100001");
            object->setAttributeString(Cond::kIdPRODUCT_ID, u"NEW");
            object->setAttributeString(Cond::kIdDISCOUNT_TYPE, u"01");
            object->setAttributeDate(Cond::kIdDATE_INI, at(2026, 3, 1, 9, 0));
        }
        // The foreign exception must reach the caller with its own type and not be swallowed or
        // replaced on the way through the rollback.
        EXPECT_THROW(object->namedOperation(c.operation, nullptr, c.kind), std::runtime_error) << c.name;
        EXPECT_EQ(state(70), before) << c.name;
        // The one row is the downloaded condition 70, which is present in both cases.
        EXPECT_EQ(count(u"kolva_1_0_pdv_comm_cond"), u"1") << c.name << ": no row was added";
        EXPECT_EQ(count(u"kolva_1_0_pdv_comm_cond_os"), u"0") << c.name;
        // The object has to be restored along with the database: it is not pending, and a new
        // condition is still new, so it does not claim a row that was rolled back.
        EXPECT_FALSE(object->pending()) << c.name;
        EXPECT_EQ(object->isNew(), !c.downloaded) << c.name;
    }
    // A kind that names no change is refused before anything is written.
    const auto downloaded = Cond::find(70);
    // The exception is caught by hand because its name is checked too. Returning without an
    // exception reaches ADD_FAILURE, so a kind that is accepted cannot pass unnoticed.
    for (const int32_t kind : {3, -1}) {
        try {
            downloaded->invokeOperationWithParametersWithOp(u"ADD_PDV_COMM_COND", ZYRJsonObject::getInstance(), kind);
            ADD_FAILURE() << kind << " must be refused";
        } catch (const platform::Exception& error) {
            EXPECT_EQ(error.name(), u"InvalidArgumentException");
        }
    }
    EXPECT_EQ(state(70), before);
    EXPECT_FALSE(downloaded->pending());
}

TEST_F(KolvaCommercialConditionTest, TheParentLinkCopiesTheKeyMarksTheParentAndLoadsOncePerValidity) {
    pdv(1, u"0000100001");
    pdv(2, u"0000100002");
    auto first = Pdv::find(1);
    const auto second = Pdv::find(2);

    const auto child = Cond::getInstance();
    // Setting the parent fills three things in the child: the code, the foreign key and the
    // validity flag. The two setters differ in their effect on the parent: this one marks it
    // dirty, setPDV1Entity does not.
    child->setPDV1(first);
    EXPECT_EQ(child->PDV_KEY(), u"0000100001");
    EXPECT_EQ(keyText(child->PDV1FK()), u"1");
    EXPECT_TRUE(child->PDV1Valid());
    EXPECT_TRUE(first->isDirty()) << "setPDV1 marks the point of sale";
    child->setPDV1Entity(second);
    EXPECT_EQ(child->PDV_KEY(), u"0000100002");
    EXPECT_FALSE(second->isDirty()) << "setPDV1Entity leaves it clean";
    EXPECT_TRUE(child->isDirty()) << "a different parent marks the child";
    // Clearing the parent removes the foreign key but not the copied code, so PDV_KEY and PDV1FK
    // can describe different states afterwards.
    child->setPDV1(nullptr);
    EXPECT_EQ(keyText(child->PDV1FK()), u"(nil)");
    EXPECT_EQ(child->PDV_KEY(), u"0000100002") << "nil keeps the key";
    EXPECT_EQ(child->PDV1(), nullptr);

    // A downloaded condition looks its point of sale up once, until its link is cleared.
    condition(80, u"0000100001", 1, u"SERVER", u"'2026-06-30'", u"'A'");
    const auto loaded = Cond::find(80);
    EXPECT_FALSE(loaded->PDV1Valid());
    // The first call performs the lookup. The result is held in a local pointer because the
    // child's own reference is weak and would not keep the object alive for the comparison below.
    const auto parent = loaded->PDV1();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->PDV_KEY(), u"0000100001");
    exec(u"update kolva_1_0_pdv set \"d\" = 'Eva' where \"i\" = 1");
    // With the row gone, a second lookup would find nothing, so getting the same object again
    // shows that no lookup took place.
    exec(u"delete from kolva_1_0_pdv where \"i\" = 1");
    EXPECT_EQ(loaded->PDV1(), parent) << "loaded once per validity period";
    loaded->clearRelationshipObjects();
    EXPECT_FALSE(loaded->PDV1Valid());
    EXPECT_EQ(loaded->PDV1(), nullptr) << "looked up again: the point of sale is gone";
    // Valid means that the lookup was made, not that it found something: a missing parent is
    // remembered as well, until the link is cleared again.
    EXPECT_TRUE(loaded->PDV1Valid());

    // The reference is weak: the child does not keep its point of sale alive.
    const auto weakChild = Cond::getInstance();
    weakChild->setPDV1Entity(first);
    std::weak_ptr<Pdv> gone = first;
    // This releases the last strong reference, so the pointer expires only if neither child holds
    // one; both still exist here. The earlier child was linked to this point of sale first and
    // then moved to another.
    first.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(KolvaCommercialConditionTest, AddedUpdatedAndInvalidatedConditionsSurviveReopeningAndJson) {
    pdv(1, u"0000100001");
    const auto parent = Pdv::find(1);
    const auto added = made(parent, u"ADDED");
    added->ADD_PDV_COMM_COND();
    condition(90, u"0000100001", 1, u"UPDATED", u"'2026-06-30'", u"'A'");
    const auto updated = Cond::find(90);
    // All eight decimal places are used and the sign is negative, so rounding or a lost sign on
    // the way through the file would show. The end date set to none replaces the stored
    // 2026-06-30.
    updated->setDISCOUNT(platform::Decimal::fromString("-7.12345678"));
    updated->setDATE_FIN(std::nullopt);
    updated->UPDATE_PDV_COMM_COND();
    condition(91, u"0000100001", 1, u"INVALIDATED", u"'2026-06-30'", u"'A'");
    const auto invalidated = Cond::find(91);
    invalidated->setDATE_FIN(at(2026, 3, 14, 23, 59));
    invalidated->INVALIDAETE_PDV_COMM_COND();

    // From here on the conditions are read with find() from the reopened file. The older objects
    // serve only for their keys, so values held in memory cannot hide something that was not
    // written.
    db_ = family::reopenFile(*db_);

    const auto back = Cond::find(added->surrogateKey());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getLastOperation(), u"ADD_PDV_COMM_COND");
    EXPECT_EQ(back->PDV_KEY(), u"0000100001");
    EXPECT_EQ(back->COMMENTS(), std::u16string(255, u'x'));
    const auto start = partsOf(back->DATE_INI());
    ASSERT_TRUE(back->DATE_FIN());
    const auto end = partsOf(*back->DATE_FIN());
    // Only year, month and day are compared, because the columns are of type date and the 9:00
    // given in made() is not part of the expectation.
    EXPECT_EQ(std::vector<int>({start.year, start.month, start.day, end.year, end.month, end.day}),
              (std::vector<int>{2026, 3, 1, 2026, 12, 31}));
    EXPECT_TRUE(same(back->DISCOUNT(), "3.25"));
    EXPECT_TRUE(same(back->TRESHOLD(), "100"));
    EXPECT_TRUE(same(back->ORDER_CUANT(), "0.00000001"));
    EXPECT_EQ(keyText(back->PDV1FK()), u"1");
    const auto backUpdated = Cond::find(90);
    EXPECT_EQ(backUpdated->getLastOperation(), u"update");
    EXPECT_TRUE(same(backUpdated->DISCOUNT(), "-7.12345678"));
    EXPECT_FALSE(backUpdated->DATE_FIN().has_value());
    const auto backInvalidated = Cond::find(91);
    EXPECT_EQ(backInvalidated->getLastOperation(), u"INVALIDAETE_PDV_COMM_COND");
    // The date was set with 23:59, one minute before the next day; it must still be stored as the
    // 14th and not move to the 15th.
    EXPECT_EQ(partsOf(*backInvalidated->DATE_FIN()).day, 14);
    // Ended yesterday: no longer active on the 15th, and inactive.
    EXPECT_EQ(products(Cond::findInactiveCondByPdv(u"0000100001", at(2026, 3, 15, 8, 0))),
              std::vector<std::u16string>{u"INVALIDATED"});

    const auto all = Cond::findAll();
    // The list goes to JSON and back without touching the database, so the copies show what the
    // JSON text itself carries.
    const auto copies = Cond::fromJSONList(Cond::toJSONList(all));
    // Checked before the loop, since both lists are read with the same index.
    ASSERT_EQ(copies->size(), all->size());
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<Cond>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<Cond>(copies->item(i));
        EXPECT_EQ(copy->PRODUCT_ID(), original->PRODUCT_ID());
        EXPECT_EQ(copy->DATE_INI(), original->DATE_INI());
        EXPECT_EQ(copy->DATE_FIN(), original->DATE_FIN());
        EXPECT_EQ(copy->DISCOUNT().has_value(), original->DISCOUNT().has_value());
        // The line above has already reported a discount present on one side only; this guard
        // keeps the comparison from reading an empty value.
        if (copy->DISCOUNT() && original->DISCOUNT()) {
            EXPECT_EQ(copy->DISCOUNT()->compare(*original->DISCOUNT()), std::partial_ordering::equivalent);
        }
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        // The pending change travels along, so a copy can still be told apart as created or
        // updated.
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
    }
}

}  // namespace
}  // namespace kolva::testing::commcond
