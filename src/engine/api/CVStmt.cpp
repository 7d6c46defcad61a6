#include "engine/api/CVStmt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/api/CVStmtInternal.h"
#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVBulkDelete.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueOptions.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVPlanText.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/CVUpdatableQuery.h"

using cvstmt::clampLength;
using cvstmt::CVColumnNames;
using cvstmt::dateTimeTextToHost;
using cvstmt::describeStatement;
using cvstmt::hostToValue;
using cvstmt::integerToHost;
using cvstmt::selectItemName;
using cvstmt::selectItemNames;
using cvstmt::setIndicator;
using cvstmt::textToHost;
using cvstmt::valueToHost;

namespace {

constexpr uint16_t kMaxStatementNumber = 32767;

// Last number issued; engine mutex held.
uint16_t& lastNumber() {
    static uint16_t last = 0;
    return last;
}

// One request on ctx: engine entered, the connection checked, the statement ended afterwards.
template <typename F>
void request(CVContext* ctx, F f) {
    cvEngineEnter(ctx);
    if (cvCheckConnection()) {
        f();
        if (cvCurrentDatabase() != nullptr)
            cvEndStatement();
    }
    cvEngineLeave();
}

CVStatementListEntry* walkForNumber(uint16_t number) {
    CVEngineGlobals& g = cvEngineGlobals();
    for (CVStatementListEntry* e = g.statementList; e != nullptr; e = e->next)
        if (e->number == number) {
            g.lastFoundStatement = e;
            return e;
        }
    return nullptr;
}

// A result set asks for its statement by number on every call: the entry found last answers first.
inline CVStatementListEntry* findNumber(uint16_t number) {
    CVStatementListEntry* last = cvEngineGlobals().lastFoundStatement;
    return last != nullptr && last->number == number ? last : walkForNumber(number);
}

// Unlinks the entry that *link points at and hands it to the caller.
std::unique_ptr<CVStatementListEntry> unlinkEntry(CVStatementListEntry** link) {
    std::unique_ptr<CVStatementListEntry> entry(*link);
    if (cvEngineGlobals().lastFoundStatement == entry.get())
        cvEngineGlobals().lastFoundStatement = nullptr;
    *link = entry->next;
    entry->next = nullptr;
    return entry;
}

// Drops the entry's statement, then frees both.
void freeEntry(std::unique_ptr<CVStatementListEntry> entry) {
    if (entry->statement != nullptr) {
        if (CVStatementDropFn drop = cvEngineGlobals().statementDrop; drop != nullptr)
            drop(entry->statement.get());
        else
            cvStatementDrop(entry->statement.get());
    }
}

bool isNull(CVExprNode* node) {
    return node == nullptr || (node->flags & kCVNodeNull) != 0;
}

void bindValue(CVStatement* st, CVExprNode* node, CVValue* v) {
    v->Set(st->tempTableId, node->ValueAddress(st), node->type, node->length);
}

// Select item n of the statement's current row into a host item: null gives indicator -1 (-181 without one).
// Select item n (from 1) of the statement's result, or null when the result has fewer; one walk of the
// list serves both the column check and the read.

void selectNodeToHost(CVStatement* st, CVExprNode* node, const CVHostItem* item) {
    if (node == nullptr)
        return;
    uint8_t* const address = isNull(node) ? nullptr : node->ValueAddress(st);
    if (address == nullptr) {
        if (item->indicator == nullptr)
            cvSetError(kCVErrNullWithoutIndicator);
        else
            *item->indicator = -1;
        return;
    }
    if ((item->type & ~1) == kCVHostNone) {
        setIndicator(item, 0);  // the null test alone: no value to move
        return;
    }
    CVValue v;
    v.Set(st->tempTableId, address, node->type, node->length);
    valueToHost(v, item);
}

void selectItemToHost(CVStatement* st, uint16_t n, const CVHostItem* item) {
    selectNodeToHost(st, cvStatementSelectItem(st, n), item);
}

// Host item into host variable n of a prepared statement: a negative indicator marks it null.
void bindParameter(CVStatement* st, uint16_t n, const CVHostItem* item) {
    if (item->indicator != nullptr && *item->indicator < 0) {
        cvStatementSetParameterNull(st, n);
        return;
    }
    CVHostVariable* variable = cvStatementParameter(st, n);
    if (variable == nullptr)
        return;
    CVExprNode* bound = variable->bound;
    uint8_t* address = bound != nullptr ? bound->ValueAddress(st) : nullptr;
    if (address == nullptr)
        return;  // the variable feeds no value: nothing to store
    CVValue v;
    v.Set(st->tempTableId, address, bound->type, bound->length);  // bindValue, the address already in hand
    hostToValue(item, &v);
    if (cvSavedErrorCode() >= 0) {
        variable->flags &= static_cast<uint8_t>(~kCVNodeNull);
        bound->flags &= static_cast<uint8_t>(~kCVNodeNull);
    }
}

// f(n, item) for the used items of an area (n counting from 1), in order until an error is pending; nothing
// for a null area.
template <typename Area, typename F>
void forEachUsedItem(Area* area, F f) {
    if (area == nullptr)
        return;
    const size_t used = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(area->used, 0)), area->items.size());
    for (size_t i = 0; i < used && cvSavedErrorCode() >= 0; ++i)
        f(static_cast<uint16_t>(i + 1), &area->items[i]);
}

// The used items of an input area into host variables 1, 2, ... until an error is pending.
void bindInputs(CVStatement* st, const CVDescriptorArea* inputs) {
    forEachUsedItem(inputs, [&](uint16_t n, const CVHostItem* item) { bindParameter(st, n, item); });
}

// The row's select items into the output area's used items.
void selectItemsToArea(CVStatement* st, CVDescriptorArea* outputs) {
    if (outputs == nullptr)
        return;  // a fetch that reads its columns one by one afterwards: the list is not walked per row
    const uint16_t count = cvStatementSelectItemCount(st);
    forEachUsedItem(outputs, [&](uint16_t n, CVHostItem* item) {
        if (n <= count)
            selectItemToHost(st, n, item);
    });
}

// One open table cursor; engine-wide list, mutex held.
struct TableCursor {
    uint16_t number = 0;
    uint8_t connectionSlot = kCVNoConnectionSlot;
    bool keyed = true;
    TableCursor* next = nullptr;
    CVTableDescriptor* table = nullptr;
    std::unique_ptr<CVTableCursorSource> source;
    CVCursor cursor;
    std::vector<uint8_t> defaults;  // 1: the column takes its default at the next insert

    uint8_t& State() { return cursor.state[cvLeafStateAt() + kCVLeafState]; }
    CVRowBuffer* Row() { return source->Row(&cursor); }
    CVTableScan* Scan() { return source->Scan(&cursor); }
};

TableCursor*& tableCursors() {
    static TableCursor* head = nullptr;
    return head;
}

TableCursor* findTable(uint16_t number) {
    for (TableCursor* t = tableCursors(); t != nullptr; t = t->next)
        if (t->number == number)
            return t;
    return nullptr;
}

void freeTableCursor(TableCursor* t) {
    for (TableCursor** p = &tableCursors(); *p != nullptr; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            break;
        }
    if (t->source->Scan(&t->cursor) != nullptr)
        cvRowSourceClose(t->source.get(), &t->cursor);
    delete t;
}

bool columnInRange(TableCursor* t, uint16_t column) {
    if (column >= 1 && column <= t->table->ColumnCount())
        return true;
    cvSetErrorFmt(kCVErrColumnNotFound, "d", static_cast<int>(column));
    return false;
}

void tableFetch(TableCursor* t, int kind, int32_t offset) {
    CVTableCursorSource* source = t->source.get();
    if (kind == 3 || kind == 4) {
        cvRowSourceReset(source, &t->cursor, kind == 3 ? 1 : -1);
        return;
    }
    int direction = offset < 0 ? -1 : 1;
    int32_t steps = offset < 0 ? -offset : offset;
    if (kind == 1) {  // absolute: from the start (or the end for a negative offset)
        cvRowSourceReset(source, &t->cursor, direction);
    } else if (steps == 0) {
        if (t->State() != kCVOnRow)
            cvSetError(kCVSqlNoRow);
        return;
    }
    int state = t->State();
    for (int32_t i = 0; i < steps; ++i) {
        state = source->Fetch(&t->cursor, direction);
        if (state != kCVOnRow)
            break;
    }
    if (state != kCVOnRow && cvSavedErrorCode() >= 0)
        cvSetError(kCVSqlNoRow);
}

void tableColumnToHost(TableCursor* t, uint16_t column, const CVHostItem* item) {
    if (!columnInRange(t, column))
        return;
    if (t->State() != kCVOnRow)
        return cvSetError(kCVErrNoCurrentRow);
    CVRowBuffer* row = t->Row();
    uint16_t c = static_cast<uint16_t>(column - 1);
    if (row->IsNull(c)) {
        if (item->indicator == nullptr)
            cvSetError(kCVErrNullWithoutIndicator);
        else
            *item->indicator = -1;
        return;
    }
    const CVColumnDescriptor& col = t->table->columns[c];
    CVValue v;
    v.Set(0xFFFE, row->ColumnData(c), col.DataType(), col.size, &t->table);
    valueToHost(v, item);
}

// A host item into column c of a row buffer, a table cursor's or the one behind a query cursor's current row
// in update mode: host type 0 leaves the column (a negative indicator still makes it null), 704 leaves it as
// it is, null state included; 706 gives it its default; a negative indicator makes it null (-195 when it
// cannot be); any other item sets it not null and is converted into it, long forms included.
void hostToRowColumn(CVRowBuffer* row, uint16_t c, const CVHostItem* item) {
    const int host = item->type & ~1;
    const bool null = item->indicator != nullptr && *item->indicator < 0;
    if ((host == 0 && !null) || host == kCVHostKeepValue)
        return;
    if (host == kCVHostDefault) {
        row->ApplyColumnDefault(c, 0);
        return;
    }
    if (null) {
        row->SetNullChecked(c, true);
        return;
    }
    const CVTableDescriptor* table = row->Table();
    const CVColumnDescriptor& col = table->columns[c];
    row->SetNull(c, false);
    CVValue v;
    v.Set(0xFFFE, row->ColumnData(c), col.DataType(), col.size, &table);
    hostToValue(item, &v);
}

void hostToTableColumn(TableCursor* t, uint16_t column, const CVHostItem* item) {
    if (!columnInRange(t, column))
        return;
    const auto c = static_cast<uint16_t>(column - 1);
    t->defaults[c] = 0;
    hostToRowColumn(t->Row(), c, item);
}

// Column i of the table cursor's current row into item i of the output area's used items.
void tableRowToArea(TableCursor* t, CVDescriptorArea* outputs) {
    if (t->State() != kCVOnRow)
        return;
    forEachUsedItem(outputs, [&](uint16_t n, CVHostItem* item) {
        if (n <= t->table->ColumnCount())
            tableColumnToHost(t, n, item);
    });
}

// The used items of an input area into columns 1, 2, ... of the table cursor's row buffer.
void areaToTableRow(TableCursor* t, const CVDescriptorArea* inputs) {
    forEachUsedItem(inputs, [&](uint16_t n, const CVHostItem* item) { hostToTableColumn(t, n, item); });
}

}  // namespace

CVStatementListEntry* cvStatementListFind(CVStatement* statement) {
    for (CVStatementListEntry* e = cvEngineGlobals().statementList; e != nullptr; e = e->next)
        if (e->statement.get() == statement)
            return e;
    return nullptr;
}

std::unique_ptr<CVStatementListEntry> cvStatementListRemove(CVStatementListEntry* entry) {
    for (CVStatementListEntry** p = &cvEngineGlobals().statementList; *p != nullptr; p = &(*p)->next)
        if (*p == entry)
            return unlinkEntry(p);
    return nullptr;
}

void cvDropConnectionStatements(uint8_t slot, bool keepOpen) {
    CVStatementListEntry** p = &cvEngineGlobals().statementList;
    while (*p != nullptr) {
        CVStatementListEntry* e = *p;
        if (e->connectionSlot != slot || (keepOpen && e->statement != nullptr && e->statement->cursor != nullptr)) {
            p = &e->next;
            continue;
        }
        freeEntry(unlinkEntry(p));
    }
}

uint16_t cvStmtNextStatementNumber() {
    uint16_t& last = lastNumber();
    for (int tries = 0; tries < kMaxStatementNumber; ++tries) {
        last = static_cast<uint16_t>(last >= kMaxStatementNumber ? 1 : last + 1);
        if (findNumber(last) == nullptr && findTable(last) == nullptr)
            return last;
    }
    return 0;
}

void cvStmtSetLastStatementNumber(uint16_t number) {
    lastNumber() = number;
}

bool cvStmtConnect(CVContext* ctx, const char* connectionString) {
    return cvConnect(ctx, connectionString, nullptr, nullptr, nullptr) != kCVNoConnectionSlot && ctx->sqlcode >= 0;
}

bool cvStmtCreateDatabase(CVContext* ctx, const char* connectionString, const char* creationParameters) {
    bool created = false;
    return cvCreateDatabase(ctx, connectionString, creationParameters, &created) && ctx->sqlcode >= 0;
}

void cvStmtDisconnect(CVContext* ctx) {
    cvEngineEnter(ctx);
    uint8_t slot = kCVNoConnectionSlot;
    if (cvConnectionSlotOf(ctx, nullptr, &slot)) {
        cvDropConnectionStatements(slot, false);
        for (TableCursor* t = tableCursors(); t != nullptr;) {
            TableCursor* next = t->next;
            if (t->connectionSlot == slot)
                freeTableCursor(t);
            t = next;
        }
        cvDisconnect(ctx, slot);
    }
    cvEngineLeave();
}

void cvStmtCommit(CVContext* ctx) {
    request(ctx, [] { cvCommit(); });
}

void cvStmtRollback(CVContext* ctx) {
    request(ctx, [] { cvRollback(); });
}

bool cvStmtTransactionHasChanges(CVContext* ctx) {
    // A question about the state, not a request: the error of the caller's last call stays readable.
    CVError kept;
    kept.CopyFromContext(ctx);
    bool changes = false;
    cvEngineEnter(ctx);
    if (const CVTransactionEntry* tx = cvCurrentTransactionEntry())
        changes = !tx->log.empty();
    cvEngineLeave();
    kept.CopyToContext(ctx);
    return changes;
}

void cvStmtPrepare(CVContext* ctx, uint16_t* number, const char* text, int compileOption, CVDescriptorArea* area,
                   int describeFlags) {
    request(ctx, [&] {
        if (number == nullptr) {
            cvSetError(kCVErrNotPlain);
            return;
        }
        int mode;
        if (compileOption == kCVStmtCompilePrepared)
            mode = kCVCompileNormal;
        else if (compileOption == kCVStmtCompileCatalog || compileOption == 0)
            mode = kCVCompileForUpdate;
        else {
            cvSetError(kCVErrNotAvailable);
            return;
        }
        uint16_t n = cvStmtNextStatementNumber();
        if (n == 0) {
            cvSetError(kCVErrResourceLimit);
            return;
        }
        std::unique_ptr<CVStatementListEntry> entry(new (std::nothrow) CVStatementListEntry);
        std::unique_ptr<CVStatement> statement(new (std::nothrow) CVStatement);
        if (entry == nullptr || statement == nullptr) {
            cvSetError(kCVErrOutOfMemory);
            return;
        }
        if (!cvStatementCompile(statement.get(), ctx, text, mode))
            return;
        CVStatement* compiled = statement.get();
        entry->statement = std::move(statement);
        entry->connectionSlot = ctx->ConnectionSlot();
        entry->number = n;
        entry->next = cvEngineGlobals().statementList;
        cvEngineGlobals().statementList = entry.release();  // the list owns it from here
        *number = n;
        if (area != nullptr)
            describeStatement(compiled, area, describeFlags);
    });
}

void cvStmtDrop(CVContext* ctx, uint16_t* number) {
    cvEngineEnter(ctx);
    if (number == nullptr)
        cvSetError(kCVErrNotPlain);
    else if (CVStatementListEntry* e = findNumber(*number); e == nullptr)
        cvSetError(kCVErrNoPreparedStatement);
    else {
        freeEntry(cvStatementListRemove(e));
    }
    cvEngineLeave();
}

void cvStmtExecute(CVContext* ctx, uint16_t* number, const CVDescriptorArea* inputs) {
    request(ctx, [&] {
        if (number == nullptr)
            return cvSetError(kCVErrNotPlain);
        CVStatementListEntry* e = findNumber(*number);
        if (e == nullptr)
            return cvSetError(kCVErrNoPreparedStatement);
        bindInputs(e->statement.get(), inputs);
        if (cvSavedErrorCode() >= 0)
            cvStatementExecute(e->statement.get());
    });
}

void cvStmtExecuteImmediate(CVContext* ctx, const char* text, const CVDescriptorArea* inputs,
                            CVDescriptorArea* outputs) {
    request(ctx, [&] {
        CVStatement statement;
        if (!cvStatementCompileDefault(&statement, ctx, text))
            return;
        bindInputs(&statement, inputs);
        if (cvSavedErrorCode() < 0) {
            // nothing runs with a half-bound statement
        } else if (statement.kind == kCVStmtQuery) {
            if (CVCursor* cursor = cvStatementOpenCursor(&statement); cursor != nullptr) {
                if (cvCursorFetch(cursor, false, 1) != nullptr)
                    selectItemsToArea(&statement, outputs);
                cvStatementCloseCursor(&statement);
            }
        } else {
            cvStatementExecute(&statement);
        }
        cvStatementDrop(&statement);
    });
}

void cvStmtOpen(CVContext* ctx, uint16_t number, const CVDescriptorArea* inputs) {
    request(ctx, [&] {
        CVStatementListEntry* e = findNumber(number);
        if (e == nullptr)
            return cvSetError(kCVErrNoPreparedStatement);
        if (e->statement->kind != kCVStmtQuery)
            return cvSetError(kCVWarnWrongKind);
        e->updateMode = 0;
        bindInputs(e->statement.get(), inputs);
        if (cvSavedErrorCode() >= 0)
            cvStatementOpenCursor(e->statement.get());
    });
}

void cvStmtClose(CVContext* ctx, uint16_t number) {
    request(ctx, [&] {
        if (TableCursor* t = findTable(number); t != nullptr)
            return freeTableCursor(t);
        CVStatementListEntry* e = findNumber(number);
        if (e == nullptr)
            return cvSetError(kCVErrNoStatement);
        if (e->statement->cursor == nullptr)
            return cvSetError(kCVErrNoCursor);
        e->updateMode = 0;
        cvStatementCloseCursor(e->statement.get());
    });
}

namespace {

// Moves a statement's open cursor; true when it stands on a row (warning 100 when a move finds none).
bool statementFetch(CVStatement* st, int kind, int32_t offset) {
    if (kind == 3) {
        cvStatementBeforeFirst(st);
        return false;
    }
    if (kind == 4) {
        cvStatementAfterLast(st);
        return false;
    }
    // An absolute move counts from its end of the result, whatever the cursor stands on now.
    if (kind == 1 && offset > 0)
        cvStatementBeforeFirst(st);
    else if (kind == 1 && offset < 0)
        cvStatementAfterLast(st);
    if (cvSavedErrorCode() < 0)
        return false;
    if (cvCursorFetch(static_cast<CVCursor*>(st->cursor), false, offset) == nullptr) {
        if (cvSavedErrorCode() >= 0)
            cvSetError(kCVSqlNoRow);
        return false;
    }
    return true;
}

}  // namespace

namespace {

// cvStmtFetch's work inside its request.
void cvStmtFetchInRequest(uint16_t number, int kind, int32_t offset, CVDescriptorArea* outputs = nullptr) {
    if (TableCursor* t = findTable(number); t != nullptr) {
        tableFetch(t, kind, offset);
        if (cvSavedErrorCode() == 0)
            tableRowToArea(t, outputs);
        return;
    }
    CVStatementListEntry* e = findNumber(number);
    if (e == nullptr)
        return cvSetError(kCVErrNoStatement);
    CVStatement* st = e->statement.get();
    if (st->cursor == nullptr)
        return cvSetError(kCVErrNoCursor);
    if (statementFetch(st, kind, offset))
        selectItemsToArea(st, outputs);
}

}  // namespace

void cvStmtFetch(CVContext* ctx, uint16_t number, int kind, int32_t offset, CVDescriptorArea* outputs) {
    request(ctx, [&] { cvStmtFetchInRequest(number, kind, offset, outputs); });
}

namespace {

// True when st's open cursor stands on a row; else -197: off a row the select list still holds the values of the
// last row fetched (or none at all), which are no answer. The cursor's own mark of its last move decides, not the
// plan's state now: a row that another connection deleted or changed after the fetch is still the current row,
// read with the values it was fetched with, as a list read on one thread while another deletes one of its rows.
bool statementOnRow(CVStatement* st) {
    const auto* cursor = static_cast<const CVCursor*>(st->cursor);
    if (st->rootPlan != nullptr && cursor != nullptr && !(cursor->flags & kCVCursorNoRow))
        return true;
    cvSetError(kCVErrNoCurrentRow);
    return false;
}

// cvStmtGetData's work inside its request.
void getDataInRequest(uint16_t number, uint16_t column, CVHostItem* item) {
    if (TableCursor* t = findTable(number); t != nullptr)
        tableColumnToHost(t, column, item);
    else if (CVStatementListEntry* e = findNumber(number); e == nullptr)
        cvSetError(kCVErrNoStatement);
    else if (CVStatement* st = e->statement.get(); st->cursor == nullptr)
        cvSetError(kCVErrNoCursor);
    else if (CVListItem* listed = cvStatementSelectListItem(st, column); listed == nullptr)
        cvSetErrorFmt(kCVErrColumnNotFound, "d", static_cast<int>(column));
    else if (statementOnRow(st))
        selectNodeToHost(st, listed->first, item);
}

// The widest select list whose null tests a move copies after a null test by a request (see narrowInPlace).
constexpr size_t kCopiedAtMoveColumns = 8;

// The select-list nodes of st's open cursor into *columns, in one walk of the list.
void learnRowColumns(CVStatement* st, CVStmtRowColumns* columns) {
    columns->nodes.clear();
    bool inPlace = true;
    for (CVListItem* listed = cvStatementSelectList(st); listed != nullptr; listed = listed->Next()) {
        columns->nodes.push_back(listed->first);
        inPlace = inPlace && listed->first != nullptr && cvIsRowColumn(st, listed->first);
    }
    columns->narrowInPlace = inPlace && columns->nodes.size() <= kCopiedAtMoveColumns;
    columns->cells.assign(columns->nodes.size(), CVStmtRowColumns::Cell{});
    columns->dateTexts.clear();
    columns->rows = 0;
    columns->copied = 0;
    columns->statement = st;
    columns->opening = st->openings;
}

// Columns copied by one read, from the one it reads: a screen's row of short values in one request.
constexpr size_t kCopiedRun = 32;

// Every whole number of smaller magnitude a double holds exactly.
constexpr int64_t kExactDoubleInteger = int64_t{1} << 53;

// Copies the values of columns first.. (from 0) of st's current row into columns' cells, as selectNodeToHost would
// read them; a value any other way stays to be read by a request.
void copyRowCells(CVStatement* st, CVStmtRowColumns* columns, size_t first) {
    const uint64_t entries = cvEngineEntries();
    if (columns->copied != entries) {
        if (++columns->rows == 0)
            ++columns->rows;  // 0 marks a cell never copied
        columns->copied = entries;
        columns->served = 0;
        // Read here, under the engine's lock: the copy's dates are written in the formats of this moment.
        const CVValueOptions& options = cvValueOptions();
        if (columns->formatsSeen == 0 || columns->dateFormat != options.dateFormat ||
            columns->timeFormat != options.timeFormat || columns->timestampFormat != options.timestampFormat) {
            columns->dateFormat = options.dateFormat;
            columns->timeFormat = options.timeFormat;
            columns->timestampFormat = options.timestampFormat;
            if (++columns->formatsSeen == 0)
                ++columns->formatsSeen;
        }
    }
    // Values copied into a copy of the null tests too: the next move copies the values again.
    columns->nullsOnly = false;
    const uint32_t row = columns->rows;
    const size_t end = std::min(columns->nodes.size(), first + kCopiedRun);
    CVLeafRowReader reader;
    for (size_t c = first; c < end; ++c) {
        CVStmtRowColumns::Cell& cell = columns->cells[c];
        if (cell.row == row && cell.form != CVStmtRowColumns::kPresent)
            continue;
        cell.row = row;
        cell.form = CVStmtRowColumns::kNotCopied;
        // Only a column read in place from a table's row: reading it posts nothing and changes nothing.
        CVExprNode* node = columns->nodes[c];
        if (node == nullptr || !reader.IsRowColumn(st, node))
            continue;
        auto* ref = static_cast<CVColumnRef*>(node);
        reader.Look(st, ref->source);
        // As its ValueAddress: a leaf without a row, or a column past its table's, has no value.
        if (isNull(node) || ref->column >= reader.columnCount) {
            cell.form = CVStmtRowColumns::kNull;
            continue;
        }
        uint8_t* data = reader.row->ColumnData(ref->column);
        const unsigned type = node->type & kCVTypeMask;
        cell.form = CVStmtRowColumns::kOtherValue;
        // Texts first: most columns of a screen's rows are.
        if (type == kCVVarchar) {
            // Where the row holds them: the row stays as it is while the copy is valid (no request since).
            cell.text = reinterpret_cast<const char*>(cvCountedBytes(data));
            cell.length = cvCountedLength(data);
            cell.form = CVStmtRowColumns::kText;
        } else if (type == kCVNumeric && cvNumericSizePrecision(node->length) != 0) {
            // CVValue::GetDouble's exact step, or the request's conversion.
            double d = 0;
            if (cvNumericToDoubleDirect(cvNumericLoad(data), static_cast<int>(cvNumericSizeScale(node->length)), &d)) {
                cell.number = d;
                cell.form = CVStmtRowColumns::kNumber;
                // Without places the value is a whole number, and below 2^53 its double is that number exactly.
                cell.integral = cvNumericSizeScale(node->length) == 0 && std::fabs(d) < kExactDoubleInteger;
                cell.integer = cell.integral ? static_cast<int64_t>(d) : 0;
            }
        } else if (type == kCVDouble) {
            std::memcpy(&cell.number, data, sizeof cell.number);
            cell.form = CVStmtRowColumns::kNumber;
            cell.integral = false;
        } else if (cvIntegerValueType(static_cast<uint8_t>(type))) {
            const uint64_t bits = cvIntegerValueBits(data, static_cast<uint8_t>(type));
            if (type != kCVUnsignedBigint || bits <= static_cast<uint64_t>(INT64_MAX)) {
                cell.integer = static_cast<int64_t>(bits);
                cell.integral = cell.integer > -kExactDoubleInteger && cell.integer < kExactDoubleInteger;
                cell.number = cell.integral ? static_cast<double>(cell.integer) : 0;
                cell.form = CVStmtRowColumns::kInteger;
            }
        } else if (type == kCVDate || type == kCVTime || type == kCVTimestampType) {
            // The stored value: its text is made only where it is read as text.
            static_assert(sizeof cell.stamp == sizeof(CVTimestamp));
            std::memcpy(cell.stamp, data, sizeof cell.stamp);
            cell.dateType = static_cast<uint8_t>(type);
            cell.form = CVStmtRowColumns::kDateTime;
        }
    }
}

// The null tests of st's current row into columns' cells (every column read in place, see narrowInPlace): a
// NULL where copyRowCells would copy one, any other value kPresent.
void copyRowNullTests(CVStatement* st, CVStmtRowColumns* columns) {
    if (++columns->rows == 0)
        ++columns->rows;
    columns->copied = cvEngineEntries();
    columns->served = 0;
    columns->nullsOnly = true;
    const uint32_t row = columns->rows;
    CVLeafRowReader reader;
    for (size_t c = 0; c < columns->nodes.size(); ++c) {
        CVStmtRowColumns::Cell& cell = columns->cells[c];
        auto* ref = static_cast<CVColumnRef*>(columns->nodes[c]);
        reader.Look(st, ref->source);
        cell.row = row;
        cell.form = isNull(ref) || ref->column >= reader.columnCount ? CVStmtRowColumns::kNull
                                                                      : CVStmtRowColumns::kPresent;
    }
}

}  // namespace

bool cvStmtRowDataFromCopy(CVContext* ctx, CVStmtRowColumns* columns, uint16_t column, CVHostItem* item) {
    if (columns->copied != cvEngineEntries() || column < 1 || column > columns->cells.size())
        return false;
    const CVStmtRowColumns::Cell& cell = columns->cells[column - 1];
    if (cell.row != columns->rows)
        return false;
    const int host = item->type & ~1;
    switch (cell.form) {
        case CVStmtRowColumns::kNotCopied:
            return false;
        case CVStmtRowColumns::kNull:
            if (item->indicator == nullptr)
                return false;  // the request posts the error
            *item->indicator = -1;
            break;
        case CVStmtRowColumns::kNumber:
        case CVStmtRowColumns::kInteger: {
            const bool exactDouble = cell.form == CVStmtRowColumns::kNumber || cell.integral;
            const bool exactInteger = cell.form == CVStmtRowColumns::kInteger || cell.integral;
            if (host == kCVHostNone) {
                setIndicator(item, 0);
            } else if (host == kCVHostDouble && exactDouble) {
                setIndicator(item, 0);
                *static_cast<double*>(item->data) = cell.number;
            } else if (!exactInteger || !integerToHost(cell.integer, host, item->data)) {
                return false;
            } else {
                setIndicator(item, 0);
            }
            break;
        }
        case CVStmtRowColumns::kText:
            if (host == kCVHostNone) {
                setIndicator(item, 0);
            } else if (host == kCVHostText) {
                textToHost(cell.text, cell.length, item);
            } else {
                return false;
            }
            break;
        case CVStmtRowColumns::kDateTime:
            if (host == kCVHostNone) {
                setIndicator(item, 0);
            } else if (host == kCVHostText) {
                dateTimeTextToHost(*columns, column - 1u, item);
            } else {
                return false;
            }
            break;
        case CVStmtRowColumns::kOtherValue:
        case CVStmtRowColumns::kPresent:
            if (host != kCVHostNone)
                return false;
            setIndicator(item, 0);
            break;
    }
    ctx->ClearError();  // what the request's entry would have left
    ++columns->served;
    return true;
}

void cvStmtGetData(CVContext* ctx, uint16_t number, uint16_t column, CVHostItem* item) {
    // A read of the current row changes none, so it has no statement to end.
    cvEngineEnter(ctx);
    if (cvCheckConnection())
        getDataInRequest(number, column, item);
    cvEngineLeave();
}

void cvStmtGetRowData(CVContext* ctx, uint16_t number, CVStmtRowColumns* columns, uint16_t column,
                      CVHostItem* item) {
    cvEngineEnter(ctx);
    if (cvCheckConnection()) {
        // The statement is still found by its number: what was learnt is used only for the same statement in
        // the same opening of its cursor. A table cursor's number is never a statement's.
        CVStatementListEntry* e = findNumber(number);
        CVStatement* st = e != nullptr ? e->statement.get() : nullptr;
        if (st != nullptr && st->cursor != nullptr &&
            (columns->statement != st || columns->opening != st->openings))
            learnRowColumns(st, columns);
        if (st != nullptr && st->cursor != nullptr && column >= 1 && column <= columns->nodes.size()) {
            if (!statementOnRow(st)) {
                cvEngineLeave();
                return;
            }
            // This request enters the engine once and changes nothing: a copy valid before it stays valid.
            const uint64_t entries = cvEngineEntries();
            if (columns->copied == entries - 1)
                columns->copied = entries;
            if (columns->seen == entries - 1 || columns->copied == entries || columns->served != 0)
                copyRowCells(st, columns, column - 1);
            columns->seen = entries;
            columns->nullTestRead = (item->type & ~1) == kCVHostNone;
            selectNodeToHost(st, columns->nodes[column - 1], item);
        } else {
            getDataInRequest(number, column, item);
        }
    }
    cvEngineLeave();
}

void cvStmtFetchRow(CVContext* ctx, uint16_t number, int kind, int32_t offset, CVStmtRowColumns* columns) {
    request(ctx, [&] {
        CVStatementListEntry* e = findTable(number) == nullptr ? findNumber(number) : nullptr;
        CVStatement* st = e != nullptr ? e->statement.get() : nullptr;
        if (st == nullptr || st->cursor == nullptr) {
            cvStmtFetchInRequest(number, kind, offset);
            return;
        }
        // The row before answered reads from its copy: this one is copied in the move's own request. So is the
        // first row of an execution where the last row of the one before did (a finder's one row read whole
        // each call), its columns learnt again for this opening of the cursor.
        // Where the row before was tested for NULL alone (by the request just before this one, or from a copy of
        // its null tests), and every column is read in place, this row's null tests are copied: they cost little
        // beside the request of the next test.
        if (!statementFetch(st, kind, offset) || columns->statement != st)
            return;
        bool nullTests = columns->nullsOnly;
        if (columns->served == 0) {
            // A null test by the request just before this one (its entry the one before this one's).
            if (!columns->narrowInPlace || !columns->nullTestRead || columns->seen != cvEngineEntries() - 1)
                return;
            nullTests = true;
        }
        if (columns->opening != st->openings)
            learnRowColumns(st, columns);
        if (nullTests && columns->narrowInPlace)
            copyRowNullTests(st, columns);
        else if (!nullTests)
            copyRowCells(st, columns, 0);
    });
}

namespace {
void bindUpdateColumn(CVStatement* st, uint16_t column, const CVHostItem* item);
}  // namespace

void cvStmtPutData(CVContext* ctx, uint16_t number, uint16_t parameter, const CVHostItem* item) {
    cvEngineEnter(ctx);
    if (cvCheckConnection()) {
        TableCursor* t = findTable(number);
        CVStatementListEntry* e = t == nullptr ? findNumber(number) : nullptr;
        if (e != nullptr && e->updateMode == 0) {
            // A host variable's value changes no row: binding one, once per parameter of every execution,
            // has no statement to end.
            bindParameter(e->statement.get(), parameter, item);
        } else {
            if (t != nullptr)
                hostToTableColumn(t, parameter, item);
            else if (e == nullptr)
                cvSetError(kCVErrNoStatement);
            else if (e->statement->cursor == nullptr)
                cvSetError(kCVErrNoCursor);
            else
                bindUpdateColumn(e->statement.get(), parameter, item);
            if (cvCurrentDatabase() != nullptr)
                cvEndStatement();
        }
    }
    cvEngineLeave();
}

uint16_t cvStmtColumnNumber(CVContext* ctx, uint16_t number, const char* name) {
    uint16_t found = 0;
    request(ctx, [&] {
        if (TableCursor* t = findTable(number); t != nullptr) {
            for (uint16_t c = 0; c < t->table->ColumnCount() && found == 0; ++c)
                if (strcasecmp(t->table->columns[c].name.c_str(), name) == 0)
                    found = static_cast<uint16_t>(c + 1);
            if (found == 0)
                cvSetErrorFmt(kCVErrColumnNotFound, "s", name);
            return;
        }
        CVStatementListEntry* e = findNumber(number);
        if (e == nullptr)
            return cvSetError(kCVErrNoStatement);
        uint16_t count = cvStatementSelectItemCount(e->statement.get());
        for (uint16_t c = 1; c <= count && found == 0; ++c) {
            char itemName[31];
            selectItemName(e->statement.get(), c, itemName);
            if (strcasecmp(itemName, name) == 0)
                found = c;
        }
        if (found == 0)
            cvSetErrorFmt(kCVErrColumnNotFound, "s", name);
    });
    return found;
}

void cvStmtOpenTable(CVContext* ctx, const char* table, const char* index, uint16_t* number) {
    request(ctx, [&] {
        if (number == nullptr || table == nullptr)
            return cvSetError(kCVErrNotPlain);
        CVDatabase* db = cvCurrentDatabase();
        uint8_t scanKind = 0;
        uint16_t handle = cvFindTableByName(db, table, std::strlen(table), &scanKind);
        CVTableDescriptor* descriptor = handle != kCVNoTable ? cvLookupTable(db, handle) : nullptr;
        if (descriptor == nullptr)
            return cvSetErrorText(kCVErrUnknownTable, table);
        uint16_t indexNumber = 0;
        bool keyed = true;
        uint8_t kind = kCVScanIndex;
        if (index != nullptr && index[0] == '\0') {
            keyed = false;
            kind = kCVScanDirectory;
        } else if (index != nullptr) {
            bool found = false;
            for (uint16_t i = 0; i < descriptor->IndexCount() && !found; ++i)
                if (strcasecmp(descriptor->indexes[i].name.c_str(), index) == 0) {
                    indexNumber = i;
                    found = true;
                }
            if (!found)
                return cvSetErrorText(kCVErrUnknownIndex, index);
        }
        if (descriptor->IndexCount() == 0) {
            keyed = false;
            kind = kCVScanDirectory;
        }
        uint16_t n = cvStmtNextStatementNumber();
        if (n == 0)
            return cvSetError(kCVErrResourceLimit);
        auto* t = new (std::nothrow) TableCursor;
        if (t == nullptr)
            return cvSetError(kCVErrOutOfMemory);
        t->source = std::make_unique<CVTableCursorSource>(handle, indexNumber, kind);
        t->source->table = descriptor;
        t->cursor.state.assign(t->source->LayoutStorage(), 0);
        if (cvRowSourceOpen(t->source.get(), &t->cursor, 1) != kCVBeforeFirst || cvSavedErrorCode() < 0) {
            if (t->source->Scan(&t->cursor) != nullptr)
                cvRowSourceClose(t->source.get(), &t->cursor);
            delete t;
            if (cvSavedErrorCode() >= 0)
                cvSetError(kCVErrInternal);
            return;
        }
        // Each change through the cursor ends a statement, after which its new versions stand in the index
        // the cursor walks: the walk leaves them out, so a changed key never brings a row back under it.
        t->Scan()->KeepStoredVersionsOutOfWalk(false);
        t->number = n;
        t->connectionSlot = ctx->ConnectionSlot();
        t->keyed = keyed;
        t->table = descriptor;
        t->defaults.assign(descriptor->ColumnCount(), 0);
        t->next = tableCursors();
        tableCursors() = t;
        *number = n;
    });
}

bool cvStmtIsTableCursor(CVContext* ctx, uint16_t number, bool* keyed) {
    bool found = false;
    cvEngineEnter(ctx);
    if (TableCursor* t = findTable(number); t != nullptr) {
        found = true;
        if (keyed != nullptr)
            *keyed = t->keyed;
    }
    cvEngineLeave();
    return found;
}

void cvStmtResetRowBuffer(CVContext* ctx, uint16_t number) {
    request(ctx, [&] {
        TableCursor* t = findTable(number);
        if (t == nullptr)
            return cvSetError(kCVErrNotAvailable);
        std::fill(t->defaults.begin(), t->defaults.end(), 1);
    });
}

void cvStmtInsert(CVContext* ctx, uint16_t number, const CVDescriptorArea* inputs) {
    request(ctx, [&] {
        TableCursor* t = findTable(number);
        if (t == nullptr)
            return cvSetError(kCVErrNotAvailable);
        ctx->SetErrorPosition(0);
        areaToTableRow(t, inputs);
        if (cvSavedErrorCode() < 0)
            return;
        CVRowBuffer* row = t->Row();
        if (!row->CompleteForInsert(t->defaults.data(), 0))
            return;
        t->State() = kCVBeforeFirst;
        t->Scan()->InsertRow();
    });
}

namespace {

// Host item into the base column behind select item `column` of the cursor's current row (update mode),
// converted to the column's type as a table cursor's column takes it.
void bindUpdateColumn(CVStatement* st, uint16_t column, const CVHostItem* item) {
    uint16_t c = 0;
    if (CVRowBuffer* row = cvQueryUpdateColumn(st, column, &c); row != nullptr)
        hostToRowColumn(row, c, item);
}

// The statement entry of an open query cursor; null with -170 or -180.
CVStatementListEntry* openQuery(uint16_t number) {
    CVStatementListEntry* e = findNumber(number);
    if (e == nullptr)
        cvSetError(kCVErrNoStatement);
    else if (e->statement->cursor == nullptr)
        cvSetError(kCVErrNoCursor);
    else
        return e;
    return nullptr;
}

}  // namespace

void cvStmtBeginUpdate(CVContext* ctx, uint16_t number) {
    request(ctx, [&] {
        if (findTable(number) != nullptr)
            return;  // a table cursor's row buffer is written directly
        if (CVStatementListEntry* e = openQuery(number); e != nullptr && cvQueryUpdateBegin(e->statement.get()))
            e->updateMode = 1;
    });
}

void cvStmtUpdate(CVContext* ctx, uint16_t number, const CVDescriptorArea* inputs) {
    request(ctx, [&] {
        if (TableCursor* t = findTable(number); t != nullptr) {
            ctx->SetErrorPosition(0);
            areaToTableRow(t, inputs);
            if (cvSavedErrorCode() < 0)
                return;
            if (t->State() != kCVOnRow)
                return cvSetError(kCVErrNoCurrentRow);
            t->Scan()->UpdateRow();
            return;
        }
        CVStatementListEntry* e = openQuery(number);
        if (e == nullptr)
            return;
        if (e->updateMode == 0) {
            if (!cvQueryUpdateBegin(e->statement.get()))
                return;
            e->updateMode = 1;
        }
        forEachUsedItem(inputs,
                        [&](uint16_t n, const CVHostItem* item) { bindUpdateColumn(e->statement.get(), n, item); });
        if (cvSavedErrorCode() >= 0)
            cvQueryUpdate(e->statement.get());
        e->updateMode = 0;
    });
}

void cvStmtDelete(CVContext* ctx, uint16_t number, const char* table) {
    request(ctx, [&] {
        if (TableCursor* t = findTable(number); t != nullptr) {
            ctx->SetErrorPosition(0);
            if (t->State() != kCVOnRow)
                return cvSetError(kCVErrNoCurrentRow);
            t->Scan()->DeleteRow();
            return;
        }
        CVStatementListEntry* e = openQuery(number);
        if (e == nullptr)
            return;
        if (table == nullptr)
            cvQueryDelete(e->statement.get());
        else
            cvQueryDeleteFromNamedTable(e->statement.get(), table,
                                        static_cast<uint16_t>(std::min<size_t>(std::strlen(table), 0xFFFF)));
    });
}

void cvStmtFind(CVContext* ctx, uint16_t number, int kind, int direction, const CVDescriptorArea* inputs,
                CVDescriptorArea* outputs, uint16_t keyColumns) {
    request(ctx, [&] {
        TableCursor* t = findTable(number);
        if (t == nullptr)
            return cvSetError(kCVErrNotAvailable);
        if (!t->keyed)
            return cvSetError(kCVErrCursorNotUpdatable);
        areaToTableRow(t, inputs);
        if (cvSavedErrorCode() < 0)
            return;
        CVTableScan* scan = t->Scan();
        // The scan steps relative to the direction of its last seek; the caller's direction is absolute.
        auto step = [&] { return scan->Direction() * scan->EffectiveDirection() * direction; };
        bool found;
        if (kind == 1) {
            scan->Rewind(1);  // a fresh position: forget the row the last insert or update left pending
            found = scan->SeekKey(direction, false, keyColumns) && scan->NextMatching(step(), keyColumns);
        } else if ((direction > 0 && t->State() == kCVAfterLast) || (direction < 0 && t->State() == kCVBeforeFirst)) {
            return cvSetError(kCVSqlNoRow);
        } else {
            found = scan->NextMatching(step(), keyColumns);
        }
        if (cvSavedErrorCode() < 0)
            return;
        if (found) {
            t->State() = kCVOnRow;
            return tableRowToArea(t, outputs);
        }
        cvRowSourceReset(t->source.get(), &t->cursor, direction > 0 ? -1 : 1);
        cvSetError(kCVSqlNoRow);
    });
}

void cvStmtLookup(CVContext* ctx, uint16_t number, int direction, const CVDescriptorArea* inputs,
                  CVDescriptorArea* outputs, uint16_t keyColumns) {
    request(ctx, [&] {
        TableCursor* t = findTable(number);
        if (t == nullptr)
            return cvSetError(kCVErrNotAvailable);
        if (!t->keyed)
            return cvSetError(kCVErrCursorNotUpdatable);
        areaToTableRow(t, inputs);
        if (cvSavedErrorCode() < 0)
            return;
        CVTableScan* scan = t->Scan();
        t->State() = kCVBeforeFirst;
        scan->Rewind(1);  // a fresh position: forget the row the last insert or update left pending
        // The seek stands before the equal keys in the direction, so that the first step meets them.
        bool found = scan->SeekKey(direction, false, keyColumns) &&
                     scan->Fetch(scan->Direction() * scan->EffectiveDirection() * direction);
        if (cvSavedErrorCode() < 0)
            return;
        if (found) {
            t->State() = kCVOnRow;
            return tableRowToArea(t, outputs);
        }
        cvRowSourceReset(t->source.get(), &t->cursor, direction > 0 ? -1 : 1);
        cvSetError(kCVSqlNoRow);
    });
}

void cvStmtDeleteAllRows(CVContext* ctx, uint16_t number) {
    uint16_t handle = kCVNoTable;
    cvEngineEnter(ctx);
    if (TableCursor* t = findTable(number); t != nullptr)
        handle = t->table->handle;
    cvEngineLeave();
    if (handle != kCVNoTable)
        (void)cvDeleteAllRows(ctx, handle);  // the outcome is in ctx's error block
}

void cvStmtTruncateTable(CVContext* ctx, uint16_t number) {
    uint16_t handle = kCVNoTable;
    cvEngineEnter(ctx);
    if (TableCursor* t = findTable(number); t != nullptr)
        handle = t->table->handle;
    cvEngineLeave();
    if (handle != kCVNoTable)
        (void)cvTruncateTable(ctx, handle);  // the outcome is in ctx's error block
}

namespace {

bool hostTypeIs(const CVHostItem* item, int16_t host) {
    return item != nullptr && (item->type & ~1) == host;
}

// Moves the cursor (kind and offset as cvStmtFetch); true on a row. "No row" is an answer here, not a
// warning for the caller, so it is taken back.
template <typename Move>
bool step(Move move, int kind, int32_t offset) {
    bool onRow = move(kind, offset);
    if (cvCurrentSqlCode() == kCVSqlNoRow)  // only a warning: no error is pending that this could hide
        cvCurrent().context->ClearError();
    return onRow && cvSavedErrorCode() >= 0;
}

// The rows of a cursor now in `state`, counting stops at threshold (0 = all); the cursor is put back on its
// row, or before the first or after the last row, as it was.
template <typename Move>
uint32_t countRows(int state, uint32_t threshold, Move move) {
    uint32_t position = 0;  // the current row's 1-based position
    if (state == kCVOnRow) {
        position = 1;
        while (step(move, 2, -1))
            ++position;
        if (cvSavedErrorCode() < 0)
            return 0;
        step(move, 1, static_cast<int32_t>(position));
    } else if (step(move, 1, 1)) {
        position = 1;
    }
    uint32_t count = position;
    if (threshold != 0 && count >= threshold)
        count = threshold;
    else
        while (count != 0 && (threshold == 0 || count < threshold) && step(move, 2, 1))
            ++count;
    if (cvSavedErrorCode() < 0)
        return 0;
    if (state == kCVOnRow)
        step(move, 1, static_cast<int32_t>(position));
    else
        step(move, state == kCVAfterLast ? 4 : 3, 0);
    return count;
}

// A NUL-terminated copy of text into a 460 item: at most length - 1 bytes.
void textToItem(const std::string& text, CVHostItem* item) {
    if (item->length <= 0 || item->data == nullptr)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(item->length) - 1);
    std::memcpy(item->data, text.data(), n);
    static_cast<char*>(item->data)[n] = '\0';
}

std::string qualifiedName(const std::string& qualifier, const std::string& name) {
    return qualifier.empty() ? name : qualifier + "." + name;
}

}  // namespace

void cvStmtDescribe(CVContext* ctx, uint16_t number, CVDescriptorArea* area, int flags) {
    request(ctx, [&] {
        if (area == nullptr)
            return cvSetError(kCVErrInvalidArgument);
        if (TableCursor* t = findTable(number); t != nullptr) {
            const uint16_t count = t->table->ColumnCount();
            const size_t room = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(area->allocated, 0)),
                                                 area->items.size());
            for (uint16_t c = 0; c < count && c < room; ++c) {
                const CVColumnDescriptor& col = t->table->columns[c];
                area->items[c].type = static_cast<int16_t>(col.DataType());
                area->items[c].length = static_cast<int16_t>(col.size);
                area->items[c].nameLength = 0;
            }
            area->used = static_cast<int16_t>(count);
            return;
        }
        CVStatementListEntry* e = findNumber(number);
        if (e == nullptr)
            return cvSetError(kCVErrNoStatement);
        describeStatement(e->statement.get(), area, flags);
    });
}

void cvStmtGetInfo(CVContext* ctx, uint16_t number, CVStmtInfo kind, const CVHostItem* input, CVHostItem* output) {
    request(ctx, [&] {
        TableCursor* t = findTable(number);
        CVStatementListEntry* e = t == nullptr ? findNumber(number) : nullptr;
        if (t == nullptr && e == nullptr)
            return cvSetError(kCVErrNoStatement);
        CVStatement* st = e != nullptr ? e->statement.get() : nullptr;
        switch (kind) {
            case CVStmtInfo::RowCount: {
                if (!hostTypeIs(input, kCVHostUnsignedInt) || !hostTypeIs(output, kCVHostUnsignedInt))
                    return cvSetError(kCVErrInvalidArgument);
                uint32_t threshold = 0;
                std::memcpy(&threshold, input->data, sizeof threshold);
                uint32_t count = 0;
                if (t != nullptr)
                    count = countRows(t->State(), threshold, [&](int k, int32_t offset) {
                        tableFetch(t, k, offset);
                        return t->State() == kCVOnRow;
                    });
                else if (st->cursor != nullptr)
                    count = countRows(cvRowSourceGetState(st->rootPlan, static_cast<CVCursor*>(st->cursor)), threshold,
                                      [&](int k, int32_t offset) { return statementFetch(st, k, offset); });
                std::memcpy(output->data, &count, sizeof count);
                return;
            }
            case CVStmtInfo::State: {
                if (!hostTypeIs(output, kCVHostSmallint))
                    return cvSetError(kCVErrInvalidArgument);
                int16_t state = 0;
                if (t != nullptr)
                    state = t->State();
                else if (st->cursor == nullptr)
                    return cvSetError(kCVErrNoCursor);
                else
                    state = st->rootPlan != nullptr
                                ? static_cast<int16_t>(cvRowSourceGetState(st->rootPlan, static_cast<CVCursor*>(st->cursor)))
                                : int16_t{4};
                std::memcpy(output->data, &state, sizeof state);
                return;
            }
            case CVStmtInfo::IsQuery: {
                if (t != nullptr)
                    return cvSetError(kCVErrNotAvailable);
                if (!hostTypeIs(output, kCVHostBit))
                    return cvSetError(kCVErrInvalidArgument);
                *static_cast<uint8_t*>(output->data) = st->kind == kCVStmtQuery ? 1 : 0;
                return;
            }
            case CVStmtInfo::PlanText: {
                if (t != nullptr)
                    return cvSetError(kCVErrNotAvailable);
                if (!hostTypeIs(output, kCVHostText))
                    return cvSetError(kCVErrInvalidArgument);
                uint16_t need = cvPlanToText(st->rootPlan, nullptr, 0);
                std::string plan(static_cast<size_t>(need) + 1, '\0');
                cvPlanToText(st->rootPlan, plan.data(), static_cast<uint16_t>(plan.size()));
                plan.resize(std::strlen(plan.c_str()));
                textToItem(plan, output);
                output->length = clampLength(plan.size());
                return;
            }
            case CVStmtInfo::ParameterNumber: {
                if (t != nullptr)
                    return cvSetError(kCVErrNotAvailable);
                if (!hostTypeIs(output, kCVHostSmallint) || !hostTypeIs(input, kCVHostText) || input->data == nullptr)
                    return cvSetError(kCVErrInvalidArgument);
                const char* name = static_cast<const char*>(input->data);
                const size_t length = std::strlen(name);
                if (length >= 32768)
                    return cvSetError(kCVErrInvalidArgument);
                int16_t index = static_cast<int16_t>(cvStatementParameterIndex(st, name, static_cast<uint16_t>(length)));
                std::memcpy(output->data, &index, sizeof index);
                return;
            }
        }
        cvSetError(kCVErrNotAvailable);
    });
}

void cvStmtColumnName(CVContext* ctx, uint16_t number, uint16_t column, CVNameKind kind, CVHostItem* item) {
    request(ctx, [&] {
        const int k = static_cast<int>(kind);
        if (k < 0 || k > static_cast<int>(CVNameKind::OwnerQualified)) {
            if (item != nullptr)
                item->length = 0;
            return;
        }
        if (!hostTypeIs(item, kind == CVNameKind::Aliased ? kCVHostBit : kCVHostText))
            return cvSetError(kCVErrInvalidArgument);
        std::string name;
        bool aliased = false;
        if (TableCursor* t = findTable(number); t != nullptr) {
            if (!columnInRange(t, column))
                return;
            const std::string& col = t->table->columns[column - 1].name;
            const std::string& table = t->table->name;
            switch (kind) {
                case CVNameKind::BaseTable:
                    name = table;
                    break;
                case CVNameKind::BaseQualified:
                case CVNameKind::OwnerQualified:
                    name = qualifiedName(table, col);
                    break;
                default:
                    name = col;
                    break;
            }
        } else {
            CVStatementListEntry* e = findNumber(number);
            if (e == nullptr)
                return cvSetError(kCVErrNoStatement);
            if (e->statement->kind != kCVStmtQuery || column < 1 ||
                column > cvStatementSelectItemCount(e->statement.get()))
                return cvSetErrorFmt(kCVErrColumnNotFound, "d", static_cast<int>(column));
            CVColumnNames names;
            selectItemNames(e->statement.get(), column, &names);
            aliased = names.aliased;
            switch (kind) {
                case CVNameKind::Correlated:
                    name = qualifiedName(names.correlation, names.display);
                    break;
                case CVNameKind::Display:
                    name = names.display;
                    break;
                case CVNameKind::BaseTable:
                    name = names.baseTable;
                    break;
                case CVNameKind::BaseColumn:
                    name = names.baseColumn;
                    break;
                case CVNameKind::BaseQualified:
                    name = qualifiedName(names.baseTable, names.baseColumn);
                    break;
                case CVNameKind::OwnerQualified:  // tables have no owners here: the table name qualifies
                    name = qualifiedName(names.baseTable, names.display);
                    break;
                case CVNameKind::Aliased:
                    break;
            }
        }
        if (kind == CVNameKind::Aliased) {
            *static_cast<uint8_t*>(item->data) = aliased ? 1 : 0;
            return;
        }
        textToItem(name, item);
        item->length = clampLength(name.size() + 1);
    });
}

int cvStmtCompareNames(CVContext* ctx, const char* first, const char* second, int32_t firstLength,
                       int32_t secondLength) {
    if (first == nullptr || second == nullptr)
        return first == second ? 0 : (first == nullptr ? -1 : 1);
    const size_t la = firstLength < 0 ? std::strlen(first) : static_cast<size_t>(firstLength);
    const size_t lb = secondLength < 0 ? std::strlen(second) : static_cast<size_t>(secondLength);
    cvEngineEnter(ctx);
    int result = cvCompareBytesDb(reinterpret_cast<const uint8_t*>(first), reinterpret_cast<const uint8_t*>(second),
                                  la, lb);
    cvEngineLeave();
    return result;
}

// ---- long values in pieces

struct CVPiecewiseHandle {
    CVValue value;
    int mode = kCVLongText;
    CVLongPosition position;
    uint32_t lastOffset = 0;
};

namespace {

bool isPiecewiseType(unsigned type) {
    return type == kCVVarchar || type == kCVLongVarchar || type == kCVBinary || type == kCVLongBinary ||
           type == kCVUniqueIdentifier;
}

// The value of column n of the cursor's current row into *handle; false with the error set. *isNull tells a
// null value (then nothing is bound).
bool bindCursorValue(uint16_t number, uint16_t column, CVValue* value, bool* null) {
    *null = false;
    if (TableCursor* t = findTable(number); t != nullptr) {
        if (!columnInRange(t, column))
            return false;
        if (t->State() != kCVOnRow) {
            cvSetError(kCVErrNoCurrentRow);
            return false;
        }
        uint16_t c = static_cast<uint16_t>(column - 1);
        CVRowBuffer* row = t->Row();
        if (row->IsNull(c)) {
            *null = true;
            return true;
        }
        const CVColumnDescriptor& col = t->table->columns[c];
        value->Set(0xFFFE, row->ColumnData(c), col.DataType(), col.size, &t->table);
        return true;
    }
    CVStatementListEntry* e = findNumber(number);
    if (e == nullptr) {
        cvSetError(kCVErrNoStatement);
        return false;
    }
    CVStatement* st = e->statement.get();
    if (st->cursor == nullptr) {
        cvSetError(kCVErrNoCursor);
        return false;
    }
    if (column < 1 || column > cvStatementSelectItemCount(st)) {
        cvSetErrorFmt(kCVErrColumnNotFound, "d", static_cast<int>(column));
        return false;
    }
    if (cvRowSourceGetState(st->rootPlan, static_cast<CVCursor*>(st->cursor)) != kCVOnRow) {
        cvSetError(kCVErrNoCurrentRow);
        return false;
    }
    CVExprNode* node = cvStatementSelectItem(st, column);
    if (isNull(node) || node->ValueAddress(st) == nullptr) {
        *null = true;
        return true;
    }
    bindValue(st, node, value);
    return true;
}

}  // namespace

CVPiecewiseHandle* cvStmtOpenLongRead(CVContext* ctx, uint16_t number, uint16_t column, int mode) {
    CVPiecewiseHandle* result = nullptr;
    request(ctx, [&] {
        auto handle = std::unique_ptr<CVPiecewiseHandle>(new (std::nothrow) CVPiecewiseHandle);
        if (handle == nullptr)
            return cvSetError(kCVErrOutOfMemory);
        bool null = false;
        if (!bindCursorValue(number, column, &handle->value, &null))
            return;
        if (null) {
            result = kCVNullLongValue;
            return;
        }
        handle->mode = mode;
        if (handle->value.ReadLongPart(0, mode == kCVLongWideText, &handle->position) == 0) {
            if (cvSavedErrorCode() >= 0)
                cvSetError(kCVErrNotAvailable);
            return;
        }
        result = handle.release();
    });
    return result;
}

uint32_t cvStmtReadLong(CVContext* ctx, CVPiecewiseHandle* handle, void* buffer, uint32_t size, uint32_t offset) {
    if (handle == nullptr || handle == kCVNullLongValue)
        return 0;
    uint32_t count = 0;
    request(ctx, [&] {
        bool wide = handle->mode == kCVLongWideText;
        if (offset != 0xFFFFFFFFu) {
            // Positions the handle; a failure is posted into ctx and the read below finds nothing.
            (void)handle->value.ReadLongPart(offset, wide, &handle->position);
            handle->lastOffset = offset;
        }
        if (buffer == nullptr) {
            size_t total = handle->mode == kCVLongBytes ? handle->value.ByteLength() : handle->value.TextLength(wide);
            size_t reached = wide ? handle->position.charPosition : handle->position.bytePosition;
            if (wide && reached == 0xFFFFFFFFu)
                reached = 0;
            count = static_cast<uint32_t>(total > reached ? total - reached : 0);
            return;
        }
        size_t got = 0;
        bool more = false;
        if (handle->mode == kCVLongBytes)
            handle->value.ReadBytePart(static_cast<uint8_t*>(buffer), size, &got, &more, &handle->position);
        else if (handle->mode == kCVLongText)
            handle->value.ReadTextPart(static_cast<char*>(buffer), size, &got, false, &more, &handle->position);
        else
            handle->value.ReadWideTextPart(static_cast<uint16_t*>(buffer), size, &got, false, &more, &handle->position);
        count = static_cast<uint32_t>(got);
    });
    return count;
}

void cvStmtCloseLongRead(CVContext*, CVPiecewiseHandle* handle) {
    if (handle != kCVNullLongValue)
        delete handle;
}

CVPiecewiseHandle* cvStmtOpenLongWrite(CVContext* ctx, uint16_t number, uint16_t column, int mode) {
    CVPiecewiseHandle* result = nullptr;
    request(ctx, [&] {
        auto handle = std::unique_ptr<CVPiecewiseHandle>(new (std::nothrow) CVPiecewiseHandle);
        if (handle == nullptr)
            return cvSetError(kCVErrOutOfMemory);
        handle->mode = mode;
        if (TableCursor* t = findTable(number); t != nullptr) {
            if (!columnInRange(t, column))
                return;
            uint16_t c = static_cast<uint16_t>(column - 1);
            const CVColumnDescriptor& col = t->table->columns[c];
            if (!isPiecewiseType(col.DataType()))
                return cvSetErrorText(kCVErrNotPiecewise, col.name.c_str());
            CVRowBuffer* row = t->Row();
            row->SetNull(c, false);
            t->defaults[c] = 0;
            handle->value.Set(0xFFFE, row->ColumnData(c), col.DataType(), col.size, &t->table);
        } else {
            CVStatementListEntry* e = findNumber(number);
            if (e == nullptr)
                return cvSetError(kCVErrNoPreparedStatement);
            CVStatement* st = e->statement.get();
            if (e->updateMode != 0) {
                // The base column behind the select item, in the row buffer the update writes back.
                if (st->cursor == nullptr)
                    return cvSetError(kCVErrNoCursor);
                uint16_t c = 0;
                CVRowBuffer* row = cvQueryUpdateColumn(st, column, &c);
                if (row == nullptr)
                    return;
                const CVTableDescriptor* table = row->Table();
                const CVColumnDescriptor& col = table->columns[c];
                if (!isPiecewiseType(col.DataType()))
                    return cvSetErrorText(kCVErrNotPiecewise, col.name.c_str());
                row->SetNull(c, false);
                handle->value.Set(0xFFFE, row->ColumnData(c), col.DataType(), col.size, &table);
                handle->value.SetZero();
                result = handle.release();
                return;
            }
            CVHostVariable* variable = cvStatementParameter(st, column);
            if (variable == nullptr)
                return;
            CVExprNode* bound = variable->bound;
            if (bound == nullptr || bound->ValueAddress(st) == nullptr)
                return cvSetError(kCVErrNotAvailable);
            if (!isPiecewiseType(bound->type & 0x1F))
                return cvSetErrorText(kCVErrNotPiecewise, "?");
            variable->flags &= static_cast<uint8_t>(~kCVNodeNull);
            bound->flags &= static_cast<uint8_t>(~kCVNodeNull);
            bindValue(st, bound, &handle->value);
        }
        handle->value.SetZero();
        result = handle.release();
    });
    return result;
}

namespace {

template <typename F>
bool append(CVContext* ctx, CVPiecewiseHandle* handle, F f) {
    if (handle == nullptr || handle == kCVNullLongValue)
        return false;
    bool ok = false;
    request(ctx, [&] {
        f(handle);
        ok = cvSavedErrorCode() >= 0;
    });
    return ok;
}

}  // namespace

bool cvStmtAppendText(CVContext* ctx, CVPiecewiseHandle* handle, const char* text, uint32_t length) {
    return append(ctx, handle, [&](CVPiecewiseHandle* h) { h->value.AppendText(text, length, &h->position); });
}

bool cvStmtAppendWideText(CVContext* ctx, CVPiecewiseHandle* handle, const uint16_t* text, uint32_t length) {
    return append(ctx, handle, [&](CVPiecewiseHandle* h) { h->value.AppendWideText(text, length, &h->position); });
}

bool cvStmtAppendBytes(CVContext* ctx, CVPiecewiseHandle* handle, const uint8_t* bytes, uint32_t length) {
    return append(ctx, handle, [&](CVPiecewiseHandle* h) { h->value.AppendBytes(bytes, length, &h->position); });
}

void cvStmtCloseLongWrite(CVContext* ctx, CVPiecewiseHandle* handle) {
    if (handle == nullptr || handle == kCVNullLongValue)
        return;
    request(ctx, [&] { handle->value.FinishLongValue(&handle->position); });
    delete handle;
}
