// The database check: opens a database file without starting it (no recovery, nothing written), reads
// every page through the cache, checks record directories and the page map, loads the schema and
// validates every index of every table against its row directory.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CVError.h"

// Takes the engine mutex; posts into ctx and returns its sqlcode (0 when the database is sound). The
// parameters are a connection string (DBF, DBKEY); a file in use by a running database is -816.
int32_t cvCheckDatabase(CVContext* ctx, const char* connectionParameters);
