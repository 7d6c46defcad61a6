/*
 * Builds the texts of 128 characters and 256 small integers in one table on first use and hands
 * them out from there. The table is a function-local static, so concurrent first callers wait for
 * one construction and later reads need no lock.
 */
#include "objectlayer/util/ZYRStringCache.h"

#include <array>

#include "platform/core/Format.h"

namespace objectlayer {

namespace {

struct Tables {
    std::array<std::u16string, 128> chars;
    std::array<std::u16string, 256> smallIntegers;

    Tables() {
        for (std::size_t c = 0; c < chars.size(); ++c)
            chars[c] = std::u16string(1, static_cast<char16_t>(c));
        for (int v = -128; v < 128; ++v)
            smallIntegers[static_cast<std::size_t>(v + 128)] = platform::format(u"%d", v);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

std::u16string ZYRStringCache::fromChar(char16_t c) {
    if (c < 128)
        return tables().chars[c];
    return std::u16string(1, c);
}

std::optional<std::u16string> ZYRStringCache::fromLong(int64_t value) {
    if (const std::u16string* cached = cachedLong(value))
        return *cached;
    return std::nullopt;
}

const std::u16string* ZYRStringCache::cachedLong(int64_t value) {
    if (value < -128 || value > 127)
        return nullptr;
    // The shift by 128 maps the range onto the slots: -128 is slot 0, 0 is slot 128 and 127 is
    // slot 255.
    return &tables().smallIntegers[static_cast<std::size_t>(value + 128)];
}

}  // namespace objectlayer
