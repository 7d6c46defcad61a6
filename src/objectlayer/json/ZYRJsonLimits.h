// The bound on nesting that the JSON reader and the streaming parser enforce.
//
// Trees of the value model are built, written and destroyed recursively, so a text nested without limit would
// exhaust the stack. Real headers and entities nest a handful of levels; anything deeper than this is refused with a
// ZYRJsonException (kZYRJsonNestingTooDeep).
#pragma once

#include <cstdint>

namespace objectlayer {

inline constexpr int32_t kZYRJsonMaxNestingDepth = 1000;
inline constexpr char16_t kZYRJsonNestingTooDeep[] = u"JSON nested too deeply: more than 1000 arrays and objects";

}  // namespace objectlayer
