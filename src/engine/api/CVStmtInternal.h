// What the statement layer's files share: the conversions between engine values and host items
// (CVValueConversion.cpp), and the names and describes of a compiled statement's select items
// (CVStmtDescriptors.cpp). Only CVStmt.cpp and these files use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/api/CVStmt.h"

struct CVValue;

namespace cvstmt {

void setIndicator(const CVHostItem* item, int16_t value);
int16_t clampLength(size_t length);
void valueToHost(const CVValue& v, const CVHostItem* item);
void hostToValue(const CVHostItem* item, CVValue* v);
bool integerToHost(int64_t v, int host, void* data);
void textToHost(const char* text, size_t length, CVHostItem* item);
void dateTimeTextToHost(CVStmtRowColumns& columns, size_t column, CVHostItem* item);

// The names of a select item: display name (alias, column name or "[expr]"), the correlation name of its
// table (empty for an expression), its base table and base column (empty when it is no column), and
// whether the query named it itself.
struct CVColumnNames {
    std::string display;
    std::string correlation;
    std::string baseTable;
    std::string baseColumn;
    bool aliased = false;
};

void selectItemNames(CVStatement* st, uint16_t n, CVColumnNames* names);
void selectItemName(CVStatement* st, uint16_t n, char* name);
void describeStatement(CVStatement* st, CVDescriptorArea* area, int flags);

}  // namespace cvstmt
