// Value conversion for the statement layer: engine values into host items and back (text, numbers, dates and
// times, binary, long forms), and the integer, text and date-time steps of the reads a copied row answers.
#include "engine/api/CVStmtInternal.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVValue.h"

namespace cvstmt {

void setIndicator(const CVHostItem* item, int16_t value) {
    if (item->indicator != nullptr)
        *item->indicator = value;
}

int16_t clampLength(size_t length) {
    return static_cast<int16_t>(length > 32767 ? 32767 : length);
}

namespace {

bool isDateHostType(int host) {
    return host == kCVHostDate || host == kCVHostTime || host == kCVHostTimestamp || host == kCVHostDateParts;
}

// Precision and scale of a 484 item: its length is a numeric's declared size, as a describe gives it.
int numericPrecision(const CVHostItem* item) {
    return static_cast<int>(cvNumericSizePrecision(static_cast<uint16_t>(item->length)));
}
int numericScale(const CVHostItem* item) {
    return static_cast<int>(cvNumericSizeScale(static_cast<uint16_t>(item->length)));
}

CVLongHostHeader readLongHeader(const void* data) {
    CVLongHostHeader h;
    std::memcpy(&h.capacity, static_cast<const uint8_t*>(data), 4);
    std::memcpy(&h.stored, static_cast<const uint8_t*>(data) + 4, 4);
    std::memcpy(&h.fullLength, static_cast<const uint8_t*>(data) + 8, 4);
    return h;
}
constexpr size_t kLongHeaderBytes = 12;  // three u32 before the text or bytes

// The text of a value that is not long: a text's own bytes, or those of its one conversion into *converted (the
// width its type converts at, the length TextLength gives).
std::string_view shortValueText(const CVValue& v, CVValue* converted) {
    const unsigned t = v.Type();
    if (t == kCVVarchar || t == kCVBinary)
        return {reinterpret_cast<const char*>(cvCountedBytes(v.data)), cvCountedLength(v.data)};
    converted->InitOwned(kCVVarchar, cvTypeTextLength(t));
    CVValue::ConvertTo(converted, v);
    return {reinterpret_cast<const char*>(cvCountedBytes(converted->data)), cvCountedLength(converted->data)};
}

bool isLongValue(const CVValue& v) {
    return v.Type() == kCVLongVarchar || v.Type() == kCVLongBinary;
}

// The whole text or bytes of v.
std::string valueBytes(const CVValue& v, bool text) {
    std::string out(text ? v.TextLength(false) + 1 : v.ByteLength() + 1, '\0');
    size_t length = 0;
    if (text)
        v.ToText(out.data(), out.size(), &length, true);
    else
        v.GetBinary(reinterpret_cast<uint8_t*>(out.data()), out.size(), &length);
    out.resize(length);
    return out;
}

// 448 and 524: the u16 length and at most length - 2 bytes.
void toCounted(std::string_view bytes, const CVHostItem* item) {
    size_t room = item->length >= 2 ? static_cast<size_t>(item->length) - 2 : 0;
    size_t n = std::min(bytes.size(), room);
    auto* out = static_cast<uint8_t*>(item->data);
    uint16_t stored = static_cast<uint16_t>(n);
    std::memcpy(out, &stored, 2);
    std::memcpy(out + 2, bytes.data(), n);
    if (bytes.size() > room)
        setIndicator(item, clampLength(bytes.size()));
}

// 456 and 528: at most the capacity, the stored length, and the full length when the room is filled and
// the item has an indicator.
void toLong(const std::string& bytes, const CVHostItem* item) {
    auto* out = static_cast<uint8_t*>(item->data);
    CVLongHostHeader h = readLongHeader(out);
    size_t n = std::min<size_t>(bytes.size(), h.capacity);
    uint32_t stored = static_cast<uint32_t>(n);
    std::memcpy(out + 4, &stored, 4);
    std::memcpy(out + kLongHeaderBytes, bytes.data(), n);
    if (item->indicator != nullptr && n == h.capacity) {
        uint32_t full = static_cast<uint32_t>(bytes.size());
        std::memcpy(out + 8, &full, 4);
    }
    if (bytes.size() > n)
        setIndicator(item, clampLength(bytes.size()));
}

}  // namespace

// A value into a host item (not null). Text and binary forms that do not fit are cut, and the indicator
// then holds the full length.
void valueToHost(const CVValue& v, const CVHostItem* item) {
    setIndicator(item, 0);
    const int host = item->type & ~1;
    if (isDateHostType(host))
        return v.GetDateParts(static_cast<CVDateParts*>(item->data));
    switch (host) {
        case kCVHostNone:
            return;
        case kCVHostCountedText: {
            if (isLongValue(v))
                return toCounted(valueBytes(v, true), item);
            CVValue converted;
            return toCounted(shortValueText(v, &converted), item);
        }
        case kCVHostLongText:
            return toLong(valueBytes(v, true), item);
        case kCVHostLongBinary:
            return toLong(valueBytes(v, false), item);
        case kCVHostNumeric:
            v.GetNumeric(static_cast<uint8_t*>(item->data), numericPrecision(item), numericScale(item));
            return;
        case kCVHostText: {
            // The whole text, then as many of its bytes as the buffer holds before its NUL.
            std::string whole;
            CVValue converted;
            std::string_view text;
            if (isLongValue(v)) {
                whole = valueBytes(v, true);
                text = whole;
            } else {
                text = shortValueText(v, &converted);
            }
            const size_t length = text.size();
            size_t room = item->length > 0 ? static_cast<size_t>(item->length) - 1 : 0;
            size_t n = length < room ? length : room;
            char* out = static_cast<char*>(item->data);
            if (item->length > 0) {
                std::memcpy(out, text.data(), n);
                out[n] = '\0';
            }
            if (length > room)
                setIndicator(item, clampLength(length));
            return;
        }
        case kCVHostFixedText:
            v.GetTextBlankPadded(static_cast<char*>(item->data), static_cast<size_t>(item->length));
            return;
        case kCVHostBinary:
            return toCounted(valueBytes(v, false), item);
        case kCVHostDouble:
            *static_cast<double*>(item->data) = v.GetDouble();
            return;
        case kCVHostFloat:
            *static_cast<float*>(item->data) = v.GetFloat();
            return;
        case kCVHostInt:
            *static_cast<int32_t*>(item->data) = v.GetInteger();
            return;
        case kCVHostSmallint:
            *static_cast<int16_t*>(item->data) = v.GetSmallint();
            return;
        case kCVHostTinyint:
            *static_cast<uint8_t*>(item->data) = v.GetTinyint();
            return;
        case kCVHostBigint:
            *static_cast<int64_t*>(item->data) = v.GetBigint();
            return;
        case kCVHostUnsignedInt:
            *static_cast<uint32_t*>(item->data) = v.GetUnsignedInt();
            return;
        case kCVHostUnsignedSmallint:
            *static_cast<uint16_t*>(item->data) = v.GetUnsignedSmallint();
            return;
        case kCVHostUnsignedBigint:
            *static_cast<uint64_t*>(item->data) = v.GetUnsignedBigint();
            return;
        case kCVHostBit:
            *static_cast<uint8_t*>(item->data) = v.GetBit();
            return;
        default:
            cvSetError(kCVErrNotAvailable);
            return;
    }
}

void hostToValue(const CVHostItem* item, CVValue* v) {
    const int host = item->type & ~1;
    if (isDateHostType(host)) {
        CVDateParts parts;
        std::memcpy(&parts, item->data, sizeof parts);
        return v->SetFromDateParts(parts);
    }
    switch (host) {
        case kCVHostCountedText: {
            uint16_t length = 0;
            std::memcpy(&length, item->data, 2);
            v->SetText(static_cast<const char*>(item->data) + 2, length);
            return;
        }
        case kCVHostLongText:
        case kCVHostLongBinary: {
            const CVLongHostHeader h = readLongHeader(item->data);
            const auto* bytes = static_cast<const uint8_t*>(item->data) + kLongHeaderBytes;
            if (host == kCVHostLongText)
                v->SetText(reinterpret_cast<const char*>(bytes), h.stored);
            else
                v->SetBinary(bytes, h.stored);
            return;
        }
        case kCVHostNumeric:
            v->SetNumeric(static_cast<const uint8_t*>(item->data), numericPrecision(item), numericScale(item));
            return;
        case kCVHostFixedText:
            v->SetText(static_cast<const char*>(item->data), static_cast<size_t>(item->length));
            return;
        case kCVHostText:
            v->SetCString(static_cast<const char*>(item->data));
            return;
        case kCVHostBinary: {
            uint16_t length = 0;
            std::memcpy(&length, item->data, 2);
            v->SetBinary(static_cast<const uint8_t*>(item->data) + 2, length);
            return;
        }
        case kCVHostDouble:
            v->SetDouble(*static_cast<const double*>(item->data));
            return;
        case kCVHostFloat:
            v->SetFloat(*static_cast<const float*>(item->data));
            return;
        case kCVHostInt:
            v->SetInteger(*static_cast<const int32_t*>(item->data));
            return;
        case kCVHostSmallint:
            v->SetSmallint(*static_cast<const int16_t*>(item->data));
            return;
        case kCVHostTinyint:
            v->SetTinyint(*static_cast<const uint8_t*>(item->data));
            return;
        case kCVHostBigint:
            v->SetBigint(*static_cast<const int64_t*>(item->data));
            return;
        case kCVHostUnsignedInt:
            v->SetUnsignedInt(*static_cast<const uint32_t*>(item->data));
            return;
        case kCVHostUnsignedSmallint:
            v->SetUnsignedSmallint(*static_cast<const uint16_t*>(item->data));
            return;
        case kCVHostUnsignedBigint:
            v->SetUnsignedBigint(*static_cast<const uint64_t*>(item->data));
            return;
        case kCVHostBit:
            v->SetBit(*static_cast<const uint8_t*>(item->data));
            return;
        case 704:
            return;
        default:
            cvSetError(kCVErrNotAvailable);
            return;
    }
}

namespace {

// The text length of a date, a time and a timestamp (cvTypeTextLength's): what their texts are cut to.
constexpr uint16_t kDateTextRoom = 100;

}  // namespace

// An integer into an integer host type where the type holds it, as the request's conversion gives it there; false
// for any other host type and out of the type's range (the request then converts, or posts the overflow).
bool integerToHost(int64_t v, int host, void* data) {
    auto within = [v](int64_t low, int64_t high) { return v >= low && v <= high; };
    switch (host) {
        case kCVHostBigint:
            std::memcpy(data, &v, sizeof v);
            return true;
        case kCVHostInt: {
            if (!within(INT32_MIN, INT32_MAX))
                return false;
            const auto n = static_cast<int32_t>(v);
            std::memcpy(data, &n, sizeof n);
            return true;
        }
        case kCVHostSmallint: {
            if (!within(INT16_MIN, INT16_MAX))
                return false;
            const auto n = static_cast<int16_t>(v);
            std::memcpy(data, &n, sizeof n);
            return true;
        }
        case kCVHostTinyint: {
            if (!within(0, UINT8_MAX))
                return false;
            const auto n = static_cast<uint8_t>(v);
            std::memcpy(data, &n, sizeof n);
            return true;
        }
        case kCVHostUnsignedInt: {
            if (!within(0, UINT32_MAX))
                return false;
            const auto n = static_cast<uint32_t>(v);
            std::memcpy(data, &n, sizeof n);
            return true;
        }
        case kCVHostUnsignedSmallint: {
            if (!within(0, UINT16_MAX))
                return false;
            const auto n = static_cast<uint16_t>(v);
            std::memcpy(data, &n, sizeof n);
            return true;
        }
        case kCVHostUnsignedBigint: {
            if (v < 0)
                return false;
            const auto n = static_cast<uint64_t>(v);
            std::memcpy(data, &n, sizeof n);
            return true;
        }
        default:
            return false;
    }
}

// A text into a text host item as valueToHost puts it: as many bytes as the buffer holds before its NUL, the
// full length as the indicator when cut.
void textToHost(const char* text, size_t length, CVHostItem* item) {
    setIndicator(item, 0);
    const size_t room = item->length > 0 ? static_cast<size_t>(item->length) - 1 : 0;
    const size_t n = length < room ? length : room;
    char* out = static_cast<char*>(item->data);
    if (item->length > 0) {
        std::memcpy(out, text, n);
        out[n] = '\0';
    }
    if (length > room)
        setIndicator(item, clampLength(length));
}

// A copied date, time or timestamp read as text: the text valueToHost's conversion to a varchar of the type's
// text length gives, made in a buffer of its own rather than a value's heap holder, in the formats of the copy.
// The column's last text is kept for the next row that holds the same value.
void dateTimeTextToHost(CVStmtRowColumns& columns, size_t column, CVHostItem* item) {
    const CVStmtRowColumns::Cell& cell = columns.cells[column];
    if (columns.dateTexts.size() != columns.cells.size())
        columns.dateTexts.assign(columns.cells.size(), CVStmtRowColumns::DateText{});
    CVStmtRowColumns::DateText& last = columns.dateTexts[column];
    if (last.seen == columns.formatsSeen && last.type == cell.dateType &&
        std::memcmp(last.stamp, cell.stamp, sizeof cell.stamp) == 0) {
        textToHost(last.text, last.length, item);
        return;
    }
    CVTimestamp stamp;
    std::memcpy(&stamp, cell.stamp, sizeof stamp);
    uint8_t counted[2 + kDateTextRoom];
    const uint16_t room = std::min<uint16_t>(cvTypeTextLength(cell.dateType), kDateTextRoom);
    const std::string& format = cell.dateType == kCVDate   ? columns.dateFormat
                                : cell.dateType == kCVTime ? columns.timeFormat
                                                           : columns.timestampFormat;
    cvTimestampToText(room, counted, stamp, format.c_str(), 0);
    const auto* text = reinterpret_cast<const char*>(cvCountedBytes(counted));
    const uint16_t length = cvCountedLength(counted);
    if (length <= sizeof last.text) {
        std::memcpy(last.text, text, length);
        last.length = static_cast<uint8_t>(length);
        std::memcpy(last.stamp, cell.stamp, sizeof cell.stamp);
        last.type = cell.dateType;
        last.seen = columns.formatsSeen;
    }
    textToHost(text, length, item);
}

}  // namespace cvstmt
