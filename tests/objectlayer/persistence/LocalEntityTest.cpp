/*
 * Checks how entity objects are written to and read from the test package's database: statement
 * texts, value binding, generated keys, transactions and call traces. A test typically builds an
 * object with make(), item() or customer(), calls create(), save(), update() or delete_() on it,
 * and then looks at the table with plain SQL through column(). The object's new, dirty and deleted
 * flags decide what a save writes, so they are checked along with the rows. Operations share the
 * package lock and the thread's connection, and the helpers that count lock holders, connections
 * and open statements show whether an operation gave them back, above all after a failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRTransactionIgnored.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"
#include "PersistenceTestSupport.h"

namespace objectlayer {
namespace {

using testpkg::TestEntity;
using testpkg::TestPackageDB;

// The helper objects are new and unsaved; nothing reaches the database until a test calls a
// writing method on them.
class LocalEntityTest : public ::testing::Test {
  protected:
    void SetUp() override { db_->delegate(); }

    std::shared_ptr<TestEntity> make(std::u16string_view entity) { return db_->newEntity(entity); }
    // The typed setters and getters take an attribute's number, not its name, and this looks the
    // number up in the metadata.
    int32_t id(std::u16string_view entity, std::u16string_view attribute) {
        return db_->entity(entity)->getAttribute(attribute)->ident();
    }
    // Sets the key and nothing else, so two items made with the same key collide when the second
    // one is created.
    std::shared_ptr<TestEntity> item(int64_t key) {
        auto object = make(u"ClientOnlyItem");
        object->setAttributeLong(id(u"ClientOnlyItem", u"id"), key);
        return object;
    }
    // Sets pending to false because that attribute is part of a customer's identity: update and
    // delete look for both id and pending.
    std::shared_ptr<TestEntity> customer(int64_t key, const char16_t* name) {
        auto object = make(u"Customer");
        object->setAttributeLong(id(u"Customer", u"id"), key);
        object->setAttributeNullableString(id(u"Customer", u"name"), std::u16string(name));
        object->setAttributeNullableBoolean(id(u"Customer", u"pending"), platform::NumberBox::fromBool(false));
        return object;
    }

    // The first column of every row, as text.
    std::vector<std::u16string> column(const std::u16string& sql) {
        return dbtest::firstColumn(db_->getConnectionWrapper(), sql);
    }
    // Changes the table behind the objects' backs: an object already in memory keeps its flags and
    // values and does not learn of it.
    void exec(const std::u16string& sql) {
        auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        wrapper->executeNonQuery(sql);
        ASSERT_TRUE(wrapper->commit());
        wrapper->releaseToPool();
    }
    // Sorting by id gives the names a fixed order, so tests can compare whole lists.
    std::vector<std::u16string> customerNames() {
        return column(u"select \"name\" from test_1_0_customer order by \"id\"");
    }

    // Threads holding the package lock, and connections handed out and not given back.
    int32_t lockHolders() { return std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock())->holderCount(); }
    int32_t connectionHolds() {
        return std::dynamic_pointer_cast<zyr_qk_db_DatabaseManagerImpl>(db_->manager())->registeredConnectionCount();
    }
    // Statements and result sets left open on the thread's connection.
    int openStatements() {
        // Asking needs a connection too, so it is given back before returning; otherwise the
        // question itself would add to connectionHolds().
        auto wrapper = db_->getConnectionWrapper();
        const int open = wrapper->getConnection()->CountOpenChildren();
        wrapper->releaseToPool();
        return open;
    }
    bool threadInTransaction() {
        // Sees the state of the calling thread's connection, so it must be called on the thread
        // whose transaction is meant.
        auto wrapper = db_->getConnectionWrapper();
        const bool open = wrapper->inTransaction();
        wrapper->releaseToPool();
        return open;
    }

    // The temporary home is built before the database object and removed after it, since members
    // are destroyed in reverse order.
    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
};

TEST_F(LocalEntityTest, TheStatementTextsOfAClass) {
    // The insert names all 18 columns, the large blob_ and memo included, with one placeholder
    // each.
    const auto entity = make(u"ClientOnlyItem");
    EXPECT_EQ(
        platform::u8(entity->getCreateSQL()),
        "insert into co_clientonlyitem(\"id\",\"flag\",\"text\",\"bytes\",\"letter\",\"tiny\",\"small\",\"count_\","
        "\"big\",\"whole\",\"amount\",\"ratio\",\"measure\",\"day_\",\"clock\",\"stamp\",\"blob_\",\"memo\") values "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The update sets 15 columns: the key moves to the where clause, and the two large columns are
    // left out, so an ordinary update does not touch their values.
    EXPECT_EQ(platform::u8(entity->getUpdateSQL()),
              "update co_clientonlyitem set \"flag\"=?,\"text\"=?,\"bytes\"=?,\"letter\"=?,\"tiny\"=?,\"small\"=?,"
              "\"count_\"=?,\"big\"=?,\"whole\"=?,\"amount\"=?,\"ratio\"=?,\"measure\"=?,\"day_\"=?,\"clock\"=?,"
              "\"stamp\"=? where \"id\"=?");
    EXPECT_EQ(platform::u8(entity->getDeleteSQL()), "delete from co_clientonlyitem where \"id\"=?");

    // With a "pending" attribute the row's pending copy is part of its identity.
    const auto replicated = make(u"Customer");
    EXPECT_EQ(platform::u8(replicated->getCreateSQL()),
              "insert into test_1_0_customer(\"id\",\"name\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") "
              "values (?,?,?,?,?,?,?,?)");
    // The pending flag is matched, not set, so an update cannot turn a row into its pending copy.
    EXPECT_EQ(platform::u8(replicated->getUpdateSQL()),
              "update test_1_0_customer set \"name\"=?,\"_pc\"=?,\"_rp\"=?,\"_rf\"=?,\"_rc\"=?,\"_ds\"=? where "
              "\"id\"=? and \"pending\"=?");
    EXPECT_EQ(platform::u8(replicated->getDeleteSQL()),
              "delete from test_1_0_customer where \"id\"=? and \"pending\"=?");
}

TEST_F(LocalEntityTest, StatementTextsAreBuiltOncePerClass) {
    const auto entity = make(u"PackageProperties");
    const std::u16string first = entity->getUpdateSQL();
    const auto value = db_->entity(u"PackageProperties")->getAttribute(u"value");
    // Changing the metadata after the first use tells the two methods apart:
    // generateUpdateStatement() builds from the current metadata, while getUpdateSQL() returns the
    // kept text, even for another object of the class.
    value->setColumn(std::u16string(u"renamed"));
    EXPECT_NE(entity->generateUpdateStatement(), first);
    EXPECT_EQ(make(u"PackageProperties")->getUpdateSQL(), first) << "kept from the first use";
    EXPECT_NE(make(u"KeyGenerator")->getUpdateSQL(), first) << "each class has its own";
    // Puts the column name back, so the metadata does not stay at odds with the table.
    value->setColumn(std::u16string(u"value"));
}

TEST_F(LocalEntityTest, EveryValueIsBoundInOrderAndReadBack) {
    const auto written = item(7);
    const auto& metadata = *db_->entity(u"ClientOnlyItem");
    // Converts each text by the attribute's type. Several values need the full width of their
    // column: 300 does not fit in 8 bits, -70000 not in 16 and 8000000000 not in 32. The fractions
    // -1.25, 0.5 and 3.25 are exact in binary, so comparing texts later meets no rounding.
    const auto set = [&](const char16_t* name, const char16_t* text) {
        written->setAttributeValueUsingString(std::u16string(text), *metadata.getAttribute(name));
    };
    set(u"flag", u"true");
    set(u"text", u"hello");
    set(u"bytes", u"AAEC");
    set(u"letter", u"z");
    set(u"tiny", u"-5");
    set(u"small", u"300");
    set(u"count", u"-70000");
    set(u"big", u"8000000000");
    set(u"whole", u"12345678901234");
    set(u"amount", u"-1.25");
    set(u"ratio", u"0.5");
    set(u"measure", u"3.25");
    set(u"day", u"2021-03-04");
    set(u"clock", u"13:14:15.016");
    set(u"stamp", u"2022-01-02 03:04:05.006");
    // A successful create clears both flags, so a later save() of the unchanged object would write
    // nothing.
    written->create();
    EXPECT_FALSE(written->isNew());
    EXPECT_FALSE(written->isDirty());

    auto wrapper = db_->getConnectionWrapper();
    // Selects the persistent attributes without the two large ones, the same set that the loop
    // below compares.
    auto statement = wrapper->prepareStatement(
        u"select \"id\",\"flag\",\"text\",\"bytes\",\"letter\",\"tiny\",\"small\",\"count_\",\"big\",\"whole\","
        u"\"amount\",\"ratio\",\"measure\",\"day_\",\"clock\",\"stamp\" from co_clientonlyitem");
    auto rows = statement->executeQuery();
    ASSERT_TRUE(rows->next());
    const auto read = make(u"ClientOnlyItem");
    // Without a name list, all the ordinary attributes are read from the current row, which is why
    // next() must come first. Reading a row also leaves the object neither new nor dirty.
    read->bindNames(nullptr, *rows);
    rows->close();
    statement->close();
    wrapper->releaseToPool();
    EXPECT_FALSE(read->isNew());
    EXPECT_FALSE(read->isDirty());
    for (int32_t i = 0; i < metadata.attributes()->size(); ++i) {
        const auto& attribute = *std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata.attributes()->item(i));
        // Skipped attributes have no column in the query above, so there is nothing to compare.
        if (!attribute.isPersistent() || attribute.isBigAttribute())
            continue;
        EXPECT_EQ(read->getAttributeValueToString(attribute), written->getAttributeValueToString(attribute))
            << platform::u8(attribute.name().value_or(u""));
    }
    EXPECT_EQ(column(u"select count(*) from co_clientonlyitem where \"memo\" is null and \"blob_\" is null"),
              std::vector<std::u16string>{u"1"})
        << "large values are bound NULL";

    // With names exactly those are read, in the given order.
    wrapper = db_->getConnectionWrapper();
    statement = wrapper->prepareStatement(u"select \"small\", \"text\" from co_clientonlyitem");
    rows = statement->executeQuery();
    ASSERT_TRUE(rows->next());
    // The list follows the column order of the select: small, then text.
    const auto names = ZYRStringList::getInstance();
    names->add(std::u16string(u"small"));
    names->add(std::u16string(u"text"));
    const auto some = make(u"ClientOnlyItem");
    some->bindNames(names, *rows);
    rows->close();
    statement->close();
    wrapper->releaseToPool();
    EXPECT_EQ(some->getAttributeNullableShort(id(u"ClientOnlyItem", u"small"))->description(), u"300");
    EXPECT_EQ(some->getAttributeNullableString(id(u"ClientOnlyItem", u"text")), u"hello");
    // The row holds -70000 here, yet the attribute stays null because its name was not in the
    // list.
    EXPECT_EQ(some->getAttributeNullableInt(id(u"ClientOnlyItem", u"count")), nullptr);
}

TEST_F(LocalEntityTest, UpdateAndDeleteMatchTheKeyAndThePendingCopy) {
    const auto a = customer(1, u"Ana");
    const auto b = customer(2, u"Bea");
    // The same call does two jobs: a new object is inserted, and a known but dirty one is updated,
    // as the second save of this object shows.
    a->save();
    b->save();
    a->setAttributeNullableString(id(u"Customer", u"name"), std::u16string(u"Alba"));
    EXPECT_TRUE(a->isDirty());
    a->save();
    EXPECT_EQ(customerNames(), (std::vector<std::u16string>{u"Alba", u"Bea"}));
    // The pending copy of a key is another row.
    a->setAttributeNullableBoolean(id(u"Customer", u"pending"), platform::NumberBox::fromBool(true));
    // Without this flag the save would be an update looking for id 1 with pending true, which
    // matches no row and fails. With it the save inserts a third row beside the first.
    a->setIsNew(true);
    a->save();
    EXPECT_EQ(customerNames().size(), 3u);
    // Deletes where id is 1 and pending is true, so the row with the same id and pending false
    // stays.
    a->delete_();
    EXPECT_TRUE(a->isDeleted());
    EXPECT_EQ(customerNames(), (std::vector<std::u16string>{u"Alba", u"Bea"}));
}

TEST_F(LocalEntityTest, AFailingRowStatementGivesEverythingBack) {
    item(1)->create();
    // Has the key of a row that already exists, so the insert fails in the database after the
    // lock, connection and statement were taken. That makes it a test of the cleanup.
    const auto duplicate = item(1);
    EXPECT_NE(errorCodeOf([&] { duplicate->create(); }), -1);
    EXPECT_TRUE(duplicate->isNew()) << "flags change only on success";
    EXPECT_TRUE(duplicate->isDirty());
    EXPECT_EQ(openStatements(), 0) << "the statement was closed";
    EXPECT_EQ(lockHolders(), 0);
    EXPECT_EQ(connectionHolds(), 0);
    EXPECT_FALSE(threadInTransaction()) << "the frame's own transaction was rolled back";
    // The connection is usable: the next write commits.
    item(2)->create();
    EXPECT_EQ(column(u"select \"id\" from co_clientonlyitem order by \"id\""),
              (std::vector<std::u16string>{u"1", u"2"}));

    // Inside the caller's transaction a failure leaves it open, for the caller to roll back.
    auto transaction = db_->beginTransaction();
    // The first insert of key 3 succeeds and the second fails on the duplicate. The failed
    // statement does not end the transaction, so the caller still decides about the first one.
    item(3)->create();
    EXPECT_NE(errorCodeOf([&] { item(3)->create(); }), -1);
    EXPECT_TRUE(threadInTransaction());
    // Takes back the successful insert of key 3 too, so only 1 and 2 remain, and ends the hold on
    // the lock and the connection.
    transaction->rollback();
    EXPECT_EQ(lockHolders(), 0);
    EXPECT_EQ(connectionHolds(), 0);
    EXPECT_EQ(column(u"select \"id\" from co_clientonlyitem order by \"id\""),
              (std::vector<std::u16string>{u"1", u"2"}));
}

TEST_F(LocalEntityTest, ARowDeletedMeanwhile) {
    const auto a = customer(1, u"Ana");
    a->save();
    // The object still counts as an existing row, so its next save is an update, and that update
    // finds nothing to change.
    exec(u"delete from test_1_0_customer");
    a->setAttributeNullableString(id(u"Customer", u"name"), std::u16string(u"Alba"));
    try {
        a->save();
        ADD_FAILURE() << "an update of a missing row";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 3201);
        EXPECT_EQ(error.message(), u"update affected no rows");
    }
    // The flag is cleared only by a successful write, so the change is not taken for saved.
    EXPECT_TRUE(a->isDirty());
    EXPECT_EQ(lockHolders(), 0);
    EXPECT_EQ(connectionHolds(), 0);
    // A delete of a missing row is no error.
    a->delete_();
    EXPECT_TRUE(a->isDeleted());
}

TEST_F(LocalEntityTest, ADeletedObjectIsSavedWithoutWriting) {
    const auto a = customer(1, u"Ana");
    a->save();
    a->delete_();
    EXPECT_TRUE(a->isDeleted());
    a->save();
    EXPECT_TRUE(customerNames().empty()) << "neither new nor dirty: nothing is written";
    // Setting a value makes the deleted object dirty but not new, so the save tries an update and
    // fails on the missing row. It does not insert the row again.
    a->setAttributeNullableString(id(u"Customer", u"name"), std::u16string(u"Alba"));
    EXPECT_EQ(errorCodeOf([&] { a->save(); }), 3201);
    EXPECT_TRUE(customerNames().empty());
}

TEST_F(LocalEntityTest, NewObjectsCannotBeUpdatedOrDeleted) {
    const auto a = customer(1, u"Ana");
    // An object that is still new has no row, so update and delete refuse it, each with its own
    // code. updateCore() makes the same check as update(), so calling it directly does not get
    // past it.
    EXPECT_EQ(errorCodeOf([&] { a->update(); }), 21020);
    EXPECT_EQ(errorCodeOf([&] { a->delete_(); }), 21021);
    EXPECT_EQ(errorCodeOf([&] { a->updateCore(); }), 21020);
    EXPECT_EQ(lockHolders(), 0);
}

TEST_F(LocalEntityTest, GeneratedKeys) {
    const auto& metadata = *db_->entity(u"ClientOnlyItem");
    // The two schemes differ in their source: under 2 the id comes from the key source set below,
    // under 3 the text becomes a string of 32 hexadecimal digits without separators.
    metadata.getAttribute(u"id")->setGeneratedScheme(2);
    metadata.getAttribute(u"text")->setGeneratedScheme(3);
    int64_t next = 4242;
    db_->delegate()->setKeySources(nullptr, [&next] { return next++; });

    const auto generated = make(u"ClientOnlyItem");
    // The missing values are filled in on the object itself during create, so they can be read
    // from it afterwards without a query.
    generated->create();
    EXPECT_EQ(generated->getAttributeLong(id(u"ClientOnlyItem", u"id")), 4242);
    const auto guid = generated->getAttributeNullableString(id(u"ClientOnlyItem", u"text"));
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->size(), 32u);
    EXPECT_EQ(guid->find_first_not_of(u"0123456789ABCDEFabcdef"), std::u16string::npos);

    // Values that are already set win over generated ones: the key stays 9 and the text stays
    // mine, although both attributes have a scheme.
    const auto given = item(9);
    given->setAttributeNullableString(id(u"ClientOnlyItem", u"text"), std::u16string(u"mine"));
    EXPECT_EQ(given->pkToString(), u"9");
    given->create();
    EXPECT_EQ(given->getAttributeNullableString(id(u"ClientOnlyItem", u"text")), u"mine");
    // The ids sort as numbers; sorted as text, 4242 would come before 9.
    EXPECT_EQ(column(u"select \"id\" from co_clientonlyitem order by \"id\""),
              (std::vector<std::u16string>{u"9", u"4242"}));

    // A compound key gives its values in key order.
    const auto key = make(u"KeyGenerator");
    key->setAttributeString(id(u"KeyGenerator", u"remoteId"), u"dev");
    key->setAttributeLong(id(u"KeyGenerator", u"batchId"), 3);
    EXPECT_EQ(key->pkToString(), u"{dev, 3}");
    // The form of the key depends on the class: a compound key comes as a list, here dev and then
    // 3, while a single key comes as the value itself. Code that takes a key must expect both.
    const auto values = std::dynamic_pointer_cast<ZYRObjectList>(key->i_pk());
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 2);
    EXPECT_EQ(values->item(0)->description(), u"dev");
    EXPECT_EQ(given->i_pk()->description(), u"9") << "a single key is its plain value";
}

TEST_F(LocalEntityTest, CallTraceRecordsByLevel) {
    // The trace level is shared by the whole program. The destructor sets it back to 0 even when a
    // failed ASSERT leaves the test early, so later tests run without records.
    struct LevelGuard {
        ~LevelGuard() { ZYRCFSCTrace::setTraceLevel(0); }
    } reset;
    const auto entity = make(u"ClientOnlyItem");
    const auto& metadata = *db_->entity(u"ClientOnlyItem");
    metadata.getAttribute(u"id")->setGeneratedScheme(2);
    // A constant source makes the assigned key predictable: whenever a key is drawn, it is 77.
    db_->delegate()->setKeySources(nullptr, [] { return int64_t{77}; });

    ZYRCFSCTrace::setTraceLevel(0);
    // At level 0 no record is made and the result is null, so callers must expect that.
    EXPECT_EQ(entity->allocInitialTraceRequest(u"create"), nullptr);
    ZYRCFSCTrace::setTraceLevel(1);
    // The object has no key yet, and the record has to show one, so making the record already
    // draws 77 for it. Tracing can therefore fix a new object's key before create() runs.
    const auto plain = entity->allocInitialTraceRequest(u"update");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(plain));
    EXPECT_EQ(plain->mboName(), u"ZYR_TESTClientOnlyItem");
    EXPECT_EQ(plain->key(), u"77") << "writing the key assigns it";
    // Finishing sets the end time at level 1 too, but the count stays 0; the detail record below
    // reaches 1.
    entity->finishTraceRequest(plain, u"fail in something");
    EXPECT_EQ(plain->count(), 0);
    EXPECT_TRUE(plain->endTime());

    ZYRCFSCTrace::setTraceLevel(2);
    const auto detail =
        std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(entity->allocInitialTraceRequest(u"create"));
    // The cast tells the two kinds of record apart: level 2 gives the detail request, which also
    // keeps whether the object was new.
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isNew());
    entity->finishTraceRequest(detail, u"success");
    EXPECT_EQ(detail->count(), 1);
    // The traced operations run the same with records on.
    entity->create();
    // The object above was created under key 77, so this one is a duplicate. The failure must come
    // out, and the lock must be free, with detail records switched on as well.
    EXPECT_NE(errorCodeOf([&] { item(77)->create(); }), -1);
    EXPECT_EQ(lockHolders(), 0);
}

TEST_F(LocalEntityTest, CloneAllCopiesValuesAndFlags) {
    const auto a = customer(4, u"Ana");
    // Saving first matters: the copy takes over the flags of a stored object, so it is neither new
    // nor dirty and saving it would not insert a second row.
    a->save();
    const auto copy = std::dynamic_pointer_cast<TestEntity>(a->cloneAll());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, a);
    EXPECT_FALSE(copy->isNew());
    EXPECT_FALSE(copy->isDirty());
    EXPECT_EQ(copy->getAttributeNullableString(id(u"Customer", u"name")), u"Ana");
}

// Needs no fixture, since these transactions work without a database.
TEST(LocalTransaction, EveryIgnoredTransactionIsANewOneThatHoldsNothing) {
    const auto a = ZYRTransactionIgnored::getInstance();
    const auto b = ZYRTransactionIgnored::getInstance();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->lock(), nullptr);
    // Returns the object itself, so the call can be chained.
    EXPECT_EQ(&a->finishInit(), a.get());
    // Ending it twice, and in both ways, is allowed because there is nothing to end.
    a->commit();
    a->rollback();
    EXPECT_EQ(a->lock(), nullptr);
}

TEST_F(LocalEntityTest, NestedTransactionsAreIgnoredAndTheOuterOneDecides) {
    auto outer = db_->beginTransaction();
    // The thread already has a transaction open, so this call hands out an ignored one and not a
    // second real one. Code can begin and commit its own without knowing whether a caller has done
    // so already.
    auto inner = db_->beginTransaction();
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRTransactionIgnored>(inner));
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYRTransactionIgnored>(outer));
    customer(1, u"Ana")->create();
    customer(2, u"Bea")->create();
    inner->commit();
    EXPECT_TRUE(threadInTransaction()) << "the ignored commit ends nothing";
    // Both rows were written after the inner transaction began, and its commit did not make them
    // permanent.
    outer->rollback();
    EXPECT_TRUE(customerNames().empty()) << "the outer rollback undoes the inner creates";
    EXPECT_EQ(lockHolders(), 0);
    EXPECT_EQ(connectionHolds(), 0);

    // Without a transaction a create commits on its own and leaves none open.
    customer(3, u"Cid")->create();
    EXPECT_FALSE(threadInTransaction());
    // Rolling back a later transaction does not remove Cid, which proves that the create had
    // already committed by itself.
    auto later = db_->beginTransaction();
    later->rollback();
    EXPECT_EQ(customerNames(), std::vector<std::u16string>{u"Cid"});
}

TEST_F(LocalEntityTest, AnotherThreadsCreateWaitsForTheCommit) {
    auto transaction = db_->beginTransaction();
    // Writing inside the open transaction keeps the package lock with this thread until the
    // commit.
    customer(1, u"Ana")->create();
    std::atomic<bool> created{false};
    // The lambda uses this test's locals by reference, so the thread has to be joined before they
    // go away.
    std::thread other([&] {
        customer(2, u"Bea")->create();
        created = true;
    });
    const auto lock = std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock());
    // Waits until the other thread really stands at the lock. Without this, the next check could
    // pass merely because that thread had not started yet.
    while (lock->waitingCount() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(created) << "the writer waits for the transaction";
    // Gives up the lock, which lets the other create go on; joining before the commit would wait
    // forever.
    transaction->commit();
    other.join();
    EXPECT_TRUE(created);
    EXPECT_EQ(customerNames(), (std::vector<std::u16string>{u"Ana", u"Bea"}));
}

}  // namespace
}  // namespace objectlayer
