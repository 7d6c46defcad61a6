#pragma once
// CVSyncProtocolStream: the framed records of a synchronisation, written to and read from the top layer of a
// stream stack.
//
// Fragment on the wire (little-endian): u16 length of what follows the field, u16 record id, u8 flags (bit 0 first
// fragment, bit 1 last fragment), then u16 record type (first fragment, 7-byte header) or u32 fragment number
// (continuation, 9-byte header), then the payload. Automatic record ids run 10000..65535 and wrap to 10000; 9999 is
// the keep-alive record, which the reader drops wherever it appears.
//
// Invariants:
//   1. Once the shared CVStreamError is set every operation does nothing and fails.
//   2. While a record is open (type_ != 0) the buffer holds its header at headerPos_ and the payload after it.
//   3. A continuation fragment's length field is at least 7 and a first fragment's at least 5; anything else read
//      from the peer is protocol error 231, so no length arithmetic can underflow.
//   4. The reader asks the stack for bytes only when its read-ahead (inBuffer_[inPos_, inEnd_)) cannot serve a
//      read, and takes what one Read returns, so it never waits for bytes the peer has not been asked for; a new
//      exchange (Reopen) drops what is left of it.
//
// Threads: one object, one thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/CVDigest.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/stream/CVStream.h"

// The constant of the password scrambling, shared with the server. Scrambling only hides a password from a casual
// look at a trace; it is not encryption, which is the job of TLS or the end-to-end layer.
constexpr uint32_t kCVSyncScrambleConstant = 0x9E3779B9u;

namespace cvsync {

// Record types the server sends.
enum : uint16_t {
    kRecServerError = 1,
    kRecOk = 2,
    kRecRestartToken = 3,
    kRecAuthStatus = 5,
    kRecProtocolCheck = 6,
    kRecUploadAck = 9,
    kRecKeepAliveInterval = 11,
    kRecSendDescriptions = 26,
    kRecAuthStatusExtended = 32,
    kRecPreviousUpload = 33,
    kRecRejected = 34,
    kRecAccepted = 35,
    kRecCapabilities = 36,
    kRecServerNotification = 18,  // the answer to kReqServerNotification
};
// Record types the client sends.
enum : uint16_t {
    kReqPublications = 2,
    kReqKeepPartial = 4,
    kReqNewPassword = 7,
    kReqResume = 11,
    kReqEndOfRequest = 12,
    kReqDownloadTimes = 13,
    kReqDescriptions = 15,
    kReqUploadBegin = 16,
    kReqUploadEnd = 17,
    kReqTimestampPrecision = 18,
    kReqUploadData = 19,
    kReqUploadAck = 20,
    kReqDownload = 21,
    kReqDownloadAcked = 22,
    kReqDownloadFailed = 23,
    kReqEndOfSync = 24,
    kReqServerNotification = 47,  // a server notification call
    kReqDigest = 48,
    kReqTimeout = 25,
    kReqGroupBegin = 27,
    kReqGroupEnd = 28,
    kReqAuth = 34,
    kReqAuthParms = 38,
    kReqSequenceIds = 57,
    kReqPreviousUpload = 58,
    kReqHello = 59,
    kReqIncompatible = 60,
};

}  // namespace cvsync

constexpr uint16_t kCVKeepAliveRecordId = 9999;
constexpr uint16_t kCVKeepAliveRecordType = 30001;
constexpr uint16_t kCVFirstAutoId = 10000;

class CVSyncProtocolStream : public CVSyncKeepAliveStream {
  public:
    using Hook = void (*)(void* argument);

    CVSyncProtocolStream() = default;
    ~CVSyncProtocolStream();
    CVSyncProtocolStream(const CVSyncProtocolStream&) = delete;
    CVSyncProtocolStream& operator=(const CVSyncProtocolStream&) = delete;

    // Allocates the buffer (at least 32 bytes); stream error 6 without memory.
    bool Open(CVStream* top, CVStreamError* error, size_t bufferSize);
    // A new exchange over a new stack: record state reset, buffer kept when large enough.
    bool Reopen(CVStream* top, CVStreamError* error, size_t bufferSize);

    // --- Writer ---
    bool BeginRecord(uint16_t type, uint16_t id = 0);
    bool WriteU8(uint8_t v);
    bool WriteU16(uint16_t v);
    bool WriteU32(uint32_t v);
    bool WriteU64(uint32_t low, uint32_t high);
    bool WriteU64(uint64_t v) { return WriteU64(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)); }
    bool WriteString16(const char* text, long length = -1);
    bool WriteString8(const char* text, long length = -1);
    bool WriteBytes16(const void* data, size_t n);
    bool WriteBitMask(uint16_t bits, uint64_t mask);
    bool WriteScrambledText(const char* text);
    bool WriteBytes(const void* data, size_t n);
    bool FlushFragment();
    bool EndMessage(int flag);
    void SetKeepAliveInterval(uint32_t seconds) { keepAliveInterval_ = static_cast<uint16_t>((seconds + 1) / 2); }
    uint16_t KeepAliveInterval() const { return keepAliveInterval_; }
    bool KeepAlive() override;
    void SetHooks(Hook beforeWrite, Hook afterWrite, Hook beforeRead, Hook afterRead, void* argument);
    void BeginCapture();
    void EndCapture(uint8_t digest[16]);
    uint16_t LastRecordId() const { return lastId_; }
    bool RecordOpen() const { return type_ != 0; }
    // Bytes the buffer takes before the open fragment is cut.
    size_t Room() const { return buffer_.size() - pos_; }

    // --- Reader ---
    bool NextRecord();
    uint16_t RecordType() const { return inType_; }
    uint16_t RecordId() const { return inId_; }
    // Up to n payload bytes of the current record (fewer at its end), or -1.
    long ReadData(void* buffer, size_t n);
    bool ReadU8(uint8_t* v);
    bool ReadU16(uint16_t* v);
    bool ReadU32(uint32_t* v);
    bool ReadI32(int32_t* v);
    bool ReadU64(uint64_t* v);
    bool Read(void* buffer, size_t n) {
        // The common case of a download's fields: inside the fragment and already read ahead.
        if (n <= inLeft_ && n <= inEnd_ - inPos_ && !Failed()) {
            std::memcpy(buffer, inBuffer_.data() + inPos_, n);
            inPos_ += n;
            inLeft_ = static_cast<uint16_t>(inLeft_ - n);
            bytesRead_ += static_cast<uint32_t>(n);
            return true;
        }
        return ReadData(buffer, n) == static_cast<long>(n);
    }
    bool Skip(size_t n);
    bool SkipRest();
    // Reads records until one with the id is current (65535: the id of the last record written), skips its payload.
    bool SkipToRecord(uint16_t id);
    // (fragment number, offset after the length field) of the byte `pending` bytes before the current read position.
    void GetPosition(uint16_t pending, uint32_t* fragment, uint16_t* offset) const;
    void SetResumeOffset(uint16_t offset) { resumeOffset_ = offset; }
    bool AtRecordEnd() const { return inLeft_ == 0 && (inFlags_ & 2); }

    uint32_t BytesWritten() const { return bytesWritten_; }
    uint32_t BytesRead() const { return bytesRead_; }
    CVStreamError* Error() const { return error_; }
    bool Failed() const { return !error_ || error_->IsSet(); }
    void SetTop(CVStream* top) { top_ = top; }

  private:
    bool Put(const void* data, size_t n);
    void FinishHeader(bool last);
    bool WriteBuffer();
    bool StartContinuation();
    bool ReadFragmentHeader(bool continuation);
    bool ReadRaw(void* buffer, size_t n);
    // One Read of the stack into the empty read-ahead, between the read hooks; false at the end of the data.
    bool FillReadAhead(size_t needed);
    uint32_t NowSeconds() const;

    CVStream* top_ = nullptr;
    CVStreamError* error_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;        // write position
    size_t headerPos_ = 0;  // start of the open fragment's header
    size_t headerSize_ = 7;
    uint16_t type_ = 0;
    uint16_t id_ = 0;
    uint16_t nextId_ = kCVFirstAutoId;
    uint32_t fragment_ = 0;
    uint32_t bytesWritten_ = 0;
    uint16_t lastId_ = 0;
    uint16_t keepAliveInterval_ = 120;
    uint32_t lastActivity_ = 0;
    bool insideIo_ = false;
    Hook hooks_[4] = {};
    void* hookArgument_ = nullptr;
    bool capturing_ = false;
    CVMd5Context md5_{};

    uint16_t inLeft_ = 0;
    uint16_t inType_ = 0;
    uint16_t inId_ = 0;
    uint32_t inFragment_ = 0;
    uint16_t inLength_ = 0;
    uint8_t inFlags_ = 2;  // nothing open: as after a last fragment
    bool inRecord_ = false;
    uint32_t bytesRead_ = 0;
    uint16_t resumeOffset_ = 0;
    // Field-by-field reads of a download are served from here instead of one stack read (and one pair of engine
    // hooks) per field.
    std::vector<uint8_t> inBuffer_;
    size_t inPos_ = 0;
    size_t inEnd_ = 0;
};

// Bytes the reader takes from the stack in one read.
constexpr size_t kCVSyncReadAhead = 16384;
