// Foreign keys from both sides, and the count of rows that a synchronisation would upload.
//
// A foreign key is an index of the child table (index flag kCVIndexForeignKey) naming a parent table and
// one of its indexes. check_on_commit keys (kCVIndexFkCheckOnCommit) are checked at commit instead of at the
// end of the statement; nullable keys (kCVIndexFkNullable) accept a key with NULL parts.
//
// Engine mutex held, on the current database; errors are posted into the current request.
#pragma once

#include <cstdint>

#include "engine/core/CVError.h"

class CVRowBuffer;
struct CVContext;
struct CVDatabase;
struct CVTableDescriptor;

// cvCheckForeignKeys flags.
constexpr unsigned kCVFkSkipCheckOnCommit = 0x1;
constexpr unsigned kCVFkMissingParentAlwaysFails = 0x4;
constexpr unsigned kCVFkOnlyCheckOnCommit = 0x100;  // the commit-time check: check_on_commit keys only

// cvFindReferencingRows flags.
constexpr unsigned kCVRefSkipCheckOnCommit = 0x01;
constexpr unsigned kCVRefCascade = 0x02;
constexpr unsigned kCVRefCascadeOnlySettled = 0x08;
constexpr unsigned kCVRefKeyKept = 0x10;
constexpr unsigned kCVRefNotPrimaryParent = 0x20;
constexpr unsigned kCVRefKeyKeptNotPrimary = 0x40;
constexpr unsigned kCVRefOnlyCheckOnCommit = 0x100;

// True when every foreign key of the row finds its parent (or is NULL in a nullable key, or references the
// row's own key in a self-referencing table unless kCVFkMissingParentAlwaysFails). With report, the first
// violation posts -194 (foreign key name, table name).
[[nodiscard]] bool cvCheckForeignKeys(CVTableDescriptor* table, const CVRowBuffer& row, unsigned flags, bool report);

// True when a row of a child table references the row's key (the first such foreign key goes to *childTable
// and *childIndex when they are given). With kCVRefCascade the referencing rows are deleted instead, each
// with warning 137 (parent table name); a row that kCVRefCascadeOnlySettled excludes stops the cascade with
// the row-key error -839.
[[nodiscard]] bool cvFindReferencingRows(CVTableDescriptor* table, const CVRowBuffer& row, unsigned flags, uint16_t* childTable,
                           uint16_t* childIndex);
// The commit-time check of the current connection's transaction: every row it inserted must find its
// parent through its check_on_commit keys, and no visible child may reference, through such a key, a row it
// deleted or whose key it changed. The first violation posts -194 (foreign key name, child table name).
// Called by commit before it applies the transaction.
[[nodiscard]] bool cvCommitCheckForeignKeys();

// -198 with the table's name, the foreign key's name and the referencing table's name.
void cvReportReferencedRow(uint16_t childTable, uint16_t childIndex, CVTableDescriptor* table);

// Rows of one table with an upload action; 0 for no_sync and download_only tables.
uint32_t cvTableCountUploadRows(CVTableDescriptor* table);
// Whether the table is published in the selected publications only through articles with a row predicate
// (warning 138 and false when predicates cannot be evaluated: no row filter is installed).
[[nodiscard]] bool cvTableNeedsRowFilter(CVDatabase* db, CVTableDescriptor* table, uint64_t publicationMask);
// Engine entry: rows to upload for the publications of the list, at most threshold when it is not 0.
uint32_t cvCountUploadRows(CVContext* ctx, const char* publicationList, uint32_t threshold);
// The same inside a running statement (count_upload_rows), without entering the engine.
uint32_t cvCountUploadRowsInStatement(const char* publicationList, uint32_t threshold);
