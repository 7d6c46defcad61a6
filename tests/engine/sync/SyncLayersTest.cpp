// Whole synchronisations over HTTP through the stream layers the client stacks on request: zlib compression,
// end-to-end encryption with a test key, both together, and HTTP authentication (Digest challenges answered, Basic
// ones refused over plain HTTP).
// The loopback server decodes each layer with its own code, so a layer that sends the wrong thing fails here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/sync/CVSyncState.h"
#include "engine/kit/DbKit.h"
#include "engine/sync/CVSyncClient.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;
using Auth = SyncPlan::HttpAuth;

const char* const kHttpPassword = "hp-Secret-7731";

class SyncLayers : public DbKitTest {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testsupport::TempDir>("sync-layers");
        pki_ = std::make_unique<testsupport::TestPki>(dir_->path().string());
    }
    static void TearDownTestSuite() {
        pki_.reset();
        dir_.reset();
    }
    SyncLayers() : server_(SyncTestServer::Transport::http, {{"t1", {{"id", 2, false}, {"name", 9, true}}, {0}}}) {}

    void SetUp() override {
        DbKitTest::SetUp();
        cvInstallSyncClient();
        createDb(ctx_, "layers.db");
        on(ctx_, [] {
            kitCreateTable("t1", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}}, {KitIndex{{0}}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    void TearDown() override {
        server_.stop();
        DbKitTest::TearDown();
    }

    int32_t sync(const std::string& extra) {
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "alice";
        info.password = CVSecretText("s3cret");
        info.version = "v1";
        info.stream = "http";
        info.streamParms = CVSecretText("host=127.0.0.1;port=" + std::to_string(server_.port()) + extra);
        cvSynchronize(ctx_, &info, nullptr, nullptr, &outcome_);
        return ctx_->sqlcode;
    }
    void insert(int64_t first, int count) {
        on(ctx_, [&] {
            for (int64_t i = first; i < first + count; ++i)
                kitInsert("t1", {i, "row number " + std::to_string(i)});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    size_t rowCount() {
        size_t n = 0;
        on(ctx_, [&] { n = kitScan("t1").size(); });
        return n;
    }
    // Neither the HTTP password nor the synchronisation password in the error, the stored result, or the
    // server's log of every record it received.
    void expectNoPasswordLeaked() {
        for (const std::string& secret : {std::string(kHttpPassword), std::string("s3cret")}) {
            EXPECT_EQ(errorText(ctx_).find(secret), std::string::npos);
            EXPECT_EQ(std::string(outcome_.streamErrorText, sizeof outcome_.streamErrorText).find(secret),
                      std::string::npos);
            CVSyncResult last;
            on(ctx_, [&] { cvSyncResultLoad(&last, nullptr, nullptr); });
            EXPECT_EQ(std::string(last.streamErrorText, sizeof last.streamErrorText).find(secret), std::string::npos);
            for (const auto& record : server_.records())
                EXPECT_EQ(std::string(record.payload.begin(), record.payload.end()).find(secret), std::string::npos);
        }
    }

    static std::unique_ptr<testsupport::TempDir> dir_;
    static std::unique_ptr<testsupport::TestPki> pki_;
    SyncTestServer server_;
    CVSyncOutcome outcome_;
};

std::unique_ptr<testsupport::TempDir> SyncLayers::dir_;
std::unique_ptr<testsupport::TestPki> SyncLayers::pki_;

struct LayerCase {
    const char* name;
    bool compression, e2ee;
    Auth auth;
};

TEST_F(SyncLayers, UploadAndDownloadThroughEachLayer) {
    const LayerCase cases[] = {
        {"zlib", true, false, Auth::none},          {"e2ee", false, true, Auth::none},
        {"e2ee and zlib", true, true, Auth::none},  {"digest", false, false, Auth::digest},
        {"digest, e2ee and zlib", true, true, Auth::digest},
    };
    int64_t next = 1;
    size_t uploaded = 0;
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        insert(next, 30);
        next += 30;
        SyncPlan plan;
        for (int64_t i = 0; i < 40; ++i)
            plan.download[""]["t1"].push_back(
                {SyncDownloadOp::upsert, {next + 1000 + i, std::string(30, 'x')}, 0, {}});
        plan.compression = c.compression;
        std::string extra = c.compression ? ";compression=zlib" : "";
        if (c.e2ee) {
            plan.e2eePrivateKeyPem = pki_->serverKeyPem;
            extra += ";e2ee_public_key=" + pki_->serverCertFile;
        }
        plan.httpAuth = c.auth;
        if (c.auth != Auth::none) {
            plan.httpUser = "carol";
            plan.httpPassword = kHttpPassword;
            extra += std::string(";http_userid=carol;http_password=") + kHttpPassword;
        }
        server_.setPlan(plan);
        const int challenges = server_.httpChallenges();
        const uint64_t wireOut = server_.wireBytesOut();

        ASSERT_EQ(sync(extra), 0) << errorText(ctx_);
        EXPECT_EQ(server_.layerFailures(), 0);
        uploaded += 30;
        EXPECT_EQ(server_.committedUploads().size(), uploaded);
        EXPECT_EQ(outcome_.status.receivedInserts, 40u);
        EXPECT_EQ(outcome_.uploadOk, 1);
        if (c.auth != Auth::none) {
            EXPECT_GE(server_.httpChallenges(), challenges + 1);
            EXPECT_GT(server_.httpAuthorized(), 0);
        }
        if (c.compression) {  // 40 rows of 30 equal letters shrink to far less than they are
            EXPECT_LT(server_.wireBytesOut() - wireOut, 40u * 30u);
        }
        expectNoPasswordLeaked();
        next += 2000;
    }
    EXPECT_EQ(rowCount(), 5u * 70u);
}

TEST_F(SyncLayers, RefusedLayersAndCredentialsFailCleanly) {
    insert(1, 3);
    // The server holds another key: it cannot read the handshake, and the client reports a stream failure.
    SyncPlan plan;
    plan.e2eePrivateKeyPem = pki_->otherKeyPem;
    server_.setPlan(plan);
    EXPECT_EQ(sync(";e2ee_public_key=" + pki_->serverCertFile), kCVErrCommunication);
    EXPECT_EQ(server_.layerFailures(), 1);
    EXPECT_TRUE(server_.committedUploads().empty());

    // A Basic challenge over plain HTTP is answered by nothing (the password would travel readable), and a wrong
    // Digest password is refused after the challenge; either way the password shows nowhere.
    for (const Auth auth : {Auth::basic, Auth::digest}) {
        SCOPED_TRACE(auth == Auth::basic ? "basic" : "digest");
        SyncPlan refusing;
        refusing.httpAuth = auth;
        refusing.httpUser = "carol";
        refusing.httpPassword = auth == Auth::basic ? kHttpPassword : "the-right-one";
        server_.setPlan(refusing);
        const int challenges = server_.httpChallenges();
        EXPECT_EQ(sync(std::string(";http_userid=carol;http_password=") + kHttpPassword), kCVErrCommunication);
        EXPECT_EQ(server_.httpChallenges(), challenges + (auth == Auth::basic ? 1 : 2));
        EXPECT_EQ(server_.httpAuthorized(), 0);
        expectNoPasswordLeaked();
    }

    // Everything the failures left is uploaded once when the server lets the client in.
    server_.setPlan(SyncPlan{});
    ASSERT_EQ(sync(""), 0) << errorText(ctx_);
    EXPECT_EQ(server_.committedUploads().size(), 3u);
}

// A server that offers compression optionally serves a client that compresses and one that does not; a server
// that knows nothing of compression cannot read the compressing client, and the synchronisation fails instead of
// the client asking for an answer for ever.
TEST_F(SyncLayers, OptionalCompressionServesBothAndAnUnreadableClientFails) {
    struct Case {
        const char* name;
        bool serverCompresses, optional, clientCompresses;
        int32_t sqlcode;
    };
    const Case cases[] = {
        {"optional, client plain", true, true, false, 0},
        {"optional, client compresses", true, true, true, 0},
        {"server plain, client compresses", false, false, true, kCVErrCommunication},
    };
    int64_t next = 1;
    size_t uploaded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        insert(next, 2);
        next += 2;
        SyncPlan plan;
        plan.compression = c.serverCompresses;
        plan.compressionOptional = c.optional;
        server_.setPlan(plan);
        EXPECT_EQ(sync(c.clientCompresses ? ";compression=zlib" : ""), c.sqlcode) << errorText(ctx_);
        if (c.sqlcode == 0)
            uploaded = next - 1;
        EXPECT_EQ(server_.committedUploads().size(), uploaded);
    }
}

}  // namespace
