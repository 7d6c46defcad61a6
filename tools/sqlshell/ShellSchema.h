// The schema of a database as DDL that can be run again: tables with their columns, defaults, primary key,
// unique and foreign keys and synchronisation kind, then their other indexes, then the publications.
#pragma once

#include <string>
#include <vector>

#include "engine/api/CVApi.h"

// An identifier as the lexer reads it back: bare when it is a plain word (a letter, then letters, digits and
// underscores) and no keyword, else in double quotes.
std::string sqlIdentifier(const std::string& name);
// The column's type as DDL ("varchar(40)", "numeric(10,2)", "timestamp").
std::string sqlTypeName(const CVTableDescription::Column& column);
// CREATE TABLE of one table, ending in ";\n".
std::string createTableText(const CVTableDescription& table, const std::vector<CVTableDescription>& all);
// The SQL of a column's DEFAULT clause from the catalog's description of it.
std::string defaultClauseText(const std::string& described);
// CREATE [UNIQUE] INDEX of each index that is not a key of the table, one per line.
std::string createIndexesText(const CVTableDescription& table);
std::string createPublicationText(const CVPublicationDescription& publication);
// How .indexes shows one index: "table.index [unique|primary key|foreign key] (a, b DESC)".
std::string indexLine(const CVTableDescription& table, const CVTableDescription::Index& index);
