// The generated commercial-action family of CMKT as the data model shares it with the server: the stored SQL text
// of every finder of the nine classes (each also prepared on a created file), the attribute lists and rows, the
// typed access by id, the operation lists (the comments' missing findAll included), the entity records, indexes
// and both ends of the action's relationships with the package's bare role name.
#include <gtest/gtest.h>

#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/cmkt/Actions.h"
#include "packages/kolva/KolvaMetadataSupport.h"
#include "platform/core/Exception.h"

namespace cmkt::testing {
namespace actionmetadata {
namespace {

using kolva::testing::metadata::classOf;
using kolva::testing::metadata::entityOf;
namespace metadata = kolva::testing::metadata;
using kolva::testing::metadata::expectOperations;
using kolva::testing::metadata::kQuery;
using kolva::testing::metadata::OperationRow;
using kolva::testing::metadata::storedText;
using kolva::testing::metadata::utf8;

using Action = ZYR_CMKTACTION;
using Choreca = ZYR_CMKTACTION_CHORECA_DATA;
using Frente = ZYR_CMKTACTION_FRENTE_DATA;
using Prod = ZYR_CMKTACTION_PROD_DATA;
using Prov = ZYR_CMKTACTION_PROV_DATA;
using Comments = ZYR_CMKTACTION_COMMENTS_DATA;
using Pull = ZYR_CMKTACTION_pull_pq;
using Subscription = ZYR_CMKTACTIONSubscription;
using Parameters = ZYR_CMKTACTIONSynchronizationParameters;

// The pieces the model quotes over and over: select lists and the pending filter over a table's key column.
#define FILTER(table, key)                                                                                         \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"" key u"\" from \"cmkt_1_0_" table u"_os\" x_os where x_os.\"" \
        key u"\" = x.\"" key u"\"))))"
// Begins with a space and has no SELECT in front, because the list finders store the text that
// follows that word. The columns run from "j" to "l" with no "k", in step with the attribute rows
// further down. The result is compared character by character, so order, spaces and letter case
// all matter.
#define ACTION_SELECT                                                                                             \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\","   \
    u"x.\"o\",x.\"p\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"q\",x.\"_rc\",x.\"_ds\","                    \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Adds the finder's own condition behind the pending filter, in brackets of its own, so that an
// "or" inside the condition could not let rows past the filter. For findByStatus the text ends in:
// and ( x."f" = ?).
#define ACTION_WHERE(condition) \
    ACTION_SELECT u" FROM \"cmkt_1_0_action\" x WHERE " FILTER(u"action", u"q") u" and ( " condition u")"
// For the child tables with two business columns, choreca and frente. Their key is column "c",
// which follows ACTIONFK in the list, and the same letter has to be given to the filter.
#define CODE_SELECT                                                                                          \
    u" x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"ACTIONFK\",x.\"c\",x.\"_rc\",x.\"_ds\"," \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// For the child tables with three business columns, prod and prov, which moves the key on to
// column "d".
#define PAIR_SELECT                                                                                                  \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"ACTIONFK\",x.\"d\",x.\"_rc\",x.\"_ds\"," \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The comments table has four business columns, so its key is "e".
#define COMMENTS_SELECT                                                                                      \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"ACTIONFK\",x.\"e\","   \
    u"x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The text of a plain findAll: the pending filter and nothing behind it. The filter keeps a row
// that is pending, or one whose key has no row in the matching _os table. With
// u"action_choreca_data" and u"c" it looks for an equal "c" in cmkt_1_0_action_choreca_data_os.
#define ALL(select, table, key) select u" FROM \"cmkt_1_0_" table u"\" x where " FILTER(table, key)
// The children of one action, found by foreign key. The lower-case "from" and the "=?" without
// spaces differ from the other macros and belong to the expected text, so tidying them up would
// break the comparison.
#define FOR_ACTION(select, table, key) \
    select u" from \"cmkt_1_0_" table u"\" x where " FILTER(table, key) u" and ( x.\"ACTIONFK\"=?)"

// Ties an expected text to the class and finder it belongs to. The class is held as a function
// pointer, called when the row is checked. The views refer to string literals, which last as long
// as the program, so the table can be kept in a static.
struct Literal {
    const ZYRGeneratedClass& (*info)();
    std::u16string_view name;
    std::u16string_view text;
};

// Every finder of the family, as the model states its text.
const std::vector<Literal>& literals() {
    // Built on the first call and then shared by two tests: one compares each text with the stored
    // one, the other prepares it on a database. A finder added here therefore gets both checks.
    static const std::vector<Literal> all = {
        {&Action::info, u"findAll",
         ACTION_SELECT u" FROM \"cmkt_1_0_action\" x where (((x.\"pending\" = 1 or not exists (select x_os.\"q\" from "
                       u"\"cmkt_1_0_action_os\" x_os where x_os.\"q\" = x.\"q\"))))"},
        {&Action::info, u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\","
         u"x.\"n\",x.\"o\",x.\"p\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"q\",x.\"_rc\",x.\"_ds\","
         u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM \"cmkt_1_0_action\" x WHERE (((x.\"pending\" "
         u"= 1 or not exists (select x_os.\"q\" from \"cmkt_1_0_action_os\" x_os where x_os.\"q\" = x.\"q\")))) and ( "
         u"x.\"a\" = ?)"},
        {&Action::info, u"findByActionType", ACTION_WHERE(u"x.\"c\" = ?")},
        {&Action::info, u"findByStatus", ACTION_WHERE(u"x.\"f\" = ?")},
        {&Action::info, u"findAllOrderdByDates",
         ACTION_WHERE(u"x.\"a\" <> ''") u"  ORDER BY x.\"d\" DESC , x.\"e\" DESC"},
        {&Choreca::info, u"findAll", ALL(CODE_SELECT, u"action_choreca_data", u"c")},
        {&Choreca::info, u"getACTIONCHORECADATAs_for_ACTION", FOR_ACTION(CODE_SELECT, u"action_choreca_data", u"c")},
        {&Frente::info, u"findAll", ALL(CODE_SELECT, u"action_frente_data", u"c")},
        {&Frente::info, u"getACTIONFRENTEDATAs_for_ACTION", FOR_ACTION(CODE_SELECT, u"action_frente_data", u"c")},
        {&Prod::info, u"findAll", ALL(PAIR_SELECT, u"action_prod_data", u"d")},
        {&Prod::info, u"findByProductDescr",
         PAIR_SELECT u" FROM \"cmkt_1_0_action_prod_data\" x WHERE " FILTER(u"action_prod_data", u"d") u" and ( "
                     u"x.\"c\" like ?)"},
        {&Prod::info, u"getACTIONPRODDATAs_for_ACTION", FOR_ACTION(PAIR_SELECT, u"action_prod_data", u"d")},
        {&Prov::info, u"findAll", ALL(PAIR_SELECT, u"action_prov_data", u"d")},
        {&Prov::info, u"getACTIONPROVDATAs_for_ACTION", FOR_ACTION(PAIR_SELECT, u"action_prov_data", u"d")},
        {&Comments::info, u"findAll", ALL(COMMENTS_SELECT, u"action_comments_data", u"e")},
        {&Comments::info, u"findByTextId",
         COMMENTS_SELECT u" FROM \"cmkt_1_0_action_comments_data\" x WHERE " FILTER(
             u"action_comments_data", u"e") u" and ( x.\"a\" = ? AND x.\"b\" = ?)  ORDER BY x.\"c\""},
        {&Comments::info, u"getACTIONCOMMENTSDATAs_for_ACTION",
         FOR_ACTION(COMMENTS_SELECT, u"action_comments_data", u"e")},
        {&Pull::info, u"findAll",
         u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"cmkt_1_0_action_pull_pq\" s"},
        {&Pull::info, u"findSub",
         u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"cmkt_1_0_action_pull_pq\" s "
         u"where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL AND CAST(? AS "
         u"varchar(100)) IS NULL))"},
    };
    return all;
}

// Works in two passes. The first compares the stored text of each listed finder; the second looks
// at the finder's record for its result shape and parameter types. The findAll finders and findSub
// have no row in the second table, so this test checks just their text.
TEST(CmktActionMetadata, EveryFinderTextIsTheLiteralOfTheModel) {
    for (const Literal& c : literals())
        EXPECT_EQ(storedText(c.info(), c.name), c.text) << utf8(c.info().className) << " " << utf8(c.name);

    // Which finders give one row, and what they bind.
    struct Shape {
        // The expected record of one finder: single is true when it gives one object instead of a
        // list, and types holds the bound parameters in order, with "?" marking a nullable one.
        const ZYRGeneratedClass& (*info)();
        std::u16string_view name;
        bool single;
        std::vector<std::u16string_view> types;
    };
    // A condition's parameter has the type of the attribute it is compared with: ACTION_TYPE is
    // "string?", so findByActionType binds "string?", while PRODUCT_DESCR is "string" and
    // findByProductDescr binds "string". An empty list, as for findAllOrderdByDates, means that
    // the text has no marker to bind.
    const Shape shapes[] = {
        {&Action::info, u"findByPrimaryKey", true, {u"string"}},
        {&Action::info, u"findByActionType", false, {u"string?"}},
        {&Action::info, u"findByStatus", false, {u"string?"}},
        {&Action::info, u"findAllOrderdByDates", false, {}},
        {&Choreca::info, u"getACTIONCHORECADATAs_for_ACTION", false, {u"long?"}},
        {&Frente::info, u"getACTIONFRENTEDATAs_for_ACTION", false, {u"long?"}},
        {&Prod::info, u"findByProductDescr", false, {u"string"}},
        {&Prod::info, u"getACTIONPRODDATAs_for_ACTION", false, {u"long?"}},
        {&Prov::info, u"getACTIONPROVDATAs_for_ACTION", false, {u"long?"}},
        {&Comments::info, u"findByTextId", false, {u"string", u"string"}},
        {&Comments::info, u"getACTIONCOMMENTSDATAs_for_ACTION", false, {u"long?"}},
    };
    for (const Shape& s : shapes) {
        const std::string where = utf8(s.info().className) + " " + utf8(s.name);
        const ZYRGeneratedQuery* found = nullptr;
        // The loop variable is a reference, so the pointer kept from it leads to the class's own
        // record and stays usable after the loop.
        for (const ZYRGeneratedQuery& query : s.info().queries) {
            if (query.name == s.name)
                found = &query;
        }
        // Has to be an ASSERT, since the next lines go through the pointer. A missing finder thus
        // ends the test, and the shapes after it are not looked at.
        ASSERT_TRUE(found) << where;
        EXPECT_EQ(found->single, s.single) << where;
        // Copied into a vector so that one comparison covers the number, the order and the names
        // of the types.
        EXPECT_EQ(std::vector<std::u16string_view>(found->parameterTypes.begin(), found->parameterTypes.end()), s.types)
            << where;
    }
}

// The model's literals prepare on the schema the package creates: their tables and columns exist.
TEST_F(CmktDatabaseFixture, EveryActionFinderLiteralPreparesOnTheCreatedFile) {
    // Taken once for the whole loop and given back to the pool at the end.
    const auto connection = db_->getConnectionWrapper();
    for (const Literal& c : literals()) {
        // Copied into a string because a view cannot be joined to the "select " prefix below. The
        // test for a whole statement uses rfind with position 0, which looks at the start of the
        // text and nowhere else. Both spellings are needed: findByPrimaryKey starts with "SELECT
        // ", findSub with "select ".
        const std::u16string text(c.text);
        // The list shape runs "select %@"; the single-result shape and findSub are whole statements.
        const bool whole = text.rfind(u"SELECT ", 0) == 0 || text.rfind(u"select ", 0) == 0;
        // Caught inside the loop, so one bad text is reported with its class and finder while the
        // rest are still tried, and the connection is still released afterwards.
        try {
            // Preparing is enough to find an unknown table or column; nothing is bound and no row
            // is read. A list text starts with a space, so the joined statement has two spaces
            // after "select", which SQL ignores. The statement is closed at once, before the next
            // one is prepared on the same connection.
            connection->prepareStatement(whole ? text : u"select " + text)->close();
        } catch (const platform::Exception& error) {
            ADD_FAILURE() << utf8(c.info().className) << " " << utf8(c.name) << ": "
                          << utf8(error.reason().value_or(u""));
        }
    }
    connection->releaseToPool();
}

// Returns the names in the order of the metadata, which is what the caller compares. An attribute
// without a name becomes an empty string and so shows up as a difference in the list.
std::vector<std::u16string> attributeNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata->attributes()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata->attributes()->item(i))->name().value_or(u""));
    return out;
}

// A replicated entity's list: business attributes and relationships, the record's system attributes, foreign keys,
// the key and the rest.
std::vector<std::u16string> replicated(std::vector<std::u16string> business, std::vector<std::u16string> beforeKey) {
    // Builds the expected list around the attributes that the replicated entities have in common:
    // the caller's business names, six system names, the caller's foreign key names, then five
    // closing names. The first argument is a copy of its own, so it can be moved from and
    // extended.
    std::vector<std::u16string> out = std::move(business);
    for (const char16_t* name :
         {u"pending", u"pendingChange", u"replayPending", u"replayFailure", u"cvpOperation", u"cvpOperationLobs"})
        out.emplace_back(name);
    // The foreign key names belong between the two fixed groups, directly before surrogateKey. An
    // entity that is nobody's child passes an empty list, and the groups then meet.
    out.insert(out.end(), beforeKey.begin(), beforeKey.end());
    for (const char16_t* name :
         {u"surrogateKey", u"replayCounter", u"disableSubmit", u"cvpOperationLength", u"cvpOperationLobsLength"})
        out.emplace_back(name);
    return out;
}

TEST(CmktActionMetadata, AttributeListsAreInModelOrder) {
    // The foreign key and its validity flag, which the five child classes carry for their parent
    // action. The action itself passes no such names.
    const std::vector<std::u16string> link = {u"ACTIONFK", u"ACTIONValid"};
    struct Case {
        const ZYRGeneratedClass& (*info)();
        std::vector<std::u16string> names;
    };
    // The order of the names counts, not just their presence. ACTIONQUOTADATAs is expected among
    // the action's relationships although the table has no row for a quota class. The last three
    // rows list their names directly instead of through replicated, since those classes have none
    // of the system attributes.
    const Case cases[] = {
        {&Action::info,
         replicated({u"ACTION_ID", u"DESCRIPTION", u"ACTION_TYPE", u"PLANNED_START_DATE", u"PLANNED_END_DATE",
                     u"STATUS", u"PARENT_ID", u"PARENT_DESCR", u"OBJECTIVE", u"UNIT_COST", u"UNIT_COST_CURRENCY",
                     u"TYPE_DETAIL", u"ACCION_ANT", u"PRODUCT_ID", u"PRODUCT_TXT", u"ACTIONCHORECADATAs",
                     u"ACTIONCOMMENTSDATAs", u"ACTIONFRENTEDATAs", u"ACTIONPRODDATAs", u"ACTIONPROVDATAs",
                     u"ACTIONQUOTADATAs"},
                    {})},
        {&Choreca::info, replicated({u"ACTION_ID", u"HORECA_COD", u"ACTION"}, link)},
        {&Frente::info, replicated({u"ACTION_ID", u"FRENTE_COD", u"ACTION"}, link)},
        {&Prod::info, replicated({u"ACTION_ID", u"PRODUCT_ID", u"PRODUCT_DESCR", u"ACTION"}, link)},
        {&Prov::info, replicated({u"ACTION_ID", u"PROVINCIA_COD", u"PROVINCIA_DESC", u"ACTION"}, link)},
        {&Comments::info, replicated({u"ACTION_ID", u"TEXTID", u"IND", u"TEXT", u"ACTION"}, link)},
        {&Pull::info, {u"username", u"remoteId", u"SyncpUseridParam", u"id"}},
        {&Subscription::info, {u"SyncpUserid"}},
        {&Parameters::info, {u"SyncpUserid", u"SyncpUseridUserDefined", u"size_sp", u"user_sp"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attributeNames(classOf(c.info())), c.names) << utf8(c.info().className);
    // The counts the model states.
    EXPECT_EQ(attributeNames(classOf(Action::info())).size(), 32u);
    // The sum behind it: 3 business names, 6 system names, 2 for the foreign key and 5 at the end
    // make 16. In the same way the action has 21 + 6 + 0 + 5 = 32.
    EXPECT_EQ(attributeNames(classOf(Choreca::info())).size(), 16u);
    // One business column more than choreca: 4 + 6 + 2 + 5 = 17. The comments have 5 business
    // names and so come to 18.
    EXPECT_EQ(attributeNames(classOf(Prod::info())).size(), 17u);
    EXPECT_EQ(attributeNames(classOf(Comments::info())).size(), 18u);
}

// Searches the list from the front and returns the first attribute with the id, or null when there
// is none, so the caller has to test the result before using it.
std::shared_ptr<ZYRAttributeMetaDataRBS> attributeById(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata, int32_t id) {
    for (int32_t i = 0; i < metadata->attributes()->size(); ++i) {
        auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata->attributes()->item(i));
        if (a->ident() == id)
            return a;
    }
    return nullptr;
}

// Checks a selection of attributes in detail; the test before this one covers the complete name
// lists. A row gives id, name, model type, database type, column and length. The business strings
// have a varchar four times their length: 24 characters give varchar(96), 132 give varchar(528).
// Types without a length have -1. Relationships have no column at all, whereas ACTIONValid has a
// column whose name is the word "none".
TEST(CmktActionMetadata, AttributeRowsFollowTheModel) {
    const std::vector<metadata::ClassAttributeRow> rows = {
        {&Action::info, {59, u"ACTION_ID", u"string", u"varchar(96)", u"a", 24}},
        {&Action::info, {60, u"DESCRIPTION", u"string?", u"varchar(160)", u"b", 40}},
        {&Action::info, {61, u"ACTION_TYPE", u"string?", u"varchar(16)", u"c", 4}},
        {&Action::info, {62, u"PLANNED_START_DATE", u"date?", u"date", u"d", -1}},
        {&Action::info, {63, u"PLANNED_END_DATE", u"date?", u"date", u"e", -1}},
        {&Action::info, {64, u"STATUS", u"string?", u"varchar(20)", u"f", 5}},
        {&Action::info, {67, u"OBJECTIVE", u"string?", u"varchar(16)", u"i", 4}},
        {&Action::info, {68, u"UNIT_COST", u"decimal?", u"decimal(28,8)", u"j", -1}},
        {&Action::info, {69, u"UNIT_COST_CURRENCY", u"string?", u"varchar(20)", u"l", 5}},
        {&Action::info, {70, u"TYPE_DETAIL", u"string", u"varchar(16)", u"m", 4}},
        {&Action::info, {71, u"ACCION_ANT", u"string", u"varchar(4)", u"n", 1}},
        {&Action::info, {73, u"PRODUCT_TXT", u"string", u"varchar(160)", u"p", 40}},
        {&Action::info, {75, u"ACTIONCHORECADATAs", u"ACTION_CHORECA_DATA*", u"LONG VARCHAR", std::nullopt, -1}},
        {&Action::info, {80, u"ACTIONQUOTADATAs", u"ACTION_QUOTA_DATA*", u"LONG VARCHAR", std::nullopt, -1}},
        {&Action::info, {20002, u"pendingChange", u"char", u"char(1)", u"_pc", 1}},
        {&Action::info, {1379, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1}},
        {&Action::info, {74, u"surrogateKey", u"long", u"decimal(20,0)", u"q", -1}},
        {&Action::info, {2677, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}},
        {&Choreca::info, {753, u"HORECA_COD", u"string", u"varchar(8)", u"b", 2}},
        {&Choreca::info, {755, u"ACTION", u"ACTION", u"LONG VARCHAR", std::nullopt, -1}},
        {&Choreca::info, {1944, u"ACTIONFK", u"long?", u"decimal(20,0)", u"ACTIONFK", -1}},
        {&Choreca::info, {1948, u"ACTIONValid", u"boolean", u"tinyint", u"none", -1}},
        {&Choreca::info, {754, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}},
        {&Frente::info, {793, u"FRENTE_COD", u"string", u"varchar(8)", u"b", 2}},
        {&Frente::info, {2036, u"ACTIONFK", u"long?", u"decimal(20,0)", u"ACTIONFK", -1}},
        {&Frente::info, {794, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1}},
        {&Frente::info, {2876, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}},
        {&Prod::info, {810, u"PRODUCT_ID", u"string", u"varchar(160)", u"b", 40}},
        {&Prod::info, {811, u"PRODUCT_DESCR", u"string", u"varchar(160)", u"c", 40}},
        {&Prod::info, {813, u"ACTION", u"ACTION", u"LONG VARCHAR", std::nullopt, -1}},
        {&Prod::info, {812, u"surrogateKey", u"long", u"decimal(20,0)", u"d", -1}},
        {&Prov::info, {831, u"PROVINCIA_COD", u"string", u"varchar(12)", u"b", 3}},
        {&Prov::info, {832, u"PROVINCIA_DESC", u"string", u"varchar(80)", u"c", 20}},
        {&Prov::info, {2132, u"ACTIONValid", u"boolean", u"tinyint", u"none", -1}},
        {&Prov::info, {833, u"surrogateKey", u"long", u"decimal(20,0)", u"d", -1}},
        {&Comments::info, {770, u"TEXTID", u"string", u"varchar(16)", u"b", 4}},
        {&Comments::info, {771, u"IND", u"string?", u"varchar(8)", u"c", 2}},
        {&Comments::info, {772, u"TEXT", u"string?", u"varchar(528)", u"d", 132}},
        {&Comments::info, {1990, u"ACTIONFK", u"long?", u"decimal(20,0)", u"ACTIONFK", -1}},
        {&Comments::info, {773, u"surrogateKey", u"long", u"decimal(20,0)", u"e", -1}},
        // The root's parameter is 20 characters, "varchar(80)" in both tables and "varchar(20)" in the structure,
        // with the default "null" (the main package's notification root has 12 and an empty default).
        {&Pull::info, {1109, u"username", u"string?", u"varchar(300)", u"username", 300}},
        {&Pull::info, {1110, u"remoteId", u"string?", u"varchar(300)", u"remoteId", 300}},
        {&Pull::info,
         {1113, u"SyncpUseridParam", u"string?", u"varchar(80)", u"SyncpUseridParam", 20, std::nullopt, u"", u"null",
          u"PK_USERID"}},
        {&Pull::info, {1108, u"id", u"long", u"decimal(20,0)", u"id", -1, std::nullopt, u"", u"null", u"", 2}},
        {&Subscription::info,
         {1094, u"SyncpUserid", u"string?", u"varchar(20)", u"", 20, std::nullopt, u"", u"null", u"PK_USERID"}},
        {&Parameters::info,
         {1096, u"SyncpUserid", u"string?", u"varchar(80)", u"SyncpUserid", 20, std::nullopt, u"", u"(absent)",
          u"PK_USERID"}},
        {&Parameters::info,
         {1097, u"SyncpUseridUserDefined", u"boolean", u"tinyint", u"SyncpUseridUserDefined", -1, std::nullopt, u"",
          u"false"}},
        {&Parameters::info, {1099, u"size_sp", u"int", u"integer", u"size_sp", -1, std::nullopt, u"", u"1"}},
        {&Parameters::info, {1098, u"user_sp", u"string", u"varchar(300)", u"user_sp", 300}},
    };
    metadata::expectAttributesById(rows);
    // The row above can state the size of the decimal just as part of the text "decimal(28,8)";
    // here the two numbers are checked separately.
    const auto cost = entityOf(Action::info())->getAttribute(u"UNIT_COST");
    EXPECT_EQ(cost->precision(), 28);
    EXPECT_EQ(cost->scale(), 8);
    // The short name is the column name that the select lists use for the replay counter.
    EXPECT_EQ(entityOf(Action::info())->getAttribute(u"replayCounter")->shortName(), u"_rc");
}

// The typed access by id: each id of the model's table answers through its member pair on a fresh object, and its
// metadata row has the pair's type.
TEST_F(CmktFixture, ActionAttributeAccessByIdUsesTheTypedPairOfTheModel) {
    // Names the getter and setter pair to use. The value also serves as an index into the types
    // array below, so the two must keep the same order: a new entry goes into both at the same
    // place, and it needs a case in the switch as well.
    enum Pair { String, NullableString, NullableDate, NullableDecimal, Long, NullableLong, Boolean, Int };
    // One class, a way to make an object of it, and the ids that are reached through one accessor
    // pair. A class takes several rows, one for each pair it uses.
    struct Access {
        const ZYRGeneratedClass& (*info)();
        std::shared_ptr<ZYRAbstractStructure> (*make)();
        Pair pair;
        std::vector<int32_t> ids;
    };
    // Makes a factory function for a class. The argument is a null pointer that carries nothing
    // but the type and is never followed; the inner lambda captures nothing and therefore converts
    // to a plain function pointer, as the table needs.
    auto make = [](auto* tag) -> std::shared_ptr<ZYRAbstractStructure> (*)() {
        using T = std::remove_pointer_t<decltype(tag)>;
        // The classes return their own pointer types; the cast to the common base lets one
        // function type serve for the whole table.
        return [] { return std::static_pointer_cast<ZYRAbstractStructure>(T::getInstance()); };
    };
    // An id must stand in the row whose pair fits its type: 59, ACTION_ID, is a "string" and 60,
    // DESCRIPTION, a "string?", so they are in different rows. Not every attribute is here: the
    // action's relationships, such as 75, and its surrogate key, 74, are left out, and the
    // subscription class has no row.
    const Access table[] = {
        {&Action::info, make((Action*)nullptr), String, {59, 70, 71, 72, 73}},
        {&Action::info, make((Action*)nullptr), NullableString, {60, 61, 64, 65, 66, 67, 69}},
        {&Action::info, make((Action*)nullptr), NullableDate, {62, 63}},
        {&Action::info, make((Action*)nullptr), NullableDecimal, {68}},
        {&Action::info, make((Action*)nullptr), Long, {2676, 2677}},
        {&Choreca::info, make((Choreca*)nullptr), String, {752, 753}},
        {&Choreca::info, make((Choreca*)nullptr), Long, {2843, 2844}},
        {&Choreca::info, make((Choreca*)nullptr), NullableLong, {1944}},
        {&Choreca::info, make((Choreca*)nullptr), Boolean, {1948}},
        {&Frente::info, make((Frente*)nullptr), String, {792, 793}},
        {&Frente::info, make((Frente*)nullptr), Long, {2875, 2876}},
        {&Frente::info, make((Frente*)nullptr), NullableLong, {2036}},
        {&Frente::info, make((Frente*)nullptr), Boolean, {2040}},
        {&Prod::info, make((Prod*)nullptr), String, {809, 810, 811}},
        {&Prod::info, make((Prod*)nullptr), Long, {2891, 2892}},
        {&Prod::info, make((Prod*)nullptr), NullableLong, {2082}},
        {&Prod::info, make((Prod*)nullptr), Boolean, {2086}},
        {&Prov::info, make((Prov*)nullptr), String, {830, 831, 832}},
        {&Prov::info, make((Prov*)nullptr), Long, {2907, 2908}},
        {&Prov::info, make((Prov*)nullptr), NullableLong, {2128}},
        {&Prov::info, make((Prov*)nullptr), Boolean, {2132}},
        {&Comments::info, make((Comments*)nullptr), String, {769, 770}},
        {&Comments::info, make((Comments*)nullptr), NullableString, {771, 772}},
        {&Comments::info, make((Comments*)nullptr), Long, {2859, 2860}},
        {&Comments::info, make((Comments*)nullptr), NullableLong, {1990}},
        {&Comments::info, make((Comments*)nullptr), Boolean, {1994}},
        {&Pull::info, make((Pull*)nullptr), NullableString, {1109, 1110, 1113}},
        {&Pull::info, make((Pull*)nullptr), Long, {1108}},
        {&Parameters::info, make((Parameters*)nullptr), NullableString, {1096}},
        {&Parameters::info, make((Parameters*)nullptr), Boolean, {1097}},
        {&Parameters::info, make((Parameters*)nullptr), Int, {1099}},
        {&Parameters::info, make((Parameters*)nullptr), String, {1098}},
    };
    // Indexed by Pair: String is 0 and gives "string", NullableLong is 5 and gives "long?".
    const std::u16string_view types[] = {u"string", u"string?", u"date?", u"decimal?", u"long", u"long?", u"boolean",
                                         u"int"};
    // The number is 20516 whole days of 86400 seconds, so it falls on midnight UTC.
    const auto date = platform::Date::fromTimeIntervalSince1970(1772582400.0);  // 2026-03-04
    // The parse result is dereferenced without a test, which holds because the text is a constant
    // that is a valid decimal.
    const auto cost = *platform::Decimal::parse(std::u16string_view(u"12.5"));
    for (const Access& access : table) {
        const auto metadata = classOf(access.info());
        for (const int32_t id : access.ids) {
            const std::string where = utf8(access.info().className) + " " + std::to_string(id);
            const auto row = attributeById(metadata, id);
            // The row is used on the next line, so a missing id has to end the test here.
            ASSERT_TRUE(row) << where;
            // Ties the table to the metadata: an id listed under the wrong pair fails here, even
            // if the object would accept the call.
            EXPECT_EQ(row->dataType()->name(), types[access.pair]) << where;
            // A new object for each id, so that a value set for an earlier id cannot make this
            // check pass.
            const auto object = access.make();
            // The text depends on the id: 71 gives "v71". That attribute has a length of 1 in the
            // rows above, and the three characters must still come back, so the typed setter is
            // expected not to cut a value to its length.
            const std::u16string text = u"v" + platform::u16(std::to_string(id));
            switch (access.pair) {
                case String:
                    object->setAttributeString(id, text);
                    EXPECT_EQ(object->getAttributeString(id), text) << where;
                    break;
                case NullableString:
                    object->setAttributeNullableString(id, text);
                    EXPECT_EQ(object->getAttributeNullableString(id), text) << where;
                    break;
                case NullableDate:
                    object->setAttributeNullableDate(id, date);
                    EXPECT_EQ(object->getAttributeNullableDate(id), date) << where;
                    break;
                case NullableDecimal:
                    object->setAttributeNullableDecimal(id, cost);
                    EXPECT_EQ(object->getAttributeNullableDecimal(id), cost) << where;
                    break;
                case Long:
                    // Differs from id to id and stays well within an int: 2908 gives 29080.
                    object->setAttributeLong(id, id * 10);
                    EXPECT_EQ(object->getAttributeLong(id), id * 10) << where;
                    break;
                case NullableLong:
                    object->setAttributeNullableLong(id, platform::box(int64_t{id}));
                    // A nullable long travels as a boxed object. The two boxes are made
                    // separately, so they are compared by value with isEqual and not by pointer.
                    EXPECT_TRUE(platform::isEqual(object->getAttributeNullableLong(id), platform::box(int64_t{id})))
                        << where;
                    break;
                case Boolean:
                    // Uses true because false is also what an untouched flag may hold; the model
                    // gives SyncpUseridUserDefined the default "false".
                    object->setAttributeBoolean(id, true);
                    EXPECT_TRUE(object->getAttributeBoolean(id)) << where;
                    break;
                case Int:
                    // The one int here is size_sp, whose default in the model is "1"; reading back
                    // 7 shows that the setter took effect.
                    object->setAttributeInt(id, 7);
                    EXPECT_EQ(object->getAttributeInt(id), 7) << where;
                    break;
            }
        }
    }
    // The named accessors read the same slots.
    const auto action = Action::getInstance();
    action->setAttributeNullableString(Action::kIdSTATUS, u"E0002");
    action->setAttributeNullableDate(62, date);
    action->setAttributeNullableDecimal(68, cost);
    EXPECT_EQ(action->STATUS(), u"E0002");
    EXPECT_EQ(action->PLANNED_START_DATE(), date);
    EXPECT_EQ(action->UNIT_COST(), cost);
    // PLANNED_END_DATE has id 63, right after the 62 written above, and must still be empty:
    // setting one date leaves the other alone.
    EXPECT_EQ(action->PLANNED_END_DATE(), std::nullopt);
}

// The operations every replicated entity lists after its own, with its list type.
std::vector<OperationRow> replicatedTail(std::u16string_view list) {
    // Nine operations in a fixed order. The list type is the one part that changes from entity to
    // entity, as the result of findWithQuery. The view is copied into the row, so the caller's
    // text must outlive the rows; the callers pass string literals.
    return {{u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"submitPending", u"void", false, 'o', {}},
            {u"cancelPending", u"void", false, 'o', {}},
            {u"submitPendingOperations", u"void", true, 'o', {}},
            {u"cancelPendingOperations", u"void", true, 'o', {}},
            {u"save", u"void", false, 'o', {}},
            {u"findWithQuery", list, true, 'o', {kQuery}},
            {u"getSize", u"int", true, 'o', {kQuery}}};
}
// Takes the head by value since it is extended and returned; the tail is only read. The head's
// rows stay in front, which matters as the lists describe the model's order.
std::vector<OperationRow> join(std::vector<OperationRow> head, const std::vector<OperationRow>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Builds the expected operations of each class from its own finders and the shared tail, then
// compares them with the metadata. The subscription class is the exception, with no operations to
// list.
TEST(CmktActionMetadata, OperationListsFollowTheModel) {
    // The first part has 6 rows of the action's own and 9 from the tail. LOAD_ACTION_BY_PDV is the
    // one row of the test marked 'c' instead of 'o'.
    auto action = join({{u"findAll", u"ACTION*", true, 'o', {}},
                        {u"findByPrimaryKey", u"ACTION", true, 'o', {{u"ACTION_ID", u"string"}}},
                        {u"findByActionType", u"ACTION*", true, 'o', {{u"ACTION_TYPE", u"string?"}}},
                        {u"findByStatus", u"ACTION*", true, 'o', {{u"STATUS", u"string?"}}},
                        {u"findAllOrderdByDates", u"ACTION*", true, 'o', {}},
                        {u"LOAD_ACTION_BY_PDV", u"void", false, 'c', {{u"IM_BP_NUMBER", u"string"}}}},
                       replicatedTail(u"ACTION*"));
    // After the tail come two operations for each of the action's six relationships, a filtered
    // list and a size. The quota relationship has its pair too, although no quota class is tested
    // here.
    action = join(action, {{u"getACTIONCHORECADATAsFilterBy", u"ACTION_CHORECA_DATA*", false, 'o', {kQuery}},
                           {u"getACTIONCHORECADATAsSize", u"int", false, 'o', {kQuery}},
                           {u"getACTIONCOMMENTSDATAsFilterBy", u"ACTION_COMMENTS_DATA*", false, 'o', {kQuery}},
                           {u"getACTIONCOMMENTSDATAsSize", u"int", false, 'o', {kQuery}},
                           {u"getACTIONFRENTEDATAsFilterBy", u"ACTION_FRENTE_DATA*", false, 'o', {kQuery}},
                           {u"getACTIONFRENTEDATAsSize", u"int", false, 'o', {kQuery}},
                           {u"getACTIONPRODDATAsFilterBy", u"ACTION_PROD_DATA*", false, 'o', {kQuery}},
                           {u"getACTIONPRODDATAsSize", u"int", false, 'o', {kQuery}},
                           {u"getACTIONPROVDATAsFilterBy", u"ACTION_PROV_DATA*", false, 'o', {kQuery}},
                           {u"getACTIONPROVDATAsSize", u"int", false, 'o', {kQuery}},
                           {u"getACTIONQUOTADATAsFilterBy", u"ACTION_QUOTA_DATA*", false, 'o', {kQuery}},
                           {u"getACTIONQUOTADATAsSize", u"int", false, 'o', {kQuery}}});
    // Checks the table above, not the metadata: 6 + 9 + 12 = 27. It ends the test if a row was
    // lost while editing, before that could look like a fault in the model.
    ASSERT_EQ(action.size(), 27u);
    expectOperations(Action::info(), action);

    // Serves the three child classes whose own finders are just findAll and the one by action. The
    // product and comment classes have other finders and are written out below.
    auto child = [](std::u16string_view finder, std::u16string_view list) {
        return join({{u"findAll", list, true, 'o', {}}, {finder, list, true, 'o', {{u"surrogateKey", u"long?"}}}},
                    replicatedTail(list));
    };
    expectOperations(Choreca::info(), child(u"getACTIONCHORECADATAs_for_ACTION", u"ACTION_CHORECA_DATA*"));
    expectOperations(Frente::info(), child(u"getACTIONFRENTEDATAs_for_ACTION", u"ACTION_FRENTE_DATA*"));
    expectOperations(Prov::info(), child(u"getACTIONPROVDATAs_for_ACTION", u"ACTION_PROV_DATA*"));
    expectOperations(Prod::info(),
                     join({{u"findAll", u"ACTION_PROD_DATA*", true, 'o', {}},
                           {u"findByProductDescr", u"ACTION_PROD_DATA*", true, 'o', {{u"PRODUCT_DESCR", u"string"}}},
                           {u"getACTIONPRODDATAs_for_ACTION",
                            u"ACTION_PROD_DATA*",
                            true,
                            'o',
                            {{u"surrogateKey", u"long?"}}}},
                          replicatedTail(u"ACTION_PROD_DATA*")));
    // The comments' metadata has no findAll, although the class has the finder.
    expectOperations(Comments::info(),
                     join({{u"findByTextId",
                            u"ACTION_COMMENTS_DATA*",
                            true,
                            'o',
                            {{u"ACTION_ID", u"string"}, {u"TEXT_ID", u"string"}}},
                           {u"getACTIONCOMMENTSDATAs_for_ACTION",
                            u"ACTION_COMMENTS_DATA*",
                            true,
                            'o',
                            {{u"surrogateKey", u"long?"}}}},
                          replicatedTail(u"ACTION_COMMENTS_DATA*")));
    // Two finders and the nine shared operations. The missing findAll is made up for by
    // findByTextId, so the number equals that of the plain children.
    EXPECT_EQ(entityOf(Comments::info())->operations()->size(), 11);
    // One more than the others because of findByProductDescr: 3 + 9.
    EXPECT_EQ(entityOf(Prod::info())->operations()->size(), 12);

    // No shared tail here: this entity has no submit or cancel operations. findSub gives one
    // object or none, hence the "?" in place of "*". It takes two parameters although its SQL text
    // has three markers, since the second parameter is both compared with the column and tested
    // for null.
    expectOperations(Pull::info(),
                     {{u"findAll", u"ACTION_pull_pq*", true, 'o', {}},
                      {u"findSub",
                       u"ACTION_pull_pq?",
                       true,
                       'o',
                       {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
                      {u"refresh", u"void", false, 'o', {}},
                      {u"_pk", u"long?", false, 'o', {}},
                      {u"save", u"void", false, 'o', {}}});
    // The primary key is a "string?" here, while it is "long?" for the replicated entities and for
    // the pull entity.
    expectOperations(Parameters::info(), {{u"refresh", u"void", false, 'o', {}},
                                          {u"_pk", u"string?", false, 'o', {}},
                                          {u"save", u"void", false, 'o', {}}});
    // Asked through the class's own metadata, because entityOf gives nothing for a subscription,
    // as the next test confirms.
    EXPECT_EQ(Subscription::metaData()->operations()->size(), 0);
}

// Looks first at the record of each entity and then at its relationships from both sides, the
// action's and the child's. The two sides are written down separately in the metadata, so each has
// to be checked against the other.
TEST(CmktActionMetadata, EntityRecordsAndBothEndsOfTheActionRelationships) {
    struct Entity {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        std::u16string_view group;
        bool clientOnly;
        std::vector<std::u16string> indexes;
    };
    // The entities are looked up by class, so the order of the rows is free. The client-only
    // entities differ from the rest: the pull entity has the group "unsubscribe" and the
    // parameters have an empty one.
    const Entity entities[] = {
        {&Action::info, 0, u"ACTION", u"cmkt_1_0_action", u"SyncGrpAction", false, {u"findByPrimaryKeyIndex"}},
        {&Choreca::info, 1, u"ACTION_CHORECA_DATA", u"cmkt_1_0_action_choreca_data", u"SyncGrpAction", false,
         {u"ACTIONFK"}},
        {&Comments::info, 2, u"ACTION_COMMENTS_DATA", u"cmkt_1_0_action_comments_data", u"SyncGrpAction", false,
         {u"ACTIONFK"}},
        {&Frente::info, 3, u"ACTION_FRENTE_DATA", u"cmkt_1_0_action_frente_data", u"SyncGrpAction", false,
         {u"ACTIONFK"}},
        {&Prod::info, 7, u"ACTION_PROD_DATA", u"cmkt_1_0_action_prod_data", u"SyncGrpAction", false, {u"ACTIONFK"}},
        {&Prov::info, 8, u"ACTION_PROV_DATA", u"cmkt_1_0_action_prov_data", u"SyncGrpAction", false, {u"ACTIONFK"}},
        {&Pull::info, 14, u"ACTION_pull_pq", u"cmkt_1_0_action_pull_pq", u"unsubscribe", true,
         {u"remoteId", u"param_pull_index"}},
        {&Parameters::info, 36, u"ACTIONSynchronizationParameters", u"co_cmkt_1_0_actionsp", u"", true, {}},
    };
    for (const Entity& expected : entities) {
        const auto entity = entityOf(expected.info());
        const std::string where = utf8(expected.name);
        // A class without an entity record gives a null pointer, and the lines after this one go
        // through it.
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), expected.id) << where;
        EXPECT_EQ(entity->name(), expected.name);
        EXPECT_EQ(entity->table(), expected.table) << where;
        EXPECT_EQ(entity->synchronizationGroup(), expected.group) << where;
        EXPECT_EQ(entity->isClientOnly(), expected.clientOnly) << where;
        // Has no column of its own in the table, because it is expected to be the opposite of
        // client-only: true for ACTION, false for ACTION_pull_pq.
        EXPECT_EQ(entity->allowPending(), !expected.clientOnly) << where;
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < entity->indexList()->size(); ++i)
            names.push_back(
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i))->name().value_or(u""));
        // Compares the number and order of the indexes as well as their names. The parameters have
        // an empty expected list, so any index there would fail.
        EXPECT_EQ(names, expected.indexes) << where;
    }
    EXPECT_FALSE(entityOf(Subscription::info())) << "a subscription structure has a class record only";
    // The class record exists and carries the name, in contrast to the entity record that the line
    // before found missing.
    EXPECT_EQ(classOf(Subscription::info())->name(), u"ACTIONSubscription");

    const auto action = entityOf(Action::info());
    // One relationship for each row of the ends table below. The table names them one by one, so
    // without this count an extra seventh would go unnoticed.
    ASSERT_EQ(action->relationList()->size(), 6);
    EXPECT_FALSE(action->cascadeParent()) << "an action is no cascade child";
    // One relationship as seen from the action: the name of its list attribute, the child entity's
    // name and the child's class for checking the other side.
    struct End {
        std::u16string_view list;
        std::u16string_view child;
        const ZYRGeneratedClass& (*info)();  // nullptr: the child is not generated here
    };
    const End ends[] = {
        {u"ACTIONCHORECADATAs", u"ACTION_CHORECA_DATA", &Choreca::info},
        {u"ACTIONCOMMENTSDATAs", u"ACTION_COMMENTS_DATA", &Comments::info},
        {u"ACTIONFRENTEDATAs", u"ACTION_FRENTE_DATA", &Frente::info},
        {u"ACTIONPRODDATAs", u"ACTION_PROD_DATA", &Prod::info},
        {u"ACTIONPROVDATAs", u"ACTION_PROV_DATA", &Prov::info},
        {u"ACTIONQUOTADATAs", u"ACTION_QUOTA_DATA", nullptr},
    };
    for (const End& end : ends) {
        const std::string where = utf8(end.list);
        // A relationship is stored among the attributes under its list name. The cast gives null
        // both for a missing attribute and for one that is no relationship, and the ASSERT after
        // it catches either.
        const auto parentEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(action->getAttribute(end.list));
        ASSERT_TRUE(parentEnd) << where;
        // Saving, creating, updating and deleting pass from the action down to its children; the
        // child's side below has "none", so nothing passes up.
        EXPECT_EQ(parentEnd->cascadeString(), u"save,create,update,delete") << where;
        EXPECT_EQ(parentEnd->inverseEntity(), end.child) << where;
        EXPECT_EQ(parentEnd->inverseAttribute(), u"ACTION") << where << ": the bare role, no \"1\"";
        EXPECT_TRUE(parentEnd->isAssociation()) << where;
        EXPECT_TRUE(parentEnd->isCascadeParent()) << where;
        // For the quota data there is no class to ask, so just the action's side is checked.
        if (!end.info)
            continue;
        const auto child = entityOf(end.info());
        const auto childEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(child->getAttribute(u"ACTION"));
        ASSERT_TRUE(childEnd) << where;
        EXPECT_EQ(childEnd->cascadeString(), u"none") << where;
        EXPECT_EQ(childEnd->inverseEntity(), u"ACTION") << where;
        // Closes the circle: the action's list names "ACTION" as its inverse, and the child's
        // "ACTION" names that same list. For choreca this must be ACTIONCHORECADATAs, not the list
        // of another child.
        EXPECT_EQ(childEnd->inverseAttribute(), end.list) << where;
        EXPECT_EQ(childEnd->fkAttribute(), u"ACTIONFK") << where;
        // Compares pointers, so the relationship must lead to the very attribute object that the
        // child lists as ACTIONFK and not to an equal copy.
        EXPECT_EQ(childEnd->foreignKey(), child->getAttribute(u"ACTIONFK")) << where;
        // Expected to be true on the child's side as well as on the action's, so this flag does
        // not tell which end is the parent; the cascade text does.
        EXPECT_TRUE(childEnd->isCascadeParent()) << where;
        // From the child, the cascade parent is its own ACTION relationship, again the same
        // object. For the action itself the call gave nothing, as checked before the loop.
        EXPECT_EQ(child->cascadeParent(), childEnd) << where;
        // The relationship to the action is the child's only one, which leaves no doubt about
        // which one its cascade parent can be.
        EXPECT_EQ(child->relationList()->size(), 1) << where;
    }
}

}  // namespace
}  // namespace actionmetadata
}  // namespace cmkt::testing

#undef FILTER
#undef ACTION_SELECT
#undef ACTION_WHERE
#undef CODE_SELECT
#undef PAIR_SELECT
#undef COMMENTS_SELECT
#undef ALL
#undef FOR_ACTION
