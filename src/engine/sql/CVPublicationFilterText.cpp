/*
 * Joins a table name and row conditions into one SELECT, and scans a condition to decide whether
 * it can be pasted in unchanged. The writer copies texts without checking them, so each must have
 * passed the validator beforehand.
 */
#include "engine/sql/CVPublicationFilterText.h"

#include <cstring>

namespace {

constexpr char kSelect[] = "SELECT * FROM \"";
constexpr char kWhere[] = "\" WHERE( ";
constexpr char kOr[] = ") OR (";
constexpr char kEnd[] = " )";

bool fail(size_t* offset, size_t at) {
    if (offset != nullptr)
        *offset = at;
    return false;
}

}  // namespace

size_t cvPublicationFilterTextSize(size_t tableLength, const size_t* lengths, size_t count) {
    // The fixed pieces take 15 + 9 + 2 bytes, plus the NUL. Each text is charged a 6-byte
    // separator though the first has none, so the result is an upper bound: a 4-byte name and one
    // 5-byte text give 42, while 36 are written.
    size_t size = tableLength + 27;
    for (size_t i = 0; i < count; ++i)
        size += lengths[i] + 6;
    return size;
}

size_t cvPublicationFilterWriteText(char* out, size_t capacity, const char* table, size_t tableLength,
                                    const char* const* texts, const size_t* lengths, size_t count) {
    // Both checks precede the first copy, so a refused call leaves out untouched.
    if (std::memchr(table, '"', tableLength) != nullptr ||
        cvPublicationFilterTextSize(tableLength, lengths, count) > capacity)
        return 0;
    size_t n = 0;
    auto put = [&](const char* bytes, size_t length) {
        std::memcpy(out + n, bytes, length);
        n += length;
    };
    put(kSelect, sizeof kSelect - 1);
    put(table, tableLength);
    if (count == 0) {
        put("\"", 1);
    } else {
        put(kWhere, sizeof kWhere - 1);
        for (size_t i = 0; i < count; ++i) {
            if (i != 0)
                put(kOr, sizeof kOr - 1);
            put(texts[i], lengths[i]);
        }
        put(kEnd, sizeof kEnd - 1);
    }
    out[n] = '\0';
    return n;
}

bool cvArticleWhereTextValid(const char* text, size_t length, size_t* offset) {
    size_t depth = 0, firstOpen = 0;
    bool blank = true;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        // NUL stands in past the end, so a lone final '-' or '/' is no comment start.
        char next = i + 1 < length ? text[i + 1] : '\0';
        if (c == '\0')
            return fail(offset, i);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            blank = false;
        if ((c == '-' && next == '-') || (c == '/' && (next == '/' || next == '*')))
            return fail(offset, i);
        if (c == '\'' || c == '"') {
            size_t start = i;
            for (++i;; ++i) {
                if (i >= length || text[i] == '\0')
                    return fail(offset, start);
                if (text[i] == c) {
                    if (c == '\'' && i + 1 < length && text[i + 1] == '\'') {
                        ++i;  // a doubled apostrophe stays inside the string
                        continue;
                    }
                    break;
                }
            }
            // i rests on the closing quote; the loop's own increment steps past it.
            continue;
        }
        if (c == '(') {
            // Only an outermost parenthesis is remembered: "(a) (b (c)" reports offset 4.
            if (depth++ == 0)
                firstOpen = i;
        } else if (c == ')') {
            // Checked at each step because equal totals are not enough: "a) OR (b" fails at offset
            // 1.
            if (depth == 0)
                return fail(offset, i);
            --depth;
        }
    }
    if (depth != 0)
        return fail(offset, firstOpen);
    // An empty text also ends here, with offset 0.
    if (blank)
        return fail(offset, 0);
    return true;
}
