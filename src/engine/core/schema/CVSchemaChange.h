// Schema changes that keep the table's row layout: renames of tables, columns and indexes and the
// synchronisation kind of a table. Each is a transaction of its own: it starts from a commit, stores the
// changed descriptor in the catalog and ends with a commit, or with a rollback that puts the old value back.
//
// Engine mutex held, on the current connection of db.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CVError.h"

struct CVDatabase;

constexpr uint16_t kCVAllTables = 65535;

// Synchronisation kinds (bits 0, 1 and 7 of the table flags byte).
constexpr uint8_t kCVSyncKindNormal = 0;
constexpr uint8_t kCVSyncKindNone = 0x01;
constexpr uint8_t kCVSyncKindAll = 0x02;
constexpr uint8_t kCVSyncKindDownloadOnly = 0x80;

// Whether a schema change may run now: -952, -214 (cursors open or statements active), or the table (all
// tables for kCVAllTables) not writable (-121).
[[nodiscard]] bool cvDbCheckDdlAllowed(CVDatabase* db, uint16_t tableHandle);
// Commits the open work without flush, checks the connection and cvDbCheckDdlAllowed, and keeps the row
// cache off the table (all tables for kCVAllTables) until cvDbEndDdl. While a schema script loads it neither
// commits nor touches the row cache: the load is one transaction. On failure nothing is to be ended.
[[nodiscard]] bool cvDbBeginDdl(CVDatabase* db, uint16_t tableHandle);
[[nodiscard]] bool cvDbBeginDdlAll(CVDatabase* db);
// Commits the change; with an error set (or a failing commit), rolls it back and keeps the error. While a
// schema script loads it only ends the statement.
void cvDbEndDdl(CVDatabase* db);

[[nodiscard]] bool cvDbRenameTable(CVDatabase* db, uint16_t tableHandle, const std::string& newName, uint8_t syncKind);
[[nodiscard]] bool cvDbSetTableSyncKind(CVDatabase* db, uint16_t tableHandle, uint8_t syncKind);
[[nodiscard]] bool cvDbRenameColumn(CVDatabase* db, uint16_t tableHandle, uint16_t column, const std::string& newName);
[[nodiscard]] bool cvDbRenameIndex(CVDatabase* db, uint16_t tableHandle, uint16_t index, const std::string& newName);

// Checks of a definition change before anything is written. Conversion: every live row's value of the
// column must convert to the new type and size (the conversion error of the first that does not, e.g.
// -157, is posted). Foreign keys: every live row must find its parent through every foreign key of the table
// (-194 for the first that does not). Neither changes the table.
[[nodiscard]] bool cvDbCheckColumnConversion(CVDatabase* db, uint16_t tableHandle, uint16_t column, uint8_t newType,
                               uint16_t newSize);
[[nodiscard]] bool cvDbCheckRowsForeignKeys(CVDatabase* db, uint16_t tableHandle);
