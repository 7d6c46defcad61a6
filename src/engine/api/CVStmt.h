// The internal statement layer: numbered prepared statements in an engine-wide list, host items that carry
// values between the caller's memory and the engine, and the entries the interface classes call. Every entry
// takes the caller's context, runs as one engine request (mutex held, the context's error cleared on entry)
// and leaves its outcome in the context.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CVError.h"

struct CVStatement;

// Host types of a host item (the representation at its data pointer).
constexpr int16_t kCVHostDateParts = 392;
constexpr int16_t kCVHostFixedText = 452;  // exactly `length` bytes, blank-padded when read
constexpr int16_t kCVHostText = 460;       // NUL-terminated; length = buffer size
constexpr int16_t kCVHostDouble = 480;
constexpr int16_t kCVHostFloat = 482;
constexpr int16_t kCVHostInt = 496;
constexpr int16_t kCVHostSmallint = 500;
constexpr int16_t kCVHostBinary = 524;  // u16 length then the bytes; length = buffer size
constexpr int16_t kCVHostTinyint = 604;
constexpr int16_t kCVHostBigint = 608;
constexpr int16_t kCVHostUnsignedInt = 612;
constexpr int16_t kCVHostUnsignedSmallint = 616;
constexpr int16_t kCVHostUnsignedBigint = 620;
constexpr int16_t kCVHostBit = 624;
constexpr int16_t kCVHostKeepValue = 704;  // writing: leave the value as it is
constexpr int16_t kCVHostDefault = 706;    // writing a table cursor's column: give it its default

struct CVHostItem {
    int16_t type = 0;
    int16_t length = 0;
    void* data = nullptr;
    int16_t* indicator = nullptr;  // 0 present, negative null; after a read, positive = full length when cut
};

// The layer's codes.
constexpr int32_t kCVErrNoPreparedStatement = -130;
constexpr int32_t kCVErrColumnNumber = -143;
constexpr int32_t kCVErrNoStatement = -170;
constexpr int32_t kCVErrIndexName = -183;
constexpr int32_t kCVErrNotKeyed = -187;
constexpr int32_t kCVErrNoCursor = -180;
constexpr int32_t kCVErrNullWithoutIndicator = -181;
constexpr int32_t kCVWarnWrongKind = 111;
constexpr int32_t kCVErrNotPiecewise = -1100;

// Compile options of cvStmtPrepare.
constexpr int kCVStmtCompilePrepared = 2;    // the interface's prepared statements: compiler mode 0
constexpr int kCVStmtCompileCatalog = 4096;  // catalog queries (also 0): compiler mode 2

// One entry of the engine-wide statement list (CVEngineGlobals::statementList).
struct CVStatementListEntry {
    CVStatement* statement = nullptr;
    uint8_t connectionSlot = kCVNoConnectionSlot;
    uint16_t number = 0;
    uint8_t updateMode = 0;
    CVStatementListEntry* next = nullptr;
};

// List maintenance (mutex held), also what the core calls when it closes a connection slot.
CVStatementListEntry* cvStatementListFind(CVStatement* statement);
void cvStatementListRemove(CVStatementListEntry* entry);
// Drops every statement of the slot; with keepOpen a statement whose cursor is open stays.
void cvDropConnectionStatements(uint8_t slot, bool keepOpen);
// The next free statement number: last + 1, wrapping from 32767 to 1, skipping numbers in use; 0 when all
// 32767 are taken (mutex held).
uint16_t cvStmtNextStatementNumber();
// The last number issued, for tests that need to move close to the wrap.
void cvStmtSetLastStatementNumber(uint16_t number);

bool cvStmtConnect(CVContext* ctx, const char* connectionString);
bool cvStmtCreateDatabase(CVContext* ctx, const char* connectionString, const char* creationParameters);
void cvStmtDisconnect(CVContext* ctx);
void cvStmtCommit(CVContext* ctx);
void cvStmtRollback(CVContext* ctx);

// Compiles text into a new numbered statement; the number through `number` (untouched on failure).
void cvStmtPrepare(CVContext* ctx, uint16_t* number, const char* text, int compileOption);
void cvStmtDrop(CVContext* ctx, uint16_t* number);
void cvStmtExecute(CVContext* ctx, uint16_t* number);
// Runs text once: a query's first row goes into the output items (count of them), anything else executes.
void cvStmtExecuteImmediate(CVContext* ctx, const char* text, CVHostItem* outputs, int outputCount);
void cvStmtOpen(CVContext* ctx, uint16_t number);
void cvStmtClose(CVContext* ctx, uint16_t number);
// kind 1 absolute, 2 relative, 3 before the first row, 4 after the last row; warning 100 when no row.
void cvStmtFetch(CVContext* ctx, uint16_t number, int kind, int32_t offset);
void cvStmtGetData(CVContext* ctx, uint16_t number, uint16_t column, CVHostItem* item);
// Binds item to host variable `parameter` of a prepared statement (negative indicator: null).
void cvStmtPutData(CVContext* ctx, uint16_t number, uint16_t parameter, const CVHostItem* item);
// 1-based column of the name (without regard to case), or 0 with -143 and the name.
uint16_t cvStmtColumnNumber(CVContext* ctx, uint16_t number, const char* name);

struct CVColumnInfo {
    uint8_t type = 0;     // engine data type code
    uint16_t length = 0;  // declared length
    char name[31] = {};   // "[expr]" when the item has no column name; at most 30 bytes
};
// Number of select items (and, for each up to `capacity`, its description); -170 unknown.
uint16_t cvStmtDescribeSelect(CVContext* ctx, uint16_t number, CVColumnInfo* columns, uint16_t capacity);
// 1-based number of the named host variable; 0 with -155 when there is none.
uint16_t cvStmtParameterIndex(CVContext* ctx, uint16_t number, const char* name);
uint16_t cvStmtParameterCount(CVContext* ctx, uint16_t number, uint8_t* types, uint16_t capacity);
// 1 when the statement is a query, 0 otherwise (-130 unknown).
int cvStmtIsQuery(CVContext* ctx, uint16_t number);
// Cursor state: 1 on a row, 2 before the first, 3 after the last, 4 closed; -180 without a cursor.
int cvStmtCursorState(CVContext* ctx, uint16_t number);

// Table cursors: a cursor on one table in the order of an index (null name: the primary key; empty name:
// row order without key operations), numbered like statements. The cursor starts before the first row.
void cvStmtOpenTable(CVContext* ctx, const char* table, const char* index, uint16_t* number);
bool cvStmtIsTableCursor(CVContext* ctx, uint16_t number, bool* keyed);
// Every column of the row buffer takes its default at the next insert (-749 for no table cursor).
void cvStmtResetRowBuffer(CVContext* ctx, uint16_t number);
void cvStmtInsert(CVContext* ctx, uint16_t number);
// Writes the row buffer to the current row / deletes the current row (-197 without one).
void cvStmtUpdate(CVContext* ctx, uint16_t number);
void cvStmtDelete(CVContext* ctx, uint16_t number);
// Positioned changes through an open query's cursor (the statement compiled for update): enter update mode,
// store a host value into the base column behind result column `column` (1-based, converted to the column's
// type; a negative indicator stores NULL), write the changed rows back, or delete the base row behind the
// current row. Errors as the query's positioned operations give them (-813, -187, -197, -199).
void cvStmtQueryUpdateBegin(CVContext* ctx, uint16_t number);
void cvStmtQuerySetColumn(CVContext* ctx, uint16_t number, uint16_t column, const CVHostItem* item);
void cvStmtQueryUpdate(CVContext* ctx, uint16_t number);
void cvStmtQueryDelete(CVContext* ctx, uint16_t number);
// kind 1: first (direction +1) or last (-1) row whose first n key columns equal the row buffer's; kind 2:
// the next or previous such row. Warning 100 when none, the cursor then after the last (before the first) row.
void cvStmtFind(CVContext* ctx, uint16_t number, int kind, int direction, uint16_t keyColumns);

// kind 1: the first row whose first n key columns are at or after (direction +1) or at or before (-1) the row
// buffer's; warning 100 when none. Table cursors only (-749).
void cvStmtLookup(CVContext* ctx, uint16_t number, int direction, uint16_t keyColumns);
// Every row of a table cursor's table, recorded for upload / not; nothing for a statement.
void cvStmtDeleteAllRows(CVContext* ctx, uint16_t number);
void cvStmtTruncateTable(CVContext* ctx, uint16_t number);
// The statement's plan text into buffer (size - 1 bytes and a NUL); the full length (-130 unknown).
uint32_t cvStmtPlanText(CVContext* ctx, uint16_t number, char* buffer, uint32_t size);

// The names of a select item (or a table cursor's column): display name (alias, column name or "[expr]"),
// the correlation name of its table (empty for an expression), its base table and base column (empty
// when it is no column), and whether the query named it itself. False with -143 (-170 unknown number).
struct CVColumnNames {
    std::string display;
    std::string correlation;
    std::string baseTable;
    std::string baseColumn;
    bool aliased = false;
};
bool cvStmtColumnNames(CVContext* ctx, uint16_t number, uint16_t column, CVColumnNames* names);

// Long values in pieces. A handle reads or writes one value: of a column of the cursor's current row (table
// cursor or statement cursor), or of host variable n of a prepared statement (writes only, when it has no
// open cursor). Modes: 0 bytes, 1 text, 2 text in 16-bit units. The read handle kCVNullLongValue stands for
// a null value: it reads nothing and owns nothing. Handles live until closed; a read handle must be closed
// before its cursor moves, a write handle is closed (which completes the value) before the row is written.
struct CVPiecewiseHandle;
inline CVPiecewiseHandle* const kCVNullLongValue = reinterpret_cast<CVPiecewiseHandle*>(1);
constexpr int kCVLongBytes = 0;
constexpr int kCVLongText = 1;
constexpr int kCVLongWideText = 2;
// Null on failure (-143, -197, -170, -180, -78), kCVNullLongValue for a null value.
CVPiecewiseHandle* cvStmtOpenLongRead(CVContext* ctx, uint16_t number, uint16_t column, int mode);
// Reads up to size units from offset (kept; 0xFFFFFFFF: from where the last read stopped); the count read.
// Without a buffer: the length left from the current position.
uint32_t cvStmtReadLong(CVContext* ctx, CVPiecewiseHandle* handle, void* buffer, uint32_t size, uint32_t offset);
void cvStmtCloseLongRead(CVContext* ctx, CVPiecewiseHandle* handle);
// Empties the column or variable and sets it not null. Only varchar, long varchar, binary, long binary and
// uniqueidentifier values can be written in pieces (-1100 with the name).
CVPiecewiseHandle* cvStmtOpenLongWrite(CVContext* ctx, uint16_t number, uint16_t column, int mode);
bool cvStmtAppendText(CVContext* ctx, CVPiecewiseHandle* handle, const char* text, uint32_t length);
bool cvStmtAppendWideText(CVContext* ctx, CVPiecewiseHandle* handle, const uint16_t* text, uint32_t length);
bool cvStmtAppendBytes(CVContext* ctx, CVPiecewiseHandle* handle, const uint8_t* bytes, uint32_t length);
// Completes the value and frees the handle.
void cvStmtCloseLongWrite(CVContext* ctx, CVPiecewiseHandle* handle);
