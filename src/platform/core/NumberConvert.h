// Defined (never undefined) numeric conversions used by NumberBox and format(); callers may use them too.
// Pure functions, any thread.
#pragma once

#include <compare>
#include <cstdint>

namespace platform {

// Truncates toward zero; saturates at the bounds; NaN gives 0.
int64_t saturatingInt64(double d);
int32_t saturatingInt32(double d);
// Rounds to float as IEEE does; finite values beyond the float range give +-FLT_MAX or +-infinity, never UB.
float narrowToFloat(double d);
// Exact comparison of an integer with a double (no rounding of either); unordered when d is NaN.
std::partial_ordering compareExact(int64_t i, double d);

}  // namespace platform
