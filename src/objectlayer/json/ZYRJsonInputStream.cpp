#include "objectlayer/json/ZYRJsonInputStream.h"

#include <algorithm>
#include <array>
#include <utility>

#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace objectlayer {

int32_t ZYRJsonInputStream::readBlock(char16_t* buffer, int32_t capacity) {
    int32_t count = 0;
    while (count < capacity) {
        const char16_t c = read();
        buffer[count++] = c;
        if (c == 0)
            break;  // the parser sees the 0 exactly where read() gave it
    }
    return count;
}

char16_t ZYRJsonStringInputStream::read() {
    if (currentIndex_ < 0 || currentIndex_ >= static_cast<int64_t>(thisString_.size()))
        return 0;
    return thisString_[static_cast<std::size_t>(currentIndex_++)];
}

int32_t ZYRJsonStringInputStream::readBlock(char16_t* buffer, int32_t capacity) {
    const int64_t length = static_cast<int64_t>(thisString_.size());
    if (currentIndex_ < 0 || currentIndex_ >= length || capacity <= 0)
        return 0;
    const auto count = static_cast<int32_t>(std::min<int64_t>(capacity, length - currentIndex_));
    std::copy_n(thisString_.data() + currentIndex_, count, buffer);
    currentIndex_ += count;
    return count;
}

int64_t ZYRJsonStringInputStream::skip(int32_t count) {
    const int64_t length = static_cast<int64_t>(thisString_.size());
    int64_t n = std::max<int64_t>(count, 0);
    if (currentIndex_ + n > length)
        n = std::max<int64_t>(length - currentIndex_, 0);
    currentIndex_ += n;
    return n;
}

void ZYRJsonStringInputStream::close() {
    throw ZYRAbstractOperationException::abstractOperationExceptionWithErrorCode(
        0, u"close is not supported by a text input stream");
}

std::u16string ZYRJsonStringInputStream::toString() const {
    return thisString_.substr(0, 20) + u"....";
}

// --- UTF-8 bytes ---------------------------------------------------------------------------------------------------

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::size_t ZYRJsonUtf8InputStream::sequenceLength(unsigned char lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 1;
}

void ZYRJsonUtf8InputStream::failMalformed(std::size_t offset) const {
    const std::string digits = std::to_string(offset);
    throw ZYRJsonException(0, u"invalid UTF-8 in JSON stream at byte " + std::u16string(digits.begin(), digits.end()));
}

bool ZYRJsonUtf8InputStream::decodeSequence(char16_t* out, int32_t room, int32_t& written) {
    const std::size_t offset = current_.offset;
    const auto lead = static_cast<unsigned char>(bytes_[offset]);
    // A sequence that the end of the bytes cuts short is refused by the decoder.
    const std::size_t length = std::min(sequenceLength(lead), bytes_.size() - offset);
    std::array<char16_t, 4> units{};  // the decoder wants room for one unit per byte
    const std::optional<std::size_t> made = platform::utf8ToUtf16(std::string_view(bytes_).substr(offset, length),
                                                                  units.data());
    if (!made || *made == 0)
        return false;
    out[0] = units[0];
    written = 1;
    if (*made == 2) {
        if (room >= 2)
            out[written++] = units[1];
        else
            current_.pendingLow = units[1];
    }
    current_.offset = offset + length;
    return true;
}

int32_t ZYRJsonUtf8InputStream::readBlock(char16_t* buffer, int32_t capacity) {
    if (capacity <= 0)
        return 0;
    int32_t count = 0;
    if (current_.pendingLow != 0)
        buffer[count++] = std::exchange(current_.pendingLow, char16_t{0});
    const std::size_t size = bytes_.size();
    const auto byteAt = [this](std::size_t i) { return static_cast<unsigned char>(bytes_[i]); };
    bool bySequence = false;  // after a run that failed to decode: one sequence at a time up to the bad one
    while (count < capacity && current_.offset < size) {
        const std::size_t begin = current_.offset;
        if (!bySequence) {
            // As many bytes as there is room for units (a byte makes at most one), ending where a sequence begins:
            // one that the limit cuts waits for the next run.
            std::size_t end = std::min(size, begin + static_cast<std::size_t>(capacity - count));
            if (end < size) {
                std::size_t cut = end;
                for (int back = 0; back < 3 && cut > begin && isContinuation(byteAt(cut)); ++back)
                    --cut;
                if (!isContinuation(byteAt(cut)))
                    end = cut;
            }
            if (end > begin) {
                const std::optional<std::size_t> made =
                    platform::utf8ToUtf16(std::string_view(bytes_).substr(begin, end - begin), buffer + count);
                if (made) {
                    count += static_cast<int32_t>(*made);
                    current_.offset = end;
                    continue;
                }
                bySequence = true;
            }
        }
        // The next sequence alone: the room left is too small for it whole, or the run holds malformed bytes and
        // what precedes them is delivered before they raise.
        int32_t written = 0;
        if (!decodeSequence(buffer + count, capacity - count, written)) {
            if (count > 0)
                return count;
            failMalformed(begin);
        }
        count += written;
    }
    return count;
}

char16_t ZYRJsonUtf8InputStream::read() {
    char16_t unit = 0;
    return readBlock(&unit, 1) == 1 ? unit : char16_t{0};
}

int64_t ZYRJsonUtf8InputStream::skip(int32_t count) {
    std::array<char16_t, 256> discarded;
    int64_t skipped = 0;
    while (skipped < count) {
        const auto want = static_cast<int32_t>(std::min<int64_t>(count - skipped, discarded.size()));
        const int32_t got = readBlock(discarded.data(), want);
        if (got <= 0)
            break;
        skipped += got;
    }
    return skipped;
}

void ZYRJsonUtf8InputStream::close() {
    std::string().swap(bytes_);
    current_ = {};
    marked_ = {};
}

std::u16string ZYRJsonUtf8InputStream::toString() const {
    // 20 code units never take more than 60 bytes (three for a unit of the basic plane, two for each half of a pair):
    // the lossy decoding of the first 80 can only be cut short past them.
    constexpr std::size_t kShown = 20;
    return platform::u16(std::string_view(bytes_).substr(0, 4 * kShown)).substr(0, kShown) + u"....";
}

}  // namespace objectlayer
