// Large attributes of a replicated entity on the test package's database file: the handles the entity makes, the
// stream contract as the entity uses it, the buffered writer, and the copies between files and values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYRBigDataFiles.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/persistence/ZYRStreamWriter.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"
#include "PersistenceTestSupport.h"

namespace objectlayer {
namespace large_attribute_test {

using testpkg::TestPackageDB;

// Each test gets its own database object and one Order row, loaded into order_ as a replicated
// entity. The tests reach its two large attributes through notes() and photo(), and use
// lockHolders() to see that closed streams left no lock behind.
class LargeAttributeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The second source counts nextLocalId_ up before returning it, so the first id it hands
        // out is 101, clear of the row's id 1.
        db_->delegate()->setKeySources([] { return int64_t{0}; }, [this] { return ++nextLocalId_; });
        // The row goes in by plain SQL, past the entity classes, with pending 0 and both lengths
        // -1. In that state the first test expects the notes handle to be null.
        exec(u"insert into test_1_0_order (\"id\",\"customer\",\"pending\",\"_pc\",\"_ds\",\"_rc\",\"_rp\",\"_rf\","
             u"\"notes_length\",\"photo_length\") values (1,'Ana',0,'N',0,0,0,0,-1,-1)");
        const auto delegate = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(db_->entity(u"Order")->delegate());
        // A fatal assertion in SetUp keeps the test body from running, so the tests can use order_
        // without checking it again.
        ASSERT_TRUE(delegate);
        order_ = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(
            delegate->findEntityWithKey(platform::NumberBox::fromInt64(1)));
        ASSERT_TRUE(order_);
        dir_ = home_.path();
    }
    // Runs a statement in a transaction of its own. The insert of SetUp goes through executeDelete
    // as well, and the statement is closed before the commit.
    void exec(const std::u16string& sql) {
        const auto connection = db_->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        const auto statement = connection->prepareStatement(sql);
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
    }
    // The cast gives null when the entity has no handle or one of another type, so a test asserts
    // the result before using it.
    std::shared_ptr<ZYRBigString> notes() {
        return std::dynamic_pointer_cast<ZYRBigString>(
            order_->getAttributeLargeObject(db_->entity(u"Order")->getAttribute(u"notes")->ident(), true));
    }
    std::shared_ptr<ZYRBigBinary> photo() {
        return std::dynamic_pointer_cast<ZYRBigBinary>(
            order_->getAttributeLargeObject(db_->entity(u"Order")->getAttribute(u"photo")->ident(), true));
    }
    // The stream is a temporary that ends with its statement, so the file is complete and closed
    // before the path is returned. Binary mode keeps the bytes as given.
    std::string file(const char* name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A file that cannot be opened reads as an empty string, so this cannot tell a missing file
    // from an empty one; the test for "no file" asks the file system instead.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int32_t lockHolders() { return std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock())->holderCount(); }

    // Members are built in this order and destroyed in reverse, so the temporary home exists
    // before the database object and outlives it.
    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
    std::shared_ptr<ZYRAbstractEntityRBS> order_;
    std::filesystem::path dir_;
    int64_t nextLocalId_ = 100;
};

TEST_F(LargeAttributeTest, TheEntitysHandlesAndTheStreamContract) {
    const auto handle = notes();
    ASSERT_TRUE(handle);
    EXPECT_EQ(notes(), handle) << "made once and kept";
    EXPECT_EQ(db_->newReplicated(u"Order")->getAttributeLargeObject(
                  db_->entity(u"Order")->getAttribute(u"notes")->ident(), true),
              nullptr)
        << "a new object has no row to stream from";
    EXPECT_TRUE(handle->isNull());

    handle->setValue(std::u16string(u"hola mundo"));
    EXPECT_TRUE(order_->pending()) << "writing a downloaded object's value makes it pending first";
    EXPECT_EQ(order_->pendingChange(), u'U');
    EXPECT_EQ(handle->value(), u"hola mundo");

    // The value has 10 characters: the first read takes 4, the second asks for 100 and gets the 6
    // that remain, and the third finds the end, which is nullopt and not an empty string.
    handle->openForRead();
    EXPECT_EQ(handle->read(4), u"hola");
    EXPECT_EQ(handle->read(100), u" mundo") << "never past the end";
    EXPECT_EQ(handle->read(1), std::nullopt);
    // The stream stands at 10, so this goes backwards; the next read gives the characters at 2 and
    // 3.
    handle->seek(2);
    EXPECT_EQ(handle->read(2), u"la") << "seeking back reopens at the start";
    EXPECT_EQ(errorCodeOf([&] { handle->value(); }), 3007) << "the whole value while a stream is open";
    handle->close();
    // Once the stream is closed, a read and a second close fail with the same code.
    EXPECT_EQ(errorCodeOf([&] { handle->read(1); }), 21056);
    EXPECT_EQ(errorCodeOf([&] { handle->close(); }), 21056);
    EXPECT_EQ(lockHolders(), 0);
}

TEST_F(LargeAttributeTest, TheWriterHandsOverPiecesOfAtLeast16384Characters) {
    const auto handle = notes();
    handle->openForWrite(10);
    ZYRStreamWriter writer;
    writer.setBigInput(handle);
    // 10000 characters are below the 16384 limit, so nothing reaches the handle yet and its
    // position stays 0.
    writer.write(std::u16string(10000, u'a'));
    EXPECT_EQ(writer.sb().size(), 10000u) << "kept until the buffer is full enough";
    EXPECT_EQ(handle->position(), 0);
    writer.write(std::u16string(10000, u'b'));
    EXPECT_TRUE(writer.sb().empty());
    EXPECT_EQ(handle->position(), 20000) << "one piece of 20000 at the second write";
    // Three characters stay below the limit again, so it takes the flush to bring the handle from
    // 20000 to 20003.
    writer.write(u"end");
    writer.flush();
    writer.flush();  // an empty piece
    handle->close();
    EXPECT_EQ(handle->length(), 20003) << "a declared length of 10 does not limit the writes";
    const auto value = handle->value();
    ASSERT_TRUE(value);
    // Index 19998 leaves five characters, the last two of the second piece and the flushed end,
    // which shows that the pieces join without a gap.
    EXPECT_EQ(value->substr(19998), u"bbend");
}

TEST_F(LargeAttributeTest, FilesInAndOut) {
    // The 64000th byte is the first of a two-byte character: it moves to the next piece whole.
    const std::string text = std::string(63999, 'a') + "\xc3\xa9" + "xyz";
    // The text has 63999 + 2 + 3 = 64004 bytes but 64003 characters, and the length counts
    // characters.
    const auto handle = notes();
    ZYRBigDataFiles::copyFromFile(*handle, file("in.txt", text));
    EXPECT_EQ(handle->length(), 64003);
    EXPECT_EQ(platform::u8(*handle->value()), text);
    const std::string out = (dir_ / "out.txt").string();
    ZYRBigDataFiles::copyToFile(*handle, out);
    EXPECT_EQ(contents(out), text);

    // The bad byte sits at index 70000, beyond the first 64000 bytes, so the error arises only
    // after a valid first piece; the old value must survive even then.
    const std::string bad = std::string(70000, 'a') + "\xff" + "b";
    EXPECT_EQ(errorCodeOf([&] { ZYRBigDataFiles::copyFromFile(*handle, file("bad.txt", bad)); }), 3220);
    EXPECT_EQ(platform::u8(*handle->value()), text) << "a file that is not UTF-8 changes nothing";
    EXPECT_EQ(errorCodeOf([&] { ZYRBigDataFiles::copyFromFile(*handle, (dir_ / "missing").string()); }), 3001);

    ZYRBigDataFiles::copyFromFile(*handle, file("empty.txt", ""));
    EXPECT_TRUE(handle->isNull()) << "an empty file gives no value";
    const std::string none = (dir_ / "none.txt").string();
    ZYRBigDataFiles::copyToFile(*handle, none);
    EXPECT_FALSE(std::filesystem::exists(none)) << "no value: no file";

    // The pattern runs through all 256 byte values, zero and bytes that are not valid UTF-8
    // included, so a copy that treated the data as text would show.
    std::string bytes(150001, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const auto binary = photo();
    ZYRBigDataFiles::copyFromFile(*binary, file("in.bin", bytes));
    EXPECT_EQ(binary->length(), 150001);
    ZYRBigDataFiles::copyToFile(*binary, (dir_ / "out.bin").string());
    EXPECT_EQ(contents((dir_ / "out.bin").string()), bytes);

    // A copy needs the handle's stream for itself, so it is refused while the test holds one open.
    // The test's own stream survives the refusal and still has to be closed.
    binary->openForRead();
    EXPECT_EQ(errorCodeOf([&] { ZYRBigDataFiles::copyToFile(*binary, out); }), 3002);
    binary->close();
    EXPECT_EQ(lockHolders(), 0) << "every stream a copy opened was closed";
}

}  // namespace large_attribute_test
}  // namespace objectlayer
