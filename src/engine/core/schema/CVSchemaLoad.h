// Loading a whole schema script: the tables the script defines replace the tables of the database, and
// the rows of every table the script defines again (same name, same synchronisation kind) move into the
// new definition, converted column by column as a single-table rebuild converts them.
//
//   cvDbBeginSchemaLoad      commits the open work, sets schema-load mode 1, sets the old tables aside and
//                            removes their catalog records; the script's CREATE TABLE statements then build
//                            the new table list (a table defined again keeps its object id).
//   cvDbApplyLoadedSchema    mode 2: moves the rows of each old table into its new definition and checks the
//                            new foreign keys over every live row; frees the storage of the old tables;
//                            commits; mode 0.
//   cvDbDiscardLoadedSchema  after a failure: frees the new tables, rolls the catalog back and puts the old
//                            tables back as they were.
//
// No row is ever deleted by a load: a row that cannot be converted, whose key cannot be added to a new
// index, or that breaks a new foreign key fails the apply with that error (e.g. -157, -193, -194), and the
// discard then leaves every table and row as before the load. Rows that exist only on this device would
// otherwise be lost, since nothing would upload them again. Warning 130 (rows deleted by a load) is thus
// never posted.
//
// Changes during the load are not committed one by one: the load is one transaction. Publications are kept
// as they are (a table defined again keeps its object id, so their articles still name it).
//
// Engine mutex held, on the current connection of db; errors are posted into the current request.
#pragma once

#include <cstdint>

#include "engine/core/CVError.h"

struct CVDatabase;

[[nodiscard]] bool cvDbBeginSchemaLoad(CVDatabase* db);
[[nodiscard]] bool cvDbApplyLoadedSchema(CVDatabase* db);
void cvDbDiscardLoadedSchema(CVDatabase* db);
