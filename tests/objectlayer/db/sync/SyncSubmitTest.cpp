// Submitted changes end to end against the loopback synchronisation server: a change is submitted, the next
// synchronisation uploads its operation-replay row, the server sends the row back completed, and the replay
// result settles the pending rows; a change made after the submission stays pending and goes with the next one.
#include <gtest/gtest.h>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace objectlayer::synctest {
namespace {

using Entity = std::shared_ptr<ZYRAbstractEntityRBS>;

// The test package with its orders published as the group "orders".
class SyncSubmitTest : public PackageSyncTest {
  protected:
    void SetUp() override {
        const auto metadata = db_->metaData();
        metadata->publications()->add(std::u16string(u"orders"));
        auto entities = ZYRObjectList::getInstance();
        entities->add(db_->entity(u"Order"));
        entities->add(db_->entity(u"OrderLine"));
        metadata->publicationsMap()->set(u"orders", entities);
        PackageSyncTest::SetUp();
        const auto sync = db_->getSynchronizationProfile();
        sync->setUser(u"alice");
        sync->setPassword(u"s3cret");
        sync->setZlibCompression(false);
        exec(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('protocol_version', '4')");
        db_->delegate()->setKeySources([this] { return ++serverId_; }, [this] { return ++localId_; });
        db_->registerCallbackHandler(handler_);
    }

    Entity order(int64_t key) {
        const auto delegate = std::dynamic_pointer_cast<ZYREntityDelegate>(db_->entity(u"Order")->delegate());
        return std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(
            delegate->findEntityWithKey(platform::NumberBox::fromInt64(key)));
    }
    void setCustomer(const Entity& object, std::u16string customer) {
        object->setAttributeNullableString(db_->entity(u"Order")->getAttribute(u"customer")->ident(),
                                           std::move(customer));
    }
    // Each column of every row of the query, as text.
    std::vector<std::vector<std::u16string>> rows(const std::u16string& sql, int32_t columns) {
        const auto wrapper = db_->getConnectionWrapper();
        const auto statement = wrapper->prepareStatement(sql);
        const auto result = statement->executeQuery();
        std::vector<std::vector<std::u16string>> out;
        while (result->next()) {
            out.emplace_back();
            for (int32_t c = 1; c <= columns; ++c)
                out.back().push_back(result->getString(c, u"c").value_or(u"(null)"));
        }
        result->close();
        statement->close();
        wrapper->releaseToPool();
        return out;
    }
    // The rows of a key: "<pending><code>" for each row of the order table, " | ", the same for its copy.
    std::string orderState(int64_t key) {
        const auto list = [&](const char16_t* table) {
            std::u16string text;
            for (const auto& row :
                 rows(u"select \"pending\",\"_pc\" from " + std::u16string(table) + u" where \"id\" = " +
                          platform::u16(std::to_string(key)) + u" order by \"pending\"",
                      2))
                text += u" " + row[0] + row[1];
            return text;
        };
        return platform::u8(list(u"test_1_0_order") + u" |" + list(u"test_1_0_order_os"));
    }
    // The replay rows waiting on the device: id, component, entityKey, operation, parameters.
    std::vector<std::vector<std::u16string>> replayRows() {
        return rows(
            u"select \"id\",\"component\",\"entityKey\",\"operation\",\"parameters\" from "
            u"test_1_0_operationreplay order by \"id\"",
            5);
    }
    // What the server answers after replaying them: the same rows, completed.
    void answerCompleted(const std::vector<std::vector<std::u16string>>& sent) {
        SyncPlan plan;
        auto& rows = plan.download["operationReplay"]["test_1_0_operationreplay"];
        for (const auto& row : sent) {
            rows.push_back(upsert({int64_t{std::stoll(platform::u8(row[0]))}, std::string("."), platform::u8(row[1]),
                                   platform::u8(row[2]), platform::u8(row[3]), platform::u8(row[4]), std::string("{}"),
                                   int64_t{1}, std::monostate{}}));
        }
        server_.setPlan(plan);
    }
    // The parameters of the replay rows the server committed, in upload order.
    std::vector<std::string> uploadedRecords() const {
        std::vector<std::string> out;
        for (const auto& row : server_.committedUploads()) {
            if (row.table == "test_1_0_operationreplay" && row.action != 2)
                out.push_back(std::get<std::string>(row.row[5]));
        }
        return out;
    }

    int64_t serverId_ = 1000;
    int64_t localId_ = 100;
    std::shared_ptr<ReplayCounter> handler_ = std::make_shared<ReplayCounter>();
};

TEST_F(SyncSubmitTest, ChangeSubmitSynchroniseSettle) {
    // A change made on the device, and a change of a downloaded order that changes again after its submission.
    const auto created = db_->newReplicated(u"Order");
    created->setAttributeLong(db_->entity(u"Order")->getAttribute(u"id")->ident(), 1);
    setCustomer(created, u"Ana");
    created->create();
    created->submitPending();
    exec(
        u"insert into test_1_0_order (\"id\",\"customer\",\"pending\",\"_pc\",\"_ds\",\"_rc\",\"_rp\",\"_rf\","
        u"\"notes_length\",\"photo_length\") values (2,'Bea',0,'N',0,0,0,0,-1,-1)");
    const auto changed = order(2);
    setCustomer(changed, u"Bel");
    changed->update();
    changed->submitPending();
    setCustomer(changed, u"Berta");
    changed->update();
    const int64_t newer = changed->replayCounter();
    EXPECT_EQ(orderState(1), " 1C | 0C");
    EXPECT_EQ(orderState(2), " 0N 1U | 0N");

    const auto sent = replayRows();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][1], u"TEST.Order_rs");
    answerCompleted(sent);
    db_->delegate()->synchronize(std::optional<std::u16string>(u"orders"));

    const auto uploaded = uploadedRecords();
    ASSERT_EQ(uploaded.size(), 2u) << "the replay rows went up with the group's synchronisation";
    EXPECT_EQ(uploaded[0], platform::u8(sent[0][4]));
    EXPECT_EQ(uploaded[1], platform::u8(sent[1][4]));
    EXPECT_TRUE(replayRows().empty()) << "the completed rows were applied and removed";
    EXPECT_EQ(handler_->successes, 2);
    EXPECT_EQ(orderState(1), " |") << "the replayed create is settled";
    EXPECT_EQ(orderState(2), " 0N 1U | 0N") << "the newer change stays pending";
    const auto waiting = order(2);
    EXPECT_EQ(waiting->replayCounter(), newer);
    EXPECT_EQ(waiting->replayPending(), 0);
    EXPECT_EQ(waiting->replayFailure(), 0);

    // The newer change goes with the next submission and settles in turn.
    waiting->submitPending();
    const auto next = replayRows();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0][4].find(u"\"customer\":\"Berta\""), std::u16string::npos);
    answerCompleted(next);
    db_->delegate()->synchronize(std::optional<std::u16string>(u"orders"));
    EXPECT_EQ(uploadedRecords().size(), 3u);
    EXPECT_TRUE(replayRows().empty());
    EXPECT_EQ(handler_->successes, 3);
    EXPECT_EQ(handler_->failures, 0);
    EXPECT_EQ(orderState(2), " 0N |") << "back to the download row alone";
}

}  // namespace
}  // namespace objectlayer::synctest
