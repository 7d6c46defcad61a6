// The server's side of whole synchronisations, recorded at the client's socket and played back to a client in the
// same state: the replay must consume the whole recording and end the same way (result code, rows). This is what
// makes the recordings sound seeds of the answer fuzz target (tests/fuzz/engine_sync/corpus_answers): with
// KOLVAET_SYNC_SEED_DIR set to a folder, each recording is written there under its case's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/kit/DbKit.h"
#include "engine/sync/CVSyncClient.h"
#include "support/syncreplay/SyncReplayStream.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncAnswerRecorder;
using testsupport::SyncAnswerReplay;
using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;

struct AnswerCase {
    const char* name;
    SyncPlan plan;
    bool fails = false;  // the synchronisation ends in an error
};

SyncPlan withDownload(SyncPlan plan, int rows) {
    for (int64_t i = 0; i < rows; ++i)
        plan.download[""]["t1"].push_back({SyncDownloadOp::upsert, {100 + i, "down " + std::to_string(i)}, 0, {}});
    return plan;
}

std::vector<AnswerCase> answerCases() {
    std::vector<AnswerCase> cases;
    cases.push_back({"upload_and_download", withDownload({}, 6)});
    {
        SyncPlan plan = withDownload({}, 3);
        plan.download[""]["t1"].push_back({SyncDownloadOp::remove, {int64_t{2}, std::monostate{}}, 0, {}});
        plan.download[""]["t1"].push_back({SyncDownloadOp::truncate, {}, 0, {}});
        cases.push_back({"remove_and_truncate", plan});
    }
    {
        SyncPlan plan;
        plan.errorRecord = std::make_pair(-10001, std::string("user is not known to the server"));
        cases.push_back({"server_error", plan, true});
    }
    {
        SyncPlan plan;
        plan.errorRecord = std::make_pair(-10002, std::string("upload refused"));
        plan.errorRecordId = 3;
        cases.push_back({"server_error_upload_ack", plan, true});
    }
    {
        SyncPlan plan;
        plan.authStatus = 4;
        plan.authValue = 7;
        cases.push_back({"auth_refused", plan, true});
    }
    {
        SyncPlan plan;
        plan.authStatus = 2;
        plan.authValue = 12;
        cases.push_back({"auth_expires_soon", withDownload(plan, 1)});
    }
    {
        SyncPlan plan;
        plan.reject = true;
        cases.push_back({"rejected", plan, true});
    }
    {
        SyncPlan plan;
        plan.uploadAckFlags = 1;
        cases.push_back({"upload_ack_flag", withDownload(plan, 2)});
    }
    {
        SyncPlan plan;
        plan.restartToken = "restart-tok-1";
        cases.push_back({"restart_token", withDownload(plan, 4)});
    }
    {
        SyncPlan plan;
        plan.restartToken = "a-token-of-19-bytes";  // longer than the client keeps
        cases.push_back({"restart_token_too_long", withDownload(plan, 4), true});
    }
    {
        SyncPlan plan;
        plan.capabilitiesInAnswer = true;
        cases.push_back({"capabilities_in_answer", withDownload(plan, 1)});
    }
    {
        SyncPlan plan;
        plan.protocolCheck = 5;
        cases.push_back({"protocol_check_failed", plan, true});
    }
    {
        SyncPlan plan = withDownload({}, 30);
        plan.fragmentPayload = 120;
        plan.keepAliveBetweenFragments = true;
        cases.push_back({"fragments_and_keep_alive", plan});
    }
    {
        SyncPlan plan;
        plan.download[""]["t1"].push_back({SyncDownloadOp::tableError, {}, 17, "table is locked"});
        cases.push_back({"table_error", plan, true});
    }
    {
        SyncPlan plan = withDownload({}, 10);
        plan.dropAtByte = 60;
        cases.push_back({"dropped_mid_answer", plan, true});
    }
    return cases;
}

class SyncAnswerReplayTest : public DbKitTest {
  protected:
    SyncAnswerReplayTest() : server_(SyncTestServer::Transport::tcp, {{"t1", {{"id", 2, false}, {"name", 9, true}}, {0}}}) {}

    void SetUp() override {
        DbKitTest::SetUp();
        cvInstallSyncClient();
    }
    void TearDown() override {
        server_.stop();
        DbKitTest::TearDown();
    }

    // A new database with the table and three rows waiting to be uploaded, on its own context.
    CVContext* freshDatabase(const std::string& name) {
        CVContext* ctx = newContext();
        slots_[ctx] = createDb(ctx, name);
        on(ctx, [] {
            kitCreateTable("t1", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}}, {KitIndex{{0}}});
            for (int64_t i = 1; i <= 3; ++i)
                kitInsert("t1", {i, "up " + std::to_string(i)});
            cvCommit();
        });
        EXPECT_EQ(ctx->sqlcode, 0) << errorText(ctx);
        return ctx;
    }
    int32_t sync(CVContext* ctx) {
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "alice";
        info.password = CVSecretText("s3cret");
        info.version = "v1";
        info.stream = "tcpip";
        info.streamParms = CVSecretText("host=127.0.0.1;port=" + std::to_string(server_.port()));
        CVSyncOutcome outcome;
        cvSynchronize(ctx, &info, nullptr, nullptr, &outcome);
        return ctx->sqlcode;
    }
    std::vector<KitRow> rows(CVContext* ctx) {
        std::vector<KitRow> all;
        on(ctx, [&] { all = kitScan("t1"); });
        return all;
    }

    void close(CVContext* ctx) { cvDisconnect(ctx, slots_[ctx]); }

    SyncTestServer server_;
    std::map<CVContext*, uint8_t> slots_;
};

TEST_F(SyncAnswerReplayTest, RecordedAnswersReplayToTheSameEnd) {
    const char* seedDir = std::getenv("KOLVAET_SYNC_SEED_DIR");
    for (const AnswerCase& c : answerCases()) {
        SCOPED_TRACE(c.name);
        server_.setPlan(c.plan);
        CVContext* recorded = freshDatabase(std::string(c.name) + "-recorded.db");
        std::vector<uint8_t> answers;
        int32_t recordedCode = 0;
        {
            SyncAnswerRecorder recorder;
            recordedCode = sync(recorded);
            answers = recorder.take();
        }
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(recordedCode < 0, c.fails) << recordedCode;

        CVContext* replayed = freshDatabase(std::string(c.name) + "-replayed.db");
        {
            SyncAnswerReplay replay(answers.data(), answers.size());
            EXPECT_EQ(sync(replayed), recordedCode) << errorText(replayed);
            EXPECT_EQ(replay.consumed(), answers.size());
        }
        EXPECT_EQ(rows(replayed), rows(recorded));
        close(recorded);
        close(replayed);

        if (seedDir != nullptr) {
            std::ofstream out(std::filesystem::path(seedDir) / c.name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(answers.data()), static_cast<std::streamsize>(answers.size()));
            ASSERT_TRUE(out) << seedDir;
        }
    }
}

}  // namespace
