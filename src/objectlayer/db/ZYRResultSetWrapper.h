// ZYRResultSetWrapper: the rows of one query, with a row position (0 before the first row, 1..count on a row,
// count + 1 after the last) and typed column getters (1-based; the name is used only for the trace).
//
// Errors: ZYRPersistenceException 3203 when a text or binary value cannot be read, and when a move or the count
// fails in the engine (with the engine's reason); a move that finds no row answers false, as does a move of a
// closed result set or of one whose connection was closed since. 3211/3212/3213 for updates.
// Numeric getters read a failure as 0.
// Threads: used by the thread that owns its connection wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRResultSetWrapper {
  public:
    using Text = std::optional<std::u16string>;
    using Binary = std::vector<uint8_t>;

    virtual ~ZYRResultSetWrapper() = default;

    virtual void close() = 0;
    // The number of rows, counted once and kept until close().
    virtual int32_t count() = 0;
    virtual bool next() = 0;
    virtual bool first() = 0;
    virtual bool previous() = 0;
    virtual bool last() = 0;
    virtual bool beforeFirst() = 0;
    virtual bool afterLast() = 0;
    virtual int32_t getRow() const = 0;
    virtual bool relative(int32_t n) = 0;
    virtual bool absolute(int32_t n) = 0;
    virtual bool isNull(int32_t n, std::u16string_view name) = 0;
    virtual std::u16string getLastError() = 0;

    virtual bool getBoolean(int32_t n, std::u16string_view name) = 0;
    // The text ("" for null).
    virtual Text getString(int32_t n, std::u16string_view name) = 0;
    // nullopt for null or empty.
    virtual std::optional<Binary> getBinary(int32_t n, std::u16string_view name) = 0;
    virtual char16_t getChar(int32_t n, std::u16string_view name) = 0;
    virtual int8_t getByte(int32_t n, std::u16string_view name) = 0;
    virtual int16_t getShort(int32_t n, std::u16string_view name) = 0;
    virtual int32_t getInt(int32_t n, std::u16string_view name) = 0;
    virtual int64_t getLong(int32_t n, std::u16string_view name) = 0;
    virtual std::optional<platform::Decimal> getInteger(int32_t n, std::u16string_view name) = 0;
    virtual std::optional<platform::Decimal> getDecimal(int32_t n, std::u16string_view name) = 0;
    virtual float getFloat(int32_t n, std::u16string_view name) = 0;
    virtual double getDouble(int32_t n, std::u16string_view name) = 0;
    virtual std::optional<platform::Date> getDate(int32_t n, std::u16string_view name) = 0;
    virtual std::optional<platform::Date> getTime(int32_t n, std::u16string_view name) = 0;
    virtual std::optional<platform::Date> getDateTime(int32_t n, std::u16string_view name) = 0;
    // Boxed values (number boxes); nullptr / nullopt for null.
    virtual platform::ObjectPtr getNullableBoolean(int32_t n, std::u16string_view name) = 0;
    virtual platform::ObjectPtr getNullableByte(int32_t n, std::u16string_view name) = 0;
    virtual platform::ObjectPtr getNullableShort(int32_t n, std::u16string_view name) = 0;
    virtual platform::ObjectPtr getNullableInt(int32_t n, std::u16string_view name) = 0;
    virtual platform::ObjectPtr getNullableLong(int32_t n, std::u16string_view name) = 0;
    virtual platform::ObjectPtr getNullableFloat(int32_t n, std::u16string_view name) = 0;
    virtual platform::ObjectPtr getNullableDouble(int32_t n, std::u16string_view name) = 0;
    virtual Text getNullableString(int32_t n, std::u16string_view name) = 0;
    // Large values are read through their streams: always nullopt here.
    virtual Text getBigString(int32_t n, std::u16string_view name) = 0;
    virtual std::optional<Binary> getBigBinary(int32_t n, std::u16string_view name) = 0;

    virtual void updateBegin() = 0;
    virtual void updateEnd() = 0;
    [[nodiscard]] virtual bool setInt(int32_t n, int32_t value) = 0;
    [[nodiscard]] virtual bool setLong(int32_t n, int64_t value) = 0;
    [[nodiscard]] virtual bool setColumnNull() = 0;
    // Piecewise long values: the count read (-1 without a result set) / whether the append succeeded.
    virtual int64_t getBlobInputStreamByte(int32_t n, uint32_t length, uint8_t* destination) = 0;
    virtual int64_t getBlobInputStreamString(int32_t n, uint32_t length, char* destination) = 0;
    [[nodiscard]] virtual bool setBlobOutputStreamByte(int32_t n, const uint8_t* bytes, uint32_t length) = 0;
    [[nodiscard]] virtual bool setBlobOutputStreamString(int32_t n, const std::string& utf8) = 0;
};

}  // namespace objectlayer
