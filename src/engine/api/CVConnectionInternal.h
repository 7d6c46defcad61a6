// What the interface's own parts (the schema objects) and its tests use beyond CVConnection: a
// result set over a catalog query. Catalog queries compile in the catalog mode; every query, prepared
// statements too, can name the system tables (systable, syscolumn, sysindex, ...).
#pragma once

#include "engine/api/CVApi.h"

// Prepares sql as a catalog query, binds the text parameters in order and opens it. The result set owns its
// statement (its Close drops it); null with the error in the connection's context.
CVResultSet* cvConnectionOpenQuery(CVConnection* connection, const char* sql, const char* const* textParameters,
                                   int parameterCount);
