// The parameter data types the provisioning requests use, in the form AddParam takes.
#pragma once

#include "messaging/common/CqdParam.h"
#include "messaging/common/ParamWireFormat.h"

namespace provisioning_types {
constexpr qd::QD_DATATYPE of(qd::wire::QdDataType type) {
    return static_cast<qd::QD_DATATYPE>(type);
}
inline constexpr qd::QD_DATATYPE kString = of(qd::wire::QdDataType::String);
inline constexpr qd::QD_DATATYPE kBool = of(qd::wire::QdDataType::Bool);
inline constexpr qd::QD_DATATYPE kBinary = of(qd::wire::QdDataType::Binary);
inline constexpr qd::QD_DATATYPE kLong = of(qd::wire::QdDataType::Long);
inline constexpr qd::QD_DATATYPE kRecordset = of(qd::wire::QdDataType::Recordset);
inline constexpr qd::QD_DATATYPE kStream = of(qd::wire::QdDataType::D2sStream);
}  // namespace provisioning_types
