#include "platform/text/Redaction.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <span>

#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace platform {

namespace {

// Placeholders numbered beyond this are not tracked one by one (the engine allows far fewer); binds to them mask.
constexpr std::size_t kMaxTrackedPlaceholders = 4096;

char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Characters of a name in a name=value pair ("Set-Cookie", "http_password", "x.api.key").
bool isNameChar(char16_t c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || c == u'-';
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool isLineEnd(std::u16string_view text, std::size_t pos) {
    if (text[pos] == u'\r' || text[pos] == u'\n')
        return true;
    // A line end escaped inside a JSON or C string.
    return text[pos] == u'\\' && pos + 1 < text.size() && (text[pos + 1] == u'r' || text[pos + 1] == u'n');
}

bool endsPlainValue(char16_t c) {
    return c == u';' || c == u',' || c == u'&' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u')' ||
           c == u'}' || c == u']';
}

// The end of one credential token after "Basic " or "Bearer ".
bool endsToken(char16_t c) {
    return isSpace(c) || c == u'\r' || c == u'\n' || c == u'"' || c == u'\'' || c == u',' || c == u';' || c == u'\\';
}

// A statement's placeholder ("?" or "?N" on its own) stands where a value would: it is not the value.
bool isPlaceholderAt(std::u16string_view text, std::size_t pos) {
    if (text[pos] != u'?')
        return false;
    std::size_t end = pos + 1;
    while (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    return end == text.size() || !isNameChar(text[end]);
}

// Lower case without the separators, so that "Set-Cookie", "set_cookie" and "SETCOOKIE" compare alike.
std::u16string foldName(std::u16string_view name) {
    std::u16string folded;
    folded.reserve(name.size());
    for (char16_t c : name) {
        if (c != u'_' && c != u'-' && c != u'.')
            folded += asciiLower(c);
    }
    return folded;
}

struct MarkedNames {
    std::mutex mutex;
    std::set<std::u16string, std::less<>> names;  // folded; guarded by mutex
};

MarkedNames& markedNames() {
    static MarkedNames marked;
    return marked;
}

bool isFoldedSecret(const std::u16string& folded) {
    static constexpr std::array<std::u16string_view, 10> kParts = {
        u"password", u"passwd",   u"pwd",    u"secret", u"credential",
        u"token",    u"passphrase", u"passport", u"cookie", u"apikey"};
    for (auto part : kParts) {
        if (folded.find(part) != std::u16string::npos)
            return true;
    }
    static constexpr std::array<std::u16string_view, 15> kNames = {
        u"key",        u"rekey",       u"hexkey",    u"hexrekey", u"dbkey",
        u"encryptionkey", u"cipherkey", u"privatekey", u"identitykey", u"secretkey",
        u"aeskey",     u"upa",         u"pin",       u"authorization", u"proxyauthorization"};
    for (auto name : kNames) {
        if (folded == name)
            return true;
    }
    auto& marked = markedNames();
    std::lock_guard<std::mutex> lock(marked.mutex);
    return marked.names.find(folded) != marked.names.end();
}

bool isAuthorizationName(const std::u16string& folded) {
    return folded == u"authorization" || folded == u"proxyauthorization";
}

bool isCookieName(const std::u16string& folded) {
    return folded == u"cookie" || folded == u"setcookie";
}

// Schemes whose credential is a single token; any other scheme (Digest ...) has a parameter list.
bool isSingleTokenScheme(std::u16string_view scheme) {
    const std::u16string folded = foldName(scheme);
    return folded == u"basic" || folded == u"bearer" || folded == u"negotiate" || folded == u"ntlm";
}

// The length of an authentication scheme at `pos`: letters followed by a blank; 0 when there is none.
std::size_t schemeLength(std::u16string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && isAsciiLetter(text[end]))
        ++end;
    return (end > pos && end < text.size() && isSpace(text[end])) ? end - pos : 0;
}

// Which quote is open at the end of the masked text written so far. A pair inside a quoted string
// ('UID=dba;PWD=sql') ends its plain value at that string's closing quote, which stays, so that a masked statement
// still parses. The scan reads what was written, never the input: masking drops the quotes that were part of a
// value, and a second pass over the masked text then finds the same strings open at the same places, which keeps
// masking stable. The written text only grows, so it is scanned once.
class EnclosingQuote {
  public:
    char16_t after(std::u16string_view written) {
        for (; scanned_ < written.size(); ++scanned_) {
            const char16_t c = written[scanned_];
            if (c == u'\\' && open_ == u'"')
                ++scanned_;  // an escaped character of a JSON or C string
            else if (open_ == 0 && (c == u'\'' || c == u'"'))
                open_ = c;
            else if (c == open_)
                open_ = 0;
        }
        return open_;
    }

  private:
    std::size_t scanned_ = 0;
    char16_t open_ = 0;
};

// Whether the quote at `pos` closes the string quoted with `enclosing` (a doubled '' inside a SQL string does not).
bool closesEnclosing(std::u16string_view text, std::size_t pos, char16_t enclosing) {
    if (enclosing == 0 || pos >= text.size() || text[pos] != enclosing)
        return false;
    return enclosing != u'\'' || pos + 1 >= text.size() || text[pos + 1] != u'\'';
}

// From `pos` at a value's first character: appends the masked value to `out` and returns the end of the value
// (past its closing quote when quoted). A blob literal x'..' keeps its prefix and quotes. A plain value inside a
// string quoted with `enclosing` that holds that string's closing quote is masked with the quote kept, so that
// the string still closes; what the value holds after the quote is masked too (text before an apostrophe may have
// opened no string at all). A doubled '' and an escaped \" are quotes of the value.
std::size_t maskValue(std::u16string_view text, std::size_t pos, std::u16string& out, char16_t enclosing = 0) {
    if (pos + 1 < text.size() && (text[pos] == u'x' || text[pos] == u'X') && text[pos + 1] == u'\'' &&
        enclosing != u'\'') {
        out += text[pos];
        ++pos;
    }
    if (pos < text.size() && (text[pos] == u'"' || text[pos] == u'\'') && text[pos] != enclosing) {
        const char16_t quote = text[pos];
        std::size_t end = pos + 1;
        while (end < text.size() && text[end] != quote) {
            if (text[end] == u'\\' && end + 1 < text.size())
                ++end;
            ++end;
        }
        out += quote;
        out += kRedactionMask;
        if (end < text.size()) {
            out += quote;
            ++end;
        }
        return std::min(end, text.size());
    }
    std::size_t end = pos;
    bool closes = false;
    while (end < text.size() && !endsPlainValue(text[end])) {
        const bool escaped = enclosing == u'"' && text[end] == u'\\';
        if (escaped || (text[end] == enclosing && !closesEnclosing(text, end, enclosing))) {
            end += 2;  // past \" or a doubled ''
            continue;
        }
        closes = closes || text[end] == enclosing;
        ++end;
    }
    out += kRedactionMask;
    if (closes)
        out += enclosing;
    return std::min(end, text.size());
}

// Masks everything up to the end of the line (or of the text).
std::size_t maskToLineEnd(std::u16string_view text, std::size_t pos, std::u16string& out) {
    std::size_t end = pos;
    while (end < text.size() && !isLineEnd(text, end))
        ++end;
    out += kRedactionMask;
    return end;
}

// The credential of an authorization header value at `pos` (quoted or not): the scheme stays.
std::size_t maskCredential(std::u16string_view text, std::size_t pos, std::u16string& out) {
    const bool quoted = pos < text.size() && (text[pos] == u'"' || text[pos] == u'\'');
    const std::size_t start = quoted ? pos + 1 : pos;
    const std::size_t scheme = schemeLength(text, start);
    if (scheme == 0)
        return maskValue(text, pos, out);
    std::size_t p = start + scheme;
    while (p < text.size() && isSpace(text[p]))
        ++p;
    if (quoted)
        out += text[pos];
    out += text.substr(start, p - start);
    if (quoted) {
        // The rest of the quoted value, whatever the scheme.
        const char16_t quote = text[pos];
        while (p < text.size() && text[p] != quote) {
            if (text[p] == u'\\' && p + 1 < text.size())
                ++p;
            ++p;
        }
        out += kRedactionMask;
        if (p < text.size()) {
            out += quote;
            ++p;
        }
        return std::min(p, text.size());
    }
    if (!isSingleTokenScheme(text.substr(start, scheme)))
        return maskToLineEnd(text, p, out);
    std::size_t end = p;
    while (end < text.size() && !endsToken(text[end]))
        ++end;
    out += kRedactionMask;
    return end;
}

// --- Statements ------------------------------------------------------------------------------------------------

enum class TokenKind { Identifier, Literal, Placeholder, Operator, Open, Close, Comma, Dot, Other };

struct Token {
    TokenKind kind = TokenKind::Other;
    std::u16string text;        // identifiers: the name without quotes; operators: the operator
    std::size_t placeholder = 0;  // placeholders: 1-based number
    bool named = false;          // placeholders: ":name" or "@name" (text holds the name)
};

bool isSqlNameChar(char16_t c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || c == u'$' || c == u'#' || c > 0x7f;
}

bool keywordIs(const Token& token, std::u16string_view keyword) {
    return token.kind == TokenKind::Identifier && foldName(token.text) == keyword;
}

bool isComparison(const Token& token) {
    if (token.kind == TokenKind::Operator)
        return token.text != u"||" && token.text != u"+" && token.text != u"-" && token.text != u"*" &&
               token.text != u"/" && token.text != u"%";
    return keywordIs(token, u"like") || keywordIs(token, u"glob") || keywordIs(token, u"match") ||
           keywordIs(token, u"regexp") || keywordIs(token, u"is");
}

// Splits a statement into tokens; comments are dropped. Unknown characters become Other tokens.
std::vector<Token> tokenize(std::u16string_view sql) {
    std::vector<Token> tokens;
    std::size_t next = 1;  // the number a bare "?" takes
    std::size_t i = 0;
    while (i < sql.size()) {
        const char16_t c = sql[i];
        if (isSpace(c) || c == u'\r' || c == u'\n') {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            while (i < sql.size() && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            const std::size_t close = sql.find(u"*/", i + 2);
            i = close == std::u16string_view::npos ? sql.size() : close + 2;
            continue;
        }
        Token token;
        if (c == u'\'') {
            std::size_t end = i + 1;
            while (end < sql.size() && !(sql[end] == u'\'' && !(end + 1 < sql.size() && sql[end + 1] == u'\''))) {
                end += sql[end] == u'\'' ? 2 : 1;
            }
            token.kind = TokenKind::Literal;
            i = std::min(end + 1, sql.size());
        } else if (c == u'"' || c == u'[' || c == u'`') {
            const char16_t close = c == u'[' ? u']' : c;
            const std::size_t end = std::min(sql.find(close, i + 1), sql.size());
            token.kind = TokenKind::Identifier;
            token.text = std::u16string(sql.substr(i + 1, end - i - 1));
            i = std::min(end + 1, sql.size());
        } else if (isAsciiLetter(c) || c == u'_' || c > 0x7f) {
            std::size_t end = i;
            while (end < sql.size() && isSqlNameChar(sql[end]))
                ++end;
            token.kind = TokenKind::Identifier;
            token.text = std::u16string(sql.substr(i, end - i));
            i = end;
        } else if (isAsciiDigit(c)) {
            while (i < sql.size() && (isAsciiDigit(sql[i]) || sql[i] == u'.'))
                ++i;
            token.kind = TokenKind::Literal;
        } else if (c == u'?') {
            std::size_t end = i + 1;
            std::size_t number = 0;
            while (end < sql.size() && isAsciiDigit(sql[end])) {
                number = std::min<std::size_t>(number * 10 + static_cast<std::size_t>(sql[end] - u'0'),
                                               kMaxTrackedPlaceholders + 1);
                ++end;
            }
            token.kind = TokenKind::Placeholder;
            token.placeholder = end > i + 1 ? number : next;
            next = std::max(next, token.placeholder + 1);
            i = end;
        } else if ((c == u':' || c == u'@') && i + 1 < sql.size() &&
                   (isAsciiLetter(sql[i + 1]) || sql[i + 1] == u'_')) {
            std::size_t end = i + 1;
            while (end < sql.size() && isSqlNameChar(sql[end]))
                ++end;
            token.kind = TokenKind::Placeholder;
            token.named = true;
            token.text = std::u16string(sql.substr(i + 1, end - i - 1));
            token.placeholder = next++;
            i = end;
        } else if (c == u'(' || c == u')' || c == u',' || c == u'.') {
            token.kind = c == u'(' ? TokenKind::Open : c == u')' ? TokenKind::Close : c == u',' ? TokenKind::Comma
                                                                                                 : TokenKind::Dot;
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!' || c == u'|' || c == u'+' || c == u'-' ||
                   c == u'*' || c == u'/' || c == u'%') {
            std::size_t end = i + 1;
            if (end < sql.size() && (sql[end] == u'=' || sql[end] == u'>' || sql[end] == u'|') && c != u'+' &&
                c != u'*' && c != u'/' && c != u'%' && c != u'-')
                ++end;
            token.kind = TokenKind::Operator;
            token.text = std::u16string(sql.substr(i, end - i));
            i = end;
        } else {
            ++i;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The column named by the identifier that ends at tokens[index] ("t.col" gives "col"), if tokens[index] is one.
std::optional<std::u16string> columnAt(const std::vector<Token>& tokens, std::ptrdiff_t index) {
    if (index < 0 || tokens[static_cast<std::size_t>(index)].kind != TokenKind::Identifier)
        return std::nullopt;
    return tokens[static_cast<std::size_t>(index)].text;
}

// A parenthesised group: an IN list and a VALUES list bind their items to a column.
struct Group {
    enum class Kind { Other, InList, ColumnList, Values } kind = Kind::Other;
    std::optional<std::u16string> column;  // InList: the column tested
    std::size_t item = 0;                 // Values, ColumnList: the index of the current item
};

}  // namespace

bool isSecretName(std::u16string_view name) {
    if (name.empty())
        return false;
    return isFoldedSecret(foldName(name));
}

void markSecretName(std::u16string_view name) {
    std::u16string folded = foldName(name);
    if (folded.empty())
        return;
    auto& marked = markedNames();
    std::lock_guard<std::mutex> lock(marked.mutex);
    marked.names.insert(std::move(folded));
}

void clearMarkedSecretNamesForTesting() {
    auto& marked = markedNames();
    std::lock_guard<std::mutex> lock(marked.mutex);
    marked.names.clear();
}

std::vector<bool> secretPlaceholders(std::u16string_view sql) {
    const std::vector<Token> tokens = tokenize(sql);
    std::vector<std::optional<bool>> secret;
    std::vector<Group> groups;
    std::vector<std::u16string> insertColumns;  // the column list of the last INSERT INTO t (..)

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        const auto at = [&](std::size_t back) -> const Token* { return back <= i ? &tokens[i - back] : nullptr; };
        switch (token.kind) {
        case TokenKind::Open: {
            Group group;
            const Token* before = at(1);
            const Token* beforeThat = at(2);
            if (before && keywordIs(*before, u"in")) {
                group.kind = Group::Kind::InList;
                std::ptrdiff_t column = static_cast<std::ptrdiff_t>(i) - 2;
                if (column >= 0 && keywordIs(tokens[static_cast<std::size_t>(column)], u"not"))
                    --column;
                group.column = columnAt(tokens, column);
            } else if (before && keywordIs(*before, u"values")) {
                group.kind = Group::Kind::Values;
            } else if (before && before->kind == TokenKind::Identifier && beforeThat &&
                       (keywordIs(*beforeThat, u"into") || (beforeThat->kind == TokenKind::Dot && at(4) &&
                                                             keywordIs(*at(4), u"into")))) {
                group.kind = Group::Kind::ColumnList;
                insertColumns.clear();
            }
            groups.push_back(group);
            break;
        }
        case TokenKind::Close:
            if (!groups.empty())
                groups.pop_back();
            break;
        case TokenKind::Comma:
            if (!groups.empty())
                ++groups.back().item;
            break;
        case TokenKind::Identifier:
            if (keywordIs(token, u"insert"))
                insertColumns.clear();
            if (!groups.empty() && groups.back().kind == Group::Kind::ColumnList) {
                const Token* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
                if (!next || next->kind != TokenKind::Dot) {
                    insertColumns.resize(groups.back().item + 1);
                    insertColumns[groups.back().item] = token.text;
                }
            }
            break;
        case TokenKind::Placeholder: {
            std::optional<std::u16string> column;
            bool known = false;
            const Token* before = at(1);
            if (before && isComparison(*before)) {
                std::ptrdiff_t index = static_cast<std::ptrdiff_t>(i) - 2;
                if (index >= 0 && keywordIs(tokens[static_cast<std::size_t>(index)], u"not"))
                    --index;
                column = columnAt(tokens, index);
                known = column.has_value();
            } else if (before && keywordIs(*before, u"between")) {
                column = columnAt(tokens, static_cast<std::ptrdiff_t>(i) - 2);
                known = column.has_value();
            } else if (before && keywordIs(*before, u"and") && at(3) && keywordIs(*at(3), u"between")) {
                column = columnAt(tokens, static_cast<std::ptrdiff_t>(i) - 4);
                known = column.has_value();
            } else if (before && (before->kind == TokenKind::Open || before->kind == TokenKind::Comma) &&
                       !groups.empty()) {
                const Group& group = groups.back();
                if (group.kind == Group::Kind::InList) {
                    column = group.column;
                    known = column.has_value();
                } else if (group.kind == Group::Kind::Values && group.item < insertColumns.size() &&
                           !insertColumns[group.item].empty()) {
                    column = insertColumns[group.item];
                    known = true;
                }
            }
            bool masked = !known || isSecretName(*column);
            if (token.named && isSecretName(token.text))
                masked = true;
            if (token.placeholder == 0 || token.placeholder > kMaxTrackedPlaceholders)
                break;
            if (secret.size() < token.placeholder)
                secret.resize(token.placeholder);
            auto& slot = secret[token.placeholder - 1];
            slot = slot.value_or(false) || masked;
            break;
        }
        default:
            break;
        }
    }
    std::vector<bool> out(secret.size(), true);
    for (std::size_t i = 0; i < secret.size(); ++i)
        out[i] = secret[i].value_or(true);
    return out;
}

namespace {

// Whether a name is a secret and not one of the names the caller shows.
bool isHidden(const std::u16string& folded, std::span<const std::u16string_view> shown) {
    if (folded.empty() || !isFoldedSecret(folded))
        return false;
    return std::none_of(shown.begin(), shown.end(),
                        [&](std::u16string_view name) { return foldName(name) == folded; });
}

std::u16string redactShowing(std::u16string_view text, std::span<const std::u16string_view> shown) {
    std::u16string out;
    out.reserve(text.size());
    bool bindsResolved = false;
    std::vector<bool> bindSecret;  // the placeholders of the statement before the first bind
    EnclosingQuote enclosing;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];

        // A positional bind "?N = value".
        if (c == u'?' && i + 1 < text.size() && isAsciiDigit(text[i + 1])) {
            std::size_t p = i + 1;
            std::size_t number = 0;
            while (p < text.size() && isAsciiDigit(text[p])) {
                number = std::min<std::size_t>(number * 10 + static_cast<std::size_t>(text[p] - u'0'),
                                               kMaxTrackedPlaceholders + 1);
                ++p;
            }
            std::size_t q = p;
            while (q < text.size() && isSpace(text[q]))
                ++q;
            if (q < text.size() && text[q] == u'=' && !(q + 1 < text.size() && text[q + 1] == u'=')) {
                if (!bindsResolved) {
                    // What precedes is already redacted, so a second pass resolves the binds the same way.
                    bindSecret = secretPlaceholders(out);
                    bindsResolved = true;
                }
                ++q;
                while (q < text.size() && isSpace(text[q]))
                    ++q;
                out += text.substr(i, q - i);
                i = q;
                const bool secret = number == 0 || number > bindSecret.size() || bindSecret[number - 1];
                if (secret && !closesEnclosing(text, i, enclosing.after(out)))
                    i = maskValue(text, i, out, enclosing.after(out));
                continue;
            }
            out += text.substr(i, p - i);
            i = p;
            continue;
        }

        if (!isNameChar(c) || (i > 0 && isNameChar(text[i - 1]))) {
            out += c;
            ++i;
            continue;
        }
        std::size_t nameEnd = i;
        while (nameEnd < text.size() && isNameChar(text[nameEnd]))
            ++nameEnd;
        const std::u16string_view name = text.substr(i, nameEnd - i);
        out += name;
        i = nameEnd;
        const std::u16string folded = foldName(name);
        if (!isHidden(folded, shown))
            continue;

        // name ["|'] [blanks] (= | :) [blanks] value, or a literal: KEY 'value', PASSWORD "value", KEY x'0a'.
        std::size_t p = i;
        if (p < text.size() && (text[p] == u'"' || text[p] == u'\''))
            ++p;
        while (p < text.size() && isSpace(text[p]))
            ++p;
        const bool assigned = p < text.size() && (text[p] == u'=' || text[p] == u':');
        const bool colon = assigned && text[p] == u':';
        if (assigned) {
            ++p;
            while (p < text.size() && isSpace(text[p]))
                ++p;
        }
        // What lies between the name and the value is written as it is; the quote open there is the string that
        // holds the pair, if any.
        out += text.substr(i, p - i);
        const bool spaced = p > i;
        i = p;
        const char16_t open = enclosing.after(out);
        const bool quoteNext = p < text.size() && (text[p] == u'\'' || text[p] == u'"') && text[p] != open;
        const bool blobNext = p + 1 < text.size() && (text[p] == u'x' || text[p] == u'X') && text[p + 1] == u'\'' &&
                              open != u'\'';
        const bool literal = !assigned && spaced && (quoteNext || blobNext);
        if (!assigned && !literal)
            continue;
        // Nothing to hide: no value, a placeholder, or an empty value at the end of the string that holds it.
        if (assigned && (p >= text.size() || isPlaceholderAt(text, p) || closesEnclosing(text, p, open)))
            continue;
        if (assigned && isAuthorizationName(folded))
            i = maskCredential(text, p, out);
        else if (colon && !quoteNext && isCookieName(folded))
            i = maskToLineEnd(text, p, out);
        else
            i = maskValue(text, p, out, open);
    }
    return out;
}

}  // namespace

std::u16string redact(std::u16string_view text) {
    return redactShowing(text, {});
}

std::u16string redactExcept(std::u16string_view text, std::initializer_list<std::u16string_view> shown) {
    return redactShowing(text, std::span<const std::u16string_view>(shown.begin(), shown.size()));
}

std::string redactUtf8(std::string_view text) {
    return u8(redact(u16(text)));
}

std::u16string redactValue(std::u16string_view name, std::u16string_view value) {
    return redactValueExcept(name, value, {});
}

std::u16string redactValueExcept(std::u16string_view name, std::u16string_view value,
                                 std::initializer_list<std::u16string_view> shown) {
    const std::u16string folded = foldName(name);
    const std::span<const std::u16string_view> names(shown.begin(), shown.size());
    if (!isHidden(folded, names))
        return redactShowing(value, names);
    if (isAuthorizationName(folded)) {
        const std::size_t scheme = schemeLength(value, 0);
        if (scheme > 0)
            return std::u16string(value.substr(0, scheme)) + u" " + std::u16string(kRedactionMask);
    }
    return std::u16string(kRedactionMask);
}

}  // namespace platform
