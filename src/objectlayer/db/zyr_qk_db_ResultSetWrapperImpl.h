// zyr_qk_db_ResultSetWrapperImpl: ZYRResultSetWrapper over one engine result set. The engine result set is closed
// by close(), or by the destructor when the caller never closed it (so a pooled connection does not keep the
// cursor of a result set nobody holds); either only while the connection that made it is still open.
//
// Threads: used by the thread that owns its connection wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "platform/core/Object.h"

class CVResultSet;

namespace objectlayer {

class zyr_qk_db_ConnectionWrapperImpl;

class zyr_qk_db_ResultSetWrapperImpl final : public platform::Object, public ZYRResultSetWrapper {
  public:
    static constexpr int32_t kErrBind = 3202;
    static constexpr int32_t kErrRead = 3203;
    static constexpr int32_t kErrNoResultSet = 3211;
    static constexpr int32_t kErrUpdateBegin = 3212;
    static constexpr int32_t kErrUpdateEnd = 3213;
    // Texts shorter than this many bytes are read in one piece into a buffer of this size.
    static constexpr uint32_t kShortTextBuffer = 0x7FF0;
    // Binary values traced show this many bytes, then "...".
    static constexpr size_t kTracedBytes = 20;

    zyr_qk_db_ResultSetWrapperImpl() = default;
    ~zyr_qk_db_ResultSetWrapperImpl() override;
    zyr_qk_db_ResultSetWrapperImpl(const zyr_qk_db_ResultSetWrapperImpl&) = delete;
    zyr_qk_db_ResultSetWrapperImpl& operator=(const zyr_qk_db_ResultSetWrapperImpl&) = delete;
    static std::shared_ptr<zyr_qk_db_ResultSetWrapperImpl> getInstance() {
        return std::make_shared<zyr_qk_db_ResultSetWrapperImpl>();
    }

    // Takes the engine result set of the wrapper's current connection.
    void attach(std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw, CVResultSet* rs);

    void close() override;
    int32_t count() override;
    bool next() override;
    bool first() override;
    bool previous() override;
    bool last() override;
    bool beforeFirst() override;
    bool afterLast() override;
    int32_t getRow() const override { return curPosition_; }
    bool relative(int32_t n) override;
    bool absolute(int32_t n) override;
    bool isNull(int32_t n, std::u16string_view name) override;
    std::u16string getLastError() override;

    bool getBoolean(int32_t n, std::u16string_view name) override;
    Text getString(int32_t n, std::u16string_view name) override;
    std::optional<Binary> getBinary(int32_t n, std::u16string_view name) override;
    char16_t getChar(int32_t n, std::u16string_view name) override;
    int8_t getByte(int32_t n, std::u16string_view name) override;
    int16_t getShort(int32_t n, std::u16string_view name) override;
    int32_t getInt(int32_t n, std::u16string_view name) override;
    int64_t getLong(int32_t n, std::u16string_view name) override;
    std::optional<platform::Decimal> getInteger(int32_t n, std::u16string_view name) override;
    std::optional<platform::Decimal> getDecimal(int32_t n, std::u16string_view name) override;
    float getFloat(int32_t n, std::u16string_view name) override;
    double getDouble(int32_t n, std::u16string_view name) override;
    std::optional<platform::Date> getDate(int32_t n, std::u16string_view name) override;
    std::optional<platform::Date> getTime(int32_t n, std::u16string_view name) override;
    std::optional<platform::Date> getDateTime(int32_t n, std::u16string_view name) override;
    platform::ObjectPtr getNullableBoolean(int32_t n, std::u16string_view name) override;
    platform::ObjectPtr getNullableByte(int32_t n, std::u16string_view name) override;
    platform::ObjectPtr getNullableShort(int32_t n, std::u16string_view name) override;
    platform::ObjectPtr getNullableInt(int32_t n, std::u16string_view name) override;
    platform::ObjectPtr getNullableLong(int32_t n, std::u16string_view name) override;
    platform::ObjectPtr getNullableFloat(int32_t n, std::u16string_view name) override;
    platform::ObjectPtr getNullableDouble(int32_t n, std::u16string_view name) override;
    Text getNullableString(int32_t n, std::u16string_view name) override;
    Text getBigString(int32_t, std::u16string_view) override { return std::nullopt; }
    std::optional<Binary> getBigBinary(int32_t, std::u16string_view) override { return std::nullopt; }

    void updateBegin() override;
    void updateEnd() override;
    [[nodiscard]] bool setInt(int32_t n, int32_t value) override;
    [[nodiscard]] bool setLong(int32_t n, int64_t value) override;
    [[nodiscard]] bool setColumnNull() override;
    int64_t getBlobInputStreamByte(int32_t n, uint32_t length, uint8_t* destination) override;
    int64_t getBlobInputStreamString(int32_t n, uint32_t length, char* destination) override;
    [[nodiscard]] bool setBlobOutputStreamByte(int32_t n, const uint8_t* bytes, uint32_t length) override;
    [[nodiscard]] bool setBlobOutputStreamString(int32_t n, const std::string& utf8) override;

  private:
    // The engine result set while its connection is the one it came from; else nullptr.
    CVResultSet* live() const;
    // Whether the connection's last outcome is an error (not the no-row warning).
    bool engineFailed() const;
    // The answer of a move: true on a row, false at the end of the rows; raises 3203 when the engine failed.
    bool moved(bool onRow);
    // The engine's count of the rows; nullopt without a live result set or when it cannot be counted.
    std::optional<int32_t> rowCount() const;
    void traceValue(std::u16string_view name, const std::u16string& text) const;
    int64_t integerOfType(int32_t n, std::u16string_view name, int valueType);

    std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw_;
    CVResultSet* rs_ = nullptr;  // closed by close()
    uint64_t epoch_ = 0;
    int32_t count_ = 0;
    bool countValid_ = false;
    int32_t curPosition_ = 0;
    bool closed_ = false;
};

}  // namespace objectlayer
