// The byte form of a request or response parameter, fixed once for both ends of the messaging protocol: the
// client's encoder and decoder (CqdParam, CqdParamList) and any peer that decodes with code of its own. Everything
// here is a constant or a plain description; nothing depends on the client's classes.
//
// All multi-byte numbers are big-endian (network order), signed ones in two's complement; texts are UTF-8 without
// terminator.
//
// A parameter:
//     u8  data type (QdDataType)
//     u8  pass type (QdPassType, 0..5)
//     u8  name length n (0..255)
//     n   name bytes
//     ... value, in the form of its data type:
//
//   0  string          u32 length L (<= kMaxStringBytes), L bytes
//   1  8-bit integer   1 byte, signed
//   2  boolean         1 byte: 0 false, 1 true (a reader takes any non-zero byte as true)
//   3  32-bit integer  4 bytes, signed ("type 3" value)
//   4  64-bit integer  8 bytes, signed ("type 4" value)
//   5  double          8 bytes, IEEE 754 binary64
//   6  binary          u8 form, then
//                        form 0 (inline):  u32 length L (<= kMaxBinaryBytes), L bytes
//                        form 1 (cookie):  u32 cookie, u32 size: the data stay with the server under the cookie and
//                                          are fetched later through the list's connection
//   7  long            4 bytes, signed 32-bit
//   8  short           2 bytes, signed 16-bit
//   9  unsigned 32     4 bytes ("type 9" value)
//  10  unsigned short  2 bytes
//  11  recordset       u16 field count F (<= kMaxRecordsetFields), then F field definitions:
//                        u8 name length n, n name bytes, u8 field type (QdFieldType), i32 declared size;
//                      then u32 record count R (<= kMaxRecordsetRecords), then R records, each F values in
//                      field order: u8 null flag (1 null, no bytes follow; 0 a value follows in its field type's
//                      form below)
//  12  empty           no bytes
//  13  8-bit unsigned  1 byte
//  14  date-time       7 bytes: i16 year counted from 1900, u8 month counted from 0 (0..11), u8 day (1..31),
//                      u8 hour (0..23), u8 minute (0..59), u8 second (0..59); all seven zero is the zero date
//  19  64-bit integer  8 bytes, signed ("type 19" value)
//  25  device-to-server stream
//                      a chain of chunks: u32 count C (<= kMaxStreamChunkBytes), C bytes; ended by a count of 0;
//                      the whole chain carries at most kMaxBinaryBytes
//  26  fragment reference
//                      u32 length L (<= kMaxStringBytes), L bytes: the GUID text of fragments sent ahead
//  0x80 + t (0x80..0x96)  array of elements of scalar type t:
//                      u32 element count N (<= kMaxArrayElements), N values in type t's form; t is one of
//                      0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 13, 14, 19
//  15..18, 20..24      not used: a reader refuses them (error 1306)
//
// Recordset field types (QdFieldType) and their value forms:
//   1 boolean 1 byte; 2 text as data type 0; 3 bytes as u32 length + bytes (<= kMaxBinaryBytes); 4 signed 32-bit;
//   5 signed 16-bit; 6 double; 7 unsigned 16-bit; 8 signed 64-bit; 9 date-time as data type 14.
//
// Readers check every count and length against what remains of the input (when that is known) and against the
// maxima below before they allocate, and a short input is an error, never a partial value. The maxima bound one
// parameter; a list also bounds its total (kMaxListBytes).
#pragma once

#include <cstdint>

namespace qd::wire {

enum class QdDataType : uint8_t {
    String = 0,
    Int8 = 1,
    Bool = 2,
    Int32Type3 = 3,
    Int64Type4 = 4,
    Double = 5,
    Binary = 6,
    Long = 7,
    Short = 8,
    UInt32Type9 = 9,
    UShort = 10,
    Recordset = 11,
    Empty = 12,
    UInt8 = 13,
    DateTime = 14,
    Int64Type19 = 19,
    D2sStream = 25,
    FragmentRef = 26,
};

inline constexpr uint8_t kArrayTypeFirst = 0x80;  // 0x80 + element type
inline constexpr uint8_t kArrayTypeLast = 0x96;
inline constexpr uint8_t kLastScalarType = 26;

enum class QdPassType : uint8_t {
    Out = 0,     // the server returns the parameter
    In = 1,      // the value is sent
    Return = 2,  // the call's return value
    ObjectName = 3,
    MethodName = 4,
    RequestId = 5,
};
inline constexpr uint8_t kLastPassType = 5;

enum class BinaryForm : uint8_t { Inline = 0, Cookie = 1 };

enum class QdFieldType : uint8_t {
    Bool = 1,
    Text = 2,
    Bytes = 3,
    Int32 = 4,
    Int16 = 5,
    Double = 6,
    UInt16 = 7,
    Int64 = 8,
    DateTime = 9,
};

inline constexpr uint32_t kMaxStringBytes = 16u << 20;      // one text
inline constexpr uint32_t kMaxBinaryBytes = 64u << 20;      // one inline binary or stream chain
inline constexpr uint32_t kMaxStreamChunkBytes = 1u << 20;  // one chunk of a type-25 chain
inline constexpr uint32_t kMaxArrayElements = 1u << 20;
inline constexpr uint16_t kMaxRecordsetFields = 1024;
inline constexpr uint32_t kMaxRecordsetRecords = 1u << 20;
inline constexpr uint64_t kMaxListBytes = 256ull << 20;  // all parameters of one list together
inline constexpr uint32_t kD2sChunkBytes = 131072;       // what a writer asks of a type-25 source per chunk
inline constexpr uint32_t kDateTimeBytes = 7;

// Is `t` a valid element type of an array?
constexpr bool isArrayElementType(uint8_t t) {
    switch (t) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
        case 8:
        case 9:
        case 10:
        case 13:
        case 14:
        case 19:
            return true;
        default:
            return false;
    }
}
constexpr bool isArrayType(uint8_t type) {
    return type >= kArrayTypeFirst && type <= kArrayTypeLast;
}

}  // namespace qd::wire
