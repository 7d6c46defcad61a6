// The name table and the lookups over its keyword and function regions.
#include <algorithm>
#include <array>
#include <string_view>

#include "engine/sql/CVSqlTokens.h"

namespace {

constexpr char cvLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr std::array<const char*, kCVNameTableSize> kNameTable = {
    // Plan-operator print formats by row-source kind.
    "%d", "keyset%f[%d]", "scan%f(%l)", "dummy%f", "index-scan%f(%l)", "like-scan%f(%l)", "filter%f[%d]",
    "join%f[%d,%d]", "lojoin%f[%d,%d]", "rowlimit%f[%d]", "temp%f[%d]", "union-all%f[%v]", "group-single%f[%d]",
    "group-by%f[%d]", "count%f(*)", "distinct%f[%d]", "sub-query%f[%d]",
    // Built-in function names, sorted; the name number is the position in this region.
    "abs", "acos", "argn", "ascii", "asin", "atan", "atan2", "avg", "byte_length", "byte_substr", "ceiling", "char",
    "char_length", "charindex", "coalesce", "convert", "cos", "cot", "count", "count_upload_rows", "datalength", "date",
    "dateadd", "datediff", "dateformat", "datename", "datepart", "datetime", "day", "dayname", "days", "db_property",
    "degrees", "difference", "dow", "exp", "explanation", "floor", "getdate", "greater", "hextoint", "hour", "hours",
    "ifnull", "insertstr", "inttohex", "isdate", "isnull", "lcase", "left", "length", "lesser", "list", "locate", "log",
    "log10", "lower", "ltrim", "max", "min", "minute", "minutes", "mod", "month", "monthname", "months", "newid", "now",
    "now_utc", "nullif", "patindex", "pi", "power", "qkevent", "qkfunc", "quarter", "qz_get_server_notification",
    "radians", "remainder", "repeat", "replace", "replicate", "right", "round", "rtrim", "second", "seconds",
    "short_plan", "sign", "similar", "sin", "soundex", "space", "sqrt", "st_asbinary", "st_asexttext", "st_astext",
    "st_distance", "st_equals", "st_intersectsrect", "st_point", "st_pointfromexttext", "st_pointfromtext",
    "st_pointfromwkb", "st_srid", "st_x", "st_y", "str", "string", "strtouuid", "stuff", "substr", "substring", "sum",
    "switchoffset", "sync_profile_option_value", "sync_profile_parm", "tan", "todatetimeoffset", "today", "trim",
    "truncate", "truncnum", "ucase", "upper", "uuidtostr", "weeks", "year", "years", "ymd",
    // Keywords in code order (code = entry - 144).
    "add", "all", "alter", "and", "any", "as", "asc", "at", "autoincrement", "between", "bigint", "binary", "bit",
    "both", "by", "cascade", "case", "cast", "char", "character", "check", "check on commit", "checkpoint", "commit",
    "computes", "constraint", "constraints", "convert", "create", "cross", "current", "current date", "current time",
    "current timestamp", "current utc timestamp", "database", "date", "datetime", "datetimeoffset", "dec", "decimal",
    "default", "defaults", "delete", "delimited", "desc", "distinct", "double", "download", "drop", "else", "encoding",
    "end", "endif", "escapes", "exists", "false", "first", "float", "for", "force", "foreign", "foreign key", "format",
    "from", "global", "group", "having", "identified", "if", "in", "index", "inner", "insert", "int", "integer", "into",
    "is", "is not false", "is not null", "is not true", "is not unknown", "is false", "is null", "is true",
    "is unknown", "join", "key", "left", "like", "load", "long", "natural", "not", "not between", "not in", "not like",
    "not null", "NULL", "numeric", "off", "on", "only", "option", "or", "order", "outer", "precision", "primary",
    "primary key", "publication", "quotes", "read", "real", "references", "rename", "rollback", "select", "set", "skip",
    "smallint", "sqlcode", "sqlstate", "st_geometry", "start", "stop", "strip", "synchronization", "synchronize",
    "table", "then", "time", "timestamp", "timestamp with time zone", "tinyint", "to", "top", "true", "truncate",
    "union", "unique", "uniqueidentifier", "unknown", "unsigned", "update", "user", "utc", "values", "varbinary",
    "varchar", "varying", "when", "where", "with", "work", "zone"};

constexpr size_t kFunctionBase = kCVPlanFormatCount;
constexpr size_t kKeywordBase = kCVPlanFormatCount + kCVFunctionCount;

constexpr int caseCompare(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = cvLower(a[i]);
        char y = cvLower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

constexpr bool isSingleWord(const char* w) {
    return std::string_view(w).find(' ') == std::string_view::npos;
}

constexpr size_t kSingleWordCount = [] {
    size_t n = 0;
    for (size_t i = 0; i < kCVKeywordCount; ++i)
        n += isSingleWord(kNameTable[kKeywordBase + i]) ? 1 : 0;
    return n;
}();

// Keyword codes of the single-word keywords, in lookup order. The merged entries are left out: no single
// word can match them, and they are where the stored order departs from plain byte order.
constexpr std::array<uint8_t, kSingleWordCount> kSingleWords = [] {
    std::array<uint8_t, kSingleWordCount> out{};
    size_t n = 0;
    for (size_t i = 0; i < kCVKeywordCount; ++i)
        if (isSingleWord(kNameTable[kKeywordBase + i]))
            out[n++] = static_cast<uint8_t>(kCVFirstKeyword + i);
    return out;
}();

constexpr bool singleWordsSorted() {
    for (size_t i = 1; i < kSingleWordCount; ++i)
        if (caseCompare(kNameTable[kKeywordBase + kSingleWords[i - 1] - kCVFirstKeyword],
                        kNameTable[kKeywordBase + kSingleWords[i] - kCVFirstKeyword]) >= 0)
            return false;
    return true;
}
static_assert(singleWordsSorted(), "single-word keywords must be in case-insensitive order");

constexpr bool functionsSorted() {
    for (size_t i = 1; i < kCVFunctionCount; ++i)
        if (caseCompare(kNameTable[kFunctionBase + i - 1], kNameTable[kFunctionBase + i]) >= 0)
            return false;
    return true;
}
static_assert(functionsSorted(), "function names must be sorted");
static_assert(std::string_view(kNameTable[kKeywordBase + (kTokOn - kCVFirstKeyword)]) == "on");
static_assert(std::string_view(kNameTable[kKeywordBase + (kTokSelect - kCVFirstKeyword)]) == "select");
static_assert(std::string_view(kNameTable[kKeywordBase + (kTokIsNotFalse - kCVFirstKeyword)]) == "is not false");
static_assert(std::string_view(kNameTable[kFunctionBase + 65]) == "months");

constexpr const char* kOperatorSpelling[] = {"!<", "!=", "!>", "%",  "&", "(", ")",  "*", "+", ",", "-",  ".", "/",
                                             ":",  "<",  "<=", "<>", "=", ">", ">=", "?", "^", "|", "||", "~"};

}  // namespace

const char* const* cvNameTable() {
    return kNameTable.data();
}

const char* cvTokenSpelling(unsigned token) {
    if (cvIsKeyword(token))
        return kNameTable[kKeywordBase + token - kCVFirstKeyword];
    if (token >= kTokNotLess && token <= kTokTilde)
        return kOperatorSpelling[token - kTokNotLess];
    return "";
}

const char* cvPlanFormat(unsigned kind) {
    return kind < kCVPlanFormatCount ? kNameTable[kind] : nullptr;
}

const char* cvFunctionName(unsigned number) {
    return number < kCVFunctionCount ? kNameTable[kFunctionBase + number] : nullptr;
}

int cvKeywordCompare(const char* text, size_t length, const char* word) {
    return caseCompare(std::string_view(text, length), std::string_view(word));
}

uint8_t cvKeywordLookup(const char* text, size_t length) {
    // The longest keyword is 16 bytes; anything longer is an identifier.
    if (length == 0 || length > 16)
        return 0;
    std::string_view key(text, length);
    size_t lo = 0, hi = kSingleWordCount;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = caseCompare(key, kNameTable[kKeywordBase + kSingleWords[mid] - kCVFirstKeyword]);
        if (c == 0)
            return kSingleWords[mid];
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

bool cvFunctionLookup(const char* name, size_t length, uint16_t* number) {
    if (length == 0 || length > 26)
        return false;
    std::string_view key(name, length);
    size_t lo = 0, hi = kCVFunctionCount;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = caseCompare(key, kNameTable[kFunctionBase + mid]);
        if (c == 0) {
            if (number)
                *number = static_cast<uint16_t>(mid);
            return true;
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return false;
}
