// Large-attribute streams against a real package database: a table with a pending flag in its key, a long binary and
// a long string column with their length columns, and an owner that addresses its rows as an entity does.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_BigBinaryImpl.h"
#include "objectlayer/db/zyr_qk_db_BigDataUtil.h"
#include "objectlayer/db/zyr_qk_db_BigStringImpl.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"
#include "support/faultfile/FillingDiskFile.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

using Binary = std::vector<uint8_t>;

// The entity "Document" over "doc": key id, the pending flag, and the large attributes. `rawIsText` types the
// attribute "raw" (a long binary column) as a string, so a string handle reads bytes a binary handle wrote.
std::shared_ptr<ZYREntityMetaDataRBS> documentMetaData(bool withPending = true, bool rawIsText = false) {
    auto entity = ZYREntityMetaDataRBS::getInstance();
    entity->setName(std::u16string(u"Document"));
    entity->setTable(std::u16string(u"doc"));
    // Has to be in place before the first add() call, which appends key attributes to this list.
    entity->setKeyList(ZYRObjectList::getInstance());
    auto attributes = ZYRObjectList::getInstance();
    // Name and column are the same text, so the statements the tests compare show attribute names
    // as column names. A key attribute goes into both lists as one shared object.
    auto add = [&](const char16_t* name, int32_t type, bool key = false) {
        auto attribute = ZYRAttributeMetaDataRBS::getInstance();
        attribute->setName(std::u16string(name));
        attribute->setColumn(std::u16string(name));
        attribute->setDataType(ZYRDataType::forCode(type, !key));
        attribute->setIsKey(key);
        attributes->add(attribute);
        if (key)
            entity->keyList()->add(attribute);
    };
    add(u"id", ZYRDataType::LONG, true);
    // Added as an ordinary attribute although the table has it in its primary key. Its presence
    // alone decides whether the where clause gets the extra "pending" condition.
    if (withPending)
        add(u"pending", ZYRDataType::BOOLEAN);
    add(u"content", ZYRDataType::BIG_BINARY);
    add(u"notes", ZYRDataType::BIG_STRING);
    add(u"raw", rawIsText ? ZYRDataType::BIG_STRING : ZYRDataType::BIG_BINARY);
    entity->setAttributes(attributes);
    // Built from the same list, so lookups through the map and walks over the list reach the same
    // attribute objects.
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(attributes);
    entity->setAttributeMap(map);
    return entity;
}

// An owner with an id, addressing its rows as an entity does; becomePending() copies the downloaded row.
class Owner final : public ZYRBigDataOwner {
  public:
    Owner(std::shared_ptr<ZYRAbstractDBRBS> db, std::shared_ptr<ZYREntityMetaDataRBS> entity, int64_t id)
        : db_(std::move(db)), entity_(std::move(entity)), id_(id) {}

    std::shared_ptr<ZYREntityMetaDataRBS> bigDataMetaData() const override { return entity_; }
    bool isNew() const override { return isNew_; }
    bool pending() const override { return pending_; }
    // Binds the id whatever attribute is asked for, which is enough because "id" is the single key
    // attribute of this entity.
    void bindKeyValue(ZYRStatementWrapper& statement, int32_t index,
                      const ZYRAttributeMetaDataRBS& attribute) const override {
        statement.setLong(index, attribute.name().value_or(u""), id_);
    }
    // Counts downloaded and pending rows alike, so an owner whose pending row is missing still
    // passes here and fails later, when that row itself is addressed.
    void checkStored() override {
        if (dbtest::firstColumn(db_->getConnectionWrapper(),
                                u"select count(*) from doc where id = " + platform::u16(std::to_string(id_)))
                .at(0) == u"0")
            throw ZYRObjectNotFoundException(22400, std::nullopt);
    }
    // The copy takes content and notes with their lengths but not "raw". A second call for the
    // same id would collide with the primary key (id, pending), which is why the number of calls
    // is counted.
    void becomePending() override {
        auto cw = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        cw->executeNonQuery(u"insert into doc (id, pending, content, content_length, notes, notes_length) select id, 1, "
                            u"content, content_length, notes, notes_length from doc where pending = 0 and id = " +
                            platform::u16(std::to_string(id_)));
        cw->autoCommit();
        cw->releaseToPool();
        // Set after the insert, so an insert that throws leaves the owner in its downloaded state.
        pending_ = true;
        ++becamePending_;
    }

    // Public so that tests can put the owner in a state directly, even one the table does not
    // match.
    bool isNew_ = false;
    bool pending_ = false;
    int32_t becamePending_ = 0;

  private:
    std::shared_ptr<ZYRAbstractDBRBS> db_;
    std::shared_ptr<ZYREntityMetaDataRBS> entity_;
    int64_t id_;
};

// Each test gets a new fixture and with it its own package database holding one downloaded row, id
// 1. Most tests end by checking that no holder of the package lock is left.
class BigDataTest : public ::testing::Test {
  protected:
    // The key (id, pending) lets a downloaded row and its pending copy exist side by side. Length
    // -1 marks a null value: the first row starts with null content and null notes, so both
    // lengths are -1.
    void SetUp() override {
        exec(u"create table doc (id bigint not null, pending bit not null, content long binary, content_length "
             u"decimal(20,0), notes long varchar, notes_length decimal(20,0), raw long binary, raw_length "
             u"decimal(20,0), primary key (id, pending))");
        exec(u"create table doc_os (id bigint not null, pending bit not null, content long binary, notes long varchar, "
             u"primary key (id, pending))");
        exec(u"insert into doc (id, pending, content_length, notes_length) values (1, 0, -1, -1)");
    }

    void exec(const std::u16string& sql) {
        auto cw = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        cw->executeNonQuery(sql);
        // Returns from exec() alone on failure; the calling test records the failure but runs on.
        ASSERT_TRUE(cw->commit());
        cw->releaseToPool();
    }
    std::vector<std::u16string> column(const std::u16string& sql) {
        return dbtest::firstColumn(db_->getConnectionWrapper(), sql);
    }
    // Zero means every opening so far has given the package lock back; an open stream counts as
    // one.
    int32_t lockHolders() const {
        return std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock())->holderCount();
    }

    template <typename Handle>
    std::shared_ptr<Handle> bind(std::shared_ptr<Handle> handle, const std::shared_ptr<Owner>& owner,
                                 const char16_t* attribute, bool pending = false) {
        handle->setDbClass(db_);
        handle->setRbsMbo(owner);
        handle->setAttributeName(std::u16string(attribute));
        // Tells which of the two rows this handle addresses. It is separate from the owner's own
        // pending state, and tests set the two apart on purpose.
        handle->setBoolean(u"pending", pending);
        return handle;
    }
    std::shared_ptr<zyr_qk_db_BigBinaryImpl> binary(const std::shared_ptr<Owner>& owner,
                                                    const char16_t* attribute = u"content", bool pending = false) {
        return bind(zyr_qk_db_BigBinaryImpl::getInstance(), owner, attribute, pending);
    }
    std::shared_ptr<zyr_qk_db_BigStringImpl> text(const std::shared_ptr<Owner>& owner,
                                                  const char16_t* attribute = u"notes", bool pending = false) {
        return bind(zyr_qk_db_BigStringImpl::getInstance(), owner, attribute, pending);
    }
    // The default entity is built anew on each call, so a test that alters its metadata cannot
    // affect another owner.
    std::shared_ptr<Owner> owner(int64_t id = 1, std::shared_ptr<ZYREntityMetaDataRBS> entity = documentMetaData()) {
        return std::make_shared<Owner>(db_, std::move(entity), id);
    }

    // Declared before the database, so it is set up first and torn down last, after the package
    // has been closed.
    testing::TempHome home_;
    std::shared_ptr<testpkg::TestPackageDB> db_ = testpkg::TestPackageDB::create();
};

// Turns the outcome of a call into a number: the error code of the exception, or 0 if nothing was
// thrown. Exceptions of other types pass through and fail the test.
template <typename F>
int32_t codeOf(F&& f, int32_t* causeCode = nullptr) {
    try {
        f();
    } catch (const ZYRBaseException& e) {
        // Written only when the call throws. A caller that starts with -1 can therefore tell "no
        // exception" (-1) from "no cause" (0).
        if (causeCode != nullptr) {
            *causeCode = 0;
            // An exception_ptr cannot be inspected directly, so the cause is thrown again to read
            // its code.
            try {
                if (e.cause())
                    std::rethrow_exception(e.cause());
            } catch (const ZYRBaseException& cause) {
                *causeCode = cause.errorCode();
            }
        }
        return e.errorCode();
    }
    return 0;
}

// Compares whole statement texts, spacing included. The order of the question marks matters: the
// key values are bound first and the pending flag after them.
TEST_F(BigDataTest, StatementTextsAddressTheOwnersRowByKeyAndPendingFlag) {
    const auto entity = documentMetaData();
    // The name is given as "Content" but the statement carries the column's own spelling, so the
    // lookup does not depend on case.
    EXPECT_EQ(zyr_qk_db_BigDataUtil::constructReadQuery(true, *entity, u"Content", true),
              u"select content_length from doc where \"id\"=? and \"pending\"=?");
    EXPECT_EQ(zyr_qk_db_BigDataUtil::constructReadQuery(false, *entity, u"notes", false),
              u"select notes from doc_os  where \"id\"=? and \"pending\"=?");
    EXPECT_EQ(zyr_qk_db_BigDataUtil::constructUpdateQuery(true, u"-1", *entity, u"notes"),
              u"update doc set \"notes_length\"=-1 where \"id\"=? and \"pending\"=?");
    // Without a pending attribute the owner has a single row, addressed by its key alone.
    EXPECT_EQ(zyr_qk_db_BigDataUtil::whereClause(*documentMetaData(false)), u" where \"id\"=?");
}

TEST_F(BigDataTest, AnUnsavedOwnerIsRefusedBeforeAnyLockIsTaken) {
    auto unsaved = owner();
    unsaved->isNew_ = true;
    // Another thread holds the write lock: a check that took the lock first would wait for it.
    std::promise<void> held, done;
    std::thread holder([&] {
        // Taken and released in this same thread; the test thread only signals when to let go.
        db_->dblock()->writeLock();
        held.set_value();
        done.get_future().wait();
        db_->dblock()->unlock();
    });
    // Without this wait the handles could run before the lock is taken, and the test would pass
    // without proving anything.
    held.get_future().wait();
    // Runs in its own thread so that a blocked check shows up as a timeout instead of hanging the
    // test.
    auto result = std::async(std::launch::async, [&] {
        return std::vector<int32_t>{codeOf([&] { (void)binary(unsaved)->length(); }),
                                    codeOf([&] { binary(unsaved)->openForRead(); }),
                                    codeOf([&] { (void)binary(unsaved)->isNull(); })};
    });
    const bool answered = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Released and joined before the ASSERT below. If the check did block, leaving early would
    // destroy a joinable thread, which ends the process, and the future's destructor would wait
    // for a task still stuck on the lock.
    done.set_value();
    holder.join();
    ASSERT_TRUE(answered) << "the binding check waited for the package lock";
    EXPECT_EQ(result.get(), (std::vector<int32_t>{22600, 22600, 22600}));
    // Writing and the string stream refuse a new owner with 3005 first.
    EXPECT_EQ(codeOf([&] { binary(unsaved)->openForWrite(0); }), 3005);
    EXPECT_EQ(codeOf([&] { text(unsaved)->openForRead(); }), 3005);
    // A bound handle whose owner's row is gone gets the owner's own lookup failure.
    auto gone = owner(7);
    // This owner counts as saved, so the binding check passes; checkStored() then finds no row
    // with id 7 and its 22400 comes through unwrapped.
    EXPECT_EQ(codeOf([&] { (void)binary(gone)->length(); }), 22400);
    EXPECT_EQ(lockHolders(), 0);
}

// Reading and updating the length both fail with 3034; only the cause tells them apart, 3033 for a
// select that finds no row and 3201 for the update.
TEST_F(BigDataTest, AMissingRowGivesTheLengthFailureCausedByTheMissingRecord) {
    auto pendingOwner = owner();
    // The owner's id exists as a downloaded row, so just the pending row is missing.
    pendingOwner->pending_ = true;  // no pending row exists
    int32_t cause = -1;
    EXPECT_EQ(codeOf([&] { (void)binary(pendingOwner, u"content", true)->length(); }, &cause), 3034);
    EXPECT_EQ(cause, 3033);
    EXPECT_EQ(codeOf([&] { zyr_qk_db_BigDataUtil::updateLengthDB(*binary(pendingOwner, u"content", true), 3); },
                     &cause),
              3034);
    EXPECT_EQ(cause, 3201);
    EXPECT_EQ(lockHolders(), 0);
}

TEST_F(BigDataTest, BlockWritesAddUpAndReadBack) {
    auto document = owner();
    auto handle = binary(document);
    handle->openForWrite(0);
    handle->write(Binary{1, 2, 3});
    // Starts with a zero byte to show that content is counted by length and not ended by a zero: 3
    // + 4 = 7 bytes.
    handle->write(Binary{0, 5, 6, 7});
    // Length and position already include the blocks written in this opening, before close() has
    // stored anything for other readers.
    EXPECT_EQ(handle->length(), 7);
    EXPECT_EQ(handle->position(), 7);
    EXPECT_EQ(lockHolders(), 1);
    // Closing stores the length in its column and releases the lock; the checks after it rely on
    // both.
    handle->close();
    EXPECT_EQ(lockHolders(), 0);
    EXPECT_EQ(column(u"select content_length from doc"), std::vector<std::u16string>{u"7"});
    EXPECT_EQ(handle->length(), 7);
    EXPECT_EQ(handle->value(), (Binary{1, 2, 3, 0, 5, 6, 7}));

    // Single bytes, the end and seeking.
    handle->openForRead();
    EXPECT_EQ(handle->readByte(), 1);
    // Positions count from zero, so 6 is the last of the seven bytes. Reading it leaves the
    // position at 7, and reading at the end returns -1 without moving it.
    handle->seek(6);
    EXPECT_EQ(handle->readByte(), 7);
    EXPECT_EQ(handle->readByte(), -1);
    EXPECT_EQ(handle->position(), 7);
    handle->seek(1);  // backwards: reopened
    EXPECT_EQ(handle->read(2), (Binary{2, 3}));
    // A target beyond the end stops at the end, position 7, and is no error; a block read from
    // there gives nothing rather than an empty block.
    handle->seek(100);
    EXPECT_EQ(handle->position(), 7);
    EXPECT_EQ(handle->read(5), std::nullopt);
    // A handle opened for reading refuses to write with the same code that a second close() gets,
    // 21056.
    EXPECT_EQ(codeOf([&] { handle->write(Binary{1}); }), 21056);
    handle->close();
    EXPECT_EQ(codeOf([&] { handle->close(); }), 21056);
    EXPECT_EQ(lockHolders(), 0);
}

// Stores a value first, so that the null really replaces content and the -1 is not just what SetUp
// inserted.
TEST_F(BigDataTest, SettingNoneStoresNullAndLengthMinusOne) {
    auto document = owner();
    auto handle = binary(document);
    handle->setValue(Binary{9, 9});
    EXPECT_FALSE(handle->isNull());
    handle->setValue(std::nullopt);
    EXPECT_EQ(column(u"select content_length from doc"), std::vector<std::u16string>{u"-1"});
    EXPECT_TRUE(handle->isNull());
    EXPECT_EQ(handle->length(), -1);
    // With null stored, position and opening fail with 22400 on the binary handle, while the
    // string handle's opening fails with 3000. A caller that handles both kinds has to know both
    // codes.
    EXPECT_EQ(codeOf([&] { (void)handle->position(); }), 22400);
    EXPECT_EQ(codeOf([&] { handle->openForRead(); }), 22400);
    EXPECT_EQ(handle->value(), std::nullopt) << "value() logs the failure and gives nothing";

    auto notes = text(document);
    notes->setValue(std::nullopt);
    EXPECT_EQ(notes->length(), -1);
    EXPECT_EQ(codeOf([&] { notes->openForRead(); }), 3000);
    EXPECT_EQ(lockHolders(), 0);
}

// setValue() closes its stream, and that close must leave the commit to a surrounding transaction.
// If it committed by itself, the rollback could not bring back the single byte stored first.
TEST_F(BigDataTest, CloseCommitsOnlyOutsideAPackageTransaction) {
    auto document = owner();
    auto handle = binary(document);
    handle->setValue(Binary{1});
    {
        auto transaction = db_->beginTransaction();
        handle->setValue(Binary{2, 2});
        transaction->rollback();
    }
    EXPECT_EQ(handle->value(), Binary{1}) << "the write went with the transaction";
    // The length is rolled back together with the content: 1 again, not 2.
    EXPECT_EQ(column(u"select content_length from doc"), std::vector<std::u16string>{u"1"});
    {
        auto transaction = db_->beginTransaction();
        handle->setValue(Binary{3, 3, 3});
        transaction->commit();
    }
    // Another thread's connection sees what was committed.
    std::vector<std::u16string> seen;
    // Joined at once, so the result is complete before it is compared.
    std::thread([&] { seen = column(u"select content_length from doc"); }).join();
    EXPECT_EQ(seen, std::vector<std::u16string>{u"3"});
    EXPECT_EQ(lockHolders(), 0);
}

// The package files on a disk that fills: once full, every page write and growth fails with ENOSPC.
std::atomic<bool> gBigDataDiskFull{false};

// Installed before the fixture's database opens its file, taken away after it is gone.
struct FillingDisk {
    FillingDisk() {
        // The flag is global and outlives a test, so it is cleared both here and in the
        // destructor.
        gBigDataDiskFull = false;
        cvDbSetTestFileWrapper(fillingDiskWrapper(gBigDataDiskFull));
    }
    ~FillingDisk() {
        cvDbSetTestFileWrapper(nullptr);
        gBigDataDiskFull = false;
    }
};

// The order of the bases matters: they are constructed left to right, and the database opens as a
// member of the second one. Swapped, it would open its file before the wrapper is installed; SetUp
// would be too late for the same reason.
class BigDataOnAFillingDiskTest : public FillingDisk, public BigDataTest {};

// A value whose storing fails at its close for want of room says so, with the system's reason, so that the
// screens can tell the rep that the device has no room left.
TEST_F(BigDataOnAFillingDiskTest, AFailedCloseGivesTheReasonOfItsCause) {
    auto document = owner();
    // Both kinds of value go through the same failure in one database, which also shows that the
    // first failure does not block the second attempt.
    for (const bool isText : {true, false}) {
        // Full only while the value is being stored; it is cleared before the checks so that the
        // final query works on a normal disk.
        gBigDataDiskFull = true;
        std::string said;
        int32_t code = 0;
        try {
            if (isText)
                text(document)->setValue(std::u16string(u"Cierra en agosto."));
            else
                binary(document)->setValue(Binary{1, 2, 3});
        } catch (const ZYRBaseException& e) {
            said = e.what();
            code = e.errorCode();
        }
        gBigDataDiskFull = false;
        // If nothing was thrown the code is still 0, so a store that wrongly succeeds fails here
        // too.
        EXPECT_EQ(code, 3223) << said;
        EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
        EXPECT_EQ(lockHolders(), 0);
    }
    EXPECT_EQ(column(u"select notes_length from doc"), std::vector<std::u16string>{u"-1"}) << "nothing was stored";
}

// An opening that fails part-way has to undo itself: the caller gets no open stream and so cannot
// close it to release the lock.
TEST_F(BigDataTest, AFailedOpeningGivesTheLockBack) {
    auto pendingOwner = owner();
    pendingOwner->pending_ = true;  // the pending row is missing: the cursor finds no row
    auto handle = binary(pendingOwner, u"content", true);
    EXPECT_EQ(codeOf([&] { handle->openForWrite(0); }), 3221);
    EXPECT_FALSE(handle->isOpen());
    EXPECT_EQ(lockHolders(), 0);
    // Refused because the stream did not open, so callers must not close after a failed opening.
    EXPECT_EQ(codeOf([&] { handle->close(); }), 21056);
    // The same handle works once the row exists.
    pendingOwner->pending_ = false;
    // The owner and the handle each hold their own pending flag; both go back to the downloaded
    // row before the retry.
    handle->setBoolean(u"pending", false);
    handle->setValue(Binary{4});
    EXPECT_EQ(handle->value(), Binary{4});
    EXPECT_EQ(lockHolders(), 0);
}

// The package file whose page reads fail (EIO), as a failing disk's do, once the given number of reads succeeded
// (negative: never).
std::atomic<int> gBigDataReadsLeft{-1};

class FailingReadsFile final : public CVForwardingDbFile {
  public:
    using CVForwardingDbFile::CVForwardingDbFile;
    // The counter says how many more reads succeed. With 2, the first read takes it to 1, the
    // second to 0, and the third fails, as do all later ones until the counter is set again. A
    // negative value skips the countdown and forwards each read.
    bool ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) override {
        int left = gBigDataReadsLeft.load();
        // The body is empty because a failed exchange reloads the current count into `left`. After
        // a successful one `left` still holds the old, positive value, so that read is forwarded.
        while (left > 0 && !gBigDataReadsLeft.compare_exchange_weak(left, left - 1)) {
        }
        if (left != 0)
            return inner()->ReadPage(physical, buffer, fromMirror);
        // The real file is not asked, so the error is reported here; this is where the
        // "Input/output error" text the test looks for comes from.
        cvReportFileError(kCVStorageRead, EIO, cvPhysicalOffset(physical, PageSize()), PageSize());
        return false;
    }
};

struct FailingReads {
    FailingReads() {
        // Starts at "never fail", so that creating the database and its tables works; a test sets
        // a count just around the call it examines.
        gBigDataReadsLeft = -1;
        cvDbSetTestFileWrapper(
            [](std::unique_ptr<CVDbFile> file) { return std::make_unique<FailingReadsFile>(std::move(file)); });
    }
    ~FailingReads() {
        cvDbSetTestFileWrapper(nullptr);
        gBigDataReadsLeft = -1;
    }
};

// As with the filling disk, the wrapper has to be the first base so that it is installed before
// the database opens its file.
class BigDataOnAFailingDiskTest : public FailingReads, public BigDataTest {};

// A stream opened while the package file's reads fail, at each read in turn from a connection with nothing cached
// until one opens: each failed opening raises the engine's reason and gives the package lock and its connection
// back, so that the next read or write of the package does not wait for good.
TEST_F(BigDataOnAFailingDiskTest, AnOpeningThatCannotReadGivesTheLockBack) {
    auto document = owner();
    // Stored while reads still work, so that there is a value to open and to compare at the end.
    binary(document)->setValue(Binary{1, 2, 3});
    for (const bool forWrite : {false, true}) {
        SCOPED_TRACE(forWrite ? "open for write" : "open for read");
        bool opened = false;
        // Each round lets one more read succeed, so the failure moves step by step through the
        // opening. The limit of 100 only keeps the loop finite; if no round opens, the check after
        // the loop fails.
        for (int reads = 0; reads < 100 && !opened; ++reads) {
            SCOPED_TRACE("reads before the failure: " + std::to_string(reads));
            db_->closeConnection();  // opened again with nothing cached
            auto handle = binary(document);
            // Set as the last step before opening, so the allowed reads are not used up by
            // reconnecting or by binding the handle.
            gBigDataReadsLeft = reads;
            try {
                if (forWrite)
                    handle->openForWrite(0);
                else
                    handle->openForRead();
                opened = true;
            } catch (const ZYRBaseException& e) {
                EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
                EXPECT_FALSE(handle->isOpen());
            }
            // Reads work again before the close and before the next round reconnects.
            gBigDataReadsLeft = -1;
            // Only a handle that opened may be closed; on the others close() would throw.
            if (opened)
                handle->close();
            EXPECT_EQ(lockHolders(), 0);
        }
        EXPECT_TRUE(opened);
    }
    // The successful opening for write was closed without writing anything, and the stored bytes
    // are still there.
    EXPECT_EQ(binary(document)->value(), (Binary{1, 2, 3}));
}

// The handle addresses the pending row while the owner is still a downloaded one. With
// "allow_pending_state" set, the write first has the owner copy its row, then stores into the
// copy.
TEST_F(BigDataTest, WritingADownloadedOwnerMakesItPendingWhenAllowed) {
    auto downloaded = owner();
    auto handle = binary(downloaded, u"content", true);
    handle->setBoolean(u"allow_pending_state", true);
    handle->setValue(Binary{8, 8});
    EXPECT_EQ(downloaded->becamePending_, 1);
    // Sorted by the flag, the downloaded row comes first and keeps its -1; the new length 2 is in
    // the pending copy alone.
    EXPECT_EQ(column(u"select content_length from doc order by pending"), (std::vector<std::u16string>{u"-1", u"2"}));
    handle->setValue(Binary{9});
    EXPECT_EQ(downloaded->becamePending_, 1) << "already pending";
    // The downloaded row is still addressed with "pending" false.
    EXPECT_TRUE(binary(downloaded, u"content", false)->isNull());
}

// Length and position count UTF-16 units, whereas the column is read back as UTF-8 bytes, so the
// two differ as soon as a text is not plain ASCII.
TEST_F(BigDataTest, StringsCountUnitsAndRoundTripAcrossTheReadBuffer) {
    auto document = owner();
    auto notes = text(document);
    notes->openForWrite(0);
    notes->write(std::u16string(u"abc"));
    notes->write(std::u16string(u"de"));
    EXPECT_EQ(notes->length(), 5);
    EXPECT_EQ(notes->position(), 5);
    // A missing text cannot be written into an open stream, but the refusal leaves the stream
    // usable: the close after it still stores "abcde".
    EXPECT_EQ(codeOf([&] { notes->write(std::nullopt); }), 3221);
    notes->close();
    EXPECT_EQ(notes->value(), u"abcde");

    // 999 ASCII bytes put the two bytes of the first "ñ" on both sides of the 1000-byte piece.
    std::u16string longText(999, u'x');
    for (int i = 0; i < 700; ++i)
        longText += u"ñ€";
    // The emoji is a surrogate pair, two units but four bytes. In all the text has 999 + 1400 + 2
    // + 4 = 2405 units and 999 + 3500 + 4 + 4 = 4507 bytes, so a length counted in bytes would not
    // match.
    longText += u"\U0001F600 end";
    notes->setValue(longText);
    EXPECT_EQ(notes->length(), static_cast<int64_t>(longText.size()));
    EXPECT_EQ(notes->value(), longText);

    notes->openForRead();
    EXPECT_EQ(notes->read(0), std::nullopt);
    // Seeking counts units too: 999 skips the run of "x" and lands on the first "ñ", 0xF1. The
    // three units after it are "€ñ€".
    notes->seek(999);
    EXPECT_EQ(notes->readChar(), 0xF1);
    EXPECT_EQ(notes->read(3), u"€ñ€");
    notes->close();

    notes->setValue(std::u16string());
    EXPECT_EQ(notes->value(), std::nullopt) << "an empty text reads as nothing";
    EXPECT_EQ(lockHolders(), 0);
}

TEST_F(BigDataTest, MalformedUtf8IsRefused) {
    struct Case {
        Binary bytes;
        const char* why;
    };
    // Some rows by their numbers: C0 80 would decode to 0, which has a one-byte form; after ED the
    // second byte must lie in 80 to 9F, and 41 does not; F4 90 80 80 would give 0x110000, one
    // above the last code point; C3 announces a second byte that is missing.
    const Case cases[] = {
        {{0xC0, 0x80}, "overlong zero"},
        {{0xE0, 0x80, 0x80}, "overlong three-byte form"},
        {{0xED, 0x41}, "continuation byte out of range"},
        {{0xF4, 0x90, 0x80, 0x80}, "above U+10FFFF"},
        {{0xEF, 0xBF, 0xBE}, "U+FFFE"},
        {{0x80}, "a lone continuation byte"},
        {{0xC3}, "the data ends inside a character"},
    };
    // Two owners of the same row, differing only in how "raw" is typed: one stores bytes
    // unchecked, the other reads them as text.
    auto bytesOwner = owner();
    auto textOwner = owner(1, documentMetaData(true, true));
    for (const Case& c : cases) {
        binary(bytesOwner, u"raw")->setValue(c.bytes);
        // The binary handle stored the number of bytes, from 1 to 4 here; a fixed count makes each
        // row's reader ask for the same amount.
        exec(u"update doc set raw_length = 2");  // characters the reader expects
        auto reader = text(textOwner, u"raw");
        reader->openForRead();
        int32_t cause = 0;
        // The failure is wrapped in an exception of the same code, so both the outer code and its
        // cause are 3220.
        EXPECT_EQ(codeOf([&] { (void)reader->read(2); }, &cause), 3220) << c.why;
        EXPECT_EQ(cause, 3220) << c.why;
        // A failed read leaves the stream open and the lock held, unlike a failed opening, so the
        // reader still has to be closed.
        reader->close();
    }
    EXPECT_EQ(lockHolders(), 0);
}

}  // namespace
}  // namespace objectlayer
