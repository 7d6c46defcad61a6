// Autoincrement and global autoincrement counters of a table.
//
// The autoincrement value (u64 at offset 36 of the table's map area) is the highest value given or seen.
// A global-autoincrement table takes values G x P + position from its partition of size P, G being the
// database's global id (0x7FFFFFFF = not set); the same word then holds the highest position used.
// All functions run under the engine mutex.
#pragma once

#include <cstdint>

#include "engine/core/tables/CVTableDescriptor.h"

constexpr uint32_t kCVGlobalIdUnset = 0x7FFFFFFF;

uint64_t cvAutoincValue(const CVTableDescriptor* table);
void cvAutoincSetValue(CVTableDescriptor* table, uint64_t value);

// Adds increment to the table's value and returns the new one in *value; a non-zero increment makes the
// table the connection's last-identity table. Returns 0, or 1 when the value wrapped to 0 or an error was
// already set (nothing happens then).
int cvAutoincNext(uint64_t* value, CVTableDescriptor* table, uint64_t increment);
// Raises the table's value to value when it is greater (unsigned).
void cvAutoincNoteValue(uint64_t value, CVTableDescriptor* table);
// The same, only when globalId is the database's G.
void cvAutoincNoteValueInDb(uint64_t value, uint32_t globalId, CVTableDescriptor* table);

// Advances the partition position; 1 when G is not set or the position would pass P, else 0 with the
// position, G and P.
int cvGlobalAutoincNext(uint64_t* position, uint32_t* globalId, uint64_t* partition, CVTableDescriptor* table,
                        uint64_t increment);
// The next value G x P + position, false when there is none (no G, a full partition or an overflow).
bool cvGlobalAutoincNextValue(CVTableDescriptor* table, uint64_t* value);
// An explicit value v of a global-autoincrement column: raises the position to v mod P when v / P is G.
void cvGlobalAutoincNoteValue(uint64_t value, CVTableDescriptor* table);

// Makes id the database's G when it differs: stores it through the row store's hook (property 13
// "global_database_id"), then every partitioned user table restarts at position 0. False when storing fails.
bool cvSetGlobalDatabaseId(CVRowStore* rows, uint32_t id);
uint32_t cvGetGlobalDatabaseId(const CVRowStore* rows);
// The largest 100 x position / P over the partitioned user tables (100 for a full one), 0 when none.
uint32_t cvGlobalAutoincrementPercentUsed(const CVRowStore* rows);
