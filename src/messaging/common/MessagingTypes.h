// The fixed-width types and the common result codes of the messaging layer. Every messaging call returns a signed
// 32-bit result code and keeps the particulars of a failure in the calling thread's last error (LastError.h).
#pragma once

#include <cstdint>

using TCHAR = char;  // the messaging layer's 8-bit (UTF-8) character

using I8 = int8_t;
using I16 = int16_t;
using I32 = int32_t;
using I64 = int64_t;
using UI8 = uint8_t;
using UI16 = uint16_t;
using UI32 = uint32_t;
using UI64 = uint64_t;

using ETINT8 = int8_t;
using ETINT16 = int16_t;
using ETINT32 = int32_t;
using ETINT64 = int64_t;
using ETUINT8 = uint8_t;
using ETUINT16 = uint16_t;
using ETUINT32 = uint32_t;
using ETUINT64 = uint64_t;
using ETDOUBLE = double;
using ETBOOLEAN = bool;
using STINT32 = int32_t;  // the transport utilities' result and count type

// Result codes shared by the whole layer; each component lists the ones it returns.
inline constexpr ETINT32 ERR_Success = 0;
inline constexpr ETINT32 RETCODE_Success = 0;
inline constexpr ETINT32 ERR_Failure = -1;        // generic failure or a null argument
inline constexpr ETINT32 ERR_TypeMismatch = -2;   // operation not supported by this object
inline constexpr ETINT32 ERR_NoMoreItems = -3;    // no such row, field or further item
inline constexpr ETINT32 ERR_NotFound = -4;       // not found, out of range, a file that cannot be opened
inline constexpr ETINT32 ERR_NoCurrent = -5;      // no current list element
inline constexpr ETINT32 ERR_OutOfMemory = -500;  // memory exhausted
