// Log records, change logs and server-initiated synchronisation subscriptions of a package on a real database, as
// every package has them (see PackageBehaviour.h): the package logger and its level test, the log records of a row
// in request order, the change-log keys and deleteChangeLogs inside and outside a caller's transaction, and the
// subscription rows on the fixed table.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/trace/ZYRLogLevel.h"
#include "objectlayer/trace/ZYRLogger.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/support/PackageBehaviour.h"
#include "platform/text/Utf.h"

namespace packagetest {

using namespace objectlayer;

// Checks a package's generated system classes by writing through those classes and reading back
// through both the database object and plain SQL, so that a mistake in either path shows. The
// traits type P supplies the classes and the few expected values that differ between packages.
// Each test gets its own database file and key sources counting server ids from 1001 and local ids
// from 101, so tests share no rows and exact counts can be asserted. The base class depends on P,
// which is why inherited members are reached through this->.
template <class P>
class PackageLogsTest : public PackageBehaviourFixture<P, PackageFixture> {
  protected:
    using LogRecord = typename P::LogRecordImpl;
    using ChangeLog = typename P::ChangeLogImpl;

    // Turns a generic object list into typed records, keeping its order. A null list gives an
    // empty vector, and an element of another class becomes a null pointer rather than being
    // skipped.
    static std::vector<std::shared_ptr<LogRecord>> logRecords(const objectlayer::generated::ObjectListPtr& list) {
        std::vector<std::shared_ptr<LogRecord>> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<LogRecord>(list->item(i)));
        return out;
    }
    // Saves a record with chosen ids through the generated class. The message id is the caller's,
    // not the key source's, so two calls in one test need different ids.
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
    // Saves one change log whose key is the pair of entityType and surrogateKey. The root key is
    // set to surrogateKey + 1, so a test can tell the two columns apart: 5000 is stored with root
    // 5001.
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
    // Counts with SQL instead of getChangeLogs, so the result does not depend on the code under
    // test. The query yields one row of one column, which rows() returns as text.
    int changeLogCount() {
        return std::stoi(platform::u8(this->rows(u"select count(*) from {p}changelogimpl", 1).front()));
    }
    // A null query asks for the records without any filter.
    std::vector<std::shared_ptr<LogRecord>> allRecords() { return logRecords(this->db_->getLogRecords(nullptr)); }
};
TYPED_TEST_SUITE_P(PackageLogsTest);

// The logger at WARN against every level: which calls make a record, and that each record keeps its call's level.
TYPED_TEST_P(PackageLogsTest, LoggerAtWarnRecordsWarnErrorAndFatalOnly) {
    using P = TypeParam;
    const auto logger = this->db_->logger();
    ASSERT_TRUE(std::dynamic_pointer_cast<typename P::LoggerImpl>(logger));
    // Set explicitly so that the expectations in the table below do not rest on the package's
    // default level.
    logger->setLogLevel(ZYRLogLevel::WARN());
    // One logger call per level. The name doubles as the logged message, which is how the
    // resulting record is found again.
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
        // Comparing the size before and after each call ties a surplus or absent record to the
        // level that caused it, which one total at the end could not do.
        const std::size_t before = this->allRecords().size();
        ((*logger).*(c.call))(platform::u16(c.name));
        const auto after = this->allRecords();
        ASSERT_EQ(after.size(), before + (c.recorded ? 1 : 0)) << c.name;
        if (!c.recorded)
            continue;
        // The messages are unique in this test, so the search finds this call's record wherever
        // the list places it.
        const auto made = *std::find_if(
            after.begin(), after.end(),
            [&](const std::shared_ptr<typename P::LogRecordImpl>& r) { return r->message() == platform::u16(c.name); });
        EXPECT_EQ(made->level(), c.level) << c.name;
        EXPECT_EQ(made->code(), 9999) << c.name;
        EXPECT_EQ(made->component(), P::kLoggerComponent) << c.name;
        // The logger uses the new message id as request id too, written in decimal: message 1001
        // has request id "1001".
        EXPECT_EQ(made->requestId(), platform::u16(std::to_string(made->messageId()))) << c.name;
        EXPECT_TRUE(made->timestamp().has_value()) << c.name;
    }
    const auto all = this->allRecords();
    // The database starts empty and three of the six levels reach WARN, so three records are the
    // whole content of the table.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NE(all[0]->messageId(), all[1]->messageId());
    EXPECT_NE(all[1]->messageId(), all[2]->messageId());
    // The local source would have given 101 to 103 here, so an id above 1000 shows that the server
    // source was asked.
    EXPECT_GT(all[0]->messageId(), 1000) << "ids of the package's server key range";
}

// Tries three ways to log without a usable key: the logger's error(), createLogRecord() directly,
// and warn() with no key source installed. Each must lose its record without an exception and
// leave one line in the sink, hence the three lines expected at the end.
TYPED_TEST_P(PackageLogsTest, LoggingBeforeTheFirstSynchronisationDropsTheRecordWithOneConsoleLine) {
    std::vector<std::u16string> lines;
    MBOLogger::setSinkForTesting([&lines](const std::u16string& line) { lines.push_back(line); });
    // The state of a new installation: the key generator has no range yet.
    this->db_->delegate()->setKeySources(
        []() -> int64_t {
            throw ZYRSynchronizeRequiredException(ZYRKeyGenerator::kErrNotPopulated, std::u16string(u"no range"));
        },
        [] { return int64_t{1}; });
    EXPECT_NO_THROW(this->db_->logger()->error(u"before the first synchronisation"));
    // The direct call reports the dropped record by returning null, so its callers have to expect
    // that.
    EXPECT_EQ(this->db_->logger()->createLogRecord(ZYRLogLevel::FATAL(), u"direct"), nullptr);
    // No key source installed at all is the same state.
    this->db_->delegate()->setKeySources(nullptr, nullptr);
    EXPECT_NO_THROW(this->db_->logger()->warn(u"no generator"));
    // The sink holds a reference to the local vector, so it must be removed before the test
    // returns. This comes ahead of the ASSERT below, because a failing ASSERT returns at once and
    // would leave the sink pointing at a dead object.
    MBOLogger::setSinkForTesting(nullptr);
    EXPECT_TRUE(this->allRecords().empty());
    ASSERT_EQ(lines.size(), 3u) << "one line per dropped record";
    EXPECT_NE(lines[0].find(u"dropped"), std::u16string::npos);
}

// Only a missing key range is swallowed by the logger. Here a key is available but already used,
// and the database error has to come through.
TYPED_TEST_P(PackageLogsTest, SaveFailuresOtherThanAMissingRangeReachTheCaller) {
    this->saveRecord(1001, u"SOME_ENTITY", u"1", u"1001");
    // The source increments before it returns, so 1000 makes the next id 1001, the key of the
    // record just saved.
    this->nextServerId_ = 1000;  // the logger's next id is taken already
    EXPECT_THROW(this->db_->logger()->fatal(u"duplicate"), ZYRPersistenceException);
}

// The ids are saved in the order 9, 10, 100, 2, so neither saving order nor its reverse matches
// the expected result.
TYPED_TEST_P(PackageLogsTest, RecordsOfARowComeNewestRequestFirstComparedAsNumbers) {
    using P = TypeParam;
    this->saveRecord(1, u"SOME_ENTITY", u"7", u"9");
    this->saveRecord(2, u"SOME_ENTITY", u"7", u"10");
    this->saveRecord(3, u"SOME_ENTITY", u"7", u"100");
    this->saveRecord(4, u"SOME_ENTITY", u"7", u"2");
    // This row and the next carry the highest request ids, so if either half of the entity filter
    // were lost, their ids would appear at the head of the list.
    this->saveRecord(5, u"SOME_ENTITY", u"8", u"500");   // another row
    this->saveRecord(6, u"OTHER_ENTITY", u"7", u"600");  // another entity
    std::vector<std::u16string> order;
    for (const auto& record : this->logRecords(P::LogRecordImpl::findByEntity(u"SOME_ENTITY", u"7")))
        order.push_back(record->requestId().value_or(u""));
    // A text order would give 9, 2, 100, 10.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"100", u"10", u"9", u"2"}));
    EXPECT_EQ(P::LogRecordImpl::findByEntity(u"SOME_ENTITY", u"99")->size(), 0) << "a row without records";
}

// Sorts a list built in memory, with nothing saved, so the comparison is tested apart from any
// query. Numbers come first in descending order, then other texts in descending order, then the
// empty text, and null last.
TYPED_TEST_P(PackageLogsTest, RequestIdsThatAreNotNumbersFollowTheNumbers) {
    using P = TypeParam;
    auto list = ZYRObjectList::getInstance();
    for (const char16_t* id : {u"abc", u"0012", u"3", u"", u"zz", u"12"}) {
        auto record = std::make_shared<typename P::LogRecordImpl>();
        // These records are made without getInstance(), so the class metadata is attached by hand.
        record->setClassMetaData(P::LogRecordImpl::metaData());
        record->setRequestId(std::u16string(id));
        list->add(record);
    }
    // No request id is set, which keeps null distinct from the empty text in the list above.
    auto nullRecord = std::make_shared<typename P::LogRecordImpl>();
    nullRecord->setClassMetaData(P::LogRecordImpl::metaData());
    // Placed first so that the sort has to move it the whole way to the end.
    list->insertItemAt(nullRecord, 0);
    objectlayer::generated::sortByRequestIdDescending(*list);
    std::vector<std::u16string> order;
    for (const auto& record : this->logRecords(list))
        order.push_back(record->requestId().value_or(u"(null)"));
    // "0012" and "12" are equal as numbers and appear in the order they were added; a descending
    // text order would put "12" first.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"0012", u"12", u"3", u"zz", u"abc", u"", u"(null)"}));
}

TYPED_TEST_P(PackageLogsTest, LastOperationFollowsThePendingChange) {
    using P = TypeParam;
    const auto made = this->saveRecord(10, u"X", u"1", u"10");
    EXPECT_EQ(made->getLastOperation(), u"create");
    // Plain SQL stands in for a downloaded row: save() would leave a pending create, whereas this
    // row has pending 0. The values 11 and 3 are read back below as message id and level.
    this->exec(
        u"insert into {p}logrecordimpl (\"d\",\"e\",\"f\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") "
        u"values (11,3,0,0,'N',0,0,0,0)");
    const auto downloaded = P::LogRecordImpl::find(11);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->getLastOperation(), u"");
    EXPECT_EQ(downloaded->level(), 3);
    EXPECT_EQ(P::LogRecordImpl::find(12), nullptr);
    // A query with no conditions returns both the saved and the inserted record.
    EXPECT_EQ(this->db_->getLogRecords(ZYRQuery::getInstance())->size(), 2);
}

TYPED_TEST_P(PackageLogsTest, ChangeLogKeysHaveTwoPartsAndBothMarkTheRowNew) {
    using P = TypeParam;
    // Both rows share surrogate key 5000 and differ in entity type and operation, so a lookup that
    // ignored the entity type could return 'U' instead of 'D'.
    this->saveChangeLog(95, 5000, u'U');
    this->saveChangeLog(68, 5000, u'D');
    auto key = P::ChangeLogKey::getInstance();
    key->setEntityType(68);
    key->setSurrogateKey(5000);
    EXPECT_FALSE(key->isDirty()) << "a key structure's setters mark nothing";
    const auto found = P::ChangeLogImpl::find(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->operationType(), u'D');
    EXPECT_EQ(found->rootSurrogateKey(), 5001);
    const auto pk = std::dynamic_pointer_cast<typename P::ChangeLogKey>(found->_pk());
    ASSERT_TRUE(pk) << "the key is an object of the package's key class";
    EXPECT_EQ(pk->entityType(), 68);
    EXPECT_EQ(pk->surrogateKey(), 5000);
    EXPECT_EQ(found->getLogRecords()->size(), 0) << "a change log keeps no records";
    // No row has the key (1, 5000). For the same absent key find() answers null while load()
    // throws.
    key->setEntityType(1);
    EXPECT_EQ(P::ChangeLogImpl::find(key), nullptr);
    EXPECT_THROW(P::ChangeLogImpl::load(key), ZYRObjectNotFoundException);

    // The flags are cleared by hand so that each later setter's effect is seen alone. An ordinary
    // attribute sets only dirty; a key part sets only new, since a changed key names a different
    // row. None of this is saved, so the table still holds two rows for the counts below.
    found->setIsNew(false);
    found->setIsDirty(false);
    found->setRootEntityType(94);
    EXPECT_TRUE(found->isDirty());
    EXPECT_FALSE(found->isNew());
    found->setIsDirty(false);
    found->setEntityType(94);
    EXPECT_TRUE(found->isNew()) << "a key part marks new";
    EXPECT_FALSE(found->isDirty());

    // A fresh key prints zero for both parts, with isNew 1 and isDirty 0; flags are written as
    // digits.
    const std::u16string text = P::ChangeLogKey::getInstance()->toString();
    EXPECT_NE(text.find(u"ChangeLogKey = "), std::u16string::npos);
    EXPECT_NE(text.find(u"entityType = 0,"), std::u16string::npos);
    EXPECT_NE(text.find(u"surrogateKey = 0,"), std::u16string::npos);
    EXPECT_NE(text.find(u"isNew = 1,"), std::u16string::npos);
    EXPECT_NE(text.find(u"isDirty = 0,"), std::u16string::npos);

    auto query = ZYRQuery::getInstance();
    EXPECT_EQ(this->db_->getChangeLogs(query)->size(), 2);
    EXPECT_EQ(this->db_->getChangeLogs(nullptr)->size(), 2) << "no query: every change log";
    EXPECT_EQ(P::ChangeLogImpl::getSize(query), 2);
}

// The call must work with no transaction open, on an empty table as well as on a filled one.
TYPED_TEST_P(PackageLogsTest, DeleteChangeLogsEmptiesTheTableInATransactionOfItsOwn) {
    EXPECT_NO_THROW(this->db_->deleteChangeLogs()) << "an empty table";
    EXPECT_EQ(this->changeLogCount(), 0);
    this->saveChangeLog(95, 1, u'U');
    this->saveChangeLog(95, 2, u'U');
    this->db_->deleteChangeLogs();
    EXPECT_EQ(this->changeLogCount(), 0);
    // Taken after the call on the same thread, so a transaction left open by deleteChangeLogs
    // would show here.
    const auto connection = this->db_->getConnectionWrapper();
    EXPECT_FALSE(connection->inTransaction()) << "its own transaction ended";
    connection->releaseToPool();
}

// Tells apart emptying the table from committing that change. The count is 0 while the transaction
// is open and 2 after the rollback; had deleteChangeLogs committed, the rollback could not bring
// the rows back.
TYPED_TEST_P(PackageLogsTest, DeleteChangeLogsInsideACallersTransactionLeavesItOpen) {
    this->saveChangeLog(95, 1, u'U');
    this->saveChangeLog(68, 1, u'C');
    const auto transaction = this->db_->beginTransaction();
    this->db_->deleteChangeLogs();
    {
        // This wrapper reports the open transaction, so the count below sees the uncommitted
        // state. The result, the statement and the connection are given back in that order before
        // the rollback.
        const auto connection = this->db_->getConnectionWrapper();
        EXPECT_TRUE(connection->inTransaction()) << "neither committed nor ended";
        const auto statement = connection->prepareStatement(this->sql(u"select count(*) from {p}changelogimpl"));
        const auto result = statement->executeQuery();
        ASSERT_TRUE(result->next());
        EXPECT_EQ(result->getLong(1, u"count"), 0) << "truncated within the caller's transaction";
        result->close();
        statement->close();
        connection->releaseToPool();
    }
    transaction->rollback();
    EXPECT_EQ(this->changeLogCount(), 2) << "the caller's rollback keeps the rows";
}

// Provokes the failure by removing the table that deleteChangeLogs works on. The file belongs to
// this test alone, so the schema copy that other tests start from is untouched.
TYPED_TEST_P(PackageLogsTest, AFailingDeleteChangeLogsGivesEverythingBack) {
    // A published table cannot be dropped: the publications go first.
    const auto names = this->db_->metaData()->publications();
    for (int32_t i = 0; i < names->size(); ++i)
        this->exec(u"drop publication \"" + names->item(i).value_or(u"") + u"\"");
    this->exec(u"drop table {p}changelogimpl");
    EXPECT_THROW(this->db_->deleteChangeLogs(), ZYRPersistenceException);
    // The lock and the connection came back: a transaction of the same thread begins and ends normally.
    const auto connection = this->db_->getConnectionWrapper();
    EXPECT_FALSE(connection->inTransaction());
    connection->releaseToPool();
    const auto transaction = this->db_->beginTransaction();
    transaction->commit();
}

// The setting is kept in the profile as the text "true" or "false". Checking both directions means
// the profile's initial value cannot make the test pass by itself.
TYPED_TEST_P(PackageLogsTest, ChangeLogSettingOfTheSynchronisationProfile) {
    this->db_->enableChangeLog();
    EXPECT_EQ(this->db_->getSynchronizationProfile()->getString(u"changeLogEnabled"), u"true");
    this->db_->disableChangeLog();
    EXPECT_EQ(this->db_->getSynchronizationProfile()->getString(u"changeLogEnabled"), u"false");
}

// Covers the class's delegate and metadata first, then saves a subscription and finds it by key.
TYPED_TEST_P(PackageLogsTest, SubscriptionRowsOnTheFixedTable) {
    using P = TypeParam;
    const auto delegate = P::SISSubscription::delegate();
    ASSERT_TRUE(delegate);
    // The delegate's own name carries the package's class prefix, while the database's delegate
    // looks it up under the bare name "SISSubscription".
    EXPECT_EQ(delegate->name(), this->className(u"SISSubscription"));
    EXPECT_EQ(P::SISSubscription::delegate(), delegate) << "one delegate per class";
    EXPECT_EQ(this->db_->delegate()->getDelegate(u"SISSubscription"), delegate);
    EXPECT_EQ(P::SISSubscriptionKey::delegate()->name(), this->className(u"SISSubscriptionKey"));
    EXPECT_EQ(P::SISSubscription::getInstance()->getClassMetaData(), P::SISSubscription::metaData());

    const auto subscription = P::SISSubscription::getInstance();
    // Read before any setter has run, so this is the value a new object starts with.
    EXPECT_EQ(subscription->appname(), u"zyr");
    subscription->clearRelationshipObjects();
    subscription->setDomain(u"KOLVAET");
    subscription->setPackage(P::kPackageName);
    subscription->setSyncGroup(u"SyncGrpOne");
    subscription->setClientId(u"device-1");
    subscription->setDeviceId(u"device-1");
    subscription->setUsername(u"alice");
    subscription->setEnable(true);
    subscription->setInterval(30);
    subscription->save();

    // The lookup key consists of domain, package, sync group and client id; all four must equal
    // the saved values.
    auto key = P::SISSubscriptionKey::getInstance();
    key->domain = u"KOLVAET";
    key->package = P::kPackageName;
    key->syncGroup = u"SyncGrpOne";
    key->clientId = u"device-1";
    const auto found = P::SISSubscription::getInstance()->find(*key);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->enable());
    EXPECT_EQ(found->interval(), 30);
    // Only the client id changes, so the null result shows that it takes part in the lookup.
    key->clientId = u"device-2";
    EXPECT_EQ(P::SISSubscription::getInstance()->find(*key), nullptr);
    // The table name has no {p}, as it is the same for every package. The last column was not set
    // by the test, so its TCN is a default.
    EXPECT_EQ(this->rows(u"select \"pkg\", \"sync_group\", \"cid\", \"m\" from zyr_sis_subscription", 4),
              std::vector<std::u16string>{P::kPackageName + std::u16string(u",SyncGrpOne,device-1,TCN")});
}

// Reads the create statements as text and checks each system table's synchronisation clause;
// nothing is run here.
TYPED_TEST_P(PackageLogsTest, SchemaCreatesTheSystemTablesWithTheirSynchronisation) {
    std::u16string sis;
    std::u16string changeLogs;
    std::u16string logRecords;
    for (const auto& statement : this->db_->delegate()->sqlCreateStatements()) {
        // The empty() test keeps the first statement that names the table, since later ones may
        // mention it again. If none matches, the text stays empty and the check below fails.
        if (statement.find(u"\"zyr_sis_subscription\"") != std::u16string::npos && sis.empty())
            sis = statement;
        if (statement.find(this->sql(u"\"{p}changelogimpl\"")) != std::u16string::npos && changeLogs.empty())
            changeLogs = statement;
        // Including the word table in the search passes over statements that merely refer to the
        // log record table, such as one for an index.
        if (statement.find(this->sql(u"table \"{p}logrecordimpl\"")) != std::u16string::npos && logRecords.empty())
            logRecords = statement;
    }
    EXPECT_NE(sis.find(u"SYNCHRONIZE ON"), std::u16string::npos) << platform::u8(sis);
    EXPECT_NE(changeLogs.find(u"SYNCHRONIZE ON"), std::u16string::npos) << platform::u8(changeLogs);
    EXPECT_NE(logRecords.find(u"SYNCHRONIZE DOWNLOAD"), std::u16string::npos) << platform::u8(logRecords);
}

// Every TYPED_TEST_P above has to be listed here, or GoogleTest reports the omission as an error.
// A test program then instantiates the whole suite with its package's traits.
REGISTER_TYPED_TEST_SUITE_P(PackageLogsTest, LoggerAtWarnRecordsWarnErrorAndFatalOnly,
                            LoggingBeforeTheFirstSynchronisationDropsTheRecordWithOneConsoleLine,
                            SaveFailuresOtherThanAMissingRangeReachTheCaller,
                            RecordsOfARowComeNewestRequestFirstComparedAsNumbers, LastOperationFollowsThePendingChange,
                            ChangeLogKeysHaveTwoPartsAndBothMarkTheRowNew,
                            DeleteChangeLogsEmptiesTheTableInATransactionOfItsOwn,
                            DeleteChangeLogsInsideACallersTransactionLeavesItOpen,
                            AFailingDeleteChangeLogsGivesEverythingBack, ChangeLogSettingOfTheSynchronisationProfile,
                            SubscriptionRowsOnTheFixedTable, SchemaCreatesTheSystemTablesWithTheirSynchronisation,
                            RequestIdsThatAreNotNumbersFollowTheNumbers);

}  // namespace packagetest
