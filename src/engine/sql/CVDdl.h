// Data-definition statements: the compile step (checks of the parsed descriptors against the catalog) and
// the execute step (the schema change itself).
//
// Compile: cvCompileDdl runs once when the statement is prepared. Every check leaves through the statement's
// error exit (CVCompileAbort) with the error recorded in the statement at the position of the name
// concerned; IF EXISTS and IF NOT EXISTS turn a failing existence check into kind 42 (nothing to do), and
// CREATE OR REPLACE SYNCHRONIZATION PROFILE becomes kind 36 or 40.
//
// Execute: cvExecuteDdl checks the catalog again from the kind as parsed (a statement may run many times,
// and the schema may have changed since it was compiled), then applies the change through the schema
// operations of the database core. Errors are posted into the current request; it never throws.
//
// Both run under the engine mutex, on the statement's database (the request's current database).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/CVError.h"
#include "engine/core/tables/CVTableDescriptor.h"

struct CVStatement;
struct CVDatabase;
struct CVName;
struct CVKeyDescriptor;
struct CVColumnDef;
struct CVArticle;

constexpr size_t kCVMaxPublications = 64;
constexpr size_t kCVMaxArticleText = 2048;      // an article's condition text must stay below this
constexpr size_t kCVMaxSchemaPath = 512;        // bytes of the path of ALTER DATABASE SCHEMA FROM FILE
extern const char kCVDefaultPublicationName[];  // "qk_default_pub"

// What the checks of one statement found: the change to make, in the descriptors of the database core.
// Made on the stack by the compile step (and thrown away) and again by the execute step (and applied).
struct CVDdlWork {
    CVDatabase* db = nullptr;
    uint8_t kind = 0;  // the kind to execute (42: nothing to do)
    uint16_t table = kCVNoTable;
    CVTableDescriptor* target = nullptr;          // the table an ALTER, DROP or CREATE INDEX works on
    std::unique_ptr<CVTableDescriptor> newTable;  // CREATE TABLE
    std::vector<CVIndexDescriptor> indexes;       // indexes to add (CREATE INDEX, ADD ..., ADD/ALTER column)
    CVColumnDescriptor column;                    // ADD column, ALTER column
    uint16_t columnNumber = 0;                    // ALTER, DROP, RENAME column (0-based)
    uint16_t indexNumber = 0;                     // DROP INDEX, DROP/RENAME CONSTRAINT
    std::string newName;                          // renames
    uint8_t syncKind = 0;                         // RENAME table, ALTER SYNCHRONIZE
    bool syncKindChanges = false;
    int publication = -1;                                    // index of the publication worked on
    std::vector<int> publications;                           // DROP PUBLICATION
    std::vector<std::pair<uint16_t, std::string>> articles;  // (table object id, condition text)
    std::string profile;
    std::string options;
};

// True for the statement kinds whose compile step is cvCompileDdl (5-10, 17-20, 23-32, 34-43).
bool cvDdlKindCompiledHere(uint8_t kind);
// True for the kinds that cvExecuteDdl runs (the above less 32 TRUNCATE, with 42 doing nothing).
bool cvDdlKindExecutedHere(uint8_t kind);

// The compile step of the statement's kind. Leaves through the error exit on the first failed check.
void cvCompileDdl(CVStatement* statement);
// Runs the checks of the statement as parsed into work (the compile step without its kind changes); leaves
// through the error exit.
void cvDdlCheck(CVStatement* statement, CVDdlWork* work);
// The execute step: true when the change was made (or there was nothing to do); false with the error posted.
bool cvExecuteDdl(CVStatement* statement);

// ---- Compile steps by kind (cvCompileDdl dispatches to them) -------------------------------------------

// Table number of the name, or 65535 when there is none; with mustExist -141 (the name) at its position.
uint16_t cvResolveTableName(CVStatement* statement, const CVName& name, bool mustExist);
// Resolves the ALTER (or DROP, CREATE INDEX) target among the user tables (-141; -121 for a system table).
void cvLoadAlterTarget(CVStatement* statement, CVDdlWork* work);
void cvCompileCreateTable(CVStatement* statement, CVDdlWork* work);
// Column definitions of CREATE TABLE into the new table.
void cvCompileColumns(CVStatement* statement, CVDdlWork* work);
// One key of table (its key columns, name, and for a foreign key the referenced index) as a new index.
// createTable: the table is being created (its keys' columns are made NOT NULL); addUnique: ALTER TABLE ...
// ADD UNIQUE (a nullable column reports -195).
CVIndexDescriptor cvCompileKeys(CVStatement* statement, CVDdlWork* work, CVTableDescriptor* table,
                                const CVKeyDescriptor* key, bool createTable, bool addUnique);
void cvCompileCreateIndex(CVStatement* statement, CVDdlWork* work);
void cvCompileForeignKey(CVStatement* statement, CVDdlWork* work);
void cvCompileUniqueKey(CVStatement* statement, CVDdlWork* work);
void cvCompileDropTable(CVStatement* statement, CVDdlWork* work);
void cvCompileDropIndex(CVStatement* statement, CVDdlWork* work);
void cvCompileAddColumn(CVStatement* statement, CVDdlWork* work);
void cvCompileAlterColumn(CVStatement* statement, CVDdlWork* work);
void cvCompileDropColumn(CVStatement* statement, CVDdlWork* work);
void cvCompileDropConstraint(CVStatement* statement, CVDdlWork* work);
void cvCompileRenameTable(CVStatement* statement, CVDdlWork* work);
void cvCompileRenameColumn(CVStatement* statement, CVDdlWork* work);
void cvCompileRenameConstraint(CVStatement* statement, CVDdlWork* work);
// Whether the target may change to work->syncKind (-749 rows to upload, -1328 published "nosync" table).
void cvCompileSyncKindChange(CVStatement* statement, CVDdlWork* work, uint32_t position);
void cvCompileCreatePublication(CVStatement* statement, CVDdlWork* work);
// One article: table (-141), not named twice (-822), condition text (-973, -131).
void cvCompileArticle(CVStatement* statement, CVDdlWork* work, const CVArticle* article);
void cvCompileDropPublication(CVStatement* statement, CVDdlWork* work);
void cvCompileRenamePublication(CVStatement* statement, CVDdlWork* work);
void cvCompileAlterPublication(CVStatement* statement, CVDdlWork* work);
void cvCompileSyncProfile(CVStatement* statement, CVDdlWork* work);
void cvCompileLoadTable(CVStatement* statement, CVDdlWork* work);

// Index of the named unique constraint, foreign key or primary key of table (its flags into *flags), or -1.
int cvFindConstraint(const CVTableDescriptor* table, const char* name, size_t length, uint16_t* flags);
// The synchronisation kind implied by a table name's suffix ("nosync", "allsync", "download_only"), or
// 0xFF when the name has none.
uint8_t cvSyncKindFromName(const std::string& name);
// Gives index its final name among the indexes of table (and those in work->indexes): an explicit name
// must be free (-251 for a foreign key, else -111, or kind 42 when ifNotExists); an unnamed key takes the
// table's name, then that name with "000", "001", ... appended while it clashes.
void cvNameIndex(CVStatement* statement, CVDdlWork* work, CVIndexDescriptor* index, const CVTableDescriptor& table,
                 const CVName& given, bool ifNotExists);

// ---- Execute steps -------------------------------------------------------------------------------------

bool cvExecuteCreatePublication(CVStatement* statement, CVDdlWork* work);
bool cvExecuteDropPublication(CVStatement* statement, CVDdlWork* work);
bool cvExecuteAlterPublication(CVStatement* statement, CVDdlWork* work);
bool cvExecuteSyncProfile(CVStatement* statement, CVDdlWork* work);
bool cvExecuteSynchronize(CVStatement* statement, CVDdlWork* work);
bool cvAlterDatabaseSchemaFromFile(CVStatement* statement, CVDdlWork* work);
bool cvExecuteLoadTable(CVStatement* statement, CVDdlWork* work);

// How ALTER DATABASE SCHEMA FROM FILE runs one statement of its script: compile, execute, drop. Installed
// by the statement layer (the compiled-statement entries); without one the statement fails with -134.
// Returns false with the error posted; a query posts warning 111 and returns false.
using CVDdlScriptStatementFn = bool (*)(void* connection, const char* text);
void cvDdlSetScriptRunner(CVDdlScriptStatementFn runner);

// Installs the compile and run steps above in the statement layer's seams and the script runner that
// compiles, executes and drops each statement of a schema script. Engine mutex held (cvSqlContextInit).
void cvInstallDdl();
