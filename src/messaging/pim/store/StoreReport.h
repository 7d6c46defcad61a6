// What the table files of the store share beyond the binding helpers: their cached statement slots and the lines
// of their two ways of reporting a failure.
//
// SQLite-error reporting keeps the statement cached and passes the SQLite code on; unexpected-error reporting
// drops a statement whose bind or step failed (DropCached) so that the next call prepares it afresh. Every
// function here is called with the store lock held.
#pragma once

#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/StoreSqlite.h"

// Prepares `sql` into `slot` unless it holds a statement. SQLITE_OK or the prepare code (the slot stays empty).
[[nodiscard]] int PrepareCached(sqlite3_stmt*& slot, const char* sql);
// Finalizes the slot's statement, if any, and empties the slot.
void DropCached(sqlite3_stmt*& slot);

// "<text> Execution return code: <code>, expected: 0"
void LogExecutionCode(const char* text, ETINT32 code);
// "<text> SQLite error: <message of the connection> (<code>)."
void LogSqliteError(const char* text, int code);
// The connection's error message ("" while closed).
const char* StoreErrorMessage();

// "(null)" for a null text, for the %s of a trace line.
inline const char* LogText(const char* text) {
    return text != nullptr ? text : "(null)";
}
// SqlBindText for a secret value: a failure's line names the column but not the value.
[[nodiscard]] ETINT32 SqlBindSecretText(sqlite3_stmt* statement, int index, const char* text);
