// A submitted change against every point at which its synchronisation can break: after the fault and one good
// synchronisation the change's operation-replay row is on the server exactly once, the server's result was applied
// to the entity exactly once, and nothing is left pending on the device. The package database always speaks HTTP
// (or HTTPS) to its server; the engine's own matrix covers raw TCP.
#include <gtest/gtest.h>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncFaultPoints.h"

namespace objectlayer::synctest {
namespace {

using testsupport::SyncFaultPoint;
using testsupport::SyncUploadedRow;

constexpr const char* kReplayTable = "test_1_0_operationreplay";

class SyncSubmitFaultMatrix : public PackageSyncTest, public ::testing::WithParamInterface<SyncFaultPoint> {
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
        // As a server does: every replay row it committed comes back completed in its downloads, until the device's
        // deletion of the row reaches it.
        server_.setDownloadSource([this](const std::string&, const std::string&, const std::vector<std::string>&,
                                         const std::vector<SyncUploadedRow>&) {
            std::map<int64_t, SyncUploadedRow> replayed;
            for (const auto& row : server_.committedUploads()) {
                if (row.table != kReplayTable)
                    continue;
                const int64_t id = std::get<int64_t>(row.row[0]);
                if (row.action == 2)
                    replayed.erase(id);
                else
                    replayed[id] = row;
            }
            auto download = std::make_shared<SyncTestServer::DownloadMap>();
            auto& rows = (*download)["operationReplay"][kReplayTable];
            for (auto& [id, row] : replayed) {
                testsupport::SyncRow completed = row.row;
                completed[6] = std::string("{}");
                completed[7] = int64_t{1};
                rows.push_back(upsert(std::move(completed)));
            }
            return std::shared_ptr<const SyncTestServer::DownloadMap>(std::move(download));
        });
    }

    bool synchronise() {
        try {
            db_->delegate()->synchronize(std::optional<std::u16string>(u"orders"));
            return true;
        } catch (const std::exception&) {
            last_ = platform::u8(ZYRBaseException::reasonOf(std::current_exception()).value_or(u"?"));
            return false;
        }
    }
    std::string last_;  // why the last synchronisation failed
    size_t count(const std::u16string& sql) { return column(sql).size(); }

    int64_t serverId_ = 1000;
    int64_t localId_ = 100;
    std::shared_ptr<ReplayCounter> handler_ = std::make_shared<ReplayCounter>();
};

TEST_P(SyncSubmitFaultMatrix, TheChangeIsReplayedAndSettledExactlyOnce) {
    const SyncFaultPoint& point = GetParam();
    const auto created = db_->newReplicated(u"Order");
    created->setAttributeLong(db_->entity(u"Order")->getAttribute(u"id")->ident(), 1);
    created->setAttributeNullableString(db_->entity(u"Order")->getAttribute(u"customer")->ident(),
                                        std::u16string(u"Ana"));
    created->create();
    created->submitPending();
    ASSERT_EQ(count(u"select \"id\" from test_1_0_operationreplay"), 1u);

    SyncPlan plan;
    plan.fragmentPayload = 60;  // the completed row spans fragments, so a cut inside the download has one to cut
    point.arm(plan);
    server_.setPlan(plan);  // the fault strikes the next session only
    EXPECT_EQ(synchronise(), !point.fails) << last_;
    EXPECT_TRUE(synchronise()) << last_;

    std::map<int64_t, int> sent;
    for (const auto& row : server_.committedUploads())
        if (row.table == kReplayTable && row.action != 2)
            ++sent[std::get<int64_t>(row.row[0])];
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.begin()->second, 1) << "the server replays the change once";
    EXPECT_EQ(handler_->successes, 1) << "its result is applied once";
    EXPECT_EQ(handler_->failures, 0);
    EXPECT_EQ(count(u"select \"id\" from test_1_0_operationreplay"), 0u);
    EXPECT_EQ(count(u"select \"id\" from test_1_0_order where \"pending\" = 1"), 0u) << "nothing stays pending";

    // The next synchronisation only tells the server that the row is finished; then there is nothing to send.
    EXPECT_TRUE(synchronise());
    for (const auto& row : server_.lastUpload())
        EXPECT_EQ(row.action, 2) << row.table;
    EXPECT_TRUE(synchronise());
    EXPECT_TRUE(server_.lastUpload().empty());
    EXPECT_EQ(handler_->successes, 1);
}

INSTANTIATE_TEST_SUITE_P(Points, SyncSubmitFaultMatrix, ::testing::ValuesIn(testsupport::kSyncFaultPoints),
                         [](const ::testing::TestParamInfo<SyncFaultPoint>& info) {
                             return testsupport::syncTestName(info.param.what);
                         });

}  // namespace
}  // namespace objectlayer::synctest
