// ZYRQdBinaryJsonInputStream: the streaming JSON parser's input over the body of a received server message (a
// CqdBinary), read block by block so that a large import is never copied into memory whole.
//
// The body is UTF-8; read() gives UTF-16 code units. A character whose bytes straddle two blocks is put together
// across the refill; malformed bytes and a sequence cut off by the end of the body each give U+FFFD.
//
// The stream does not own the binary, which must outlive it (a received body lives until its dispatch returns).
// Memory stays one block (kBlockBytes; tests choose a smaller block). mark, reset and close are not supported.
//
// Threads: one reader at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "objectlayer/json/ZYRJsonInputStream.h"

class CqdBinary;

namespace objectlayer {

class ZYRQdBinaryJsonInputStream final : public ZYRJsonInputStream {
  public:
    static constexpr int64_t kBlockBytes = 524288;
    static constexpr int32_t kErrClose = 1503;
    static constexpr int32_t kErrMark = 1504;
    static constexpr int32_t kErrReset = 1505;
    static constexpr size_t kDescriptionBytes = 5000;

    explicit ZYRQdBinaryJsonInputStream(int64_t blockBytes = kBlockBytes);
    // An empty stream (nothing to read).
    static std::shared_ptr<ZYRQdBinaryJsonInputStream> getInstance();
    // A stream over the binary from its start; its first block is read at once.
    static std::shared_ptr<ZYRQdBinaryJsonInputStream> streamWithQdBinary(CqdBinary* binary,
                                                                          int64_t blockBytes = kBlockBytes);

    char16_t read() override;
    int32_t readBlock(char16_t* buffer, int32_t capacity) override;
    // Consumes up to count code units; the count consumed (0 for a count below 1).
    int64_t skip(int32_t count) override;
    bool markSupported() const override { return false; }
    // Raise ZYRAbstractOperationException 1504, 1505 and 1503.
    void mark() override;
    void reset() override;
    void close() override;
    // The buffered block's first 5,000 bytes as UTF-8 text.
    std::u16string toString() const override;
    std::u16string description() const override { return toString(); }

    // Bytes of the body taken so far, and the body's size.
    int64_t currentIndex() const { return currentIndex_; }
    int64_t length() const { return length_; }

  private:
    // The next byte of the body, or -1 at its end.
    int nextByte();
    void refill();
    // Decodes the next character; false at the end of the body.
    bool decodeNext();

    CqdBinary* theBinary_ = nullptr;
    int64_t blockBytes_ = kBlockBytes;
    int64_t currentIndex_ = 0;       // bytes of the body taken
    int64_t indexWithinBuffer_ = 0;  // next byte of buffer_
    int64_t length_ = 0;
    std::vector<uint8_t> buffer_;  // one block
    size_t bufferFill_ = 0;
    char16_t pendingLow_ = 0;  // the low surrogate of a character beyond U+FFFF, still to deliver
    char16_t decoded_ = 0;
};

}  // namespace objectlayer
