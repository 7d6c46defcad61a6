/*
 * Writes result rows to a stream in one of five layouts. makeRowPrinter picks the printer; the
 * caller then calls begin once with the column names, row for each row, and end, which flushes
 * and, in json and table mode, also completes the output. The line, json and table printers keep
 * counters or widths that begin does not reset, so each result needs a printer of its own. The
 * stream is borrowed: it is never closed here and must outlive the printer.
 */
#include "ShellOutput.h"

#include <strings.h>

#include <algorithm>

namespace {

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b". The set of characters assumes the comma that makeRowPrinter passes for csv.
std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    // Taken as unsigned so that UTF-8 bytes from 0x80 on do not look negative, fall below 0x20 and
    // get escaped; they pass through unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// list and csv: one line per row, fields joined by a separator.
class DelimitedPrinter final : public RowPrinter {
  public:
    DelimitedPrinter(FILE* out, bool headers, std::string separator, bool csv)
        : out_(out), headers_(headers), separator_(std::move(separator)), csv_(csv) {}
    void begin(const std::vector<std::string>& names) override {
        if (headers_ && !names.empty())
            line(names);
    }
    void row(const std::vector<ShellValue>& values) override {
        std::vector<std::string> texts;
        texts.reserve(values.size());
        for (const ShellValue& v : values)
            texts.push_back(v.text);
        line(texts);
    }
    void end() override { std::fflush(out_); }

  private:
    void line(const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i != 0)
                std::fputs(separator_.c_str(), out_);
            // list mode writes the field as it stands, even when it contains the separator.
            std::fputs((csv_ ? csvField(fields[i]) : fields[i]).c_str(), out_);
        }
        std::fputc('\n', out_);
    }
    FILE* out_ = nullptr;
    bool headers_ = true;
    std::string separator_;
    bool csv_ = false;
};

// line: "name = value" per column, a blank line between rows.
class LinePrinter final : public RowPrinter {
  public:
    explicit LinePrinter(FILE* out) : out_(out) {}
    void begin(const std::vector<std::string>& names) override {
        names_ = names;
        // The widest name sets the column at which the equals signs line up.
        for (const std::string& n : names)
            width_ = std::max(width_, utf8Width(n));
    }
    void row(const std::vector<ShellValue>& values) override {
        if (rows_++ != 0)
            std::fputc('\n', out_);
        // Names are right-aligned by padding in front of them, counted in code points because
        // printf's own width counts bytes. width_ is at least as large as any name's width, so the
        // unsigned difference cannot wrap. With the columns id and name, id gets two blanks.
        for (size_t i = 0; i < values.size() && i < names_.size(); ++i)
            std::fprintf(out_, "%*s%s = %s\n", static_cast<int>(width_ - utf8Width(names_[i])), "", names_[i].c_str(),
                         values[i].text.c_str());
    }
    void end() override { std::fflush(out_); }

  private:
    FILE* out_ = nullptr;
    std::vector<std::string> names_;
    size_t width_ = 0;
    size_t rows_ = 0;
};

// json: one array of objects, one object per line.
class JsonPrinter final : public RowPrinter {
  public:
    explicit JsonPrinter(FILE* out) : out_(out) {}
    void begin(const std::vector<std::string>& names) override { names_ = names; }
    void row(const std::vector<ShellValue>& values) override {
        // The comma is written ahead of each later row, since a printer cannot know which row is
        // the last.
        std::fputs(rows_++ == 0 ? "[{" : ",\n{", out_);
        for (size_t i = 0; i < values.size() && i < names_.size(); ++i) {
            const ShellValue& v = values[i];
            // NULL is tested first, so the shell's null text never gets into the JSON. A number's
            // text is copied unchanged and must therefore already be valid JSON.
            std::string value = v.null ? "null" : v.number ? v.text : jsonString(v.text);
            std::fprintf(out_, "%s%s:%s", i == 0 ? "" : ",", jsonString(names_[i]).c_str(), value.c_str());
        }
        std::fputc('}', out_);
    }
    void end() override {
        // Without rows the opening bracket was never written, so nothing is closed and the output
        // stays empty.
        if (rows_ != 0)
            std::fputs("]\n", out_);
        std::fflush(out_);
    }

  private:
    FILE* out_ = nullptr;
    std::vector<std::string> names_;
    size_t rows_ = 0;
};

// table: boxed columns sized by the header and the first kTableSizingRows rows.
class TablePrinter final : public RowPrinter {
  public:
    TablePrinter(FILE* out, bool headers) : out_(out), headers_(headers) {}
    void begin(const std::vector<std::string>& names) override {
        names_ = names;
        // Without headers the widths start at 0 and come from the held rows alone.
        widths_.assign(names.size(), 0);
        if (headers_)
            for (size_t i = 0; i < names.size(); ++i)
                widths_[i] = utf8Width(names[i]);
    }
    void row(const std::vector<ShellValue>& values) override {
        std::vector<std::string> texts;
        texts.reserve(values.size());
        for (const ShellValue& v : values)
            texts.push_back(v.text);
        ++rows_;
        if (!started_) {
            for (size_t i = 0; i < texts.size() && i < widths_.size(); ++i)
                widths_[i] = std::max(widths_[i], utf8Width(texts[i]));
            held_.push_back(std::move(texts));
            // The row that fills the quota is already held, so start() writes it along with the
            // others.
            if (held_.size() >= kTableSizingRows)
                start();
            return;
        }
        line(texts);
    }
    void end() override {
        if (names_.empty())
            return;
        // Writes the rows still held when the result was shorter than the quota; does nothing if
        // they are out already.
        start();
        // With headers and no rows, start() has just drawn the rule under the header, and another
        // would double it.
        if (rows_ != 0 || !headers_)
            rule();
        std::fflush(out_);
    }

  private:
    void start() {
        if (started_)
            return;
        // Set once: from here on the widths are fixed and row() writes directly.
        started_ = true;
        rule();
        if (headers_) {
            line(names_);
            rule();
        }
        for (const auto& r : held_)
            line(r);
        held_.clear();
    }
    void rule() {
        // Two dashes more than the width, for the blank that line() puts on each side of a field.
        for (size_t w : widths_)
            std::fprintf(out_, "+%s", std::string(w + 2, '-').c_str());
        std::fputs("+\n", out_);
    }
    void line(const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size() && i < widths_.size(); ++i) {
            size_t w = utf8Width(fields[i]);
            // A field wider than its column gets no padding; the test keeps the unsigned
            // subtraction from wrapping.
            std::fprintf(out_, "| %s%s ", fields[i].c_str(),
                         std::string(w < widths_[i] ? widths_[i] - w : 0, ' ').c_str());
        }
        std::fputs("|\n", out_);
    }
    FILE* out_ = nullptr;
    bool headers_ = true;
    bool started_ = false;
    size_t rows_ = 0;
    std::vector<std::string> names_;
    std::vector<size_t> widths_;
    std::vector<std::vector<std::string>> held_;
};

}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte é counts
// as 1.
size_t utf8Width(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// separator matters only to list mode. headers is not passed to line and json, which repeat the
// names in every row.
std::unique_ptr<RowPrinter> makeRowPrinter(ShellMode mode, FILE* out, bool headers, const std::string& separator) {
    switch (mode) {
        case ShellMode::list:
            return std::make_unique<DelimitedPrinter>(out, headers, separator, false);
        case ShellMode::csv:
            return std::make_unique<DelimitedPrinter>(out, headers, ",", true);
        case ShellMode::line:
            return std::make_unique<LinePrinter>(out);
        case ShellMode::json:
            return std::make_unique<JsonPrinter>(out);
        case ShellMode::table:
            break;
    }
    return std::make_unique<TablePrinter>(out, headers);
}

// On failure *mode is left untouched. A new mode needs an entry in this table as well as a case in
// makeRowPrinter.
bool parseShellMode(const std::string& name, ShellMode* mode) {
    static constexpr struct {
        const char* name;
        ShellMode mode;
    } kModes[] = {{"table", ShellMode::table},
                  {"list", ShellMode::list},
                  {"csv", ShellMode::csv},
                  {"line", ShellMode::line},
                  {"json", ShellMode::json}};
    for (const auto& m : kModes)
        if (strcasecmp(name.c_str(), m.name) == 0) {
            *mode = m.mode;
            return true;
        }
    return false;
}
