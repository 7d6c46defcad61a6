/*
 * Turns the UTF-8 bytes in column 1 of the cursor into UTF-16 text and back. Reading goes down a
 * chain: read() collects characters from readChar(), which feeds the decoder from readOneByte(),
 * which refills the buffer from the cursor. Writing converts each text on its own and hands the
 * bytes to the base class, then reports how many UTF-16 units were added. The buffer fields belong
 * to one opening and are reset by didOpenForRead(), so a stream must be opened before anything is
 * read from it.
 */
#include "objectlayer/db/zyr_qk_db_BigStringImpl.h"

#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_Utf8Decoder.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

// The base class keeps a reference to these texts, not a copy, so they need static lifetime. The
// closing true makes a new owner fail before the stream opens for reading.
constexpr ZYRBigStreamTexts kBigStringTexts{u"BigString",
                                            zyr_qk_db_BigStringImpl::kErrNullValue,
                                            u"ZYRBigString attempt to read a null value",
                                            u"ZYRBigString attempt to get position for a null value",
                                            u"exception at closing bigstring",
                                            true};

[[noreturn]] void throwBadUtf8() {
    throw ZYRPersistenceException(3220, u"Get exception when reading a UTF-8 string");
}

}  // namespace

zyr_qk_db_BigStringImpl::zyr_qk_db_BigStringImpl()
    : zyr_qk_db_BigStreamCore(kBigStringTexts), readbuf_(kReadBufferSize) {}
// Unlike the default constructor, this one and the next leave the buffer empty; readOneByte()
// gives it its size at the first fetch.
zyr_qk_db_BigStringImpl::zyr_qk_db_BigStringImpl(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                 std::shared_ptr<ZYRStatementWrapper> statement)
    : zyr_qk_db_BigStreamCore(kBigStringTexts, std::move(connection), std::move(statement)) {}
zyr_qk_db_BigStringImpl::zyr_qk_db_BigStringImpl(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                 std::shared_ptr<ZYRResultSetWrapper> rs)
    : zyr_qk_db_BigStreamCore(kBigStringTexts, std::move(connection), std::move(rs)) {}

std::shared_ptr<zyr_qk_db_BigStringImpl> zyr_qk_db_BigStringImpl::getInstance() {
    return std::make_shared<zyr_qk_db_BigStringImpl>();
}
std::shared_ptr<zyr_qk_db_BigStringImpl> zyr_qk_db_BigStringImpl::getInstance(
    std::shared_ptr<ZYRConnectionWrapper> connection, std::shared_ptr<ZYRStatementWrapper> statement) {
    return std::make_shared<zyr_qk_db_BigStringImpl>(std::move(connection), std::move(statement));
}
std::shared_ptr<zyr_qk_db_BigStringImpl> zyr_qk_db_BigStringImpl::getInstance(
    std::shared_ptr<ZYRConnectionWrapper> connection, std::shared_ptr<ZYRResultSetWrapper> rs) {
    return std::make_shared<zyr_qk_db_BigStringImpl>(std::move(connection), std::move(rs));
}

// Seeking backwards reopens the same object, so all three fields must go back to their start. Left
// as they were, old bytes would be decoded as the beginning of the value, or a set end flag would
// report the end at once.
void zyr_qk_db_BigStringImpl::didOpenForRead() {
    readbuflen_ = 0;
    readbufpos_ = 0;
    readbufeof_ = false;
}

// The owner is checked first, so a new owner gets 3005 even when the stream is also not open.
void zyr_qk_db_BigStringImpl::checkReadable() const {
    checkOwnerSaved();
    if (!rs())
        throwNotOpen();
}

// Serves from the buffer first, then the end flag, and goes to the cursor only when neither
// applies. This is what lets a character begin in one piece and finish in the next.
int32_t zyr_qk_db_BigStringImpl::readOneByte(uint8_t* byte) {
    checkReadable();
    if (readbufpos_ < readbuflen_) {
        *byte = readbuf_[static_cast<size_t>(readbufpos_++)];
        return 1;
    }
    // The end is reported as a byte and not as a return value. The marker 0xFF occurs nowhere in
    // well-formed UTF-8, so a character cut off by the end of the data is rejected by the decoder.
    if (readbufeof_) {
        *byte = utf8_decoder::kEndMarker;
        return 1;
    }
    if (readbuf_.empty())
        readbuf_.resize(kReadBufferSize);
    int64_t got = 0;
    try {
        got = rs()->getBlobInputStreamByte(1, kReadBufferSize, readbuf_.data());
    } catch (const platform::Exception&) {
        throw ZYRPersistenceException(kErrRead, u"Get exception when reading from database", std::nullopt,
                                      std::current_exception());
    }
    if (got < 1) {
        readbufeof_ = true;
        readbuflen_ = 0;
        readbufpos_ = 0;
        *byte = utf8_decoder::kEndMarker;
        return 1;
    }
    // A short piece is the last one, which saves a further fetch: 2500 bytes arrive as 1000, 1000
    // and 500. With exactly 2000 bytes the end shows only when the third fetch brings nothing.
    if (got < kReadBufferSize)
        readbufeof_ = true;
    readbuflen_ = static_cast<int32_t>(got);
    // Byte 0 is handed out right here, so the next call continues at index 1.
    readbufpos_ = 1;
    *byte = readbuf_[0];
    return 1;
}

int32_t zyr_qk_db_BigStringImpl::readChar() {
    checkReadable();
    // The stored length decides where the text ends, before any byte is taken; -1 is thus a normal
    // end, while bytes that run out earlier raise an error.
    if (length() <= dataPosition())
        return -1;
    const int32_t code = utf8_decoder::decode([this] {
        uint8_t byte = 0;
        (void)readOneByte(&byte);
        return byte;
    });
    if (code < 0)
        throwBadUtf8();
    // Positions count UTF-16 units. For "a", U+1F600, "b" the length is 4 and the position goes 1,
    // 3, 4.
    setDataPosition(dataPosition() + (code > 0xFFFF ? 2 : 1));
    return code;
}

// A count of zero or less gives nullopt before any check, even on a closed stream; nullopt also
// stands for the end of the value.
ZYRBigString::Text zyr_qk_db_BigStringImpl::read(int64_t count) {
    if (count <= 0)
        return std::nullopt;
    checkReadable();
    if (length() <= dataPosition())
        return std::nullopt;
    // With length 10 and position 8, a request for 5 is cut to 2.
    const int64_t units = std::min(count, length() - dataPosition());
    std::u16string text;
    try {
        // One unit more than asked for, because a character above U+FFFF is never split: asking
        // for 1 unit in front of such a character returns 2.
        text.reserve(static_cast<size_t>(units) + 1);
        while (static_cast<int64_t>(text.size()) < units) {
            const int32_t code = readChar();
            if (code < 0)
                break;
            utf8_decoder::appendUtf16(text, code);
        }
    } catch (const platform::Exception&) {
        throw ZYRPersistenceException(3220, u"read operation exception", std::nullopt, std::current_exception());
    }
    return text;
}

void zyr_qk_db_BigStringImpl::write(const Text& text) {
    checkOwnerSaved();
    // A stream open for reading has a cursor too, so the direction must be tested as well.
    if (!isOpenForWriting() || !rs())
        throwNotOpen();
    if (!text)
        throw ZYRPersistenceException(kErrOpenWrite, u"attempting to write nil into BigString");
    try {
        const auto utf8 = platform::utf16ToUtf8(*text);
        // This exception is caught just below, so the caller sees the "Get exception" text with
        // this one as its cause.
        if (!utf8 || !appendValue(reinterpret_cast<const uint8_t*>(utf8->data()), utf8->size()))
            throw ZYRPersistenceException(kErrOpenWrite, u"failed to write Big String");
        // Counted only after the append succeeded, and in units, not bytes: U+00E9 takes 2 bytes
        // but adds 1.
        addWritten(static_cast<int64_t>(text->size()));
    } catch (const platform::Exception&) {
        throw ZYRPersistenceException(kErrOpenWrite, u"Get exception when writing Big String", std::nullopt,
                                      std::current_exception());
    }
}

// The explicit count keeps zero bytes inside the text, where a plain C string would end.
bool zyr_qk_db_BigStringImpl::appendToCursor(ZYRResultSetWrapper& cursor, const uint8_t* bytes, size_t count) {
    return cursor.setBlobOutputStreamString(1, std::string(reinterpret_cast<const char*>(bytes), count));
}

void zyr_qk_db_BigStringImpl::bindWrittenValue(ZYRStatementWrapper& statement, int32_t index,
                                               const std::string& bytes) {
    // The bytes came from valid UTF-16, so they convert back unchanged.
    statement.setString(index, attributeName().value_or(u""), platform::utf8ToUtf16(bytes).value_or(u""));
}

// Each call is converted alone, so a character above U+FFFF cannot be written as two halves; pass
// both units to write() in one text.
void zyr_qk_db_BigStringImpl::writeChar(char16_t character) {
    write(std::u16string(1, character));
}

}  // namespace objectlayer
