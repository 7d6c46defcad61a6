// The action quotas, the device's own quota copies, the action load control and the four action customizing tables
// of CMKT on a real package database: the quota's two update operations (the recorded one refusing a later default
// update), the action's quota list with skip and take, the composite key of the local copy (key objects, equal
// texts naming the same row, a key too wide for its column refused), the reset and load requests with their
// read-back getter, the customizing lookups, and everything read back after reopening the file and through JSON.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "packages/cmkt/ActionCustomizing.h"
#include "packages/cmkt/ActionLdCtrl.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/kolva/KolvaFamilyTestSupport.h"
#include "packages/kolva/KolvaMetadataSupport.h"
#include "platform/text/Utf.h"

namespace cmkt::testing {
namespace actionquotas {
namespace {

using kolva::testing::family::expectRefused;
using kolva::testing::family::number;
using kolva::testing::metadata::storedText;

using Action = ZYR_CMKTACTION;
using Quota = ZYR_CMKTACTION_QUOTA_DATA;
using Local = ZYR_CMKTACTION_QUOTA_DATA_LOCAL;
using LocalKey = ZYR_CMKTACTION_QUOTA_DATA_LOCALKey;
using LdCtrl = ZYR_CMKTACTION_LDCTRL;

// Builds the lookup key that Local::find and Local::load take. Both parts are plain texts of the
// same type, so swapped arguments still compile and simply name a different pair; the action id
// comes first.
std::shared_ptr<LocalKey> keyOf(const std::u16string& action, const std::u16string& partner) {
    auto key = LocalKey::getInstance();
    key->setACTION_ID(action);
    key->setBU_PARTNER(partner);
    return key;
}

// Catches two kinds of failure: a call that returns normally is reported through ADD_FAILURE, and
// a library exception with a different code fails the comparison. Both are non-fatal, so the
// calling test goes on. An exception not derived from ZYRBaseException is not caught here and ends
// the test.
void expectCode(const std::function<void()>& call, int32_t code, const std::string& what) {
    try {
        call();
        ADD_FAILURE() << what << " must raise " << code;
    } catch (const objectlayer::ZYRBaseException& error) {
        EXPECT_EQ(error.errorCode(), code) << what;
    }
}

// Unboxes a numeric attribute for comparison with a plain int. Where an attribute can be null, as
// QUOTA_ASIG is on a new local copy, the caller tests it for null first.
int count(const platform::ObjectPtr& value) {
    return objectlayer::ZYRNumberUtil::getInt_n(value);
}

// Every finder literal of the eleven classes, as the data model states it.
TEST(CmktActionQuotaModel, FinderLiteralsAreTheModelsText) {
    // The column list is shared by both quota finders and starts with a space. The comparison is
    // on exact text, so spacing and letter case count: findAll continues with FROM, the finder by
    // action with from.
    const std::u16string quotaList =
        u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"ACTIONFK\",x.\"f\","
        u"x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\"";
    // Lets a row through when it is pending or when the _os table has no row with the same "f".
    // The outer parentheses hold the "or" together, so the finder by action can append its own
    // "and" condition without changing the meaning.
    const std::u16string quotaFilter =
        u" where (((x.\"pending\" = 1 or not exists (select x_os.\"f\" from \"cmkt_1_0_action_quota_data_os\" x_os "
        u"where x_os.\"f\" = x.\"f\"))))";
    // The value columns c, d, e come before the key columns a, b, which is also the attribute
    // order checked in the next test. The one-column finders append a WHERE to this text, while
    // findByPrimaryKey is stated with its own leading SELECT.
    const std::u16string local =
        u" x.\"c\",x.\"d\",x.\"e\",x.\"a\",x.\"b\" FROM \"co_cmkt_1_0_action_quota_data_local\" x";
    // The literal is an owned string because several rows are joined at run time from the shared
    // pieces above; the finder name can be a view since it points at a string constant.
    struct Row {
        const objectlayer::ZYRGeneratedClass& info;
        std::u16string_view finder;
        std::u16string literal;
    };
    const Row rows[] = {
        {Quota::info(), u"findAll", quotaList + u" FROM \"cmkt_1_0_action_quota_data\" x" + quotaFilter},
        {Quota::info(), u"getACTIONQUOTADATAs_for_ACTION",
         quotaList + u" from \"cmkt_1_0_action_quota_data\" x" + quotaFilter + u" and ( x.\"ACTIONFK\"=?)"},
        {ZYR_CMKTACTION_QUOTA_DATA_pull_pq::info(), u"findAll",
         u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"cmkt_1_0_action_quota_data_pull_pq\" "
         u"s"},
        {ZYR_CMKTACTION_QUOTA_DATA_pull_pq::info(), u"findSub",
         u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
         u"\"cmkt_1_0_action_quota_data_pull_pq\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or "
         u"(s.\"SyncpUseridParam\" IS NULL AND CAST(? AS varchar(100)) IS NULL))"},
        {Local::info(), u"findAll", local},
        {Local::info(), u"findByACTION_ID", local + u" WHERE x.\"a\" = ?"},
        {Local::info(), u"findByBU_PARTNER", local + u" WHERE x.\"b\" = ?"},
        {Local::info(), u"findByPrimaryKey",
         u"SELECT x.\"c\",x.\"d\",x.\"e\",x.\"a\",x.\"b\" FROM \"co_cmkt_1_0_action_quota_data_local\" x WHERE "
         u"x.\"a\" = ? AND x.\"b\" = ?"},
        {LdCtrl::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"c\",x.\"_rc\",x.\"_ds\","
         u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM \"cmkt_1_0_action_ldctrl\" x where "
         u"(((x.\"pending\" = 1 or not exists (select x_os.\"c\" from \"cmkt_1_0_action_ldctrl_os\" x_os where "
         u"x_os.\"c\" = x.\"c\"))))"},
        {ZYR_CMKTACTION_LDCTRL_pull_pq::info(), u"findAll",
         u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"cmkt_1_0_action_ldctrl_pull_pq\" s"},
        {ZYR_CMKTACTION_LDCTRL_pull_pq::info(), u"findSub",
         u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
         u"\"cmkt_1_0_action_ldctrl_pull_pq\" "
         u"s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL AND CAST(? AS "
         u"varchar(100)) IS NULL))"},
        {ZYR_CMKTACTION_OBJECTIVE_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_objective_cust\" x"},
        {ZYR_CMKTACTION_OBJECTIVE_CUST::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_objective_cust\" x WHERE x.\"a\" = ?"},
        {ZYR_CMKTACTION_STATUS_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_status_cust\" x"},
        {ZYR_CMKTACTION_STATUS_CUST::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_status_cust\" x WHERE x.\"a\" = ?"},
        {ZYR_CMKTACTION_TYDET_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_tydet_cust\" x"},
        {ZYR_CMKTACTION_TYDET_CUST::info(), u"findByTypeDetail",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_tydet_cust\" x WHERE x.\"a\" = ?"},
        {ZYR_CMKTACTION_TYPE_CUST::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_type_cust\" x"},
        {ZYR_CMKTACTION_TYPE_CUST::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_action_type_cust\" x WHERE x.\"a\" = ?"},
    };
    // The trace puts class and finder name into a failure message, for the loop itself gives no
    // hint which row differed. EXPECT_EQ lets the remaining rows be compared after a mismatch.
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::u8(std::u16string(row.info.className) + u"." + std::u16string(row.finder)));
        EXPECT_EQ(storedText(row.info, row.finder), row.literal);
    }
}

// The metadata rows that differ from their neighbours: the local copy's attribute order and narrow SQL types, its
// key list and key class, and the quota subscription's parameter width.
TEST(CmktActionQuotaModel, TheLocalCopyAndTheNarrowSubscriptionParameterAreStatedByTheModel) {
    using kolva::testing::metadata::entityOf;
    // The asserts on the entity and on the list sizes are fatal because the lines after them
    // dereference the entity and index its attributes.
    const auto local = entityOf(Local::info());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->id(), 34);
    EXPECT_EQ(local->keyClass(), u"ACTION_QUOTA_DATA_LOCALKey");
    ASSERT_EQ(local->keyList()->size(), 2);
    struct Attr {
        std::u16string_view name;
        int32_t id;
        std::u16string_view sqlType;
        std::u16string_view column;
        bool key;
    };
    // Position matters here: entry i is compared with attribute i. The identifiers therefore run
    // 290, 291, 292, 288, 289 and the columns c, d, e, a, b, with the two key attributes last
    // although their numbers are the lowest.
    const Attr attrs[] = {{u"QUOTA_PLAN", 290, u"integer", u"c", false},
                          {u"QUOTA_ASIG", 291, u"integer", u"d", false},
                          {u"QUOTA_IMPL", 292, u"integer", u"e", false},
                          {u"ACTION_ID", 288, u"varchar(24)", u"a", true},
                          {u"BU_PARTNER", 289, u"varchar(10)", u"b", true}};
    ASSERT_EQ(local->attributes()->size(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const auto a = std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(local->attributes()->item(i));
        EXPECT_EQ(a->name(), attrs[i].name);
        EXPECT_EQ(a->ident(), attrs[i].id);
        EXPECT_EQ(a->sqlType(), attrs[i].sqlType);
        EXPECT_EQ(a->column(), attrs[i].column);
        EXPECT_EQ(a->isKey(), attrs[i].key);
        EXPECT_EQ(a->generatedScheme(), 0);
    }
    using kolva::testing::metadata::kQuery;
    // The local copy has a 'c' operation named create and a save, but no submitPending or
    // cancelPending as the quota and load control classes below have: its rows are written
    // directly and wait for no upload.
    kolva::testing::metadata::expectOperations(
        Local::info(), {{u"findAll", u"ACTION_QUOTA_DATA_LOCAL*", true, 'o', {}},
                        {u"findByACTION_ID", u"ACTION_QUOTA_DATA_LOCAL*", true, 'o', {{u"ACTION_ID", u"string"}}},
                        {u"findByBU_PARTNER", u"ACTION_QUOTA_DATA_LOCAL*", true, 'o', {{u"BU_PARTNER", u"string"}}},
                        {u"findByPrimaryKey",
                         u"ACTION_QUOTA_DATA_LOCAL",
                         true,
                         'o',
                         {{u"ACTION_ID", u"string"}, {u"BU_PARTNER", u"string"}}},
                        {u"create", u"void", false, 'c', {}},
                        {u"refresh", u"void", false, 'o', {}},
                        {u"save", u"void", false, 'o', {}},
                        {u"findWithQuery", u"ACTION_QUOTA_DATA_LOCAL*", true, 'o', {kQuery}},
                        {u"getSize", u"int", true, 'o', {kQuery}}});
    // Both quota operations carry the letter 'u', which agrees with the U that their pending rows
    // show in "_pc" further down. No operation with 'c' is listed, in line with the refused create
    // in the first database test.
    kolva::testing::metadata::expectOperations(
        Quota::info(),
        {{u"UPDATE_QUOTA", u"void", false, 'u', {}},
         {u"READ_QUOTA", u"void", false, 'u', {}},
         {u"getACTIONQUOTADATAs_for_ACTION", u"ACTION_QUOTA_DATA*", true, 'o', {{u"surrogateKey", u"long?"}}},
         {u"refresh", u"void", false, 'o', {}},
         {u"_pk", u"long?", false, 'o', {}},
         {u"submitPending", u"void", false, 'o', {}},
         {u"cancelPending", u"void", false, 'o', {}},
         {u"submitPendingOperations", u"void", true, 'o', {}},
         {u"cancelPendingOperations", u"void", true, 'o', {}},
         {u"save", u"void", false, 'o', {}},
         {u"findWithQuery", u"ACTION_QUOTA_DATA*", true, 'o', {kQuery}},
         {u"getSize", u"int", true, 'o', {kQuery}}});
    // Both requests carry the letter 'c', and their stored rows show C in "_pc". The parameter
    // name IM_BP_NUMBER stated here is also the name under which the value appears in the stored
    // record's cvp_params.
    kolva::testing::metadata::expectOperations(
        LdCtrl::info(), {{u"RESET_ACTION_LDCTRL", u"void", false, 'c', {}},
                         {u"LOAD_ACTION_LDCTRL_BY_PDV", u"void", false, 'c', {{u"IM_BP_NUMBER", u"string"}}},
                         {u"refresh", u"void", false, 'o', {}},
                         {u"_pk", u"long?", false, 'o', {}},
                         {u"submitPending", u"void", false, 'o', {}},
                         {u"cancelPending", u"void", false, 'o', {}},
                         {u"submitPendingOperations", u"void", true, 'o', {}},
                         {u"cancelPendingOperations", u"void", true, 'o', {}},
                         {u"save", u"void", false, 'o', {}},
                         {u"findWithQuery", u"ACTION_LDCTRL*", true, 'o', {kQuery}},
                         {u"getSize", u"int", true, 'o', {kQuery}}});

    const auto subscription = kolva::testing::metadata::classOf(ZYR_CMKTACTION_QUOTA_DATASubscription::info());
    ASSERT_TRUE(subscription);
    // The parameter is looked up by name and cast to the type that offers sqlType and maxLength.
    // Its width of 10 stands in contrast to the varchar(100) cast in the findSub literal of the
    // quota's pull table.
    const auto parameter =
        std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(subscription->getAttribute(u"SyncpUserid"));
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->ident(), 1242);
    EXPECT_EQ(parameter->sqlType(), u"varchar(10)");
    EXPECT_EQ(parameter->maxLength(), 10);
    const auto parameters = entityOf(ZYR_CMKTACTION_QUOTA_DATASynchronizationParameters::info());
    EXPECT_EQ(parameters->id(), 40);
    EXPECT_EQ(parameters->table(), u"co_cmkt_1_0_action_quota_datasp");
    EXPECT_EQ(entityOf(ZYR_CMKTACTION_QUOTA_DATA_pull_pq::info())->id(), 10);
    EXPECT_EQ(entityOf(ZYR_CMKTACTION_LDCTRL_pull_pq::info())->id(), 5);
    EXPECT_EQ(entityOf(ZYR_CMKTACTION_LDCTRLSynchronizationParameters::info())->id(), 37);
}

// Supplies the rows for the tests below. Actions and quotas are inserted by SQL with "pending" 0,
// which gives them the state of downloaded data that the classes themselves would not create;
// local copies go through their own create().
class CmktActionQuotaTest : public CmktFixture {
  protected:
    // The id goes into column "a" and the surrogate key into "q". A quota row refers to the
    // surrogate key, not to the id, so the same number must be passed as `parent` to quota().
    void action(int64_t key, const std::u16string& id) {
        exec(
            u"insert into cmkt_1_0_action "
            u"(\"a\",\"m\",\"n\",\"o\",\"p\",\"q\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\","
            u"\"_ds\") values ('" +
            id + u"','D1','X','','', " + number(key) + u",0,'N',0,0,0,0)");
    }
    // A downloaded quota row of the action with the key `parent`.
    void quota(int64_t key, int64_t parent, const std::u16string& action, const std::u16string& partner, int plan) {
        // The plan goes into "c", while "d" and "e" start at 0. That is why a quota whose assigned
        // value was never stored shows 0 at the end of its line in quotaRows().
        exec(
            u"insert into cmkt_1_0_action_quota_data (\"a\",\"b\",\"c\",\"d\",\"e\",\"ACTIONFK\",\"f\",\"pending\","
            u"\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
            action + u"','" + partner + u"'," + number(plan) + u",0,0," + number(parent) + u"," + number(key) +
            u",0,'N',0,0,0,0)");
    }
    // The pending rows (the downloaded row stays beside its pending change).
    std::vector<std::u16string> quotaRows() {
        // The number after the statement is the count of selected columns and must change with the
        // select list. A row comes back as one text with commas between the columns, and an SQL
        // null reads (null).
        return rows(
            u"select \"f\", \"pending\", \"_pc\", \"cvp_operation_header\", \"d\" from cmkt_1_0_action_quota_data "
            u"where \"pending\" = 1 order by \"f\"",
            5);
    }
    // The key parts are set before create() because they identify the row to be inserted. The
    // returned object is already stored, so a later save() on it changes that row. The assigned
    // and implemented quotas stay null, unlike the zeros that quota() writes.
    static std::shared_ptr<Local> makeLocal(const std::u16string& action, const std::u16string& partner, int plan) {
        auto row = Local::getInstance();
        row->setACTION_ID(action);
        row->setBU_PARTNER(partner);
        row->setQUOTA_PLAN(platform::box(plan));
        row->create();
        return row;
    }
    std::vector<std::u16string> localRows() {
        return rows(u"select \"a\", \"b\", \"c\", \"d\" from co_cmkt_1_0_action_quota_data_local order by \"a\", \"b\"",
                    4);
    }
};

TEST_F(CmktActionQuotaTest, ReadQuotaIsRecordedAndADefaultUpdateAfterItIsRefused) {
    action(1, u"A1");
    quota(11, 1, u"A1", u"P1", 10);
    quota(12, 1, u"A1", u"P2", 20);

    const auto read = Quota::find(11);
    ASSERT_TRUE(read);
    // The two operations leave different traces. READ_QUOTA writes its name into
    // "cvp_operation_header"; UPDATE_QUOTA is the default update, leaves that column null, and is
    // reported as "update" by getLastOperation().
    read->READ_QUOTA();
    EXPECT_EQ(read->getLastOperation(), u"READ_QUOTA");
    const auto updated = Quota::find(12);
    updated->setQUOTA_ASIG(platform::box(3));
    updated->UPDATE_QUOTA();
    EXPECT_EQ(updated->getLastOperation(), u"update");
    EXPECT_EQ(quotaRows(), (std::vector<std::u16string>{u"11,1,U,{\"cvp_name\":\"READ_QUOTA\",\"cvp_params\":{}},0",
                                                        u"12,1,U,(null),3"}));

    // The recorded row keeps its record: neither the default update nor a plain update may drop it.
    const auto again = Quota::find(11);
    // The 5 is set on the object in memory and must not reach the table. After both refused calls
    // the pending line of row 11 still ends in 0 and still holds the READ_QUOTA record.
    again->setQUOTA_ASIG(platform::box(5));
    expectCode([&] { again->UPDATE_QUOTA(); }, 3212, "UPDATE_QUOTA after READ_QUOTA");
    expectCode([&] { again->update(); }, 3212, "update after READ_QUOTA");
    EXPECT_EQ(quotaRows()[0], u"11,1,U,{\"cvp_name\":\"READ_QUOTA\",\"cvp_params\":{}},0");
    EXPECT_EQ(Quota::find(11)->getLastOperation(), u"READ_QUOTA");
    // READ_QUOTA again, and READ_QUOTA after a default update, record the name.
    Quota::find(11)->READ_QUOTA();
    // The order decides: a default update after a recorded operation is refused with 3212, but a
    // recorded operation after a default update is accepted and replaces "update" as the last
    // operation of row 12.
    Quota::find(12)->READ_QUOTA();
    EXPECT_EQ(Quota::find(12)->getLastOperation(), u"READ_QUOTA");

    expectRefused([&] { Quota::getInstance()->create(); }, "create of a quota");
    expectRefused([&] { Quota::find(12)->delete_(); }, "delete of a quota");
    // Two downloaded rows and two pending rows remain. The repeated READ_QUOTA calls reused the
    // existing pending rows instead of adding more, and the refused create and delete left nothing
    // behind.
    EXPECT_EQ(rows(u"select count(*) from cmkt_1_0_action_quota_data where \"pending\" = 0", 1),
              (std::vector<std::u16string>{u"2"}));
    EXPECT_EQ(quotaRows().size(), 2u);
}

TEST_F(CmktActionQuotaTest, TheActionsQuotaListPagesWithinItsOwnRowsAndItsRowsFindTheirAction) {
    action(1, u"A1");
    action(2, u"A2");
    quota(11, 1, u"A1", u"P1", 10);
    quota(12, 1, u"A1", u"P2", 20);
    quota(13, 1, u"A1", u"P3", 30);
    // Partner P1 occurs under both actions, so this row would show up in the first action's list
    // if the rows were not restricted by their action's key.
    quota(14, 2, u"A2", u"P1", 40);
    const auto parent = Action::find(1);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->ACTIONQUOTADATAs()->size(), 3);
    auto byPartner = ZYRQuery::getInstance();
    // Skip and take are meaningful only on a defined order. Sorting by partner gives P1, P2, P3
    // for action 1, so skipping one and taking one must yield P2.
    auto order = ZYRSortCriteria::getInstance();
    order->add(ZYRAttributeSort::ascending(u"BU_PARTNER"));
    byPartner->setSortCriteria(order);
    const auto page = parent->getACTIONQUOTADATAsFilterBy(byPartner, 1, 1);
    ASSERT_EQ(page->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Quota>(page->item(0))->BU_PARTNER(), u"P2") << "skip 1, take 1 of P1, P2, P3";
    EXPECT_EQ(Quota::getACTIONQUOTADATAs_for_ACTION(platform::box(int64_t{2}))->size(), 1);
    // A key without quota rows, here 9, gives an empty list and not null, so callers can ask for
    // its size directly.
    EXPECT_EQ(Quota::getACTIONQUOTADATAs_for_ACTION(platform::box(int64_t{9}))->size(), 0);

    const auto listed = std::dynamic_pointer_cast<Quota>(parent->ACTIONQUOTADATAs()->item(0));
    const auto found = listed->ACTION();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->surrogateKey(), 1) << "resolved through find:";
    EXPECT_EQ(found->ACTION_ID(), u"A1");
    const auto row = Quota::find(14);
    // The first call fetches the parent and its result is dropped on purpose: the next line checks
    // that the relation then counts as valid, and the last one that it still answers with action
    // A2.
    row->ACTION();
    EXPECT_TRUE(row->ACTIONValid());
    EXPECT_EQ(row->ACTION()->ACTION_ID(), u"A2");
}

TEST_F(CmktActionQuotaTest, TheLocalCopyIsFoundByItsKeyObjectAndWrittenOnlyOnTheDevice) {
    makeLocal(u"A1", u"P1", 10);
    makeLocal(u"A1", u"P2", 20);
    makeLocal(u"A2", u"P1", 30);
    // The last column is null because makeLocal sets the planned quota and neither of the other
    // two.
    EXPECT_EQ(localRows(), (std::vector<std::u16string>{u"A1,P1,10,(null)", u"A1,P2,20,(null)", u"A2,P1,30,(null)"}));

    const auto found = Local::find(keyOf(u"A1", u"P2"));
    ASSERT_TRUE(found);
    EXPECT_EQ(count(found->QUOTA_PLAN()), 20);
    // A2 and P2 each occur in the table, but not in the same row. A lookup that compared just one
    // half of the key would wrongly find something here.
    EXPECT_EQ(Local::find(keyOf(u"A2", u"P2")), nullptr);
    EXPECT_EQ(Local::findByPrimaryKey(u"A2", u"P2"), nullptr);
    EXPECT_EQ(Local::findByPrimaryKey(u"A2", u"P1")->BU_PARTNER(), u"P1");
    EXPECT_EQ(Local::findByACTION_ID(u"A1")->size(), 2);
    EXPECT_EQ(Local::findByBU_PARTNER(u"P1")->size(), 2);
    // find and load differ on a missing pair: find answers null, load raises 22400.
    expectCode([] { Local::load(keyOf(u"A9", u"P1")); }, 22400, "load of a missing pair");

    // _pk is a fresh key object: later changes of the entity leave it as it was.
    const auto key = found->_pk();
    ASSERT_TRUE(key);
    // Changing a value that is not part of the key makes the object dirty but not new, so update()
    // still addresses the stored row A1/P2 and writes the 4 there.
    found->setQUOTA_ASIG(platform::box(4));
    EXPECT_TRUE(found->isDirty());
    EXPECT_FALSE(found->isNew());
    found->update();
    EXPECT_EQ(localRows()[1], u"A1,P2,20,4");
    // This key change stays in memory, for nothing is saved after it. The table still has A1/P2,
    // which is why the key object taken earlier finds the row again.
    found->setBU_PARTNER(u"P7");
    EXPECT_EQ(key->BU_PARTNER(), u"P2");
    EXPECT_EQ(Local::find(key)->BU_PARTNER(), u"P2");

    // An equal text names the same row: the row stays as it is.
    const auto same = Local::find(keyOf(u"A1", u"P1"));
    // The strings are built afresh, so the setters have to compare contents to recognise an
    // unchanged key. Since the object does not become new, save() updates the existing row, and
    // the query below finds the 2 in it.
    same->setACTION_ID(std::u16string(u"A1"));
    same->setBU_PARTNER(std::u16string(u"P1"));
    EXPECT_FALSE(same->isNew());
    same->setQUOTA_IMPL(platform::box(2));
    same->save();
    EXPECT_EQ(rows(u"select \"e\" from co_cmkt_1_0_action_quota_data_local where \"b\" = 'P1' and \"a\" = 'A1'", 1),
              (std::vector<std::u16string>{u"2"}));
    // Another key marks it new, not dirty: an update then finds no row.
    same->setBU_PARTNER(u"P9");
    EXPECT_TRUE(same->isNew());
    // The object now names A1/P9, which was never stored, so the update has no row to change and
    // raises 21020. It does not fall back to inserting one.
    expectCode([&] { same->update(); }, 21020, "update after a key change");

    Local::find(keyOf(u"A2", u"P1"))->delete_();
    EXPECT_EQ(Local::findByACTION_ID(u"A2")->size(), 0);
    // An object that was never stored has its own code, 21021, distinct from the 21020 of an
    // update that matches no row.
    expectCode([] { Local::getInstance()->delete_(); }, 21021, "delete of a new object");
    // Three rows were created and one was deleted. The count of 2 also shows that the failed
    // update and the failed delete changed nothing.
    EXPECT_EQ(rows(u"select count(*) from co_cmkt_1_0_action_quota_data_local", 1),
              (std::vector<std::u16string>{u"2"}));
}

// The key columns are as wide as the key in characters. A wider key is refused whole: a cut key would name another
// row.
TEST_F(CmktActionQuotaTest, AKeyWiderThanItsColumnIsRefusedAndNeverCut) {
    // Both parts fill their columns exactly, 24 and 10 characters, so the limit itself is
    // accepted. The refused texts below go one character or two bytes beyond it.
    makeLocal(u"ACTION-ID-OF-24-CHARS-XX", u"PARTNER-10", 1);
    struct Case {
        const char* what;
        std::u16string action;
        std::u16string partner;
    };
    const Case cases[] = {
        {"an action id of 25 characters", u"ACTION-ID-OF-24-CHARS-XXY", u"P1"},
        {"a partner of 11 characters", u"A1", u"PARTNER-10Z"},
        // Six characters of two bytes each: within the partner's ten characters, but not its ten bytes.
        {"a partner of 12 stored bytes", u"A1", u"\u00d1\u00d1\u00d1\u00d1\u00d1\u00d1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto row = Local::getInstance();
        row->setACTION_ID(c.action);
        row->setBU_PARTNER(c.partner);
        // For a new object save() has to insert just as create() does, so both meet the same width
        // check and raise 21022. The object stays new afterwards because no row was written.
        expectCode([&] { row->create(); }, 21022, "create");
        expectCode([&] { row->save(); }, 21022, "save");
        EXPECT_TRUE(row->isNew());
    }
    // An update to a wider count-free text is refused the same way, and the row keeps its key.
    const auto stored = Local::find(keyOf(u"ACTION-ID-OF-24-CHARS-XX", u"PARTNER-10"));
    ASSERT_TRUE(stored);
    stored->setAttributeString(Local::kIdBU_PARTNER, u"PARTNER-10Z");
    // The key was changed through the generic setter, so the flag is cleared by hand to make the
    // object count as stored whatever that setter did. The expected code is then the 21022 of the
    // width check, not the 21020 of a row that is not found.
    stored->setIsNew(false);
    stored->setQUOTA_PLAN(platform::box(2));
    expectCode([&] { stored->update(); }, 21022, "update");
    // The plan is still 1 although 2 was set before the update: the refusal covers the whole row,
    // including values that would have fitted.
    EXPECT_EQ(localRows(), (std::vector<std::u16string>{u"ACTION-ID-OF-24-CHARS-XX,PARTNER-10,1,(null)"}));
}

TEST_F(CmktActionQuotaTest, RefreshOfANewObjectReadsTheRowItsKeyNames) {
    makeLocal(u"A1", u"P1", 10);
    // Without a key there is nothing to look up, and the code is the same 22400 that load raises
    // for a missing pair.
    expectCode([] { Local::getInstance()->refresh(); }, 22400, "refresh of a new object without a key");
    auto unknown = Local::getInstance();
    unknown->setACTION_ID(u"A1");
    unknown->setBU_PARTNER(u"P9");
    expectCode([&] { unknown->refresh(); }, 22400, "refresh of a new object whose key has no row");
    // A failed refresh leaves the object new.
    EXPECT_TRUE(unknown->isNew());
    auto known = Local::getInstance();
    known->setACTION_ID(u"A1");
    known->setBU_PARTNER(u"P1");
    // Just the key was set on this object, so the plan of 10 can only come from the stored row.
    // The successful read also ends its new state.
    known->refresh();
    EXPECT_EQ(count(known->QUOTA_PLAN()), 10);
    EXPECT_FALSE(known->isNew());
}

TEST_F(CmktActionQuotaTest, ResetAndLoadRequestsAndTheirGetter) {
    const auto reset = LdCtrl::getInstance();
    reset->setUSERID(u"ALICE");
    // RESET_ACTION_LDCTRL is the default create under another name: it leaves the same kind of row
    // as the plain create() below, with no record in the header, and getLastOperation() reports
    // "create" for both.
    reset->RESET_ACTION_LDCTRL();
    const auto plain = LdCtrl::getInstance();
    plain->setUSERID(u"ALICE");
    plain->create();
    const auto load = LdCtrl::getInstance();
    load->setUSERID(u"ALICE");
    load->LOAD_ACTION_LDCTRL_BY_PDV(u"0000012345");
    // Sorting by "c", the surrogate key, lists the three requests in the order they were made. The
    // partner number is kept as text, so its leading zeros survive in the record.
    EXPECT_EQ(
        rows(u"select \"b\", \"pending\", \"_pc\", \"cvp_operation_header\" from cmkt_1_0_action_ldctrl order by \"c\"",
             4),
        (std::vector<std::u16string>{u"ALICE,1,C,(null)", u"ALICE,1,C,(null)",
                                     u"ALICE,1,C,{\"cvp_name\":\"LOAD_ACTION_LDCTRL_BY_PDV\",\"cvp_params\":{\"IM_BP_"
                                     u"NUMBER\":\"0000012345\"}}"}));
    EXPECT_EQ(reset->getLastOperation(), u"create");
    // A request without a record has no parameter to return, so the getter answers nullopt rather
    // than an empty text.
    EXPECT_EQ(reset->LOAD_ACTION_LDCTRL_BY_PDVIM_BP_NUMBER(), std::nullopt);
    EXPECT_EQ(plain->getLastOperation(), u"create");
    // The request is read again through find, so the getter is checked against the record kept in
    // the table and not against a value held by the object that made the request.
    const auto stored = LdCtrl::find(load->surrogateKey());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->LOAD_ACTION_LDCTRL_BY_PDVIM_BP_NUMBER(), u"0000012345");
    EXPECT_EQ(stored->getLastOperation(), u"LOAD_ACTION_LDCTRL_BY_PDV");
    // Pending rows are part of findAll, whose filter admits rows with "pending" = 1; nothing has
    // been downloaded into this table.
    EXPECT_EQ(LdCtrl::findAll()->size(), 3);
    expectRefused([&] { stored->update(); }, "update of a load request");
    expectRefused([&] { stored->delete_(); }, "delete of a load request");
    // The header is overwritten by SQL with text that is not JSON. The getter must treat an
    // unreadable record like an absent one and answer nullopt instead of raising.
    exec(u"update cmkt_1_0_action_ldctrl set \"cvp_operation_header\" = 'not a record' where \"c\" = " +
         number(load->surrogateKey()));
    EXPECT_EQ(LdCtrl::find(load->surrogateKey())->LOAD_ACTION_LDCTRL_BY_PDVIM_BP_NUMBER(), std::nullopt);
}

// The four customizing tables are alike: a code, a text, a key, findAll and one single finder.
TEST_F(CmktActionQuotaTest, CustomizingLookupsFindTheCodeAndAnswerNilForAMissingOne) {
    // The four classes have unrelated finder names and result types, so each table hides them
    // behind two functions: one returns the found object as the common base pointer, the other
    // just the number of rows.
    struct Table {
        const char* name;
        std::u16string table;
        std::function<platform::ObjectPtr(const std::u16string&)> single;
        std::function<int32_t()> all;
    };
    const Table tables[] = {
        {"objective", u"cmkt_1_0_action_objective_cust",
         [](const std::u16string& code) -> platform::ObjectPtr {
             return ZYR_CMKTACTION_OBJECTIVE_CUST::findByPrimaryKey(code);
         },
         [] { return ZYR_CMKTACTION_OBJECTIVE_CUST::findAll()->size(); }},
        {"status", u"cmkt_1_0_action_status_cust",
         [](const std::u16string& code) -> platform::ObjectPtr {
             return ZYR_CMKTACTION_STATUS_CUST::findByPrimaryKey(code);
         },
         [] { return ZYR_CMKTACTION_STATUS_CUST::findAll()->size(); }},
        {"type detail", u"cmkt_1_0_action_tydet_cust",
         [](const std::u16string& code) -> platform::ObjectPtr {
             return ZYR_CMKTACTION_TYDET_CUST::findByTypeDetail(code);
         },
         [] { return ZYR_CMKTACTION_TYDET_CUST::findAll()->size(); }},
        {"type", u"cmkt_1_0_action_type_cust",
         [](const std::u16string& code) -> platform::ObjectPtr {
             return ZYR_CMKTACTION_TYPE_CUST::findByPrimaryKey(code);
         },
         [] { return ZYR_CMKTACTION_TYPE_CUST::findAll()->size(); }},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        exec(u"insert into " + t.table + u" (\"a\",\"b\",\"c\") values ('Z1','Uno',1)");
        exec(u"insert into " + t.table + u" (\"a\",\"b\",\"c\") values ('Z2','Dos',2)");
        const auto found = std::dynamic_pointer_cast<objectlayer::ZYRAbstractStructure>(t.single(u"Z2"));
        ASSERT_TRUE(found);
        // Reads the text without knowing the class. Item 1 is the second attribute, which the
        // expected "Dos" ties to column "b"; its identifier is taken from the class metadata
        // because the loop has no class-specific constant to use.
        EXPECT_EQ(found->getAttributeString(
                      std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(
                          std::dynamic_pointer_cast<objectlayer::ZYREntityMetaDataRBS>(found->classMetaData())
                              ->attributes()
                              ->item(1))
                          ->ident()),
                  u"Dos");
        EXPECT_EQ(t.single(u"Z9"), nullptr);
        EXPECT_EQ(t.all(), 2);
    }
}

TEST_F(CmktActionQuotaTest, QuotasLocalCopiesAndRequestsSurviveReopeningAndJson) {
    action(1, u"A1");
    quota(11, 1, u"A1", u"P1", 10);
    quota(12, 1, u"A1", u"P2", 20);
    Quota::find(11)->READ_QUOTA();
    const auto changed = Quota::find(12);
    changed->setQUOTA_IMPL(platform::box(7));
    changed->UPDATE_QUOTA();
    makeLocal(u"A1", u"P1", 10);
    const auto local = makeLocal(u"A1", u"P2", 20);
    local->setQUOTA_ASIG(platform::box(6));
    // makeLocal has already stored this object, so save() updates the row A1/P2 and does not
    // insert a second one.
    local->save();
    const auto load = LdCtrl::getInstance();
    load->setUSERID(u"ALICE");
    load->LOAD_ACTION_LDCTRL_BY_PDV(u"0000012345");
    // The key is copied out as a plain number before the connection closes, so the request can be
    // looked up in the reopened database without using the old object.
    const int64_t loadKey = load->surrogateKey();

    db_->closeConnection();
    // A second database object is built after the first connection is closed, so the values
    // checked below have to come from the file and not from the first object's memory.
    const auto reopened = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    reopened->getSynchronizationProfile()->setUser(u"alice");
    ASSERT_TRUE(reopened->databaseExists());
    // Called on a file that already exists, this has to keep the stored rows; the lookups that
    // follow would fail if it started an empty database.
    reopened->createDatabase();
    // The class finders below take no database argument, so the reopened database has to be put in
    // place by this call before the first of them runs.
    reopened->delegate();

    EXPECT_EQ(Quota::find(11)->getLastOperation(), u"READ_QUOTA");
    EXPECT_EQ(Quota::find(12)->getLastOperation(), u"update");
    EXPECT_EQ(count(Quota::find(12)->QUOTA_IMPL()), 7);
    const auto back = Local::find(keyOf(u"A1", u"P2"));
    ASSERT_TRUE(back);
    EXPECT_EQ(count(back->QUOTA_ASIG()), 6);
    EXPECT_EQ(Local::find(back->_pk())->BU_PARTNER(), u"P2");
    EXPECT_EQ(LdCtrl::find(loadKey)->LOAD_ACTION_LDCTRL_BY_PDVIM_BP_NUMBER(), u"0000012345");
    // The two changed quotas and the load request were never submitted, so they must still count
    // as pending after reopening.
    EXPECT_TRUE(reopened->hasPendingOperations());

    const auto copies = Local::fromJSONList(Local::toJSONList(Local::findByACTION_ID(u"A1")));
    ASSERT_EQ(copies->size(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const auto copy = std::dynamic_pointer_cast<Local>(copies->item(i));
        const auto row = Local::find(copy->_pk());
        ASSERT_TRUE(row) << "the copy's key object finds its row";
        // Partner P1 has no assigned quota and P2 has 6. The -1 stands for null on both sides:
        // null matches null, while a null that turned into 0 in the JSON, or the reverse, would
        // fail.
        EXPECT_EQ(row->QUOTA_ASIG() ? count(row->QUOTA_ASIG()) : -1,
                  copy->QUOTA_ASIG() ? count(copy->QUOTA_ASIG()) : -1);
        EXPECT_EQ(count(row->QUOTA_PLAN()), count(copy->QUOTA_PLAN()));
    }
    // The key class has its own JSON conversion, independent of the entity's, and both parts must
    // come back from it.
    const auto keys = ZYRObjectList::getInstance();
    keys->add(keyOf(u"A1", u"P2"));
    const auto keyCopies = LocalKey::fromJSONList(LocalKey::toJSONList(keys));
    ASSERT_EQ(keyCopies->size(), 1);
    const auto keyCopy = std::dynamic_pointer_cast<LocalKey>(keyCopies->item(0));
    EXPECT_EQ(keyCopy->ACTION_ID(), u"A1");
    EXPECT_EQ(keyCopy->BU_PARTNER(), u"P2");
    const auto quotas = Quota::fromJSONList(Quota::toJSONList(Quota::findAll()));
    // The table holds a downloaded and a pending row for each of the two quotas, yet findAll gives
    // two: its filter leaves out the downloaded row that has a pending change beside it.
    ASSERT_EQ(quotas->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<Quota>(quotas->item(1))->BU_PARTNER(), u"P2");
}

}  // namespace
}  // namespace actionquotas
}  // namespace cmkt::testing
