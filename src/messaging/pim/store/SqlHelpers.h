// The binding and column helpers of every store file, and the guards over prepared statements.
//
// Parameter indexes count from 1 and column indexes from 0, as SQLite counts them. Binding helpers return 0, -1
// (logged) or, for a cut text whose buffer cannot be had, -500. Call them with the store lock held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/StoreSqlite.h"

// Longest text bound whole by SqlBindTextTruncating; a longer one is cut and ends with kTruncationSuffix.
inline constexpr size_t kMaxBoundTextBytes = 32768;
inline constexpr const char* kTruncationSuffix = "\n\n\n-- Truncated due to device limitations --\n";

[[nodiscard]] ETINT32 SqlBindInt(sqlite3_stmt* statement, int index, int32_t value);
// The same value through the 64-bit binding.
[[nodiscard]] ETINT32 SqlBindLong(sqlite3_stmt* statement, int index, int32_t value);
// Binds `text` (null binds NULL) without copying it: it must live until the statement has run. A text longer than
// kMaxBoundTextBytes is cut (and copied) unless noTruncate is set.
[[nodiscard]] ETINT32 SqlBindTextEx(sqlite3_stmt* statement, int index, const char* text, bool noTruncate);
[[nodiscard]] ETINT32 SqlBindText(sqlite3_stmt* statement, int index, const char* text);
[[nodiscard]] ETINT32 SqlBindTextTruncating(sqlite3_stmt* statement, int index, const char* text);
// Binds `length` bytes without copying them.
[[nodiscard]] ETINT32 SqlBindBlob(sqlite3_stmt* statement, int index, const void* data, int32_t length);

// A malloc'd, NUL-terminated copy of the column's text, cut to maxChars characters (UTF-8 sequences are kept
// whole) when maxChars > 0; "" for NULL. Null only when memory runs out. The caller frees it with free().
[[nodiscard]] char* CopyColumnText(sqlite3_stmt* statement, int column, int32_t maxChars);
// *length = the column's byte count; a malloc'd copy (caller frees), or null when it has no bytes.
[[nodiscard]] void* CopyColumnBlob(sqlite3_stmt* statement, int column, int32_t* length);
// Frees the `count` elements, then the array itself when count > 0.
void FreeStringArray(char** array, int count);

// Owns a statement prepared for one call: finalizes it on every way out.
class StatementHandle {
  public:
    explicit StatementHandle(sqlite3_stmt* statement = nullptr) : statement_(statement) {}
    ~StatementHandle() { sqlite3_finalize(statement_); }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// Resets a cached statement on every way out of an operation. It neither finalizes the statement nor clears its
// bindings, and does not own it.
class SQLiteStatementCleaner {
  public:
    explicit SQLiteStatementCleaner(sqlite3_stmt* statement) : statement_(statement) {}
    ~SQLiteStatementCleaner() {
        if (statement_ != nullptr)
            sqlite3_reset(statement_);
    }
    SQLiteStatementCleaner(const SQLiteStatementCleaner&) = delete;
    SQLiteStatementCleaner& operator=(const SQLiteStatementCleaner&) = delete;

  private:
    sqlite3_stmt* statement_ = nullptr;
};
