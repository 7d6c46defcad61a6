// The CMKT package database and its system classes on a real file: the instance and its profiles, the pending
// check, the key ranges and local ids, the personalisation key, the offline credential, the operation-replay
// finder and its refused operations, the change-log truncation and the log records with the package logger.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/trace/ZYRLogger.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/cmkt/SystemPersonalization.h"
#include "packages/cmkt/ZYR_CMKTLoggerImpl.h"
#include "platform/core/Format.h"

namespace cmkt::testing {
namespace {

constexpr char16_t kRanges[] = u"cmkt_1_0_keygenerator";

class CmktSystemTest : public CmktDatabaseFixture {
  protected:
    void addRange(int64_t first, int64_t last, int64_t next, const char16_t* remote, int64_t batch) {
        exec(platform::format(u"insert into %@(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
                              u"values (%lld,%lld,%lld,'%@',%lld)",
                              std::u16string(kRanges), first, last, next, std::u16string(remote), batch));
    }
};

TEST(CmktDatabase, OneInstanceWithThePackagesIdentityAndProfileDefaults) {
    objectlayer::testing::TempHome home;
    EXPECT_EQ(ZYR_CMKTCMKTDB::instance(), ZYR_CMKTCMKTDB::instance());
    const auto db = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    EXPECT_EQ(db->className(), u"ZYR_CMKTCMKTDB");
    EXPECT_EQ(db->name(), u"CMKT1_0");
    EXPECT_EQ(db->getPackageName(), u"CMKT:1.0");
    EXPECT_EQ(db->packageVersionedPrefix(), u"CMKT:1.0");
    EXPECT_EQ(db->defaultDomainName(), u"KOLVAET");
    EXPECT_EQ(db->getProtocolVersion(), 4);
    EXPECT_EQ(db->syncParamsVersion(), u"KOLVAET_cmkt.1_0");
    EXPECT_EQ(db->connectionProfile()->getPageSize(), 2048);
    const auto sync = db->getSynchronizationProfile();
    EXPECT_EQ(sync->item(u"domainName"), u"KOLVAET");
    EXPECT_EQ(sync->item(u"qzPort"), u"2480");
    EXPECT_EQ(sync->item(u"qzStreamType"), u"https") << "certificate-checked TLS unless the server says otherwise";
    EXPECT_EQ(sync->item(u"qzStreamParams"), u"trusted_certificates=");
    EXPECT_EQ(sync->item(u"qzUrlSuffix"), u"url_suffix=");
    EXPECT_FALSE(sync->containsKey(u"upa"));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYR_CMKTLoggerImpl>(db->logger()));
    EXPECT_EQ(db->metaData(), db->metaData());
    EXPECT_EQ(db->metaData()->name(), u"CMKTDB");
    db->enableChangeLog();
    EXPECT_EQ(sync->item(u"changeLogEnabled"), u"true");
    db->disableChangeLog();
    EXPECT_EQ(sync->item(u"changeLogEnabled"), u"false");
    try {
        db->getOnlineLoginStatus();
        ADD_FAILURE() << "not offered";
    } catch (const platform::Exception& e) {
        EXPECT_NE(e.description().find(u"unrecognized selector"), std::u16string::npos);
    }
    EXPECT_THROW(db->onlineLogin(), ZYRPersistenceException) << "no user and password to log in with";
}

TEST_F(CmktSystemTest, PendingOperationsAreReadFromTheRows) {
    EXPECT_FALSE(db_->hasPendingOperations());
    exec(u"insert into \"cmkt_1_0_packageproperties\" (\"a\", \"b\", \"pending\", \"_pc\") values ('k', 'v', 0, 'N')");
    EXPECT_FALSE(db_->hasPendingOperations()) << "a downloaded row";
    const auto property = ZYR_CMKTPackageProperties::find(u"k");
    ASSERT_TRUE(property);
    property->setValue(u"w");
    property->save();
    EXPECT_TRUE(db_->hasPendingOperations()) << "a local change";
    EXPECT_TRUE(db_->checkAllReplayPending());
}

TEST_F(CmktSystemTest, KeyRangesGiveBlocksOfTwentyFromMemoryAnd23501WhenExhausted) {
    try {
        ZYR_CMKTKeyGenerator::generateId();
        ADD_FAILURE() << "no range, no id";
    } catch (const ZYRSynchronizeRequiredException& e) {
        EXPECT_EQ(e.errorCode(), 23501);
        EXPECT_EQ(e.reason(), u"Illegal key generator status: the key generator must be populated first.");
    }
    addRange(1000, 1039, 1000, u"dev1", 1);
    EXPECT_EQ(ZYR_CMKTKeyGenerator::generateId(), 1000);
    EXPECT_EQ(column(u"select \"next_id\" from \"cmkt_1_0_keygenerator\""), std::vector<std::u16string>{u"1020"});
    for (int64_t expected = 1001; expected <= 1019; ++expected)
        ASSERT_EQ(ZYR_CMKTKeyGenerator::generateId(), expected) << "from memory";
    EXPECT_EQ(ZYR_CMKTKeyGenerator::generateId(), 1020);
    EXPECT_EQ(column(u"select \"next_id\" from \"cmkt_1_0_keygenerator\""), std::vector<std::u16string>{u"1040"});
    for (int64_t expected = 1021; expected <= 1039; ++expected)
        ASSERT_EQ(ZYR_CMKTKeyGenerator::generateId(), expected);
    try {
        ZYR_CMKTKeyGenerator::generateId();
        ADD_FAILURE() << "the range is used up";
    } catch (const ZYRSynchronizeRequiredException& e) {
        EXPECT_EQ(e.errorCode(), 23501);
    }
    EXPECT_EQ(ZYRKeyGenerator::getObjectInstance(u"ZYR_CMKT"), ZYR_CMKTKeyGenerator::registered());
}

TEST(CmktLocalKeyGenerator, GuidsAreThirtyTwoHexDigitsAndDiffer) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::u16string guid = ZYR_CMKTLocalKeyGenerator::generateGuid();
        ASSERT_EQ(guid.size(), 32u);
        EXPECT_EQ(guid.find_first_not_of(u"0123456789ABCDEFabcdef"), std::u16string::npos) << platform::u8(guid);
        EXPECT_TRUE(seen.insert(guid).second);
    }
}

TEST_F(CmktSystemTest, TheLocalGeneratorIsOneObjectRegisteredUnderThePackage) {
    const auto generator = ZYR_CMKTLocalKeyGenerator::instance();
    EXPECT_EQ(ZYR_CMKTLocalKeyGenerator::getInstance(), generator);
    EXPECT_EQ(ZYRLocalKeyGenerator::getObjectInstance(u"ZYR_CMKT"), generator);
    EXPECT_EQ(generator->tableName(), u"co_cmkt_1_0_localkeygenerator");
    const int64_t first = ZYR_CMKTLocalKeyGenerator::generateId();
    EXPECT_EQ(ZYR_CMKTLocalKeyGenerator::generateId(), first + 1);
}

TEST_F(CmktSystemTest, TheUserIdIsStoredInTheClientTableAndServesTheCompanionsDefault) {
    const auto parameters = ZYR_CMKTPersonalizationParameters::getInstance();
    EXPECT_EQ(parameters->PK_USERID(), u"");
    EXPECT_FALSE(parameters->PK_USERIDUserDefined());
    parameters->setPK_USERID(u"ABC");
    parameters->setPassword(u"s3cret");
    parameters->save();
    EXPECT_EQ(rows(u"select key_name, \"user\", value, user_defined from co_cmkt_1_0_clientpersonalization", 4),
              std::vector<std::u16string>{u"PK_USERID,alice,ABC,1"})
        << "the password never reaches a table";
    const auto again = ZYR_CMKTPersonalizationParameters::getInstance();
    EXPECT_EQ(again->PK_USERID(), u"ABC");
    EXPECT_TRUE(again->PK_USERIDUserDefined());
    // What a new pull-query or synchronisation-parameters row of the package takes as its user-id default.
    const auto source = db_->getPersonalizationParameters();
    ASSERT_TRUE(source);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYR_CMKTPersonalizationParameters>(source));
    source->reset();
    const auto value = std::dynamic_pointer_cast<platform::StringBox>(source->getValue(u"PK_USERID"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->value(), u"ABC");
}

TEST_F(CmktSystemTest, ThePersonalisationHeaderLeavesOutTheSessionCredentials) {
    const auto parameters = std::dynamic_pointer_cast<ZYR_CMKTPersonalizationParameters>(
        db_->getPersonalizationParameters());
    ASSERT_TRUE(parameters);
    parameters->setPK_USERID(u"REP01");
    parameters->setUsername(u"rep01");
    parameters->setPassword(u"s3cret");
    parameters->save();
    parameters->saveUserNamePassword();
    const auto bytes = ZYRBase64Encoding::decode(db_->ppmHeader());
    const std::string json(bytes.begin(), bytes.end());
    EXPECT_NE(json.find("\"PK_USERID\":\"REP01\""), std::string::npos) << json;
    EXPECT_EQ(json.find("s3cret"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"username\""), std::string::npos) << json;
}

TEST_F(CmktSystemTest, OfflineLoginChecksASaltedSlowHashOfThePassword) {
    const auto delegate = db_->delegate();
    EXPECT_FALSE(delegate->offlineLogin(u"ann", u"pw1")) << "no row, no login";
    delegate->storeCredential(u"ann", u"pw1");
    EXPECT_TRUE(delegate->offlineLogin(u"ann", u"pw1"));
    for (const char16_t* wrong : {u"pw2", u"PW1", u""})
        EXPECT_FALSE(delegate->offlineLogin(u"ann", wrong)) << platform::u8(wrong);
    delegate->storeCredential(u"ann", u"pw2");
    EXPECT_EQ(rows(u"select a from co_cmkt_1_0_offlineauthentication", 1), std::vector<std::u16string>{u"ann"});
    const auto row = ZYR_CMKTOfflineAuthentication::find(u"ann");
    ASSERT_TRUE(row);
    const std::u16string stored = row->passwordHash();
    EXPECT_EQ(stored.find(u"pw2"), std::u16string::npos);
    EXPECT_EQ(stored.rfind(u"pbkdf2-sha256$", 0), 0u) << platform::u8(stored);
    EXPECT_NE(stored, ZYRStringUtil::toString_long(ZYRStringUtil::hashCode(u"pw2"))) << "not the 32-bit hash code";
    EXPECT_FALSE(delegate->offlineLogin(u"ann", u"pw1"));
    EXPECT_TRUE(delegate->offlineLogin(u"ann", u"pw2"));
}

TEST_F(CmktSystemTest, CompletedReplaysInRequestOrderAndReplayRefusedWith2002) {
    auto addReplay = [this](int64_t requestId, bool completed) {
        exec(platform::format(u"insert into \"cmkt_1_0_operationreplay\" (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\","
                              u"\"j\") values ('dev1',%lld,'CMKT.Lead_rs','7','{}','create','{}',%d)",
                              requestId, completed ? 1 : 0));
    };
    EXPECT_EQ(ZYR_CMKTOperationReplay::findReadyToFinish()->size(), 0);
    addReplay(30, true);
    addReplay(10, true);
    addReplay(25, false);
    addReplay(20, true);
    std::vector<int64_t> order;
    const auto ready = ZYR_CMKTOperationReplay::findReadyToFinish();
    for (int32_t i = 0; i < ready->size(); ++i)
        order.push_back(std::dynamic_pointer_cast<ZYR_CMKTOperationReplay>(ready->item(i))->requestId());
    EXPECT_EQ(order, (std::vector<int64_t>{10, 20, 30}));
    EXPECT_EQ(ZYR_CMKTOperationReplay::findReadyToReplay(u"dev1")->size(), 1) << "no columns the table lacks";
    const auto row = ZYR_CMKTOperationReplay::find(25);
    ASSERT_TRUE(row);
    const std::function<void()> calls[] = {[&] { row->saveErrorInfo(); }, [&] { row->mbsReplay(); },
                                           [] { ZYR_CMKTOperationReplay::replay(); }};
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "raised nothing";
        } catch (const ZYRPersistenceException& e) {
            EXPECT_EQ(e.errorCode(), 2002);
            EXPECT_EQ(e.reason(), u"");
            ASSERT_TRUE(e.arguments());
            ASSERT_EQ(e.arguments()->size(), 1u);
            EXPECT_EQ(e.arguments()->front()->description(), u"void");
        }
    }
}

class CmktLogsTest : public CmktFixture {
  protected:
    void saveChangeLog(int32_t entityType, int64_t surrogateKey) {
        auto row = ZYR_CMKTChangeLogImpl::getInstance();
        row->setEntityType(entityType);
        row->setSurrogateKey(surrogateKey);
        row->setOperationType(u'U');
        row->setRootEntityType(17);
        row->setRootSurrogateKey(surrogateKey);
        row->save();
    }
    int64_t changeLogCount() { return std::stoll(platform::u8(column(u"select count(*) from cmkt_1_0_changelogimpl")[0])); }
    void saveRecord(int64_t messageId, const char16_t* component, const char16_t* key, const char16_t* requestId) {
        auto record = ZYR_CMKTLogRecordImpl::getInstance();
        record->setMessageId(messageId);
        record->setComponent(std::u16string(component));
        record->setEntityKey(std::u16string(key));
        record->setRequestId(std::u16string(requestId));
        record->save();
    }
};

TEST_F(CmktLogsTest, DeleteChangeLogsInsideACallersTransactionNeitherCommitsNorEndsIt) {
    EXPECT_NO_THROW(db_->deleteChangeLogs()) << "an empty table";
    saveChangeLog(24, 1);
    saveChangeLog(17, 2);
    EXPECT_EQ(db_->getChangeLogs(nullptr)->size(), 2);
    const auto key = ZYR_CMKTChangeLogKey::getInstance();
    key->setEntityType(24);
    key->setSurrogateKey(1);
    EXPECT_TRUE(ZYR_CMKTChangeLogImpl::find(key));
    key->setSurrogateKey(3);
    EXPECT_FALSE(ZYR_CMKTChangeLogImpl::find(key)) << "the entity type alone does not match";

    const auto transaction = db_->beginTransaction();
    db_->deleteChangeLogs();
    {
        const auto connection = db_->getConnectionWrapper();
        EXPECT_TRUE(connection->inTransaction()) << "the caller's transaction is still open";
        connection->releaseToPool();
    }
    transaction->rollback();
    EXPECT_EQ(changeLogCount(), 2) << "the caller's rollback undoes the truncation";
    db_->deleteChangeLogs();
    EXPECT_EQ(changeLogCount(), 0) << "in a transaction of its own it commits";
}

TEST_F(CmktLogsTest, RecordsOfARowComeNewestRequestFirstComparedAsNumbers) {
    saveRecord(1, u"LEAD", u"7", u"9");
    saveRecord(2, u"LEAD", u"7", u"10");
    saveRecord(3, u"LEAD", u"7", u"100");
    saveRecord(4, u"LEAD", u"8", u"500");
    saveRecord(5, u"EVAL_HEAD", u"7", u"600");
    std::vector<std::u16string> order;
    const auto found = ZYR_CMKTLogRecordImpl::findByEntity(u"LEAD", u"7");
    for (int32_t i = 0; i < found->size(); ++i)
        order.push_back(
            std::dynamic_pointer_cast<ZYR_CMKTLogRecordImpl>(found->item(i))->requestId().value_or(u""));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"100", u"10", u"9"})) << "a text order would put 9 first";
    EXPECT_EQ(db_->getLogRecords(nullptr)->size(), 5);
}

TEST_F(CmktLogsTest, ThePackageLoggerRecordsEveryLevelUnderItsComponent) {
    const auto logger = db_->logger();
    logger->trace(u"first");
    logger->fatal(u"second");
    const auto all = db_->getLogRecords(nullptr);
    ASSERT_EQ(all->size(), 2) << "the level is never set, so every level is recorded";
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto record = std::dynamic_pointer_cast<ZYR_CMKTLogRecordImpl>(all->item(i));
        EXPECT_EQ(record->component(), u"CMKTDB");
        EXPECT_EQ(record->code(), 9999);
        EXPECT_EQ(record->requestId(), platform::format(u"%lld", static_cast<long long>(record->messageId())));
        EXPECT_GT(record->messageId(), 1000) << "an id of the server key range";
        EXPECT_EQ(record->getLastOperation(), u"create");
    }
    // Before any key range the record is dropped with one console line, not raised into the caller.
    std::vector<std::u16string> lines;
    MBOLogger::setSinkForTesting([&lines](const std::u16string& line) { lines.push_back(line); });
    db_->delegate()->setKeySources(
        []() -> int64_t {
            throw ZYRSynchronizeRequiredException(ZYRKeyGenerator::kErrNotPopulated, std::u16string(u"no range"));
        },
        [] { return int64_t{1}; });
    EXPECT_NO_THROW(logger->error(u"before the first synchronisation"));
    MBOLogger::setSinkForTesting(nullptr);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(db_->getLogRecords(nullptr)->size(), 2);
}

}  // namespace
}  // namespace cmkt::testing
