// CVValue: the holder every SQL value travels in, with its setter and getter families, conversion
// (ConvertTo) and ordering (cvCompareValues).
//
// Two forms: a value reference (table, tempTableId, data, type, size) points at storage somebody else owns;
// an owned value (InitOwned) carries its storage, inline up to 64 bytes, else on the heap, released by
// FreeOwned or the destructor. A holder carries no NULL state. Every failure is posted into the current
// request (engine mutex held) and the call returns normally; callers test the error block after each call.
// The value left after a failure is not to be trusted.
//
// Seams: long varchar and long binary go through CVLongValueStreams, installed by the storage layer;
// st_geometry goes through CVPointCodec, installed by the built-in functions. Without them those types
// report -749 (feature not available) where their data must be read or written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/values/CVValueTypes.h"

struct CVTableDescriptor;

constexpr uint32_t kCVNoCharPosition = 0xFFFFFFFFu;  // the character position is not known

// Caller-owned read or write position in a long value.
struct CVLongPosition {
    uint32_t bytePosition = 0;
    uint32_t charPosition = 0;  // kCVNoCharPosition when unknown
    uint32_t page = 0;
    uint16_t pageOffset = 0;
};

constexpr uint16_t kCVNoTempTable = 0xFFFF;  // a value that belongs to no temporary table

struct CVValue {
    const CVTableDescriptor* table = nullptr;
    uint16_t tempTableId = kCVNoTempTable;
    uint8_t* data = nullptr;
    uint8_t type = 0;
    uint16_t size = 0;
    uint8_t* heap = nullptr;
    alignas(8) uint8_t inlineStorage[64] = {};

    CVValue() = default;
    // An owned value of the type and declared size (see InitOwned).
    CVValue(unsigned valueType, uint16_t declaredSize) { InitOwned(valueType, declaredSize); }
    ~CVValue() { FreeOwned(); }
    CVValue(const CVValue&) = delete;
    CVValue& operator=(const CVValue&) = delete;

    // Owned value set to the zero value of its type. Storage above 64 bytes is taken from the heap; when that
    // fails -78 is posted and the declared size shrinks to fit inline (NUMERIC(10,0), or as many bytes as
    // fit for the counted types).
    CVValue& InitOwned(unsigned valueType, uint16_t declaredSize);
    // Releases heap storage (none is fine); the value is then a reference to nothing. Inline: most holders
    // are references and own nothing.
    void FreeOwned() {
        if (heap != nullptr)
            FreeHeap();
    }
    // A reference over storage owned elsewhere; table copied from *tableRef when given. Inline: the evaluator
    // sets holders for the operands of every row.
    void Set(uint16_t tempId, void* storage, unsigned valueType, uint16_t declaredSize,
             const CVTableDescriptor* const* tableRef = nullptr) {
        FreeOwned();
        tempTableId = tempId;
        data = static_cast<uint8_t*>(storage);
        type = static_cast<uint8_t>(valueType & kCVTypeMask);
        size = declaredSize;
        table = tableRef != nullptr ? *tableRef : nullptr;
    }
    // Storage bytes of this holder.
    size_t StorageSize() const { return cvTypeStorageSize(type, size); }
    unsigned Type() const { return type & kCVTypeMask; }

    void SetZero();

    // Number setters: stored directly when the holder has the setter's type, else converted.
    void SetSmallint(int16_t x);
    void SetInteger(int32_t x);
    void SetFloat(float x);
    void SetDouble(double x);
    // Rounds the caller's record down to the timestamp_increment, then stores all 12 bytes.
    void SetTimestamp(CVTimestamp* x);
    void SetTimestampTz(CVTimestamp* x);
    void SetTinyint(uint8_t x);
    void SetBigint(int64_t x);
    void SetUnsignedInt(uint32_t x);
    void SetUnsignedSmallint(uint16_t x);
    void SetUnsignedBigint(uint64_t x);
    void SetBit(uint8_t x);

    // -157 "date\time\timestamp" twice for an invalid date or time; the value is then unchanged.
    void SetFromDateParts(const CVDateParts& parts);
    // Length all ones: NUL-terminated.
    void SetText(const char* bytes, size_t length);
    void SetCountedText(const uint8_t* counted);
    void SetCString(const char* text);
    void SetFromVarchar(const uint8_t* counted);
    void SetBinary(const uint8_t* bytes, size_t length);
    void SetCountedBinary(const uint8_t* counted);
    // 16 raw bytes; any other length reports -157 "binary", "uniqueidentifier".
    void SetUuid(const uint8_t* counted);
    // Packed decimal of (precision, scale); a bad sign nibble reports -158 "numeric".
    void SetNumeric(const uint8_t* packed, int precision, int scale);

    // Appenders for building a value in pieces (position: long values only, may be null otherwise).
    void AppendText(const char* bytes, size_t length, CVLongPosition* position);
    void AppendBytes(const uint8_t* bytes, size_t length, CVLongPosition* position);
    void AppendWideText(const uint16_t* text, size_t count, CVLongPosition* position);
    void WriteLongText(const uint8_t* bytes, size_t length, CVLongPosition* position);
    void FinishLongValue(CVLongPosition* position);

    // Getters: the stored number when the type matches, else the number of a conversion.
    int16_t GetSmallint() const;
    [[nodiscard]] int32_t GetInteger() const;
    float GetFloat() const;
    double GetDouble() const;
    void GetDateParts(CVDateParts* parts) const;
    uint8_t GetTinyint() const;
    int64_t GetBigint() const;
    uint32_t GetUnsignedInt() const;
    uint16_t GetUnsignedSmallint() const;
    uint64_t GetUnsignedBigint() const;
    uint8_t GetBit() const;
    // Packed decimal of (precision, scale); more integer digits than precision - scale reports -158.
    void GetNumeric(uint8_t* packed, int precision, int scale) const;
    // Text into buffer of size bytes (size - 1 with terminate); length receives the bytes written.
    void ToText(char* buffer, size_t bufferSize, size_t* length, bool terminate) const;
    void GetCountedText(uint8_t* counted, uint16_t capacity) const;
    // No NUL; padded with blanks to width.
    void GetTextBlankPadded(char* buffer, size_t width) const;
    void GetBinary(uint8_t* buffer, size_t bufferSize, size_t* length) const;
    void GetCountedBinary(uint8_t* counted, uint16_t capacity) const;
    size_t ByteLength() const;
    size_t TextLength(bool wide) const;

    // Part reads of long values and of the other types' bytes or text.
    [[nodiscard]] int ReadLongPart(size_t offset, bool wide, CVLongPosition* position) const;
    void ReadBytePart(uint8_t* buffer, size_t bufferSize, size_t* length, bool* more, CVLongPosition* position) const;
    void ReadTextPart(char* buffer, size_t bufferSize, size_t* length, bool terminate, bool* more,
                      CVLongPosition* position) const;
    // The same in UTF-16: count units of room (one kept for a NUL with terminate); length in units.
    void ReadWideTextPart(uint16_t* buffer, size_t count, size_t* length, bool terminate, bool* more,
                          CVLongPosition* position) const;

    // Converts source into destination's type, declared size and storage.
    static void ConvertTo(CVValue* destination, const CVValue& source);

  private:
    void FreeHeap();
};

// -1, 0, 1 for two values of the type of a; never given a NULL. A total order: NaN equals NaN and sorts
// above every number, so indexes and sorts stay consistent.
[[nodiscard]] int cvCompareValues(const CVValue& a, const CVValue& b);
// The same over the storage of two values, the first of the given type (what cvCompareValues reads of its
// holders), for callers that have no holders.
[[nodiscard]] int cvCompareStoredValues(unsigned type, const uint8_t* a, const uint8_t* b);
// The finaliser of SplitMix64 over a running hash and a value: how value hashes are combined.
[[nodiscard]] uint64_t cvHashMix(uint64_t h, uint64_t v);
// Whether cvStoredValueHash covers the type: every type cvCompareStoredValues orders except st_geometry.
[[nodiscard]] bool cvStoredValueHashable(unsigned type);
// A hash of a stored value of the type that agrees with cvCompareStoredValues: values it finds equal hash
// alike (0 and -0, NaN and NaN, 1.5 and 1.50, texts equal under the database's collation). Never given a NULL.
[[nodiscard]] uint64_t cvStoredValueHash(unsigned type, const uint8_t* value);
// Order when at least one is NULL: NULL sorts first, two NULLs are equal.
[[nodiscard]] int cvCompareNulls(bool firstIsNull, bool secondIsNull);
// The st_geometry comparison: y, then x, then the spatial reference identifier (through the codec).
[[nodiscard]] int cvCompareGeometry(const uint8_t* a, const uint8_t* b);

// The storage layer's long-value streams. Values are the holder's 8-byte reference and its owner.
class CVLongValueStreams {
  public:
    virtual ~CVLongValueStreams() = default;
    // Writes bytes into the holder's long value: a new value without a position (finished at once); with a
    // position appended at it and the position saved back. Posts its own errors; false on failure.
    [[nodiscard]] virtual bool Write(CVValue* value, const uint8_t* bytes, size_t length, CVLongPosition* position) = 0;
    [[nodiscard]] virtual bool Finish(CVValue* value, CVLongPosition* position) = 0;
    // Reads up to size bytes from byte offset; got receives the count. False when the stream cannot open.
    [[nodiscard]] virtual bool Read(const CVValue& value, size_t offset, uint8_t* buffer, size_t size, size_t* got) = 0;
    virtual uint64_t Length(const CVValue& value) = 0;
};
void cvSetLongValueStreams(CVLongValueStreams* streams);
CVLongValueStreams* cvLongValueStreams();

// The spatial point codec of the built-in functions (28-byte storage form).
class CVPointCodec {
  public:
    virtual ~CVPointCodec() = default;
    // The point (0, 0) with identifier 0 written over 28 zero bytes.
    virtual void MakeZero(uint8_t* storage) = 0;
    // Extended text "SRID=<id>;POINT(x y)"; false when it does not fit.
    [[nodiscard]] virtual bool ToText(const uint8_t* storage, char* buffer, size_t size, size_t* length) = 0;
    // Point text (identifier 0) or extended text; false when neither.
    [[nodiscard]] virtual bool FromText(const char* text, size_t length, uint8_t* storage) = 0;
    // Well-known binary point (identifier 0); false when not valid.
    [[nodiscard]] virtual bool FromWkb(const uint8_t* bytes, size_t length, uint8_t* storage) = 0;
    // The 21-byte well-known binary form; returns the bytes written (cut to size).
    virtual size_t ToWkb(const uint8_t* storage, uint8_t* out, size_t size) = 0;
    [[nodiscard]] virtual int32_t Srid(const uint8_t* storage) = 0;
    virtual double X(const uint8_t* storage) = 0;
    virtual double Y(const uint8_t* storage) = 0;
    // Whether the stored point is a sound point: geometry type 1, an identifier of at least -1 and coordinates
    // in range for that identifier. By default: its well-known binary form is accepted and the identifier fits.
    [[nodiscard]] virtual bool Valid(const uint8_t* storage) {
        uint8_t wkb[21];
        uint8_t scratch[28];
        return Srid(storage) >= -1 && ToWkb(storage, wkb, sizeof wkb) == sizeof wkb &&
               FromWkb(wkb, sizeof wkb, scratch);
    }
};
void cvSetPointCodec(CVPointCodec* codec);
CVPointCodec* cvPointCodec();
