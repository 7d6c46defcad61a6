// Encoding and decoding of parameter values in the forms of ParamWireFormat.h, shared by the parameter and the
// recordset. Every function returns 0 or an error code that is also in the thread's last error.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "messaging/common/CqdDateTime.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/common/StreamWrapper.h"

namespace qd {

// One scalar value: integers of every width (types 1, 2, 3, 4, 7, 8, 9, 10, 13, 19), doubles (5), texts (0, 26)
// and date-times (14).
using WireScalar = std::variant<int64_t, double, std::string, CqdDateTime>;

// Does `type` have a scalar form, and what is its empty value?
bool isScalarType(uint8_t type);
WireScalar defaultScalar(uint8_t type);

[[nodiscard]] I32 writeScalar(CqdStreamWrapper& out, uint8_t type, const WireScalar& value);
[[nodiscard]] I32 readScalar(CqdStreamWrapper& in, uint8_t type, WireScalar& value);

// A text with its u32 length (up to `maximum` bytes).
[[nodiscard]] I32 writeLengthPrefixed(CqdStreamWrapper& out, const std::string& bytes);
[[nodiscard]] I32 readLengthPrefixed(CqdStreamWrapper& in, uint32_t maximum, std::string& bytes);

}  // namespace qd
