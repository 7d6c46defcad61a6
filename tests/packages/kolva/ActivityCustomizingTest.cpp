// The six activity customizing tables of KOLVA (types, statuses, priorities, durations, and the objective and result
// catalogues): the records and stored texts the model gives, each pasted statement preparing on a real file, and
// the finders on downloaded rows: the type patterns and the role's fixed lists, the ordering by group description
// and code, the "ACTIVACION" results, the three-part keys, paging, and patterns that are bound, never spliced.
#include <gtest/gtest.h>

#include <array>
#include <type_traits>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "platform/core/Exception.h"

namespace kolva::testing::activitycust {
namespace {

using metadata::AttributeRow;
using metadata::entityOf;
using metadata::OperationRow;
using metadata::storedText;
using metadata::utf8;
using objectlayer::generated::ObjectListPtr;

using Type = ZYR_KOLVAACTVT_TYPE_CUST;
using Status = ZYR_KOLVAACTVT_STATUS_CUST;
using Priority = ZYR_KOLVAACTVT_PRIORITY_CUST;
using Duration = ZYR_KOLVAACTVT_PROCDUR_CUST;
using Objective = ZYR_KOLVAACTVT_OBJECTIVE_CUST;
using Result = ZYR_KOLVAACTVT_RESULT_CUST;

// One customizing table as the model gives it.
struct CustomizingTable {
    // A pointer to each class's static info function, so the table below stores the function and
    // the class's metadata is asked for when a test calls it.
    const ZYRGeneratedClass& (*info)();
    int32_t id;
    std::u16string_view name;
    std::u16string_view table;
    // The surrogate key is listed last in each table: column "c" where there are three columns,
    // "f" in the two catalogues with six.
    std::vector<AttributeRow> attributes;
    // Built by withTail, so a class's own finders come first and the four operations common to the
    // six tables follow.
    std::vector<OperationRow> operations;
    std::u16string_view indexedAttribute;  // empty: no index
    // Statements as the engine gets them, by query name.
    std::vector<std::pair<std::u16string_view, std::u16string>> statements;
};

// A text attribute. The width inside sqlType is four times length in every row below, for example
// varchar(16) for 4 and varchar(160) for 40, but nothing here derives one from the other, so a
// changed length means changing both arguments.
AttributeRow text(int32_t id, std::u16string_view name, std::u16string_view sqlType, std::u16string_view column,
                  int32_t length) {
    return {id, name, u"string", sqlType, column, length, false};
}
// The surrogate key of any of the six tables; the id and the column are the parts that differ
// between them. Its length is -1, as it is for the decimal DURATION, because neither is a text.
AttributeRow key(int32_t id, std::u16string_view column) {
    return {id, u"surrogateKey", u"long", u"decimal(20,0)", column, -1, false, u"", u"null", u"", 1, true};
}
// The generic tail of a local entity's operations.
std::vector<OperationRow> withTail(std::vector<OperationRow> rows, std::u16string_view list) {
    // The rows come in by value, so the caller's finders are extended in a copy. The list name,
    // such as "ACTVT_TYPE_CUST*", is needed by findWithQuery alone; the other three rows are the
    // same for each table.
    rows.push_back({u"refresh", u"void", false, 'o', {}});
    rows.push_back({u"_pk", u"long?", false, 'o', {}});
    rows.push_back({u"findWithQuery", list, true, 'o', {metadata::kQuery}});
    rows.push_back({u"getSize", u"int", true, 'o', {metadata::kQuery}});
    return rows;
}

// Macros rather than constants, because the compiler joins only adjacent literals: a string_view
// could not be pasted between two parts of a statement. Keep the blank between a literal and the
// macro name, since a name directly after the closing quote is read as a literal suffix.
#define THREE u"x.\"a\",x.\"b\",x.\"c\""
// The column list of the objective and result catalogues, whose tables have the same six letters.
#define SIX u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\""

// Expected values shared by the metadata test, which compares them with the classes, and the
// prepare test, which runs them past the engine. The vector is built on the first call and lives
// until the program ends, so the reference stays valid; its string views point into literals.
const std::vector<CustomizingTable>& tables() {
    // List finders are written with two blanks after a lower-case "select": one belongs to the
    // prefix that statementOf adds, the other is the first character of the stored text. Finders
    // of a single object start with "SELECT" and one blank, as they are stored whole. The two
    // catalogues have a findAll statement but no findAll among their operations, and that
    // difference is intended: the last test calls it.
    static const std::vector<CustomizingTable> all = {
        {&Type::info,
         13,
         u"ACTVT_TYPE_CUST",
         u"kolva_1_0_actvt_type_cust",
         {text(1172, u"ACTVT_TYPE", u"varchar(16)", u"a", 4), text(1173, u"ACTVT_TY_DESC", u"varchar(160)", u"b", 40),
          key(1174, u"c")},
         withTail({{u"findAll", u"ACTVT_TYPE_CUST*", true, 'o', {}},
                   {u"findByPrimaryKey", u"ACTVT_TYPE_CUST", true, 'o', {{u"ACTVT_TYPE", u"string"}}},
                   {u"findByPrefACTVT_TYPE", u"ACTVT_TYPE_CUST*", true, 'o', {{u"PREF_ACTVT_TYPE", u"string"}}},
                   {u"findActvtTypeForGC_ZOLT", u"ACTVT_TYPE_CUST*", true, 'o', {}},
                   {u"findActvtTypeForGC_VOQ", u"ACTVT_TYPE_CUST*", true, 'o', {}},
                   {u"findActvtTypeForGA_ZOLT", u"ACTVT_TYPE_CUST*", true, 'o', {}}},
                  u"ACTVT_TYPE_CUST*"),
         u"ACTVT_TYPE",
         {{u"findAll", u"select  " THREE u" FROM \"kolva_1_0_actvt_type_cust\" x"},
          {u"findByPrimaryKey", u"SELECT " THREE u" FROM \"kolva_1_0_actvt_type_cust\" x WHERE x.\"a\" = ?"},
          {u"findByPrefACTVT_TYPE", u"select  " THREE u" FROM \"kolva_1_0_actvt_type_cust\" x WHERE x.\"a\" LIKE ?"},
          {u"findActvtTypeForGC_ZOLT",
           u"select  " THREE u" FROM \"kolva_1_0_actvt_type_cust\" x WHERE x.\"a\" LIKE 'ZP%'"},
          {u"findActvtTypeForGC_VOQ",
           u"select  " THREE u" FROM \"kolva_1_0_actvt_type_cust\" x WHERE x.\"a\" LIKE 'ZS%'"},
          {u"findActvtTypeForGA_ZOLT",
           u"select  " THREE u" FROM \"kolva_1_0_actvt_type_cust\" x WHERE x.\"a\" LIKE 'ZA%' OR x.\"a\" = 'ZP60' OR "
           u"x.\"a\" = 'ZP70' OR x.\"a\" = 'ZP80'"}}},
        {&Status::info,
         12,
         u"ACTVT_STATUS_CUST",
         u"kolva_1_0_actvt_status_cust",
         {text(1148, u"ACTVT_STS_COD", u"varchar(20)", u"a", 5),
          text(1149, u"ACTVT_STS_DESC", u"varchar(120)", u"b", 30), key(1150, u"c")},
         withTail({{u"findAll", u"ACTVT_STATUS_CUST*", true, 'o', {}},
                   {u"findByPrimaryKey", u"ACTVT_STATUS_CUST", true, 'o', {{u"ACTVT_STS_COD", u"string"}}}},
                  u"ACTVT_STATUS_CUST*"),
         u"ACTVT_STS_COD",
         {{u"findAll", u"select  " THREE u" FROM \"kolva_1_0_actvt_status_cust\" x"},
          {u"findByPrimaryKey", u"SELECT " THREE u" FROM \"kolva_1_0_actvt_status_cust\" x WHERE x.\"a\" = ?"}}},
        {&Priority::info,
         9,
         u"ACTVT_PRIORITY_CUST",
         u"kolva_1_0_actvt_priority_cust",
         {text(1061, u"ACTVT_PRIORITY", u"varchar(4)", u"a", 1),
          text(1062, u"ACTVT_PRIORITY_DESC", u"varchar(160)", u"b", 40), key(1063, u"c")},
         withTail({{u"findAll", u"ACTVT_PRIORITY_CUST*", true, 'o', {}},
                   {u"findByPrimaryKey", u"ACTVT_PRIORITY_CUST", true, 'o', {{u"ACTVT_PRIORITY", u"string"}}}},
                  u"ACTVT_PRIORITY_CUST*"),
         u"ACTVT_PRIORITY",
         {{u"findAll", u"select  " THREE u" FROM \"kolva_1_0_actvt_priority_cust\" x"},
          {u"findByPrimaryKey", u"SELECT " THREE u" FROM \"kolva_1_0_actvt_priority_cust\" x WHERE x.\"a\" = ?"}}},
        {&Duration::info,
         10,
         u"ACTVT_PROCDUR_CUST",
         u"kolva_1_0_actvt_procdur_cust",
         {text(1085, u"PROCESS_TYPE", u"varchar(16)", u"a", 4),
          {1086, u"DURATION", u"decimal", u"decimal(28,8)", u"b", -1, false},
          key(1087, u"c")},
         withTail({{u"findAll", u"ACTVT_PROCDUR_CUST*", true, 'o', {}},
                   {u"findByPrimaryKey", u"ACTVT_PROCDUR_CUST", true, 'o', {{u"PROCESS_TYPE", u"string"}}},
                   {u"findByPrefACTVT_TYPE", u"ACTVT_PROCDUR_CUST*", true, 'o', {{u"PREF_ACTVT_TYPE", u"string"}}}},
                  u"ACTVT_PROCDUR_CUST*"),
         u"PROCESS_TYPE",
         {{u"findAll", u"select  " THREE u" FROM \"kolva_1_0_actvt_procdur_cust\" x"},
          {u"findByPrimaryKey", u"SELECT " THREE u" FROM \"kolva_1_0_actvt_procdur_cust\" x WHERE x.\"a\" = ?"},
          {u"findByPrefACTVT_TYPE",
           u"select  " THREE u" FROM \"kolva_1_0_actvt_procdur_cust\" x WHERE x.\"a\" LIKE ?"}}},
        {&Objective::info,
         8,
         u"ACTVT_OBJECTIVE_CUST",
         u"kolva_1_0_actvt_objective_cust",
         {text(1027, u"ACTVT_TYPE", u"varchar(16)", u"a", 4), text(1028, u"OBJECTIVE_CODE", u"varchar(16)", u"b", 4),
          text(1029, u"OBJECTIVE_DESC", u"varchar(160)", u"c", 40), text(1030, u"CODEGRUPPE", u"varchar(32)", u"d", 8),
          text(1031, u"GRUPPE_DESC", u"varchar(160)", u"e", 40), key(1032, u"f")},
         withTail({{u"findByPrefACTVT_TYPE", u"ACTVT_OBJECTIVE_CUST*", true, 'o', {{u"PREF_ACTVT_TYPE", u"string"}}},
                   {u"findByACTVT_TYPE", u"ACTVT_OBJECTIVE_CUST*", true, 'o', {{u"ACTVT_TYPE", u"string"}}},
                   {u"findByActvtTypeAndObjCode",
                    u"ACTVT_OBJECTIVE_CUST",
                    true,
                    'o',
                    {{u"ACTVT_TYPE", u"string"}, {u"OBJ_CODE", u"string"}, {u"CODE_GRUPPE", u"string"}}}},
                  u"ACTVT_OBJECTIVE_CUST*"),
         u"",
         {{u"findAll", u"select  " SIX u" FROM \"kolva_1_0_actvt_objective_cust\" x"},
          {u"findByPrefACTVT_TYPE",
           u"select "
           u" " SIX u" FROM \"kolva_1_0_actvt_objective_cust\" x WHERE x.\"a\" LIKE ? ORDER BY x.\"e\" , x.\"b\""},
          {u"findByACTVT_TYPE",
           u"select  " SIX u" FROM \"kolva_1_0_actvt_objective_cust\" x WHERE x.\"a\" = ? ORDER BY x.\"e\" , x.\"b\""},
          {u"findByActvtTypeAndObjCode",
           u"SELECT"
           u" " SIX u" FROM \"kolva_1_0_actvt_objective_cust\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"d\" = ?"}}},
        {&Result::info,
         11,
         u"ACTVT_RESULT_CUST",
         u"kolva_1_0_actvt_result_cust",
         {text(1111, u"ACTVT_TYPE", u"varchar(16)", u"a", 4), text(1112, u"RESULT_CODE", u"varchar(16)", u"b", 4),
          text(1113, u"RESULT_DESC", u"varchar(160)", u"c", 40), text(1114, u"CODEGRUPPE", u"varchar(32)", u"d", 8),
          text(1115, u"GRUPPE_DESC", u"varchar(160)", u"e", 40), key(1116, u"f")},
         withTail({{u"findByPrefACTVT_TYPE", u"ACTVT_RESULT_CUST*", true, 'o', {{u"PREF_ACTVT_TYPE", u"string"}}},
                   {u"getResultsRelatedToLeadsByActvt", u"ACTVT_RESULT_CUST*", true, 'o', {{u"actvt_type", u"string"}}},
                   {u"findByACTVT_TYPE", u"ACTVT_RESULT_CUST*", true, 'o', {{u"ACTVT_TYPE", u"string"}}},
                   {u"findByActvtTypeAndResCode",
                    u"ACTVT_RESULT_CUST",
                    true,
                    'o',
                    {{u"ACTVT_TYPE", u"string"}, {u"RESULT_CODE", u"string"}, {u"CODE_GRUPPE", u"string"}}}},
                  u"ACTVT_RESULT_CUST*"),
         u"",
         {{u"findAll", u"select  " SIX u" FROM \"kolva_1_0_actvt_result_cust\" x"},
          {u"findByPrefACTVT_TYPE",
           u"select  " SIX u" FROM \"kolva_1_0_actvt_result_cust\" x WHERE x.\"a\" LIKE ? ORDER BY x.\"e\" , x.\"b\""},
          {u"getResultsRelatedToLeadsByActvt",
           u"select  " SIX u" FROM \"kolva_1_0_actvt_result_cust\" x WHERE x.\"a\" = ? and ( x.\"e\" = 'ACTIVACION' )"},
          {u"findByACTVT_TYPE",
           u"select  " SIX u" FROM \"kolva_1_0_actvt_result_cust\" x WHERE x.\"a\" = ? ORDER BY x.\"e\" , x.\"b\""},
          {u"findByActvtTypeAndResCode",
           u"SELECT"
           u" " SIX u" FROM \"kolva_1_0_actvt_result_cust\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"d\" = ?"}}},
    };
    return all;
}

// The statement of a query as the engine gets it: a single finder's text stands as it is.
std::u16string statementOf(const ZYRGeneratedClass& info, std::u16string_view name) {
    // The generated queries are searched first, and the first one with the name decides. A name
    // that is not among them goes on to the stored text after the loop.
    for (const ZYRGeneratedQuery& query : info.queries) {
        // The single flag tells the two forms apart. A list text such as ` x."a" FROM ...` lacks
        // its verb and gets "select " in front; putting it before a single finder's text would
        // give "select SELECT".
        if (query.name == name)
            return query.single ? std::u16string(query.text) : u"select " + std::u16string(query.text);
    }
    // A text found this way also comes without its verb, so it gets the same prefix as a list
    // query.
    return u"select " + storedText(info, name);
}

// Goes through the six tables and compares the generated metadata with the expected record, from
// the entity's own fields down to its index and the complete text of its statements.
TEST(KolvaActivityCustomizingMetadata, RecordsAndStoredTextsAreThoseOfTheModel) {
    for (const CustomizingTable& t : tables()) {
        // Adds the table's name to whatever fails in this pass of the loop, including checks made
        // inside the two helper functions.
        SCOPED_TRACE(utf8(t.name));
        const auto entity = entityOf(t.info());
        // An assertion and not an expectation, because the entity is dereferenced from here on. A
        // failure ends the whole test, so the tables after this one are then not checked.
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), t.id);
        EXPECT_EQ(entity->name(), t.name);
        EXPECT_EQ(entity->table(), t.table);
        // All six tables belong to this one group, so they come down together when it is
        // synchronised.
        EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpCustData");
        EXPECT_FALSE(entity->allowPending());
        EXPECT_TRUE(entity->isClientOnly());
        metadata::expectAttributeList(t.info(), t.attributes);
        metadata::expectOperations(t.info(), t.operations);
        // Four tables have one index. The two catalogues, whose indexedAttribute is empty, must
        // have none, so an index added to them fails here. The assertion also ensures that item(0)
        // exists below.
        ASSERT_EQ(entity->indexList()->size(), t.indexedAttribute.empty() ? 0 : 1);
        if (!t.indexedAttribute.empty()) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
            EXPECT_EQ(index->name(), u"findByPrimaryKeyIndex");
            // The index covers exactly one attribute, the one stored in column "a", which is also
            // what the findByPrimaryKey statement of these tables compares.
            ASSERT_EQ(index->attributes()->size(), 1);
            EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(),
                      t.indexedAttribute);
        }
        // The whole text is compared, blanks and letter case included. As an expectation it lets
        // the loop go on, so several differing statements are reported in one run, each with its
        // query name.
        for (const auto& [name, statement] : t.statements)
            EXPECT_EQ(statementOf(t.info(), name), statement) << utf8(name);
    }
}

// Puts rows straight into the tables with SQL, so the finders are tested on rows that the classes
// did not write themselves. The tests count on empty tables at the start: findAll must give
// exactly the rows they insert.
class KolvaActivityCustomizingTest : public KolvaFixture {
  protected:
    // The texts are pasted into the statement between single quotes, so a code or description
    // given here must not contain one.
    void type(int64_t key, const std::u16string& code, const std::u16string& description) {
        exec(u"insert into kolva_1_0_actvt_type_cust (\"a\",\"b\",\"c\") values ('" + code + u"','" + description +
             u"'," + family::number(key) + u")");
    }
    // An objective or result row: type, code, description, group code, group description.
    void catalogue(const std::u16string& table, int64_t key, const std::u16string& type, const std::u16string& code,
                   const std::u16string& group, const std::u16string& groupDescription) {
        // The description in column "c" is made from the type and the code, so type ZP10 with code
        // O1 gives "ZP10-O1". The tests rely on this form when they check which row was found. The
        // key goes last, into "f", although it is the second parameter.
        exec(u"insert into " + table + u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\") values ('" + type + u"','" + code +
             u"','" + type + u"-" + code + u"','" + group + u"','" + groupDescription + u"'," + family::number(key) +
             u")");
    }
    // Nine rows chosen to separate the conditions: five "ZP", two "ZA", one "ZS", and a "ZG" that
    // none of the role lists may return. ZP61 stands next to ZP60 to show that ZP60 is compared as
    // a whole code and not as a prefix.
    void types() {
        type(1, u"ZP10", u"Visita");
        type(2, u"ZP20", u"Visita de seguimiento");
        type(3, u"ZP60", u"Despacho");
        type(4, u"ZP61", u"Despacho 2");
        type(5, u"ZP70", u"Formaci\u00f3n");
        type(6, u"ZA10", u"Visita de activaci\u00f3n");
        type(7, u"ZA20", u"Activaci\u00f3n 2");
        type(8, u"ZS10", u"Visita VOQ");
        type(9, u"ZG01", u"Visita gen\u00e9rica");
    }
    // Keeps the order of the list, so callers sort when the statement has no ORDER BY. A null list
    // gives an empty vector. T needs an ACTVT_TYPE getter, which is why the duration test, whose
    // class has PROCESS_TYPE, collects its codes itself.
    template <class T>
    static std::vector<std::u16string> codes(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->ACTVT_TYPE());
        return out;
    }
    // "code/group" of each row in the order found.
    template <class T>
    static std::vector<std::u16string> entries(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i) {
            const auto each = std::dynamic_pointer_cast<T>(list->item(i));
            // The choice has to be made at compile time: with a plain if, both branches would be
            // compiled for each T, and the getter that only the other catalogue has would not be
            // found.
            if constexpr (std::is_same_v<T, Objective>)
                out.push_back(each->OBJECTIVE_CODE() + u"/" + each->GRUPPE_DESC());
            else
                out.push_back(each->RESULT_CODE() + u"/" + each->GRUPPE_DESC());
        }
        return out;
    }
};

// The engine resolves table and column names when it prepares, so this shows that the expected
// texts fit the tables on the file. Nothing is bound or executed, so no rows are needed.
TEST_F(KolvaActivityCustomizingTest, PastedStatementsPrepareOnTheFile) {
    // One connection serves all the statements; each statement is closed before the next is
    // prepared.
    const auto connection = db_->getConnectionWrapper();
    for (const CustomizingTable& t : tables()) {
        for (const auto& [name, sql] : t.statements) {
            // The exception is caught for each statement, so one that does not prepare is reported
            // by table and query name, the others are still tried, and the connection gets back to
            // its pool after the loop.
            try {
                connection->prepareStatement(sql)->close();
            } catch (const platform::Exception& error) {
                ADD_FAILURE() << utf8(t.name) << "." << utf8(name) << ": " << utf8(error.reason().value_or(u""));
            }
        }
    }
    connection->releaseToPool();
}

TEST_F(KolvaActivityCustomizingTest, TypePatternsAndTheRolesFixedLists) {
    types();
    // Both sides are sorted because neither statement has an ORDER BY, so the order of the rows is
    // not promised. The fixed list must equal what a caller gets by passing the same pattern.
    EXPECT_EQ(family::sorted(codes<Type>(Type::findByPrefACTVT_TYPE(u"ZP%"))),
              family::sorted(codes<Type>(Type::findActvtTypeForGC_ZOLT())));
    // Comparing two finders would also succeed if both were wrong in the same way, so the expected
    // codes are spelled out too.
    EXPECT_EQ(family::sorted(codes<Type>(Type::findActvtTypeForGC_ZOLT())),
              (std::vector<std::u16string>{u"ZP10", u"ZP20", u"ZP60", u"ZP61", u"ZP70"}));
    EXPECT_EQ(family::sorted(codes<Type>(Type::findByPrefACTVT_TYPE(u"ZS%"))),
              family::sorted(codes<Type>(Type::findActvtTypeForGC_VOQ())));
    EXPECT_EQ(codes<Type>(Type::findActvtTypeForGC_VOQ()), std::vector<std::u16string>{u"ZS10"});
    // The "ZA" types and the three named "ZP" codes (of which ZP80 has no row); no other "ZP" type.
    EXPECT_EQ(family::sorted(codes<Type>(Type::findActvtTypeForGA_ZOLT())),
              (std::vector<std::u16string>{u"ZA10", u"ZA20", u"ZP60", u"ZP70"}));
    EXPECT_EQ(codes<Type>(Type::findByPrefACTVT_TYPE(u"ZP10")), std::vector<std::u16string>{u"ZP10"})
        << "a pattern without a wildcard matches the code alone";
    // The percent sign has to come from the caller: "ZP1" finds nothing although ZP10 begins with
    // it. A list finder without a match gives an empty list, not null, so size() can be called on
    // it.
    EXPECT_EQ(Type::findByPrefACTVT_TYPE(u"ZP1")->size(), 0);
    ASSERT_TRUE(Type::findByPrimaryKey(u"ZG01"));
    EXPECT_EQ(Type::findByPrimaryKey(u"ZG01")->ACTVT_TY_DESC(), u"Visita gen\u00e9rica");
    // A finder for a single object gives null when no row matches, unlike the list finders above.
    EXPECT_EQ(Type::findByPrimaryKey(u"ZP99"), nullptr);
    // Skip 2, take 3 of the nine rows, in the order the table gives them.
    const std::vector<std::u16string> all = codes<Type>(Type::findAll());
    // Must stop the test when the count is wrong, because the next line steps five places into the
    // vector.
    ASSERT_EQ(all.size(), 9U);
    // Entries 2, 3 and 4 of the full list, counted from zero. The statement has no ORDER BY, so
    // this relies on both calls reading the table in the same order.
    EXPECT_EQ(codes<Type>(Type::findAll(2, 3)), std::vector<std::u16string>(all.begin() + 2, all.begin() + 5));
    // Five "ZP" rows match. Skipping 2 leaves three, which fills the page; skipping 4 leaves one,
    // so the page comes back short rather than failing.
    EXPECT_EQ(Type::findActvtTypeForGC_ZOLT(2, 3)->size(), 3);
    EXPECT_EQ(Type::findActvtTypeForGC_ZOLT(4, 3)->size(), 1);
}

TEST_F(KolvaActivityCustomizingTest, CallersPatternsAreBoundNeverSpliced) {
    types();
    // A pattern that would widen the condition if it were written into the text matches no code.
    for (const char16_t* pattern : {u"ZP%' OR 'a'='a", u"' OR x.\"a\" LIKE '%", u"%'--"}) {
        // Written into the text, the first pattern would give LIKE 'ZP%' OR 'a'='a', which is true
        // for all nine rows. Bound as a value it is one long pattern, and a code would have to end
        // in the quoted words to match it.
        EXPECT_EQ(Type::findByPrefACTVT_TYPE(pattern)->size(), 0) << utf8(pattern);
        EXPECT_EQ(Duration::findByPrefACTVT_TYPE(pattern)->size(), 0) << utf8(pattern);
        EXPECT_EQ(Objective::findByPrefACTVT_TYPE(pattern)->size(), 0) << utf8(pattern);
        EXPECT_EQ(Result::getResultsRelatedToLeadsByActvt(pattern)->size(), 0) << utf8(pattern);
    }
    EXPECT_EQ(Type::findAll()->size(), 9) << "nothing was changed";
}

TEST_F(KolvaActivityCustomizingTest, DurationsAreFoundByTheProcessType) {
    // Each text is a ready value list for type, duration and key. The duration stands without
    // quotes so that it is stored as a number.
    for (const char16_t* values : {u"'ZP10',30,1", u"'ZP20',45.25,2", u"'ZA10',90,3"})
        exec(u"insert into kolva_1_0_actvt_procdur_cust (\"a\",\"b\",\"c\") values (" + std::u16string(values) + u")");
    const auto visit = Duration::findByPrimaryKey(u"ZP20");
    ASSERT_TRUE(visit);
    // Compared by value and not as text, so the number of decimal places the value comes back
    // with, from a column with eight of them, does not matter.
    EXPECT_EQ(visit->DURATION().compare(platform::Decimal::fromString("45.25")), std::partial_ordering::equivalent);
    // The generic accessor, which takes the attribute's id, must give the same value as the named
    // getter.
    EXPECT_EQ(visit->getAttributeDecimal(Duration::kIdDURATION).compare(platform::Decimal::fromString("45.25")),
              std::partial_ordering::equivalent);
    // The generic accessors are tied to the attribute's type: a decimal asked for as a string must
    // be refused, not converted.
    family::expectRefused([&] { visit->getAttributeString(Duration::kIdDURATION); }, "the duration as a text");
    std::vector<std::u16string> types;
    // The parameter is called PREF_ACTVT_TYPE, but the pattern is compared with PROCESS_TYPE in
    // column "a". ZA10 has a duration too and must stay out of the result.
    const auto found = Duration::findByPrefACTVT_TYPE(u"ZP%");
    for (int32_t i = 0; i < found->size(); ++i)
        types.push_back(std::dynamic_pointer_cast<Duration>(found->item(i))->PROCESS_TYPE());
    EXPECT_EQ(family::sorted(types), (std::vector<std::u16string>{u"ZP10", u"ZP20"}));
    EXPECT_EQ(Duration::findAll()->size(), 3);
}

TEST_F(KolvaActivityCustomizingTest, ObjectivesAndResultsByTypeOrderedByGroupDescriptionThenCode) {
    const std::u16string objectives = u"kolva_1_0_actvt_objective_cust";
    const std::u16string results = u"kolva_1_0_actvt_result_cust";
    // Both catalogues get the same rows, so one expected list can serve both classes.
    for (const std::u16string& table : {objectives, results}) {
        // The ZP10 rows go in as O3, O1, O2, which is neither the order by code nor the expected
        // one, so a finder that simply returned the rows as inserted would fail.
        catalogue(table, 1, u"ZP10", u"O3", u"G2", u"VENTA");
        catalogue(table, 2, u"ZP10", u"O1", u"G2", u"VENTA");
        catalogue(table, 3, u"ZP10", u"O2", u"G1", u"ACTIVACION");
        catalogue(table, 4, u"ZP20", u"O1", u"G1", u"ACTIVACION");
        catalogue(table, 5, u"ZA10", u"O1", u"G3", u"ACTIVACION");
    }
    // O2 comes first although its code is not the lowest, because ACTIVACION sorts before VENTA.
    // The code decides only within a group description, which puts O1 before O3.
    const std::vector<std::u16string> ordered = {u"O2/ACTIVACION", u"O1/VENTA", u"O3/VENTA"};
    EXPECT_EQ(entries<Objective>(Objective::findByACTVT_TYPE(u"ZP10")), ordered);
    EXPECT_EQ(entries<Result>(Result::findByACTVT_TYPE(u"ZP10")), ordered);
    EXPECT_EQ(entries<Objective>(Objective::findByPrefACTVT_TYPE(u"ZP10")), ordered)
        << "without a wildcard the pattern is the type";
    // The wildcard adds the ZP20 row, whose O1/ACTIVACION comes before O2/ACTIVACION of ZP10: the
    // type takes no part in the ordering.
    EXPECT_EQ(entries<Result>(Result::findByPrefACTVT_TYPE(u"ZP%")),
              (std::vector<std::u16string>{u"O1/ACTIVACION", u"O2/ACTIVACION", u"O1/VENTA", u"O3/VENTA"}));
    // Skips one and takes one of the ordered rows, which gives the second entry of the list above.
    // Paging therefore works on the sorted result, not on the order of insertion.
    EXPECT_EQ(entries<Objective>(Objective::findByACTVT_TYPE(u"ZP10", 1, 1)), std::vector<std::u16string>{u"O1/VENTA"});
    // Both conditions must hold. ZP20 and ZA10 have ACTIVACION rows as well, and ZP10 has two
    // VENTA rows; O2 is the one that satisfies the type and the group description together.
    EXPECT_EQ(entries<Result>(Result::getResultsRelatedToLeadsByActvt(u"ZP10")),
              std::vector<std::u16string>{u"O2/ACTIVACION"});
    EXPECT_EQ(Result::getResultsRelatedToLeadsByActvt(u"ZS10")->size(), 0);

    // The three-part keys need every part.
    const auto objective = Objective::findByActvtTypeAndObjCode(u"ZP10", u"O1", u"G2");
    ASSERT_TRUE(objective);
    // Key 2 was given to the row with ZP10, O1 and G2. O1 occurs under three types, so the key
    // proves that the intended row was taken.
    EXPECT_EQ(objective->surrogateKey(), 2);
    EXPECT_EQ(objective->OBJECTIVE_DESC(), u"ZP10-O1");
    EXPECT_EQ(objective->getAttributeString(Objective::kIdOBJECTIVE_DESC), u"ZP10-O1");
    const auto result = Result::findByActvtTypeAndResCode(u"ZP20", u"O1", u"G1");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->RESULT_DESC(), u"ZP20-O1");
    EXPECT_EQ(result->getAttributeString(Result::kIdRESULT_DESC), u"ZP20-O1");
    // Each combination is made of values that exist, but not together in one row. ZP10 with O1 is
    // stored under G2, ZP20 has only O1, and ZA10 with O1 is stored under G3. A finder that
    // ignored one of its parts would return a row for at least one of them.
    const std::array<std::array<const char16_t*, 3>, 3> partial = {
        {{u"ZP10", u"O1", u"G1"}, {u"ZP20", u"O2", u"G1"}, {u"ZA10", u"O1", u"G1"}}};
    for (const auto& parts : partial) {
        EXPECT_EQ(Objective::findByActvtTypeAndObjCode(parts[0], parts[1], parts[2]), nullptr) << utf8(parts[0]);
        EXPECT_EQ(Result::findByActvtTypeAndResCode(parts[0], parts[1], parts[2]), nullptr) << utf8(parts[0]);
    }
    EXPECT_EQ(Objective::findAll()->size(), 5) << "the class has findAll though its metadata does not list it";
    // Both descriptions sit in column "c", but the model gives them different ids, 1029 for the
    // objective and 1113 for the result. An accessor must go by the id and refuse one that belongs
    // to the other class.
    family::expectRefused([&] { objective->getAttributeString(Result::kIdRESULT_DESC); }, "the twin's id");
}

}  // namespace
}  // namespace kolva::testing::activitycust
