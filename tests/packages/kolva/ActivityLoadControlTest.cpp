// The activity load controls of KOLVA and the subscription companions of the four activity roots (the open and
// closed activities and their two load controls): the metadata and stored texts the model gives, the load
// operations with their records and read-back getters, the refused plain operations, the pending filter, and the
// subscriptions and synchronisation parameters of each root, the activities' 75-character parameter whole.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "packages/kolva/ActivityLoadControl.h"
#include "platform/core/Exception.h"

namespace kolva::testing::activityload {
namespace {

using family::valueOfLength;
using metadata::AttributeRow;
using metadata::counterRows;
using metadata::entityOf;
using metadata::joinRows;
using metadata::operationLengthRows;
using metadata::OperationRow;
using metadata::operationRows;
using metadata::pullFindAllText;
using metadata::pullFindSubText;
using metadata::replicationRows;
using metadata::storedText;
using metadata::utf8;
using objectlayer::generated::ObjectListPtr;

using OpenLoad = ZYR_KOLVAACTVT_ACTIVE_LDCTRL;
using ClosedLoad = ZYR_KOLVAACTVT_CLOSE_LDCTRL;

// The text begins with a blank and ends without one. Behind "SELECT" it therefore gives one space,
// behind "select " two, and what follows must bring its own blank, as " FROM" does. It is a macro
// of literals so that the compiler can join it to the literals beside it. The column order is that
// of the rows in loadAttributes, without the two record columns themselves; only their lengths are
// selected.
#define LOAD_COLUMNS                                                                                              \
    u" x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"c\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_" \
    u"length\","                                                                                                  \
    u"x.\"cvpOperationLobs_length\""

// The twins' attribute list, by the ids of one of them: ACTVT_ID, USERID, surrogateKey, the two records, their lengths.
std::vector<AttributeRow> loadAttributes(const std::array<int32_t, 7>& ids) {
    // The order of the rows is the expected order of the attributes, not that of the ids: ids[2],
    // the surrogate key, comes after the replication and operation rows. The declared widths are
    // four times the length in characters, so 10 gives varchar(40) and 12 gives varchar(48).
    return joinRows(
        {{{ids[0], u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
          {ids[1], u"USERID", u"string", u"varchar(48)", u"b", 12, false}},
         replicationRows(),
         operationRows(ids[3], ids[4]),
         {{ids[2], u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1, false, u"", u"null", u"", 1, true}},
         counterRows(),
         operationLengthRows(ids[5], ids[6])});
}

// Builds the expected operations of one twin. The three names go in as the return type of the key
// finder, the return type of the list finders and the name of the load operation; byBoth tells
// whether the twin has a finder on both key parts.
std::vector<OperationRow> loadOperations(std::u16string_view entity, std::u16string_view list, std::u16string_view load,
                                         bool byBoth) {
    // The rows stand in the order in which the model is expected to list them, so a new operation
    // belongs at its place in the model and not simply at the end.
    std::vector<OperationRow> rows = {{u"findAll", list, true, 'o', {}},
                                      {u"findByACTVT_ID", list, true, 'o', {{u"ACTVT_ID", u"string"}}},
                                      {u"findByUSERID", list, true, 'o', {{u"USERID", u"string"}}}};
    // The key finder sits between the single-column finders and the load, which is why the list is
    // built in two pieces. It returns one entity where the other finders return a list.
    if (byBoth)
        rows.push_back({u"findByPrimaryKey", entity, true, 'o', {{u"ACTVT_ID", u"string"}, {u"USERID", u"string"}}});
    // The load is the one row marked 'c' and takes its single parameter as a string; the rest are
    // the same for both twins.
    const std::vector<OperationRow> tail = {{load, u"void", false, 'c', {{u"IM_ACTIVE", u"string"}}},
                                            {u"refresh", u"void", false, 'o', {}},
                                            {u"_pk", u"long?", false, 'o', {}},
                                            {u"submitPending", u"void", false, 'o', {}},
                                            {u"cancelPending", u"void", false, 'o', {}},
                                            {u"submitPendingOperations", u"void", true, 'o', {}},
                                            {u"cancelPendingOperations", u"void", true, 'o', {}},
                                            {u"save", u"void", false, 'o', {}},
                                            {u"findWithQuery", list, true, 'o', {metadata::kQuery}},
                                            {u"getSize", u"int", true, 'o', {metadata::kQuery}}};
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// Runs the same checks over both twins and lets the table below carry the differences. The
// expected statements are built from the twin's table name, and one of them is then repeated in
// full, so that an error in the building cannot hide behind itself.
TEST(KolvaActivityLoadControlMetadata, TheTwinsRecordsAndTextsAreThoseOfTheModel) {
    struct Twin {
        // A pointer to the static info function, not the class object itself, so the metadata is
        // first asked for inside the loop.
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view list;
        std::u16string_view table;
        std::u16string_view group;
        std::array<int32_t, 7> ids;  // ACTVT_ID, USERID, surrogateKey, cvpOperation, cvpOperationLobs, their lengths
        std::u16string_view load;
        // True where the model has findByPrimaryKey. The expected operation, the index and the
        // stored query all hang on this one flag and must agree.
        bool byBoth;
    };
    // The twins are not named alike: the group of the second says Closed where its entity says
    // CLOSE, and its load is LOAD_ACTVT_CLOSED, without the LDCTRL ending. The names have to be
    // copied, not derived from one another.
    const Twin twins[] = {
        {&OpenLoad::info,
         1,
         u"ACTVT_ACTIVE_LDCTRL",
         u"ACTVT_ACTIVE_LDCTRL*",
         u"kolva_1_0_actvt_active_ldctrl",
         u"SyncGrpActiveActvtLoadCtrl",
         {928, 929, 930, 8638, 8639, 14998, 14999},
         u"LOAD_ACTIVE_ACTVT_LDCTRL",
         true},
        {&ClosedLoad::info,
         6,
         u"ACTVT_CLOSE_LDCTRL",
         u"ACTVT_CLOSE_LDCTRL*",
         u"kolva_1_0_actvt_close_ldctrl",
         u"SyncGrpClosedActvtLoadCtrl",
         {980, 981, 982, 8676, 8677, 15014, 15015},
         u"LOAD_ACTVT_CLOSED",
         false},
    };
    for (const Twin& t : twins) {
        // The checks are shared, so without the trace a failure would not say which twin it
        // belongs to.
        SCOPED_TRACE(utf8(t.name));
        const auto entity = entityOf(t.info());
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), t.id);
        EXPECT_EQ(entity->name(), t.name);
        EXPECT_EQ(entity->table(), t.table);
        EXPECT_EQ(entity->synchronizationGroup(), t.group);
        EXPECT_TRUE(entity->allowPending());
        EXPECT_FALSE(entity->isClientOnly());
        metadata::expectAttributeList(t.info(), loadAttributes(t.ids));
        metadata::expectOperations(t.info(), loadOperations(t.name, t.list, t.load, t.byBoth));
        // Has to stop the test on a mismatch, because item(0) is read right after it for the open
        // twin.
        ASSERT_EQ(entity->indexList()->size(), t.byBoth ? 1 : 0) << "only the open twin declares an index";
        if (t.byBoth) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
            EXPECT_EQ(index->name(), u"findByPrimaryKeyIndex");
            ASSERT_EQ(index->attributes()->size(), 2);
        }
        // The statements, pasted from the model's texts (list finders follow "select ").
        const std::u16string table(t.table);
        // The visibility rule of the finders: a row counts when it is pending, or when the table
        // with the suffix _os holds no row of the same surrogate key. The closing brackets are
        // four, one for the subquery and three for the condition around it.
        const std::u16string filter = u"(((x.\"pending\" = 1 or not exists (select x_os.\"c\" from \"" + table +
                                      u"_os\" x_os where x_os.\"c\" = x.\"c\"))))";
        // The comparison is exact to the letter: findAll is stored with a small "where", the other
        // finders with a capital one. "select " is put before both sides because the stored text
        // of a list finder starts behind it; with the blank that opens the column list this makes
        // two spaces.
        EXPECT_EQ(u"select " + storedText(t.info(), u"findAll"),
                  u"select " LOAD_COLUMNS u" FROM \"" + table + u"\" x where " + filter);
        EXPECT_EQ(u"select " + storedText(t.info(), u"findByACTVT_ID"),
                  u"select " LOAD_COLUMNS u" FROM \"" + table + u"\" x WHERE " + filter + u" and ( x.\"a\" = ?)");
        EXPECT_EQ(u"select " + storedText(t.info(), u"findByUSERID"),
                  u"select " LOAD_COLUMNS u" FROM \"" + table + u"\" x WHERE " + filter + u" and ( x.\"b\" = ?)");
        // The key finder's text is stored whole, with its own SELECT, so nothing is put before it.
        // For the closed twin storedText answers its marker for a missing query, which proves that
        // the query is absent and not merely different.
        EXPECT_EQ(storedText(t.info(), u"findByPrimaryKey"), t.byBoth ? u"SELECT" LOAD_COLUMNS u" FROM \"" + table +
                                                                            u"\" x WHERE " + filter +
                                                                            u" and ( x.\"a\" = ? AND x.\"b\" = ?)"
                                                                      : u"(no such query)");
    }
    // The open twin's statement exactly as the model states it.
    EXPECT_EQ(u"select " + storedText(OpenLoad::info(), u"findByACTVT_ID"),
              u"select  x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"c\",x.\"_rc\",x.\"_ds\","
              u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM \"kolva_1_0_actvt_active_ldctrl\" x WHERE "
              u"(((x.\"pending\" = 1 or not exists (select x_os.\"c\" from \"kolva_1_0_actvt_active_ldctrl_os\" x_os "
              u"where x_os.\"c\" = x.\"c\")))) and ( x.\"a\" = ?)");
}

// One subscription root: its four classes and the values in which the four families differ.
struct RootFamily {
    const char* label;
    // The three class pointers are called only when a test needs the metadata. The pull class is
    // an entity with a table, the subscription is checked as a plain class, and the parameters are
    // again an entity.
    const ZYRGeneratedClass& (*pull)();
    const ZYRGeneratedClass& (*subscription)();
    const ZYRGeneratedClass& (*parameters)();
    std::u16string_view name;
    std::u16string_view group;
    int32_t pullId;
    std::u16string_view pullTable;
    // The order here is not the order of the attribute list: the id stands first in the array but
    // is expected last.
    std::array<int32_t, 4> pullIds;  // id, username, remoteId, SyncpUseridParam
    // Holds for the parameter in the pull table and in the parameters table alike, at four bytes a
    // character: 75 gives varchar(300), 12 gives varchar(48).
    std::u16string_view parameterSqlType;
    int32_t length;
    int32_t subscriptionId;
    // The subscription class declares the bare length without the factor of four, so 75 stays
    // varchar(75) and 12 stays varchar(12).
    std::u16string_view subscriptionSqlType;
    int32_t parametersId;
    std::u16string_view parametersTable;
    // size_sp is the last id but is expected before user_sp, the key, in the attribute list.
    std::array<int32_t, 4> parameterIds;  // SyncpUserid, SyncpUseridUserDefined, user_sp, size_sp
};

// A function with a static inside, so the table is built at the first call and then shared. The
// order counts: SubscriptionsOfTheFourRoots pairs its calls with these entries by position to
// label its failures.
const std::vector<RootFamily>& roots() {
    static const std::vector<RootFamily> all = {
        {"open activities",
         &ZYR_KOLVAACTVT_ACTIVE_pull_pq::info,
         &ZYR_KOLVAACTVT_ACTIVESubscription::info,
         &ZYR_KOLVAACTVT_ACTIVESynchronizationParameters::info,
         u"ACTVT_ACTIVE",
         u"SyncGrpActvtActive",
         3,
         u"kolva_1_0_actvt_active_pull_pq",
         {5960, 5961, 5962, 5965},
         u"varchar(300)",
         75,
         5946,
         u"varchar(75)",
         180,
         u"co_kolva_1_0_actvt_activesp",
         {5948, 5949, 5950, 5951}},
        {"closed activities",
         &ZYR_KOLVAACTVT_CLOSED_pull_pq::info,
         &ZYR_KOLVAACTVT_CLOSEDSubscription::info,
         &ZYR_KOLVAACTVT_CLOSEDSynchronizationParameters::info,
         u"ACTVT_CLOSED",
         u"SyncGrpActvtClosed",
         5,
         u"kolva_1_0_actvt_closed_pull_pq",
         {5997, 5998, 5999, 6002},
         u"varchar(300)",
         75,
         5983,
         u"varchar(75)",
         181,
         u"co_kolva_1_0_actvt_closedsp",
         {5985, 5986, 5987, 5988}},
        {"open load control",
         &ZYR_KOLVAACTVT_ACTIVE_LDCTRL_pull_pq::info,
         &ZYR_KOLVAACTVT_ACTIVE_LDCTRLSubscription::info,
         &ZYR_KOLVAACTVT_ACTIVE_LDCTRLSynchronizationParameters::info,
         u"ACTVT_ACTIVE_LDCTRL",
         u"SyncGrpActiveActvtLoadCtrl",
         2,
         u"kolva_1_0_actvt_active_ldctrl_pull_pq",
         {6219, 6220, 6221, 6224},
         u"varchar(48)",
         12,
         6205,
         u"varchar(12)",
         187,
         u"co_kolva_1_0_actvt_active_ldctrlsp",
         {6207, 6208, 6209, 6210}},
        {"closed load control",
         &ZYR_KOLVAACTVT_CLOSE_LDCTRL_pull_pq::info,
         &ZYR_KOLVAACTVT_CLOSE_LDCTRLSubscription::info,
         &ZYR_KOLVAACTVT_CLOSE_LDCTRLSynchronizationParameters::info,
         u"ACTVT_CLOSE_LDCTRL",
         u"SyncGrpClosedActvtLoadCtrl",
         7,
         u"kolva_1_0_actvt_close_ldctrl_pull_pq",
         {6256, 6257, 6258, 6261},
         u"varchar(48)",
         12,
         6242,
         u"varchar(12)",
         188,
         u"co_kolva_1_0_actvt_close_ldctrlsp",
         {6244, 6245, 6246, 6247}},
    };
    return all;
}

// Checks the three companions of each root in turn. What is written out below holds for the four
// families together; what differs between them comes from roots().
TEST(KolvaActivityLoadControlMetadata, TheFourRootsCompanionsHaveTheirIdsTablesAndWidths) {
    for (const RootFamily& f : roots()) {
        SCOPED_TRACE(f.label);
        const std::u16string name(f.name);
        const auto pull = entityOf(f.pull());
        ASSERT_TRUE(pull);
        EXPECT_EQ(pull->id(), f.pullId);
        EXPECT_EQ(pull->name(), name + u"_pull_pq");
        EXPECT_EQ(pull->table(), f.pullTable);
        // The pull tables do not share the group of their root: the same name stands here for the
        // four of them, and they are client-only and take no pending changes.
        EXPECT_EQ(pull->synchronizationGroup(), u"unsubscribe");
        EXPECT_FALSE(pull->allowPending());
        EXPECT_TRUE(pull->isClientOnly());
        // username, remoteId and the parameter may be nil, the id may not. The parameter row also
        // names PK_USERID, the personalisation key from which a value that was never set is
        // answered.
        metadata::expectAttributeList(
            f.pull(), {{f.pullIds[1], u"username", u"string?", u"varchar(300)", u"username", 300, true},
                       {f.pullIds[2], u"remoteId", u"string?", u"varchar(300)", u"remoteId", 300, true},
                       {f.pullIds[3], u"SyncpUseridParam", u"string?", f.parameterSqlType, u"SyncpUseridParam",
                        f.length, true, u"", u"null", u"PK_USERID", 0, false, true},
                       {f.pullIds[0], u"id", u"long", u"decimal(20,0)", u"id", -1, false, u"", u"null", u"", 2, true}});
        // Guards the two item() calls that follow; the position of each index is part of the
        // expectation.
        ASSERT_EQ(pull->indexList()->size(), 2);
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(0))->name(), u"remoteId");
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(1))->name(), u"param_pull_index");
        // findSub takes the user and the parameter value, both of which may be nil, and may itself
        // find nothing. The subscription tests rely on exactly this to tell a row without a value
        // from one with a value.
        metadata::expectOperations(
            f.pull(),
            {{u"findAll", name + u"_pull_pq*", true, 'o', {}},
             {u"findSub", name + u"_pull_pq?", true, 'o', {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
             {u"refresh", u"void", false, 'o', {}},
             {u"_pk", u"long?", false, 'o', {}},
             {u"save", u"void", false, 'o', {}}});
        EXPECT_EQ(storedText(f.pull(), u"findAll"), pullFindAllText(f.pullTable));
        EXPECT_EQ(storedText(f.pull(), u"findSub"), pullFindSubText(f.pullTable));

        // Read through classOf and not entityOf, and no table, id or group is checked for it: the
        // subscription only carries the parameter value to the root's methods.
        const auto subscription = metadata::classOf(f.subscription());
        ASSERT_TRUE(subscription);
        EXPECT_EQ(subscription->name(), name + u"Subscription");
        metadata::expectAttributeList(subscription,
                                      {{f.subscriptionId, u"SyncpUserid", u"string?", f.subscriptionSqlType,
                                        std::u16string_view(u""), f.length, true, u"", u"null", u"PK_USERID"}});

        const auto parameters = entityOf(f.parameters());
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->id(), f.parametersId);
        EXPECT_EQ(parameters->name(), name + u"SynchronizationParameters");
        EXPECT_EQ(parameters->table(), f.parametersTable);
        EXPECT_EQ(parameters->synchronizationGroup().value_or(u"(none)"), u"");
        EXPECT_TRUE(parameters->isClientOnly());
        // The parameter has no default value (its no-default flag set) in all four families.
        metadata::expectAttributeList(
            f.parameters(), {{f.parameterIds[0], u"SyncpUserid", u"string?", f.parameterSqlType, u"SyncpUserid",
                              f.length, true, u"", u"(absent)", u"PK_USERID", 0, false, true},
                             {f.parameterIds[1], u"SyncpUseridUserDefined", u"boolean", u"tinyint",
                              u"SyncpUseridUserDefined", -1, false, u"", u"false"},
                             {f.parameterIds[3], u"size_sp", u"int", u"integer", u"size_sp", -1, false, u"", u"1"},
                             {f.parameterIds[2], u"user_sp", u"string", u"varchar(300)", u"user_sp", 300, false, u"",
                              u"null", u"", 0, true}});
        // There is no finder in this list, and the key is a string where that of the pull table is
        // a long: a parameter row is identified by its user, in user_sp.
        metadata::expectOperations(f.parameters(), {{u"refresh", u"void", false, 'o', {}},
                                                    {u"_pk", u"string?", false, 'o', {}},
                                                    {u"save", u"void", false, 'o', {}}});
    }
}

// Shared ground of the tests with a database. Two spellings of the user matter here: ALICE is the
// personalised value of PK_USERID, while the signed-in user, stored as username and user_sp, is
// written alice.
class KolvaActivityLoadControlTest : public KolvaFixture {
  protected:
    // The base must run first, since personaliseAs works on the db_ it sets up. Without the
    // personalisation the parameters that default to PK_USERID would not answer ALICE.
    void SetUp() override {
        KolvaFixture::SetUp();
        family::personaliseAs(*db_, u"ALICE");
    }
    // A downloaded open load-control row; `changed`: the original-state table holds a copy of it.
    void download(int64_t key, const std::u16string& activity, bool pending, bool changed = false) {
        // The values follow the order of the column list below. download(3, u"PENDING", true)
        // gives ('PENDING','ALICE',3,1,'U',0,0,0,0). The activity goes into the statement as it
        // is, so it must not contain a quote.
        const std::u16string values = u"('" + activity + u"','ALICE'," + family::number(key) + u"," +
                                      (pending ? u"1,'U'" : u"0,'N'") + u",0,0,0,0)";
        const std::u16string columns =
            u" (\"a\",\"b\",\"c\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ";
        // Written by SQL, past the classes, because a plain create is refused for a load control.
        // The operation header is left out and so stays null, as in a row that no load has
        // touched.
        exec(u"insert into kolva_1_0_actvt_active_ldctrl" + columns + values);
        if (changed)
            exec(u"insert into kolva_1_0_actvt_active_ldctrl_os" + columns + values);
    }
    // Only fills a new object; no row exists until its load operation is called. Tests for a
    // refused create, update or delete start from here as well.
    template <class T>
    static std::shared_ptr<T> newLoad(const std::u16string& activity) {
        const auto load = T::getInstance();
        load->setACTVT_ID(activity);
        load->setUSERID(u"ALICE");
        return load;
    }
    // Sorted, so that the expectations do not depend on the order in which a finder returns its
    // rows. A null list gives an empty result. The cast is not checked, so T must be the class of
    // the listed objects.
    template <class T>
    static std::vector<std::u16string> activities(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->ACTVT_ID());
        return family::sorted(out);
    }
    // One string a row with the five values joined by commas, ordered by surrogate key; a null
    // shows as "(null)". The name goes into the statement unquoted.
    std::vector<std::u16string> table(const std::u16string& name) {
        return rows(
            u"select \"a\", \"b\", \"pending\", \"_pc\", \"cvp_operation_header\" from " + name + u" order by \"c\"",
            5);
    }
};

// Follows the record through three places: the object that made the load, the row in the table,
// and objects found anew. Only the last two prove that the record was stored and not just kept in
// memory.
TEST_F(KolvaActivityLoadControlTest, LoadRecordsItsNameAndParameterAndReadsThemBack) {
    const auto open = newLoad<OpenLoad>(u"0004000001");
    open->LOAD_ACTIVE_ACTVT_LDCTRL(u"X");
    // The getter's name is the operation's name followed directly by the parameter's,
    // LOAD_ACTIVE_ACTVT_LDCTRL and IM_ACTIVE.
    EXPECT_EQ(open->LOAD_ACTIVE_ACTVT_LDCTRLIM_ACTIVE(), u"X");
    EXPECT_EQ(open->getLastOperation(), u"LOAD_ACTIVE_ACTVT_LDCTRL");
    EXPECT_EQ(open->surrogateKey(), 1001) << "the server's key generator";
    // The load creates the row itself: it is pending, its change code is C as for a create, and
    // the header column holds the operation and its parameter as JSON.
    EXPECT_EQ(
        table(u"kolva_1_0_actvt_active_ldctrl"),
        (std::vector<std::u16string>{
            u"0004000001,ALICE,1,C,{\"cvp_name\":\"LOAD_ACTIVE_ACTVT_LDCTRL\",\"cvp_params\":{\"IM_ACTIVE\":\"X\"}}"}));
    const auto found = OpenLoad::findByPrimaryKey(u"0004000001", u"ALICE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->LOAD_ACTIVE_ACTVT_LDCTRLIM_ACTIVE(), u"X") << "read back from the row";
    EXPECT_EQ(found->getLastOperation(), u"LOAD_ACTIVE_ACTVT_LDCTRL");
    EXPECT_EQ(OpenLoad::findByPrimaryKey(u"0004000001", u"BOB"), nullptr) << "both parts of the key count";
    // The application saves the row again before it submits it: the record stays whole.
    open->updateCore();
    // The record is the JSON text shown above, and 70 is its number of characters: 38 up to the
    // end of the operation's name, 14 up to the bracket that opens the parameters, 16 for
    // IM_ACTIVE with its value, and 2 closing brackets.
    EXPECT_EQ(column(u"select \"cvpOperation_length\" from kolva_1_0_actvt_active_ldctrl"),
              std::vector<std::u16string>{u"70"});
    // find goes by the surrogate key and not by the activity and user, and gives the record as it
    // stands after the second save.
    EXPECT_EQ(OpenLoad::find(open->surrogateKey())->LOAD_ACTIVE_ACTVT_LDCTRLIM_ACTIVE(), u"X");
    EXPECT_EQ(OpenLoad::find(open->surrogateKey())->getLastOperation(), u"LOAD_ACTIVE_ACTVT_LDCTRL");
    EXPECT_EQ(activities<OpenLoad>(OpenLoad::findByACTVT_ID(u"0004000001")),
              std::vector<std::u16string>{u"0004000001"});
    EXPECT_EQ(OpenLoad::findByUSERID(u"BOB")->size(), 0);

    // The other twin has its own table, operation name and getter; its record must not depend on
    // the open twin's.
    const auto closed = newLoad<ClosedLoad>(u"0005000001");
    closed->LOAD_ACTVT_CLOSED(u"X");
    EXPECT_EQ(closed->LOAD_ACTVT_CLOSEDIM_ACTIVE(), u"X");
    EXPECT_EQ(table(u"kolva_1_0_actvt_close_ldctrl"),
              (std::vector<std::u16string>{
                  u"0005000001,ALICE,1,C,{\"cvp_name\":\"LOAD_ACTVT_CLOSED\",\"cvp_params\":{\"IM_ACTIVE\":\"X\"}}"}));
    EXPECT_EQ(activities<ClosedLoad>(ClosedLoad::findByUSERID(u"ALICE")), std::vector<std::u16string>{u"0005000001"});
}

// The getter reads a stored text that may belong to another operation or be damaged. Each case
// replaces the text in the row and expects nil, never an exception and never a value from a
// foreign record.
TEST_F(KolvaActivityLoadControlTest, TheGetterAnswersNilForAnyOtherRecordAndNeverThrows) {
    const auto closed = newLoad<ClosedLoad>(u"0005000002");
    closed->LOAD_ACTVT_CLOSED(u"X");
    // The first case carries a valid IM_ACTIVE under another operation's name, so a getter that
    // looked at the parameters alone would wrongly answer X.
    const std::pair<const char16_t*, const char16_t*> records[] = {
        {u"another operation's", u"{\"cvp_name\":\"LOAD_ACTIVE_ACTVT_LDCTRL\",\"cvp_params\":{\"IM_ACTIVE\":\"X\"}}"},
        {u"one without IM_ACTIVE", u"{\"cvp_name\":\"LOAD_ACTVT_CLOSED\",\"cvp_params\":{}}"},
        {u"one that is no JSON", u"{\"cvp_name\":"},
        {u"one whose parameters are no object", u"{\"cvp_name\":\"LOAD_ACTVT_CLOSED\",\"cvp_params\":7}"},
    };
    for (const auto& [what, record] : records) {
        // The update has no condition because the table holds just the one row created above. The
        // records contain double quotes only, so they can stand between single ones.
        exec(u"update kolva_1_0_actvt_close_ldctrl set \"cvp_operation_header\" = '" + std::u16string(record) + u"'");
        // Found again in each round, so that the getter works on the text just written and not on
        // what the first object still holds.
        const auto found = ClosedLoad::find(closed->surrogateKey());
        ASSERT_TRUE(found) << utf8(what);
        // Starts with a value no getter gives. Should the call throw, the assignment never
        // happens, the marker stays, and the comparison with nil fails too.
        std::optional<std::u16string> value = u"(threw)";
        EXPECT_NO_THROW(value = found->LOAD_ACTVT_CLOSEDIM_ACTIVE()) << utf8(what);
        EXPECT_EQ(value, std::nullopt) << utf8(what);
    }
    // A row without any header is a case of its own: there is no text to parse, and the name of
    // the last operation is then empty and not nil.
    download(7, u"DOWNLOADED", false);
    const auto plain = OpenLoad::find(7);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->LOAD_ACTIVE_ACTVT_LDCTRLIM_ACTIVE(), std::nullopt) << "no record at all";
    EXPECT_EQ(plain->getLastOperation(), u"") << "nothing pending, no record";
}

// A load control changes through its load operation alone. The six calls cover new objects of both
// twins and a downloaded row; the tables are compared afterwards, because a refusal that came
// after a write would still throw.
TEST_F(KolvaActivityLoadControlTest, PlainCreateUpdateAndDeleteAreRefusedAndWriteNothing) {
    download(7, u"KEEP", false);
    // The calls are stored and not made here; expectRefused runs them one at a time. They capture
    // nothing and find row 7 for themselves, so no case inherits an object changed by the one
    // before.
    const std::function<void()> refused[] = {
        [] { newLoad<OpenLoad>(u"NEW")->create(); },
        [] { newLoad<ClosedLoad>(u"NEW")->create(); },
        [] {
            const auto row = OpenLoad::find(7);
            row->setUSERID(u"BOB");
            row->update();
        },
        [] { OpenLoad::find(7)->delete_(); },
        [] { newLoad<ClosedLoad>(u"NEW")->update(); },
        [] { newLoad<ClosedLoad>(u"NEW")->delete_(); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i)
        family::expectRefused(refused[i], "plain operation #" + std::to_string(i));
    // The user is still ALICE, although one of the refused updates had set BOB on its object, and
    // the row is neither pending nor deleted.
    EXPECT_EQ(table(u"kolva_1_0_actvt_active_ldctrl"), std::vector<std::u16string>{u"KEEP,ALICE,0,N,(null)"});
    EXPECT_TRUE(table(u"kolva_1_0_actvt_close_ldctrl").empty());
    // The refused update and delete must not leave an original-state copy either: with one, the
    // row would drop out of the finders.
    EXPECT_EQ(column(u"select count(*) from kolva_1_0_actvt_active_ldctrl_os"), std::vector<std::u16string>{u"0"});
}

// Three rows for the three outcomes of the filter: no copy, so visible; a copy and not pending, so
// hidden; a copy but pending, so visible.
TEST_F(KolvaActivityLoadControlTest, FindersSeePendingRowsAndRowsWithoutAnOriginalStateCopyOnly) {
    download(1, u"CLEAN", false);
    download(2, u"HIDDEN", false, /*changed=*/true);
    download(3, u"PENDING", true, /*changed=*/true);
    EXPECT_EQ(activities<OpenLoad>(OpenLoad::findAll()), (std::vector<std::u16string>{u"CLEAN", u"PENDING"}));
    EXPECT_EQ(activities<OpenLoad>(OpenLoad::findByUSERID(u"ALICE")),
              (std::vector<std::u16string>{u"CLEAN", u"PENDING"}));
    // The filter is joined to the finder's own condition by "and", so naming the hidden row
    // exactly does not bring it back.
    EXPECT_EQ(OpenLoad::findByACTVT_ID(u"HIDDEN")->size(), 0);
    EXPECT_EQ(OpenLoad::findByPrimaryKey(u"HIDDEN", u"ALICE"), nullptr);
    ASSERT_TRUE(OpenLoad::findByPrimaryKey(u"PENDING", u"ALICE"));
    // Two rows pass the filter, and the arguments cut the result down to one of them.
    EXPECT_EQ(OpenLoad::findAll(1, 1)->size(), 1);
}

// A load control whose record cannot be written: the seam of the rollback.
class UnwritableLoadRecord final : public ZYRGeneratedEntityRBS {
  protected:
    // Fails at the step that writes the operation's record, the very step the rollback test needs
    // to break while the row itself could be written.
    void writeOperationRecord(const std::u16string&) override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be written"));
    }
};

TEST_F(KolvaActivityLoadControlTest, AFailedLoadRollsRowAndRecordBackTogether) {
    // Set up with the metadata of the open load control, so it works on the real table. The class
    // has no typed setters, so the key parts are set through their attribute ids.
    const auto object = std::make_shared<UnwritableLoadRecord>();
    object->initGenerated(OpenLoad::info());
    object->setAttributeString(OpenLoad::kIdACTVT_ID, u"LOST");
    object->setAttributeString(OpenLoad::kIdUSERID, u"ALICE");
    auto parameters = ZYRJsonObject::getInstance();
    parameters->setString(u"IM_ACTIVE", std::u16string(u"X"));
    // Calls directly what a load goes through, with the same operation name, parameter object and
    // the create kind. The exception must reach the caller and not be swallowed by the rollback.
    EXPECT_THROW(object->namedOperation(u"LOAD_ACTIVE_ACTVT_LDCTRL", parameters, ZYRGeneratedEntityRBS::kOpCreate),
                 ZYRPersistenceException);
    EXPECT_TRUE(table(u"kolva_1_0_actvt_active_ldctrl").empty());
    EXPECT_TRUE(object->isNew()) << "the object does not claim the row that was rolled back";
    EXPECT_FALSE(object->pending());
    // The same object loads once the record can be written.
    const auto load = newLoad<OpenLoad>(u"LOST");
    load->LOAD_ACTIVE_ACTVT_LDCTRL(u"X");
    EXPECT_EQ(table(u"kolva_1_0_actvt_active_ldctrl").size(), 1U);
}

// The subscriptions of one root, told on its classes.
template <class Root, class Pull, class Subscription>
void subscriptionsOf() {
    // Two states that look alike are kept apart: a value never set is answered from PK_USERID,
    // while nil that was set on purpose stays nil and is later stored as a row without a value.
    const auto unset = Subscription::getInstance();
    EXPECT_EQ(unset->SyncpUserid(), u"ALICE") << "an unset subscription answers PK_USERID";
    const auto none = Subscription::getInstance();
    none->setSyncpUserid(std::nullopt);
    EXPECT_EQ(none->SyncpUserid(), std::nullopt) << "a subscription given nil answers nil";
    EXPECT_EQ(Root::getSubscriptions()->size(), 0);
    const auto subscription = Subscription::getInstance();
    subscription->setSyncpUserid(u"ZONA1");
    Root::addSubscription(subscription);
    // Adding twice is harmless: the pull row is looked up by user and value before one is made, so
    // the count below stays at one.
    Root::addSubscription(subscription);
    EXPECT_EQ(Pull::findAll()->size(), 1) << "the second add finds the first row";
    Root::addSubscription(none);
    const auto listed = Root::getSubscriptions();
    ASSERT_EQ(listed->size(), 2);
    std::set<std::u16string> values;
    for (int32_t i = 0; i < listed->size(); ++i)
        values.insert(std::dynamic_pointer_cast<Subscription>(listed->item(i))->SyncpUserid().value_or(u"(null)"));
    EXPECT_EQ(values, (std::set<std::u16string>{u"ZONA1", u"(null)"}));
    // A plain comparison with null in SQL matches no row, so nil needs its own treatment in
    // findSub to find the row of the subscription without a value.
    const auto withoutValue = Pull::findSub(u"alice", std::nullopt);
    ASSERT_TRUE(withoutValue);
    EXPECT_FALSE(withoutValue->SyncpUseridParam().has_value()) << "nil finds the row without a value";
    const auto withValue = Pull::findSub(u"alice", u"ZONA1");
    ASSERT_TRUE(withValue);
    EXPECT_EQ(withValue->SyncpUseridParam(), u"ZONA1");
    EXPECT_EQ(withValue->username(), u"alice");
    // The user is part of the search: the same value under another name finds nothing.
    EXPECT_EQ(Pull::findSub(u"bob", u"ZONA1"), nullptr);
    Root::removeSubscription(subscription);
    Root::removeSubscription(subscription);  // no row left: nothing happens
    // Only the ZONA1 row is gone; the subscription without a value must survive the removal of
    // another.
    EXPECT_EQ(Root::getSubscriptions()->size(), 1);
}

// The synchronisation parameters of one root: the held value makes it user-defined, and saving it for the user
// stores one parameter row and one pull row with the user's name and the whole value, however often it is saved.
template <class Root, class Parameters, class Pull>
void parametersOf(const std::u16string& value) {
    const auto parameters = Root::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->SyncpUserid(), u"ALICE") << "a new object takes PK_USERID";
    EXPECT_FALSE(parameters->SyncpUseridUserDefined());
    // Sets the value the object already answers. The flag must turn on all the same, for it
    // records that a value was set and not that it differs from the default.
    parameters->setSyncpUserid(u"ALICE");
    EXPECT_TRUE(parameters->SyncpUseridUserDefined()) << "the held value, set, is the user's own";
    EXPECT_TRUE(parameters->isDirty());
    // The second round saves the same value again and must meet the rows of the first; a save that
    // always inserted would leave two pull rows and fail the count below.
    for (int round = 0; round < 2; ++round) {
        parameters->setSyncpUserid(value);
        parameters->save();
    }
    const auto pulled = Pull::findAll();
    ASSERT_EQ(pulled->size(), 1);
    const auto row = std::dynamic_pointer_cast<Pull>(pulled->item(0));
    EXPECT_EQ(row->username(), u"alice");
    EXPECT_EQ(row->SyncpUseridParam(), value);
    // The parameter row is found by the signed-in user's name, its key, and read back as a fresh
    // object.
    const auto stored = Parameters::find(u"alice");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SyncpUserid(), value);
    EXPECT_TRUE(stored->SyncpUseridUserDefined());
}

TEST_F(KolvaActivityLoadControlTest, SubscriptionsOfTheFourRoots) {
    // Has to stay in the order of roots(), whose label at the same position is used for the trace.
    // The four run in one database but do not disturb each other, since each root has a pull table
    // of its own.
    const std::function<void()> each[] = {
        [] {
            subscriptionsOf<ZYR_KOLVAACTVT_ACTIVE, ZYR_KOLVAACTVT_ACTIVE_pull_pq, ZYR_KOLVAACTVT_ACTIVESubscription>();
        },
        [] {
            subscriptionsOf<ZYR_KOLVAACTVT_CLOSED, ZYR_KOLVAACTVT_CLOSED_pull_pq, ZYR_KOLVAACTVT_CLOSEDSubscription>();
        },
        [] {
            subscriptionsOf<OpenLoad, ZYR_KOLVAACTVT_ACTIVE_LDCTRL_pull_pq, ZYR_KOLVAACTVT_ACTIVE_LDCTRLSubscription>();
        },
        [] {
            subscriptionsOf<ClosedLoad, ZYR_KOLVAACTVT_CLOSE_LDCTRL_pull_pq, ZYR_KOLVAACTVT_CLOSE_LDCTRLSubscription>();
        },
    };
    for (std::size_t i = 0; i < std::size(each); ++i) {
        SCOPED_TRACE(roots()[i].label);
        each[i]();
    }
}

TEST_F(KolvaActivityLoadControlTest, ParametersAsWideAsEachRootsAreSavedSubscribedAndReadBackWhole) {
    // The activities' parameter holds 75 characters (varchar(300)), the load controls' 12 (varchar(48)).
    parametersOf<ZYR_KOLVAACTVT_ACTIVE, ZYR_KOLVAACTVT_ACTIVESynchronizationParameters, ZYR_KOLVAACTVT_ACTIVE_pull_pq>(
        valueOfLength(75));
    parametersOf<ZYR_KOLVAACTVT_CLOSED, ZYR_KOLVAACTVT_CLOSEDSynchronizationParameters, ZYR_KOLVAACTVT_CLOSED_pull_pq>(
        valueOfLength(75));
    parametersOf<OpenLoad, ZYR_KOLVAACTVT_ACTIVE_LDCTRLSynchronizationParameters, ZYR_KOLVAACTVT_ACTIVE_LDCTRL_pull_pq>(
        valueOfLength(12));
    parametersOf<ClosedLoad, ZYR_KOLVAACTVT_CLOSE_LDCTRLSynchronizationParameters, ZYR_KOLVAACTVT_CLOSE_LDCTRL_pull_pq>(
        valueOfLength(12));
    // Read by SQL and not through the classes, so the check is on what the column really holds.
    // One row each is expected, even though the value was saved twice.
    for (const char16_t* table : {u"kolva_1_0_actvt_active_pull_pq", u"kolva_1_0_actvt_closed_pull_pq"})
        EXPECT_EQ(column(u"select \"SyncpUseridParam\" from " + std::u16string(table)),
                  std::vector<std::u16string>{valueOfLength(75)})
            << utf8(table);
    for (const char16_t* table : {u"co_kolva_1_0_actvt_activesp", u"co_kolva_1_0_actvt_closedsp"})
        EXPECT_EQ(column(u"select \"SyncpUserid\" from " + std::u16string(table)),
                  std::vector<std::u16string>{valueOfLength(75)})
            << utf8(table);
}

// A save writes two rows, the user's parameters and the pull query. The second is made to fail on
// a key already taken, and then the first must not remain.
TEST_F(KolvaActivityLoadControlTest, ASaveWhoseSubscriptionFailsLeavesNothingHalfWritten) {
    // The pull-query row the save makes takes the next local key, which a row of another user already holds.
    exec(u"insert into kolva_1_0_actvt_active_pull_pq (\"username\",\"SyncpUseridParam\",\"id\") values ('zed','ZED'," +
         family::number(nextLocalId_ + 1) + u")");
    const auto parameters = ZYR_KOLVAACTVT_ACTIVE::getSynchronizationParameters();
    parameters->setSyncpUserid(u"ALICE");
    // Fails on the occupied key. The object is kept and used again below, so the failure must
    // leave it able to save.
    EXPECT_THROW(parameters->save(), platform::Exception);
    EXPECT_EQ(column(u"select \"user_sp\" from co_kolva_1_0_actvt_activesp"), std::vector<std::u16string>{})
        << "no parameter row without its subscription";
    EXPECT_EQ(column(u"select \"username\" from kolva_1_0_actvt_active_pull_pq"), std::vector<std::u16string>{u"zed"});
    // The same object saves again without the value being set anew. The row of zed is still in
    // place, so the retry has to go through with another key and then leave both rows written.
    parameters->save();
    EXPECT_EQ(column(u"select \"user_sp\" from co_kolva_1_0_actvt_activesp"), std::vector<std::u16string>{u"alice"});
    EXPECT_EQ(family::sorted(column(u"select \"username\" from kolva_1_0_actvt_active_pull_pq")),
              (std::vector<std::u16string>{u"alice", u"zed"}));
}

class KolvaActivityRoundTripTest : public KolvaActivityLoadControlTest {
  protected:
    // A new database object on the same file, for the user, as the application opens it again.
    void reopenAs(const std::u16string& user) {
        // The counters belong to the fixture and are passed by address, so they outlive the
        // database object that is replaced here.
        db_ = family::reopenFile(*db_, user, &nextServerId_, &nextLocalId_);
        // The personalised value is ALICE for either user. A value of bob's own therefore has to
        // be set before the save; it does not follow from the sign-in.
        family::personaliseAs(*db_, u"ALICE");
    }
    void saveParameters(const std::u16string& value) {
        family::saveParameters<ZYR_KOLVAACTVT_ACTIVE, ZYR_KOLVAACTVT_CLOSED, OpenLoad, ClosedLoad>(value);
    }
};

// Writes everything before the first reopening, then changes user twice. What is read after the
// last one can only come from the file, and the rows of the two users must stand side by side.
TEST_F(KolvaActivityRoundTripTest, LoadRowsCustomizingRowsAndTwoUsersParametersSurviveReopeningTheFile) {
    newLoad<OpenLoad>(u"0004000001")->LOAD_ACTIVE_ACTVT_LDCTRL(u"X");
    newLoad<ClosedLoad>(u"0005000001")->LOAD_ACTVT_CLOSED(u"X");
    exec(u"insert into kolva_1_0_actvt_type_cust (\"a\",\"b\",\"c\") values ('ZP10','Visita',501)");
    exec(u"insert into kolva_1_0_actvt_procdur_cust (\"a\",\"b\",\"c\") values ('ZP10',45.5,502)");
    exec(
        u"insert into kolva_1_0_actvt_result_cust (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\") values "
        u"('ZA10','R1','Acuerdo','ZACT','ACTIVACION',503)");
    saveParameters(u"ALICE");
    reopenAs(u"bob");
    saveParameters(u"BOB");
    reopenAs(u"alice");

    const auto open = OpenLoad::findByPrimaryKey(u"0004000001", u"ALICE");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->LOAD_ACTIVE_ACTVT_LDCTRLIM_ACTIVE(), u"X");
    EXPECT_TRUE(open->pending());
    // The closed twin has no finder on both key parts, so it is found by the activity and the list
    // must hold exactly one row.
    const auto closed = ClosedLoad::findByACTVT_ID(u"0005000001");
    ASSERT_EQ(closed->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ClosedLoad>(closed->item(0))->getLastOperation(), u"LOAD_ACTVT_CLOSED");
    ASSERT_TRUE(ZYR_KOLVAACTVT_TYPE_CUST::findByPrimaryKey(u"ZP10"));
    EXPECT_EQ(ZYR_KOLVAACTVT_TYPE_CUST::findByPrimaryKey(u"ZP10")->ACTVT_TY_DESC(), u"Visita");
    const auto duration = ZYR_KOLVAACTVT_PROCDUR_CUST::findByPrimaryKey(u"ZP10");
    ASSERT_TRUE(duration);
    // Compared as numbers and not as texts, so the way the column writes out its decimals does not
    // matter.
    EXPECT_EQ(duration->DURATION().compare(platform::Decimal::fromString("45.5")), std::partial_ordering::equivalent);
    EXPECT_EQ(ZYR_KOLVAACTVT_RESULT_CUST::getResultsRelatedToLeadsByActvt(u"ZA10")->size(), 1);
    EXPECT_EQ(ZYR_KOLVAACTVT_ACTIVE::getSynchronizationParameters()->SyncpUserid(), u"ALICE");
    // Still readable while alice is signed in, because find takes the user's name as the key and
    // not the current user.
    EXPECT_EQ(ZYR_KOLVAACTVT_CLOSE_LDCTRLSynchronizationParameters::find(u"bob")->SyncpUserid(), u"BOB");
    // Two users with one row each in both tables of each root: the save for bob neither replaced
    // alice's rows nor added a second pair.
    for (const RootFamily& f : roots()) {
        EXPECT_EQ(
            family::sorted(rows(u"select \"username\", \"SyncpUseridParam\" from " + std::u16string(f.pullTable), 2)),
            (std::vector<std::u16string>{u"alice,ALICE", u"bob,BOB"}))
            << f.label;
        EXPECT_EQ(family::sorted(column(u"select \"user_sp\" from " + std::u16string(f.parametersTable))),
                  (std::vector<std::u16string>{u"alice", u"bob"}))
            << f.label;
    }

    // The load rows through a JSON list.
    const auto all = OpenLoad::findAll();
    // The copies must come back in the order of the originals, as the loop compares them by
    // position. The size is checked first, so that no index runs past the shorter list.
    const auto copies = OpenLoad::fromJSONList(OpenLoad::toJSONList(all));
    ASSERT_EQ(copies->size(), all->size());
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<OpenLoad>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<OpenLoad>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->ACTVT_ID(), original->ACTVT_ID());
        EXPECT_EQ(copy->USERID(), original->USERID());
    }
    // A null list stays null, while an empty array gives an empty list and not null.
    EXPECT_EQ(OpenLoad::fromJSONList(nullptr), nullptr);
    EXPECT_EQ(ClosedLoad::fromJSONList(ZYRJsonArray::getInstance())->size(), 0);
}

}  // namespace
}  // namespace kolva::testing::activityload
