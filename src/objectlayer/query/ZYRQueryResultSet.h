// ZYRQueryResultSet: the result of an object query: named, typed columns and a cursor over rows, numbered from 1.
//
// Disconnected (the default): populate() reads every row of an engine cursor into memory (one ZYRDataValueList per
// row, a null column as an absent item) and closes that cursor; moves are arithmetic on a zero-based position
// (-1 before the first row, the row count after the last). Connected (setCursor()): the result set owns the live
// cursor and its statement and forwards every move and read to them until close(), which closes the cursor and
// then the statement, once each.
//
// Getters: get<Word>(column) and get<Word>(column, name) for the fifteen value types (Boolean ... DateTime), and
// getNullable<Word>. The column index finds the value; the name only goes to the live cursor's trace. A plain
// getter of an absent value throws ZYRNullDataValueException (36000); a value of another type
// ZYRWrongDataTypeException (37000): in the disconnected mode no conversion takes place; in the connected mode the
// value is read from the engine as the getter's type.
//
// Errors (ZYRPersistenceException): 21999 "Invalid column index :%d" outside 1..column count, 21999 "Invalid
// cursor position :%d" reading off the rows (disconnected), 21031 "unexpected typeCode: " for a column type that
// populate() cannot read (the row being built is dropped and the cursor stays open). absolute() never throws.
//
// ZYRQueryDeleteResultSet carries the number of rows a delete query removed.
// Threads: no lock; the thread that produced a connected result set reads and closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRObjectQuery.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/util/ZYRArrayList.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRDataValue.h"
#include "objectlayer/util/ZYRDataValues.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

class ZYRQueryResultSet : public ZYRArrayList, public ZYRQueryResultSetProtocol {
  public:
    ZYRQueryResultSet() = default;
    explicit ZYRQueryResultSet(int32_t capacity) : ZYRArrayList(capacity) {}
    // Closes a live cursor and statement still held.
    ~ZYRQueryResultSet() override;

    static std::shared_ptr<ZYRQueryResultSet> getInstance() { return std::make_shared<ZYRQueryResultSet>(); }
    static std::shared_ptr<ZYRQueryResultSet> newInstance() { return getInstance(); }
    static std::shared_ptr<ZYRQueryResultSet> listWithCapacity(int32_t n) {
        return std::make_shared<ZYRQueryResultSet>(n);
    }

    const std::shared_ptr<ZYRStringList>& columnNames() const { return columnNames_; }
    void setColumnNames(std::shared_ptr<ZYRStringList> names) { columnNames_ = std::move(names); }
    const std::shared_ptr<ZYRObjectList>& columnTypes() const { return columnTypes_; }
    void setColumnTypes(std::shared_ptr<ZYRObjectList> types) { columnTypes_ = std::move(types); }
    const std::shared_ptr<ZYRStatementWrapper>& sw() const { return sw_; }
    const std::shared_ptr<ZYRResultSetWrapper>& rs() const { return rs_; }
    bool connectedRSMode() const { return connectedRSMode_; }
    const platform::ObjectPtr& bigFieldHandler() const { return bigFieldHandler_; }
    void setBigFieldHandler(platform::ObjectPtr handler) { bigFieldHandler_ = std::move(handler); }

    // Reads all rows of the cursor (large columns: absent when skipBigData, else 21031), then closes the cursor.
    void populate(ZYRResultSetWrapper& cursor, bool skipBigData = false);
    // Switches to the connected mode on the cursor and its statement, before the first row.
    void setCursor(std::shared_ptr<ZYRResultSetWrapper> cursor, std::shared_ptr<ZYRStatementWrapper> statement);
    // Holds the thread's pooled connection that the live cursor reads on (one hold, taken with
    // getConnectionWrapper), and gives it back to the pool once the cursor and its statement are closed: until then
    // no other thread may be handed that connection. Closed on the thread that took the hold.
    void holdConnection(std::shared_ptr<ZYRConnectionWrapper> connection) override;
    bool readsConnection() const override { return connectedRSMode_ && rs_ != nullptr; }

    void add(const std::shared_ptr<ZYRDataValueList>& row) { addObject(row); }
    // The row at the zero-based index (RangeException outside the rows).
    std::shared_ptr<ZYRDataValueList> item(int32_t index) const {
        return std::dynamic_pointer_cast<ZYRDataValueList>(objectAtIndex(index));
    }

    int32_t getColumnCount() const;
    std::u16string getColumnName(int32_t column) const;
    ZYRDataType::Ptr getColumnType(int32_t column) const;
    int32_t getRowCount() override;
    int32_t getRow() const;

    bool first();
    bool last();
    bool next();
    bool previous();
    bool beforeFirst();
    bool afterLast();
    bool relative(int32_t offset);
    bool absolute(int32_t row);

#define ZYR_RESULT_SET_GETTERS(Word, Code, Letter, V, NIn, NOut) \
    V get##Word(int32_t column);                                 \
    V get##Word(int32_t column, std::u16string_view name);       \
    NOut getNullable##Word(int32_t column);                      \
    NOut getNullable##Word(int32_t column, std::u16string_view name);
    ZYR_DATA_VALUE_TYPES(ZYR_RESULT_SET_GETTERS)
#undef ZYR_RESULT_SET_GETTERS

    bool isNull(int32_t column);
    bool isNull(int32_t column, std::u16string_view name);

    // Releases everything: closes the live cursor, then the statement; drops columns and rows; disconnected again.
    void clear() override;
    void close() {
        clear();
    }

    // The checks (see the header comment).
    void validateIndex(int32_t column) const;
    void validatePosition() const;
    void validateRowIndex(int32_t row) const;
    // The row at the current position (RangeException off the rows).
    std::shared_ptr<ZYRDataValueList> getCurrentRow() const;

    // A value object read from the cursor's column as the type code (2 to 16); nullptr for SQL null.
    static platform::ObjectPtr readCell(ZYRResultSetWrapper& cursor, int32_t typeCode, int32_t column,
                                        std::u16string_view name);

  private:
    // The value of the column in the current row (connected: read as the type code).
    platform::ObjectPtr cell(int32_t column, std::u16string_view name, int32_t typeCode);
    int32_t rowCount() const {
        return size();
    }

    std::shared_ptr<ZYRStringList> columnNames_;
    std::shared_ptr<ZYRObjectList> columnTypes_;
    // Given back after rs_ and sw_ have closed (declared before them: it ends after them).
    std::unique_ptr<package_guards::PooledConnection> connectionHold_;
    std::shared_ptr<ZYRStatementWrapper> sw_;
    std::shared_ptr<ZYRResultSetWrapper> rs_;
    int32_t current_pos_ = -1;
    bool connectedRSMode_ = false;
    platform::ObjectPtr bigFieldHandler_;
};

class ZYRQueryDeleteResultSet final : public ZYRQueryResultSet {
  public:
    static std::shared_ptr<ZYRQueryDeleteResultSet> getInstance() {
        return std::make_shared<ZYRQueryDeleteResultSet>();
    }
    int64_t deleteCount() const { return deleteCount_; }
    void setDeleteCount(int64_t count) { deleteCount_ = count; }
    // The delete count when it is not 0, else the rows held.
    int32_t getRowCount() override;

  private:
    int64_t deleteCount_ = 0;
};

}  // namespace objectlayer
