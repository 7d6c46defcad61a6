// The package's foreground synchronisation against the loopback server: what the callback handler is told and
// when, the parameters the server receives, the protocol check, replay completion by group, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "objectlayer/db/sync/SyncTestSupport.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/sync/ZYRReplayFinisher.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/text/Utf.h"

namespace objectlayer::synctest {
namespace {

// Records the status of every report; answers `answer`, and can run something inside the callback.
class RecordingHandler final : public ZYRDefaultCallbackHandler {
  public:
    int32_t onSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                          const std::shared_ptr<ZYRSynchronizationContext>& context) override {
        statuses.push_back(context->status());
        groupCount = groups->size();
        if (context->exception())
            failures.push_back(ZYRBaseException::reasonOf(context->exception()).value_or(u""));
        if (inside)
            inside();
        return answer;
    }
    void onLoginFailure() override { ++loginFailures; }
    void onMessageException(std::exception_ptr) override { ++messageExceptions; }

    std::vector<int32_t> statuses;
    std::vector<std::u16string> failures;
    int32_t groupCount = 0;
    int32_t answer = 1;
    int loginFailures = 0;
    int messageExceptions = 0;
    std::function<void()> inside;
};

// A class delegate that finishes a completed replay row of its entity by deleting it.
class FinishingDelegate final : public ZYRClassDelegate, public ZYRReplayFinisher {
  public:
    explicit FinishingDelegate(std::shared_ptr<ZYREntityMetaDataRBS> entity) { setMetaData(std::move(entity)); }
    void finishRbsReplayInternal(ZYRConnectionWrapper& connection, const ZYRReplayRow& row) override {
        auto statement = connection.prepareStatement(u"delete from \"test_1_0_operationreplay\" where \"id\" = ?");
        statement->setLong(1, u"id", row.id);
        statement->executeDelete(false);
        statement->close();
        finished.push_back(row.id);
    }
    std::vector<int64_t> finished;
};

// A class delegate that reads a completed row's result as the entity delegates do, with the JSON reader.
class ParsingDelegate final : public ZYRClassDelegate, public ZYRReplayFinisher {
  public:
    explicit ParsingDelegate(std::shared_ptr<ZYREntityMetaDataRBS> entity) { setMetaData(std::move(entity)); }
    void finishRbsReplayInternal(ZYRConnectionWrapper&, const ZYRReplayRow& row) override {
        ZYRJsonReader::read(row.parameters.value_or(u""));
    }
};

class SyncForegroundTest : public PackageSyncTest {
  protected:
    void SetUp() override {
        PackageSyncTest::SetUp();
        const auto sync = db_->getSynchronizationProfile();
        sync->setUser(u"alice");
        sync->setPassword(u"s3cret");
        sync->setZlibCompression(false);  // one test below turns it on with a server that compresses too
        db_->registerCallbackHandler(handler_);
        setServerProtocol(u"4");
    }
    void setServerProtocol(const std::u16string& version) {
        exec(u"delete from \"test_1_0_packageproperties\"");
        exec(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('protocol_version', '" +
             version + u"')");
    }
    std::shared_ptr<ZYRDatabaseDelegate> delegate() { return db_->delegate(); }
    int32_t lockDepth() const {
        const auto lock = std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock());
        const auto record = lock->currentThreadObject();
        return record ? record->lockCount : 0;
    }

    std::shared_ptr<RecordingHandler> handler_ = std::make_shared<RecordingHandler>();
};

TEST_F(SyncForegroundTest, DownloadedRowsAreVisibleAndTheHandlerSeesEachMoment) {
    SyncPlan plan;
    plan.download["default"]["test_1_0_customer"] = {upsert(customerRow(7, "Cleo"))};
    server_.setPlan(plan);
    delegate()->synchronize(std::optional<std::u16string>(u"default"));

    EXPECT_EQ(column(u"select name from test_1_0_customer"), std::vector<std::u16string>{u"Cleo"});
    EXPECT_EQ(handler_->statuses, (std::vector<int32_t>{1, 6, 4}));
    EXPECT_EQ(handler_->groupCount, 1);
    EXPECT_EQ(server_.lastUser(), "alice@TESTDOMAIN");
    EXPECT_EQ(server_.lastPassword(), "s3cret@qdca://(null)");
    const std::string auth = lastAuthJson();
    EXPECT_NE(auth.find("\"publications\":\"default\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("\"pv\":\"4\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("\"_as\":\"true\""), std::string::npos) << auth;
    EXPECT_EQ(auth.find("isInitialSync"), std::string::npos) << auth;
    EXPECT_EQ(lockDepth(), 0);
}

TEST_F(SyncForegroundTest, CompressionOnBothSides) {
    db_->getSynchronizationProfile()->setZlibCompression(true);
    SyncPlan plan;
    plan.compression = true;
    plan.download["default"]["test_1_0_customer"] = {upsert(customerRow(8, "Dora"))};
    server_.setPlan(plan);
    delegate()->synchronize(std::optional<std::u16string>(u"default"));
    EXPECT_EQ(column(u"select name from test_1_0_customer"), std::vector<std::u16string>{u"Dora"});
}

TEST_F(SyncForegroundTest, WithoutGroupsAllNonSystemGroupsAndUnknownGroupsNothing) {
    EXPECT_EQ(delegate()->getNonSystemSyncGroupsCommaSeparated(), u"default");
    delegate()->synchronize(std::optional<std::u16string>(u"nosuchgroup,alsonot"));
    EXPECT_TRUE(handler_->statuses.empty());
    EXPECT_EQ(server_.sessions(), 0);
    delegate()->synchronize();
    EXPECT_EQ(server_.sessions(), 1);
    EXPECT_EQ(handler_->statuses, (std::vector<int32_t>{1, 6, 4}));
}

TEST_F(SyncForegroundTest, AHandlerThatAnswersNoStopsBeforeTheExchange) {
    handler_->answer = 0;
    delegate()->synchronize(std::optional<std::u16string>(u"default"));
    EXPECT_EQ(handler_->statuses, std::vector<int32_t>{1});
    EXPECT_EQ(server_.sessions(), 0);
}

TEST_F(SyncForegroundTest, AListenerStopIsACancelThatReturnsNormally) {
    auto listener = std::make_shared<RecordingListener>();
    listener->stopAtState = ZYRSyncStatusInfo::SYNC_STATE_CONNECTING;
    EXPECT_NO_THROW(delegate()->synchronize(std::optional<std::u16string>(u"default"), listener));
    EXPECT_EQ(handler_->statuses, (std::vector<int32_t>{1, 6, 9}));
    db_->getSynchronizationProfile()->setAsyncReplay(false);
    handler_->statuses.clear();
    EXPECT_NO_THROW(delegate()->synchronize(std::optional<std::u16string>(u"default"), listener));
    EXPECT_EQ(handler_->statuses, (std::vector<int32_t>{1, 9}));
    EXPECT_EQ(lockDepth(), 0);
}

TEST_F(SyncForegroundTest, SynchronisingInsideTheCallbackIsRefusedAndTheLockCountRestored) {
    int32_t nestedCode = 0;
    int32_t depthBefore = -1;
    int32_t depthAfter = -1;
    bool nested = false;
    handler_->inside = [&] {
        if (nested)
            return;
        nested = true;
        depthBefore = lockDepth();
        try {
            delegate()->synchronize(std::optional<std::u16string>(u"default"));
        } catch (const ZYRPersistenceException& e) {
            nestedCode = e.errorCode();
        }
        depthAfter = lockDepth();
    };
    delegate()->synchronize(std::optional<std::u16string>(u"default"));
    EXPECT_EQ(nestedCode, ZYRDatabaseDelegate::kErrNestedSync);
    EXPECT_EQ(depthBefore, 1);
    EXPECT_EQ(depthAfter, depthBefore);
    EXPECT_EQ(lockDepth(), 0);
    EXPECT_EQ(server_.sessions(), 1);
}

TEST_F(SyncForegroundTest, ALoginFailureReachesTheHandlerAndTheCaller) {
    SyncPlan plan;
    plan.authStatus = 4;
    plan.authValue = 3006;
    server_.setPlan(plan);
    const auto e = expectThrow<ZYRSynchronizeException>([&] { delegate()->synchronize(std::optional<std::u16string>(u"default")); });
    EXPECT_EQ(e.errorCode(), 3217);
    EXPECT_TRUE(e.reason().value_or(u"").starts_with(u"loginFail,"));
    EXPECT_EQ(handler_->loginFailures, 1);
    EXPECT_EQ(handler_->statuses, std::vector<int32_t>{1});  // the persistence family is raised without a report
    EXPECT_EQ(lockDepth(), 0);
}

TEST_F(SyncForegroundTest, AnOlderServerProtocolFails) {
    exec(u"delete from \"test_1_0_packageproperties\"");
    const auto e = expectThrow<ZYRPersistenceException>([&] { delegate()->synchronize(std::optional<std::u16string>(u"default")); });
    EXPECT_EQ(e.errorCode(), ZYRDatabaseDelegate::kErrProtocolVersion);
    EXPECT_EQ(e.reason().value_or(u""),
              u"device protocol version is incompatible with the server protocol version. (4) > 0");
    EXPECT_EQ(handler_->messageExceptions, 1);
    EXPECT_EQ(lockDepth(), 0);

    setServerProtocol(u"3");
    EXPECT_THROW(delegate()->synchronize(std::optional<std::u16string>(u"default")), ZYRPersistenceException);
    setServerProtocol(u"5");
    EXPECT_NO_THROW(delegate()->synchronize(std::optional<std::u16string>(u"default")));
}

TEST_F(SyncForegroundTest, ReplayRowsAreFinishedOnlyForTheGroupsSynchronised) {
    exec(u"insert into \"test_1_0_operationreplay\" (\"id\", \"component\", \"completed\") values "
         u"(1, 'TEST.Customer_rs', 1)");
    exec(u"insert into \"test_1_0_operationreplay\" (\"id\", \"component\", \"completed\") values "
         u"(2, 'TEST.PackageProperties_rs', 1)");
    exec(u"insert into \"test_1_0_operationreplay\" (\"id\", \"component\", \"completed\") values "
         u"(3, 'TEST.Customer_rs', 0)");
    exec(u"insert into \"test_1_0_operationreplay\" (\"id\", \"component\", \"completed\") values "
         u"(4, 'TEST1_0', 1)");
    const auto left = [&] { return column(u"select \"id\" from \"test_1_0_operationreplay\" order by \"id\""); };
    for (const char16_t* name : {u"Customer", u"PackageProperties"})
        delegate()->addDelegate(std::make_shared<FinishingDelegate>(db_->entity(name)), name);

    delegate()->synchronize(std::optional<std::u16string>(u"system"));
    EXPECT_EQ(left(), (std::vector<std::u16string>{u"1", u"3"}));
    EXPECT_EQ(delegate()->getDeletedReplayRowCount(), 2);

    delegate()->synchronize(std::optional<std::u16string>(u"default"));
    EXPECT_EQ(left(), (std::vector<std::u16string>{u"3"}));
    EXPECT_EQ(delegate()->getDeletedReplayRowCount(), 1);

    // A failed exchange resets the count.
    SyncPlan dropped;
    dropped.dropBeforeAnswer = true;
    server_.setPlan(dropped);
    EXPECT_THROW(delegate()->synchronize(std::optional<std::u16string>(u"default")), ZYRSynchronizeException);
    EXPECT_EQ(delegate()->getDeletedReplayRowCount(), 0);
}

// A result the parser refuses is a failure outside the persistence family: the synchronisation fails with
// 23300 and reports the failed status, and the error still names the row and what the server sent.
TEST_F(SyncForegroundTest, AMalformedReplayResultFailsWith23300AndIsReported) {
    exec(u"insert into \"test_1_0_operationreplay\" (\"id\", \"component\", \"parameters\", \"completed\") "
         u"values (5, 'TEST.Customer_rs', '{\"entity\": {\"id\": ', 1)");
    delegate()->addDelegate(std::make_shared<ParsingDelegate>(db_->entity(u"Customer")), u"Customer");

    const auto e =
        expectThrow<ZYRPersistenceException>([&] { delegate()->synchronize(std::optional<std::u16string>(u"default")); });
    EXPECT_EQ(e.errorCode(), 23300);
    const std::u16string reason = e.reason().value_or(u"");
    EXPECT_NE(reason.find(u"replay row 5 (component TEST.Customer_rs"), std::u16string::npos) << platform::u8(reason);
    EXPECT_NE(reason.find(u"{\"entity\": {\"id\": "), std::u16string::npos) << platform::u8(reason);
    EXPECT_EQ(handler_->statuses, (std::vector<int32_t>{1, 5}));
    ASSERT_EQ(handler_->failures.size(), 1u);
    EXPECT_EQ(handler_->failures[0], reason);
    EXPECT_EQ(column(u"select \"id\" from \"test_1_0_operationreplay\""), std::vector<std::u16string>{u"5"});
    EXPECT_EQ(lockDepth(), 0);
}

TEST_F(SyncForegroundTest, TheTraceShowsNoSecret) {
    db_->connectionProfile()->enableTrace(true, true);
    delegate()->synchronize(std::optional<std::u16string>(u"default"));
    const auto file = db_->connectionProfile()->item(u"traceFile");
    ASSERT_TRUE(file.has_value());
    std::ifstream in(platform::u8(*file));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("auth parameter = "), std::string::npos);
    EXPECT_NE(text.str().find("stream parameters = host=127.0.0.1"), std::string::npos);
    EXPECT_NE(text.str().find("\"password\":\"***\""), std::string::npos);
    EXPECT_EQ(text.str().find("s3cret"), std::string::npos);
}

TEST_F(SyncForegroundTest, GroupListsAndTableOrder) {
    const auto d = delegate();
    for (const char16_t* name : {u"system", u"SYSTEM", u"initialsync", u"UnSubscribe"})
        EXPECT_TRUE(ZYRDatabaseDelegate::isSystemSynchronizationGroup(name)) << platform::u8(name);
    EXPECT_FALSE(ZYRDatabaseDelegate::isSystemSynchronizationGroup(u"systems"));
    const auto entities = d->getMBOMetaDatas(u" default , system,default");
    EXPECT_EQ(entities->size(), 6);
    EXPECT_EQ(ZYRDatabaseDelegate::getTableOrder(*entities),
              u"test_1_0_customer,test_1_0_customer_os,test_1_0_customeraddress,test_1_0_customeraddress_os,"
              u"test_1_0_customerfindbyname_pull_pq,test_1_0_packageproperties,test_1_0_keygenerator,"
              u"zyr_sis_subscription");
    EXPECT_EQ(d->getSynchronizationGroup(u"Default"), nullptr);
    const auto group = d->getSynchronizationGroup(u"default");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getEntityNames()->join(u","), u"Customer,CustomerAddress,CustomerFindByName");
}

}  // namespace
}  // namespace objectlayer::synctest
