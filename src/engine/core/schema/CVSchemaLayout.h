// Schema changes that create, drop or re-lay out tables: CREATE and DROP TABLE, ADD, ALTER and DROP of a
// column, ADD and DROP of an index (unique constraints and foreign keys are indexes), and the rebuild that
// re-encodes a table's rows into a new layout.
//
// Each change is a transaction of its own (cvDbBeginDdl .. cvDbEndDdl): it is refused with -952 while the
// upload state is unknown or a partial download is kept, and with -214 while cursors are open or statements
// are active. A change that fails (a value that does not convert, a duplicate in a new unique index, a row
// that breaks a new foreign key) is rolled back: the old descriptor, its storage and every row stay as
// they were.
//
// Descriptors given here are built by the SQL layer: columns with name, type byte (data type | nullable),
// declared size, default kind and text (column ids may be 0: they are assigned); indexes with key column
// numbers (| kCVKeyDescending), flags, name and hash size; a foreign key names its parent by table handle
// in refTable (kCVNoTable: the table itself) and the parent's index number in refIndex. Index 0 is the
// primary key.
//
// Engine mutex held, on the current connection of db; errors are posted into the current request.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/CVError.h"

struct CVDatabase;
struct CVTableDescriptor;
struct CVColumnDescriptor;
struct CVIndexDescriptor;

// Creates the table: a new object id and handle, its storage, its catalog record, then a commit. Returns
// the new handle, or 65535 with the error posted; a failed or refused creation leaves no descriptor,
// storage or catalog record behind.
uint16_t cvDbCreateTable(CVDatabase* db, std::unique_ptr<CVTableDescriptor> table);
// Removes the table's catalog record, commits, then frees its rows, indexes and map record and its handle
// (later tables move down one handle) and tells the event notifications. A table that other tables
// reference through a foreign key is refused with -121 (table name).
[[nodiscard]] bool cvDbDropTable(CVDatabase* db, uint16_t tableHandle);

// Definition changes. Each builds the new descriptor, stores it and rebuilds the table.
// The new column goes last; existing rows get its default (-195 for a NOT NULL column without one).
[[nodiscard]] bool cvDbAddColumn(CVDatabase* db, uint16_t tableHandle, const CVColumnDescriptor& column);
// Replaces the definition of column (0-based) keeping its id: every row's value is converted to the new
// type and size first; a value that does not convert fails the change with the conversion error.
[[nodiscard]] bool cvDbAlterColumn(CVDatabase* db, uint16_t tableHandle, uint16_t column, const CVColumnDescriptor& definition);
// Drops a column that no index uses (-127 with the column name otherwise).
[[nodiscard]] bool cvDbDropColumn(CVDatabase* db, uint16_t tableHandle, uint16_t column);
// Adds an index (a unique constraint or a foreign key when its flags say so) built over every row; a new
// foreign key is checked against every live row (-194).
[[nodiscard]] bool cvDbAddIndex(CVDatabase* db, uint16_t tableHandle, const CVIndexDescriptor& index);
// Drops an index other than the primary key (-937 with its name for index 0, -121 when a foreign key of
// another table refers to it).
[[nodiscard]] bool cvDbDropIndex(CVDatabase* db, uint16_t tableHandle, uint16_t index);

// Rebuilds the table into the descriptor stored in its catalog record ("tbl" row): rows are re-encoded
// when the layout changed (values converted by column id, NULL kept, new columns get their defaults, long
// values kept), indexes whose definition did not change keep their storage, the others are built over
// every row; with checkForeignKeys every live row must find its parents. On failure the rows and the old
// descriptor are put back and the error stays. Runs inside a schema change (cvDbBeginDdl); does not
// commit.
[[nodiscard]] bool cvDbRebuildTable(CVDatabase* db, uint16_t tableHandle, bool checkForeignKeys);

// For changes that only touch the catalog (publications): ends the statement and reloads the publications,
// then commits; with an error set, rolls back, reloads the publications and keeps the error.
void cvDbEndSchemaChange(CVDatabase* db);

// Frees a user table's rows (with their long values), row directory, indexes and map record; nothing on a
// failed database.
void cvDbFreeTableStorage(CVDatabase* db, CVTableDescriptor* table);

// Foreign keys in memory: every parent's list of referencing keys, recomputed from the tables' indexes.
void cvDbLinkForeignKeys(CVDatabase* db);
