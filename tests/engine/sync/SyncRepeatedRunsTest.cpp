// Synchronisations of 10,000 rows, down and up, over raw TCP and HTTP, run back to back the way a program runs
// them: each run registers its context, installs the client, makes its database, synchronises and shuts down,
// so that between runs no context is registered and the engine globals go. Every run must move every row.
// KOLVAET_SYNC_RUNS sets the number of runs (the long suite runs a hundred).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/db/CVConnection.h"
#include "engine/kit/DbKit.h"
#include "engine/sync/CVSyncClient.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;

constexpr int64_t kRows = 10000;
constexpr int kDefaultRuns = 2;

struct RunTransport {
    SyncTestServer::Transport kind;
    const char* stream;
    const char* name;
};

int runs() {
    const char* text = std::getenv("KOLVAET_SYNC_RUNS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : kDefaultRuns;
}

std::string nameOf(int64_t id) {
    return "customer number " + std::to_string(id);
}

std::string errorText(const CVContext* ctx) {
    CVError block;
    block.CopyFromContext(ctx);
    char text[256];
    cvErrorGetString(&block, text, sizeof text);
    return text;
}

class SyncRepeatedRuns : public ::testing::TestWithParam<RunTransport> {
  protected:
    SyncRepeatedRuns()
        : server_(GetParam().kind, {{"t1", {{"id", 2, false}, {"name", 9, true}}, {0}}}) {}

    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("syncruns-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        server_.stop();
        std::filesystem::remove_all(dir_);
    }

    // One run on a fresh database in a context of its own; upload: the rows are inserted first.
    void run(int n, bool upload) {
        SCOPED_TRACE("run " + std::to_string(n));
        CVContext ctx;
        ASSERT_TRUE(cvRegisterContext(&ctx));
        cvInstallSyncClient();
        const std::filesystem::path file = dir_ / "runs.db";
        std::filesystem::remove(file);
        bool created = false;
        cvCreateDatabase(&ctx, ("DBF=" + file.string()).c_str(), nullptr, &created);
        ASSERT_TRUE(created) << errorText(&ctx);
        cvOnConnection(&ctx, [&] {
            kitCreateTable("t1", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}}, {KitIndex{{0}}});
            for (int64_t i = 1; upload && i <= kRows; ++i)
                kitInsert("t1", {i, nameOf(i)});
            cvCommit();
        });
        ASSERT_EQ(ctx.sqlcode, 0) << errorText(&ctx);
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "runner";
        info.password = CVSecretText("runner-password");
        info.version = "v1";
        info.stream = GetParam().stream;
        info.streamParms = CVSecretText("host=127.0.0.1;port=" + std::to_string(server_.port()));
        CVSyncOutcome outcome;
        EXPECT_TRUE(cvSynchronize(&ctx, &info, nullptr, nullptr, &outcome)) << errorText(&ctx);
        if (upload) {
            EXPECT_EQ(outcome.status.sentInserts, static_cast<uint32_t>(kRows));
            EXPECT_EQ(server_.lastUpload().size(), static_cast<size_t>(kRows));
        } else {
            EXPECT_EQ(outcome.status.receivedInserts, static_cast<uint32_t>(kRows));
            size_t stored = 0;
            cvOnConnection(&ctx, [&] { stored = kitScan("t1").size(); });
            EXPECT_EQ(stored, static_cast<size_t>(kRows));
        }
        cvShutdownEngine(&ctx);
    }

    SyncTestServer server_;
    std::filesystem::path dir_;
};

TEST_P(SyncRepeatedRuns, TenThousandRowsDownloadedRunAfterRun) {
    SyncPlan plan;
    auto& ops = plan.download[""]["t1"];
    for (int64_t i = 1; i <= kRows; ++i)
        ops.push_back({SyncDownloadOp::upsert, {i, nameOf(i)}, 0, {}});
    server_.setPlan(plan);
    for (int n = 0; n < runs() && !HasFailure(); ++n)
        run(n, false);
}

TEST_P(SyncRepeatedRuns, TenThousandRowsUploadedRunAfterRun) {
    server_.setPlan(SyncPlan{});
    for (int n = 0; n < runs() && !HasFailure(); ++n)
        run(n, true);
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncRepeatedRuns,
                         ::testing::Values(RunTransport{SyncTestServer::Transport::tcp, "tcpip", "tcp"},
                                           RunTransport{SyncTestServer::Transport::http, "http", "http"}),
                         [](const ::testing::TestParamInfo<RunTransport>& info) { return std::string(info.param.name); });

}  // namespace
