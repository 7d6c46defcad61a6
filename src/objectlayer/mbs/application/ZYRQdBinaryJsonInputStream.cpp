#include "objectlayer/mbs/application/ZYRQdBinaryJsonInputStream.h"

#include <algorithm>

#include "messaging/common/CqdBinary.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {
constexpr char16_t kReplacement = 0xFFFD;
}

ZYRQdBinaryJsonInputStream::ZYRQdBinaryJsonInputStream(int64_t blockBytes)
    : blockBytes_(std::max<int64_t>(blockBytes, 4)), buffer_(static_cast<size_t>(blockBytes_), 0) {}

std::shared_ptr<ZYRQdBinaryJsonInputStream> ZYRQdBinaryJsonInputStream::getInstance() {
    return std::make_shared<ZYRQdBinaryJsonInputStream>();
}

std::shared_ptr<ZYRQdBinaryJsonInputStream> ZYRQdBinaryJsonInputStream::streamWithQdBinary(CqdBinary* binary,
                                                                                           int64_t blockBytes) {
    auto stream = std::make_shared<ZYRQdBinaryJsonInputStream>(blockBytes);
    stream->theBinary_ = binary;
    if (binary != nullptr) {
        stream->length_ = binary->GetSize();
        binary->Rewind();
        stream->refill();
    }
    return stream;
}

void ZYRQdBinaryJsonInputStream::refill() {
    std::fill(buffer_.begin(), buffer_.end(), 0);
    bufferFill_ = 0;
    indexWithinBuffer_ = 0;
    if (theBinary_ == nullptr)
        return;
    // A short read is not the end: keep reading until the block is full or the binary gives nothing.
    while (bufferFill_ < buffer_.size()) {
        UI32 size = static_cast<UI32>(buffer_.size() - bufferFill_);
        if (theBinary_->Read(buffer_.data() + bufferFill_, &size) != 0 || size == 0)
            break;
        bufferFill_ += size;
    }
}

int ZYRQdBinaryJsonInputStream::nextByte() {
    if (currentIndex_ >= length_)
        return -1;
    if (indexWithinBuffer_ >= static_cast<int64_t>(bufferFill_)) {
        refill();
        if (bufferFill_ == 0) {
            // The binary gave fewer bytes than its size: that is its end.
            length_ = currentIndex_;
            return -1;
        }
    }
    ++currentIndex_;
    return buffer_[static_cast<size_t>(indexWithinBuffer_++)];
}

bool ZYRQdBinaryJsonInputStream::decodeNext() {
    const int lead = nextByte();
    if (lead < 0)
        return false;
    if (lead < 0x80) {
        decoded_ = static_cast<char16_t>(lead);
        return true;
    }
    int extra = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = static_cast<uint32_t>(lead & 0x1F), min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = static_cast<uint32_t>(lead & 0x0F), min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = static_cast<uint32_t>(lead & 0x07), min = 0x10000;
    } else {
        decoded_ = kReplacement;
        return true;
    }
    for (int i = 0; i < extra; ++i) {
        // Peek without consuming a byte that does not continue the sequence: it starts the next character.
        if (currentIndex_ >= length_) {
            decoded_ = kReplacement;
            return true;
        }
        if (indexWithinBuffer_ >= static_cast<int64_t>(bufferFill_)) {
            refill();
            if (bufferFill_ == 0) {
                length_ = currentIndex_;
                decoded_ = kReplacement;
                return true;
            }
        }
        const uint8_t next = buffer_[static_cast<size_t>(indexWithinBuffer_)];
        if ((next & 0xC0) != 0x80) {
            decoded_ = kReplacement;
            return true;
        }
        ++indexWithinBuffer_;
        ++currentIndex_;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        decoded_ = kReplacement;
    } else if (cp >= 0x10000) {
        cp -= 0x10000;
        decoded_ = static_cast<char16_t>(0xD800 + (cp >> 10));
        pendingLow_ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        decoded_ = static_cast<char16_t>(cp);
    }
    return true;
}

char16_t ZYRQdBinaryJsonInputStream::read() {
    if (pendingLow_ != 0) {
        const char16_t low = pendingLow_;
        pendingLow_ = 0;
        return low;
    }
    return decodeNext() ? decoded_ : char16_t(0);
}

int32_t ZYRQdBinaryJsonInputStream::readBlock(char16_t* buffer, int32_t capacity) {
    int32_t n = 0;
    while (n < capacity) {
        // The common case first: a run of ASCII bytes already in the block.
        if (pendingLow_ == 0 && indexWithinBuffer_ < static_cast<int64_t>(bufferFill_) && currentIndex_ < length_) {
            const uint8_t byte = buffer_[static_cast<size_t>(indexWithinBuffer_)];
            if (byte != 0 && byte < 0x80) {
                ++indexWithinBuffer_;
                ++currentIndex_;
                buffer[n++] = static_cast<char16_t>(byte);
                continue;
            }
        }
        const char16_t unit = read();
        buffer[n++] = unit;
        if (unit == 0)
            break;
    }
    return n > 0 && buffer[n - 1] == 0 && n == 1 ? 0 : n;
}

int64_t ZYRQdBinaryJsonInputStream::skip(int32_t count) {
    int64_t skipped = 0;
    while (skipped < count) {
        if (pendingLow_ != 0) {
            pendingLow_ = 0;
        } else if (!decodeNext()) {
            break;
        }
        ++skipped;
    }
    return skipped;
}

void ZYRQdBinaryJsonInputStream::mark() {
    throw ZYRAbstractOperationException(kErrMark, std::u16string(u"Mark operation."));
}

void ZYRQdBinaryJsonInputStream::reset() {
    throw ZYRAbstractOperationException(kErrReset, std::u16string(u"Reset operation."));
}

void ZYRQdBinaryJsonInputStream::close() {
    throw ZYRAbstractOperationException(kErrClose, std::u16string(u"Close operation."));
}

std::u16string ZYRQdBinaryJsonInputStream::toString() const {
    if (buffer_.empty())
        return u"(null)";
    const size_t n = std::min(kDescriptionBytes, bufferFill_);
    return platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(buffer_.data()), n))
        .value_or(u"(null)");
}

}  // namespace objectlayer
