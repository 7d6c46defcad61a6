// The generated load-control family of KOLVA on a real database: the metadata and SQL texts the classes were
// generated with, the pending filter, the load, reset and delete-from-server operations with their operation
// records, the refused update, the subscriptions and the synchronisation parameters that write the pull-query rows,
// and the finders of the pre-load control.
#include <gtest/gtest.h>

#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/PdvLoadControl.h"
#include "platform/core/Exception.h"

namespace kolva::testing {
namespace {

using LoadControl = ZYR_KOLVAPDV_LDCTRL;
using HeadLoadControl = ZYR_KOLVAPDV_HEAD_LDCTRL;

// Returns the names in the record's own order, which the tests below compare as a sequence; a
// missing name becomes an empty text.
std::vector<std::u16string> attributeNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata->attributes()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata->attributes()->item(i))->name().value_or(u""));
    return out;
}

// Besides collecting the names, this checks that an operation's id is its position plus one, so
// the operation at index 2 has to carry the id 3.
std::vector<std::u16string> operationNames(const std::shared_ptr<ZYREntityMetaDataRBS>& metadata) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata->operations()->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(metadata->operations()->item(i));
        EXPECT_EQ(op->id(), i + 1) << "operation ids run from 1 in list order";
        out.push_back(op->name());
    }
    return out;
}

// Gives null for a record that describes a plain class. The tests use this both to reach the
// entity methods and to show that a subscription is not an entity.
std::shared_ptr<ZYREntityMetaDataRBS> entityOf(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    return std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(metadata);
}

// Pins the metadata of the whole family: the two load controls, a pull query, the synchronisation
// parameters, a subscription and the pre-load control. The operation lists show what each kind can
// do, such as save without submit for the companions.
TEST(KolvaLoadControlMetadata, EntityRecordsFollowTheModel) {
    const auto head = entityOf(HeadLoadControl::metaData());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->id(), 97);
    EXPECT_EQ(head->name(), u"PDV_HEAD_LDCTRL");
    EXPECT_EQ(head->table(), u"kolva_1_0_pdv_head_ldctrl");
    EXPECT_EQ(head->synchronizationGroup(), u"SyncGrpPdvLoadCtrl");
    EXPECT_TRUE(head->allowPending());
    EXPECT_FALSE(head->isClientOnly());
    // The entity's own attributes come first, then the pending and replay state, then the
    // operation record with its lengths.
    EXPECT_EQ(attributeNames(head),
              (std::vector<std::u16string>{u"PDV_NUMBER", u"USERID", u"pending", u"pendingChange", u"replayPending",
                                           u"replayFailure", u"cvpOperation", u"cvpOperationLobs", u"surrogateKey",
                                           u"replayCounter", u"disableSubmit", u"cvpOperationLength",
                                           u"cvpOperationLobsLength"}));
    EXPECT_EQ(head->getAttribute(u"cvpOperation")->ident(), 9943);
    // The attribute's name and its column differ, which is why the row checks further down read
    // cvp_operation_header while the code speaks of cvpOperation.
    EXPECT_EQ(head->getAttribute(u"cvpOperation")->column(), u"cvp_operation_header");
    EXPECT_EQ(head->getAttribute(u"USERID")->maxLength(), 12);
    const std::vector<std::u16string> generic = {u"refresh",
                                                 u"_pk",
                                                 u"submitPending",
                                                 u"cancelPending",
                                                 u"submitPendingOperations",
                                                 u"cancelPendingOperations",
                                                 u"save",
                                                 u"findWithQuery",
                                                 u"getSize"};
    // The entity's own operations take the first ids, and the nine common ones follow them.
    std::vector<std::u16string> expected = {u"LOAD_PDV_LDCTRL", u"PDV_LDCTRL_RESET", u"PDV_LDCRTL_DEL_CDB"};
    expected.insert(expected.end(), generic.begin(), generic.end());
    const auto load = entityOf(LoadControl::metaData());
    EXPECT_EQ(operationNames(load), expected) << "the delete operation keeps its spelling";
    // Index 2 is the third operation, PDV_LDCRTL_DEL_CDB. Its flag, and not its name, marks it as
    // a delete.
    const auto deleteOperation = std::dynamic_pointer_cast<ZYROperationMetaData>(load->operations()->item(2));
    ASSERT_TRUE(deleteOperation);
    EXPECT_TRUE(deleteOperation->isDelete());
    EXPECT_EQ(load->id(), 102);
    EXPECT_EQ(LoadControl::metaData(), LoadControl::metaData()) << "one metadata object per class";

    // The pull query's row stays on the client, so it offers save but none of the operations that
    // submit or cancel a pending change.
    const auto pull = entityOf(ZYR_KOLVAPDV_LDCTRL_pull_pq::metaData());
    EXPECT_EQ(pull->id(), 103);
    EXPECT_TRUE(pull->isClientOnly());
    EXPECT_EQ(pull->synchronizationGroup(), u"unsubscribe");
    EXPECT_EQ(operationNames(pull), (std::vector<std::u16string>{u"findAll", u"findSub", u"refresh", u"_pk", u"save"}));
    ASSERT_EQ(pull->indexList()->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(pull->indexList()->item(1))->name(), u"param_pull_index");
    EXPECT_EQ(pull->getAttribute(u"SyncpUseridParam")->defaultKey(), u"PK_USERID");

    // The parameters belong to no synchronisation group, which the metadata gives as an empty text
    // and not as a null value.
    const auto parameters = entityOf(ZYR_KOLVAPDV_HEAD_LDCTRLSynchronizationParameters::metaData());
    EXPECT_EQ(parameters->id(), 206);
    EXPECT_EQ(parameters->table(), u"co_kolva_1_0_pdv_head_ldctrlsp");
    EXPECT_EQ(parameters->synchronizationGroup(), u"");
    EXPECT_EQ(operationNames(parameters), (std::vector<std::u16string>{u"refresh", u"_pk", u"save"}));

    // A subscription has neither table nor id; its record holds just the one value that the user
    // subscribes with.
    const auto subscription = ZYR_KOLVAPDV_LDCTRLSubscription::metaData();
    EXPECT_FALSE(entityOf(subscription)) << "a subscription has a class record";
    EXPECT_EQ(subscription->name(), u"PDV_LDCTRLSubscription");
    EXPECT_EQ(attributeNames(subscription), (std::vector<std::u16string>{u"SyncpUserid"}));

    // The pre-load control has finders but no save, submit or cancel among its operations, unlike
    // the load controls above.
    const auto preload = entityOf(ZYR_KOLVAPDV_PRLDCTRL::metaData());
    EXPECT_EQ(operationNames(preload),
              (std::vector<std::u16string>{u"findAll", u"findByPDV_NUMBER", u"findByUSERID", u"findByPrimaryKey",
                                           u"refresh", u"_pk", u"findWithQuery", u"getSize"}));
}

// Compares the texts character by character. The findAll texts begin with a space and have no
// "select", since that word is put in front when the query is built.
TEST(KolvaLoadControlMetadata, StoredSqlTextsAreTheLiteralsOfTheModel) {
    // The where clause shows a row if it is pending or if no original-state row has the same key.
    // The column list has the lengths of the operation record and its large objects but not the
    // record itself.
    EXPECT_EQ(LoadControl::info().findAllText,
              u" x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"c\",x.\"_rc\",x.\"_ds\","
              u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM \"kolva_1_0_pdv_ldctrl\" x where "
              u"(((x.\"pending\" = 1 or not exists (select x_os.\"c\" from \"kolva_1_0_pdv_ldctrl_os\" x_os where "
              u"x_os.\"c\" = x.\"c\"))))");
    EXPECT_EQ(
        ZYR_KOLVAPDV_HEAD_LDCTRL_pull_pq::info().findAllText,
        u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"kolva_1_0_pdv_head_ldctrl_pull_pq\" s");
    // The user's value is bound twice. An equality test with null is not true in SQL, so the
    // second branch compares null with null, and the cast gives that bare marker a type.
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRL_pull_pq::info().findSubText,
              u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
              u"\"kolva_1_0_pdv_head_ldctrl_pull_pq\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or "
              u"(s.\"SyncpUseridParam\" IS NULL AND CAST(? AS varchar(100)) IS NULL))");
    // There is no where clause and no pending column here, so every row of the pre-load table is
    // visible.
    EXPECT_EQ(ZYR_KOLVAPDV_PRLDCTRL::info().findAllText, u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_pdv_prldctrl\" x");
}

// Shared helpers for the load-control tests. Rows that came from the server are imitated by direct
// inserts, because going through the object's own operations would make them pending creates.
class KolvaLoadControlTest : public KolvaFixture {
  protected:
    // Returns an object in memory only; nothing reaches the table until the test calls one of its
    // operations. The user is fixed to ALICE, as in the downloaded rows.
    std::shared_ptr<LoadControl> newLoad(const std::u16string& number) {
        auto object = LoadControl::getInstance();
        object->setUSERID(u"ALICE");
        object->setPDV_NUMBER(number);
        return object;
    }
    // A downloaded row (and, with `changed`, the original-state copy a change left behind).
    void download(int64_t key, const std::u16string& number, int pending, bool changed = false) {
        // The nine values match the nine columns below. download(1, "CLEAN", 0) gives
        // ('CLEAN','ALICE',1,0,'N',0,0,0,0), and with pending set the fourth and fifth become 1
        // and 'U'.
        const std::u16string values = u"('" + number + u"','ALICE'," +
                                      platform::NumberBox::fromInt64(key)->description() + u"," +
                                      (pending ? u"1,'U'" : u"0,'N'") + u",0,0,0,0)";
        const std::u16string columns =
            u" (\"a\",\"b\",\"c\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ";
        exec(u"insert into kolva_1_0_pdv_ldctrl" + columns + values);
        if (changed)
            exec(u"insert into kolva_1_0_pdv_ldctrl_os" + columns + values);
    }
    // Reads the raw table without the pending filter of findAll. Sorting by key and then by
    // pending puts a downloaded row before the pending change with the same key.
    std::vector<std::u16string> table() {
        return rows(
            u"select \"a\", \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_ldctrl order by "
            u"\"c\", \"pending\"",
            4);
    }
    // The findAll text has no order clause, so the numbers are sorted to make the comparison
    // stable. A null list counts as empty.
    static std::vector<std::u16string> numbers(const objectlayer::generated::ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<LoadControl>(list->item(i))->PDV_NUMBER());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Row 1 has no original-state copy and is shown. Row 2 is not pending but has a copy, so it is
// hidden. Row 3 has a copy too, but is shown because it is pending.
TEST_F(KolvaLoadControlTest, FindAllShowsPendingRowsAndRowsWithoutOriginalStateOnly) {
    download(1, u"CLEAN", 0);
    download(2, u"HIDDEN", 0, /*changed=*/true);
    download(3, u"PENDING", 1, /*changed=*/true);
    EXPECT_EQ(numbers(LoadControl::findAll()), (std::vector<std::u16string>{u"CLEAN", u"PENDING"}));
    // Two rows are visible, so skipping one and taking one leaves a single row. Which of them it
    // is stays open, since the query does not sort.
    EXPECT_EQ(numbers(LoadControl::findAll(1, 1)).size(), 1u);
    EXPECT_EQ(LoadControl::find(1)->PDV_NUMBER(), u"CLEAN");
    EXPECT_EQ(LoadControl::find(99), nullptr);
}

// Both rows belong to ALICE, so the number alone decides between them and the row with the key 2
// must be found. The same query object then serves for the count.
TEST_F(KolvaLoadControlTest, RemovalLookupFindsTheUsersRowByAnObjectQuery) {
    download(1, u"P1", 0);
    download(2, u"P2", 0);
    auto query = ZYRQuery::getInstance();
    query->setTestCriteria(ZYRAttributeTest::match(u"PDV_NUMBER", platform::box(u"P2"))
                               ->and_(ZYRAttributeTest::match(u"USERID", platform::box(u"ALICE"))));
    const auto found = LoadControl::findWithQuery(query);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<LoadControl>(found->item(0))->surrogateKey(), 2);
    EXPECT_EQ(LoadControl::getSize(query), 1);
}

// Contrasts the two kinds of create. Both insert a pending row, but the plain load leaves the
// operation record null, while the reset writes its own name and parameters into it.
TEST_F(KolvaLoadControlTest, LoadCreatesWithoutRecordAndResetRecordsItsName) {
    const auto load = newLoad(u"0000012345");
    load->LOAD_PDV_LDCTRL();
    EXPECT_EQ(load->getLastOperation(), u"create");
    EXPECT_TRUE(load->isCreated());
    EXPECT_EQ(load->surrogateKey(), 1001) << "the server's key generator";

    // The reset is made with an empty number, which is why its row in the expected table starts
    // with a comma.
    const auto reset = newLoad(u"");
    reset->PDV_LDCTRL_RESET();
    EXPECT_EQ(reset->getLastOperation(), u"PDV_LDCTRL_RESET");
    // The rows come in key order, the load's row first since it drew its key earlier.
    EXPECT_EQ(table(), (std::vector<std::u16string>{u"0000012345,1,C,(null)",
                                                    u",1,C,{\"cvp_name\":\"PDV_LDCTRL_RESET\",\"cvp_params\":{}}"}));
    // find builds the object from the stored row, so the operation's name here cannot come from
    // the memory of the object that ran it.
    const auto found = LoadControl::find(reset->surrogateKey());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getLastOperation(), u"PDV_LDCTRL_RESET") << "the record is read back from the row";
    // The row has no record, and the operation then reads as the default "create".
    EXPECT_EQ(LoadControl::find(load->surrogateKey())->getLastOperation(), u"create");

    // The second load control has a reset of its own under a different name, and its record must
    // carry that name.
    const auto head = HeadLoadControl::getInstance();
    head->setUSERID(u"ALICE");
    head->PDV_HEAD_LDCTRL_RESET();
    EXPECT_EQ(rows(u"select \"cvp_operation_header\" from kolva_1_0_pdv_head_ldctrl", 1),
              (std::vector<std::u16string>{u"{\"cvp_name\":\"PDV_HEAD_LDCTRL_RESET\",\"cvp_params\":{}}"}));
}

// One operation meets three states of the object: never stored, created but not submitted, and
// downloaded. Only the last leaves a pending delete, because only there does the server have a row
// to remove.
TEST_F(KolvaLoadControlTest, DeleteFromServerCoversNeverStoredPendingCreateAndDownloadedRows) {
    const auto never = newLoad(u"NEVER");
    never->PDV_LDCRTL_DEL_CDB();
    // Nothing was written, so just the object's state changes: it is deleted and no longer new.
    EXPECT_TRUE(never->isDeleted());
    EXPECT_FALSE(never->isNew());

    const auto created = newLoad(u"CREATED");
    created->LOAD_PDV_LDCTRL();
    created->PDV_LDCRTL_DEL_CDB();
    EXPECT_TRUE(table().empty()) << "an unsubmitted create is withdrawn, not deleted";

    download(7, u"DOWNLOADED", 0);
    // Plants an old operation record in the clean row, so that the test can see whether the delete
    // carries it along.
    exec(u"update kolva_1_0_pdv_ldctrl set \"cvp_operation_header\" = 'stale' where \"c\" = 7");
    const auto downloaded = LoadControl::find(7);
    ASSERT_TRUE(downloaded);
    downloaded->PDV_LDCRTL_DEL_CDB();
    EXPECT_EQ(downloaded->getLastOperation(), u"delete") << "a default operation clears the record";
    // The downloaded row keeps its state and its old record, and the delete is a second row with
    // the same key, pending 1 and change D. Its null record shows that the planted text was not
    // copied.
    EXPECT_EQ(table(), (std::vector<std::u16string>{u"DOWNLOADED,0,N,stale", u"DOWNLOADED,1,D,(null)"}));
}

// The setter alters the object in memory only. The refusal has to come before any write, so the
// table must still hold the one downloaded row and no pending copy of it.
TEST_F(KolvaLoadControlTest, UpdateIsRefusedAndChangesNothing) {
    download(7, u"KEEP", 0);
    const auto object = LoadControl::find(7);
    object->setPDV_NUMBER(u"CHANGED");
    try {
        object->update();
        ADD_FAILURE() << "update must be refused";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.name(), u"InvalidArgumentException");
        // The exception's reason has to name the refused operation, so that a caller can tell what
        // was not allowed.
        EXPECT_NE(error.reason().value_or(u"").find(u"update"), std::u16string::npos);
    }
    EXPECT_EQ(table(), (std::vector<std::u16string>{u"KEEP,0,N,(null)"}));
}

// A load control whose record cannot be written: the seam of the rollback.
class UnwritableRecord final : public ZYRGeneratedEntityRBS {
  protected:
    // Takes the place of the step in which a named operation stores its record and always throws,
    // so the operation fails while the rest of it runs unchanged.
    void writeOperationRecord(const std::u16string&) override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be written"));
    }
};

TEST_F(KolvaLoadControlTest, NamedOperationRollsBackRowAndRecordTogether) {
    const auto object = std::make_shared<UnwritableRecord>();
    // The stand-alone subclass has no typed setters of its own. It borrows the load control's
    // generated description and sets its values through the attribute ids.
    object->initGenerated(LoadControl::info());
    object->setAttributeString(LoadControl::kIdPDV_NUMBER, u"LOST");
    object->setAttributeString(LoadControl::kIdUSERID, u"ALICE");
    EXPECT_THROW(object->namedOperation(u"PDV_LDCTRL_RESET", nullptr, ZYRGeneratedEntityRBS::kOpCreate),
                 ZYRPersistenceException);
    // The table and the object must agree after the failure: no row is left, and the object is
    // still new and not pending, so it can be created again.
    EXPECT_TRUE(table().empty());
    EXPECT_TRUE(object->isNew()) << "the object does not claim the row that was rolled back";
    EXPECT_FALSE(object->pending());
}

// A null parameter is written into the record as a JSON null and not left out, and the parameters
// keep the order in which they were set.
TEST_F(KolvaLoadControlTest, RecordKeepsNullParametersAndItsGettersReadOnlyTheirOperation) {
    const auto object = newLoad(u"PARAMS");
    auto parameters = ZYRJsonObject::getInstance();
    parameters->setNullableString(u"IM_TEXT", std::nullopt);
    parameters->setString(u"IM_CODE", std::u16string(u"X1"));
    object->namedOperation(u"PDV_LDCTRL_RESET", parameters, ZYRGeneratedEntityRBS::kOpCreate);
    EXPECT_EQ(rows(u"select \"cvp_operation_header\" from kolva_1_0_pdv_ldctrl", 1),
              (std::vector<std::u16string>{
                  u"{\"cvp_name\":\"PDV_LDCTRL_RESET\",\"cvp_params\":{\"IM_TEXT\":null,\"IM_CODE\":\"X1\"}}"}));
    EXPECT_EQ(object->operationParameterText(u"PDV_LDCTRL_RESET", u"IM_CODE"), u"X1");
    // A stored null and a question about another operation both come back as no value, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(object->operationParameterText(u"PDV_LDCTRL_RESET", u"IM_TEXT"), std::nullopt);
    EXPECT_EQ(object->operationParameterText(u"OTHER_OPERATION", u"IM_CODE"), std::nullopt);
    EXPECT_EQ(object->getAttributeJson(LoadControl::kIdcvpOperation), nullptr) << "the record has no JSON form";
    EXPECT_EQ(object->getAttributeLargeObject(LoadControl::kIdcvpOperation, false), nullptr);
}

// Giving a stored object another key turns it into a new one, since no row under that key was
// loaded. It does not count as a changed attribute, so the object stays clean.
TEST_F(KolvaLoadControlTest, SurrogateKeySetterMarksNewNotDirty) {
    download(5, u"KEY", 0);
    const auto object = LoadControl::find(5);
    ASSERT_FALSE(object->isNew());
    object->setSurrogateKey(5);
    EXPECT_FALSE(object->isNew()) << "the same key changes nothing";
    object->setSurrogateKey(6);
    EXPECT_TRUE(object->isNew());
    EXPECT_FALSE(object->isDirty());
}

class KolvaSubscriptionTest : public KolvaFixture {
  protected:
    // Reads the rows directly in the order of their ids, so that a duplicate or a missing deletion
    // shows in the comparison.
    std::vector<std::u16string> pullRows() {
        return rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_pdv_ldctrl_pull_pq order by \"id\"", 2);
    }
};

// Saving the parameters writes two rows, one in the parameters' table and one in the pull query's.
// Both carry the connected user "alice" as well as the chosen value "ALICE".
TEST_F(KolvaSubscriptionTest, SavingTheParametersWritesOnePullQueryRowPerUser) {
    // Without a value of the key PK_USERID (the package's own object holds the empty text).
    db_->delegate()->setPersonalizationParameters(std::make_shared<FixedPersonalisation>());
    const auto parameters = LoadControl::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    EXPECT_FALSE(parameters->isDirty()) << "no personalisation value: a new object starts clean";
    EXPECT_FALSE(parameters->SyncpUseridUserDefined());
    parameters->setSyncpUserid(u"ALICE");
    EXPECT_TRUE(parameters->SyncpUseridUserDefined());
    parameters->save();
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE"})) << "the row carries the user";
    EXPECT_EQ(rows(u"select \"user_sp\", \"SyncpUserid\" from co_kolva_1_0_pdv_ldctrlsp", 2),
              (std::vector<std::u16string>{u"alice,ALICE"}));
    // Saves once through a newly fetched object and once through the first one; neither may add a
    // second pull-query row.
    LoadControl::getSynchronizationParameters()->save();
    parameters->save();
    EXPECT_EQ(pullRows().size(), 1u) << "saving again finds the row";
}

// Adding and removing can both be repeated without harm: a second add finds the existing row, and
// a second remove finds nothing and does not throw.
TEST_F(KolvaSubscriptionTest, AddingTwiceKeepsOneRowAndRemovingDeletesIt) {
    auto subscription = ZYR_KOLVAPDV_LDCTRLSubscription::getInstance();
    subscription->setSyncpUserid(u"ALICE");
    EXPECT_FALSE(subscription->isDirty()) << "a subscription is a plain value";
    LoadControl::addSubscription(subscription);
    LoadControl::addSubscription(subscription);
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE"}));
    // The subscriptions are read back from the pull-query rows, one object for each row.
    const auto subscriptions = LoadControl::getSubscriptions();
    ASSERT_EQ(subscriptions->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_LDCTRLSubscription>(subscriptions->item(0))->SyncpUserid(),
              u"ALICE");

    // Setting null is different from leaving the value unset. It gets a row of its own next to the
    // one for ALICE, and adding it twice still leaves one.
    auto none = ZYR_KOLVAPDV_LDCTRLSubscription::getInstance();
    none->setSyncpUserid(std::nullopt);
    LoadControl::addSubscription(none);
    LoadControl::addSubscription(none);
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE", u"alice,(null)"}))
        << "a null value finds its own row again";
    EXPECT_EQ(ZYR_KOLVAPDV_LDCTRL_pull_pq::findSub(u"alice", std::nullopt)->SyncpUseridParam(), std::nullopt);
    // The value exists, but under another user name, so the lookup has to fail.
    EXPECT_EQ(ZYR_KOLVAPDV_LDCTRL_pull_pq::findSub(u"bob", u"ALICE"), nullptr);

    LoadControl::removeSubscription(subscription);
    LoadControl::removeSubscription(subscription);
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,(null)"}));
}

// A value that was not set is read from the personalisation key each time it is asked for. Once it
// is set, even to null, the object keeps its own value and ignores the key.
TEST_F(KolvaSubscriptionTest, CompanionsTakeThePersonalisationKeyUntilSet) {
    const auto personalisation = std::make_shared<FixedPersonalisation>();
    personalisation->userId = u"PKUSER";
    db_->delegate()->setPersonalizationParameters(personalisation);

    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRL_pull_pq::getInstance()->SyncpUseridParam(), u"PKUSER");
    const auto subscription = ZYR_KOLVAPDV_HEAD_LDCTRLSubscription::getInstance();
    EXPECT_EQ(subscription->SyncpUserid(), u"PKUSER");
    personalisation->userId = u"OTHER";
    EXPECT_EQ(subscription->SyncpUserid(), u"OTHER") << "it follows the key until it is set";
    // Null counts as a set value here, so the subscription does not fall back to the key.
    subscription->setSyncpUserid(std::nullopt);
    EXPECT_EQ(subscription->SyncpUserid(), std::nullopt);

    const auto parameters = ZYR_KOLVAPDV_HEAD_LDCTRLSynchronizationParameters::getInstance();
    EXPECT_EQ(parameters->SyncpUserid(), u"OTHER");
    EXPECT_FALSE(parameters->SyncpUseridUserDefined());
    // New parameters are dirty when the key supplies a value, whereas the earlier test without
    // such a value finds them clean.
    EXPECT_TRUE(parameters->isDirty());
    parameters->setSyncpUserid(u"OTHER");
    EXPECT_TRUE(parameters->SyncpUseridUserDefined()) << "the same value makes it user-defined";
}

class KolvaPreloadTest : public KolvaFixture {
  protected:
    // The base set-up comes first because the inserts need the fixture's database. The three rows
    // share numbers and users in such a way that neither column alone picks out one row.
    void SetUp() override {
        KolvaFixture::SetUp();
        exec(u"insert into kolva_1_0_pdv_prldctrl (\"a\",\"b\",\"c\") values ('P1','ALICE',1)");
        exec(u"insert into kolva_1_0_pdv_prldctrl (\"a\",\"b\",\"c\") values ('P1','BOB',2)");
        exec(u"insert into kolva_1_0_pdv_prldctrl (\"a\",\"b\",\"c\") values ('P2','ALICE',3)");
    }
};

TEST_F(KolvaPreloadTest, NamedFindersSelectByTheirParameters) {
    EXPECT_EQ(ZYR_KOLVAPDV_PRLDCTRL::findAll()->size(), 3);
    EXPECT_EQ(ZYR_KOLVAPDV_PRLDCTRL::findAll(0, 0)->size(), 3) << "take 0 is no limit";
    // P1 occurs for ALICE and for BOB, so the finder gives two rows. ALICE also has two, and the
    // next call limits them to one with take 1.
    EXPECT_EQ(ZYR_KOLVAPDV_PRLDCTRL::findByPDV_NUMBER(u"P1")->size(), 2);
    EXPECT_EQ(ZYR_KOLVAPDV_PRLDCTRL::findByUSERID(u"ALICE", 0, 1)->size(), 1);
    // The number and the user together pick out one row, and the finder returns the object itself
    // and not a list. Its _pk is the surrogate key 2, not the pair that was searched for.
    const auto one = ZYR_KOLVAPDV_PRLDCTRL::findByPrimaryKey(u"P1", u"BOB");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->surrogateKey(), 2);
    EXPECT_EQ(one->_pk(), 2);
    // The text is compared exactly, including its mixture of tabs and spaces, so any change to the
    // layout shows here.
    EXPECT_EQ(one->toString(), u"\tPDV_PRLDCTRL = \n\t    PDV_NUMBER = P1,\n\t    USERID = BOB,\n\t    surrogateKey = 2,\n"
                               u"\t    isNew = 0,\n        isDirty = 0,\n        isDeleted = 0,\n\t\n");
    EXPECT_EQ(ZYR_KOLVAPDV_PRLDCTRL::findByPrimaryKey(u"P9", u"BOB"), nullptr) << "no row gives none, not a list";
}

// A skip of 0 is still written, because it was given; -1 means not given and is left out. The
// semicolon after the key values stays in both cases.
TEST(KolvaTraceValues, ValuesTextHasSkipAndTakeOnlyWhenGiven) {
    const platform::ObjectPtr key[] = {platform::box(u"0000012345")};
    EXPECT_EQ(objectlayer::generated::traceValues(key, 0, 10), u"0000012345;skip=0;take=10");
    EXPECT_EQ(objectlayer::generated::traceValues(key, -1, -1), u"0000012345;");
}

}  // namespace
}  // namespace kolva::testing
