// Updatable queries and result-column metadata.
//
// Compile time: which row sources a query's cursor may change (cvFindUpdatableTables); for a query whose
// rows pass through a temporary table (a sort), a keyset operator that finds each result row again in its
// base tables (cvBuildKeyset); and, while the select list compiles, one column-source record per result
// column (cvRecordColumnSource).
//
// Run time, on an open query cursor: positioned update and delete of the base rows behind the current row,
// and the names of each result column (as written, base table and column). Every run-time entry runs inside
// a request (engine mutex held), posts its failures into the current context and returns false (or 0).
#pragma once

#include "engine/core/CVError.h"

#include <cstdint>

struct CVStatement;
struct CVStatementCompiler;
struct CVColumnDescriptor;
class CVListItem;
class CVRowBuffer;
class CVRowSource;
class CVTableScanSource;
struct CVValue;

constexpr uint16_t kCVNoColumnSource = 0xFFFF;

// Statement flags of query cursors.
constexpr uint32_t kCVStmtFlagUpdateMode = 0x0200;  // between cvQueryUpdateBegin and cvQueryUpdate
constexpr uint32_t kCVStmtFlagWholeRows = 0x0400;   // every scan of the plan reads all columns

// Source kinds of a result column.
enum CVColumnSourceKind : uint8_t {
    kCVSourceAlias = 0,          // found through a select-list alias
    kCVSourceColumn = 1,         // a column named without qualifier
    kCVSourceTableColumn = 2,    // qualified by its table name
    kCVSourceCorrelation = 3,    // qualified by a correlation name
    kCVSourceDerived = 4,        // a column of a derived table named with its qualifier
    kCVSourceDerivedColumn = 5,  // a column of a derived table named alone
    kCVSourceNone = 6,
};

// A name as written, or as the catalog has it; text null when there is none.
struct CVNameText {
    const char* text = nullptr;
    uint16_t length = 0;
    bool Empty() const { return text == nullptr || length == 0; }
};

// One record per select-list column of the result block (statement pool). Names point into the statement's
// copy of the text, which lives as long as the statement.
struct CVColumnSource {
    CVColumnSource* next = nullptr;
    uint16_t position = 0;  // 0-based select-list position
    uint8_t sourceKind = kCVSourceNone;
    uint16_t tableId = kCVNoColumnSource;
    uint16_t columnNo = kCVNoColumnSource;
    CVNameText aliasName;  // the item's AS name, or the alias it was found through
    CVNameText qualifierName;
    CVNameText columnName;
};

// The updatable-table list of a query and, once the temporary result is built, its keyset key list.
struct CVUpdatableEntry {
    CVUpdatableEntry* next = nullptr;
    CVRowSource* source = nullptr;
};
struct CVUpdatableTables {
    CVUpdatableEntry* tables = nullptr;  // in the order they were found
    uint16_t count = 0;
    // Column references to the temporary-table columns that keep the key columns of the first index of
    // each table, table after table (left by the temporary-result builder).
    CVListItem* keyList = nullptr;
    CVRowSource* temp = nullptr;  // the temporary table that holds them
};

// ---- compile time -------------------------------------------------------------------------------------

// For a query that is not read-only: collects the row sources whose rows the cursor may change into
// statement->updatable; a query without such a column becomes read-only.
void cvFindUpdatableTables(CVStatementCompiler* compiler);
// The key columns the temporary result of an updatable query keeps: for each collected table a column
// reference to every key column of its first index, appended to the value list (head and tail). The number
// of columns appended; 0 when the statement has no updatable tables.
uint16_t cvKeysetAppendKeyColumns(CVStatement* statement, CVListItem** head, CVListItem** tail);
// Records the temporary table and the first of its columns that keep the keys (after
// cvKeysetAppendKeyColumns, once the table is made).
void cvKeysetSetKeyList(CVStatement* statement, CVRowSource* temp, uint16_t firstColumn, uint16_t count);
// After query analysis: with a key list, wraps the query's input in a keyset operator whose re-read scans
// the select list then reads. Ends the statement's updatable state.
void cvBuildKeyset(CVStatementCompiler* compiler);
// Records where select item `item` (0-based position) comes from; the compiler's last name resolution
// tells how it was found (lookupKind, lastQualifier, lastName).
void cvRecordColumnSource(CVStatementCompiler* compiler, uint16_t position, CVListItem* item, uint8_t kind);

// ---- positioned changes -------------------------------------------------------------------------------

// The cursor can change its current row: an open query that is not read-only (-813), on a row (-197), not
// already in update mode (-187).
bool cvQueryUpdatable(CVStatement* statement);
// Whether select item `item` is a column of a base table that update mode may change (-187 when not).
bool cvQueryColumnUpdatable(CVStatement* statement, CVListItem* item);
// Enters update mode: the scans behind the current row hold all their columns.
bool cvQueryUpdateBegin(CVStatement* statement);
// The row buffer (of the scan behind the current row) and the column number of the base column behind
// select-list column position (1-based), for a caller that stores into the column itself (a host value, a
// value written in pieces); valid while the cursor stays on its row. Update mode only (-187 otherwise, -143
// for a position outside the select list); null on failure.
CVRowBuffer* cvQueryUpdateColumn(CVStatement* statement, uint16_t position, uint16_t* column);
// Stores value (null: NULL) into the base column behind select-list column position (1-based) of the
// current row, converted to the column's type; update mode only (-187 otherwise, -143 for a position outside
// the select list, -195 for NULL in a column that cannot hold it).
bool cvQuerySetColumnValue(CVStatement* statement, uint16_t position, const CVValue* value);
// Writes the changed base rows back and leaves update mode (-187 when not in it).
bool cvQueryUpdate(CVStatement* statement);
// Deletes the base row behind the current row: -199 when the query reads more than one table.
bool cvQueryDelete(CVStatement* statement);
// Deletes the row of the table named (correlation name first, else a table name that occurs once; -199).
bool cvQueryDeleteFromNamedTable(CVStatement* statement, const char* name, uint16_t length);

// ---- result-column names ------------------------------------------------------------------------------

// 1-based position of the result column with that name ("column" or "qualifier.column"), 0 when none or
// several match.
uint16_t cvQueryColumnIdByName(CVStatement* statement, const char* name, uint16_t length);
// The column as its correlation (or table) qualifies it; the table name may come back empty.
bool cvQueryColumnCorrelationName(CVStatement* statement, uint16_t position, CVNameText* table, CVNameText* column);
// The base table and column from the catalog; warning 100 and empty names for a column without one.
bool cvQueryColumnBaseName(CVStatement* statement, uint16_t position, CVNameText* table, CVNameText* column);
// The table-qualified name: written qualifier and name where given, else the base names.
bool cvQueryColumnQualifiedName(CVStatement* statement, uint16_t position, CVNameText* table, CVNameText* column);
// The display name: the alias, the written name of a derived column, else the base column's name.
bool cvQueryColumnName(CVStatement* statement, uint16_t position, CVNameText* column);
// The record's source kind; kCVSourceNone without a record or for an invalid position.
uint8_t cvQueryColumnSourceKind(CVStatement* statement, uint16_t position);
// Whether the result column may hold NULL (-143 for an invalid position, then false).
bool cvQueryColumnNullable(CVStatement* statement, uint16_t position);
