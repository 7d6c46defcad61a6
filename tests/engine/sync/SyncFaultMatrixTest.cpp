// Every point at which a synchronisation can break, over raw TCP and HTTP: the server is killed before, inside or
// after the upload, drops the line inside the answer or the download, refuses, answers with something that is no
// record, or answers twice. After the fault and one good synchronisation every change made on the device is on
// the server exactly once, nothing is left pending or awaiting an answer, and the download arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVProperty.h"
#include "engine/kit/DbKit.h"
#include "engine/sync/CVSyncClient.h"
#include "support/syncserver/SyncFaultPoints.h"
#include "support/syncserver/SyncTestServer.h"

namespace syncfaultmatrix {

using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;

struct Transport {
    SyncTestServer::Transport kind;
    const char* stream;
};
void PrintTo(const Transport& t, std::ostream* os) {
    *os << t.stream;
}

// A download big enough to cross several fragments, so that a cut inside it leaves a partly applied table behind.
constexpr int kDownloadRows = 40;

using testsupport::SyncFaultPoint;
using Case = std::tuple<Transport, SyncFaultPoint>;

class SyncFaultMatrix : public DbKitTest, public ::testing::WithParamInterface<Case> {
  protected:
    SyncFaultMatrix() : server_(std::get<0>(GetParam()).kind, {{"t1", {{"id", 2, false}, {"name", 9, true}}, {0}}}) {}

    void SetUp() override {
        DbKitTest::SetUp();
        cvInstallSyncClient();
        createDb(ctx_, "faults.db");
        on(ctx_, [] {
            kitCreateTable("t1", {{"id", kCVInteger}, {"name", kCVVarchar, 80, true}}, {KitIndex{{0}}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    void TearDown() override {
        server_.stop();
        DbKitTest::TearDown();
    }

    int32_t sync() {
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "alice";
        info.password = CVSecretText("s3cret");
        info.version = "v1";
        info.stream = std::get<0>(GetParam()).stream;
        info.streamParms = CVSecretText("host=127.0.0.1;port=" + std::to_string(server_.port()));
        cvSynchronize(ctx_, &info, nullptr, nullptr, nullptr);
        return ctx_->sqlcode;
    }
    template <typename F>
    void change(F f) {
        on(ctx_, [&] {
            f();
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    // An upload whose outcome the device still has to learn.
    bool awaitingAnswer() {
        bool awaiting = false;
        on(ctx_, [&] {
            uint8_t id[16];
            size_t length = 0;
            awaiting =
                cvCurrentDatabase()->uploadUnknown != 0 ||
                (cvPropertyGetBytes(kCVPropSyncCurrSeqId, kCVCategorySys, id, sizeof id, &length) && length == 16);
        });
        return awaiting;
    }
    // id -> the actions the server committed for it, in order.
    std::map<int64_t, std::vector<uint8_t>> committed() const {
        std::map<int64_t, std::vector<uint8_t>> out;
        for (const auto& row : server_.committedUploads())
            out[std::get<int64_t>(row.row[0])].push_back(row.action);
        return out;
    }

    SyncTestServer server_;
};

TEST_P(SyncFaultMatrix, EveryChangeReachesTheServerExactlyOnce) {
    const SyncFaultPoint& point = std::get<1>(GetParam());
    const int32_t code = !point.fails ? 0 : point.serverMessage ? kCVErrServerMessage : kCVErrCommunication;
    // Rows synchronised before, then an insert, an update and a delete, so that every action crosses the fault.
    for (int64_t id = 1; id <= 3; ++id)
        change([&] { kitInsert("t1", {id, std::string("old")}); });
    server_.setPlan(SyncPlan{});
    ASSERT_EQ(sync(), 0) << errorText(ctx_);
    change([&] {
        kitInsert("t1", {int64_t{4}, std::string("new")});
        kitUpdateWhere("t1", int64_t{2}, {int64_t{2}, std::string("changed")});
        kitDeleteWhere("t1", int64_t{3});
    });
    const std::map<int64_t, std::vector<uint8_t>> expected{{1, {1}}, {2, {1, 3, 1}}, {3, {1, 2}}, {4, {1}}};

    SyncPlan plan;
    for (int64_t i = 0; i < kDownloadRows; ++i)
        plan.download[""]["t1"].push_back({SyncDownloadOp::upsert, {100 + i, std::string(60, 'd')}, 0, {}});
    plan.fragmentPayload = 500;
    point.arm(plan);
    server_.setPlan(plan);  // the fault strikes the next session only
    EXPECT_EQ(sync(), code) << errorText(ctx_);
    EXPECT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_FALSE(awaitingAnswer());
    EXPECT_EQ(committed(), expected);

    // Nothing is left pending: a further synchronisation has nothing to send.
    server_.setPlan(SyncPlan{});
    EXPECT_EQ(sync(), 0) << errorText(ctx_);
    EXPECT_TRUE(server_.lastUpload().empty());
    EXPECT_EQ(committed(), expected);

    std::vector<KitRow> local;
    on(ctx_, [&] { local = kitScan("t1"); });
    ASSERT_EQ(local.size(), 3u + kDownloadRows);
    EXPECT_EQ(local[1], (KitRow{int64_t{2}, std::string("changed")}));
    EXPECT_EQ(std::get<int64_t>(local[2][0]), 4);
}

INSTANTIATE_TEST_SUITE_P(Points, SyncFaultMatrix,
                         ::testing::Combine(::testing::Values(Transport{SyncTestServer::Transport::tcp, "tcpip"},
                                                              Transport{SyncTestServer::Transport::http, "http"}),
                                            ::testing::ValuesIn(testsupport::kSyncFaultPoints)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return testsupport::syncTestName(std::string(std::get<0>(info.param).stream) + "_" +
                                                              std::get<1>(info.param).what);
                         });

}  // namespace syncfaultmatrix
