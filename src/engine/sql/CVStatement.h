// The compiled statement object and the descriptors that the parser's actions lay down in it.
//
// The parser fills the kind, the flags, the trees and the per-kind operands; later compile phases resolve
// and run them. Everything a statement points at lives in its pool. A statement is used by one thread at a
// time, under the engine mutex.
#pragma once

#include <cstdint>

#include "engine/core/CVError.h"
#include "engine/core/tables/CVDefaultKinds.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVPool.h"

class CVExprNode;
class CVConstant;
class CVIdentifier;
class CVListItem;
class CVHostVariable;
class CVRowSource;
class CVSelectSource;
class CVTableScanSource;
struct CVDatabase;

// Statement kinds (the compiler and the executor dispatch on them).
enum CVStatementKind : uint8_t {
    kCVStmtQuery = 0,
    kCVStmtInsertSelect = 1,
    kCVStmtInsertValues = 2,
    kCVStmtUpdate = 3,
    kCVStmtDelete = 4,
    kCVStmtCreateTable = 5,
    kCVStmtCreateIndex = 6,
    kCVStmtCreatePublication = 7,
    kCVStmtDropTable = 8,
    kCVStmtDropIndex = 9,
    kCVStmtDropPublication = 10,
    kCVStmtCommit = 11,
    kCVStmtCheckpoint = 12,
    kCVStmtRollback = 13,
    kCVStmtStartSyncDelete = 14,
    kCVStmtStopSyncDelete = 15,
    kCVStmtForObject = 16,
    kCVStmtAddColumn = 17,
    kCVStmtAddForeignKey = 18,
    kCVStmtAddUnique = 19,
    kCVStmtAlterColumn = 20,
    kCVStmtDropColumn = 23,
    kCVStmtDropConstraint = 24,
    kCVStmtRenameTable = 25,
    kCVStmtRenameColumn = 26,
    kCVStmtRenameConstraint = 27,
    kCVStmtRenamePublication = 28,
    kCVStmtPublicationAdd = 29,
    kCVStmtPublicationAlter = 30,
    kCVStmtPublicationDrop = 31,
    kCVStmtTruncate = 32,
    kCVStmtSetOption = 33,
    kCVStmtAlterDatabaseSchema = 34,
    kCVStmtLoadTable = 35,
    kCVStmtCreateSyncProfile = 36,
    kCVStmtDropSyncProfile = 37,
    kCVStmtSynchronize = 38,
    kCVStmtAlterSyncProfileMerge = 39,
    kCVStmtAlterSyncProfileReplace = 40,
    kCVStmtAlterSynchronize = 41,
    kCVStmtNothing = 42,
    kCVStmtCreateOrReplaceSyncProfile = 43,
    kCVStmtCreateUser = 44,
    kCVStmtDropUser = 45,
    kCVStmtAlterUser = 46,
};

// Statement flag bits.
constexpr uint32_t kCVStmtFlagNoInsertColumns = 0x0002;
constexpr uint32_t kCVStmtFlagSubqueries = 0x0010;
constexpr uint32_t kCVStmtFlagHaving = 0x0040;
constexpr uint32_t kCVStmtFlagSyncClause = 0x4000;
constexpr uint32_t kCVStmtFlagIfNotExists = 0x8000;
constexpr uint32_t kCVStmtFlagIfExists = 0x10000;

// Synchronisation kinds of a SYNCHRONIZE clause.
constexpr uint8_t kCVSyncOn = 0;
constexpr uint8_t kCVSyncOff = 1;
constexpr uint8_t kCVSyncAll = 2;
constexpr uint8_t kCVSyncDownload = 128;

// A name as written: points into the statement's copy of the text.
struct CVName {
    const char* text = nullptr;
    uint16_t length = 0;
    uint16_t position = 0;
};

// Default kinds of a column definition (CVDefaultKind) and kCVKeyDescending are shared with the tables.

constexpr uint8_t kCVColumnNullable = 0x80;  // in CVColumnDef::type

struct CVColumnDef {
    CVColumnDef* next = nullptr;
    CVName name;
    uint8_t type = 0;  // type code, bit 7 nullable
    uint16_t length = 0;
    uint8_t defaultKind = kCVDefaultNone;
    const uint8_t* defaultText = nullptr;  // counted string (literal text or the partition size text)
};

struct CVKeyColumn {
    CVKeyColumn* next = nullptr;
    CVName name;
    uint16_t order = 0;
};

// Flag words of key descriptors.
enum CVKeyKind : uint16_t {
    kCVKeyIndex = 0,
    kCVKeyUniqueIndex = 1,
    kCVKeyUniqueConstraint = 2,
    kCVKeyPrimary = 3,
    kCVKeyForeign = 4,
};
constexpr uint16_t kCVKeyCheckOnCommit = 0x10;
constexpr uint16_t kCVKeyNullable = 0x20;

struct CVKeyDescriptor {
    CVKeyDescriptor* next = nullptr;
    CVName name;  // empty: unnamed (generated during compilation)
    uint16_t flags = 0;
    uint8_t hashSize = 0;
    CVKeyColumn* columns = nullptr;
    CVName referencedTable;  // foreign key only
    CVKeyColumn* referencedColumns = nullptr;
};

struct CVArticle {
    CVArticle* next = nullptr;
    CVName table;
    uint32_t whereOffset = 0;  // offset and length of the WHERE condition's text; 0 without one
    uint32_t whereLength = 0;
};

// LOAD TABLE option flags.
constexpr uint8_t kCVLoadCheckpoint = 0x01;
constexpr uint8_t kCVLoadDefaults = 0x02;
constexpr uint8_t kCVLoadUtf8 = 0x04;
constexpr uint8_t kCVLoadComputesOff = 0x08;
constexpr uint8_t kCVLoadCheckConstraintsOff = 0x10;

struct CVLoadTableDef {
    CVIdentifier* table = nullptr;
    CVListItem* columns = nullptr;
    CVExprNode* file = nullptr;  // CVIdentifier or string constant
    uint8_t optionFlags = 0;
    uint8_t delimiter = 0;
    uint32_t skipRows = 0;
    uint8_t strip = 0;  // token code of BOTH, OFF or ON; 0 when not given
    // Set by the compiler: the number of columns listed and the table's handle.
    uint16_t columnCount = 0;
    uint16_t tableId = 0xFFFF;
};

// What data definition, control and other non-query statements carry.
struct CVStatementOperands {
    CVName table;                    // CREATE/ALTER/DROP/TRUNCATE TABLE, CREATE INDEX, DROP INDEX t.i
    CVColumnDef* columns = nullptr;  // in source order
    CVColumnDef** columnsTail = nullptr;
    CVKeyDescriptor* primaryKey = nullptr;
    CVKeyDescriptor* uniqueConstraints = nullptr;  // in source order
    CVKeyDescriptor* foreignKeys = nullptr;        // in source order
    CVKeyDescriptor* index = nullptr;              // CREATE INDEX
    CVName objectName;              // DROP INDEX's index, DROP COLUMN, RENAME's old name, ALTER column, the constraint
    CVName newName;                 // RENAME ... TO new
    uint8_t nullabilityChange = 0;  // ALTER column: 1 NULL given, 2 NOT NULL given
    CVName publication;
    CVArticle* articles = nullptr;
    CVListItem* names = nullptr;  // DROP PUBLICATION list
    CVName profile;               // synchronisation profile (empty for SYNCHRONIZE USING)
    CVConstant* profileOptions = nullptr;
    CVLoadTableDef load;
    CVIdentifier* optionName = nullptr;
    CVConstant* optionValue = nullptr;
    CVIdentifier* userName = nullptr;
    CVIdentifier* password = nullptr;
    CVConstant* schemaFile = nullptr;
    uint16_t syncClausePosition = 0;
    // The kind as parsed: compilation may turn a statement into kind 42 (IF [NOT] EXISTS) or resolve 43,
    // and the data-definition executor checks the catalog again from the original kind. 0xFF: not yet kept.
    uint8_t parsedKind = 0xFF;
};

enum CVStatementState : uint8_t {
    kCVStmtCompiling = 0,
    kCVStmtPrepared = 1,
    kCVStmtFailed = 2,
    kCVStmtOpen = 3,
    kCVStmtDropped = 4,
};

class CVTempTableSource;
struct CVColumnSource;
struct CVUpdatableTables;

struct CVStatement {
    CVPool pool;
    const char* text = nullptr;  // the statement's copy of the SQL text; positions are offsets from it
    uint32_t textLength = 0;
    void* connection = nullptr;
    CVDatabase* database = nullptr;
    void* cursor = nullptr;
    CVRowSource* rootPlan = nullptr;
    CVRowSource* secondPlan = nullptr;
    CVTableScanSource* targetScan = nullptr;  // the table whose rows INSERT, UPDATE, DELETE or LOAD change
    CVListItem* insertColumns = nullptr;
    CVListItem* updateColumns = nullptr;
    uint16_t insertColumnsPosition = 0;  // INSERT without a column list: the token after the table name
    CVStatementOperands operands;
    CVHostVariable* hostVariables = nullptr;  // in order of appearance
    CVHostVariable* lastHostVariable = nullptr;
    // The host variable cvStatementParameter found last and its number (from 1; 0: none). The list only
    // grows at its end, so that variable keeps its number; parameters bound in order are found in one step.
    CVHostVariable* foundHostVariable = nullptr;
    uint16_t foundHostVariableNumber = 0;
    // The select-list item cvStatementSelectListItem found last, its number (0: none) and the list it was
    // found in: a row's columns read in order are found in one step each.
    CVListItem* foundSelectItem = nullptr;
    CVListItem* foundSelectList = nullptr;
    uint16_t foundSelectItemNumber = 0;
    uint32_t cursorOptions = 76;
    uint16_t errorPosition = 0;
    uint8_t kind = kCVStmtQuery;
    uint8_t state = kCVStmtCompiling;
    uint16_t tempTableId = 0xFFFE;
    uint32_t flags = 0;  // 24 bits
    uint8_t syncKind = 0;
    // Set by query analysis when the plan needs what only temporary results can deliver (ordering, grouping,
    // duplicate removal) and those are not available: running the statement reports -134 with this text at
    // this position instead of returning rows in a wrong order or ungrouped.
    const char* unsupportedFeature = nullptr;
    uint16_t unsupportedPosition = 0;
    // The temporary results of the plans (chained through nextTemp); their tables go with the statement.
    CVTempTableSource* tempResults = nullptr;
    // The first compile error (sqlcode 0 when none); the compile entry posts it to the caller's context.
    CVError error;
    // The values of the current row of every node with a result slot (and the row sources' state).
    uint8_t* resultArea = nullptr;
    uint32_t resultSize = 0;
    // How many times a cursor of the query was opened (1 for the first): what a sub-query computed once per
    // opening compares with.
    uint32_t openings = 0;
    // Sub-query value caches whose source is open (released when the cursor closes or the statement ends).
    struct CVSubqueryCache* subqueryCaches = nullptr;
    // Where each select-list column comes from (newest first), for the result-column names.
    CVColumnSource* columnSources = nullptr;
    // While an updatable query compiles: the row sources its cursor may change, and the temporary-table
    // columns that keep their keys (null for every other statement).
    CVUpdatableTables* updatable = nullptr;
};
