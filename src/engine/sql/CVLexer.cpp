/*
 * Turns the text of a statement into tokens for the compiler. cvLexerStart makes a NUL-terminated
 * copy in the statement's memory, and the lexer then walks a position through it; token texts
 * point into that copy. scanRaw reads one token and hands errors back. cvScanToken raises those
 * errors, while the peek functions drop them and back off. cvNextToken builds on both to join
 * several words, such as IS NOT NULL, into one token. What counts as a blank, letter or digit, and
 * how many bytes a character takes, comes from a CVCharClasses table, so the scan also steps
 * correctly through multi-byte text. Parameter markers are collected in a list as they are read.
 */
#include "engine/sql/CVLexer.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/CVCollation.h"
#include "engine/core/CVError.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVStatement.h"

namespace {

// Builds the table from byte values alone, independent of the C locale. The first byte of a
// character is what gets classed and what gives the length in bytes.
CVCharClasses makeUtf8Classes() {
    CVCharClasses c{};
    for (int b = 0; b < 256; ++b) {
        uint8_t bits = 0;
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\v')
            bits |= CVCharClasses::kBlank;
        // Any byte from 0xC0 up counts as a letter, so a name may hold any character beyond ASCII:
        // é is 0xC3 0xA9, and 0xC3 makes it a letter of two bytes. The underscore has no class
        // here; scanRaw accepts it inside a name but not as its first character.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0xC0)
            bits |= CVCharClasses::kLetter;
        if (b >= '0' && b <= '9')
            bits |= CVCharClasses::kDigit;
        c.bits[b] = bits;
        c.length[b] = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return c;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The caller must have checked the character with isHex; anything else gives a meaningless number.
// 'b' gives 11 and 'F' gives 15.
unsigned hexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

uint8_t classOf(const CVLexer* lx, const char* p) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise index the table
    // with a negative number.
    return lx->classes->bits[static_cast<unsigned char>(*p)];
}
bool isDigit(const CVLexer* lx, const char* p) {
    return (classOf(lx, p) & CVCharClasses::kDigit) != 0;
}

// Result of one raw scan; errors are returned, not raised, so that look-ahead can back off quietly.
struct ScanError {
    // Zero means the scan succeeded. Otherwise raise passes the code on and uses the other field
    // as the end of the text it quotes.
    int32_t code = 0;
    const char* at = nullptr;
};

uint16_t offsetOf(const CVLexer* lx, const char* p) {
    return static_cast<uint16_t>(p - lx->text);
}

// Skips blanks and comments. An open block comment at the end of the text ends the text.
const char* skipBlanksAndComments(const CVLexer* lx, const char* p) {
    for (;;) {
        if (*p == '\0')
            return p;
        if (classOf(lx, p) & CVCharClasses::kBlank) {
            p = cvCharNext(lx->classes, p);
        } else if ((p[0] == '-' && p[1] == '-') || (p[0] == '/' && p[1] == '/')) {
            p += 2;
            // Stops in front of the newline, which the next round of the outer loop skips as a
            // blank.
            while (*p != '\0' && *p != '\n')
                p = cvCharNext(lx->classes, p);
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            unsigned depth = 1;
            while (*p != '\0' && depth != 0) {
                if (p[0] == '/' && p[1] == '*') {
                    ++depth;
                    p += 2;
                } else if (p[0] == '*' && p[1] == '/') {
                    --depth;
                    p += 2;
                } else {
                    p = cvCharNext(lx->classes, p);
                }
            }
        } else {
            return p;
        }
    }
}

// Fills everything but the token's value, which stays as it was. Callers set it afterwards for
// integer literals, short hex literals and keywords; for other kinds it carries no meaning. The
// offset is taken from tokenStart, so that must be set first.
void setToken(CVLexer* lx, uint8_t kind, const char* text, size_t length) {
    lx->token.kind = kind;
    lx->token.text = text;
    lx->token.length = static_cast<uint16_t>(length);
    lx->token.offset = offsetOf(lx, lx->tokenStart);
    lx->token.marker = nullptr;
}

// The list runs from the newest marker back to the oldest through previous. Call this after
// setToken, which clears the token's marker. A "?" passes 0 for both the offset and the length of
// its name.
void pushMarker(CVLexer* lx, uint16_t nameOffset, uint16_t nameLength) {
    auto* marker = static_cast<CVParamMarker*>(cvStatementAlloc(lx->statement, sizeof(CVParamMarker)));
    marker->previous = lx->markers;
    marker->nameOffset = nameOffset;
    marker->nameLength = nameLength;
    lx->markers = marker;
    ++lx->markerCount;
    lx->token.marker = marker;
}

ScanError scanNumber(CVLexer* lx, const char* p) {
    const char* start = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* q = p + 2;
        uint32_t value = 0;
        size_t digits = 0;
        while (isHex(*q)) {
            // Past eight digits the high ones are shifted out. That does no harm, because the
            // value is then not used.
            value = (value << 4) | hexValue(*q);
            ++q;
            ++digits;
        }
        if (digits == 0)
            return {kCVErrSyntax, q};
        lx->position = q;
        // Eight hex digits fill 32 bits, so 0xFFFFFFFF is still an integer literal with its value.
        // The digits are counted, not the size of the number: 0x000000001 has nine and becomes
        // kTokHexLit, known by its text alone.
        if (digits <= 8) {
            setToken(lx, kTokIntLit, start, static_cast<size_t>(q - start));
            lx->token.value = value;
        } else {
            setToken(lx, kTokHexLit, start, static_cast<size_t>(q - start));
        }
        return {};
    }
    uint8_t kind = kTokIntLit;
    uint64_t value = 0;
    if (*p == '.') {
        kind = kTokDecLit;
    } else {
        while (isDigit(lx, p)) {
            // Once the value reaches 2^32 further digits are passed over without being added, so a
            // literal of any length cannot overflow the 64-bit sum.
            if (value < (uint64_t{1} << 32))
                value = value * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        // 2147483647 stays an integer literal; 2147483648 no longer fits a signed 32-bit integer
        // and becomes a decimal one. A minus sign is a token of its own and plays no part here.
        if (value >= (uint64_t{1} << 31))
            kind = kTokDecLit;
    }
    if (*p == '.') {
        kind = kTokDecLit;
        ++p;
        while (isDigit(lx, p))
            ++p;
    }
    // An exponent makes the literal floating even without a point, so 1e3 is kTokFloatLit. An "e"
    // directly after the number must be followed by digits, with an optional sign; 1e or 1e+ is a
    // syntax error.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (!isDigit(lx, q))
            return {kCVErrSyntax, q};
        while (isDigit(lx, q))
            ++q;
        p = q;
        kind = kTokFloatLit;
    }
    lx->position = p;
    setToken(lx, kind, start, static_cast<size_t>(p - start));
    if (kind == kTokIntLit)
        lx->token.value = static_cast<uint32_t>(value);
    return {};
}

// One raw token. With quiet set no marker is pushed (look-ahead of the merging step).
ScanError scanRaw(CVLexer* lx, bool quiet) {
    const char* p = skipBlanksAndComments(lx, lx->position);
    // Set before anything can fail, since setToken, the length check and raise all measure from
    // here.
    lx->tokenStart = p;
    ScanError err;
    char c = *p;
    if (c == '\0') {
        lx->position = p;
        setToken(lx, kTokEnd, p, 0);
    } else if (classOf(lx, p) & CVCharClasses::kLetter) {
        const char* q = p;
        // Steps by whole characters, so the trailing bytes of a multi-byte letter are never
        // classed by themselves.
        while (*q != '\0' && ((classOf(lx, q) & (CVCharClasses::kLetter | CVCharClasses::kDigit)) || *q == '_'))
            q = cvCharNext(lx->classes, q);
        size_t n = static_cast<size_t>(q - p);
        lx->position = q;
        // A lookup result of 0 means the word is no keyword. For a keyword the result serves as
        // both the kind and the value of the token.
        uint8_t keyword = cvKeywordLookup(p, n);
        setToken(lx, keyword != 0 ? keyword : static_cast<uint8_t>(kTokIdent), p, n);
        if (keyword != 0)
            lx->token.value = keyword;
    } else if (c == '"') {
        const char* q = p + 1;
        while (*q != '\0' && *q != '"')
            q = cvCharNext(lx->classes, q);
        if (*q == '\0') {
            err = {kCVErrSyntax, q};
        } else {
            lx->position = q + 1;
            // The text excludes the quotes and is not looked up as a keyword, so "select" in
            // double quotes is a plain identifier.
            setToken(lx, kTokIdent, p + 1, static_cast<size_t>(q - p - 1));
            // A doubled quote would stand for a quote inside the name; it is refused instead of
            // being read as two adjoining names.
            if (q[1] == '"')
                err = {kCVErrNotSupported, q + 1};
        }
    } else if (c == '\'') {
        const char* q = p + 1;
        // Counts the bytes the string has once its escapes are resolved, not the bytes in the
        // source: 'it''s' gives 4 and 'a\x41' gives 2. The token's text still points at the raw
        // form, and cvUnescapeString needs this count as its length. Both must recognise the same
        // escapes.
        size_t content = 0;
        for (;;) {
            if (*q == '\0') {
                err = {kCVErrSyntax, q};
                break;
            }
            if (*q == '\'') {
                if (q[1] == '\'') {
                    q += 2;
                    ++content;
                    continue;
                }
                ++q;
                break;
            }
            // Only \x followed by two hex digits is an escape. Any other backslash is an ordinary
            // character, and so is one that is the trailing byte of a multi-byte character,
            // because the scan steps over it.
            if (*q == '\\' && (q[1] == 'x' || q[1] == 'X') && isHex(q[2]) && isHex(q[3])) {
                q += 4;
                ++content;
                continue;
            }
            const char* r = cvCharNext(lx->classes, q);
            content += static_cast<size_t>(r - q);
            q = r;
        }
        if (err.code == 0) {
            lx->position = q;
            setToken(lx, kTokStringLit, p + 1, content);
        }
    } else if ((classOf(lx, p) & CVCharClasses::kDigit) || (c == '.' && isDigit(lx, p + 1))) {
        err = scanNumber(lx, p);
    } else {
        static constexpr struct {
            char a, b;
            uint8_t kind;
        } kTwo[] = {{'!', '=', kTokNotEqualBang}, {'!', '<', kTokNotLess},  {'!', '>', kTokNotGreater},
                    {'<', '=', kTokLessEqual},    {'<', '>', kTokNotEqual}, {'>', '=', kTokGreaterEqual},
                    {'|', '|', kTokConcat}};
        uint8_t kind = 0;
        size_t n = 1;
        // Pairs are tried before single characters; otherwise "<=" would come out as "<" and "=".
        for (const auto& t : kTwo)
            if (c == t.a && p[1] == t.b) {
                kind = t.kind;
                n = 2;
                break;
            }
        if (kind == 0) {
            switch (c) {
                case '%':
                    kind = kTokPercent;
                    break;
                case '&':
                    kind = kTokAmp;
                    break;
                case '(':
                    kind = kTokLParen;
                    break;
                case ')':
                    kind = kTokRParen;
                    break;
                case '*':
                    kind = kTokStar;
                    break;
                case '+':
                    kind = kTokPlus;
                    break;
                case ',':
                    kind = kTokComma;
                    break;
                case '-':
                    kind = kTokMinus;
                    break;
                case '.':
                    kind = kTokDot;
                    break;
                case '/':
                    kind = kTokSlash;
                    break;
                case ':':
                    kind = kTokColon;
                    break;
                case '<':
                    kind = kTokLess;
                    break;
                case '=':
                    kind = kTokEqual;
                    break;
                case '>':
                    kind = kTokGreater;
                    break;
                case '?':
                    kind = kTokParam;
                    break;
                case '^':
                    kind = kTokCaret;
                    break;
                case '|':
                    kind = kTokBar;
                    break;
                case '~':
                    kind = kTokTilde;
                    break;
                default:
                    // An unknown character is not an error of the scan: it becomes a token of one
                    // byte, and the caller decides what to do with it.
                    kind = kTokInvalid;
                    break;
            }
        }
        lx->position = p + n;
        setToken(lx, kind, p, n);
        // A quiet scan may read the same "?" again and again: after NOT, peekAnyOf looks at it
        // four times before cvNextToken reads it for good. Only that last reading may count it.
        if (kind == kTokParam && !quiet)
            pushMarker(lx, 0, 0);
    }
    // Measured in source bytes from the start of the token, with quotes and escapes included.
    if (err.code == 0 && static_cast<size_t>(lx->position - lx->tokenStart) >= kCVMaxTokenLength)
        err = {kCVErrTokenTooLong, lx->tokenStart};
    return err;
}

// Relies on cvCompileFail not returning. A token that is too long is reported by its offset alone;
// other errors also quote the text from the start of the token to where the scan stopped.
[[noreturn]] void raise(CVLexer* lx, const ScanError& err) {
    uint32_t at = offsetOf(lx, lx->tokenStart);
    if (err.code == kCVErrTokenTooLong)
        cvCompileFail(lx->statement, err.code, at);
    // Quotes at least one byte, but never beyond the end of the text.
    const char* stop = err.at != nullptr && err.at > lx->tokenStart ? err.at : lx->tokenStart + 1;
    if (stop > lx->end)
        stop = lx->end;
    cvCompileFail(lx->statement, err.code, at, lx->tokenStart, static_cast<size_t>(stop - lx->tokenStart));
}

// Reads the next raw token quietly; true when it has the wanted kind. On false the position is unchanged.
bool peekRaw(CVLexer* lx, uint8_t wanted, CVToken* out = nullptr) {
    CVToken saved = lx->token;
    const char* savedPos = lx->position;
    const char* savedStart = lx->tokenStart;
    ScanError err = scanRaw(lx, true);
    bool ok = err.code == 0 && lx->token.kind == wanted;
    if (ok && out != nullptr)
        *out = lx->token;
    // The current token comes back even on a match; only the position moves on. A merged token
    // thus keeps the text and offset of its first word.
    lx->token = saved;
    lx->tokenStart = savedStart;
    if (!ok)
        lx->position = savedPos;
    return ok;
}

// As peekRaw, for any of several kinds; returns the kind read or 0.
uint8_t peekAnyOf(CVLexer* lx, std::initializer_list<uint8_t> kinds) {
    // Scans the same token again for each kind, which works because a failed peekRaw restores the
    // position. A match is consumed.
    for (uint8_t k : kinds)
        if (peekRaw(lx, k))
            return k;
    return 0;
}

// A name after ":": an identifier or any keyword but "zone".
bool peekHostName(CVLexer* lx, CVToken* name) {
    CVToken saved = lx->token;
    const char* savedPos = lx->position;
    const char* savedStart = lx->tokenStart;
    ScanError err = scanRaw(lx, true);
    bool ok =
        err.code == 0 && (lx->token.kind == kTokIdent || (cvIsKeyword(lx->token.kind) && lx->token.kind != kTokZone));
    if (ok)
        *name = lx->token;
    lx->token = saved;
    lx->tokenStart = savedStart;
    if (!ok)
        lx->position = savedPos;
    return ok;
}

}  // namespace

// Built at the first call and shared from then on; C++ makes the initialisation of a local static
// safe between threads.
const CVCharClasses& cvUtf8CharClasses() {
    static const CVCharClasses classes = makeUtf8Classes();
    return classes;
}

// For a UTF-8 database the collation decides only the classes of the ASCII bytes; higher bytes and
// all lengths keep the UTF-8 table. Otherwise every byte takes its class and length from the
// collation.
void cvCharClassesFromCollation(CVCharClasses* out, const CVCollation* collation, bool utf8) {
    *out = makeUtf8Classes();
    for (int b = 0; b < 256; ++b) {
        if (utf8 && b >= 0x80)
            continue;
        uint8_t cls = collation->charClass[b];
        uint8_t bits = 0;
        if (cls & kCVClassBlank)
            bits |= CVCharClasses::kBlank;
        if (cls & kCVClassLetter)
            bits |= CVCharClasses::kLetter;
        if (cls & kCVClassDigit)
            bits |= CVCharClasses::kDigit;
        out->bits[b] = bits;
        // The table holds the whole length of a character: a lead byte with one trail byte gives
        // 2.
        if (!utf8)
            out->length[b] = static_cast<uint8_t>(1 + collation->TrailBytes(static_cast<uint8_t>(b)));
    }
}

// Never steps past the terminating NUL, even when the text ends in the middle of a character, so
// loops that test for NUL after each step stay inside the text.
const char* cvCharNext(const CVCharClasses* classes, const char* p) {
    if (*p == '\0')
        return p;
    unsigned n = classes->length[static_cast<unsigned char>(*p)];
    ++p;
    for (unsigned i = 1; i < n && *p != '\0'; ++i)
        ++p;
    return p;
}

const char* cvSkipBlanks(const CVCharClasses* classes, const char* p) {
    while (*p != '\0' && (classes->bits[static_cast<unsigned char>(*p)] & CVCharClasses::kBlank))
        p = cvCharNext(classes, p);
    return p;
}

// The text is copied, so the caller's buffer need not outlive the call. The classes are kept by
// pointer and must live as long as the lexer is used.
void cvLexerStart(CVLexer* lexer, CVStatement* statement, const char* text, size_t length,
                  const CVCharClasses* classes) {
    *lexer = CVLexer{};
    lexer->statement = statement;
    lexer->classes = classes != nullptr ? classes : &cvUtf8CharClasses();
    auto* copy = static_cast<char*>(cvStatementAlloc(statement, length + 1, 1));
    // With a length of zero the text may be null, which memcpy must not be given.
    if (length != 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    lexer->text = copy;
    // The end is the first NUL, as the scanning loops stop there too.
    lexer->end = copy + std::strlen(copy);
    lexer->position = copy;
    lexer->tokenStart = copy;
    lexer->token.kind = kTokInvalid;
    statement->text = copy;
    statement->textLength = static_cast<uint32_t>(length);
}

// Markers already pushed stay in the list and in the count; cvLexerRestore is the one that takes
// them back.
void cvLexerReset(CVLexer* lexer) {
    lexer->position = lexer->text;
    lexer->tokenStart = lexer->text;
    lexer->token = CVToken{};
}

CVLexerMark cvLexerSave(const CVLexer* lexer) {
    return {lexer->position, lexer->tokenStart, lexer->token, lexer->markers, lexer->markerCount};
}

// Putting back the head of the marker list is enough to drop the markers pushed since the mark, as
// each links only to older ones. The mark holds pointers into the text, so it fits only the lexer
// it was taken from.
void cvLexerRestore(CVLexer* lexer, const CVLexerMark& mark) {
    lexer->position = mark.position;
    lexer->tokenStart = mark.tokenStart;
    lexer->token = mark.token;
    lexer->markers = mark.markers;
    lexer->markerCount = mark.markerCount;
}

void cvScanToken(CVLexer* lexer) {
    ScanError err = scanRaw(lexer, false);
    if (err.code != 0)
        raise(lexer, err);
}

void cvNextToken(CVLexer* lx) {
    cvScanToken(lx);
    // Each successful peek consumes a word. When a phrase breaks off after its second word, the
    // position returns here, so that the words after the first are read as tokens of their own.
    const char* afterFirst = lx->position;
    uint8_t merged = 0;
    switch (lx->token.kind) {
        case kTokCheck:
            if (peekRaw(lx, kTokOn)) {
                if (peekRaw(lx, kTokCommit))
                    merged = kTokCheckOnCommit;
                else
                    lx->position = afterFirst;
            }
            break;
        case kTokCurrent:
            switch (peekAnyOf(lx, {kTokDate, kTokTime, kTokTimestamp, kTokUtc})) {
                case kTokDate:
                    merged = kTokCurrentDate;
                    break;
                case kTokTime:
                    merged = kTokCurrentTime;
                    break;
                case kTokTimestamp:
                    merged = kTokCurrentTimestamp;
                    break;
                case kTokUtc:
                    if (peekRaw(lx, kTokTimestamp))
                        merged = kTokCurrentUtcTimestamp;
                    else
                        lx->position = afterFirst;
                    break;
                default:
                    break;
            }
            break;
        case kTokForeign:
            if (peekRaw(lx, kTokKey))
                merged = kTokForeignKey;
            break;
        case kTokPrimary:
            if (peekRaw(lx, kTokKey))
                merged = kTokPrimaryKey;
            break;
        case kTokIs:
            switch (peekAnyOf(lx, {kTokFalse, kTokNull, kTokTrue, kTokUnknown, kTokNot})) {
                case kTokFalse:
                    merged = kTokIsFalse;
                    break;
                case kTokNull:
                    merged = kTokIsNull;
                    break;
                case kTokTrue:
                    merged = kTokIsTrue;
                    break;
                case kTokUnknown:
                    merged = kTokIsUnknown;
                    break;
                case kTokNot:
                    switch (peekAnyOf(lx, {kTokFalse, kTokNull, kTokTrue, kTokUnknown})) {
                        case kTokFalse:
                            merged = kTokIsNotFalse;
                            break;
                        case kTokNull:
                            merged = kTokIsNotNull;
                            break;
                        case kTokTrue:
                            merged = kTokIsNotTrue;
                            break;
                        case kTokUnknown:
                            merged = kTokIsNotUnknown;
                            break;
                        default:
                            // For IS NOT LIKE this call returns a plain IS, and the next one
                            // starts at NOT and merges NOT LIKE.
                            lx->position = afterFirst;
                            break;
                    }
                    break;
                default:
                    break;
            }
            break;
        case kTokNot:
            switch (peekAnyOf(lx, {kTokBetween, kTokIn, kTokLike, kTokNull})) {
                case kTokBetween:
                    merged = kTokNotBetween;
                    break;
                case kTokIn:
                    merged = kTokNotIn;
                    break;
                case kTokLike:
                    merged = kTokNotLike;
                    break;
                case kTokNull:
                    merged = kTokNotNull;
                    break;
                default:
                    break;
            }
            break;
        case kTokTimestamp:
            if (peekRaw(lx, kTokWith)) {
                // TIME may have been consumed before ZONE fails to follow; going back to
                // afterFirst undoes both WITH and TIME.
                if (peekRaw(lx, kTokTime) && peekRaw(lx, kTokZone))
                    merged = kTokTimestampWithTimeZone;
                else
                    lx->position = afterFirst;
            }
            break;
        // A colon and a name become one parameter token, with a marker that records where the name
        // stands. A colon without a name stays kTokColon.
        case kTokColon: {
            CVToken name;
            if (peekHostName(lx, &name)) {
                lx->token.kind = kTokParam;
                pushMarker(lx, name.offset, name.length);
                CVToken indicator;
                const char* afterName = lx->position;
                // A second colon with a name, as in :value:ind, is read as part of the parameter
                // and its name is dropped. If no name follows, that colon is given back.
                if (peekRaw(lx, kTokColon)) {
                    if (!peekHostName(lx, &indicator))
                        lx->position = afterName;
                }
            }
            break;
        }
        default:
            break;
    }
    // A merged token looks like a keyword, with kind and value equal.
    if (merged != 0) {
        lx->token.kind = merged;
        lx->token.value = merged;
    }
}

// The length is the token's, counted in resolved bytes, so exactly that many bytes are written and
// no terminator is added. For 'it''s' with length 4 the loop writes it's and ends before it
// reaches the closing quote.
void cvUnescapeString(const CVLexer* lexer, char* destination, const char* q, size_t length) {
    size_t out = 0;
    while (out < length && *q != '\0') {
        if (*q == '\'' && q[1] == '\'') {
            destination[out++] = '\'';
            q += 2;
        } else if (*q == '\\' && (q[1] == 'x' || q[1] == 'X') && isHex(q[2]) && isHex(q[3])) {
            destination[out++] = static_cast<char>((hexValue(q[2]) << 4) | hexValue(q[3]));
            q += 4;
        } else {
            const char* r = cvCharNext(lexer->classes, q);
            while (q < r && out < length)
                destination[out++] = *q++;
        }
    }
    // If the text ends early, the rest is filled with zero bytes, so the destination is always
    // fully set.
    while (out < length)
        destination[out++] = '\0';
}
