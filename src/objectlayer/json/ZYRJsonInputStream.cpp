#include "objectlayer/json/ZYRJsonInputStream.h"

#include <algorithm>

#include "objectlayer/util/ZYRExceptions.h"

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

}  // namespace objectlayer
