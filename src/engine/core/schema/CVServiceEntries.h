// Small services for the programming interface, the synchronisation client and the built-in functions.
// Engine mutex held unless an entry takes a context (then it enters the engine and checks the connection).
#pragma once

#include <cstddef>
#include <cstdint>

class CVRowBuffer;
struct CVContext;
struct CVTableDescriptor;

// Internal type code (its low 5 bits) to the codes of the schema interfaces; 0 outside 1-29 and for the
// internal-only types.
uint16_t cvTypeToStorageType(unsigned type);
uint16_t cvTypeToSqlType(unsigned type);

// The last value this connection gave an autoincrement column (0 when none or on a connection error).
uint64_t cvGetLastAutoincrementValue(CVContext* ctx);

// Text option n of the current database: 0 date_format, 1 date_order, 2 nearest_century, 3 precision,
// 4 scale, 5 time_format, 6 timestamp_format, 7 timestamp_with_time_zone_format. Empty without a database.
const char* cvDbOptionText(int n);
[[nodiscard]] int cvDbOptionInt(int n);

// Posts -839 with the table's name and the row's key values (the columns of the table's first index, each
// at most 128 characters of its text form, joined by ",", at most 128 characters in all).
void cvReportRowKeyError(CVTableDescriptor* table, const CVRowBuffer& row);

// Length of property name n (0 beyond the table).
size_t cvPropertyNameLength(int n);
