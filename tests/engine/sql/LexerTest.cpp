/*
 * Checks the SQL lexer by running short texts through it and comparing token kinds, spans,
 * parameter markers and error codes. Most cases go through one helper, which starts a lexer on a
 * fresh statement pool, reads to the end token or the first error, and hands back a plain record
 * that outlives both. The rest call the keyword, function and name table lookups directly, or
 * build character classes from a collation and start a lexer with them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CVCollation.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVLexer.h"
#include "engine/sql/CVStatement.h"

namespace {

// The three vectors run in parallel, one entry per token read. After an error they hold just the
// tokens before it, with no end token; code 0 and position -1 mean no error was raised.
struct Lexed {
    std::vector<CVToken> tokens;
    std::vector<std::string> texts;
    int32_t code = 0;
    int32_t position = -1;
    std::string parameter;
    uint16_t markers = 0;
    std::vector<std::pair<int, int>> markerNames;  // per token: name offset and length, -1 without a marker
};

// Reads every token of text (up to the end token or an error).
Lexed lex(const std::string& text) {
    Lexed out;
    CVStatement st;
    cvPoolInit(&st.pool);
    CVLexer lx;
    try {
        cvLexerStart(&lx, &st, text.data(), text.size());
        for (;;) {
            cvNextToken(&lx);
            out.tokens.push_back(lx.token);
            // The text is copied here because the pointers in the stored token are cleared below:
            // what they refer to need not outlive the statement and its pool.
            out.texts.emplace_back(lx.token.text, lx.token.length);
            if (lx.token.marker != nullptr)
                out.markerNames.emplace_back(lx.token.marker->nameOffset, lx.token.marker->nameLength);
            else
                out.markerNames.emplace_back(-1, -1);
            out.tokens.back().marker = nullptr;
            out.tokens.back().text = nullptr;
            if (lx.token.kind == kTokEnd)
                break;
        }
    } catch (const CVCompileAbort&) {
        // The abort carries no details itself; they are read from the statement's error record, so
        // this must come before st goes out of scope.
        out.code = st.error.sqlcode;
        out.position = st.error.errorPosition;
        if (st.error.parmLength > 0)
            out.parameter = st.error.parms;
    }
    out.markers = lx.markerCount;
    cvPoolRelease(&st.pool);
    return out;
}

std::vector<unsigned> kinds(const Lexed& l) {
    std::vector<unsigned> k;
    for (const auto& t : l.tokens)
        k.push_back(t.kind);
    return k;
}

TEST(LexerTest, KeywordsAreCaseInsensitiveAndQuotedWordsAreIdentifiers) {
    EXPECT_EQ(kinds(lex("Select SELECT select")), (std::vector<unsigned>{kTokSelect, kTokSelect, kTokSelect, kTokEnd}));
    Lexed q = lex("\"select\"");
    ASSERT_EQ(q.tokens[0].kind, kTokIdent);
    EXPECT_EQ(q.texts[0], "select");
    EXPECT_EQ(cvKeywordLookup("NULL", 4), kTokNull);
    EXPECT_EQ(cvKeywordLookup("zone", 4), kTokZone);
    EXPECT_EQ(cvKeywordLookup("add", 3), kTokAdd);
    // The single-word lookup answers 0 for a merged keyword as well as for an unknown word, so
    // merging is the job of cvNextToken.
    EXPECT_EQ(cvKeywordLookup("is not", 6), 0);
    EXPECT_EQ(cvKeywordLookup("profile", 7), 0);
}

TEST(LexerTest, MergesMultiWordKeywordsAndBacksOff) {
    struct Case {
        const char* text;
        std::vector<unsigned> kinds;
    } cases[] = {
        {"x is not null", {kTokIdent, kTokIsNotNull, kTokEnd}},
        {"x is not 5", {kTokIdent, kTokIs, kTokNot, kTokIntLit, kTokEnd}},
        {"x is null", {kTokIdent, kTokIsNull, kTokEnd}},
        {"x not between", {kTokIdent, kTokNotBetween, kTokEnd}},
        {"current utc timestamp", {kTokCurrentUtcTimestamp, kTokEnd}},
        {"current utc x", {kTokCurrent, kTokUtc, kTokIdent, kTokEnd}},
        {"check on commit", {kTokCheckOnCommit, kTokEnd}},
        {"check on x", {kTokCheck, kTokOn, kTokIdent, kTokEnd}},
        {"timestamp with time zone", {kTokTimestampWithTimeZone, kTokEnd}},
        {"timestamp with time", {kTokTimestamp, kTokWith, kTokTime, kTokEnd}},
        {"primary key foreign key", {kTokPrimaryKey, kTokForeignKey, kTokEnd}},
        {"true", {kTokTrue, kTokEnd}},
        {"a;", {kTokIdent, kTokInvalid, kTokEnd}},
        {"a <= b !< c || d",
         {kTokIdent, kTokLessEqual, kTokIdent, kTokNotLess, kTokIdent, kTokConcat, kTokIdent, kTokEnd}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kinds(lex(c.text)), c.kinds) << c.text;
    Lexed merged = lex("IS NOT NULL");
    // A merged token keeps the span of its first word, not of the whole phrase.
    EXPECT_EQ(merged.texts[0], "IS");
}

TEST(LexerTest, ParameterMarkers) {
    Lexed named = lex(":a:ind + ?");
    EXPECT_EQ(kinds(named), (std::vector<unsigned>{kTokParam, kTokPlus, kTokParam, kTokEnd}));
    EXPECT_EQ(named.markers, 2);
    // Offset 1 and length 1 pick out "a" just after the colon. The "?" at index 2 has a marker
    // with an empty name, (0, 0), unlike the plus sign, which has none and gives (-1, -1).
    EXPECT_EQ(named.markerNames[0], std::make_pair(1, 1));
    EXPECT_EQ(named.markerNames[2], std::make_pair(0, 0));
    // A keyword after a colon does not form a parameter name, so two tokens come back.
    EXPECT_EQ(kinds(lex(":zone")), (std::vector<unsigned>{kTokColon, kTokZone, kTokEnd}));
    // A look-ahead over "?" must not push a marker twice.
    Lexed back = lex("not ?");
    // "not" can begin "not between", so the lexer has to read on to "?" before it can settle on a
    // plain NOT.
    EXPECT_EQ(back.markers, 1);
}

// Decimal digits stay an integer literal up to 2147483647, and one more makes a decimal literal.
// Hex digits may fill all 32 bits, while the nine digits of 0x123456789 give a hex literal. The
// value column counts only for integer literals.
TEST(LexerTest, Numbers) {
    struct Case {
        const char* text;
        unsigned kind;
        uint32_t value;
    } cases[] = {
        {"2147483647", kTokIntLit, 2147483647u},
        {"2147483648", kTokDecLit, 0},
        {"0xFFFFFFFF", kTokIntLit, 0xFFFFFFFFu},
        {"0x123", kTokIntLit, 0x123},
        {"0x123456789", kTokHexLit, 0},
        {"1e5", kTokFloatLit, 0},
        {"1.5E-3", kTokFloatLit, 0},
        {".5", kTokDecLit, 0},
        {"12.50", kTokDecLit, 0},
        {"99999999999999999999999", kTokDecLit, 0},
    };
    for (const auto& c : cases) {
        Lexed l = lex(c.text);
        // Must be an ASSERT: after an error the token list may be empty, and tokens[0] below would
        // be out of range.
        ASSERT_EQ(l.code, 0) << c.text;
        EXPECT_EQ(l.tokens[0].kind, c.kind) << c.text;
        EXPECT_EQ(l.texts[0], c.text);
        if (c.kind == kTokIntLit) {
            EXPECT_EQ(l.tokens[0].value, c.value) << c.text;
        }
    }
    // An exponent or a hex prefix needs at least one digit after it, sign or no sign.
    EXPECT_EQ(lex("1e").code, -131);
    EXPECT_EQ(lex("0x").code, -131);
    EXPECT_EQ(lex("1e+").code, -131);
}

TEST(LexerTest, StringLiteralsAndComments) {
    // The lengths show which escapes are decoded: a doubled quote becomes one character (it's, 4),
    // \x41 becomes one (AA, 2), but \n stays as backslash and n (3).
    Lexed s = lex("'it''s' 'A\\x41' 'a\\n'");
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.tokens[0].length, 4);
    EXPECT_EQ(s.tokens[1].length, 2);
    EXPECT_EQ(s.tokens[2].length, 3);
    EXPECT_EQ(kinds(lex("a /* x /* y */ z */ b -- c\n d // e")),
              (std::vector<unsigned>{kTokIdent, kTokIdent, kTokIdent, kTokEnd}));
    // An unclosed block comment runs to the end of the text without an error.
    EXPECT_EQ(kinds(lex("a /* open")), (std::vector<unsigned>{kTokIdent, kTokEnd}));
}

TEST(LexerTest, LexicalErrors) {
    Lexed open = lex("select 'abc");
    EXPECT_EQ(open.code, -131);
    // Positions count from 1 and name the start of the token: seven characters precede the opening
    // quote.
    EXPECT_EQ(open.position, 8);
    EXPECT_EQ(lex("\"abc").code, -131);
    EXPECT_EQ(lex("\"a\"\"b\"").code, -134);
    // One byte over the longest identifier accepted, 32752, which the last check of this test
    // lexes without error.
    std::string longIdent(32753, 'a');
    Lexed tooLong = lex("x " + longIdent);
    EXPECT_EQ(tooLong.code, -1313);
    EXPECT_EQ(tooLong.position, 3);
    EXPECT_EQ(tooLong.parameter, "");
    EXPECT_EQ(lex(std::string(32752, 'a')).code, 0);
}

TEST(LexerTest, MalformedUtf8StaysInsideTheText) {
    // A lead byte promising more bytes than remain, before the closing quote and at the very end.
    for (std::string text : {std::string("'\xF0'"), std::string("\"\xE0\""), std::string("a\xF4"),
                             std::string("-- \xF0"), std::string("/* \xE0")}) {
        Lexed l = lex(text);
        // Either outcome is accepted; a lexer that stepped by the promised length would jump over
        // the closing quote or past the end.
        EXPECT_TRUE(l.code == 0 || l.code == -131) << l.code;
    }
}

TEST(LexerTest, FunctionLookup) {
    uint16_t n = 0;
    EXPECT_TRUE(cvFunctionLookup("MONTHS", 6, &n));
    EXPECT_EQ(n, 65);
    EXPECT_TRUE(cvFunctionLookup("abs", 3, &n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(cvFunctionLookup("ymd", 3, &n));
    EXPECT_EQ(n, 129);
    EXPECT_FALSE(cvFunctionLookup("month_", 6, &n));
    // A prefix of a function name is no match.
    EXPECT_FALSE(cvFunctionLookup("mon", 3, &n));
    // Pins two fixed slots, so a name added or removed ahead of them shows up here.
    EXPECT_STREQ(cvNameTable()[147], "add");
    EXPECT_STREQ(cvNameTable()[302], "zone");
}

}  // namespace

namespace {

TEST(LexerTest, ClassesFromACollation) {
    // Zeroed, so bytes not set below have no class; that is why 'A' is expected not to be a
    // letter.
    CVCollation collation{};
    for (int b = 'a'; b <= 'z'; ++b)
        collation.charClass[b] = kCVClassLetter;
    for (int b = '0'; b <= '9'; ++b)
        collation.charClass[b] = kCVClassDigit;
    collation.charClass[static_cast<unsigned char>(' ')] = kCVClassBlank;
    collation.charClass[static_cast<unsigned char>('$')] = kCVClassLetter;  // a code page that counts "$" as a letter
    collation.charClass[0x81] = kCVClassLetter | 1;  // a lead byte with one trail byte
    CVCharClasses classes;
    cvCharClassesFromCollation(&classes, &collation, false);
    EXPECT_TRUE(classes.bits[static_cast<unsigned char>('$')] & CVCharClasses::kLetter);
    // The class value carries the count of trail bytes, 1 here, and the length adds the lead byte:
    // 2.
    EXPECT_EQ(classes.length[0x81], 2);
    EXPECT_FALSE(classes.bits[static_cast<unsigned char>('A')] & CVCharClasses::kLetter);
    cvCharClassesFromCollation(&classes, &collation, true);
    EXPECT_EQ(classes.length[0x81], 2);
    // With the last argument true, bytes the collation leaves unclassed get UTF-8 treatment (0xE2
    // leads three bytes), while 0x81 keeps the collation's length.
    EXPECT_EQ(classes.length[0xE2], 3);
    EXPECT_TRUE(classes.bits[0xC3] & CVCharClasses::kLetter);

    CVStatement st;
    cvPoolInit(&st.pool);
    CVLexer lx;
    cvLexerStart(&lx, &st, "a$b", 3, &classes);
    cvNextToken(&lx);
    EXPECT_EQ(lx.token.kind, kTokIdent);
    EXPECT_EQ(lx.token.length, 3);
    cvPoolRelease(&st.pool);
}

}  // namespace
