// What the interface's own parts (schema objects, the SQL shell's dot-commands) use beyond CVConnection: a
// result set over a catalog query. Catalog queries compile in the mode that reaches the system tables
// (systable, syscolumn, sysindex, ...); prepared statements do not.
#pragma once

#include <string>
#include <vector>

#include "engine/api/CVApi.h"

// Prepares sql as a catalog query, binds the text parameters in order and opens it. The result set owns its
// statement (its Close drops it); null with the error in the connection's context.
CVResultSet* cvConnectionOpenQuery(CVConnection* connection, const char* sql, const char* const* textParameters,
                                   int parameterCount);

// The user tables of the connection's database as the catalog describes them, in creation order; false
// with the error in the connection's context.
struct CVTableDescription {
    struct Column {
        std::string name;
        std::string type;  // e.g. "integer", "varchar(40)"
        bool nullable = false;
        uint8_t dataType = 0;  // engine data type code
    };
    struct Index {
        std::string name;
        bool unique = false;
        std::vector<std::string> columns;
        std::vector<bool> descending;
    };
    std::string name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
};
bool cvConnectionDescribeTables(CVConnection* connection, std::vector<CVTableDescription>* tables);
