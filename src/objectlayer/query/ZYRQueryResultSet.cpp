/*
 * Implements a query result that answers the same calls either from rows held in memory or from a
 * live engine cursor. Which one is used depends on connectedRSMode_ and rs_: when both are set,
 * moves and reads go to the cursor, otherwise they work on the inherited list and current_pos_.
 * Column names and types have to be in place before populate(), because the names give the column
 * count and the types choose how each cell is read. The typed getters all end in cell(), which
 * checks the column and then picks the source. Closing goes cursor, statement, pooled connection.
 */
#include "objectlayer/query/ZYRQueryResultSet.h"

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// A column index or cursor position off the result.
constexpr int32_t kInvalidAccess = 21999;
// A column type that a disconnected result cannot hold.
constexpr int32_t kUnexpectedTypeCode = 21031;

// The value goes into the message and also, boxed, into the arguments: column 4 gives the text
// "Invalid column index :4" and the argument 4. The format must hold exactly one %d.
[[noreturn]] void throwInvalid(std::u16string_view format, int32_t value) {
    throw ZYRPersistenceException(kInvalidAccess, platform::format(format, value),
                                  ZYRBaseException::Arguments{platform::box(value)});
}

}  // namespace

// After clear() both pointers are null and nothing is closed a second time. The closes sit inside
// the try because an exception that leaves a destructor ends the program.
ZYRQueryResultSet::~ZYRQueryResultSet() {
    try {
        if (rs_)
            rs_->close();
        if (sw_)
            sw_->close();
    } catch (...) {
        // A destructor reports nothing; close() is where failures are seen.
    }
    // connectionHold_ goes back to the pool as the members end, after the closes above.
}

platform::ObjectPtr ZYRQueryResultSet::readCell(ZYRResultSetWrapper& cursor, int32_t typeCode, int32_t column,
                                                std::u16string_view name) {
    // The range test comes before the null test, so an unreadable column type is reported even
    // when the cell is null. It also makes the default branch of the switch below mean DATE_TIME,
    // the one code of the range without a case of its own.
    if (typeCode < ZYRDataType::BOOLEAN || typeCode > ZYRDataType::DATE_TIME) {
        throw ZYRPersistenceException(kUnexpectedTypeCode, platform::format(u"unexpected typeCode: %d", typeCode),
                                      ZYRBaseException::Arguments{platform::box(typeCode)});
    }
    // Null is settled here for every type, so the typed reads below deal with present values and
    // the returned nullptr is the one sign of SQL null.
    if (cursor.isNull(column, name))
        return nullptr;
    switch (typeCode) {
        case ZYRDataType::BOOLEAN:
            return ZYRDataValue::fromBoolean(cursor.getBoolean(column, name));
        case ZYRDataType::STRING:
            return ZYRDataValue::fromString(cursor.getString(column, name));
        case ZYRDataType::BINARY:
            // getBinary returns an optional. Null has been ruled out above, so a missing buffer at
            // this point becomes an empty binary value, not an absent one.
            return ZYRDataValue::fromBinary(cursor.getBinary(column, name).value_or(ZYRResultSetWrapper::Binary{}));
        case ZYRDataType::CHAR:
            return ZYRDataValue::fromChar(cursor.getChar(column, name));
        case ZYRDataType::BYTE:
            return ZYRDataValue::fromByte(cursor.getByte(column, name));
        case ZYRDataType::SHORT:
            return ZYRDataValue::fromShort(cursor.getShort(column, name));
        case ZYRDataType::INT:
            return ZYRDataValue::fromInt(cursor.getInt(column, name));
        case ZYRDataType::LONG:
            return ZYRDataValue::fromLong(cursor.getLong(column, name));
        case ZYRDataType::INTEGER:
            return ZYRDataValue::fromInteger(cursor.getInteger(column, name));
        case ZYRDataType::DECIMAL:
            return ZYRDataValue::fromDecimal(cursor.getDecimal(column, name));
        case ZYRDataType::FLOAT:
            return ZYRDataValue::fromFloat(cursor.getFloat(column, name));
        case ZYRDataType::DOUBLE:
            return ZYRDataValue::fromDouble(cursor.getDouble(column, name));
        case ZYRDataType::DATE:
            return ZYRDataValue::fromDate(cursor.getDate(column, name));
        case ZYRDataType::TIME:
            return ZYRDataValue::fromTime(cursor.getTime(column, name));
        default:
            return ZYRDataValue::fromDateTime(cursor.getDateTime(column, name));
    }
}

// Rows are appended to those already held, and neither the mode nor the position changes. Without
// column names the count is 0 and each engine row becomes an empty list.
void ZYRQueryResultSet::populate(ZYRResultSetWrapper& cursor, bool skipBigData) {
    const int32_t columns = getColumnCount();
    while (cursor.next()) {
        auto row = ZYRDataValueList::listWithCapacity(columns);
        for (int32_t i = 0; i < columns; ++i) {
            const auto type = columnTypes_ ? std::dynamic_pointer_cast<ZYRDataType>(columnTypes_->item(i)) : nullptr;
            // A column without a usable type gets the VOID code, which leaves the decision to the
            // range check in readCell.
            const int32_t code = type ? type->code() : ZYRDataType::VOID;
            const std::u16string name = columnNames_->item(i).value_or(std::u16string());
            const bool big = code == ZYRDataType::BIG_BINARY || code == ZYRDataType::BIG_STRING;
            // A skipped large column still adds an absent item, so that later columns keep their
            // index in the row.
            if (big && skipBigData) {
                row->addObject(nullptr);
                continue;
            }
            // The lists count from 0 and the cursor from 1: item 0 of the names and types belongs
            // to cursor column 1.
            row->addObject(readCell(cursor, code, i + 1, name));
        }
        // The row joins the result only when all its cells are read. If readCell throws, the rows
        // before it stay and the close below is not reached.
        add(row);
    }
    cursor.close();
}

void ZYRQueryResultSet::holdConnection(std::shared_ptr<ZYRConnectionWrapper> connection) {
    // The new hold is built before the assignment destroys an earlier one.
    connectionHold_ = std::make_unique<package_guards::PooledConnection>(std::move(connection));
}

void ZYRQueryResultSet::setCursor(std::shared_ptr<ZYRResultSetWrapper> cursor,
                                  std::shared_ptr<ZYRStatementWrapper> statement) {
    rs_ = std::move(cursor);
    sw_ = std::move(statement);
    // The flag alone does not redirect anything: each method tests rs_ as well, so with a null
    // cursor the calls still work on the rows in memory.
    connectedRSMode_ = true;
    current_pos_ = -1;
}

int32_t ZYRQueryResultSet::getColumnCount() const {
    return columnNames_ ? columnNames_->size() : 0;
}

std::u16string ZYRQueryResultSet::getColumnName(int32_t column) const {
    validateIndex(column);
    return columnNames_->item(column - 1).value_or(std::u16string());
}

ZYRDataType::Ptr ZYRQueryResultSet::getColumnType(int32_t column) const {
    validateIndex(column);
    return columnTypes_ ? std::dynamic_pointer_cast<ZYRDataType>(columnTypes_->item(column - 1)) : nullptr;
}

int32_t ZYRQueryResultSet::getRowCount() {
    return connectedRSMode_ && rs_ ? rs_->count() : rowCount();
}

int32_t ZYRQueryResultSet::getRow() const {
    // Moves in the connected mode leave current_pos_ untouched, so the row number has to come from
    // the cursor. In memory, position -1 gives 0, the first row gives 1, and after the last of
    // three rows the answer is 4.
    return connectedRSMode_ && rs_ ? rs_->getRow() : current_pos_ + 1;
}

bool ZYRQueryResultSet::first() {
    if (connectedRSMode_ && rs_)
        return rs_->first();
    if (rowCount() == 0)
        return false;
    current_pos_ = 0;
    return true;
}

bool ZYRQueryResultSet::last() {
    if (connectedRSMode_ && rs_)
        return rs_->last();
    if (rowCount() == 0)
        return false;
    current_pos_ = rowCount() - 1;
    return true;
}

bool ZYRQueryResultSet::next() {
    if (connectedRSMode_ && rs_)
        return rs_->next();
    return relative(1);
}

bool ZYRQueryResultSet::previous() {
    if (connectedRSMode_ && rs_)
        return rs_->previous();
    return relative(-1);
}

bool ZYRQueryResultSet::beforeFirst() {
    if (connectedRSMode_ && rs_)
        return rs_->beforeFirst();
    // An empty result refuses the move and keeps its position, as first(), last() and afterLast()
    // do.
    if (rowCount() == 0)
        return false;
    current_pos_ = -1;
    return true;
}

bool ZYRQueryResultSet::afterLast() {
    if (connectedRSMode_ && rs_)
        return rs_->afterLast();
    if (rowCount() == 0)
        return false;
    current_pos_ = rowCount();
    return true;
}

bool ZYRQueryResultSet::relative(int32_t offset) {
    if (connectedRSMode_ && rs_)
        return rs_->relative(offset);
    // The sum is formed in 64 bits because position 5 plus the largest int32_t offset would
    // overflow 32 bits before the range test could refuse it.
    const int64_t target = static_cast<int64_t>(current_pos_) + offset;
    // A refused move keeps the position. With three rows, next() on position 2 aims at 3, returns
    // false and stays on the last row, while previous() after afterLast() goes from 3 to 2.
    if (rowCount() == 0 || target < 0 || target >= rowCount())
        return false;
    current_pos_ = static_cast<int32_t>(target);
    return true;
}

bool ZYRQueryResultSet::absolute(int32_t row) {
    if (connectedRSMode_ && rs_)
        return rs_->absolute(row);
    try {
        // The row check reports by exception and is turned into false here. Row 3 becomes position
        // 2; 0 and negative rows are refused, with no counting from the end.
        validateRowIndex(row);
    } catch (const ZYRPersistenceException&) {
        return false;
    }
    current_pos_ = row - 1;
    return true;
}

void ZYRQueryResultSet::validateIndex(int32_t column) const {
    // Without column names the count is 0, so every index is refused.
    if (column < 1 || column > getColumnCount())
        throwInvalid(u"Invalid column index :%d", column);
}

void ZYRQueryResultSet::validatePosition() const {
    if (current_pos_ < 0 || current_pos_ >= rowCount())
        throwInvalid(u"Invalid cursor position :%d", current_pos_);
}

void ZYRQueryResultSet::validateRowIndex(int32_t row) const {
    if (row < 1 || row > rowCount())
        throwInvalid(u"Invalid row index :%d", row);
}

std::shared_ptr<ZYRDataValueList> ZYRQueryResultSet::getCurrentRow() const {
    return item(current_pos_);
}

platform::ObjectPtr ZYRQueryResultSet::cell(int32_t column, std::u16string_view name, int32_t typeCode) {
    validateIndex(column);
    // The name and type code matter for a live read only. From memory the stored object is
    // returned as it is, and the calling getter checks its type.
    if (connectedRSMode_ && rs_)
        return readCell(*rs_, typeCode, column, name);
    // Checked before getCurrentRow(), so that a caller off the rows gets error 21999 and not the
    // list's range exception.
    validatePosition();
    return getCurrentRow()->objectAtIndex(column - 1);
}

// Generates four methods per value type. The forms without a name look it up and call the named
// ones; those fetch the object through cell() with the type's code and leave unwrapping, absent
// values and wrong types to ZYRDataValue.
#define ZYR_RESULT_SET_GETTERS(Word, Code, Letter, V, NIn, NOut)                          \
    V ZYRQueryResultSet::get##Word(int32_t column) {                                      \
        validateIndex(column);                                                            \
        return get##Word(column, getColumnName(column));                                  \
    }                                                                                     \
    V ZYRQueryResultSet::get##Word(int32_t column, std::u16string_view name) {            \
        return ZYRDataValue::get##Word(cell(column, name, Code));                         \
    }                                                                                     \
    NOut ZYRQueryResultSet::getNullable##Word(int32_t column) {                           \
        validateIndex(column);                                                            \
        return getNullable##Word(column, getColumnName(column));                          \
    }                                                                                     \
    NOut ZYRQueryResultSet::getNullable##Word(int32_t column, std::u16string_view name) { \
        return ZYRDataValue::getNullable##Word(cell(column, name, Code));                 \
    }
ZYR_DATA_VALUE_TYPES(ZYR_RESULT_SET_GETTERS)
#undef ZYR_RESULT_SET_GETTERS

bool ZYRQueryResultSet::isNull(int32_t column) {
    validateIndex(column);
    return isNull(column, getColumnName(column));
}

bool ZYRQueryResultSet::isNull(int32_t column, std::u16string_view name) {
    validateIndex(column);
    // Unlike cell(), this does not throw when the in-memory position is off the rows; a wrong
    // column index still throws in both modes.
    if (connectedRSMode_ && rs_)
        return rs_->isNull(column, name);
    // Off the rows there is no value to find.
    if (current_pos_ < 0 || current_pos_ >= rowCount())
        return true;
    return getCurrentRow()->objectAtIndex(column - 1) == nullptr;
}

void ZYRQueryResultSet::clear() {
    // Cursor first, then its statement; each is dropped before closing so a failure cannot close it twice.
    // The connection goes back to the pool however the closes end, and only after them.
    const auto giveBack = std::move(connectionHold_);
    if (auto cursor = std::move(rs_))
        cursor->close();
    if (auto statement = std::move(sw_))
        statement->close();
    columnNames_ = nullptr;
    columnTypes_ = nullptr;
    current_pos_ = -1;
    connectedRSMode_ = false;
    bigFieldHandler_ = nullptr;
    // The rows live in the base list. The qualified name is needed because a plain clear() would
    // call this override again without end.
    ZYRArrayList::clear();
}

// A count of 0 is also the initial value, so a delete that removed nothing and a count that was
// not set both fall through to the base class.
int32_t ZYRQueryDeleteResultSet::getRowCount() {
    if (deleteCount_ != 0)
        return static_cast<int32_t>(deleteCount_);
    return ZYRQueryResultSet::getRowCount();
}

}  // namespace objectlayer
