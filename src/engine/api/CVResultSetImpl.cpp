// Result sets and table cursors over the statement layer, their column schema, and the column streams that
// read and write long values in pieces.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "engine/api/CVApiImpl.h"
#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVUuid.h"

// ---- column streams

CVPiecewiseHandle* CVColumnStreamTable::Open(uint16_t n, Kind kind) {
    // Columns and parameters count from 1, so number n lives in entries_[n - 1]. The table grows
    // to the highest number asked for: n = 3 on an empty table makes three entries. Callers check
    // the number first, because n = 0 would index outside the table.
    if (entries_.size() < n)
        entries_.resize(n);
    Entry& e = entries_[n - 1];
    // The same kind again continues the open handle, which lets the parts of one value follow each
    // other. Another kind closes the old handle first, so an entry holds at most one stream;
    // changing from text writing to text reading thereby completes the written text.
    if (e.kind == kind && e.handle != nullptr)
        return e.handle;
    CloseEntry(e);
    CVPiecewiseHandle* h = nullptr;
    switch (kind) {
        case kTextRead:
            h = cvStmtOpenLongRead(ctx_, number_, n, kCVLongText);
            break;
        case kBinaryRead:
            h = cvStmtOpenLongRead(ctx_, number_, n, kCVLongBytes);
            break;
        case kWideTextRead:
            h = cvStmtOpenLongRead(ctx_, number_, n, kCVLongWideText);
            break;
        case kTextWrite:
            h = cvStmtOpenLongWrite(ctx_, number_, n, kCVLongText);
            break;
        case kBinaryWrite:
            h = cvStmtOpenLongWrite(ctx_, number_, n, kCVLongBytes);
            break;
        case kWideTextWrite:
            h = cvStmtOpenLongWrite(ctx_, number_, n, kCVLongWideText);
            break;
        case kNone:
            break;
    }
    // The entry is filled only after a successful open. After a failure it still has no handle, so
    // the next call tries to open again.
    if (h == nullptr)
        return nullptr;
    e.handle = h;
    e.kind = kind;
    return h;
}

void CVColumnStreamTable::CloseEntry(Entry& e) {
    if (e.handle == nullptr)
        return;
    // Closing a writer completes its value; its failure stays in the context for the caller to see, but a
    // reader's close never fails.
    if (e.kind == kTextWrite || e.kind == kBinaryWrite || e.kind == kWideTextWrite) {
        // The state of the context is saved before the close and put back if the close succeeds,
        // so an earlier error or warning is not lost. If the close fails, its own error stays
        // instead.
        CVError kept;
        kept.CopyFromContext(ctx_);
        cvStmtCloseLongWrite(ctx_, e.handle);
        if (ctx_->sqlcode >= 0)
            kept.CopyToContext(ctx_);
    } else {
        cvStmtCloseLongRead(ctx_, e.handle);
    }
    // Clearing the handle makes a second close of the same entry do nothing, so CloseAll() can be
    // called before each operation without regard to what is open.
    e.handle = nullptr;
    e.kind = kNone;
}

void CVColumnStreamTable::CloseAll() {
    for (Entry& e : entries_)
        CloseEntry(e);
}

// ---- schema

SchemaImpl::SchemaImpl(ConnectionImpl* connection, uint16_t number) : connection_(connection), number_(number) {
    CVDescriptorArea counted;  // no items: learns the column count
    cvStmtDescribe(connection->context, number, &counted, kCVDescribeSelect);
    // After an error, or for a statement without select columns, columns_ stays without items and
    // Check() refuses every column number.
    if (connection->context->sqlcode < 0 || counted.used <= 0)
        return;
    columns_ = CVDescriptorArea(counted.used);
    cvStmtDescribe(connection->context, number, &columns_, kCVDescribeSelect);
}

CVConnection* SchemaImpl::GetConnection() {
    return connection_;
}

// The common entry test of the schema's column methods. It clears the context, so code that wants
// to keep an earlier error must read it before calling. Columns count from 1, and a refused number
// is posted with the error.
bool SchemaImpl::Check(uint16_t column) {
    connection_->context->ClearError();
    if (column >= 1 && column <= columns_.items.size())
        return true;
    connection_->PostErrorNumber(kCVErrColumnNotFound, column);
    return false;
}

uint16_t SchemaImpl::GetColumnIndex(const char* name) {
    if (name == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return 0;
    }
    return cvStmtColumnNumber(connection_->context, number_, name);
}

const char* SchemaImpl::GetColumnName(uint16_t column, int kind) {
    // The interface's kinds 0-5 as the statement layer numbers them.
    static constexpr CVNameKind kLayerKind[] = {CVNameKind::Correlated, CVNameKind::Display,
                                                CVNameKind::BaseTable,  CVNameKind::BaseColumn,
                                                CVNameKind::OwnerQualified, CVNameKind::BaseQualified};
    if (!Check(column))
        return nullptr;
    // An unknown kind gives a null pointer with no error in the context, unlike an unknown column,
    // for which Check() has posted one.
    if (kind < 0 || kind >= static_cast<int>(std::size(kLayerKind)))
        return nullptr;
    // The first attempt uses the room the connection's text buffer already has. If the layer
    // reports a longer name, the second attempt asks with that length: with room for 64 and a name
    // needing 100, it runs again with 100. The upper limit of 32767 is the largest length the
    // item's 16-bit field can hold.
    size_t room = connection_->textCapacity;
    for (int attempt = 0; attempt < 2; ++attempt) {
        room = std::min<size_t>(room, 32767);
        char* buffer = connection_->TextRoom(room - 1);
        CVHostItem item{kCVHostText, static_cast<int16_t>(room), buffer, nullptr};
        cvStmtColumnName(connection_->context, number_, column, kLayerKind[kind], &item);
        if (connection_->context->sqlcode < 0)
            return nullptr;
        if (static_cast<size_t>(item.length) <= room || room == 32767) {
            // The string is cut to the text actually written. It belongs to the connection, so the
            // returned pointer is good only until the buffer is next changed; a caller that needs
            // the name longer must copy it.
            connection_->textBuffer.resize(std::strlen(buffer));
            return connection_->textBuffer.c_str();
        }
        room = static_cast<size_t>(item.length);  // grown to the whole name and asked again
    }
    return nullptr;
}

int SchemaImpl::GetColumnType(uint16_t column) {
    return Check(column) ? cvApiValueType(TypeOf(column)) : 0;
}

int SchemaImpl::GetColumnSqlTypeCode(uint16_t column) {
    return Check(column) ? cvApiSqlTypeCode(TypeOf(column)) : 0;
}

uint32_t SchemaImpl::GetColumnSize(uint16_t column) {
    if (!Check(column))
        return 0;
    int code = cvApiSqlTypeCode(TypeOf(column));
    // Only these type codes have a size to report. For the others the result is 0 with an
    // unsupported type error, so 0 alone does not tell the caller what happened.
    if (code == 15 || code == 16 || code == 20)
        return static_cast<uint16_t>(columns_.items[column - 1].length);
    connection_->SetError(kCVErrUnsupportedType);
    return 0;
}

uint32_t SchemaImpl::GetColumnPrecision(uint16_t column) {
    if (!Check(column))
        return 0;
    // For a numeric column the descriptor's length packs precision and scale into one number, and
    // this method and GetColumnScale() each unpack their half of it.
    if (TypeOf(column) == kCVNumeric)
        return cvNumericSizePrecision(static_cast<uint16_t>(columns_.items[column - 1].length));
    connection_->SetError(kCVErrUnsupportedType);
    return 0;
}

uint32_t SchemaImpl::GetColumnScale(uint16_t column) {
    if (!Check(column))
        return 0;
    if (TypeOf(column) == kCVNumeric)
        return cvNumericSizeScale(static_cast<uint16_t>(columns_.items[column - 1].length));
    connection_->SetError(kCVErrUnsupportedType);
    return 0;
}

bool SchemaImpl::HasAlias(uint16_t column) {
    if (!Check(column))
        return false;
    uint8_t aliased = 0;
    CVHostItem item{kCVHostBit, 1, &aliased, nullptr};
    cvStmtColumnName(connection_->context, number_, column, CVNameKind::Aliased, &item);
    // A failed request reads as no alias; the context tells the two cases apart.
    return connection_->context->sqlcode >= 0 && aliased == 1;
}

// ---- result set

ResultSetImpl::ResultSetImpl(ConnectionImpl* connection, PreparedStatementImpl* owner, uint16_t number)
    : connection_(connection),
      owner_(owner),
      number_(number),
      schema_(owner != nullptr ? owner->Schema() : std::make_shared<SchemaImpl>(connection, number)),
      streams_(connection->context, number) {}

CVContext* ResultSetImpl::ctx() const {
    return connection_->context;
}

CVConnection* ResultSetImpl::GetConnection() {
    return connection_;
}

// Writers are completed while the cursor is still open, then the cursor is closed. With an owner
// the object goes back to the statement and must not be deleted here. Without one it drops the
// statement, if that is its own to drop, and deletes itself. In both cases the caller must not use
// the pointer again.
void ResultSetImpl::Close() {
    streams_.CloseAll();
    cvStmtClose(ctx(), number_);
    connection_->Unlink(this);
    if (owner_ != nullptr) {
        owner_->ResultSetGone(this);  // the statement keeps this object for its next execution
        return;
    }
    if (ownsStatement_)
        cvStmtDrop(ctx(), &number_);
    delete this;
}

CVResultSetSchema* ResultSetImpl::GetResultSetSchema() {
    ctx()->ClearError();
    return schema_.get();
}

// Run before each operation that moves the cursor or changes rows, because an open stream belongs
// to the current row. The context is cleared first, so a false result means that completing a
// written value failed, and the callers then give up their operation.
bool ResultSetImpl::closeStreams() {
    ctx()->ClearError();
    streams_.CloseAll();
    return ctx()->sqlcode >= 0;
}

bool ResultSetImpl::move(int kind, int32_t offset) {
    if (!closeStreams())
        return false;
    // A table cursor reads its columns straight from the statement later on. A query cursor passes
    // rowColumns_ along, which receives the copy of the row that the getters try before they ask
    // the engine.
    if (table_)
        cvStmtFetch(ctx(), number_, kind, offset);
    else
        cvStmtFetchRow(ctx(), number_, kind, offset, &rowColumns_);
    // A row met with a warning (a page read from the mirror copy) is a row, the warning left to read; only the
    // end of the rows and an error are not.
    return ctx()->sqlcode >= 0 && ctx()->sqlcode != kCVSqlNoRow;
}

// Returns -1 if the state cannot be read. It neither closes streams nor clears the context
// beforehand.
int16_t ResultSetImpl::GetState() {
    int16_t state = -1;
    CVHostItem item{kCVHostSmallint, 2, &state, nullptr};
    cvStmtGetInfo(ctx(), number_, CVStmtInfo::State, nullptr, &item);
    return static_cast<int16_t>(ctx()->sqlcode < 0 ? -1 : state);
}

uint32_t ResultSetImpl::GetRowCount(uint32_t threshold) {
    if (!closeStreams())
        return 0;
    uint32_t count = 0;
    CVHostItem limit{kCVHostUnsignedInt, 4, &threshold, nullptr};
    CVHostItem answer{kCVHostUnsignedInt, 4, &count, nullptr};
    cvStmtGetInfo(ctx(), number_, CVStmtInfo::RowCount, &limit, &answer);
    if (ctx()->sqlcode < 0)
        return 0;
    // The count has been obtained, so a warning left by the request is dropped and the caller
    // finds a clean context.
    ctx()->ClearError();
    return count;
}

// A query cursor changes its rows through the positioned operations of its statement; a table cursor needs
// no update mode (its row buffer is written directly).
bool ResultSetImpl::UpdateBegin() {
    if (!closeStreams())
        return false;
    cvStmtBeginUpdate(ctx(), number_);
    return connection_->Ok();
}

bool ResultSetImpl::Update() {
    if (!closeStreams())
        return false;
    cvStmtUpdate(ctx(), number_);
    return connection_->Ok();
}

bool ResultSetImpl::Delete() {
    if (!closeStreams())
        return false;
    cvStmtDelete(ctx(), number_);
    return connection_->Ok();
}

bool ResultSetImpl::DeleteFromNamedTable(const char* table) {
    if (!closeStreams())
        return false;
    // The name is required for a table cursor too, although it is not passed on there: such a
    // cursor has one table, and the layer gets a null name.
    if (table == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    cvStmtDelete(ctx(), number_, table_ ? nullptr : table);
    return connection_->Ok();
}

bool ResultSetImpl::InsertBegin() {
    if (!closeStreams())
        return false;
    // Inserting through the cursor exists for table cursors only. The usual order is
    // InsertBegin(), which resets the row buffer, then the setters, then Insert().
    if (!table_) {
        connection_->SetError(kCVErrNotAvailable);
        return false;
    }
    cvStmtResetRowBuffer(ctx(), number_);
    return connection_->Ok();
}

bool ResultSetImpl::Insert() {
    if (!closeStreams())
        return false;
    if (!table_) {
        connection_->SetError(kCVErrNotAvailable);
        return false;
    }
    cvStmtInsert(ctx(), number_);
    return connection_->Ok();
}

bool ResultSetImpl::DeleteAllRows() {
    if (!closeStreams())
        return false;
    cvStmtDeleteAllRows(ctx(), number_);
    return connection_->Ok();
}

bool ResultSetImpl::TruncateTable() {
    if (!closeStreams())
        return false;
    cvStmtTruncateTable(ctx(), number_);
    return connection_->Ok();
}

bool ResultSetImpl::keyCheck() {
    ctx()->ClearError();
    // keyed_ tells whether this cursor can be searched by key; lookup() and find() both refuse
    // without it.
    if (keyed_)
        return true;
    connection_->SetError(kCVErrCursorNotUpdatable);
    return false;
}

bool ResultSetImpl::lookup(int direction, uint16_t n) {
    // The order matters: keyCheck() clears the context, so it may run only after the streams
    // closed well. Otherwise it would wipe out the error of a value that could not be completed.
    if (!closeStreams() || !keyCheck())
        return false;
    cvStmtLookup(ctx(), number_, direction, nullptr, nullptr, n);
    return ctx()->sqlcode == 0;
}

bool ResultSetImpl::find(int kind, int direction, uint16_t n) {
    if (!closeStreams() || !keyCheck())
        return false;
    cvStmtFind(ctx(), number_, kind, direction, nullptr, nullptr, n);
    return ctx()->sqlcode == 0;
}

void ResultSetImpl::getData(uint16_t column, CVHostItem* item) {
    // For a query cursor the copied row is tried first, and the engine is asked only when the copy
    // cannot serve the value. A table cursor has no copy and goes to the engine directly.
    if (table_)
        cvStmtGetData(ctx(), number_, column, item);
    else if (!cvStmtRowDataFromCopy(ctx(), &rowColumns_, column, item))
        cvStmtGetRowData(ctx(), number_, &rowColumns_, column, item);
}

bool ResultSetImpl::read(uint16_t column, int16_t hostType, int16_t length, void* data, int16_t* indicatorOut) {
    if (!schema_->CheckBeforeRead(column))
        return false;
    // The indicator carries what the data cannot: negative for NULL. True therefore means that a
    // value was delivered; false is either NULL or an error, and a caller that must tell them
    // apart looks at the indicator or the sqlcode.
    int16_t indicator = 0;
    CVHostItem item{hostType, length, data, &indicator};
    getData(column, &item);
    if (indicatorOut != nullptr)
        *indicatorOut = indicator;
    return ctx()->sqlcode >= 0 && indicator >= 0;
}

// Inline: every read of every row of a result set asks it first.
inline const CVStmtRowColumns::Cell* ResultSetImpl::copiedCell(uint16_t column) const {
    const CVStmtRowColumns& copy = rowColumns_;
    // The copy holds only as long as the engine has not been entered since it was made, which the
    // comparison of the entry counts shows. Without that test a getter could serve values from
    // before an update or a move.
    if (table_ || copy.copied != cvEngineEntries() || column < 1 || column > copy.cells.size())
        return nullptr;
    const CVStmtRowColumns::Cell& cell = copy.cells[column - 1];
    // Cells are stamped with the row they were filled for, so a cell left from an earlier row is
    // not taken for the current one. A null result means that the normal path has to be used.
    return cell.row == copy.rows && cell.form != CVStmtRowColumns::kNotCopied ? &cell : nullptr;
}

inline void ResultSetImpl::servedFromCopy() {
    // Both the context and the counter must look as they would after a request, so each getter
    // that answers from a cell directly calls this.
    ctx()->ClearError();  // what the request's entry would have left
    ++rowColumns_.served;
}

bool ResultSetImpl::IsNull(uint16_t column) {
    // The copy answers a null test of any value it holds.
    if (const CVStmtRowColumns::Cell* cell = copiedCell(column)) {
        servedFromCopy();
        return cell->form == CVStmtRowColumns::kNull;
    }
    // A column that cannot be read counts as NULL, with the error in the context.
    if (!schema_->CheckBeforeRead(column))
        return true;
    int16_t indicator = 0;
    CVHostItem item{kCVHostNone, 0, nullptr, &indicator};
    getData(column, &item);
    return indicator < 0;
}

int32_t ResultSetImpl::GetInt(uint16_t column) {
    int32_t v = 0;
    // NULL and an error both come back as 0, just like a stored 0. Only IsNull() and the context
    // tell them apart; the other number getters behave the same way.
    if (!read(column, kCVHostInt, 4, &v))
        return 0;
    return v;
}

float ResultSetImpl::GetFloat(uint16_t column) {
    float v = 0;
    if (!read(column, kCVHostFloat, 4, &v))
        return 0;
    return v;
}

double ResultSetImpl::GetDouble(uint16_t column) {
    if (const CVStmtRowColumns::Cell* cell = copiedCell(column)) {
        // Only a value whose double is exact: any other takes the conversion's path.
        const bool exact = cell->form == CVStmtRowColumns::kNumber ||
                           (cell->form == CVStmtRowColumns::kInteger && cell->integral);
        if (exact || cell->form == CVStmtRowColumns::kNull) {
            servedFromCopy();
            return exact ? cell->number : 0;
        }
    }
    double v = 0;
    if (!read(column, kCVHostDouble, 8, &v))
        return 0;
    return v;
}

namespace {

// Host type and length of an integer value type (1-8); false for the others.
bool integerHostType(int valueType, int16_t* hostType, int16_t* length) {
    static const int16_t types[] = {kCVHostInt,    kCVHostUnsignedInt,    kCVHostSmallint, kCVHostUnsignedSmallint,
                                    kCVHostBigint, kCVHostUnsignedBigint, kCVHostTinyint,  kCVHostBit};
    static const int16_t lengths[] = {4, 4, 2, 2, 8, 8, 1, 1};
    // The tables are indexed by the type number less one, so their order must follow the numbering
    // of the value types: type 3 takes index 2, a smallint of 2 bytes.
    if (valueType < 1 || valueType > 8)
        return false;
    *hostType = types[valueType - 1];
    *length = lengths[valueType - 1];
    return true;
}

// The value in the representation of an integer value type, in 8 bytes of storage.
int64_t widen(int valueType, const uint8_t* bytes) {
    // memcpy is used because the byte array need not be aligned for the type. The local variable's
    // type decides the sign: the bytes FF FF give -1 as a signed 16-bit value and 65535 as an
    // unsigned one. The 64-bit types share the default branch, so an unsigned value above the
    // signed maximum comes back negative with the same bits.
    switch (valueType) {
        case kCVValueInt32: {
            int32_t x;
            std::memcpy(&x, bytes, 4);
            return x;
        }
        case kCVValueUInt32: {
            uint32_t x;
            std::memcpy(&x, bytes, 4);
            return x;
        }
        case kCVValueInt16: {
            int16_t x;
            std::memcpy(&x, bytes, 2);
            return x;
        }
        case kCVValueUInt16: {
            uint16_t x;
            std::memcpy(&x, bytes, 2);
            return x;
        }
        case kCVValueTinyint:
        case kCVValueBit:
            return bytes[0];
        default: {
            int64_t x;
            std::memcpy(&x, bytes, 8);
            return x;
        }
    }
}

void narrow(int valueType, int64_t value, uint8_t* bytes) {
    // Signed and unsigned types of one width share a branch, since the stored bits are the same:
    // -1 as a 16-bit value is FF FF either way.
    switch (valueType) {
        case kCVValueInt32:
        case kCVValueUInt32: {
            auto x = static_cast<uint32_t>(value);
            std::memcpy(bytes, &x, 4);
            break;
        }
        case kCVValueInt16:
        case kCVValueUInt16: {
            auto x = static_cast<uint16_t>(value);
            std::memcpy(bytes, &x, 2);
            break;
        }
        case kCVValueTinyint:
            bytes[0] = static_cast<uint8_t>(value);
            break;
        case kCVValueBit:
            // Compared with zero rather than cast, because a cast to one byte would turn 256 into
            // 0.
            bytes[0] = value != 0 ? 1 : 0;
            break;
        default:
            std::memcpy(bytes, &value, 8);
            break;
    }
}

}  // namespace

bool cvApiIntegerHostType(int valueType, int16_t* hostType, int16_t* length) {
    return integerHostType(valueType, hostType, length);
}

void cvApiCountedGuid(const uint8_t* guid, uint8_t counted[18]) {
    // The result is a counted binary value: two bytes with the length 16, then the 16 bytes. The
    // byte order is swapped in the copy, so the caller's guid stays unchanged.
    const uint16_t length = 16;
    std::memcpy(counted, &length, 2);
    std::memcpy(counted + 2, guid, 16);
    cvGuidSwapByteOrder(counted + 2);
}

bool cvApiTextLength(const char* text, int32_t length, int16_t* hostLength) {
    // A negative length asks for the terminated length of the text. Texts of up to 32767 bytes
    // pass, because the host length is a signed 16-bit number.
    const size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (len >= 32768)
        return false;
    *hostLength = static_cast<int16_t>(len);
    return true;
}

bool cvApiBinaryLength(const uint8_t* value, int16_t* hostLength) {
    uint16_t len = 0;
    std::memcpy(&len, value, 2);
    // The host length includes the two count bytes, so the limit is two below the 16-bit maximum:
    // 32765 data bytes give exactly 32767. The value must have at least its two count bytes.
    if (len > 32765)
        return false;
    *hostLength = static_cast<int16_t>(len + 2);
    return true;
}

void cvApiNarrowInteger(int valueType, int64_t value, uint8_t* bytes) {
    narrow(valueType, value, bytes);
}

int64_t ResultSetImpl::GetIntegerOfType(uint16_t column, int valueType) {
    int16_t hostType = 0, length = 0;
    if (!integerHostType(valueType, &hostType, &length)) {
        ctx()->ClearError();
        connection_->SetError(kCVErrUnsupportedType);
        return 0;
    }
    // The array is zeroed and as wide as the largest integer type; the read fills the first bytes
    // of it, and widen() picks up the same number of bytes for the type.
    uint8_t bytes[8] = {};
    if (!read(column, hostType, length, bytes))
        return 0;
    return widen(valueType, bytes);
}

bool ResultSetImpl::GetDateTime(uint16_t column, CVDateParts* parts) {
    if (parts == nullptr) {
        ctx()->ClearError();
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    *parts = CVDateParts{};
    // NULL is not an error here: the parts are set back to their empty state and the call still
    // succeeds. A caller that must recognize NULL asks IsNull().
    if (!read(column, kCVHostDateParts, 16, parts) && ctx()->sqlcode >= 0)
        *parts = CVDateParts{};  // null
    return connection_->Ok();
}

bool ResultSetImpl::GetGuid(uint16_t column, uint8_t* guid) {
    ctx()->ClearError();
    if (guid == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    uint8_t counted[18] = {};
    // The result is zeroed before the read, so NULL gives a guid of zeros and a successful return.
    // The 18 bytes take the two-byte count in front of the guid, which is skipped when copying.
    std::memset(guid, 0, 16);
    if (read(column, kCVHostBinary, 18, counted)) {
        std::memcpy(guid, counted + 2, 16);
        cvGuidSwapByteOrder(guid);
    }
    return connection_->Ok();
}

bool ResultSetImpl::GetString(uint16_t column, char* buffer, uint32_t size) {
    ctx()->ClearError();
    // The size must fit the signed 16-bit length of the host item, and one byte is always needed
    // for the terminator.
    if (buffer == nullptr || size == 0 || size >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    if (const CVStmtRowColumns::Cell* cell = copiedCell(column)) {
        // A text or a NULL from the copy at once; a date's text is made by the copy's own read.
        if (cell->form == CVStmtRowColumns::kText || cell->form == CVStmtRowColumns::kNull) {
            size_t n = 0;
            if (cell->form == CVStmtRowColumns::kText) {
                // One byte is kept for the terminator: a text of 10 bytes read into a buffer of 5
                // gives 4 bytes and the terminator.
                n = std::min<size_t>(cell->length, size - 1);  // cut as a request cuts it
                std::memcpy(buffer, cell->text, n);
            }
            buffer[n] = '\0';
            servedFromCopy();
            return true;
        }
        int16_t indicator = 0;
        CVHostItem item{kCVHostText, static_cast<int16_t>(size), buffer, &indicator};
        // If the copy cannot produce the text, the code goes on to the normal read below, which
        // starts over with an emptied buffer.
        if (cvStmtRowDataFromCopy(ctx(), &rowColumns_, column, &item)) {
            if (indicator < 0)
                buffer[0] = '\0';
            return true;
        }
    }
    // The buffer is an empty string before the read, so it is terminated even when the column is
    // refused. The read's own result is ignored on purpose: it is false for NULL too, while this
    // method reports only errors.
    buffer[0] = '\0';
    int16_t indicator = 0;
    read(column, kCVHostText, static_cast<int16_t>(size), buffer, &indicator);
    if (indicator < 0)
        buffer[0] = '\0';
    return connection_->Ok();
}

bool ResultSetImpl::GetBinary(uint16_t column, uint8_t* buffer, uint32_t size) {
    ctx()->ClearError();
    if (buffer == nullptr || size >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    // size counts data bytes only, and the value is preceded by its two-byte length, so the buffer
    // needs two bytes more: a size of 16 means 18. The zeroed count makes NULL appear as a value
    // of length 0.
    std::memset(buffer, 0, 2);
    read(column, kCVHostBinary, static_cast<int16_t>(size + 2), buffer);
    return connection_->Ok();
}

uint32_t ResultSetImpl::longLength(uint16_t column, int mode) {
    // This handle is opened for the one question and closed again, and is not entered in streams_.
    // Reading with no buffer and size 0 returns the length without transferring data.
    CVPiecewiseHandle* h = cvStmtOpenLongRead(ctx(), number_, column, mode);
    if (h == nullptr)
        return 0;
    uint32_t length = cvStmtReadLong(ctx(), h, nullptr, 0, 0);
    cvStmtCloseLongRead(ctx(), h);
    return length;
}

uint32_t ResultSetImpl::GetStringLength(uint16_t column) {
    if (!schema_->Check(column))
        return 0;
    if (cvApiIsLongType(schema_->TypeOf(column)))
        return longLength(column, kCVLongText);
    char dummy[1];
    // The one-byte buffer has room for the terminator only, so any text is cut and the indicator
    // then holds its full length. A text of 11 bytes gives 11; an empty text or NULL gives 0.
    int16_t indicator = 0;
    if (!read(column, kCVHostText, 1, dummy, &indicator))
        return 0;
    return indicator > 0 ? static_cast<uint32_t>(indicator) : 0;
}

uint32_t ResultSetImpl::GetBinaryLength(uint16_t column) {
    if (!schema_->Check(column))
        return 0;
    uint8_t type = schema_->TypeOf(column);
    // The length of this type is fixed, so the row is not read.
    if (type == kCVUniqueIdentifier)
        return 16;
    if (cvApiIsLongType(type))
        return longLength(column, kCVLongBytes);
    // The two bytes take just the count in front of the value, and the length of the data comes
    // from the indicator, as in GetStringLength().
    uint8_t counted[2];
    int16_t indicator = 0;
    if (!read(column, kCVHostBinary, 2, counted, &indicator))
        return 0;
    return indicator > 0 ? static_cast<uint32_t>(indicator) : 0;
}

uint32_t ResultSetImpl::readPart(uint16_t column, CVColumnStreamTable::Kind kind, void* buffer, uint32_t size,
                                 uint32_t offset) {
    if (!schema_->Check(column))
        return 0;
    // The stream stays open between calls, so reading a long value in many parts does not open it
    // each time. It closes when the cursor moves or another kind of stream is asked for on the
    // same column.
    CVPiecewiseHandle* h = streams_.Open(column, kind);
    if (h == nullptr)
        return 0;
    return cvStmtReadLong(ctx(), h, buffer, size, offset);
}

uint32_t ResultSetImpl::ReadTextPart(uint16_t column, char* buffer, uint32_t size, uint32_t offset) {
    // A null buffer transfers nothing and only asks the stream, with size 0. A buffer of size 0 is
    // answered at once, as not even the terminator would fit.
    if (buffer == nullptr)
        return readPart(column, CVColumnStreamTable::kTextRead, nullptr, 0, offset);
    if (size == 0) {
        ctx()->ClearError();
        return 0;
    }
    buffer[0] = '\0';
    // One byte is held back, so n is at most size - 1 and the terminator stays inside the buffer.
    // A size of 100 reads up to 99 bytes.
    uint32_t n = readPart(column, CVColumnStreamTable::kTextRead, buffer, size - 1, offset);
    buffer[n] = '\0';
    return n;
}

uint32_t ResultSetImpl::ReadWideTextPart(uint16_t column, uint16_t* buffer, uint32_t size, uint32_t offset) {
    if (buffer == nullptr)
        return readPart(column, CVColumnStreamTable::kWideTextRead, nullptr, 0, offset);
    if (size == 0) {
        ctx()->ClearError();
        return 0;
    }
    buffer[0] = 0;
    // Size and result count 16-bit units, not bytes: n indexes the buffer directly to place the
    // terminator.
    uint32_t n = readPart(column, CVColumnStreamTable::kWideTextRead, buffer, size - 1, offset);
    buffer[n] = 0;
    return n;
}

uint32_t ResultSetImpl::ReadBytePart(uint16_t column, uint8_t* buffer, uint32_t size, uint32_t offset) {
    // Bytes get no terminator, so the full size is available for data.
    return readPart(column, CVColumnStreamTable::kBinaryRead, buffer, buffer == nullptr ? 0 : size, offset);
}

bool ResultSetImpl::write(uint16_t column, int16_t hostType, int16_t length, void* data, int16_t indicator) {
    if (!schema_->Check(column))
        return false;
    // A negative indicator stores NULL and the data is then not needed, as in SetNull(). The
    // column is checked first, so a wrong number never reaches the statement layer.
    CVHostItem item{hostType, length, data, &indicator};
    cvStmtPutData(ctx(), number_, column, &item);  // a query cursor takes it in update mode only
    return connection_->Ok();
}

bool ResultSetImpl::SetNull(uint16_t column) {
    return write(column, 0, 0, nullptr, -1);
}

bool ResultSetImpl::SetDefault(uint16_t column) {
    return write(column, kCVHostDefault, 0, nullptr);
}

bool ResultSetImpl::SetIntegerOfType(uint16_t column, int64_t value, int valueType) {
    int16_t hostType = 0, length = 0;
    // The type is checked before the column, so an unsupported type is the error reported if both
    // are wrong.
    if (!integerHostType(valueType, &hostType, &length)) {
        ctx()->ClearError();
        connection_->SetError(kCVErrUnsupportedType);
        return false;
    }
    uint8_t bytes[8] = {};
    narrow(valueType, value, bytes);
    return write(column, hostType, length, bytes);
}

bool ResultSetImpl::SetDateTime(uint16_t column, const CVDateParts* parts) {
    if (parts == nullptr)
        return SetNull(column);
    return write(column, kCVHostDateParts, 16, const_cast<CVDateParts*>(parts));
}

bool ResultSetImpl::SetGuid(uint16_t column, const uint8_t* guid) {
    if (guid == nullptr)
        return SetNull(column);
    uint8_t counted[18];
    cvApiCountedGuid(guid, counted);
    return write(column, kCVHostBinary, 18, counted);
}

bool ResultSetImpl::SetString(uint16_t column, const char* text, int32_t length) {
    if (text == nullptr)
        return SetNull(column);
    int16_t len = 0;
    // The text is refused rather than cut when it is too long for one item; longer values go
    // through AppendTextPart().
    if (!cvApiTextLength(text, length, &len)) {
        ctx()->ClearError();
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    return write(column, kCVHostFixedText, len, const_cast<char*>(text));
}

bool ResultSetImpl::SetBinary(uint16_t column, const uint8_t* value) {
    if (value == nullptr)
        return SetNull(column);
    int16_t len = 0;
    if (!cvApiBinaryLength(value, &len)) {
        ctx()->ClearError();
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    return write(column, kCVHostBinary, len, const_cast<uint8_t*>(value));
}

bool ResultSetImpl::appendPart(uint16_t column, CVColumnStreamTable::Kind kind, const void* data, uint32_t length) {
    ctx()->ClearError();
    // As with parameters, a null pointer is an error and not NULL; SetNull() stores a NULL.
    if (data == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    if (!schema_->Check(column))
        return false;
    // A query cursor writes the base column in update mode; outside it the engine refuses (-853).
    CVPiecewiseHandle* h = streams_.Open(column, kind);
    // The opened writer is kept for the following parts. The value is complete only when the
    // writer closes, which Update(), Insert(), a move or Close() does first, so an error in the
    // last part may show up there.
    if (h == nullptr)
        return false;
    switch (kind) {
        case CVColumnStreamTable::kTextWrite:
            return cvStmtAppendText(ctx(), h, static_cast<const char*>(data), length);
        case CVColumnStreamTable::kWideTextWrite:
            return cvStmtAppendWideText(ctx(), h, static_cast<const uint16_t*>(data), length);
        default:
            return cvStmtAppendBytes(ctx(), h, static_cast<const uint8_t*>(data), length);
    }
}

bool ResultSetImpl::AppendTextPart(uint16_t column, const char* text, uint32_t length) {
    return appendPart(column, CVColumnStreamTable::kTextWrite, text, length);
}

bool ResultSetImpl::AppendWideTextPart(uint16_t column, const uint16_t* text, uint32_t length) {
    return appendPart(column, CVColumnStreamTable::kWideTextWrite, text, length);
}

bool ResultSetImpl::AppendBytePart(uint16_t column, const uint8_t* bytes, uint32_t length) {
    return appendPart(column, CVColumnStreamTable::kBinaryWrite, bytes, length);
}

CVTableSchema* ResultSetImpl::GetTableSchema() {
    ctx()->ClearError();
    // A query cursor has no single table to describe. It gets a null pointer without an error.
    if (!table_)
        return nullptr;
    return cvApiMakeTableSchema(connection_, tableName_.c_str());
}

uint16_t ResultSetImpl::byName(const char* name) {
    ctx()->ClearError();
    if (name == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return 0;
    }
    // One remembered name per column, at the column's position. The resize matters on the first
    // call only, when it makes the empty entries that the loop skips.
    nameCache_.resize(schema_->GetColumnCount());
    for (size_t i = 0; i < nameCache_.size(); ++i)
        if (!nameCache_[i].empty() && strcasecmp(nameCache_[i].c_str(), name) == 0)
            return static_cast<uint16_t>(i + 1);
    ++engineLookups;
    uint16_t n = cvStmtColumnNumber(ctx(), number_, name);
    // The name is remembered as the caller wrote it and compared without regard to case: once
    // "Total" is resolved to column 3, "TOTAL" is answered from the cache. Another name that leads
    // to the same column replaces the first. A name not found is not remembered, so it asks the
    // engine each time.
    if (n != 0)
        nameCache_[n - 1] = name;
    return n;  // 0: the numbered operation reports -143 with 0
}
