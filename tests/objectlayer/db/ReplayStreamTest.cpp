// The replay stream: a producer and a consumer thread on its ring, the writer thread of a bound object, its trace,
// and a writer that fails.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRMBOReplayStream.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRCircularBuffer.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

// Writes its pieces, then fails when asked to; notes whether it held the package's lock.
class Source final : public ZYRReplayMessageSource {
  public:
    void writeToMBOReplayStream(ZYRMBOReplayStream& stream, int32_t mode) override {
        mode_ = mode;
        if (package_) {
            const auto record =
                std::dynamic_pointer_cast<ZYRReadWriteLockBase>(package_->dblock())->currentThreadObject();
            heldLock_ = record.has_value();
        }
        for (const auto& piece : pieces_)
            stream.writeStringToStream(piece);
        if (fail_)
            throw ZYRPersistenceException(77, u"the object could not be written");
    }
    std::shared_ptr<ZYRAbstractDBRBS> replayPackage() const override { return package_; }

    std::vector<std::u16string> pieces_;
    bool fail_ = false;
    std::shared_ptr<ZYRAbstractDBRBS> package_;
    int32_t mode_ = 0;
    bool heldLock_ = false;
};

// Reads the stream to its end in pieces of `chunk` bytes.
std::u16string readAll(ZYRMBOReplayStream& stream, int32_t chunk) {
    std::u16string text;
    while (auto piece = stream.readString(chunk))
        text += *piece;
    return text;
}

int32_t codeOf(const std::function<void()>& f, std::u16string* message = nullptr) {
    try {
        f();
    } catch (const ZYRBaseException& e) {
        if (message)
            *message = e.message().value_or(u"");
        return e.errorCode();
    }
    return 0;
}

class ReplayStreamTest : public ::testing::Test {
  protected:
    testing::TempHome home_;
    std::shared_ptr<testpkg::TestPackageDB> db_ = testpkg::TestPackageDB::create();
};

TEST_F(ReplayStreamTest, AStreamWithoutAnObjectIsFilledAndDrainedByHand) {
    auto stream = ZYRMBOReplayStream::initWithSize(64);
    EXPECT_EQ(codeOf([&] { stream->startStream(); }), 2010);
    EXPECT_FALSE(stream->isStarted());
    stream->writeStringToStream(u"año 2€");
    stream->closeForWrite();
    // Three-byte pieces cut "ñ" and "€"; the cut characters come whole with the next piece.
    EXPECT_EQ(readAll(*stream, 3), u"año 2€");
    EXPECT_EQ(stream->readString(10), std::nullopt);
    uint8_t byte = 0;
    EXPECT_EQ(stream->readBytes(&byte, 1), -1);
    EXPECT_THROW(stream->read(), platform::Exception);
}

TEST_F(ReplayStreamTest, TheWriterThreadStreamsTheObjectsMessageUnderThePackageLock) {
    auto source = std::make_shared<Source>();
    source->package_ = db_;
    std::u16string expected;
    for (int i = 0; i < 3000; ++i) {
        source->pieces_.push_back(u"€uro " + platform::u16(std::to_string(i)) + u";");
        expected += source->pieces_.back();
    }
    auto stream = ZYRMBOReplayStream::initWithMBO(source, db_->connectionProfile());
    stream->startStream();
    EXPECT_EQ(readAll(*stream, 1000), expected);
    EXPECT_EQ(source->mode_, 2);
    EXPECT_TRUE(source->heldLock_);
    stream->closeForRead();
    EXPECT_TRUE(stream->waitForWriter(10));
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock())->holderCount(), 0);
}

TEST_F(ReplayStreamTest, AFailingWriterClosesTheStreamAndGivesTheLockBack) {
    auto source = std::make_shared<Source>();
    source->package_ = db_;
    source->pieces_ = {u"partial"};
    source->fail_ = true;
    auto stream = ZYRMBOReplayStream::initWithMBO(source, db_->connectionProfile());
    stream->startStream();
    uint8_t bytes[64] = {};
    EXPECT_EQ(stream->readBytes(bytes, 64), 7);
    std::u16string message;
    EXPECT_EQ(codeOf([&] { (void)stream->readBytes(bytes, 64); }, &message), 2010)
        << "a failed message must not end like a complete one";
    EXPECT_NE(message.find(u"the object could not be written"), std::u16string::npos);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRReadWriteLockBase>(db_->dblock())->holderCount(), 0);
    // Another thread can write the package at once.
    std::thread([&] {
        db_->dblock()->writeLock();
        db_->dblock()->unlock();
    }).join();
    stream->closeForRead();
    EXPECT_TRUE(stream->waitForWriter(10));
}

TEST_F(ReplayStreamTest, AConsumerThatStopsLetsABlockedWriterFinish) {
    auto source = std::make_shared<Source>();
    source->pieces_.assign(40, std::u16string(8192, u'z'));  // far more than the ring holds
    auto stream = ZYRMBOReplayStream::initWithMBO(source, db_->connectionProfile());
    stream->startStream();
    uint8_t bytes[16] = {};
    EXPECT_EQ(stream->readBytes(bytes, 16), 16);
    stream->closeForRead();
    EXPECT_TRUE(stream->waitForWriter(10));
    // Dropping the stream while its writer waits for the consumer ends the writer too.
    auto second = ZYRMBOReplayStream::initWithMBO(std::make_shared<Source>(), db_->connectionProfile());
    second->startStream();
    const auto ring = second->cb();
    second.reset();
    for (int i = 0; i < 1000 && ring->isOpenForRead(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(ring->isOpenForRead());
}

TEST_F(ReplayStreamTest, TheTraceKeepsTheFirst5000Characters) {
    const auto sync = db_->connectionProfile()->syncProfile();
    sync->enableTrace(true, true);
    auto source = std::make_shared<Source>();
    source->pieces_ = {std::u16string(4000, u'a'), std::u16string(2000, u'b')};
    auto stream = ZYRMBOReplayStream::initWithMBO(source, db_->connectionProfile());
    ASSERT_EQ(stream->logString(), u"");
    for (const auto& piece : source->pieces_)
        stream->writeStringToStream(piece);
    const std::u16string expected = std::u16string(4000, u'a') + std::u16string(1000, u'b') + u"...";
    EXPECT_EQ(stream->logString(), expected);
    stream->writeStringToStream(u"more");
    EXPECT_EQ(stream->logString(), expected);
    stream->flushLogString();
    EXPECT_EQ(stream->logString(), u"");

    std::ifstream in(platform::u8(sync->item(u"traceFile").value_or(u"")));
    std::stringstream file;
    file << in.rdbuf();
    const std::string trace = file.str();
    EXPECT_NE(trace.find(platform::u8(expected)), std::string::npos);
    EXPECT_EQ(trace.find(std::string(1001, 'b')), std::string::npos);

    // Without the trace nothing is kept.
    sync->enableTrace(false);
    EXPECT_EQ(ZYRMBOReplayStream::initWithMBO(source, db_->connectionProfile())->logString(), std::nullopt);
}

}  // namespace
}  // namespace objectlayer
