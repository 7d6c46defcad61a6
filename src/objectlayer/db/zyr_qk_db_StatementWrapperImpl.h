// zyr_qk_db_StatementWrapperImpl: ZYRStatementWrapper over one engine prepared statement, which it owns (closed
// by close() and the destructor while the connection that made it is still open).
//
// Values are traced (name = value text) when the connection wrapper's detail trace is on; binary values are not.
// Threads: used by the thread that owns its connection wrapper.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/db/ZYRStatementWrapper.h"
#include "platform/core/Object.h"

class CVPreparedStatement;

namespace objectlayer {

class zyr_qk_db_ConnectionWrapperImpl;
class zyr_qk_db_ResultSetWrapperImpl;

class zyr_qk_db_StatementWrapperImpl final : public platform::Object, public ZYRStatementWrapper {
  public:
    static constexpr int32_t kErrQuery = 3200;
    static constexpr int32_t kErrExecute = 3201;  // also: the insert or update changed no row
    static constexpr int32_t kErrBind = 3202;
    static constexpr int32_t kErrNoStatement = 3035;
    // Texts of this many UTF-8 bytes or more are bound as long values, in one part.
    static constexpr size_t kLongTextBytes = 32768;

    zyr_qk_db_StatementWrapperImpl() = default;
    ~zyr_qk_db_StatementWrapperImpl() override;
    zyr_qk_db_StatementWrapperImpl(const zyr_qk_db_StatementWrapperImpl&) = delete;
    zyr_qk_db_StatementWrapperImpl& operator=(const zyr_qk_db_StatementWrapperImpl&) = delete;
    static std::shared_ptr<zyr_qk_db_StatementWrapperImpl> getInstance() {
        return std::make_shared<zyr_qk_db_StatementWrapperImpl>();
    }

    // Takes ownership of the prepared statement of the wrapper's current connection.
    void attach(std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw, CVPreparedStatement* ps);

    void close() override;
    std::shared_ptr<ZYRResultSetWrapper> executeQuery() override;
    void execute() override;
    void executeInsert() override;
    void executeUpdate(bool flag) override;
    void executeDelete(bool flag) override;
    uint32_t rowsExecuted() const override { return rowsExecuted_; }
    bool cached() const { return cached_; }
    void setCached(bool cached) { cached_ = cached; }
    const std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl>& cw() const { return cw_; }
    std::shared_ptr<ZYRResultSetWrapper> resultSet() const;
    // Raises 3035 when the statement is closed (or its connection is).
    void validate_ps();

    void setNull(int32_t n, std::u16string_view name) override;
    void setBoolean(int32_t n, std::u16string_view name, bool value) override;
    void setString(int32_t n, std::u16string_view name, const Text& value) override;
    void setBinary(int32_t n, std::u16string_view name, const std::optional<Binary>& value) override;
    void setChar(int32_t n, std::u16string_view name, char16_t value) override;
    void setByte(int32_t n, std::u16string_view name, int8_t value) override;
    void setShort(int32_t n, std::u16string_view name, int16_t value) override;
    void setInt(int32_t n, std::u16string_view name, int32_t value) override;
    void setLong(int32_t n, std::u16string_view name, int64_t value) override;
    void setInteger(int32_t n, std::u16string_view name, const std::optional<platform::Decimal>& value) override;
    void setDecimal(int32_t n, std::u16string_view name, const std::optional<platform::Decimal>& value) override;
    void setFloat(int32_t n, std::u16string_view name, float value) override;
    void setDouble(int32_t n, std::u16string_view name, double value) override;
    void setDate(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) override;
    void setTime(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) override;
    void setDateTime(int32_t n, std::u16string_view name, const std::optional<platform::Date>& value) override;
    void setNullableBoolean(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override;
    void setNullableByte(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override;
    void setNullableShort(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override;
    void setNullableInt(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override;
    void setNullableLong(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override;
    void setNullableFloat(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override;
    void setNullableDouble(int32_t n, std::u16string_view name, const platform::ObjectPtr& value) override;
    void setBigString(int32_t n, std::u16string_view name) override { setNull(n, name); }
    void setBigBinary(int32_t n, std::u16string_view name) override { setNull(n, name); }

  private:
    // The engine statement while its connection is the one it was prepared on; else nullptr.
    CVPreparedStatement* live() const;
    void traceValue(std::u16string_view name, const std::u16string& text) const;
    void bound(bool ok);
    void setIntegerOfType(int32_t n, std::u16string_view name, int64_t value, int valueType);

    std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw_;
    CVPreparedStatement* ps_ = nullptr;  // owned
    uint64_t epoch_ = 0;                 // the connection epoch ps_ belongs to
    std::shared_ptr<zyr_qk_db_ResultSetWrapperImpl> rs_;
    uint32_t rowsExecuted_ = 0;
    bool cached_ = false;
};

}  // namespace objectlayer
