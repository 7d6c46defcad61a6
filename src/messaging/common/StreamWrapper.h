// qd::CqdStreamWrapper: typed big-endian reads and writes over an ECStream it does not own (ParamWireFormat.h
// gives the forms). Every failed read or write records the calling thread's last error: a short read is 6400,
// a short write 6401, a length over its maximum 1300; the status byte remembers the first failure.
//
// A reader that knows how many bytes the input holds sets a read limit; reads past it fail before anything is
// read or allocated. Without a limit, ReadBytes grows its output only as data arrive, so a wrong length costs at
// most one chunk of memory beyond what the stream really holds. One thread at a time.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "messaging/common/MessagingTypes.h"

class ECStream;

namespace qd {

// Error codes of the typed stream and the parameters.
inline constexpr I32 kErrParamTooLarge = 1300;  // a length above its maximum
inline constexpr I32 kErrParamWrongType = 1302;
inline constexpr I32 kErrParamNotFound = 1304;
inline constexpr I32 kErrUnknownDataType = 1306;
inline constexpr I32 kErrUnknownDataType2 = 1713;  // a setter or AddParam given a type it does not take
inline constexpr I32 kErrInvalidParamList = 1724;
inline constexpr I32 kErrBadStreamParam = 1727;  // a data or pass type that no parameter has
inline constexpr I32 kErrIncompleteStream = 1728;
inline constexpr I32 kErrNullStream = 1733;
inline constexpr I32 kErrMemory = 1600;
inline constexpr I32 kErrStreamTruncated = 6400;
inline constexpr I32 kErrStreamWrite = 6401;
inline constexpr I32 kErrFieldType = 3502;
inline constexpr I32 kErrTableNotOpen = 3503;
inline constexpr I32 kErrFieldNotFound = 3505;
inline constexpr I32 kErrRecordPosition = 3919;
inline constexpr I32 kErrRecordsetState = 3950;
inline constexpr I32 kErrYearRange = 5200;

// Sizes of the two message headers.
inline constexpr I32 kRequestHeaderBytes = 18;
inline constexpr I32 kResponseHeaderBytes = 7;
// The platform's character encoding (UTF-8 code page).
inline constexpr UI16 kCodePageUtf8 = 65001;

class CqdStreamWrapper {
  public:
    explicit CqdStreamWrapper(ECStream* stream) : stream_(stream) {}
    ~CqdStreamWrapper() = default;  // the stream is neither closed nor destroyed
    CqdStreamWrapper(const CqdStreamWrapper&) = delete;
    CqdStreamWrapper& operator=(const CqdStreamWrapper&) = delete;

    ECStream* stream() const { return stream_; }
    UI16 codePage() const { return codePage_; }
    // 0 until the first failure, then its code's low byte is non-zero (the codes are in the last error).
    bool failed() const { return status_ != 0; }

    void SetReadLimit(uint64_t bytes) { limit_ = bytes; }
    // Bytes that may still be read (max when unlimited).
    uint64_t remaining() const { return limit_; }

    // 0, or an error code (also recorded).
    [[nodiscard]] I32 Write(unsigned long value);  // the low 32 bits, big-endian
    [[nodiscard]] I32 WriteU8(UI8 value);
    [[nodiscard]] I32 WriteU16(UI16 value);
    [[nodiscard]] I32 WriteU32(UI32 value);
    [[nodiscard]] I32 WriteU64(UI64 value);
    [[nodiscard]] I32 WriteRaw(const void* bytes, I32 n);
    // n characters of text, no terminator.
    [[nodiscard]] I32 WriteChars(const TCHAR* text, I32 n);
    // Writes the 18-byte request header whose 16-bit fields at offsets 3, 5, 11 and 13 the caller filled in host
    // order; they are turned to big-endian in the caller's buffer first.
    [[nodiscard]] I32 WriteRequestHeader(void* header);

    [[nodiscard]] I32 Read(unsigned long* value);  // 4 bytes, big-endian
    [[nodiscard]] I32 ReadU8(UI8* value);
    [[nodiscard]] I32 ReadU16(UI16* value);
    [[nodiscard]] I32 ReadU32(UI32* value);
    [[nodiscard]] I32 ReadU64(UI64* value);
    // Exactly n bytes, or an error (nothing partial is kept by the callers).
    [[nodiscard]] I32 ReadRaw(void* bytes, I32 n);
    // Exactly n bytes (n <= maximum, else 1300) appended to out.
    [[nodiscard]] I32 ReadBytes(uint64_t n, uint64_t maximum, std::vector<uint8_t>& out);
    // The 7-byte response header; the 16-bit fields at offsets 2 and 4 come back in host order.
    [[nodiscard]] I32 ReadResponseHeader(void* header);

    // Forwards to the stream's Seek; -1 without a stream.
    I32 Seek(I32 position);
    // The stream's Close; 0 without a stream.
    I32 Close();

  private:
    I32 fail(I32 code, const char* detail = nullptr);

    ECStream* stream_ = nullptr;
    UI16 codePage_ = kCodePageUtf8;
    UI8 status_ = 0;
    uint64_t limit_ = std::numeric_limits<uint64_t>::max();
};

}  // namespace qd
