// ZYRStringCache: the texts that the integer and character conversions hand out for the most frequent values
// (code units 0..127, integers -128..127), built once and shared read-only by all threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace objectlayer {

class ZYRStringCache {
  public:
    // The one-character text of the code unit (copied from the table for 0..127).
    static std::u16string fromChar(char16_t c);
    // The decimal text of -128..127 from the table; nullopt for any other value.
    static std::optional<std::u16string> fromLong(int64_t value);
    // The table entry for -128..127, nullptr otherwise (no copy).
    static const std::u16string* cachedLong(int64_t value);
};

}  // namespace objectlayer
