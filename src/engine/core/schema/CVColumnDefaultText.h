// The text by which the catalog shows a column's default ("autoincrement", "global autoincrement 1000",
// "current timestamp", "'text'", ...): syscolumn's "default" and the programming interface's table schema.
#pragma once

#include <optional>
#include <string>

struct CVTableDescriptor;
struct CVColumnDescriptor;

// No value for a column without a default (and for DEFAULT NULL). Constants are quoted, cut to 126 bytes.
std::optional<std::string> cvColumnDefaultText(const CVTableDescriptor& table, const CVColumnDescriptor& column);
