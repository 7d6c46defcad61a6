// ZYRStatementWrapper: one prepared statement of a package database, with typed parameter setters (1-based
// numbers; the name is the attribute's, used only for the trace) and the runs that return rows or counts.
//
// Errors: ZYRPersistenceException with the engine's error text: 3202 binding, 3200 executeQuery, 3201 execute
// (and "insert affected no rows" / "update affected no rows"), 3035 a closed statement.
// Threads: used by the thread that owns its connection wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRResultSetWrapper;

class ZYRStatementWrapper {
  public:
    using Text = std::optional<std::u16string>;
    using Binary = std::vector<uint8_t>;

    virtual ~ZYRStatementWrapper() = default;

    // Closes the engine statement; a result set it made stays open.
    virtual void close() = 0;
    // Runs the query once; later calls return the same result set without running it again.
    virtual std::shared_ptr<ZYRResultSetWrapper> executeQuery() = 0;
    // Runs the statement and commits unless an explicit transaction is open (rolls back on failure then).
    virtual void execute() = 0;
    virtual void executeInsert() = 0;
    virtual void executeUpdate(bool flag) = 0;
    virtual void executeDelete(bool flag) = 0;
    // Rows changed by the last run.
    virtual uint32_t rowsExecuted() const = 0;

    virtual void setNull(int32_t n, std::u16string_view name) = 0;
    virtual void setBoolean(int32_t n, std::u16string_view name, bool value) = 0;
    // Absent: null. 32768 bytes of UTF-8 or more go in as a long value.
    virtual void setString(int32_t n, std::u16string_view name, const Text& value) = 0;
    // Absent: null. Always bound as a long value.
    virtual void setBinary(int32_t n, std::u16string_view name, const std::optional<Binary>& value) = 0;
    virtual void setChar(int32_t n, std::u16string_view name, char16_t value) = 0;
    virtual void setByte(int32_t n, std::u16string_view name, int8_t value) = 0;
    virtual void setShort(int32_t n, std::u16string_view name, int16_t value) = 0;
    virtual void setInt(int32_t n, std::u16string_view name, int32_t value) = 0;
    virtual void setLong(int32_t n, std::u16string_view name, int64_t value) = 0;
    virtual void setInteger(int32_t n, std::u16string_view name, const std::optional<platform::Decimal>& value) = 0;
    virtual void setDecimal(int32_t n, std::u16string_view name, const std::optional<platform::Decimal>& value) = 0;
    virtual void setFloat(int32_t n, std::u16string_view name, float value) = 0;
    virtual void setDouble(int32_t n, std::u16string_view name, double value) = 0;
    virtual void setDate(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) = 0;
    virtual void setTime(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) = 0;
    virtual void setDateTime(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) = 0;
    // Boxed values (number boxes); nullptr binds null.
    virtual void setNullableBoolean(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) = 0;
    virtual void setNullableByte(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) = 0;
    virtual void setNullableShort(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) = 0;
    virtual void setNullableInt(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) = 0;
    virtual void setNullableLong(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) = 0;
    virtual void setNullableFloat(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) = 0;
    virtual void setNullableDouble(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) = 0;
    // Large values are bound null and written afterwards through the result set.
    virtual void setBigString(int32_t n, std::u16string_view name) = 0;
    virtual void setBigBinary(int32_t n, std::u16string_view name) = 0;
};

// Closes a statement when it goes out of scope. A close in a destructor, or after a failure, must neither throw nor
// replace the failure being reported, so what the close throws is dropped.
class ZYRStatementCloser {
  public:
    explicit ZYRStatementCloser(std::shared_ptr<ZYRStatementWrapper> statement) : statement_(std::move(statement)) {}
    ZYRStatementCloser(const ZYRStatementCloser&) = delete;
    ZYRStatementCloser& operator=(const ZYRStatementCloser&) = delete;
    ~ZYRStatementCloser() {
        try {
            if (statement_)
                statement_->close();
        } catch (...) {
            // dropped: see above
        }
    }

  private:
    std::shared_ptr<ZYRStatementWrapper> statement_;
};

}  // namespace objectlayer
