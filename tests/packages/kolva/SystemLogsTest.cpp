// The generated system classes of KOLVA for log records, change logs and server-initiated synchronisation
// subscriptions, on a real database: their metadata, the package logger and its level test, the log records of a
// row in request order, the change-log keys and deleteChangeLogs inside and outside a caller's transaction, and the
// subscription rows on the fixed table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/trace/ZYRLogLevel.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/SystemLogs.h"
#include "packages/kolva/ZYR_KOLVALoggerImpl.h"
#include "platform/text/Utf.h"

namespace kolva::testing {
namespace {

using LogRecord = ZYR_KOLVALogRecordImpl;
using ChangeLog = ZYR_KOLVAChangeLogImpl;
using ChangeLogKey = ZYR_KOLVAChangeLogKey;
using Subscription = ZYR_KOLVASISSubscription;
using SubscriptionKey = ZYR_KOLVASISSubscriptionKey;

std::vector<std::u16string> systemOperationNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(metadata);
    std::vector<std::u16string> out;
    for (int32_t i = 0; entity && i < entity->operations()->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(i))->name());
    return out;
}

std::vector<std::u16string> systemKeyNames(const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < entity->keyList()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(i))->name().value_or(u""));
    return out;
}

std::vector<std::shared_ptr<LogRecord>> logRecords(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<std::shared_ptr<LogRecord>> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<LogRecord>(list->item(i)));
    return out;
}

TEST(KolvaSystemLogsMetadata, LogRecordEntityFollowsTheModel) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(LogRecord::metaData());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id(), 54);
    EXPECT_EQ(entity->name(), u"LogRecordImpl");
    EXPECT_EQ(entity->table(), u"kolva_1_0_logrecordimpl");
    EXPECT_EQ(entity->synchronizationGroup(), u"system");
    EXPECT_TRUE(entity->allowPending());
    EXPECT_FALSE(entity->isClientOnly());
    EXPECT_EQ(systemKeyNames(entity), (std::vector<std::u16string>{u"messageId"}));
    EXPECT_EQ(entity->getAttribute(u"messageId")->generatedScheme(), 1);
    EXPECT_EQ(entity->getAttribute(u"timestamp")->sqlType(), u"datetime");
    EXPECT_EQ(systemOperationNames(entity),
              (std::vector<std::u16string>{u"create", u"update", u"delete", u"refresh", u"_pk", u"submitPending",
                                           u"cancelPending", u"submitPendingOperations", u"cancelPendingOperations",
                                           u"save", u"findWithQuery", u"getSize"}));
    const auto create = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(0));
    EXPECT_TRUE(create->isCreate());
    const auto findWithQuery = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(10));
    EXPECT_TRUE(findWithQuery->isStatic());
    EXPECT_EQ(findWithQuery->returnType()->name(), u"LogRecordImpl*");
    const auto refresh = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(3));
    EXPECT_FALSE(refresh->isStatic());
    EXPECT_FALSE(refresh->isCreate() || refresh->isUpdate() || refresh->isDelete());
    ASSERT_EQ(entity->indexList()->size(), 1);
    const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
    EXPECT_EQ(index->name(), u"findByEntityTypeIndex");
    EXPECT_EQ(index->attributes()->size(), 2);
    EXPECT_FALSE(entity->getAttribute(u"pendingChange")->sqlDefault().value_or(u"").empty());
}

TEST(KolvaSystemLogsMetadata, ChangeLogEntityAndKeyFollowTheModel) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(ChangeLog::metaData());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id(), 39);
    EXPECT_EQ(entity->table(), u"kolva_1_0_changelogimpl");
    EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpPdvLoadCtrl");
    EXPECT_FALSE(entity->allowPending());
    EXPECT_TRUE(entity->isClientOnly());
    EXPECT_EQ(systemKeyNames(entity), (std::vector<std::u16string>{u"entityType", u"surrogateKey"}));
    EXPECT_EQ(entity->keyClass(), u"ChangeLogKey");
    EXPECT_EQ(entity->getAttribute(u"surrogateKey")->generatedScheme(), 0) << "the server's key, not generated";
    EXPECT_EQ(systemOperationNames(entity),
              (std::vector<std::u16string>{u"refresh", u"save", u"findWithQuery", u"getSize"}));
    EXPECT_EQ(entity->indexList()->size(), 0);

    const auto key = ChangeLogKey::metaData();
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(key)) << "a key structure has a class record";
    EXPECT_EQ(key->name(), u"ChangeLogKey");
    EXPECT_EQ(key->getAttribute(u"entityType")->ident(), 5906);
    EXPECT_EQ(key->getAttribute(u"surrogateKey")->sqlType(), u"decimal(20,0)");
    EXPECT_EQ(key->getAttribute(u"surrogateKey")->column().value_or(u""), u"");
}

TEST(KolvaSystemLogsMetadata, SubscriptionEntityOverTheFixedTable) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(Subscription::metaData());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id(), 167);
    EXPECT_EQ(entity->name(), u"SISSubscription");
    EXPECT_EQ(entity->table(), u"zyr_sis_subscription") << "no package prefix";
    EXPECT_EQ(entity->synchronizationGroup(), u"system");
    EXPECT_FALSE(entity->allowPending());
    EXPECT_TRUE(entity->isClientOnly());
    EXPECT_TRUE(entity->superClassDefined());
    EXPECT_EQ(entity->keyClass(), u"SISSubscriptionKey");
    EXPECT_EQ(systemKeyNames(entity), (std::vector<std::u16string>{u"domain", u"package", u"syncGroup", u"clientId"}));
    EXPECT_EQ(systemOperationNames(entity), (std::vector<std::u16string>{u"refresh", u"save"}));
    // The column order of the fixed statements.
    std::vector<std::u16string> columns;
    for (int32_t i = 0; i < entity->attributes()->size(); ++i)
        columns.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->attributes()->item(i))->column().value_or(u""));
    EXPECT_EQ(columns, (std::vector<std::u16string>{u"device_id", u"user_name", u"h", u"i", u"admin_lock", u"l", u"m",
                                                    u"n", u"domain", u"pkg", u"sync_group", u"cid"}));
    EXPECT_EQ(entity->getAttribute(u"appname")->defaultValue(), u"zyr");
    EXPECT_EQ(entity->getAttribute(u"protocol")->defaultValue(), u"TCN");
    EXPECT_TRUE(entity->getAttribute(u"address")->isNullable());
    EXPECT_EQ(entity->getAttribute(u"package")->sqlType(), u"varchar(100)");
    EXPECT_EQ(entity->getAttribute(u"package")->maxLength(), 100);

    const auto key = SubscriptionKey::metaData();
    EXPECT_EQ(key->name(), u"SISSubscriptionKey");
    EXPECT_EQ(key->attributes()->size(), 4);
    EXPECT_EQ(key->getAttribute(u"package")->ident(), 5855);
    EXPECT_EQ(key->getAttribute(u"package")->sqlType(), u"varchar(300)") << "longer than the row's own columns";
    EXPECT_EQ(key->getAttribute(u"package")->maxLength(), 300);
    EXPECT_FALSE(key->getAttribute(u"package")->isKey());
    EXPECT_EQ(Subscription::metaData(), Subscription::metaData()) << "one metadata object per class";
}

class KolvaSystemLogsTest : public KolvaFixture {
  protected:
    std::shared_ptr<LogRecord> saveRecord(int64_t messageId, const std::u16string& component, const std::u16string& key,
                                          const std::u16string& requestId) {
        auto record = LogRecord::getInstance();
        record->setMessageId(messageId);
        record->setComponent(component);
        record->setEntityKey(key);
        record->setRequestId(requestId);
        record->setMessage(u"row message");
        record->save();
        return record;
    }
    std::shared_ptr<ChangeLog> saveChangeLog(int32_t entityType, int64_t surrogateKey, char16_t operation) {
        auto row = ChangeLog::getInstance();
        row->setEntityType(entityType);
        row->setSurrogateKey(surrogateKey);
        row->setOperationType(operation);
        row->setRootEntityType(72);
        row->setRootSurrogateKey(surrogateKey + 1);
        row->save();
        return row;
    }
    int changeLogCount() {
        return std::stoi(platform::u8(rows(u"select count(*) from kolva_1_0_changelogimpl", 1).front()));
    }
    std::vector<std::shared_ptr<LogRecord>> allRecords() { return logRecords(db_->getLogRecords(nullptr)); }
};

// The logger at WARN against every level: which calls make a record, and that each record keeps its call's level.
TEST_F(KolvaSystemLogsTest, LoggerAtWarnRecordsWarnErrorAndFatalOnly) {
    const auto logger = db_->logger();
    ASSERT_TRUE(std::dynamic_pointer_cast<ZYR_KOLVALoggerImpl>(logger));
    logger->setLogLevel(ZYRLogLevel::WARN());
    struct Case {
        const char* name;
        void (ZYRLogger::*call)(const std::optional<std::u16string>&);
        int32_t level;
        bool recorded;
    };
    const Case cases[] = {
        {"trace", &ZYRLogger::trace, ZYRLogLevel::TRACE(), false},
        {"debug", &ZYRLogger::debug, ZYRLogLevel::Debug(), false},
        {"info", &ZYRLogger::info, ZYRLogLevel::INFO(), false},
        {"warn", &ZYRLogger::warn, ZYRLogLevel::WARN(), true},
        {"error", &ZYRLogger::error, ZYRLogLevel::ERROR(), true},
        {"fatal", &ZYRLogger::fatal, ZYRLogLevel::FATAL(), true},
    };
    for (const Case& c : cases) {
        const std::size_t before = allRecords().size();
        ((*logger).*(c.call))(platform::u16(c.name));
        const auto after = allRecords();
        ASSERT_EQ(after.size(), before + (c.recorded ? 1 : 0)) << c.name;
        if (!c.recorded)
            continue;
        const auto made = *std::find_if(after.begin(), after.end(), [&](const std::shared_ptr<LogRecord>& r) {
            return r->message() == platform::u16(c.name);
        });
        EXPECT_EQ(made->level(), c.level) << c.name;
        EXPECT_EQ(made->code(), 9999) << c.name;
        EXPECT_EQ(made->component(), u"KOLVADB") << c.name;
        EXPECT_EQ(made->requestId(), platform::u16(std::to_string(made->messageId()))) << c.name;
        EXPECT_TRUE(made->timestamp().has_value()) << c.name;
    }
    const auto all = allRecords();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NE(all[0]->messageId(), all[1]->messageId());
    EXPECT_NE(all[1]->messageId(), all[2]->messageId());
    EXPECT_GT(all[0]->messageId(), 1000) << "ids of the package's server key range";
}

TEST_F(KolvaSystemLogsTest, LoggingBeforeTheFirstSynchronisationDropsTheRecordWithOneConsoleLine) {
    std::vector<std::u16string> lines;
    MBOLogger::setSinkForTesting([&lines](const std::u16string& line) { lines.push_back(line); });
    // The state of a new installation: the key generator has no range yet.
    db_->delegate()->setKeySources(
        []() -> int64_t {
            throw ZYRSynchronizeRequiredException(ZYRKeyGenerator::kErrNotPopulated, std::u16string(u"no range"));
        },
        [] { return int64_t{1}; });
    EXPECT_NO_THROW(db_->logger()->error(u"before the first synchronisation"));
    EXPECT_EQ(db_->logger()->createLogRecord(ZYRLogLevel::FATAL(), u"direct"), nullptr);
    // No key source installed at all is the same state.
    db_->delegate()->setKeySources(nullptr, nullptr);
    EXPECT_NO_THROW(db_->logger()->warn(u"no generator"));
    MBOLogger::setSinkForTesting(nullptr);
    EXPECT_TRUE(allRecords().empty());
    ASSERT_EQ(lines.size(), 3u) << "one line per dropped record";
    EXPECT_NE(lines[0].find(u"dropped"), std::u16string::npos);
}

TEST_F(KolvaSystemLogsTest, SaveFailuresOtherThanAMissingRangeReachTheCaller) {
    saveRecord(1001, u"PDV_LDCTRL", u"1", u"1001");
    nextServerId_ = 1000;  // the logger's next id is taken already
    EXPECT_THROW(db_->logger()->fatal(u"duplicate"), ZYRPersistenceException);
}

TEST_F(KolvaSystemLogsTest, RecordsOfARowComeNewestRequestFirstComparedAsNumbers) {
    saveRecord(1, u"PDV_LDCTRL", u"7", u"9");
    saveRecord(2, u"PDV_LDCTRL", u"7", u"10");
    saveRecord(3, u"PDV_LDCTRL", u"7", u"100");
    saveRecord(4, u"PDV_LDCTRL", u"7", u"2");
    saveRecord(5, u"PDV_LDCTRL", u"8", u"500");       // another row
    saveRecord(6, u"PDV_HEAD_LDCTRL", u"7", u"600");  // another entity
    std::vector<std::u16string> order;
    for (const auto& record : logRecords(LogRecord::findByEntity(u"PDV_LDCTRL", u"7")))
        order.push_back(record->requestId().value_or(u""));
    // A text order would give 9, 2, 100, 10.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"100", u"10", u"9", u"2"}));
    EXPECT_EQ(LogRecord::findByEntity(u"PDV_LDCTRL", u"99")->size(), 0) << "a row without records";
}

TEST(KolvaSystemLogsOrder, RequestIdsThatAreNotNumbersFollowTheNumbers) {
    auto list = ZYRObjectList::getInstance();
    for (const char16_t* id : {u"abc", u"0012", u"3", u"", u"zz", u"12"}) {
        auto record = std::make_shared<LogRecord>();
        record->setClassMetaData(LogRecord::metaData());
        record->setRequestId(std::u16string(id));
        list->add(record);
    }
    auto nullRecord = std::make_shared<LogRecord>();
    nullRecord->setClassMetaData(LogRecord::metaData());
    list->insertItemAt(nullRecord, 0);
    objectlayer::generated::sortByRequestIdDescending(*list);
    std::vector<std::u16string> order;
    for (const auto& record : logRecords(list))
        order.push_back(record->requestId().value_or(u"(null)"));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"0012", u"12", u"3", u"zz", u"abc", u"", u"(null)"}));
}

TEST_F(KolvaSystemLogsTest, ARowAnswersItsOwnLogRecords) {
    const auto load = ZYR_KOLVAPDV_LDCTRL::getInstance();
    load->setUSERID(u"ALICE");
    load->setPDV_NUMBER(u"0000012345");
    load->LOAD_PDV_LDCTRL();
    const std::u16string key = platform::u16(std::to_string(load->surrogateKey()));
    saveRecord(1, u"PDV_LDCTRL", key, u"20");
    saveRecord(2, u"PDV_LDCTRL", key, u"3");
    saveRecord(3, u"PDV_HEAD_LDCTRL", key, u"40");
    const auto mine = logRecords(load->getLogRecords());
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]->requestId(), u"20");
    EXPECT_EQ(mine[1]->requestId(), u"3");
}

TEST_F(KolvaSystemLogsTest, LastOperationFollowsThePendingChange) {
    const auto made = saveRecord(10, u"X", u"1", u"10");
    EXPECT_EQ(made->getLastOperation(), u"create");
    exec(
        u"insert into kolva_1_0_logrecordimpl (\"d\",\"e\",\"f\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") "
        u"values (11,3,0,0,'N',0,0,0,0)");
    const auto downloaded = LogRecord::find(11);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->getLastOperation(), u"");
    EXPECT_EQ(downloaded->level(), 3);
    EXPECT_EQ(LogRecord::find(12), nullptr);
    EXPECT_EQ(db_->getLogRecords(ZYRQuery::getInstance())->size(), 2);
}

TEST_F(KolvaSystemLogsTest, ChangeLogKeysHaveTwoPartsAndBothMarkTheRowNew) {
    saveChangeLog(95, 5000, u'U');
    saveChangeLog(68, 5000, u'D');
    auto key = ChangeLogKey::getInstance();
    key->setEntityType(68);
    key->setSurrogateKey(5000);
    EXPECT_FALSE(key->isDirty()) << "a key structure's setters mark nothing";
    const auto found = ChangeLog::find(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->operationType(), u'D');
    EXPECT_EQ(found->rootSurrogateKey(), 5001);
    const auto pk = std::dynamic_pointer_cast<ChangeLogKey>(found->_pk());
    ASSERT_TRUE(pk) << "the key is an object of the package's key class";
    EXPECT_EQ(pk->entityType(), 68);
    EXPECT_EQ(pk->surrogateKey(), 5000);
    EXPECT_EQ(found->getLogRecords()->size(), 0) << "a change log keeps no records";
    key->setEntityType(1);
    EXPECT_EQ(ChangeLog::find(key), nullptr);
    EXPECT_THROW(ChangeLog::load(key), ZYRObjectNotFoundException);

    found->setIsNew(false);
    found->setIsDirty(false);
    found->setRootEntityType(94);
    EXPECT_TRUE(found->isDirty());
    EXPECT_FALSE(found->isNew());
    found->setIsDirty(false);
    found->setEntityType(94);
    EXPECT_TRUE(found->isNew()) << "a key part marks new";
    EXPECT_FALSE(found->isDirty());

    const std::u16string text = ChangeLogKey::getInstance()->toString();
    EXPECT_NE(text.find(u"ChangeLogKey = "), std::u16string::npos);
    EXPECT_NE(text.find(u"entityType = 0,"), std::u16string::npos);
    EXPECT_NE(text.find(u"surrogateKey = 0,"), std::u16string::npos);
    EXPECT_NE(text.find(u"isNew = 1,"), std::u16string::npos);
    EXPECT_NE(text.find(u"isDirty = 0,"), std::u16string::npos);

    auto query = ZYRQuery::getInstance();
    EXPECT_EQ(db_->getChangeLogs(query)->size(), 2);
    EXPECT_EQ(ChangeLog::getSize(query), 2);
}

TEST_F(KolvaSystemLogsTest, DeleteChangeLogsEmptiesTheTableInATransactionOfItsOwn) {
    EXPECT_NO_THROW(db_->deleteChangeLogs()) << "an empty table";
    EXPECT_EQ(changeLogCount(), 0);
    saveChangeLog(95, 1, u'U');
    saveChangeLog(95, 2, u'U');
    db_->deleteChangeLogs();
    EXPECT_EQ(changeLogCount(), 0);
    const auto connection = db_->getConnectionWrapper();
    EXPECT_FALSE(connection->inTransaction()) << "its own transaction ended";
    connection->releaseToPool();
}

TEST_F(KolvaSystemLogsTest, DeleteChangeLogsInsideACallersTransactionLeavesItOpen) {
    saveChangeLog(95, 1, u'U');
    saveChangeLog(68, 1, u'C');
    const auto transaction = db_->beginTransaction();
    db_->deleteChangeLogs();
    {
        const auto connection = db_->getConnectionWrapper();
        EXPECT_TRUE(connection->inTransaction()) << "neither committed nor ended";
        const auto statement = connection->prepareStatement(u"select count(*) from kolva_1_0_changelogimpl");
        const auto result = statement->executeQuery();
        ASSERT_TRUE(result->next());
        EXPECT_EQ(result->getLong(1, u"count"), 0) << "truncated within the caller's transaction";
        result->close();
        statement->close();
        connection->releaseToPool();
    }
    transaction->rollback();
    EXPECT_EQ(changeLogCount(), 2) << "the caller's rollback keeps the rows";
}

TEST_F(KolvaSystemLogsTest, AFailingDeleteChangeLogsGivesEverythingBack) {
    // A published table cannot be dropped: the publications go first.
    const auto names = db_->metaData()->publications();
    for (int32_t i = 0; i < names->size(); ++i)
        exec(u"drop publication \"" + names->item(i).value_or(u"") + u"\"");
    exec(u"drop table kolva_1_0_changelogimpl");
    EXPECT_THROW(db_->deleteChangeLogs(), ZYRPersistenceException);
    // The lock and the connection came back: a transaction of the same thread begins and ends normally.
    const auto connection = db_->getConnectionWrapper();
    EXPECT_FALSE(connection->inTransaction());
    connection->releaseToPool();
    const auto transaction = db_->beginTransaction();
    transaction->commit();
}

TEST_F(KolvaSystemLogsTest, ChangeLogSettingOfTheSynchronisationProfile) {
    db_->enableChangeLog();
    EXPECT_EQ(db_->getSynchronizationProfile()->getString(u"changeLogEnabled"), u"true");
    db_->disableChangeLog();
    EXPECT_EQ(db_->getSynchronizationProfile()->getString(u"changeLogEnabled"), u"false");
}

TEST_F(KolvaSystemLogsTest, SubscriptionRowsOnTheFixedTable) {
    const auto delegate = Subscription::delegate();
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->name(), u"ZYR_KOLVASISSubscription");
    EXPECT_EQ(Subscription::delegate(), delegate) << "one delegate per class";
    EXPECT_EQ(db_->delegate()->getDelegate(u"SISSubscription"), delegate);
    EXPECT_EQ(SubscriptionKey::delegate()->name(), u"ZYR_KOLVASISSubscriptionKey");
    EXPECT_EQ(Subscription::getInstance()->getClassMetaData(), Subscription::metaData());

    const auto subscription = Subscription::getInstance();
    EXPECT_EQ(subscription->appname(), u"zyr");
    subscription->clearRelationshipObjects();
    subscription->setDomain(u"KOLVAET");
    subscription->setPackage(u"KOLVA:1.0");
    subscription->setSyncGroup(u"SyncGrpPdvLoadCtrl");
    subscription->setClientId(u"device-1");
    subscription->setDeviceId(u"device-1");
    subscription->setUsername(u"alice");
    subscription->setEnable(true);
    subscription->setInterval(30);
    subscription->save();

    auto key = SubscriptionKey::getInstance();
    key->domain = u"KOLVAET";
    key->package = u"KOLVA:1.0";
    key->syncGroup = u"SyncGrpPdvLoadCtrl";
    key->clientId = u"device-1";
    const auto found = Subscription::getInstance()->find(*key);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->enable());
    EXPECT_EQ(found->interval(), 30);
    key->clientId = u"device-2";
    EXPECT_EQ(Subscription::getInstance()->find(*key), nullptr);
    EXPECT_EQ(rows(u"select \"pkg\", \"sync_group\", \"cid\", \"m\" from zyr_sis_subscription", 4),
              (std::vector<std::u16string>{u"KOLVA:1.0,SyncGrpPdvLoadCtrl,device-1,TCN"}));
}

TEST_F(KolvaSystemLogsTest, SchemaCreatesTheSystemTablesWithTheirSynchronisation) {
    std::u16string sis;
    std::u16string changeLogs;
    std::u16string logRecords;
    for (const auto& statement : db_->delegate()->sqlCreateStatements()) {
        if (statement.find(u"\"zyr_sis_subscription\"") != std::u16string::npos && sis.empty())
            sis = statement;
        if (statement.find(u"\"kolva_1_0_changelogimpl\"") != std::u16string::npos && changeLogs.empty())
            changeLogs = statement;
        if (statement.find(u"table \"kolva_1_0_logrecordimpl\"") != std::u16string::npos && logRecords.empty())
            logRecords = statement;
    }
    EXPECT_NE(sis.find(u"SYNCHRONIZE ON"), std::u16string::npos) << platform::u8(sis);
    EXPECT_NE(changeLogs.find(u"SYNCHRONIZE ON"), std::u16string::npos) << platform::u8(changeLogs);
    EXPECT_NE(logRecords.find(u"SYNCHRONIZE DOWNLOAD"), std::u16string::npos) << platform::u8(logRecords);
}

}  // namespace
}  // namespace kolva::testing
