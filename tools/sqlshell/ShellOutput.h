// Printers of result rows for the shell's output modes. Rows arrive one at a time and are written as they
// come; only table mode holds the first rows (kTableSizingRows) to size its columns.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum class ShellMode { table, list, csv, line, json };

// One value of a row: its text (the shell's null text for NULL), whether it is NULL and whether it is a number
// (JSON writes numbers bare).
struct ShellValue {
    std::string text;
    bool null = false;
    bool number = false;
};

class RowPrinter {
  public:
    virtual ~RowPrinter() = default;
    virtual void begin(const std::vector<std::string>& names) = 0;
    virtual void row(const std::vector<ShellValue>& values) = 0;
    // After the last row (also when the rows stopped early).
    virtual void end() = 0;
};

// Rows held by table mode before it writes the first, to size its columns; later rows that are wider are
// written wider rather than held.
constexpr size_t kTableSizingRows = 100;

std::unique_ptr<RowPrinter> makeRowPrinter(ShellMode mode, FILE* out, bool headers, const std::string& separator);

// Parses a mode name (any case); false when there is none of that name.
bool parseShellMode(const std::string& name, ShellMode* mode);
// Display width of UTF-8 text in code points.
size_t utf8Width(const std::string& s);
