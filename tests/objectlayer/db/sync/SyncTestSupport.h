// The package database of the test package on a temporary home, with the loopback synchronisation server over
// HTTP on 127.0.0.1 that knows the package's replicated tables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionSyncParams.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "platform/text/Utf.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "support/syncserver/SyncTestServer.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer::synctest {

// The exception of type Exception that f raises; a test failure (and a default exception) when it raises none.
template <typename Exception, typename F>
Exception expectThrow(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return Exception();
}

using testpkg::TestPackageDB;
using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncTestServer;

// Engine type codes of the columns the server decodes.
constexpr uint8_t kBigint = 20;
constexpr uint8_t kVarchar = 9;
constexpr uint8_t kLongVarchar = 10;
constexpr uint8_t kTinyint = 19;
constexpr uint8_t kBit = 24;

// A replicated table of the test package as the server sees it: the id, the values, the system columns; the
// primary key is the id with the pending flag.
inline testsupport::SyncTableSchema replicatedTable(const std::string& name,
                                                    std::vector<testsupport::SyncColumnSchema> values) {
    testsupport::SyncTableSchema table{name, {{"id", kBigint, false}}, {0, static_cast<int>(values.size()) + 1}};
    for (auto& column : values)
        table.columns.push_back(std::move(column));
    table.columns.push_back({"pending", kTinyint, false});
    table.columns.push_back({"_pc", kVarchar, true});
    for (const char* system : {"_rp", "_rf", "_rc"})
        table.columns.push_back({system, kBigint, true});
    table.columns.push_back({"_ds", kTinyint, true});
    return table;
}

// The operation-replay table, which every synchronisation uploads and downloads (its publication goes with any
// groups): id, remoteId, component, entityKey, operation, parameters, attributes, completed, exception.
inline testsupport::SyncTableSchema replayTable() {
    return {"test_1_0_operationreplay",
            {{"id", kBigint, false},
             {"remoteId", kVarchar, true},
             {"component", kVarchar, true},
             {"entityKey", kVarchar, true},
             {"operation", kVarchar, true},
             {"parameters", kLongVarchar, true},
             {"attributes", kLongVarchar, true},
             {"completed", kBit, true},
             {"exception", kVarchar, true}},
            {0}};
}

inline std::vector<testsupport::SyncTableSchema> packageTables() {
    return {replicatedTable("test_1_0_customer", {{"name", kVarchar, true}}),
            replicatedTable("test_1_0_customeraddress", {{"customerId", kBigint, true}, {"street", kVarchar, true}}),
            replayTable()};
}

// A downloaded customer row: every column, the system ones at their defaults.
inline testsupport::SyncRow customerRow(int64_t id, const std::string& name) {
    return {id, name, int64_t{0}, std::string("N"), int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}};
}

inline SyncDownloadOp upsert(testsupport::SyncRow row) {
    SyncDownloadOp op;
    op.row = std::move(row);
    return op;
}

// Records every progress step; can ask for a stop at a given state.
class RecordingListener final : public ZYRSyncStatusListener {
  public:
    void onGetSyncStatusChange(const std::shared_ptr<ZYRSyncStatusInfo>& info) override {
        states.push_back(info->state());
        entities.push_back(info->currentMBO().value_or(u""));
        last = info;
        if (stopAtState && info->state() == stopAtState)
            info->setState(ZYRSyncStatusInfo::SYNC_STATE_STOP_REQUESTED);
        if (onStep)
            onStep(info);
    }
    std::vector<int32_t> states;
    std::vector<std::u16string> entities;
    std::shared_ptr<ZYRSyncStatusInfo> last;
    int32_t stopAtState = 0;
    std::function<void(const std::shared_ptr<ZYRSyncStatusInfo>&)> onStep;
};

// Counts the replay results that the database reports.
class ReplayCounter final : public ZYRDefaultCallbackHandler {
  public:
    void onReplaySuccess(const platform::ObjectPtr&) override { ++successes; }
    void onReplayFailure(const platform::ObjectPtr&) override { ++failures; }
    int successes = 0;
    int failures = 0;
};

class PackageSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->createDatabase();
        const auto sync = db_->getSynchronizationProfile();
        sync->setServerName(u"127.0.0.1");
        sync->setPortNumber(server_.port());
        sync->setNetworkProtocol(u"http");
    }
    void TearDown() override { server_.stop(); }

    std::u16string streamParams() const { return u"host=127.0.0.1;port=" + std::u16string(port16()); }
    std::u16string port16() const {
        const std::string text = std::to_string(server_.port());
        return std::u16string(text.begin(), text.end());
    }

    std::shared_ptr<ZYRConnectionSyncParams> params(const std::u16string& publications = u"default") const {
        auto p = ZYRConnectionSyncParams::getInstance();
        p->setVersion(u"v1");
        p->setUserName(u"alice@TESTDOMAIN");
        p->setPassword(u"s3cret");
        p->setStreamParams(streamParams());
        p->setPublications(publications);
        return p;
    }

    // One engine synchronisation through the package's manager on this thread's connection.
    void sync(const std::shared_ptr<ZYRConnectionSyncParams>& p,
              const std::shared_ptr<ZYRSyncStatusListener>& listener = nullptr,
              const std::shared_ptr<platform::DictionaryBox>& map = nullptr) {
        auto wrapper = db_->getConnectionWrapper();
        struct Release {
            std::shared_ptr<ZYRConnectionWrapper> w;
            ~Release() { w->releaseToPool(); }
        } release{wrapper};
        db_->manager()->synchronize(wrapper, p, listener, map);
    }

    // The authentication parameters the server last received, as JSON text.
    std::string lastAuthJson() const {
        std::string base64;
        for (const auto& chunk : server_.lastAuthParms())
            if (chunk != "x")
                base64 += chunk;
        const auto bytes = ZYRBase64Encoding::decode(platform::u16(base64));
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<std::u16string> column(const std::u16string& sql) {
        return dbtest::firstColumn(db_->getConnectionWrapper(), sql);
    }
    void exec(const std::u16string& sql) {
        auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        wrapper->executeNonQuery(sql);
        ASSERT_TRUE(wrapper->commit());
        wrapper->releaseToPool();
    }

    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
    SyncTestServer server_{SyncTestServer::Transport::http, packageTables()};
};

}  // namespace objectlayer::synctest
