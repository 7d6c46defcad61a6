// ZYRMBOReplayStream: a one-way byte pipe from one producer thread to one consumer thread through a fixed-size ring
// (ZYRCircularBuffer). The producer writes text with writeStringToStream() and ends with closeForWrite(); the
// consumer takes the UTF-8 bytes with readBytes() or readString() until -1 / nullopt, and ends with closeForRead().
//
// Bound to a business object (a ZYRReplayMessageSource), startStream() runs the producer on a writer thread of its
// own, which asks the object to write its replay message (mode 2) into the stream, under the read lock of the
// object's package when it names one, then writes the trace and closes the ring for writing. When the object fails,
// the lock is given back, the ring is closed for writing all the same (a consumer never waits for ever), and the
// consumer's next read after the bytes already written raises ZYRPersistenceException 2010 "stream failed: <reason>"
// instead of ending as if the message were complete. The writer thread then waits for the consumer's closeForRead()
// (checking every 0.3 seconds) and ends; dropping the stream closes it for reading, so the thread ends then too.
//
// Trace: a stream bound to an object, whose profile's synchronisation profile has the SQL trace on, keeps the first
// 5000 characters of what is streamed (followed by "..." when there was more) and writes them to the trace when the
// writer finishes (flushLogString) or the stream goes away.
//
// Errors: ZYRPersistenceException 2010 ("stream is not initialized" from startStream() without an object; "exception
// in readString: <name>: <reason>" when readString() fails). The ring's own errors otherwise (see
// ZYRCircularBuffer.h). The character operations of ZYRJsonInputStream are not supported (the platform's
// unrecognised-operation error).
// Threads: one producer and one consumer at a time; the ring does all synchronisation between them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/json/ZYRJsonInputStream.h"
#include "platform/dispatch/Event.h"

namespace objectlayer {

class ZYRAbstractDBRBS;
class ZYRCircularBuffer;
class ZYRConnectionProfile;
class ZYRMBOReplayStream;

// A business object that can stream its replay message.
class ZYRReplayMessageSource {
  public:
    virtual ~ZYRReplayMessageSource() = default;
    // Writes the replay message into the stream with writeStringToStream(); mode 2 asks for the replay message.
    virtual void writeToMBOReplayStream(ZYRMBOReplayStream& stream, int32_t mode) = 0;
    // The package whose read lock the writer holds while the message is written; nullptr for none.
    virtual std::shared_ptr<ZYRAbstractDBRBS> replayPackage() const { return nullptr; }
};

class ZYRMBOReplayStream final : public ZYRJsonInputStream {
  public:
    static constexpr int32_t kErrStream = 2010;
    static constexpr int32_t kReplayMessageMode = 2;
    static constexpr int32_t kTraceAllowance = 5000;

    // A ring of the default size (131072 bytes) / of the given size; no object, no profile, not started.
    ZYRMBOReplayStream();
    explicit ZYRMBOReplayStream(int32_t size);
    ~ZYRMBOReplayStream() override;
    static std::shared_ptr<ZYRMBOReplayStream> init() { return std::make_shared<ZYRMBOReplayStream>(); }
    static std::shared_ptr<ZYRMBOReplayStream> initWithSize(int32_t size) {
        return std::make_shared<ZYRMBOReplayStream>(size);
    }
    // Bound to the object and the profile, with the trace allowance of 5000 characters.
    static std::shared_ptr<ZYRMBOReplayStream> initWithMBO(std::shared_ptr<ZYRReplayMessageSource> mbo,
                                                           std::shared_ptr<ZYRConnectionProfile> profile);

    // Traces the text (see the header comment) and writes its UTF-8 bytes, waiting while the ring is full.
    void writeStringToStream(std::u16string_view text);
    // Up to length bytes (waiting while empty and open for writing); -1 at the end.
    int32_t readBytes(uint8_t* buffer, int32_t length);
    // Up to length bytes as text; a character cut by the limit is completed on the next call. nullopt at the end.
    std::optional<std::u16string> readString(int32_t length);
    // Starts the writer thread. 2010 "stream is not initialized" without an object.
    void startStream();
    void closeForWrite();
    void closeForRead();
    bool isOpenForRead() const;
    // Writes the kept trace text, if any, to the SQL trace and drops it.
    void flushLogString();
    [[noreturn]] static void throwExceptionWithMessage(const std::u16string& text);

    const std::shared_ptr<ZYRReplayMessageSource>& mbo() const { return mbo_; }
    void setMbo(std::shared_ptr<ZYRReplayMessageSource> mbo) { mbo_ = std::move(mbo); }
    const std::shared_ptr<ZYRCircularBuffer>& cb() const { return cb_; }
    void setCb(std::shared_ptr<ZYRCircularBuffer> cb) { cb_ = std::move(cb); }
    const std::shared_ptr<ZYRConnectionProfile>& cp() const { return cp_; }
    void setCp(std::shared_ptr<ZYRConnectionProfile> cp) { cp_ = std::move(cp); }
    bool isStarted() const;
    void setIsStarted(bool started);
    // Waits up to the timeout (seconds) for the writer thread to end; true when it has (or never started).
    bool waitForWriter(double seconds) const;
    // The trace text kept so far (nullopt when the stream does not trace).
    std::optional<std::u16string> logString() const;

    // ZYRJsonInputStream: not supported.
    char16_t read() override;
    int64_t skip(int32_t count) override;
    void mark() override;
    void reset() override;
    bool markSupported() const override { return false; }
    void close() override;
    std::u16string toString() const override { return u"ZYRMBOReplayStream"; }

  private:
    [[noreturn]] void unsupported(std::u16string_view operation) const;
    void runWriter();
    // Throws 2010 when the writer failed; called once the ring is drained.
    void checkWriterFailure() const;

    std::shared_ptr<ZYRCircularBuffer> cb_;
    std::shared_ptr<platform::Event> writerEnded_;  // set by the writer thread as it returns
    std::shared_ptr<ZYRReplayMessageSource> mbo_;
    std::shared_ptr<ZYRConnectionProfile> cp_;
    mutable std::mutex mutex_;
    std::optional<std::u16string> logstring_;     // guarded by mutex_
    int32_t logstringlengthremaining_ = 0;         // guarded by mutex_
    bool isStarted_ = false;                       // guarded by mutex_
    std::optional<std::u16string> writerFailure_;  // guarded by mutex_
    std::string pendingBytes_;                     // consumer only: the start of a character cut by readString()
};

}  // namespace objectlayer
