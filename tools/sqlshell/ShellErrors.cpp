#include "ShellErrors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Sentence {
    int32_t code;
    const char* text;
    const char* bare = nullptr;  // when the block lacks a parameter that text names
};

// %N is parameter N of the error block.
constexpr std::array kSentences = {
    Sentence{-78, "out of memory"},
    Sentence{-110, "an object named '%1' already exists"},
    Sentence{-111, "an index named '%1' already exists"},
    Sentence{-113, "no primary key or unique constraint of '%2' matches the foreign key"},
    Sentence{-118, "table '%1' needs a primary key"},
    Sentence{-126, "a table can have only one primary key"},
    Sentence{-127, "column '%1' is indexed and cannot be changed or dropped"},
    Sentence{-131, "syntax error near '%1'", "syntax error: incomplete statement"},
    Sentence{-134, "not supported: %1"},
    Sentence{-141, "no table named '%1'", "no such table"},
    Sentence{-143, "no column named '%1'", "no such column"},
    Sentence{-144, "column name '%1' is ambiguous"},
    Sentence{-149, "'%1' must appear in GROUP BY or inside an aggregate",
             "a selected column must appear in GROUP BY or inside an aggregate"},
    Sentence{-150, "an aggregate function is not allowed here"},
    Sentence{-154, "wrong number of arguments for function '%1'"},
    Sentence{-157, "cannot convert '%1' to %2", "a value cannot be converted to the type it is used as"},
    Sentence{-158, "value '%1' is out of range for the column's type", "a value is out of range for the column's type"},
    Sentence{-183, "no index named '%1'"},
    Sentence{-193, "table '%1' already has a row with key %2"},
    Sentence{-194, "no row matches foreign key '%1' of table '%2'"},
    Sentence{-195, "column '%1' of table '%2' cannot be NULL"},
    Sentence{-196, "unique index '%1' of table '%2' already holds this key"},
    Sentence{-198, "rows still refer to this row of '%1' (foreign key '%2' of table '%3')"},
    Sentence{-200, "no option named '%1'"},
    Sentence{-201, "bad value for option '%1'"},
    Sentence{-210, "the row is being changed by another connection"},
    Sentence{-214, "table '%1' is in use"},
    Sentence{-250, "name too long: '%1'"},
    Sentence{-280, "no publication named '%1'"},
    Sentence{-299, "interrupted"},
    Sentence{-305, "storage failure (%1); the database is marked damaged",
             "storage failure; the database is marked damaged"},
    Sentence{-645, "cannot create the database file (%1)", "cannot create the database file"},
    Sentence{-689, "no parameter number %1"},
    Sentence{-816, "the database file is locked by another process"},
    Sentence{-830, "two columns of the select list are named '%1'"},
    Sentence{-840, "the encryption key is missing or wrong"},
    Sentence{-851, "a page could not be decrypted (wrong key?)"},
    Sentence{-954, "database file '%1' not found"},
    Sentence{-1004, "'%1' is not a database file"},
    Sentence{-857, "the synchronisation server reported an error: %1", "the synchronisation server reported an error"},
    Sentence{-1092, "synchronisation is not available in this program"},
    Sentence{-1217, "no synchronisation profile named '%1'"},
    Sentence{-1223, "a synchronisation profile named '%1' already exists"},
    Sentence{-1313, "a token is too long"},
};

}  // namespace

namespace {

std::string parameterOf(const CVError& error, size_t n) {
    char parameter[kCVParmAreaSize + 1] = {};
    if (cvErrorGetParameterCount(&error) >= n)
        cvErrorGetParameter(&error, n, parameter, sizeof parameter);
    return parameter;
}

// A failed communication carries the stream's error number, the system's error number and a detail: the
// system's number is said in words (a refused connection, an unreachable host).
std::string communicationSentence(const CVError& error) {
    const std::string stream = parameterOf(error, 1);
    std::string cause, detail;
    for (size_t n = 2; n <= 3; ++n) {
        const std::string p = parameterOf(error, n);
        int number = 0;
        const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), number);
        if (cause.empty() && !p.empty() && ec == std::errc() && end == p.data() + p.size() && number > 0) {
            cause = std::strerror(number);
            if (!cause.empty())
                cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
        } else if (!p.empty()) {
            detail += (detail.empty() ? "" : " ") + p;
        }
    }
    std::string out = "synchronisation failed to communicate";
    if (!cause.empty())
        out += ": " + cause;
    if (!detail.empty())
        out += (cause.empty() ? ": " : " (") + detail + (cause.empty() ? "" : ")");
    if (!stream.empty() && stream != "0")
        out += " [stream error " + stream + "]";
    return out;
}

}  // namespace

std::string shellErrorSentence(const CVError& error) {
    if (error.sqlcode == -1305)
        return communicationSentence(error);
    const Sentence* found = nullptr;
    for (const Sentence& s : kSentences)
        if (s.code == error.sqlcode)
            found = &s;
    if (found == nullptr) {
        std::vector<char> text(cvErrorGetString(&error, nullptr, 0) + 1);
        cvErrorGetString(&error, text.data(), text.size());
        return text.data();
    }
    // The highest parameter the sentence names must be in the block, else the bare sentence stands.
    size_t needed = 0;
    for (const char* p = found->text; *p != '\0'; ++p)
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
            needed = std::max(needed, static_cast<size_t>(p[1] - '0'));
    if (found->bare != nullptr && cvErrorGetParameterCount(&error) < needed)
        return found->bare;
    std::string out;
    for (const char* p = found->text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            char parameter[kCVParmAreaSize + 1] = {};
            cvErrorGetParameter(&error, static_cast<size_t>(p[1] - '0'), parameter, sizeof parameter);
            out += parameter;
            ++p;
        } else {
            out += *p;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
