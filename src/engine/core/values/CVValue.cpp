/*
 * Sets up value holders and moves numbers, dates, text and binary data in and out of them. When
 * the holder's type code matches the C++ type, the bytes are copied directly; otherwise the data
 * is wrapped in a second CVValue and ConvertTo does the work. Counted types keep a two-byte length
 * at data with the bytes behind it, while the content of long values goes through the installed
 * CVLongValueStreams, which must therefore be set before long values are used. The Read...Part
 * methods deliver a value in pieces, and the caller's CVLongPosition carries the progress from one
 * call to the next.
 */
#include "engine/core/values/CVValue.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVUtf.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueInternal.h"
#include "engine/core/values/CVValueOptions.h"

namespace {

// Both pointers are null until their setter is called. The objects are not owned here, so whoever
// installs them must keep them alive for as long as values use them.
CVLongValueStreams* gStreams = nullptr;
CVPointCodec* gCodec = nullptr;

void* DefaultHeapAlloc(size_t size) {
    return cvAlloc(size, 0);
}
CVValueHeapAllocFn gHeapAlloc = DefaultHeapAlloc;

// Copies through memcpy because p need not be aligned for T; reading through a cast pointer would
// be undefined behaviour in that case.
template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

bool IsCounted(unsigned type) {
    return type == kCVVarchar || type == kCVBinary || type == kCVUniqueIdentifier;
}
bool IsLong(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

constexpr size_t kAllOnes = static_cast<size_t>(-1);

// The longest text any type without a declared size converts from (NUMERIC's).
constexpr uint16_t kWidestTextLength = 128;

// Sets the error itself when no streams are installed, so callers only test for null and give up.
// cvLongValueStreams returns the same pointer without touching the error state.
CVLongValueStreams* Streams() {
    if (gStreams == nullptr) {
        cvSetError(kCVErrNotAvailable);
    }
    return gStreams;
}

// Stores x when the holder has type T's code, else converts from a reference of that code.
template <class T>
void SetNumber(CVValue* value, unsigned code, T x) {
    if (value->Type() == code) {
        Store(value->data, x);
        return;
    }
    // The source only refers to x, which lives in this stack frame, so it must not outlast the
    // call. T has to be the storage type of code, because x is read as a value of that code.
    CVValue source;
    source.Set(kCVNoTempTable, &x, code, 0);
    CVValue::ConvertTo(value, source);
}

// The inverse of SetNumber: a holder of another type is converted into a temporary of the wanted
// code first. The return value carries no sign of failure; it is whatever the temporary holds
// after ConvertTo.
template <class T>
T GetNumber(const CVValue& value, unsigned code) {
    if (value.Type() == code) {
        return Load<T>(value.data);
    }
    CVValue temp(code, 0);
    CVValue::ConvertTo(&temp, value);
    return Load<T>(temp.data);
}

}  // namespace

// Null brings back the default allocator, and the previous one is returned so that a caller can
// restore it. FreeHeap releases every block with cvFree, so a replacement must hand out memory
// that cvFree accepts.
CVValueHeapAllocFn cvSetValueHeapAllocator(CVValueHeapAllocFn allocator) {
    CVValueHeapAllocFn previous = gHeapAlloc;
    gHeapAlloc = allocator != nullptr ? allocator : DefaultHeapAlloc;
    return previous;
}

void cvSetLongValueStreams(CVLongValueStreams* streams) {
    gStreams = streams;
}
CVLongValueStreams* cvLongValueStreams() {
    return gStreams;
}
void cvSetPointCodec(CVPointCodec* codec) {
    gCodec = codec;
}
CVPointCodec* cvPointCodec() {
    return gCodec;
}

// Gives up what the holder owned, then builds a zero value of the new type. The order matters:
// type and size decide the storage size, and SetZero at the end needs type, size and data to be in
// place.
CVValue& CVValue::InitOwned(unsigned valueType, uint16_t declaredSize) {
    FreeOwned();
    table = nullptr;
    tempTableId = kCVNoTempTable;
    type = static_cast<uint8_t>(valueType & kCVTypeMask);
    size = declaredSize;
    size_t storage = cvTypeStorageSize(type, size);
    data = inlineStorage;
    if (storage > sizeof inlineStorage) {
        heap = static_cast<uint8_t*>(gHeapAlloc(storage));
        if (heap != nullptr) {
            // SetZero clears just the length of a counted value, so this is what zeroes the bytes
            // behind it in a fresh heap block.
            std::memset(heap, 0, storage);
            data = heap;
        } else {
            cvReportOutOfMemory();
            // Fall back to the inline storage with a declared size that fits it.
            if (type == kCVNumeric) {
                // The size of a NUMERIC packs precision and scale rather than a byte count, so it
                // needs a shape here and not a length. For other types two bytes are kept back for
                // the counted length. Code that fills a holder must therefore cut to size, not to
                // the length it asked for.
                size = cvNumericSize(10, 0);
            } else {
                size = static_cast<uint16_t>(sizeof inlineStorage - 2);
            }
        }
    }
    SetZero();
    return *this;
}

// Leaves data either null or pointing at the inline storage. A data pointer into the freed block
// must not survive, while inline storage stays usable because it belongs to the object itself.
void CVValue::FreeHeap() {
    cvFree(heap, 0);
    heap = nullptr;
    if (data != nullptr && data != inlineStorage) {
        data = nullptr;
    }
}

void CVValue::SetZero() {
    unsigned t = Type();
    switch (t) {
        case kCVNumeric: {
            CVNumeric zero;
            cvNumericSetZero(&zero);
            cvNumericStore(zero, data, StorageSize());
            break;
        }
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
        case kCVTimestampTz: {
            // All four date and time types start from a default CVTimestamp. SetTimestamp stores
            // it directly in a TIMESTAMP holder and converts it for the other three.
            CVTimestamp zero;
            SetTimestamp(&zero);
            break;
        }
        case kCVGeometry:
            // The bytes are cleared first so that the value is defined even when no codec is
            // installed; a codec then writes its own form of zero over them.
            std::memset(data, 0, 28);
            if (gCodec != nullptr) {
                gCodec->MakeZero(data);
            }
            break;
        default:
            // A counted value becomes empty by clearing its two length bytes, which spares wiping
            // the whole declared size. Other types are cleared over their full storage.
            std::memset(data, 0, std::min<size_t>(StorageSize(), IsCounted(t) ? 2 : StorageSize()));
            break;
    }
}

void CVValue::SetSmallint(int16_t x) {
    SetNumber(this, kCVSmallint, x);
}
void CVValue::SetInteger(int32_t x) {
    SetNumber(this, kCVInteger, x);
}
void CVValue::SetFloat(float x) {
    SetNumber(this, kCVFloat, x);
}
void CVValue::SetDouble(double x) {
    SetNumber(this, kCVDouble, x);
}
void CVValue::SetTinyint(uint8_t x) {
    SetNumber(this, kCVTinyint, x);
}
void CVValue::SetBigint(int64_t x) {
    // An INTEGER holder given a 64-bit number in its range (the width interfaces hand integers over in)
    // takes it as the conversion would, without a holder for the source.
    if (Type() == kCVInteger && x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max()) {
        Store(data, static_cast<int32_t>(x));
        return;
    }
    SetNumber(this, kCVBigint, x);
}
void CVValue::SetUnsignedInt(uint32_t x) {
    SetNumber(this, kCVUnsignedInt, x);
}
void CVValue::SetUnsignedSmallint(uint16_t x) {
    SetNumber(this, kCVUnsignedSmallint, x);
}
void CVValue::SetUnsignedBigint(uint64_t x) {
    SetNumber(this, kCVUnsignedBigint, x);
}
void CVValue::SetBit(uint8_t x) {
    SetNumber(this, kCVBit, x);
}

// The pending increment is applied to the caller's own timestamp, which is why x is not const. It
// has to happen before the store, since SetNumber copies the structure as it stands.
void CVValue::SetTimestamp(CVTimestamp* x) {
    cvTimestampApplyIncrement(x);
    SetNumber(this, kCVTimestampType, *x);
}

void CVValue::SetTimestampTz(CVTimestamp* x) {
    cvTimestampApplyIncrement(x);
    SetNumber(this, kCVTimestampTz, *x);
}

void CVValue::SetFromDateParts(const CVDateParts& parts) {
    CVTimestamp ts;
    // Parts that do not form a timestamp are reported and the holder keeps its earlier value.
    if (!CVDateParts::ToTimestampChecked(parts, &ts)) {
        cvReportCannotConvert(kCVTimestampType, kCVTimestampType);
        return;
    }
    SetTimestamp(&ts);
}

// A length of all ones means a NUL-terminated text, which is how SetCString calls it; any other
// length is taken as given, so the text needs no NUL. Text too long for a varchar or binary holder
// is cut to the declared size without a report.
void CVValue::SetText(const char* bytes, size_t length) {
    if (length == kAllOnes) {
        length = std::strlen(bytes);
    }
    unsigned t = Type();
    if (t == kCVVarchar || t == kCVBinary) {
        // cvTextCutLength picks the cut rather than a plain minimum, so that the limit does not
        // fall inside a UTF-8 character. With size 4, "abc" followed by a two-byte character is
        // stored as "abc".
        size_t cut = cvTextCutLength(reinterpret_cast<const uint8_t*>(bytes), length, size);
        cvCountedSet(static_cast<uint16_t>(cut), data, bytes);
        return;
    }
    if (IsLong(t)) {
        if (CVLongValueStreams* s = Streams()) {
            // A failure is posted by the stream.
            (void)s->Write(this, reinterpret_cast<const uint8_t*>(bytes), length, nullptr);
        }
        return;
    }
    // The text as a varchar of the type's text length, cut as a varchar holder cuts it. Every type left here
    // has a text length of at most kWidestTextLength, so the varchar lives on the stack: binding a text to a
    // DATE or NUMERIC parameter once per row then takes nothing from the heap.
    const uint16_t textLength = cvTypeTextLength(t);
    if (textLength <= kWidestTextLength) {
        alignas(8) uint8_t counted[2 + kWidestTextLength] = {};
        const size_t cut = cvTextCutLength(reinterpret_cast<const uint8_t*>(bytes), length, textLength);
        cvCountedSet(static_cast<uint16_t>(cut), counted, bytes);
        CVValue text;
        // This holder refers to the stack buffer above, so the conversion has to finish before the
        // block ends.
        text.Set(kCVNoTempTable, counted, kCVVarchar, textLength);
        ConvertTo(this, text);
        return;
    }
    CVValue text(kCVVarchar, textLength);
    text.SetText(bytes, length);
    ConvertTo(this, text);
}

void CVValue::SetCountedText(const uint8_t* counted) {
    SetText(reinterpret_cast<const char*>(cvCountedBytes(counted)), cvCountedLength(counted));
}

void CVValue::SetCString(const char* text) {
    SetText(text, kAllOnes);
}

// Unlike SetText, this passes the text to the conversion at its full counted length, without
// cutting it to the text length of the holder's type. The const_cast only satisfies Set; the
// source is meant to be read.
void CVValue::SetFromVarchar(const uint8_t* counted) {
    CVValue source;
    source.Set(kCVNoTempTable, const_cast<uint8_t*>(counted), kCVVarchar, cvCountedLength(counted));
    ConvertTo(this, source);
}

// A binary holder takes the first size bytes, cut at any byte because the content is not treated
// as characters. A long varchar goes through SetText, and the remaining types are converted from a
// temporary binary of at most 32767 bytes.
void CVValue::SetBinary(const uint8_t* bytes, size_t length) {
    unsigned t = Type();
    if (t == kCVLongBinary) {
        if (CVLongValueStreams* s = Streams()) {
            (void)s->Write(this, bytes, length, nullptr);  // a failure is posted by the stream
        }
        return;
    }
    if (t == kCVBinary) {
        cvCountedSet(static_cast<uint16_t>(std::min<size_t>(length, size)), data, bytes);
        return;
    }
    if (t == kCVLongVarchar) {
        SetText(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(length, 32767));
    CVValue binary(kCVBinary, n);
    // The cut is repeated against binary.size because a holder that could not get its memory ends
    // up with a smaller size than n, as InitOwned shows.
    cvCountedSet(static_cast<uint16_t>(std::min<size_t>(n, binary.size)), binary.data, bytes);
    ConvertTo(this, binary);
}

void CVValue::SetCountedBinary(const uint8_t* counted) {
    SetBinary(cvCountedBytes(counted), cvCountedLength(counted));
}

void CVValue::SetUuid(const uint8_t* counted) {
    // The length must be exactly 16; a shorter or longer value is reported and the holder stays as
    // it was.
    if (cvCountedLength(counted) != 16) {
        cvReportCannotConvert(kCVUniqueIdentifier, kCVBinary);
        return;
    }
    CVValue source;
    source.Set(kCVNoTempTable, const_cast<uint8_t*>(counted), kCVUniqueIdentifier, 16);
    ConvertTo(this, source);
}

// Unpacks into precision / 2 + 1 digit bytes, for example 4 for precision 7, and stores the number
// in a temporary of the same precision and scale. The conversion from there fits it to the
// holder's own shape. A bad sign nibble is reported as an overflow and changes nothing.
void CVValue::SetNumeric(const uint8_t* packed, int precision, int scale) {
    CVNumeric n;
    if (!cvNumericFromPacked(packed, precision, scale, &n, precision / 2 + 1)) {
        cvReportTypedOverflow(kCVNumeric, nullptr);
        return;
    }
    CVValue source(kCVNumeric, cvNumericSize(static_cast<unsigned>(precision), static_cast<unsigned>(scale)));
    cvNumericStore(n, source.data, source.StorageSize());
    ConvertTo(this, source);
}

void CVValue::WriteLongText(const uint8_t* bytes, size_t length, CVLongPosition* position) {
    if (CVLongValueStreams* s = Streams()) {
        (void)s->Write(this, bytes, length, position);  // a failure is posted by the stream
    }
}

// For varchar and binary the counted length already in the holder marks where to go on, so
// position is unused. Long values depend on it instead: the same position has to be passed for all
// the pieces of one value and then to FinishLongValue.
void CVValue::AppendText(const char* bytes, size_t length, CVLongPosition* position) {
    unsigned t = Type();
    if (t == kCVVarchar || t == kCVBinary) {
        uint16_t have = cvCountedLength(data);
        // The comparison keeps the unsigned subtraction from wrapping when the holder is already
        // full. With size 10 and 7 bytes present the room is 3, so at most 3 of 5 new bytes are
        // added.
        size_t room = size > have ? size - have : 0;
        size_t cut = cvTextCutLength(reinterpret_cast<const uint8_t*>(bytes), length, room);
        std::memcpy(data + 2 + have, bytes, cut);
        cvCountedSetLength(data, static_cast<uint16_t>(have + cut));
        return;
    }
    if (IsLong(t)) {
        WriteLongText(reinterpret_cast<const uint8_t*>(bytes), length, position);
        return;
    }
    cvSetError(kCVErrNotConvertible);
}

// Cuts at any byte, where AppendText respects character boundaries, and also accepts a
// uniqueidentifier holder.
void CVValue::AppendBytes(const uint8_t* bytes, size_t length, CVLongPosition* position) {
    unsigned t = Type();
    if (IsCounted(t)) {
        uint16_t have = cvCountedLength(data);
        size_t n = std::min<size_t>(length, size > have ? size - have : 0);
        std::memcpy(data + 2 + have, bytes, n);
        cvCountedSetLength(data, static_cast<uint16_t>(have + n));
        return;
    }
    if (IsLong(t)) {
        WriteLongText(bytes, length, position);
        return;
    }
    cvSetError(kCVErrNotConvertible);
}

void CVValue::AppendWideText(const uint16_t* text, size_t count, CVLongPosition* position) {
    unsigned t = Type();
    if (!IsCounted(t) && !IsLong(t)) {
        cvSetError(kCVErrNotConvertible);
        return;
    }
    // Converted in pieces of at most 64 bytes, never splitting a surrogate pair.
    size_t i = 0;
    while (i < count) {
        size_t n = std::min<size_t>(count - i, 16);
        // A piece that would end on a high surrogate gives it back to the next piece, so 16 units
        // become 15. Only a piece with more text after it is shortened, so n never drops to 0 and
        // the loop always advances.
        if (n < count - i && text[i + n - 1] >= 0xD800 && text[i + n - 1] <= 0xDBFF) {
            --n;
        }
        uint8_t piece[80];
        // The source length is passed in bytes, hence n * 2. Sixteen units give at most 48 bytes
        // of UTF-8, well within the piece.
        size_t bytes = cvUtf16ToUtf8(piece, text + i, sizeof piece, n * 2);
        AppendText(reinterpret_cast<const char*>(piece), bytes, position);
        i += n;
    }
}

// Called once after the last appended piece, with the position those pieces used. It does nothing
// for other types, so callers need not test the type first.
void CVValue::FinishLongValue(CVLongPosition* position) {
    if (IsLong(Type())) {
        if (CVLongValueStreams* s = Streams()) {
            (void)s->Finish(this, position);  // a failure is posted by the stream
        }
    }
}

int16_t CVValue::GetSmallint() const {
    return GetNumber<int16_t>(*this, kCVSmallint);
}
int32_t CVValue::GetInteger() const {
    return GetNumber<int32_t>(*this, kCVInteger);
}
float CVValue::GetFloat() const {
    return GetNumber<float>(*this, kCVFloat);
}
double CVValue::GetDouble() const {
    // A NUMERIC of a declared shape that one exact step turns into a double needs no converted holder: the
    // conversion takes the same step.
    if (Type() == kCVNumeric && cvNumericSizePrecision(size) != 0) {
        double d = 0;
        if (cvNumericToDoubleDirect(cvNumericLoad(data), static_cast<int>(cvNumericSizeScale(size)), &d))
            return d;
    }
    return GetNumber<double>(*this, kCVDouble);
}
uint8_t CVValue::GetTinyint() const {
    return GetNumber<uint8_t>(*this, kCVTinyint);
}
int64_t CVValue::GetBigint() const {
    return GetNumber<int64_t>(*this, kCVBigint);
}
uint32_t CVValue::GetUnsignedInt() const {
    return GetNumber<uint32_t>(*this, kCVUnsignedInt);
}
uint16_t CVValue::GetUnsignedSmallint() const {
    return GetNumber<uint16_t>(*this, kCVUnsignedSmallint);
}
uint64_t CVValue::GetUnsignedBigint() const {
    return GetNumber<uint64_t>(*this, kCVUnsignedBigint);
}
uint8_t CVValue::GetBit() const {
    return GetNumber<uint8_t>(*this, kCVBit);
}

void CVValue::GetDateParts(CVDateParts* parts) const {
    CVTimestamp ts = GetNumber<CVTimestamp>(*this, kCVTimestampType);
    CVDateParts::FromTimestamp(ts, parts);
}

// A NUMERIC holder is loaded with its own shape, so whether it fits is decided by the packing:
// 12345 has five integer digits and does not go into precision 6, scale 2, which has room for
// four. Other types are first converted to the requested shape. The packed buffer needs precision
// / 2 + 1 bytes.
void CVValue::GetNumeric(uint8_t* packed, int precision, int scale) const {
    CVNumeric n;
    if (Type() == kCVNumeric) {
        n = cvNumericLoad(data);
    } else {
        CVValue temp(kCVNumeric, cvNumericSize(static_cast<unsigned>(precision), static_cast<unsigned>(scale)));
        ConvertTo(&temp, *this);
        n = cvNumericLoad(temp.data);
    }
    if (!cvNumericToPacked(n, packed, precision, scale)) {
        cvReportValueOverflow(*this);
    }
}

// The reported length leaves out the NUL. With termination one byte is reserved for it, so a
// buffer of 1 yields just the NUL; a buffer of 0 is not written at all, not even with a NUL.
void CVValue::ToText(char* buffer, size_t bufferSize, size_t* length, bool terminate) const {
    *length = 0;
    if (bufferSize == 0) {
        return;
    }
    size_t room = terminate ? bufferSize - 1 : bufferSize;
    unsigned t = Type();
    if (t == kCVVarchar || t == kCVBinary) {
        size_t cut = cvTextCutLength(cvCountedBytes(data), cvCountedLength(data), room);
        std::memcpy(buffer, data + 2, cut);
        *length = cut;
    } else if (IsLong(t)) {
        if (CVLongValueStreams* s = Streams()) {
            size_t got = 0;
            if (s->Read(*this, 0, reinterpret_cast<uint8_t*>(buffer), room, &got)) {
                *length = cvTextCutLength(reinterpret_cast<const uint8_t*>(buffer), got, room);
            }
        }
    } else {
        // The temporary is no larger than the room, so the conversion sees the caller's limit as
        // its target size. The cap of 32767 keeps the declared size within range for larger
        // buffers.
        CVValue text(kCVVarchar, static_cast<uint16_t>(std::min<size_t>(room, 32767)));
        ConvertTo(&text, *this);
        size_t n = std::min<size_t>(cvCountedLength(text.data), room);
        std::memcpy(buffer, text.data + 2, n);
        *length = n;
    }
    if (terminate) {
        buffer[*length] = '\0';
    }
}

// Writes the text straight behind the length field and fills in the length afterwards. The buffer
// must hold capacity + 2 bytes.
void CVValue::GetCountedText(uint8_t* counted, uint16_t capacity) const {
    size_t length = 0;
    ToText(reinterpret_cast<char*>(counted + 2), capacity, &length, false);
    cvCountedSetLength(counted, static_cast<uint16_t>(length));
}

void CVValue::GetTextBlankPadded(char* buffer, size_t width) const {
    size_t length = 0;
    ToText(buffer, width, &length, false);
    // ToText never reports more than width, so the subtraction cannot wrap. A text of 3 bytes in a
    // width of 5 gets two blanks, and no NUL follows.
    std::memset(buffer + length, ' ', width - length);
}

// Copies as many bytes as fit and reports the count, with no sign that something was cut. A long
// varchar goes through ToText and can therefore end earlier than the buffer, at a character
// boundary.
void CVValue::GetBinary(uint8_t* buffer, size_t bufferSize, size_t* length) const {
    *length = 0;
    unsigned t = Type();
    if (t == kCVLongVarchar) {
        ToText(reinterpret_cast<char*>(buffer), bufferSize, length, false);
    } else if (t == kCVLongBinary) {
        if (CVLongValueStreams* s = Streams()) {
            (void)s->Read(*this, 0, buffer, bufferSize, length);  // unreadable: *length stays 0
        }
    } else if (t == kCVBinary) {
        *length = std::min<size_t>(bufferSize, cvCountedLength(data));
        std::memcpy(buffer, data + 2, *length);
    } else {
        CVValue binary(kCVBinary, static_cast<uint16_t>(std::min<size_t>(bufferSize, 32767)));
        ConvertTo(&binary, *this);
        *length = std::min<size_t>(bufferSize, cvCountedLength(binary.data));
        std::memcpy(buffer, binary.data + 2, *length);
    }
}

void CVValue::GetCountedBinary(uint8_t* counted, uint16_t capacity) const {
    size_t length = 0;
    GetBinary(counted + 2, capacity, &length);
    cvCountedSetLength(counted, static_cast<uint16_t>(length));
}

// Counted types answer from their length field and long ones ask the stream. The rest are measured
// by converting to binary, except NUMERIC, which counts as 8 whatever its digits or declared
// shape.
size_t CVValue::ByteLength() const {
    unsigned t = Type();
    if (IsCounted(t)) {
        return cvCountedLength(data);
    }
    if (IsLong(t)) {
        CVLongValueStreams* s = Streams();
        return s != nullptr ? static_cast<size_t>(s->Length(*this)) : 0;
    }
    if (t == kCVNumeric) {
        return 8;
    }
    CVValue binary(kCVBinary, 16);
    ConvertTo(&binary, *this);
    return cvCountedLength(binary.data);
}

namespace {

// Looks at lead bytes only, so the input must start at a character boundary. A four-byte sequence
// needs a surrogate pair and counts as 2: "a", a two-byte and a four-byte character make 7 bytes
// and 4 units. A sequence cut off at the end still counts in full.
size_t Utf16Units(const uint8_t* bytes, size_t length) {
    size_t units = 0;
    for (size_t i = 0; i < length;) {
        unsigned n = cvUtf8SequenceLength(bytes[i]);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

}  // namespace

// Counts bytes, or UTF-16 units when wide. A long value has to be read through for the wide count,
// since the stream only knows its byte length; other types are converted to text to be measured.
size_t CVValue::TextLength(bool wide) const {
    unsigned t = Type();
    if (t == kCVVarchar || t == kCVBinary) {
        return wide ? Utf16Units(data + 2, cvCountedLength(data)) : cvCountedLength(data);
    }
    if (t == kCVUniqueIdentifier) {
        return 36;
    }
    if (IsLong(t)) {
        CVLongValueStreams* s = Streams();
        if (s == nullptr) {
            return 0;
        }
        uint64_t total = s->Length(*this);
        if (!wide) {
            return static_cast<size_t>(total);
        }
        size_t units = 0;
        uint8_t chunk[512];
        for (uint64_t offset = 0; offset < total;) {
            size_t got = 0;
            if (!s->Read(*this, static_cast<size_t>(offset), chunk, sizeof chunk, &got) || got == 0) {
                break;
            }
            // Counts whole characters only and lets the next read begin at the cut, so a character
            // that straddles two chunks is not counted twice. If a character starts at byte 510
            // and needs 3 bytes, whole is 510 and the next chunk starts there.
            size_t whole = cvTextCutLength(chunk, got, got);
            // With no complete character in the chunk the bytes are taken as they are; otherwise
            // offset would stand still and the loop would never end.
            if (whole == 0) {
                whole = got;
            }
            units += Utf16Units(chunk, whole);
            offset += whole;
        }
        return units;
    }
    CVValue text(kCVVarchar, cvTypeTextLength(t));
    ConvertTo(&text, *this);
    return wide ? Utf16Units(text.data + 2, cvCountedLength(text.data)) : cvCountedLength(text.data);
}

// Moves position to offset without delivering data; a following Read...Part call does the reading.
// Byte offsets are set directly, but an offset in UTF-16 units has to be found by walking the text
// from a known character position. Returns 0 when the stream is missing or cannot be read, else 1,
// even if the value ends before the offset.
int CVValue::ReadLongPart(size_t offset, bool wide, CVLongPosition* position) const {
    unsigned t = Type();
    if (!IsLong(t) && !wide) {
        position->bytePosition = static_cast<uint32_t>(offset);
        position->charPosition = kCVNoCharPosition;
        return 1;
    }
    if (IsLong(t) && !wide) {
        if (Streams() == nullptr) {
            return 0;
        }
        position->bytePosition = static_cast<uint32_t>(offset);
        position->charPosition = kCVNoCharPosition;
        return 1;
    }
    // In UTF-16 units: start again when the position is beyond the offset, then step forward.
    if (position->charPosition == kCVNoCharPosition || position->charPosition > offset) {
        *position = CVLongPosition{};
    }
    uint8_t one[4];
    while (position->charPosition < offset) {
        size_t got = 0;
        if (IsLong(t)) {
            CVLongValueStreams* s = Streams();
            if (s == nullptr || !s->Read(*this, position->bytePosition, one, 1, &got)) {
                return 0;
            }
        } else {
            size_t length = cvCountedLength(data);
            got = position->bytePosition < length ? 1 : 0;
            if (got) {
                one[0] = data[2 + position->bytePosition];
            }
        }
        if (got == 0) {
            break;
        }
        // The lead byte alone tells how far to step. For offset 3 in "a" followed by a four-byte
        // character, the steps give unit 1 at byte 1, then unit 3 at byte 5.
        unsigned n = cvUtf8SequenceLength(one[0]);
        position->bytePosition += n;
        position->charPosition += n == 4 ? 2 : 1;
    }
    return 1;
}

// Delivers the bytes from position on, advances it by the number delivered and sets *more while
// some are left. A caller repeats the call with the same position until *more is false.
void CVValue::ReadBytePart(uint8_t* buffer, size_t bufferSize, size_t* length, bool* more,
                           CVLongPosition* position) const {
    *length = 0;
    *more = false;
    position->charPosition = kCVNoCharPosition;  // byte reads do not track characters
    unsigned t = Type();
    if (IsLong(t)) {
        CVLongValueStreams* s = Streams();
        if (s == nullptr) {
            return;
        }
        // A stream that cannot be read gives nothing: *length stays as set above.
        (void)s->Read(*this, position->bytePosition, buffer, bufferSize, length);
        position->bytePosition += static_cast<uint32_t>(*length);
        *more = position->bytePosition < s->Length(*this);
        return;
    }
    const uint8_t* bytes;
    size_t total;
    // Declared out here because bytes may point into it until the copy below. A type that is
    // neither counted nor long is converted again on each call, so position is all that has to
    // survive between calls.
    CVValue binary;
    if (IsCounted(t)) {
        bytes = data + 2;
        total = cvCountedLength(data);
    } else {
        binary.InitOwned(kCVBinary, 32);
        ConvertTo(&binary, *this);
        bytes = binary.data + 2;
        total = cvCountedLength(binary.data);
    }
    // A position beyond the end is pulled back to total, so the copy gets length 0 instead of a
    // wrapped subtraction.
    size_t from = std::min<size_t>(position->bytePosition, total);
    *length = std::min(bufferSize, total - from);
    std::memcpy(buffer, bytes + from, *length);
    position->bytePosition += static_cast<uint32_t>(*length);
    *more = position->bytePosition < total;
}

void CVValue::ReadTextPart(char* buffer, size_t bufferSize, size_t* length, bool terminate, bool* more,
                           CVLongPosition* position) const {
    *length = 0;
    *more = false;
    if (bufferSize == 0) {
        return;
    }
    size_t room = terminate ? bufferSize - 1 : bufferSize;
    unsigned t = Type();
    position->charPosition = kCVNoCharPosition;
    if (IsLong(t)) {
        size_t got = 0;
        ReadBytePart(reinterpret_cast<uint8_t*>(buffer), room, &got, more, position);
        size_t whole = cvTextCutLength(reinterpret_cast<const uint8_t*>(buffer), got, got);
        if (whole < got && whole > 0) {
            // ReadBytePart has already moved past the incomplete character, so the position goes
            // back to its first byte. If 10 bytes were read and the last 2 only begin a character,
            // 8 are delivered, the position drops by 2 and *more is set, since those 2 are still
            // to come.
            position->bytePosition -= static_cast<uint32_t>(got - whole);
            *more = true;
            got = whole;
        }
        *length = got;
    } else {
        const uint8_t* bytes;
        size_t total;
        CVValue text;
        if (t == kCVVarchar || t == kCVBinary) {
            bytes = data + 2;
            total = cvCountedLength(data);
        } else {
            text.InitOwned(kCVVarchar, 126);
            ConvertTo(&text, *this);
            bytes = text.data + 2;
            total = cvCountedLength(text.data);
        }
        size_t from = std::min<size_t>(position->bytePosition, total);
        size_t n = cvTextCutLength(bytes + from, total - from, room);
        std::memcpy(buffer, bytes + from, n);
        position->bytePosition += static_cast<uint32_t>(n);
        *more = position->bytePosition < total;
        *length = n;
    }
    if (terminate) {
        buffer[*length] = '\0';
    }
}

// Converts one character at a time, so that the position always stands on a character boundary and
// advances by what was really written. Counts and lengths are in UTF-16 units, while *more is
// decided by the byte position.
void CVValue::ReadWideTextPart(uint16_t* buffer, size_t count, size_t* length, bool terminate, bool* more,
                               CVLongPosition* position) const {
    *length = 0;
    *more = false;
    if (count == 0) {
        return;
    }
    size_t room = terminate ? count - 1 : count;
    unsigned t = Type();
    // The bytes to read from: the value's own, a long value's through its stream, or a conversion.
    CVValue text;
    const uint8_t* bytes = nullptr;
    size_t total = 0;
    if (t == kCVVarchar || t == kCVBinary) {
        bytes = data + 2;
        total = cvCountedLength(data);
    } else if (!IsLong(t)) {
        text.InitOwned(kCVVarchar, 126);
        ConvertTo(&text, *this);
        bytes = text.data + 2;
        total = cvCountedLength(text.data);
    } else if (Streams() == nullptr) {
        return;
    } else {
        total = static_cast<size_t>(gStreams->Length(*this));
    }
    // Character counting can start only at the beginning of the value. At a later byte position
    // with no character position the count is unknown, and it stays unset through the loop.
    if (position->charPosition == kCVNoCharPosition && position->bytePosition == 0) {
        position->charPosition = 0;
    }
    while (position->bytePosition < total) {
        uint8_t sequence[4];
        size_t have = 0;
        if (bytes != nullptr) {
            have = std::min<size_t>(4, total - position->bytePosition);
            std::memcpy(sequence, bytes + position->bytePosition, have);
        } else if (!gStreams->Read(*this, position->bytePosition, sequence, 4, &have) || have == 0) {
            break;
        }
        unsigned n = cvUtf8SequenceLength(sequence[0]);
        if (n > have) {
            n = static_cast<unsigned>(have);  // a character cut off by the end counts as what remains
        }
        size_t units = n == 4 ? 2 : 1;
        // Checked before writing, so a surrogate pair is never split. With one unit left and a
        // four-byte character next, the loop stops, the position stays in front of the character
        // and *more becomes true.
        if (*length + units > room) {
            break;
        }
        uint16_t wide[2];
        size_t written = cvUtf8ToUtf16(wide, sequence, sizeof wide, n) / 2;
        // Bytes that give no UTF-16 output are replaced by a single "?", which keeps the loss
        // visible in the text and the unit count in step with the buffer.
        if (written == 0) {
            wide[0] = '?';
            written = 1;
        }
        std::memcpy(buffer + *length, wide, written * 2);
        *length += written;
        position->bytePosition += n;
        if (position->charPosition != kCVNoCharPosition) {
            position->charPosition += static_cast<uint32_t>(written);
        }
    }
    *more = position->bytePosition < total;
    if (terminate) {
        buffer[*length] = 0;
    }
}
