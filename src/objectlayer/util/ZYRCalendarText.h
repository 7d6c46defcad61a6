// Shared by ZYRDateUtil, ZYRTimeUtil and ZYRDateTimeUtil: their GMT formatters and the read-with-patterns step.
// Internal to objectlayer_util.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Date.h"
#include "platform/time/DateFormatter.h"

namespace objectlayer::detail {

// A GMT formatter of the pattern, made once per pattern and reused (platform::DateFormatter is thread-safe).
const platform::DateFormatter& gmtFormatter(std::u16string_view pattern);

// The first pattern (in order) that reads the whole text.
std::optional<platform::Date> readWithPatterns(std::u16string_view text,
                                               std::initializer_list<std::u16string_view> patterns);

// Throws "NullArgumentException" with the reason.
[[noreturn]] void throwNullArgument(std::u16string_view reason);

}  // namespace objectlayer::detail
