// ZYRJsonInputStream: the stream of UTF-16 code units that the streaming JSON parser reads;
// ZYRJsonStringInputStream, its implementation over a text, and ZYRJsonUtf8InputStream, over UTF-8 bytes (a message
// body as it arrives), decoded a block at a time as the parser reads. The messaging front end implements it over the
// body of a streamed message, the entity layer over its operation-replay records.
//
// read() gives the next code unit and 0 at the end of the input (and on every later call). readBlock() gives many at
// once; the parser uses it so that it makes one virtual call per block, not per code unit. A stream only needs to
// supply read(): the default readBlock() is built on it.
//
// Threads: a stream is read by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonInputStream : public platform::Object {
  public:
    // The next code unit, consumed; 0 at the end of the input and on every later call.
    virtual char16_t read() = 0;
    // Stores up to capacity (> 0) code units in buffer and returns how many. Returns 0 at the end of the input; a
    // block may also end with a 0 code unit where read() would have given 0. The default calls read() until it has
    // filled the buffer or has stored a 0.
    virtual int32_t readBlock(char16_t* buffer, int32_t capacity);
    // Consumes up to count (>= 0) code units and returns how many it consumed.
    virtual int64_t skip(int32_t count) = 0;
    // Remembers the current position / returns to it.
    virtual void mark() = 0;
    virtual void reset() = 0;
    virtual bool markSupported() const = 0;
    // Releases the input.
    virtual void close() = 0;
    // A short text that identifies the input in traces.
    virtual std::u16string toString() const = 0;
};

class ZYRJsonStringInputStream final : public ZYRJsonInputStream {
  public:
    ZYRJsonStringInputStream() = default;
    explicit ZYRJsonStringInputStream(std::u16string text) : thisString_(std::move(text)) {}
    // A stream over the empty text.
    static std::shared_ptr<ZYRJsonStringInputStream> getInstance() {
        return std::make_shared<ZYRJsonStringInputStream>();
    }
    // A new stream over the text, at its start.
    static std::shared_ptr<ZYRJsonStringInputStream> streamWithString(std::u16string text) {
        return std::make_shared<ZYRJsonStringInputStream>(std::move(text));
    }

    char16_t read() override;
    int32_t readBlock(char16_t* buffer, int32_t capacity) override;
    // Stops at the end of the text; a negative count consumes nothing.
    int64_t skip(int32_t count) override;
    void mark() override { markedIndex_ = currentIndex_; }
    void reset() override { currentIndex_ = markedIndex_; }
    bool markSupported() const override { return true; }
    // Not supported: throws ZYRAbstractOperationException.
    void close() override;
    // The first 20 code units of the text followed by "....".
    std::u16string toString() const override;
    std::u16string description() const override { return toString(); }

    const std::u16string& thisString() const { return thisString_; }
    void setThisString(std::u16string text) { thisString_ = std::move(text); }
    int64_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int64_t index) { currentIndex_ = index; }
    int64_t markedIndex() const { return markedIndex_; }
    void setMarkedIndex(int64_t index) { markedIndex_ = index; }

  private:
    std::u16string thisString_;
    int64_t currentIndex_ = 0;
    int64_t markedIndex_ = 0;
};

// Over UTF-8 bytes, which it owns: the code units are decoded as they are read, so the whole text never exists as
// UTF-16. A character whose bytes are malformed (as platform::utf8ToUtf16 rules them) raises ZYRJsonException
// "invalid UTF-8 in JSON stream at byte <offset>" when the read reaches it; what came before it has been delivered.
class ZYRJsonUtf8InputStream final : public ZYRJsonInputStream {
  public:
    ZYRJsonUtf8InputStream() = default;
    explicit ZYRJsonUtf8InputStream(std::string bytes) : bytes_(std::move(bytes)) {}
    // A new stream over the bytes, at their start.
    static std::shared_ptr<ZYRJsonUtf8InputStream> streamWithUtf8(std::string bytes) {
        return std::make_shared<ZYRJsonUtf8InputStream>(std::move(bytes));
    }

    char16_t read() override;
    int32_t readBlock(char16_t* buffer, int32_t capacity) override;
    // Stops at the end of the text; a negative count consumes nothing.
    int64_t skip(int32_t count) override;
    void mark() override { marked_ = current_; }
    void reset() override { current_ = marked_; }
    bool markSupported() const override { return true; }
    // Drops the bytes: every later read is at the end.
    void close() override;
    // The first 20 code units of the text followed by "....".
    std::u16string toString() const override;
    std::u16string description() const override { return toString(); }

    const std::string& bytes() const { return bytes_; }
    // The offset of the next byte to decode.
    std::size_t byteOffset() const { return current_.offset; }

  private:
    struct Position {
        std::size_t offset = 0;  // of the next byte to decode
        char16_t pendingLow = 0;  // the second half of a surrogate pair not yet delivered, or 0
    };
    // The length of the UTF-8 sequence that the lead byte starts; 1 for a byte that starts none (left for the
    // decoder to refuse).
    static std::size_t sequenceLength(unsigned char lead);
    // Decodes the one sequence at the current position into out (room >= 1 units) and gives how many units it wrote;
    // the second half of a pair that finds no room is kept pending. False, with nothing consumed, when the bytes there
    // are malformed.
    bool decodeSequence(char16_t* out, int32_t room, int32_t& written);
    [[noreturn]] void failMalformed(std::size_t offset) const;

    std::string bytes_;
    Position current_;
    Position marked_;
};

}  // namespace objectlayer
