// Wires the schema library into the database core: table scans of kinds 2-8 read the system tables, and the
// foreign keys are enforced. At the end of each statement a new row version must find its parents through
// every key not checked at commit (-194), and a deleted row or a changed key must not be referenced by a
// visible child (-198); the statement is then undone. Before a commit, cvCommitCheckForeignKeys checks the
// check_on_commit keys (-194) and the commit is refused.
//
// Engine mutex held for everything but cvInstallSchemaHooks.
#pragma once

#include <cstdint>
#include <memory>

struct CVDatabase;
struct CVTableDescriptor;

// Fills the schema slots of cvDbHooks(). Idempotent; call at start-up before any engine work runs, or with the
// engine mutex held.
void cvInstallSchemaHooks();

// A finished, read-only descriptor of system table kind (2-8) of db, to open a CVTableScan of that kind on:
// integer columns are BIGINT, texts VARCHAR and times TIMESTAMP, all nullable, column names as
// CVSystemTableCursor::ColumnName gives them. It belongs to no handle; the row store of db is told of its row
// size, so row buffers bound to it have room. Null with the error posted (-141 for an unknown kind).
std::unique_ptr<CVTableDescriptor> cvSystemTableDescriptor(CVDatabase* db, uint8_t kind);
