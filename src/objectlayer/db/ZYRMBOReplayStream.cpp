/*
 * Passes a replay message from the object that writes it to a consumer that reads it, through a
 * ring buffer and a detached writer thread. startStream launches the writer, which produces the
 * text under the package's read lock and then closes the ring for writing. The consumer reads
 * bytes or strings and must close the ring for reading, since the writer's end is signalled only
 * after that. A writer failure is stored under mutex_ and raised on the reading side. A limited
 * copy of the text is collected for the SQL trace.
 */
#include "objectlayer/db/ZYRMBOReplayStream.h"

#include <chrono>
#include <thread>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRCircularBuffer.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

// How often a finished writer looks whether the consumer has let go.
constexpr auto kConsumerPoll = std::chrono::milliseconds(300);

// The length of the complete UTF-8 characters at the start of the bytes (a character cut at the end stays out).
size_t completePrefix(const std::string& bytes) {
    // Steps back over at most three continuation bytes to the last lead byte and compares the
    // length it announces with the bytes present. For "a" followed by E2 82, back is 1 and need is
    // 3, so the answer is 1 and two bytes wait; once AC follows, need equals back + 1 and all 4
    // bytes count.
    size_t end = bytes.size();
    size_t back = 0;
    while (back < 3 && back < end && (static_cast<uint8_t>(bytes[end - 1 - back]) & 0xC0) == 0x80)
        ++back;
    // Empty input, or continuation bytes with no lead: nothing to hold back, so the decoder gets
    // to judge the bytes.
    if (back >= end)
        return end;
    const auto lead = static_cast<uint8_t>(bytes[end - 1 - back]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return need > back + 1 ? end - 1 - back : end;
}

}  // namespace

ZYRMBOReplayStream::ZYRMBOReplayStream() : ZYRMBOReplayStream(ZYRCircularBuffer::kDefaultSize) {}

ZYRMBOReplayStream::ZYRMBOReplayStream(int32_t size)
    : cb_(ZYRCircularBuffer::getInstance(size)),
      writerEnded_(std::make_shared<platform::Event>(platform::EventReset::Manual)) {}

std::shared_ptr<ZYRMBOReplayStream> ZYRMBOReplayStream::initWithMBO(std::shared_ptr<ZYRReplayMessageSource> mbo,
                                                                   std::shared_ptr<ZYRConnectionProfile> profile) {
    auto stream = std::make_shared<ZYRMBOReplayStream>();
    stream->mbo_ = std::move(mbo);
    stream->cp_ = std::move(profile);
    std::lock_guard<std::mutex> hold(stream->mutex_);
    stream->logstringlengthremaining_ = kTraceAllowance;
    // An absent logstring_ means that nothing is collected; an empty one switches collecting on.
    // The choice is made once, when the stream is set up.
    if (stream->cp_ && ZYRSqlTrace::getEnabled(stream->cp_->syncProfile()))
        stream->logstring_ = std::u16string();
    return stream;
}

ZYRMBOReplayStream::~ZYRMBOReplayStream() {
    flushLogString();
    // A writer thread still waiting for the consumer ends at its next look.
    if (cb_ && cb_->isOpenForRead())
        cb_->closeForRead();
}

void ZYRMBOReplayStream::writeStringToStream(std::u16string_view text) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (logstring_ && logstringlengthremaining_ >= 1) {
            const auto allowance = static_cast<size_t>(logstringlengthremaining_);
            // The allowance counts UTF-16 units, not bytes. With 10 left, a text of 4 leaves 6; a
            // following text of 8 adds its first 6 and "...", and later texts are no longer
            // collected. The stream itself still gets each text whole.
            if (text.size() < allowance) {
                logstring_->append(text);
                logstringlengthremaining_ -= static_cast<int32_t>(text.size());
            } else {
                logstring_->append(text.substr(0, allowance));
                logstringlengthremaining_ = 0;
                logstring_->append(u"...");
            }
        }
    }
    // Done after mutex_ is released: a wait in the ring would otherwise hold up the reader, whose
    // checkWriterFailure needs that mutex.
    const std::string utf8 = platform::u8(text);
    cb_->writeBytes(reinterpret_cast<const uint8_t*>(utf8.data()), static_cast<int32_t>(utf8.size()));
}

void ZYRMBOReplayStream::checkWriterFailure() const {
    std::lock_guard<std::mutex> hold(mutex_);
    if (writerFailure_)
        throwExceptionWithMessage(u"stream failed: " + *writerFailure_);
}

int32_t ZYRMBOReplayStream::readBytes(uint8_t* buffer, int32_t length) {
    const int32_t got = cb_->readBytes(buffer, length);
    // The stored failure is consulted only on a negative count, so it does not cut off bytes that
    // the ring still delivers.
    if (got < 0)
        checkWriterFailure();
    return got;
}

// The length is in bytes, so a read may end inside a character. The cut bytes stay in
// pendingBytes_ and are put in front of the next chunk; without that, characters on a chunk border
// would be broken.
std::optional<std::u16string> ZYRMBOReplayStream::readString(int32_t length) {
    try {
        std::string bytes = std::move(pendingBytes_);
        pendingBytes_.clear();
        if (length > 0) {
            std::string chunk(static_cast<size_t>(length), '\0');
            const int32_t got = readBytes(reinterpret_cast<uint8_t*>(chunk.data()), length);
            if (got > 0) {
                chunk.resize(static_cast<size_t>(got));
                bytes += chunk;
                const size_t complete = completePrefix(bytes);
                pendingBytes_ = bytes.substr(complete);
                bytes.resize(complete);
            }
        }
        if (bytes.empty())
            return std::nullopt;
        auto text = platform::utf8ToUtf16(bytes);
        if (!text)
            throwExceptionWithMessage(u"invalid UTF-8 in the stream");
        return text;
    } catch (const platform::Exception& e) {
        throwExceptionWithMessage(
            platform::format(u"exception in readString: %@: %@", e.name(), e.reason().value_or(u"")));
    }
}

void ZYRMBOReplayStream::startStream() {
    if (!mbo_)
        throwExceptionWithMessage(u"stream is not initialized");
    {
        std::lock_guard<std::mutex> hold(mutex_);
        isStarted_ = true;
    }
    // Reset before the thread exists, so that the signal of this run cannot be wiped out.
    writerEnded_->reset();
    // Needs a stream owned by a shared_ptr, as initWithMBO makes it. The captured pointer keeps
    // the stream alive while the detached thread writes; the ring and the event are copied because
    // they are used after it is released.
    std::thread([self = std::static_pointer_cast<ZYRMBOReplayStream>(shared_from_this())]() mutable {
        auto ring = self->cb_;
        auto ended = self->writerEnded_;
        self->runWriter();
        // If this was the last owner, the destructor runs here and closes the ring for reading,
        // which ends the loop below. Keeping the pointer would leave the thread waiting for a
        // consumer that no longer exists.
        self.reset();  // the stream may go now; the wait below needs only the ring
        while (ring->isOpenForRead())
            std::this_thread::sleep_for(kConsumerPoll);
        ended->set();
    }).detach();
}

void ZYRMBOReplayStream::runWriter() {
    try {
        std::shared_ptr<ZYRReadWriteLockManager> lock;
        if (const auto package = mbo_->replayPackage())
            lock = package->dblock();
        // The read lock is held for the whole message, so a task that needs the package lock for
        // writing waits until it is written. Without a package or a lock the message is written
        // unguarded.
        if (lock) {
            ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Read);
            mbo_->writeToMBOReplayStream(*this, kReplayMessageMode);
        } else {
            mbo_->writeToMBOReplayStream(*this, kReplayMessageMode);
        }
    } catch (const std::exception& e) {
        // Stored instead of raised, because an exception leaving the thread function would
        // terminate the process. It is set before the ring is closed for writing, so a reader that
        // meets the end finds the reason.
        auto reason = ZYRBaseException::reasonOf(std::current_exception());
        std::lock_guard<std::mutex> hold(mutex_);
        writerFailure_ = reason.value_or(platform::u16(e.what()));
    }
    flushLogString();
    try {
        cb_->closeForWrite();
    } catch (const platform::Exception&) {
        // Already closed for writing by the object itself.
    }
}

// A stream that was not started has no writer to wait for and answers true at once. Otherwise the
// wait covers the consumer's closeForRead too, not just the end of writing.
bool ZYRMBOReplayStream::waitForWriter(double seconds) const {
    if (!isStarted())
        return true;
    return writerEnded_->waitFor(platform::Interval(seconds));
}

void ZYRMBOReplayStream::closeForWrite() {
    cb_->closeForWrite();
}

void ZYRMBOReplayStream::closeForRead() {
    cb_->closeForRead();
}

bool ZYRMBOReplayStream::isOpenForRead() const {
    return cb_->isOpenForRead();
}

void ZYRMBOReplayStream::flushLogString() {
    std::optional<std::u16string> text;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!logstring_ || logstring_->empty())
            return;
        // The text is taken out and replaced by an empty one under the mutex, so a second flush,
        // such as the destructor's after the writer's, finds nothing to log. The trace call then
        // runs without the mutex.
        text = std::move(logstring_);
        logstring_ = std::u16string();
    }
    // Asked again because tracing may have been switched off since the setup; the collected text
    // is then dropped.
    if (cp_ && ZYRSqlTrace::getEnabled(cp_->syncProfile()))
        ZYRSqlTrace::mbsLogJsonStreamedContent(cp_, text, u"the message content sent");
}

void ZYRMBOReplayStream::throwExceptionWithMessage(const std::u16string& text) {
    throw ZYRPersistenceException(kErrStream, text);
}

bool ZYRMBOReplayStream::isStarted() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return isStarted_;
}

void ZYRMBOReplayStream::setIsStarted(bool started) {
    std::lock_guard<std::mutex> hold(mutex_);
    isStarted_ = started;
}

std::optional<std::u16string> ZYRMBOReplayStream::logString() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return logstring_;
}

void ZYRMBOReplayStream::unsupported(std::u16string_view operation) const {
    platform::throwInvalidArgument(
        platform::format(u"-[ZYRMBOReplayStream %@]: unrecognized selector", std::u16string(operation)));
}

// These bodies have no return statement, so unsupported must not return.
char16_t ZYRMBOReplayStream::read() { unsupported(u"read"); }
int64_t ZYRMBOReplayStream::skip(int32_t) { unsupported(u"skip:"); }
void ZYRMBOReplayStream::mark() { unsupported(u"mark"); }
void ZYRMBOReplayStream::reset() { unsupported(u"reset"); }
void ZYRMBOReplayStream::close() { unsupported(u"close"); }

}  // namespace objectlayer
