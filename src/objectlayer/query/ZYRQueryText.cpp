/*
 * Checks and rewrites pieces of query text, working on UTF-16 code units with ASCII rules and no
 * shared state. The character tests at the top carry the trimming, identifier and number checks.
 * requireIdentifier turns a failed check into an exception, so callers can use it inline while
 * they join SQL. Both quoting functions share one routine and differ only in the quote character.
 */
#include "objectlayer/query/ZYRQueryText.h"

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"

namespace objectlayer::query_text {

namespace {

// The code of a query text that this layer cannot accept.
constexpr int32_t kUnsupportedExpression = 21999;

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// The text between two quote characters, each quote character inside doubled.
std::u16string enclosed(std::u16string_view text, char16_t quote) {
    // With a double quote as the quote character, a"b becomes "a""b", and an empty text becomes
    // just the two quotes.
    std::u16string out(1, quote);
    for (char16_t c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
    return out;
}
}  // namespace

std::u16string trim(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

std::u16string asciiLower(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // Lengths are compared first, which saves the two copies when they differ. Letters outside A-Z
    // must match exactly.
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

bool isIdentifier(std::u16string_view text) {
    if (text.empty() || !isLetter(text.front()))
        return false;
    for (char16_t c : text) {
        if (!isLetter(c) && !isDigit(c))
            return false;
    }
    return true;
}

bool isNumericLiteral(std::u16string_view text) {
    bool seenDot = false;
    bool digitBefore = false;
    bool digitAfterDot = false;
    // "12" and "12.5" pass; ".5", "5.", "1.2.3", "-1" and an empty text do not.
    for (char16_t c : text) {
        if (isDigit(c)) {
            (seenDot ? digitAfterDot : digitBefore) = true;
        } else if (c == u'.' && !seenDot && digitBefore) {
            seenDot = true;
        } else {
            return false;
        }
    }
    return digitBefore && (!seenDot || digitAfterDot);
}

bool startsWithDigit(std::u16string_view text) {
    return !text.empty() && isDigit(text.front());
}

// Returns the argument itself by reference, so the result lives no longer than the string passed
// in.
const std::u16string& requireIdentifier(const std::u16string& text) {
    if (!isIdentifier(text)) {
        throw ZYRPersistenceException(kUnsupportedExpression, u"invalid name in query: " + text,
                                      ZYRBaseException::Arguments{platform::box(text)});
    }
    return text;
}

// An absent name is refused like an empty one. The result is a copy because the checked string is
// a temporary of this call.
std::u16string requireIdentifier(const std::optional<std::u16string>& text) {
    return requireIdentifier(text.value_or(std::u16string()));
}

std::u16string quoted(std::u16string_view name) {
    return enclosed(name, u'"');
}

std::u16string quotedLiteral(std::u16string_view text) {
    return enclosed(text, u'\'');
}

}  // namespace objectlayer::query_text
