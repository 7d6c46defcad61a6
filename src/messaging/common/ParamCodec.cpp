/*
 * Converts single values between a WireScalar and their bytes in a stream. The type byte chooses
 * the form but is neither written nor read here, so the caller settles it beforehand. Integer
 * types are handled first, by width, with int64_t as their common carrier; a switch then takes
 * texts, doubles and date-times. The first failing stream call ends a function with its code, and
 * bytes already written or consumed are not rolled back.
 */
#include "messaging/common/ParamCodec.h"

#include <bit>
#include <cstring>
#include <vector>

#include "messaging/common/LastError.h"
#include "messaging/common/ParamWireFormat.h"

namespace qd {

using wire::QdDataType;

namespace {

I32 wrongValue() {
    QD_SET_LAST_ERR(kErrParamWrongType, nullptr, 0, nullptr);
    return kErrParamWrongType;
}

// Shares its code with a truncated stream; the detail text is what tells the two apart.
I32 badDate() {
    QD_SET_LAST_ERR(kErrStreamTruncated, nullptr, 0, "date-time part out of range");
    return kErrStreamTruncated;
}

// Byte width of an integer type, 0 for others.
int integerWidth(uint8_t type) {
    switch (static_cast<QdDataType>(type)) {
        case QdDataType::Int8:
        case QdDataType::Bool:
        case QdDataType::UInt8:
            return 1;
        case QdDataType::Short:
        case QdDataType::UShort:
            return 2;
        case QdDataType::Int32Type3:
        case QdDataType::Long:
        case QdDataType::UInt32Type9:
            return 4;
        case QdDataType::Int64Type4:
        case QdDataType::Int64Type19:
            return 8;
        default:
            return 0;
    }
}

// Meaningful just for types with an integer width: whatever is not one of the three unsigned types
// counts as signed, even a text type.
bool isSigned(uint8_t type) {
    auto t = static_cast<QdDataType>(type);
    return t != QdDataType::UInt8 && t != QdDataType::UShort && t != QdDataType::UInt32Type9;
}

}  // namespace

// Binary, recordset, empty and stream types have no scalar form. FragmentRef has one, although
// isArrayElementType does not accept it as an array element.
bool isScalarType(uint8_t type) {
    return integerWidth(type) > 0 || type == static_cast<uint8_t>(QdDataType::String) ||
           type == static_cast<uint8_t>(QdDataType::Double) || type == static_cast<uint8_t>(QdDataType::DateTime) ||
           type == static_cast<uint8_t>(QdDataType::FragmentRef);
}

WireScalar defaultScalar(uint8_t type) {
    switch (static_cast<QdDataType>(type)) {
        case QdDataType::String:
        case QdDataType::FragmentRef:
            return std::string();
        case QdDataType::Double:
            return 0.0;
        case QdDataType::DateTime:
            return CqdDateTime();
        // Types without a scalar form also end here with an integer 0, so isScalarType has to be
        // asked first where that matters.
        default:
            return int64_t{0};
    }
}

I32 writeLengthPrefixed(CqdStreamWrapper& out, const std::string& bytes) {
    // This checks just that the size fits the u32 prefix; the smaller maximum of the wire format
    // is the caller's task, as in writeScalar.
    if (bytes.size() > 0xFFFFFFFFu)
        return wrongValue();
    if (I32 rc = out.WriteU32(static_cast<UI32>(bytes.size())); rc != ERR_Success)
        return rc;
    return out.WriteRaw(bytes.data(), static_cast<I32>(bytes.size()));
}

I32 readLengthPrefixed(CqdStreamWrapper& in, uint32_t maximum, std::string& bytes) {
    UI32 length = 0;
    if (I32 rc = in.ReadU32(&length); rc != ERR_Success)
        return rc;
    std::vector<uint8_t> data;
    if (I32 rc = in.ReadBytes(length, maximum, data); rc != ERR_Success)
        return rc;
    // The result is assigned after both reads have succeeded, so a failure leaves the caller's
    // text as it was.
    bytes.assign(data.begin(), data.end());
    return ERR_Success;
}

// The variant must hold the alternative that belongs to the type: int64_t for integers and
// booleans, std::string for texts and fragment references. There is no conversion between
// alternatives; a double given for a Long is refused before a byte is written.
I32 writeScalar(CqdStreamWrapper& out, uint8_t type, const WireScalar& value) {
    if (int width = integerWidth(type)) {
        const int64_t* v = std::get_if<int64_t>(&value);
        if (v == nullptr)
            return wrongValue();
        // The low bytes of the two's complement form are what goes out, so signed and unsigned
        // types share one path: -2 as a Short becomes 0xFFFE.
        auto bits = static_cast<uint64_t>(*v);
        switch (width) {
            case 1:
                // A boolean is compared with 0 rather than narrowed: 256 is sent as 1, while its
                // low byte alone would be 0.
                return out.WriteU8(static_cast<UI8>(type == 2 ? (*v != 0) : bits));
            case 2:
                return out.WriteU16(static_cast<UI16>(bits));
            case 4:
                return out.WriteU32(static_cast<UI32>(bits));
            default:
                return out.WriteU64(bits);
        }
    }
    switch (static_cast<QdDataType>(type)) {
        case QdDataType::String:
        case QdDataType::FragmentRef: {
            const std::string* text = std::get_if<std::string>(&value);
            if (text == nullptr)
                return wrongValue();
            // The same maximum applies in readScalar, so a text written here is not too long for
            // the reader. It is checked before the length prefix goes out.
            if (text->size() > wire::kMaxStringBytes) {
                QD_SET_LAST_ERR(kErrParamTooLarge, nullptr, 0, nullptr);
                return kErrParamTooLarge;
            }
            return writeLengthPrefixed(out, *text);
        }
        case QdDataType::Double: {
            const double* v = std::get_if<double>(&value);
            // The bit pattern is carried over unchanged, so negative zero and NaN payloads survive
            // the trip.
            return v ? out.WriteU64(std::bit_cast<uint64_t>(*v)) : wrongValue();
        }
        case QdDataType::DateTime: {
            const CqdDateTime* v = std::get_if<CqdDateTime>(&value);
            if (v == nullptr)
                return wrongValue();
            if (I32 rc = out.WriteU16(static_cast<UI16>(v->year())); rc != ERR_Success)
                return rc;
            const UI8 parts[5] = {v->month(), v->day(), v->hour(), v->minute(), v->second()};
            return out.WriteRaw(parts, 5);
        }
        default:
            QD_SET_LAST_ERR(kErrUnknownDataType, nullptr, type, nullptr);
            return kErrUnknownDataType;
    }
}

// The value is assigned last in each form, so an error leaves the caller's value untouched.
I32 readScalar(CqdStreamWrapper& in, uint8_t type, WireScalar& value) {
    if (int width = integerWidth(type)) {
        UI64 bits = 0;
        I32 rc = ERR_Success;
        switch (width) {
            case 1: {
                UI8 b = 0;
                rc = in.ReadU8(&b);
                bits = b;
                break;
            }
            case 2: {
                UI16 b = 0;
                rc = in.ReadU16(&b);
                bits = b;
                break;
            }
            case 4: {
                UI32 b = 0;
                rc = in.ReadU32(&b);
                bits = b;
                break;
            }
            default:
                rc = in.ReadU64(&bits);
                break;
        }
        if (rc != ERR_Success)
            return rc;
        // The bytes arrive zero-extended, and signed types narrower than 8 bytes are cast through
        // their own width to regain the sign. 0xFFFE becomes -2 for a Short but stays 65534 for a
        // UShort. At 8 bytes the pattern already is the int64_t.
        int64_t v = 0;
        if (type == static_cast<uint8_t>(QdDataType::Bool))
            v = bits != 0;
        else if (!isSigned(type) || width == 8)
            v = static_cast<int64_t>(bits);
        else if (width == 1)
            v = static_cast<int8_t>(bits);
        else if (width == 2)
            v = static_cast<int16_t>(bits);
        else
            v = static_cast<int32_t>(bits);
        value = v;
        return ERR_Success;
    }
    switch (static_cast<QdDataType>(type)) {
        case QdDataType::String:
        case QdDataType::FragmentRef: {
            std::string text;
            if (I32 rc = readLengthPrefixed(in, wire::kMaxStringBytes, text); rc != ERR_Success)
                return rc;
            value = std::move(text);
            return ERR_Success;
        }
        case QdDataType::Double: {
            UI64 bits = 0;
            if (I32 rc = in.ReadU64(&bits); rc != ERR_Success)
                return rc;
            value = std::bit_cast<double>(bits);
            return ERR_Success;
        }
        case QdDataType::DateTime: {
            UI16 year = 0;
            UI8 parts[5] = {};
            if (I32 rc = in.ReadU16(&year); rc != ERR_Success)
                return rc;
            if (I32 rc = in.ReadRaw(parts, 5); rc != ERR_Success)
                return rc;
            CqdDateTime date;
            // Seven zero bytes stand for the zero date. They are recognised before Set is called,
            // and the default-constructed date is kept.
            bool zero = year == 0 && parts[0] == 0 && parts[1] == 0 && parts[2] == 0 && parts[3] == 0 && parts[4] == 0;
            if (!zero) {
                // Month (from 0), hour, minute and second are bounded before the cast to I8, where
                // a byte of 200 would turn into -56. The day is left to Set, whose refusal is
                // reported in the same way.
                if (parts[0] > 11 || parts[2] > 23 || parts[3] > 59 || parts[4] > 59)
                    return badDate();
                if (!date.Set(static_cast<I16>(year), static_cast<I8>(parts[0]), static_cast<I8>(parts[1]),
                              static_cast<I8>(parts[2]), static_cast<I8>(parts[3]), static_cast<I8>(parts[4])))
                    return badDate();
            }
            value = date;
            return ERR_Success;
        }
        default:
            QD_SET_LAST_ERR(kErrUnknownDataType, nullptr, type, nullptr);
            return kErrUnknownDataType;
    }
}

}  // namespace qd
