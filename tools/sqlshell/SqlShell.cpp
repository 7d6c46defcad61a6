#include "SqlShell.h"

#include <strings.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/api/CVApi.h"
#include "engine/api/CVConnectionInternal.h"

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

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

// Display width of UTF-8 text: code points, not bytes.
size_t width(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

}  // namespace

void SqlShell::reportError(const char* what) {
    const CVError* e = connection_->GetLastError();
    char text[256];
    cvErrorGetString(e, text, sizeof text);
    FILE* to = interactive_ ? out_ : err_;
    std::fprintf(to, "Error: %sSQLCODE %d: %s\n", what, e->sqlcode, text);
    std::fflush(to);
    hadError_ = true;
}

size_t SqlShell::statementEnd() const {
    char quote = 0;
    bool lineComment = false;
    for (size_t i = 0; i < pending_.size(); ++i) {
        char c = pending_[i];
        if (lineComment) {
            if (c == '\n')
                lineComment = false;
        } else if (quote != 0) {
            if (c == quote)
                quote = 0;  // a doubled quote closes and reopens: same outcome
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '-' && i + 1 < pending_.size() && pending_[i + 1] == '-') {
            lineComment = true;
        } else if (c == ';') {
            return i;
        }
    }
    return std::string::npos;
}

bool SqlShell::feedLine(const std::string& line) {
    if (trim(pending_).empty()) {
        pending_.clear();
        std::string t = trim(line);
        if (t.empty() || t.rfind("--", 0) == 0)
            return true;
        if (t[0] == '.')
            return runDotCommand(t);
    }
    pending_ += line;
    pending_ += '\n';
    for (size_t end = statementEnd(); end != std::string::npos; end = statementEnd()) {
        std::string sql = trim(pending_.substr(0, end));
        pending_.erase(0, end + 1);
        if (!sql.empty() && !runStatement(sql))
            return false;
        if (trim(pending_).empty()) {
            pending_.clear();
            break;
        }
    }
    return !quit_;
}

bool SqlShell::runStream(FILE* in) {
    char buffer[4096];
    std::string line;
    for (;;) {
        if (interactive_) {
            std::fputs(trim(pending_).empty() ? "kolvaet-sql> " : "       ...> ", out_);
            std::fflush(out_);
        }
        line.clear();
        bool got = false;
        while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
            got = true;
            line += buffer;
            if (!line.empty() && line.back() == '\n')
                break;
        }
        if (!got)
            break;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!feedLine(line))
            return !(bail_ && hadError_);
    }
    if (!trim(pending_).empty()) {  // a last statement without its ';'
        std::string sql = trim(pending_);
        pending_.clear();
        if (!runStatement(sql))
            return false;
    }
    return !(bail_ && hadError_);
}

bool SqlShell::runText(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!feedLine(line))
            return !(bail_ && hadError_);
    if (!trim(pending_).empty()) {
        std::string sql = trim(pending_);
        pending_.clear();
        return runStatement(sql);
    }
    return !(bail_ && hadError_);
}

bool SqlShell::runStatement(const std::string& sql) {
    auto started = std::chrono::steady_clock::now();
    bool ok = runQueryText(sql, {});
    if (timer_) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(out_, "Run Time: %.3f ms\n", ms);
    }
    return ok || !bail_;
}

bool SqlShell::runQueryText(const std::string& sql, const std::vector<std::string>& parameters) {
    CVPreparedStatement* st = connection_->PrepareStatement(sql.c_str());
    if (st == nullptr) {
        reportError("");
        return false;
    }
    for (size_t i = 0; i < parameters.size(); ++i)
        st->SetParameterString(static_cast<uint16_t>(i + 1), parameters[i].c_str(), -1);
    if (!st->ProducesResultSet()) {
        bool ok = st->ExecuteStatement();
        int32_t code = connection_->GetLastError()->sqlcode;
        if (code < 0 || code == 111) {
            reportError("");
            st->Close();
            connection_->Rollback();
            return false;
        }
        st->Close();
        if (!connection_->Commit()) {
            reportError("commit: ");
            return false;
        }
        (void)ok;
        return true;
    }
    CVResultSet* rs = st->ExecuteQuery();
    if (rs == nullptr) {
        reportError("");
        st->Close();
        return false;
    }
    return printResultSet(rs, st);
}

bool SqlShell::printResultSet(CVResultSet* rs, CVPreparedStatement* st) {
    CVResultSetSchema* schema = rs->GetResultSetSchema();
    uint16_t columns = schema->GetColumnCount();
    std::vector<std::string> names;
    for (uint16_t c = 1; c <= columns; ++c) {
        const char* name = schema->GetColumnName(c);
        names.emplace_back(name != nullptr ? name : "");
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<bool>> nulls;
    while (rs->Next()) {
        std::vector<std::string> row;
        std::vector<bool> rowNulls;
        for (uint16_t c = 1; c <= columns; ++c) {
            bool isNull = rs->IsNull(c);
            rowNulls.push_back(isNull);
            if (isNull) {
                row.push_back(nullValue_);
                continue;
            }
            std::string value(rs->GetStringLength(c) + 1, '\0');
            rs->GetString(c, value.data(), static_cast<uint32_t>(value.size()));
            value.resize(std::strlen(value.c_str()));
            row.push_back(value);
        }
        rows.push_back(std::move(row));
        nulls.push_back(std::move(rowNulls));
    }
    bool ok = connection_->GetLastError()->sqlcode >= 0;
    if (!ok)
        reportError("");
    rs->Close();
    if (st != nullptr)
        st->Close();
    printRows(names, rows, nulls);
    return ok;
}

void SqlShell::printRows(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::vector<bool>>&) {
    if (mode_ == Mode::Csv || mode_ == Mode::List) {
        const char* sep = mode_ == Mode::Csv ? "," : "|";
        auto line = [&](const std::vector<std::string>& fields) {
            for (size_t i = 0; i < fields.size(); ++i)
                std::fprintf(out_, "%s%s", i == 0 ? "" : sep,
                             (mode_ == Mode::Csv ? csvField(fields[i]) : fields[i]).c_str());
            std::fputc('\n', out_);
        };
        if (headers_ && !names.empty())
            line(names);
        for (const auto& row : rows)
            line(row);
        std::fflush(out_);
        return;
    }
    if (names.empty())
        return;
    std::vector<size_t> widths(names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i)
        widths[i] = headers_ ? width(names[i]) : 0;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], width(row[i]));
    auto rule = [&] {
        for (size_t w : widths)
            std::fprintf(out_, "+%s", std::string(w + 2, '-').c_str());
        std::fputs("+\n", out_);
    };
    auto line = [&](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i)
            std::fprintf(out_, "| %s%s ", fields[i].c_str(), std::string(widths[i] - width(fields[i]), ' ').c_str());
        std::fputs("|\n", out_);
    };
    rule();
    if (headers_) {
        line(names);
        rule();
    }
    for (const auto& row : rows)
        line(row);
    if (!rows.empty() || !headers_)
        rule();
    std::fflush(out_);
}

bool SqlShell::runDotCommand(const std::string& line) {
    std::istringstream words(line);
    std::string command, argument;
    words >> command;
    std::getline(words, argument);
    argument = trim(argument);
    if (command == ".quit" || command == ".exit") {
        quit_ = true;
        return false;
    }
    if (command == ".tables" || command == ".schema" || command == ".indexes") {
        std::vector<CVTableDescription> tables;
        if (!cvConnectionDescribeTables(connection_, &tables)) {
            reportError("");
            return !bail_;
        }
        bool found = argument.empty();
        for (const CVTableDescription& t : tables) {
            if (command == ".tables") {
                std::fprintf(out_, "%s\n", t.name.c_str());
                continue;
            }
            if (!argument.empty() && strcasecmp(argument.c_str(), t.name.c_str()) != 0)
                continue;
            found = true;
            if (command == ".indexes") {
                for (const auto& ix : t.indexes) {
                    std::string columns;
                    for (const std::string& c : ix.columns)
                        columns += (columns.empty() ? "" : ", ") + c;
                    std::fprintf(out_, "%s.%s%s (%s)\n", t.name.c_str(), ix.name.c_str(), ix.unique ? " unique" : "",
                                 columns.c_str());
                }
                continue;
            }
            std::fprintf(out_, "CREATE TABLE %s (\n", t.name.c_str());
            for (size_t i = 0; i < t.columns.size(); ++i)
                std::fprintf(out_, "  %s %s%s%s\n", t.columns[i].name.c_str(), t.columns[i].type.c_str(),
                             t.columns[i].nullable ? "" : " NOT NULL", i + 1 < t.columns.size() ? "," : "");
            std::fputs(");\n", out_);
        }
        std::fflush(out_);
        if (!found) {
            std::fprintf(err_, "Error: no table \"%s\"\n", argument.c_str());
            hadError_ = true;
            return !bail_;
        }
        return true;
    }
    if (command == ".read") {
        if (argument.empty() || readDepth_ >= 16) {
            std::fprintf(err_, "Error: .read needs a file (and at most 16 nested reads)\n");
            hadError_ = true;
            return !bail_;
        }
        std::ifstream file(argument);
        if (!file) {
            std::fprintf(err_, "Error: cannot open \"%s\"\n", argument.c_str());
            hadError_ = true;
            return !bail_;
        }
        std::stringstream text;
        text << file.rdbuf();
        std::string saved;
        saved.swap(pending_);
        ++readDepth_;
        bool ok = runText(text.str());
        --readDepth_;
        pending_.swap(saved);
        return ok && !quit_;
    }
    if (command == ".mode") {
        if (argument == "table")
            mode_ = Mode::Table;
        else if (argument == "list")
            mode_ = Mode::List;
        else if (argument == "csv")
            mode_ = Mode::Csv;
        else {
            std::fprintf(err_, "Error: .mode table|list|csv\n");
            hadError_ = true;
            return !bail_;
        }
        return true;
    }
    if (command == ".headers" || command == ".timer") {
        bool on = argument == "on";
        if (!on && argument != "off") {
            std::fprintf(err_, "Error: %s on|off\n", command.c_str());
            hadError_ = true;
            return !bail_;
        }
        (command == ".headers" ? headers_ : timer_) = on;
        return true;
    }
    if (command == ".nullvalue") {
        nullValue_ = argument;
        return true;
    }
    if (command == ".help") {
        std::fputs(
            ".tables  .schema [table]  .indexes  .read FILE  .mode table|list|csv  .headers on|off\n"
            ".nullvalue TEXT  .timer on|off  .quit\n",
            out_);
        return true;
    }
    std::fprintf(err_, "Error: unknown command \"%s\" (.help lists them)\n", command.c_str());
    hadError_ = true;
    return !bail_;
}
