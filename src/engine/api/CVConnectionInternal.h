// What the interface's own parts (schema objects, the SQL shell's dot-commands) use beyond CVConnection: a
// result set over a catalog query. Catalog queries compile in the catalog mode; every query, prepared
// statements too, can name the system tables (systable, syscolumn, sysindex, ...).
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
        uint8_t dataType = 0;     // engine data type code
        uint16_t size = 0;        // declared size (numeric: precision | scale << 8)
        std::string defaultText;  // as the catalog shows it; empty without a default
    };
    struct Index {
        std::string name;
        bool unique = false;
        bool primary = false;  // the table's first index
        uint16_t flags = 0;    // kCVIndex* of the descriptor
        std::vector<std::string> columns;
        std::vector<bool> descending;
        std::string foreignTable;  // foreign keys: the referenced table and its index
        std::string foreignIndex;
    };
    std::string name;
    uint8_t flags = 0;  // kCVTable* (synchronisation type)
    std::vector<Column> columns;
    std::vector<Index> indexes;
};
// The publications of the database other than the default one, in publication id order: name and articles
// (table name, row predicate, empty when none).
struct CVPublicationDescription {
    std::string name;
    std::vector<std::pair<std::string, std::string>> articles;
};
bool cvConnectionDescribePublications(CVConnection* connection, std::vector<CVPublicationDescription>* publications);
bool cvConnectionDescribeTables(CVConnection* connection, std::vector<CVTableDescription>* tables);
