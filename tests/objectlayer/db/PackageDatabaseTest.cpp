/*
 * Exercises a generated package database from outside: profiles, the package lock, transactions,
 * push messages, local storage, indexes, delegates and trace records. Each fixture test gets a new
 * temporary home and a new package, and most work goes through the package or its delegate to the
 * database file. The lock is shared state, so many tests end by checking that the calling thread
 * no longer holds it. Results are often read back with plain SQL, which tells what is stored from
 * what is only cached. The last fixture builds on the first and also restores the global trace
 * level.
 */
#include <gtest/gtest.h>

#include <thread>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRLocalStorage.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYROnlineLoginStatus.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/ZYRTransactionIgnored.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/ZYRCFSCTraceSync.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

using testpkg::TestPackageDB;

class PackageDatabaseTest : public ::testing::Test {
  protected:
    // How often the calling thread holds the package lock (0: not at all).
    int32_t depth() const {
        const auto lock = std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock());
        // The record belongs to the calling thread, so holds of other threads do not show in
        // depth(). No record means that this thread holds nothing.
        const auto record = lock->currentThreadObject();
        return record ? record->lockCount : 0;
    }
    // Runs the statement on the thread's connection, committing it.
    void exec(const std::u16string& sql) {
        // The cast is needed because executeNonQuery() and commit() are called on the
        // implementation class.
        auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        wrapper->executeNonQuery(sql);
        // ASSERT_TRUE returns from the enclosing function, so it needs one that returns void. It
        // ends exec() only, not the test that called it.
        ASSERT_TRUE(wrapper->commit());
        wrapper->releaseToPool();
    }
    std::vector<std::u16string> column(const std::u16string& sql) {
        return dbtest::firstColumn(db_->getConnectionWrapper(), sql);
    }

    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
};

TEST_F(PackageDatabaseTest, ProfilesAndDefaultsOfThePackage) {
    const auto profile = db_->connectionProfile();
    EXPECT_EQ(profile->databaseName(), u"TEST1_0");
    EXPECT_EQ(profile->item(u"packageName"), u"TEST1_0");
    const auto sync = db_->getSynchronizationProfile();
    ASSERT_TRUE(sync);
    // The synchronisation profile has its own package name, the database's name with "Message"
    // added, so the two profiles are not interchangeable.
    EXPECT_EQ(sync->item(u"packageName"), u"TEST1_0Message");
    EXPECT_EQ(db_->getDomainName(), u"TESTDOMAIN");
    EXPECT_EQ(db_->packageVersionedPrefix(), u"TEST:1.0");
    EXPECT_EQ(db_->getPackageName(), u"TEST:1.0");
    EXPECT_EQ(db_->getProtocolVersion(), 4);
    EXPECT_EQ(db_->syncParamsVersion(), u"TESTDOMAIN_test.1_0");
    // The state before any login answer has arrived. The online login test relies on this starting
    // value.
    EXPECT_EQ(db_->onlineLoginStatus()->status(), ZYROnlineLoginStatus::ONLINE_LOGIN_PENDING);
    EXPECT_FALSE(db_->backgroundSyncStarted());
    EXPECT_TRUE(db_->messageListenerMap()->item(u"Customer"));
    EXPECT_EQ(db_->messageListenerMap()->keys()->size(), 11) << "one listener per entity";
}

TEST_F(PackageDatabaseTest, TheLockKindIsFixedAtTheManagersFirstUse) {
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRConcurrentReadWriteLock>(db_->dblock()));
    // Too late to matter: the lock was chosen by the dblock() call above, and the flag is only
    // read when a manager makes that choice.
    db_->connectionProfile()->setBoolean(u"allowConcurrentWrite", true);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRConcurrentReadWriteLock>(db_->dblock())) << "decided at first use";
    db_->closeConnection();
    // Dropping the manager makes the next dblock() call build a new one, which now finds
    // allowConcurrentWrite set and picks the other lock class. The connection is closed first,
    // while its manager is still there.
    db_->setManager(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRMultipleReadWriteLock>(db_->dblock())) << "decided again";

    // The same choice made directly: created with concurrent writing on, the package has the
    // multiple lock from its first use. It gets its own name to stay apart from db_.
    auto concurrent = TestPackageDB::create(true, u"TEST1_0B");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRMultipleReadWriteLock>(concurrent->dblock()));
}

TEST_F(PackageDatabaseTest, ANestedTransactionIsTheNoOpOneAndLeavesTheLockCount) {
    auto outer = db_->beginTransaction();
    ASSERT_TRUE(outer);
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYRTransactionIgnored>(outer));
    EXPECT_EQ(depth(), 1);
    {
        auto inner = db_->beginTransaction();
        EXPECT_TRUE(std::dynamic_pointer_cast<ZYRTransactionIgnored>(inner));
        EXPECT_EQ(depth(), 1);
        auto delegateInner = db_->delegate()->beginTransaction();
        EXPECT_TRUE(std::dynamic_pointer_cast<ZYRTransactionIgnored>(delegateInner));
        EXPECT_EQ(depth(), 1);
        inner->commit();
        // Even a rollback of the inner transaction leaves the outer one open. The insert below
        // comes after it and is still committed by outer.
        delegateInner->rollback();
        EXPECT_EQ(depth(), 1);
    }
    auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
    wrapper->executeNonQuery(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('k', 'v')");
    // Giving the wrapper back does not end the transaction; the row becomes permanent with
    // outer->commit().
    wrapper->releaseToPool();
    outer->commit();
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(column(u"select \"value\" from \"test_1_0_packageproperties\""), std::vector<std::u16string>{u"v"});

    // The lock and the connection were given back: another thread can write.
    std::thread other([this] {
        auto transaction = db_->beginTransaction();
        transaction->rollback();
    });
    other.join();
}

TEST_F(PackageDatabaseTest, WritingWhileHoldingOnlyTheReadLockGives555) {
    // Opened before the read lock is taken, so that the error below comes from beginning the
    // transaction and not from opening the database.
    db_->openConnection();
    const auto lock = db_->dblock();
    // A read hold is not upgraded to a write hold. The request is refused with 555, the depth
    // remains 1, and after the unlock the same thread can begin a transaction normally.
    lock->readLock();
    try {
        db_->beginTransaction();
        ADD_FAILURE() << "a transaction inside a read hold";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 555);
    }
    EXPECT_EQ(depth(), 1) << "the read hold stays as it was";
    lock->unlock();
    EXPECT_EQ(depth(), 0);
    auto transaction = db_->beginTransaction();
    transaction->rollback();
}

// Seven messages are sent and two arrive, in the order sent. The match is exact, so "TCN" is
// dropped, and so are an empty method and a message with no method header.
TEST_F(PackageDatabaseTest, OnlyTcnAndReplayCompletionReachTheDelegate) {
    for (const char16_t* method : {u"tcn", u"import", u"asyncReplayCompleted", u"TCN", u"replayResult", u""}) {
        auto message = ZYRJsonMessage::getInstance();
        message->headers()->setString(u"method", std::u16string(method));
        db_->onMessage(message);
    }
    db_->onMessage(ZYRJsonMessage::getInstance());  // no method at all
    const auto& received = db_->delegate()->pushMessages();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->headers()->getString(u"method"), u"tcn");
    EXPECT_EQ(received[1]->headers()->getString(u"method"), u"asyncReplayCompleted");
}

TEST_F(PackageDatabaseTest, BackgroundSynchronisationMakesThePackageTheChannelsListener) {
    // Counts the calls as well as keeping the listener, because a repeated start or stop would
    // leave the same listener and could not be seen from that alone.
    struct Channel : ZYRQueueConnection {
        void setListener(std::shared_ptr<ZYRMessageListener> l) override {
            listener = std::move(l);
            ++calls;
        }
        // An owning pointer: the channel keeps the package alive until
        // stopBackgroundSynchronization() replaces the listener with null.
        std::shared_ptr<ZYRMessageListener> listener;
        int calls = 0;
    };
    auto channel = std::make_shared<Channel>();
    db_->setQueueConnection(channel);
    db_->startBackgroundSynchronization();
    db_->startBackgroundSynchronization();
    EXPECT_TRUE(db_->backgroundSyncStarted());
    EXPECT_EQ(channel->listener, std::dynamic_pointer_cast<ZYRMessageListener>(db_));
    // The second start made no call, as the package was already listening. In the same way, two
    // stops add only one call, which makes 2 in the end.
    EXPECT_EQ(channel->calls, 1);
    db_->stopBackgroundSynchronization();
    db_->stopBackgroundSynchronization();
    EXPECT_FALSE(db_->backgroundSyncStarted());
    EXPECT_EQ(channel->listener, nullptr);
    EXPECT_EQ(channel->calls, 2);
}

TEST_F(PackageDatabaseTest, CreatingAnExistingDatabaseChangesNothing) {
    db_->createDatabase();
    ASSERT_TRUE(db_->databaseExists());
    // A marker row: if the second createDatabase() built the file anew, the row would be gone.
    exec(u"insert into \"test_1_0_packageproperties\" (\"key\", \"value\") values ('k', 'v')");
    db_->createDatabase();
    EXPECT_EQ(column(u"select \"key\" from \"test_1_0_packageproperties\""), std::vector<std::u16string>{u"k"});
    db_->deleteDatabase();
    EXPECT_FALSE(db_->databaseExists());
    // Creating and deleting both return the lock they take.
    EXPECT_EQ(depth(), 0);
}

TEST_F(PackageDatabaseTest, OperationsLeftToTheGeneratedClassAreUnrecognised) {
    try {
        db_->synchronize(u"default");
        ADD_FAILURE() << "synchronize is not the base's";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.name(), u"InvalidArgumentException");
        // The reason names the concrete class and not the base, followed by the operation with its
        // colon.
        EXPECT_NE(error.reason().value_or(u"").find(u"TestPackageDB synchronize:"), std::u16string::npos);
    }
    EXPECT_THROW(db_->vacuum(), platform::Exception);
    EXPECT_THROW(db_->storeCredential(u"u", 1), platform::Exception);
    // Unlike the operations above, this one has an answer in the base and does not throw: it
    // reports the queue as not empty.
    EXPECT_FALSE(db_->isReplayQueueEmpty());
}

TEST_F(PackageDatabaseTest, OnlineLoginAnswersCountOnlyForTheCurrentRequest) {
    db_->setOnlineLoginReqID(u"r1");
    // The id differs from the current request r1, so neither the status nor the message or code of
    // this answer is taken over.
    db_->notifyOnlineLoginFailed(u"other", u"no", 7);
    EXPECT_EQ(db_->onlineLoginStatus()->status(), ZYROnlineLoginStatus::ONLINE_LOGIN_PENDING);
    db_->notifyOnlineLoginFailed(u"r1", u"denied", 401);
    EXPECT_EQ(db_->onlineLoginStatus()->status(), ZYROnlineLoginStatus::ONLINE_LOGIN_FAILURE);
    EXPECT_EQ(db_->onlineLoginStatus()->message(), u"denied");
    EXPECT_EQ(db_->onlineLoginStatus()->code(), 401);

    // An answer without fields gives the default text and code 0. With both fields present the
    // code is put in brackets after the message, as in "bad password(14)".
    ZYRJsonObject answer;
    EXPECT_EQ(db_->getFailureMessage(answer), u"login failed");
    EXPECT_EQ(db_->getFailureCode(answer), 0);
    answer.setString(u"message", std::u16string(u"bad password"));
    answer.setInt(u"code", 14);
    EXPECT_EQ(db_->getFailureMessage(answer), u"bad password(14)");
    EXPECT_EQ(db_->getFailureCode(answer), 14);
}

// Follows one variable through the cache and the table: 3 is inserted, 4 updates the same row, and
// a second 4 is skipped because the cache already holds it. The table is then changed directly, so
// the two can be told apart.
TEST_F(PackageDatabaseTest, LocalStorageWritesOnlyChangedValues) {
    const auto storage = db_->delegate()->localStorage();
    ASSERT_TRUE(storage);
    // A name that was never stored gives null, not a variable with an empty value.
    EXPECT_EQ(storage->getLocalVariable(u"deletedReplayRowCount"), nullptr);

    storage->setLocalVariable(ZYRLocalVariable(u"deletedReplayRowCount", u"3"));
    EXPECT_EQ(column(u"select \"var_value\" from co_localstorage where \"var_name\"='deletedReplayRowCount'"),
              std::vector<std::u16string>{u"3"});
    storage->setLocalVariable(ZYRLocalVariable(u"deletedReplayRowCount", u"4"));
    // Read without a condition on the name, so a second row for the same variable would show up
    // here as well.
    EXPECT_EQ(column(u"select \"var_value\" from co_localstorage"), std::vector<std::u16string>{u"4"}) << "updated";

    // Behind the storage's back: an unchanged value is not written again, so the row keeps what it holds.
    exec(u"update co_localstorage set \"var_value\"='9'");
    storage->setLocalVariable(ZYRLocalVariable(u"deletedReplayRowCount", u"4"));
    EXPECT_EQ(column(u"select \"var_value\" from co_localstorage"), std::vector<std::u16string>{u"9"});
    // getLocalVariable() does not notice the 9 written by plain SQL; only
    // readLocalVariableFromDB() goes to the table.
    EXPECT_EQ(storage->getLocalVariable(u"deletedReplayRowCount")->varValue(), u"4") << "answered from the cache";
    EXPECT_EQ(storage->readLocalVariableFromDB(u"deletedReplayRowCount")->varValue(), u"9");

    // A failing write is the storage's error, and the cache keeps the value it had.
    exec(u"drop table co_localstorage");
    try {
        storage->setLocalVariable(ZYRLocalVariable(u"deletedReplayRowCount", u"5"));
        ADD_FAILURE() << "write to a missing table";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), ZYRLocalStorage::kErrLocalStorage);
    }
    // The cache takes a new value only after the write has succeeded. Had it taken the 5 first, a
    // later write of 5 would count as unchanged and be skipped.
    EXPECT_EQ(storage->getLocalVariable(u"deletedReplayRowCount")->varValue(), u"4");
    EXPECT_EQ(depth(), 0);
}

// The attributes are added in the order given, which becomes the column order of the index. The
// list may be empty; the index test uses that to provoke an error. The name is given without the
// table, which is added when the statement is built.
std::shared_ptr<ZYRIndexMetaData> indexOn(const ZYREntityMetaDataRBS& entity, const char16_t* name,
                                          std::initializer_list<const char16_t*> attributes, bool unique) {
    auto index = ZYRIndexMetaData::getInstance();
    index->setName(std::u16string(name));
    index->setUnique(unique);
    for (const char16_t* attribute : attributes)
        index->attributes()->add(entity.getAttribute(attribute));
    return index;
}

TEST_F(PackageDatabaseTest, ADuplicateIndexGives3206WithoutTouchingTheDatabase) {
    const auto customer = db_->entity(u"Customer");
    // With the flag set, the delegate trusts the declared list and does not read the file's
    // indexes, so the check can run without a database.
    customer->setIsLoadedFromDB(true);  // the declared index list stands for what the file would hold
    try {
        // The declared index is nameIdx, so the refusal of NAMEIDX shows that index names are
        // compared without regard to case.
        db_->delegate()->createIndex(indexOn(*customer, u"NAMEIDX", {u"name"}, false), customer);
        ADD_FAILURE() << "a second index of the name";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), ZYRDatabaseDelegate::kErrIndexName);
        EXPECT_EQ(error.reason(), u"attempt to create index with same name as the existing one.");
    }
    EXPECT_FALSE(db_->databaseExists()) << "not even the file was made";
    EXPECT_EQ(depth(), 0);
}

TEST_F(PackageDatabaseTest, IndexesAreCreatedListedAndDropped) {
    const auto customer = db_->entity(u"Customer");
    auto unique = indexOn(*customer, u"byIdAndName", {u"id", u"name"}, true);
    // In the database the index name is the table name, an underscore and the given name. Index
    // byIdAndName on test_1_0_customer becomes test_1_0_customer_byIdAndName, which keeps equal
    // names on different tables apart.
    EXPECT_EQ(platform::u8(ZYRDatabaseDelegate::createIndexStatement(*unique, *customer)),
              "create unique index \"test_1_0_customer_byIdAndName\" on \"test_1_0_customer\" (\"id\",\"name\")");
    EXPECT_EQ(platform::u8(ZYRDatabaseDelegate::dropIndexStatement(u"byIdAndName", *customer)),
              "drop index \"test_1_0_customer\".\"test_1_0_customer_byIdAndName\"");

    auto delegate = db_->delegate();
    // The first operation reads the indexes of the file: the declared one counts as existing.
    EXPECT_EQ(delegate->getIndexes(customer)->size(), 2) << "primary key and nameIdx";
    EXPECT_TRUE(customer->isLoadedFromDB());
    EXPECT_THROW(delegate->createIndex(indexOn(*customer, u"nameIdx", {u"name"}, false), customer),
                 ZYRPersistenceException);

    delegate->createIndex(unique, customer);
    // The list grows from 2 to 3 without a new read, as createIndex() also updates the metadata.
    EXPECT_EQ(delegate->getIndexes(customer)->size(), 3);
    // A fresh read of the file sees it too.
    customer->setIsLoadedFromDB(false);
    // The order matters: getIndexes() sees the cleared flag and reloads the list from the file,
    // and only then does getIndex() look for the name.
    EXPECT_TRUE(delegate->getIndexes(customer) && customer->getIndex(u"byIdAndName"));

    delegate->dropIndex(u"byIdAndName", customer);
    EXPECT_FALSE(customer->getIndex(u"byIdAndName"));
    try {
        // The first drop took the name out of the list, so this one is refused with the same code
        // as a duplicate creation but with another text.
        delegate->dropIndex(u"byIdAndName", customer);
        ADD_FAILURE() << "dropped twice";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), ZYRDatabaseDelegate::kErrIndexName);
        EXPECT_EQ(error.reason(), u"attempt to drop index that does not exist.");
    }
    // A name the engine refuses leaves the list as it was.
    customer->setIsLoadedFromDB(true);
    // An index without columns passes the name check, and its empty column list is then refused by
    // the engine.
    auto bad = indexOn(*customer, u"onNothing", {}, false);
    EXPECT_THROW(delegate->createIndex(bad, customer), ZYRPersistenceException);
    // The index joins the list only after its statement has succeeded; otherwise the metadata
    // would name an index that the file does not have.
    EXPECT_FALSE(customer->getIndex(u"onNothing"));
    EXPECT_EQ(depth(), 0);
}

TEST_F(PackageDatabaseTest, TheRegistryFindsDelegatesIgnoringCase) {
    auto delegate = db_->delegate();
    const auto customer = delegate->getDelegate(u"Customer");
    ASSERT_TRUE(customer);
    EXPECT_EQ(delegate->getDelegate(u"cUSTOMER"), customer);
    // A trailing asterisk is ignored in the lookup.
    EXPECT_EQ(delegate->getDelegate(u"customer*"), customer);
    EXPECT_EQ(delegate->getDelegate(u"Nobody"), nullptr);
    const auto count = delegate->classDelegates().size();
    // Adding a delegate that is already registered does nothing, even under a new name: the count
    // stays the same and the new name finds nothing.
    delegate->addDelegate(customer, u"Another");
    EXPECT_EQ(delegate->classDelegates().size(), count);
    EXPECT_EQ(delegate->getDelegate(u"Another"), nullptr);
}

TEST(CallbacksAndListeners, DefaultsAndTheListenerMap) {
    auto handler = ZYRDefaultCallbackHandler::getInstance();
    auto context = ZYRSynchronizationContext::getInstance();
    for (int32_t status : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}) {
        context->setStatus(status);
        EXPECT_EQ(handler->onSynchronize(nullptr, context), 1);
    }
    // The default handler raises the exception it is given again, with its type kept.
    EXPECT_THROW(handler->onMessageException(std::make_exception_ptr(ZYRPersistenceException(5, u"x"))),
                 ZYRPersistenceException);

    auto map = ZYRMessageListenerMap::getInstance();
    // A null listener can be stored, so containsKey() and not item() tells whether a name is
    // registered.
    map->add(u"Customer", nullptr);
    EXPECT_TRUE(map->containsKey(u"Customer"));
    EXPECT_EQ(map->item(u"Customer"), nullptr);
    EXPECT_EQ(map->keys()->size(), 1);
    map->remove(u"Customer");
    EXPECT_FALSE(map->containsKey(u"Customer"));

    struct Counting : ZYRSyncStatusListener {
        int calls = 0;
        void onGetSyncStatusChange(const std::shared_ptr<ZYRSyncStatusInfo>&) override { ++calls; }
    };
    auto user = std::make_shared<Counting>();
    // This listener passes status changes on to user, while the one made without arguments has
    // nobody to tell and accepts the change quietly. Two changes are sent in all, so user counts
    // one.
    auto listener = ZYRDefaultSyncStatusListener::getInstance(context, user);
    listener->onGetSyncStatusChange(std::make_shared<ZYRSyncStatusInfo>());
    ZYRDefaultSyncStatusListener::getInstance()->onGetSyncStatusChange(std::make_shared<ZYRSyncStatusInfo>());
    EXPECT_EQ(user->calls, 1);
    EXPECT_EQ(listener->syncContext(), context);
}

TEST(CallbacksAndListeners, ContextDescriptionsAndProgressRecords) {
    auto context = ZYRSynchronizationContext::getInstance();
    // The error code and message appear in the text only once they are set; a missing context is
    // always shown as (null).
    EXPECT_EQ(platform::u8(context->description()), "[status=0;context=(null)]");
    context->setStatus(5);
    context->setErrorCode(23300);
    context->setErrorMessage(u"failed");
    EXPECT_EQ(platform::u8(context->description()), "[status=5;context=(null);errorCode=23300;errorMessage=failed]");

    // The numbers differ from one another so that a mixed-up argument order would show: 100 must
    // come back as the received bytes and the last one, 6, as the sent updates. This constructor
    // leaves the error at 0 and without text.
    ZYRSyncStatusInfo info(ZYRSyncStatusInfo::SYNC_STATE_RECEIVING_DATA, u"Customer", 100, 50, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(info.state(), 9);
    EXPECT_EQ(info.receivedBytes(), 100);
    EXPECT_EQ(info.sentUpdates(), 6);
    EXPECT_EQ(info.error_code(), 0);
    EXPECT_FALSE(info.error_string());

    const auto error = ZYRSynchronizeException::forUnexpectedNull(u"groups");
    EXPECT_EQ(error.reason(), u"unexpected null value for 'groups'");
    EXPECT_EQ(error.name(), u"ZYRSynchronizeException");
}

}  // namespace
}  // namespace objectlayer

namespace objectlayer {
namespace {

// The trace level is global to the process, so a level left behind would change what later tests
// record. TearDown() also runs after a failed assertion.
class DelegateTraceTest : public PackageDatabaseTest {
  protected:
    void TearDown() override { ZYRCFSCTrace::setTraceLevel(saved_); }
    // Read while the fixture is being built, before the test body sets a level of its own.
    int32_t saved_ = ZYRCFSCTrace::getTraceLevel();
};

// Level 0 gives no record, level 1 a plain request and level 2 the detailed subclass. A caller
// therefore has to expect null.
TEST_F(DelegateTraceTest, RecordsFollowTheTraceLevel) {
    auto delegate = db_->delegate();
    ZYRCFSCTrace::setTraceLevel(0);
    EXPECT_EQ(
        delegate->allocInitialTraceRequest(u"synchronize", u"default", std::nullopt, nullptr, nullptr, false, false),
        nullptr);

    ZYRCFSCTrace::setTraceLevel(1);
    auto plain = delegate->allocInitialTraceRequest(u"beginSynchronizeForGroups", u"default", std::nullopt, nullptr,
                                                    nullptr, false, true);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(plain));
    // A plain request carries the two flags in its context, written as T or F.
    EXPECT_EQ(plain->context(), u"uploadOnly=F,async=T") << "no brackets without listener, context or JSON";
    EXPECT_EQ(plain->mboName(), u"TEST1_0");
    EXPECT_EQ(plain->syncGroup(), u"default");

    ZYRCFSCTrace::setTraceLevel(2);
    auto detail = std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(delegate->allocInitialTraceRequest(
        u"synchronize", std::nullopt, u"Listener", std::make_shared<platform::StringBox>(u"ctx"),
        std::make_shared<platform::StringBox>(u"{}"), true, true));
    ASSERT_TRUE(detail);
    // The detailed request puts listener, user context and JSON in its parameters. Its context
    // stays unset, although both flags were true.
    EXPECT_EQ(detail->parameters(), u"[listenerClass=Listener userContext=ctx json={}]");
    EXPECT_FALSE(detail->context());

    ZYRDatabaseDelegate::completeTraceRequest(*plain, std::make_shared<platform::StringBox>(u"done"), 9);
    // The given 9 is not used when there is a result: a result that is not a synchronisation
    // record counts as 1, and its text is appended to the context after a semicolon.
    EXPECT_EQ(plain->count(), 1);
    EXPECT_EQ(plain->context(), u"uploadOnly=F,async=T; done");
    EXPECT_TRUE(plain->endTime());
    auto sync = std::make_shared<ZYRCFSCTraceSync>();
    sync->setInsertRowsRecvd(1);
    sync->setUpdateRowsSent(2);
    sync->setDeleteRowsRecvd(4);
    ZYRDatabaseDelegate::completeTraceRequest(*detail, sync, 0);
    // For a synchronisation record the count is the sum of its row counters, received and sent: 1
    // + 2 + 4 = 7. The given 0 is ignored.
    EXPECT_EQ(detail->count(), 7);
    ZYRDatabaseDelegate::completeTraceRequest(*detail, nullptr, 5);
    // Without a result the given count is used. It replaces the earlier 7 and is not added to it.
    EXPECT_EQ(detail->count(), 5);
}

}  // namespace
}  // namespace objectlayer
