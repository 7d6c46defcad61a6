#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVPattern.h"
#include "engine/core/CVText.h"

namespace {

// A database's text settings, for tests that go through several.
struct Setting {
    const char* collation;
    bool utf8;
    bool caseSensitive;
};

// A counted pattern for CVLikeMatcher::Compile.
std::vector<uint8_t> counted(const std::string& pattern) {
    std::vector<uint8_t> bytes(2 + pattern.size());
    const uint16_t length = static_cast<uint16_t>(pattern.size());
    std::memcpy(bytes.data(), &length, 2);
    std::memcpy(bytes.data() + 2, pattern.data(), pattern.size());
    return bytes;
}

// Runs each test as one request on a database whose collation and character set the test chooses.
class CVTextTest : public EngineRequestTest {
  protected:
    void SetUp() override {
        EngineRequestTest::SetUp();
        useText("1252LATIN1", false);
    }
    void useText(const char* collation, bool utf8, bool caseSensitive = false) {
        db_.collation = cvCollationByName(collation);
        db_.utf8 = utf8;
        db_.caseSensitive = caseSensitive;
        useDatabase(&db_);
    }
    CVTextCursor cursor(const std::string& s) {
        texts_.push_back(s);
        CVTextCursor c;
        c.Set(texts_.back().data(), texts_.back().size());
        return c;
    }
    bool like(const std::string& pattern, const std::string& text, char escape = 0) {
        CVTextCursor p = cursor(pattern);
        CVChar esc;
        esc.SetByte(static_cast<uint8_t>(escape));
        uint8_t program[kCVPatternCapacity];
        size_t length = 0;
        EXPECT_EQ(cvPatternCompile(&p, esc, program, sizeof program, false, &length), 1) << pattern;
        CVTextCursor t = cursor(text);
        return cvPatternMatch(&t, program, length) == 1;
    }

    CVDbState db_;
    std::deque<std::string> texts_;  // stable addresses for the cursors
};

TEST_F(CVTextTest, CutMultibyteCharacterIsNotCountedAndReadsAsQuestionMark) {
    useText("932JPN", false);
    CVTextCursor c = cursor("a\x82\xA0\x82");
    EXPECT_EQ(c.CharCount(), 2u);
    CVChar ch;
    ASSERT_TRUE(c.GetChar(&ch));
    EXPECT_EQ(ch.data, 'a');
    ASSERT_TRUE(c.GetChar(&ch));
    EXPECT_EQ(ch.ByteLength(), 2u);
    ASSERT_TRUE(c.GetChar(&ch));
    EXPECT_EQ(ch.data, '?');
    EXPECT_EQ(c.Offset(), c.Length());
    EXPECT_FALSE(c.GetChar(&ch));
}

TEST_F(CVTextTest, Utf8CharactersAndEncodedLengths) {
    useText("1252LATIN1", true);
    CVTextCursor c = cursor("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(c.CharCount(), 4u);
    size_t lengths[] = {1, 2, 3, 4};
    for (size_t expected : lengths) {
        CVChar ch;
        ASSERT_TRUE(c.GetChar(&ch));
        EXPECT_EQ(ch.ByteLength(), expected);
    }
    CVChar nul;
    nul.Clear();
    EXPECT_EQ(nul.ByteLength(), 2u);  // U+0000 takes the two-byte form
    EXPECT_EQ(nul.ByteAt(0), 0xC0);
    CVChar e;
    e.Decode(reinterpret_cast<const uint8_t*>("\xC3\xA9"), 2);
    EXPECT_EQ(e.CollationIndex(), 0xE9u);
    EXPECT_TRUE(e.HasClass(kCVClassLetter));
    e.ToUpper();
    EXPECT_EQ(e.CodePoint(), 0xC9u);
    CVChar plain;
    plain.SetByte('E');
    EXPECT_EQ(e.Compare(plain), 0);  // case- and accent-insensitive
}

TEST_F(CVTextTest, ParseInteger) {
    struct Case {
        const char* text;
        unsigned base;
        int ok;
        int64_t value;
    } cases[] = {
        {" -42", 10, 1, -42}, {"42 ", 10, 0, 42}, {"0x1f", 16, 0, 0},   {"1f", 16, 1, 31},
        {"7z", 36, 0, 7},     {"19", 8, 0, 1},    {"\t\n+5", 10, 1, 5}, {"99999999999999999999", 10, 0, 0},
    };
    for (const Case& c : cases) {
        CVTextCursor t = cursor(c.text);
        int64_t value = -1;
        EXPECT_EQ(t.ParseInteger(&value, c.base), c.ok) << c.text;
        if (std::string(c.text).size() < 20) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(CVTextTest, CursorWritingAndCopying) {
    char buffer[8] = {};
    CVTextCursor out;
    out.Set(buffer, sizeof buffer - 1);
    EXPECT_EQ(out.PutCapitalized("abc"), 3u);
    EXPECT_EQ(out.PutSpaces(2), 2u);
    CVTextCursor source = cursor("xyz");
    EXPECT_EQ(out.AppendRest(source), 2u);  // only the room left
    EXPECT_STREQ(buffer, "Abc  xy");
    CVTextCursor words = cursor("   word");
    EXPECT_EQ(words.SkipSpaces(), 1);
    EXPECT_EQ(words.Offset(), 3u);
    EXPECT_EQ(words.CharAt(1).data, 'o');
    EXPECT_EQ(words.RemainingChars(), 4u);
    CVTextCursor blanks = cursor("  ");
    EXPECT_EQ(blanks.SkipSpaces(), 0);
    char copy[4] = {};
    CVTextCursor into;
    into.Set(copy, 3);
    CVTextCursor from = cursor("ab");
    EXPECT_EQ(into.CopyChars(from, 3), 1);
}

TEST_F(CVTextTest, NextAndPrevFollowSortOrder) {
    CVChar c;
    c.SetByte('a');
    ASSERT_EQ(c.Next(), 1);
    EXPECT_EQ(c.data, 'B');  // weight 130 -> 132, shared by B and b: the first in code order
    c.SetByte('b');
    ASSERT_EQ(c.Prev(), 1);
    EXPECT_EQ(c.data, 'A');
    useText("1252LATIN1", false, true);
    c.SetByte('a');
    ASSERT_EQ(c.Next(), 1);
    EXPECT_EQ(c.data, 'A');  // case-sensitively A (131) follows a (130)
    c.SetByte(0);
    EXPECT_EQ(c.Prev(), 0);
    useText("932JPN", false);
    c.data = 0x82 | (0xA0 << 8);
    ASSERT_EQ(c.Next(), 1);
    EXPECT_EQ(c.data, 0x82u | (0xA1u << 8));
    useText("1252LATIN1", true);
    c.data = 0x0410;  // outside the code page: the next unit also outside it
    ASSERT_EQ(c.Next(), 1);
    EXPECT_EQ(c.data, 0x0411u);
}

// The neighbours follow the weights the database has now, also when another table takes the place of the one
// asked about before (a database's collation is a copy that another may replace at the same address).
TEST_F(CVTextTest, NextAndPrevFollowTheWeightsInPlaceNow) {
    CVCollation changed = *cvCollationByName("1252LATIN1");
    db_.collation = &changed;
    useDatabase(&db_);
    CVChar c;
    c.SetByte('a');
    ASSERT_EQ(c.Next(), 1);
    EXPECT_EQ(c.data, 'B');
    changed.weightNoCase[static_cast<uint8_t>('z')] = changed.weightNoCase[static_cast<uint8_t>('a')] + 1;
    c.SetByte('a');
    ASSERT_EQ(c.Next(), 1);
    EXPECT_EQ(c.data, 'z');
    c.SetByte('b');
    ASSERT_EQ(c.Prev(), 1);
    EXPECT_EQ(c.data, 'z');
    useText("1252LATIN1", false);
    c.SetByte('b');
    ASSERT_EQ(c.Prev(), 1);
    EXPECT_EQ(c.data, 'A');
}

TEST_F(CVTextTest, WideConversions) {
    useText("1252LATIN1", true);
    const uint8_t text[] = "a\xC3\xA9\xF0\x9F\x98\x80\xFF";
    uint16_t wide[8];
    size_t consumed = 0;
    EXPECT_EQ(cvTextToWide(wide, 8, text, -1, true, &consumed), 5u);
    EXPECT_EQ(wide[1], 0xE9);
    EXPECT_EQ(wide[2], 0xD83D);
    EXPECT_EQ(wide[4], '?');
    EXPECT_EQ(wide[5], 0);
    EXPECT_EQ(consumed, 8u);
    // The pair needs two units: with room for 3 units the conversion stops before it.
    EXPECT_EQ(cvTextToWide(wide, 3, text, -1, false, &consumed), 2u);
    EXPECT_EQ(consumed, 3u);
    const uint16_t units[] = {'a', 0xE9, 0xD83D, 0xDE00, 0xDC00, 0};
    uint8_t back[16];
    EXPECT_EQ(cvWideToText(back, sizeof back, units, -1, true, &consumed), 1u + 2 + 4 + 1);
    EXPECT_STREQ(reinterpret_cast<char*>(back), "a\xC3\xA9\xF0\x9F\x98\x80?");
    EXPECT_EQ(cvWideToText(back, 4, units, -1, false, &consumed), 3u);  // the pair does not fit
    EXPECT_EQ(consumed, 2u);
    useText("1252LATIN1", false);
    EXPECT_EQ(cvWideToText(back, sizeof back, units, 2, true, &consumed), 2u);
    EXPECT_STREQ(reinterpret_cast<char*>(back), "a?");
    EXPECT_EQ(cvTextToWide(wide, 8, text, 3, false, &consumed), 3u);
    EXPECT_EQ(wide[1], 0xC3);
}

TEST_F(CVTextTest, CopyTruncatedKeepsWholeCharacters) {
    useText("1252LATIN1", true);
    uint8_t out[8];
    bool truncated = false;
    EXPECT_EQ(cvTextCopyTruncated(out, 3, reinterpret_cast<const uint8_t*>("a\xC3\xA9z"), -1, true, &truncated), 1u);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(cvTextCopyTruncated(out, 8, reinterpret_cast<const uint8_t*>("a\xC3\xA9z"), -1, true, &truncated), 4u);
    EXPECT_FALSE(truncated);
    uint8_t* dup = cvStringDup("hello", 3);
    ASSERT_NE(dup, nullptr);
    CVTextCursor counted;
    counted.SetCounted(dup);
    EXPECT_EQ(counted.Length(), 3u);
    EXPECT_EQ(std::memcmp(counted.base, "hel", 3), 0);
    cvFree(dup, 0);
}

TEST_F(CVTextTest, InputFileReadsAndReportsFailure) {
    // A name relative to the working folder: the error block holds only 70 bytes of parameters, and a
    // deep absolute path would be cut before the second one.
    std::string path = "engine_input_" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream f(path);
        f << "0123456789";
    }
    CVInputFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    EXPECT_EQ(file.Size(), 10u);
    char buffer[6];
    bool more = false;
    EXPECT_EQ(file.Read(buffer, 6, &more), 6u);
    EXPECT_TRUE(more);
    EXPECT_EQ(file.Read(buffer, 6, &more), 4u);
    EXPECT_FALSE(more);
    file.Close();
    std::remove(path.c_str());
    EXPECT_FALSE(file.Open(path.c_str()));
    EXPECT_EQ(errorText(), "-602 (ERROR) %1:" + path + " %2:2");
}

TEST_F(CVTextTest, LikePatterns) {
    EXPECT_TRUE(like("a%[b-d]_", "axxc9"));
    EXPECT_FALSE(like("a%[b-d]_", "axxe9"));
    EXPECT_TRUE(like("5!%", "5%", '!'));
    EXPECT_FALSE(like("5!%", "5%x", '!'));
    EXPECT_FALSE(like("5!%", "5", '!'));
    EXPECT_TRUE(like("[^a]", "b"));
    EXPECT_FALSE(like("[^a]", "a"));
    EXPECT_FALSE(like("[^a]", "bb"));
    EXPECT_FALSE(like("[]abc", ""));
    EXPECT_FALSE(like("[]abc", "abc"));
    EXPECT_TRUE(like("%", ""));
    EXPECT_TRUE(like("", ""));
    EXPECT_FALSE(like("", "a"));
    EXPECT_TRUE(like("A_C", "abc"));  // case-insensitive by the database
    EXPECT_TRUE(like("\xC9t\xE9", "ETE"));
    EXPECT_TRUE(like("[a-]x", "-x"));
    EXPECT_TRUE(like("[xyz]", "y"));
    EXPECT_TRUE(like("%_%_", "ab"));
    EXPECT_FALSE(like("%_%_", "a"));
    useText("1252LATIN1", false, true);
    EXPECT_FALSE(like("A_C", "abc"));
}

// Literals and "_" with at most a final "%" match in one pass over the text: the same answers as the
// general matcher, case folding, accents and multibyte characters included.
TEST_F(CVTextTest, LikePrefixAndLiteralPatterns) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"abc%", "abc", true},   {"abc%", "abcdef", true}, {"abc%", "ab", false},    {"abc%", "abd", false},
        {"abc%", "xabc", false}, {"ABC%", "abcz", true},   {"a_c%", "axcz", true},   {"a_c%", "ac", false},
        {"abc", "abc", true},    {"abc", "abcd", false},   {"abc", "ab", false},     {"abc ", "abc", false},
        {"___", "abc", true},    {"___", "ab", false},     {"\xC9t%", "ete!", true}, {"%", "anything", true},
        {"_%", "", false},       {"_%", "x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(like(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    useText("932JPN", false);
    EXPECT_TRUE(like("\x82\xA0_%", "\x82\xA0x\x82\xA0"));
    EXPECT_FALSE(like("\x82\xA0_%", "\x82\xA0"));
    EXPECT_TRUE(like("a\x82\xA0", "a\x82\xA0"));
    EXPECT_FALSE(like("a\x82\xA0", "a\x82\xA1"));
}

// The one-pass match compares characters of one byte below 0x80 by their bytes: it must answer as the
// general matcher (a pattern ending in "%%" is not linear) in every character set and case setting,
// beside accented and multibyte characters, and where a byte below 0x80 trails a multibyte character.
TEST_F(CVTextTest, LinearMatchAgreesWithTheGeneralOneInEveryTextSetting) {
    const Setting settings[] = {
        {"1252LATIN1", false, false}, {"1252LATIN1", false, true}, {"1252LATIN1", true, false},
        {"1252LATIN1", true, true},   {"UTF8BIN", true, false},    {"UTF8BIN", true, true},
        {"932JPN", false, false},     {"932JPN", false, true},
    };
    const char* const prefixes[] = {"abc", "ABC", "a_c", "\xC3\xA9t", "\xC9t", ("\x82\xA0" "a"), "a\x82@"};
    const char* const texts[] = {"abc",  "ABCd",         "aBc!",        "abd",     "\xC3\xA9tX", "\xC3\x89tx",
                                 "\xC9T", ("\x82\xA0" "a"), ("\x82\xA0" "A"), "a\x82@", "a\x82@z",     "ab",
                                 "",     "\xC3"};
    for (const Setting& s : settings) {
        useText(s.collation, s.utf8, s.caseSensitive);
        for (const char* prefix : prefixes) {
            for (const char* text : texts) {
                const std::string p(prefix);
                EXPECT_EQ(like(p + "%", text), like(p + "%%", text))
                    << s.collation << (s.utf8 ? " utf8" : "") << (s.caseSensitive ? " cs" : "") << ": " << p
                    << " / " << text;
            }
        }
    }
}

// A pattern compiled once for a statement must answer as the general matcher on the same program in
// every character set and case setting: literal prefixes, whole literals, parts and ends (matched by their
// bytes while the text's characters are single bytes, else by their characters' order keys), "_", sets, bad
// patterns, the empty pattern, a literal longer than the text, accented letters in UTF-8 and code-page form (a
// name search), multibyte code-page characters, cut characters at the end of a text, a text longer than a keyed
// match reads at once, and a matcher compiled under the other case setting.
TEST_F(CVTextTest, StatementMatcherAgreesWithTheGeneralMatcher) {
    const Setting settings[] = {
        {"1252LATIN1", false, false}, {"1252LATIN1", false, true}, {"1252LATIN1", true, false},
        {"1252LATIN1", true, true},   {"UTF8BIN", true, false},    {"UTF8BIN", true, true},
        {"932JPN", false, false},     {"932JPN", false, true},
    };
    const char* const patterns[] = {
        "abc%",      "ABC%",    "abc",    "ABC",         "a_c%",  "%",         "",           "_",           "%abc",
        "a%c",       "[ab]c%",  "[^a]%",  "[]x",         "[ab",   "abcdefgh%", "\xC3\xA9t%", "\xC9t%",      "\xC3\xA9t",
        "\x82\xA0%", "a\x82@%", "a\x82@", "ab!%",        "5[%]%", "x y%",      "%abc%",      "%b%",         "%BC%",
        "%abc",      "%c",      "%C",     "%t\xC3\xA9%", "%\xE9", "%@%",       "%@",         "%bcdefghij%", "%_c%",
        // several literal parts between "%": first place past the previous part, text start and end bound
        "%b%c%",     "%B%D%",   "a%c%",   "%a%c",        "a%b%c", "ab%%cd",    "%%ab",       "a%%",         "%%%",
        "%bc%bc%",   "%abc%abc", "%a%b%c%", "%\xC3\xA9%t%", "c%c", "%a%ab", "%special%requests%",
        // accented letters of several bytes among the literals: a name search
        "%Pe\xC3\xB1" "alver%", "Cafeter\xC3\xAD" "a%", "%N\xC3\xBA\xC3\xB1" "ez 1%", "Mes\xC3\xB3n Ib\xC3\xA1\xC3\xB1" "ez%",
        "%\xC3\xB1", "\xC3\xA9t", "%\xC3\x89T%", "\xC3\xB1%\xC3\xB1", "%\xC3%",
        // a key searched inside the keys (a dashboard's search), led and ended by one of its own characters
        "%PDV0001234%", "%pdv000123%", "%0001234%", "%1234", "%D%4", "%4%P%",
    };
    const char* const texts[] = {
        "abc",
        "ABCd",
        "aBc!",
        "abd",
        "ab",
        "",
        "abcdefg",
        "abcdefgh",
        "abcdefghi",
        "\xC3\xA9tX",
        "\xC3\x89tx",
        "\xC9T",
        "\xC9t",
        "\x82\xA0"
        "a",
        "\x82\xA0",
        "a\x82@",
        "a\x82@z",
        "a\x82",
        "\xC3",
        "abc\xC3",
        "ab!x",
        "5%1",
        "x y",
        "X Yz",
        "c",
        "bc",
        "xxabcxx",
        "xxABC",
        "\xC3\xA9"
        "abc",
        "abc\xC3\xA9",
        "t\xC3\xA9t\xC3\xA9",
        "\x82@",
        "\x82@x",
        "x\x82\xA0@",
        "abcabc",
        "aabc",
        "bcbc",
        "abcbcd",
        "xspecial requests",
        "requests special",
        "a special x of requests",
        "ABxCD",
        "abcd",
        "cac",
        "xab",
        "Bar Pe\xC3\xB1" "alver",
        "BAR PE\xC3\x91" "ALVER 2",
        "Bar Penalver",
        "Cafeter\xC3\xAD" "a Central",
        "CAFETER\xC3\x8D" "A",
        "Cafeteria",
        "Cafeter\xC3",
        "Calle N\xC3\xBA\xC3\xB1" "ez 12",
        "Mes\xC3\xB3n Ib\xC3\xA1\xC3\xB1" "ez",
        "mes\xC3\xB3n ib\xC3\xA1\xC3\xB1" "ez y",
        "\xC3\xB1" "a\xC3\xB1",
        "\xC3\xB1",
        "PDV0001234",
        "pdv0001235",
        "PDV0001234 PDV0001234x",
        "xPDV000123\xC3\xA9",
        "PDV000124",
        "a longer text of ASCII letters, then PDV0001234 \xC3\xA9",
    };
    // Longer than a keyed match once read at a time.
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "Pe\xC3\xB1" "a ";
    longName += "Pe\xC3\xB1" "alver";
    std::vector<const char*> allTexts(std::begin(texts), std::end(texts));
    allTexts.push_back(longName.c_str());
    for (const Setting& s : settings) {
        useText(s.collation, s.utf8, s.caseSensitive);
        const CVTextEnv env = cvTextEnv();
        for (const char* pattern : patterns) {
            const std::vector<uint8_t> compiled = counted(pattern);
            CVLikeMatcher matcher;
            ASSERT_TRUE(CVLikeMatcher::Fits(compiled.data()));
            ASSERT_TRUE(matcher.Compile(compiled.data())) << pattern;
            ASSERT_TRUE(matcher.Holds(compiled.data()));
            ASSERT_TRUE(matcher.CompiledFor(env));
            CVTextCursor p = cursor(pattern);
            uint8_t program[kCVPatternCapacity];
            size_t programLength = 0;
            const bool good = cvPatternCompile(&p, CVChar{}, program, sizeof program, false, &programLength) == 1;
            // A parameter's matcher: compiled from a copy of its own, so that the caller's bytes may change, and
            // holding a pattern of the same bytes wherever they lie.
            CVLikeMatcher copying;
            copying.KeepCopies();
            std::vector<uint8_t> bound = compiled;
            ASSERT_TRUE(copying.Compile(bound.data())) << pattern;
            std::fill(bound.begin() + 2, bound.end(), uint8_t{'%'});
            EXPECT_TRUE(copying.Holds(compiled.data())) << pattern;
            EXPECT_EQ(copying.Holds(bound.data()), bound == compiled) << pattern;
            // The same pattern compiled under the other case setting (a matcher kept while it changes).
            useText(s.collation, s.utf8, !s.caseSensitive);
            CVLikeMatcher otherCase;
            ASSERT_TRUE(otherCase.Compile(compiled.data())) << pattern;
            useText(s.collation, s.utf8, s.caseSensitive);
            ASSERT_TRUE(otherCase.CompiledFor(env));
            for (const char* text : allTexts) {
                CVTextCursor t = cursor(text);
                const bool general = good && cvPatternMatch(&t, program, programLength) == 1;
                const auto* bytes = reinterpret_cast<const uint8_t*>(text);
                EXPECT_EQ(matcher.Matches(bytes, std::strlen(text), env), general)
                    << s.collation << (s.utf8 ? " utf8" : "") << (s.caseSensitive ? " cs" : "") << ": " << pattern
                    << " / " << text;
                EXPECT_EQ(otherCase.Matches(bytes, std::strlen(text), env), general)
                    << s.collation << (s.utf8 ? " utf8" : "") << (s.caseSensitive ? " cs" : "")
                    << " compiled for the other case: " << pattern << " / " << text;
                EXPECT_EQ(copying.Matches(bytes, std::strlen(text), env), general)
                    << s.collation << (s.utf8 ? " utf8" : "") << (s.caseSensitive ? " cs" : "")
                    << " compiled from a copy: " << pattern << " / " << text;
            }
            // An empty long value's text has no buffer at all.
            CVTextCursor empty = cursor("");
            EXPECT_EQ(matcher.Matches(nullptr, 0, env), good && cvPatternMatch(&empty, program, programLength) == 1)
                << pattern;
        }
    }
}

// A compiled program belongs to the character set it was compiled under, and to the pattern's bytes.
TEST_F(CVTextTest, StatementMatcherKnowsItsSettingsAndPattern) {
    const uint8_t counted[] = {4, 0, 'a', 'b', 'c', '%'};
    CVLikeMatcher matcher;
    ASSERT_TRUE(matcher.Compile(counted));
    EXPECT_TRUE(matcher.CompiledFor(cvTextEnv()));
    uint8_t other[sizeof counted];
    std::memcpy(other, counted, sizeof counted);
    EXPECT_FALSE(matcher.Holds(other));
    useText("1252LATIN1", true);
    EXPECT_FALSE(matcher.CompiledFor(cvTextEnv()));
    useText("932JPN", false);
    EXPECT_FALSE(matcher.CompiledFor(cvTextEnv()));
    std::vector<uint8_t> tooLong(2 + 200, 'a');
    const uint16_t length = 200;
    std::memcpy(tooLong.data(), &length, 2);
    EXPECT_FALSE(CVLikeMatcher::Fits(tooLong.data()));
    CVLikeMatcher refused;
    EXPECT_FALSE(refused.Compile(tooLong.data()));
}

// UTF-8 text of Latin-1 characters in the single-byte code page (1252 agrees with Latin-1 on them).
std::string latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        if (b >= 0xC2 && b <= 0xC3 && i + 1 < utf8.size()) {
            out += static_cast<char>(((b & 0x1F) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F));
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// A word searched inside a long text of accented letters is found wherever it stands, at and past the 512th
// character, in another case and without its accents, as the collation compares it (1252LATIN1, UTF-8 and
// code page); and the statement matcher answers as the general matcher does.
TEST_F(CVTextTest, WordsInsideLongAccentedTextsAreFoundCaseAndAccentBlind) {
    struct Case {
        const char* pattern;
        size_t at;     // the character where "Peñalver" stands in the text
        bool matches;
    };
    const Case cases[] = {
        {"%pe\xC3\xB1" "alver%", 511, true},  {"%PENALVER%", 512, true},     {"%Pe\xC3\xB1" "alver%", 513, true},
        {"%p\xC3\xA9\xC3\x91\xC3\x81lver%", 2000, true}, {"%pe\xC3\xB1" "alvez%", 512, false},
        {"%se\xC3\xB1" "al%PENALVER%", 600, true},       {"%PENALVER%se\xC3\xB1" "al%", 600, true},
        {"%PENALVER%se\xC3\xB1" "al%", 2000, false},     {"%pe\xC3\xB1" "alver", 2000, true},
        {"%pe\xC3\xB1" "alver", 512, false},             {"se\xC3\xB1" "al%penalver%", 700, true},
        {"%\xC3\xB1" "alver x%", 512, false},
    };
    for (const bool utf8 : {true, false}) {
        useText("1252LATIN1", utf8);
        const CVTextEnv env = cvTextEnv();
        for (const Case& c : cases) {
            // "Señal cañón " repeated up to the word's character.
            static const char* const kFiller[] = {"S", "e", "\xC3\xB1", "a", "l", " ",
                                                  "c", "a", "\xC3\xB1", "\xC3\xB3", "n", " "};
            std::string head;
            for (size_t chars = 0; chars < c.at; ++chars)
                head += kFiller[chars % std::size(kFiller)];
            head += "Pe\xC3\xB1" "alver";
            if (c.at != 2000)
                head += " y se\xC3\xB1" "al final";
            const std::string stored = utf8 ? head : latin1(head);
            const std::string pattern = utf8 ? c.pattern : latin1(c.pattern);
            const std::vector<uint8_t> bytes = counted(pattern);
            CVLikeMatcher matcher;
            ASSERT_TRUE(matcher.Compile(bytes.data())) << c.pattern;
            const auto* t = reinterpret_cast<const uint8_t*>(stored.data());
            EXPECT_EQ(matcher.Matches(t, stored.size(), env), c.matches)
                << (utf8 ? "utf8 " : "code page ") << c.pattern << " at " << c.at;
            EXPECT_EQ(like(pattern, stored), c.matches) << (utf8 ? "utf8 " : "code page ") << c.pattern << " at "
                                                        << c.at;
        }
    }
}

// Long texts of letters that key alike or not (case, accents), of bytes that are no character of their own
// (a stray continuation byte, a lead byte cut off by the end) and of code-page characters of two bytes, against
// patterns of literal parts: the statement matcher answers as the general matcher in every text setting.
TEST_F(CVTextTest, KeyedMatchOfLongTextsAgreesWithTheGeneralMatcher) {
    const Setting settings[] = {
        {"1252LATIN1", true, false}, {"1252LATIN1", true, true}, {"UTF8BIN", true, false},
        {"UTF8BIN", true, true},     {"1252LATIN1", false, false}, {"932JPN", false, false},
    };
    // The first eleven are characters of one byte or of two (also the two-byte form of "a"): texts of those
    // alone are searched by words.
    const char* const fragments[] = {"a", "A", "\xC3\xA1", "\xC3\x81", "n", "\xC3\xB1", "t", "\xC3\xA9", " ",
                                  "ab", "\xC1\xA1", "\xA1", "\xE1", "\x82\xA0", "\xF0\x9F\x8D\xBA", "?"};
    constexpr size_t kWhole = 11;
    std::mt19937 random(187);
    for (const Setting& s : settings) {
        useText(s.collation, s.utf8, s.caseSensitive);
        const CVTextEnv env = cvTextEnv();
        for (int round = 0; round < 600; ++round) {
            std::string pattern = random() % 2 ? "%" : "";
            for (int part = 1 + static_cast<int>(random() % 3); part > 0; --part) {
                for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k)
                    pattern += fragments[random() % std::size(fragments)];
                if (part > 1 || random() % 2)
                    pattern += "%";
            }
            std::string text;
            const size_t length = random() % 3 == 0 ? 500 + random() % 40 : random() % 1200;
            const size_t kinds = random() % 2 ? kWhole : std::size(fragments);
            while (text.size() < length)
                text += fragments[random() % kinds];
            if (kinds != kWhole && random() % 4 == 0)
                text += random() % 2 ? "\xC3" : "\xE1\x80";
            const std::vector<uint8_t> bytes = counted(pattern);
            CVLikeMatcher matcher;
            ASSERT_TRUE(matcher.Compile(bytes.data())) << pattern;
            const auto* t = reinterpret_cast<const uint8_t*>(text.data());
            ASSERT_EQ(matcher.Matches(t, text.size(), env), like(pattern, text))
                << s.collation << (s.utf8 ? " utf8" : "") << (s.caseSensitive ? " cs" : "") << ": " << pattern
                << " / " << text;
        }
    }
}

TEST_F(CVTextTest, BadPatternsAndCompiledForm) {
    uint8_t program[kCVPatternCapacity];
    size_t length = 0;
    CVChar bang;
    bang.SetByte('!');
    CVChar none;
    for (const char* bad : {"ab!", "a!b", "[ab"}) {
        CVTextCursor p = cursor(bad);
        EXPECT_EQ(cvPatternCompile(&p, bang, program, sizeof program, false, &length), 0) << bad;
    }
    CVTextCursor p = cursor("_%_x[a-c]");
    ASSERT_EQ(cvPatternCompile(&p, none, program, sizeof program, false, &length), 1);
    const uint8_t expected[] = {kCVPatAny, kCVPatAny, kCVPatSequence, 0x01, 'x', kCVPatSet, kCVPatRange + 2,
                                'a',       'c',       kCVPatSetEnd};
    ASSERT_EQ(length, 1 + sizeof expected);
    EXPECT_EQ(std::memcmp(program + 1, expected, sizeof expected), 0);
    CVTextCursor single = cursor("[%]");
    ASSERT_EQ(cvPatternCompile(&single, none, program, sizeof program, false, &length), 1);
    EXPECT_EQ(length, 3u);  // one literal
    std::string longPattern(200, 'a');
    CVTextCursor big = cursor(longPattern);
    EXPECT_EQ(cvPatternCompile(&big, none, program, sizeof program, false, &length), 0);
    CVTextCursor prefix = cursor("abc%d");
    ASSERT_EQ(cvPatternCompile(&prefix, none, program, sizeof program, true, &length), 1);
    EXPECT_EQ(program[1], kCVPatSequence);
}

TEST_F(CVTextTest, LocateWithMargin) {
    CVTextCursor text = cursor("banana");
    CVTextCursor search = cursor("ana");
    EXPECT_EQ(cvTextLocate(&text, &search, 0, 0), 2u);
    EXPECT_EQ(cvTextLocate(&text, &search, 0, 3), 0u);
    EXPECT_EQ(cvTextLocate(&text, &search, 2, 0), 4u);
    CVTextCursor empty = cursor("");
    EXPECT_EQ(cvTextLocate(&text, &empty, 0, 0), 1u);
    CVTextCursor tooLong = cursor("bananas");
    EXPECT_EQ(cvTextLocate(&text, &tooLong, 0, 0), 0u);
    CVTextCursor upper = cursor("NA");
    EXPECT_EQ(cvTextLocate(&text, &upper, 0, 0), 3u);
}

TEST_F(CVTextTest, Soundex) {
    auto code = [&](const char* s) {
        CVTextCursor t = cursor(s);
        return cvSoundex(&t);
    };
    auto make = [](char letter, int a, int b, int c) {
        return static_cast<uint16_t>(letter + a * 128 + b * 1024 + c * 8192);
    };
    EXPECT_EQ(code("Robert"), make('r', 1, 6, 3));
    EXPECT_EQ(code("Rupert"), code("Robert"));
    EXPECT_EQ(code("Tymczak"), make('t', 5, 2, 2));
    EXPECT_EQ(code("  Lee"), make('l', 0, 0, 0));
    EXPECT_EQ(code("123"), 0);
}

// A simple reference matcher: backtracking over characters of a single-byte text.
bool referenceLike(const std::string& p, size_t pi, const std::string& t, size_t ti) {
    if (pi == p.size())
        return ti == t.size();
    char c = p[pi];
    if (c == '%') {
        for (size_t k = ti; k <= t.size(); ++k) {
            if (referenceLike(p, pi + 1, t, k))
                return true;
        }
        return false;
    }
    if (ti == t.size())
        return false;
    if (c == '_' || c == t[ti])
        return referenceLike(p, pi + 1, t, ti + 1);
    return false;
}

TEST_F(CVTextTest, MatchAgreesWithReferenceMatcher) {
    useText("ISO_BINENG", false, true);
    std::mt19937 random(7);
    const char alphabet[] = "ab%_";
    for (int round = 0; round < 2000; ++round) {
        std::string p, t;
        for (int i = random() % 6; i > 0; --i)
            p += alphabet[random() % 4];
        for (int i = random() % 7; i > 0; --i)
            t += "ab"[random() % 2];
        ASSERT_EQ(like(p, t), referenceLike(p, 0, t, 0)) << p << " / " << t;
    }
}

}  // namespace

namespace {

class CVPatternRunTest : public EngineRequestTest {};

TEST_F(CVPatternRunTest, LongSetsSplitIntoRunsOnCharacterBoundaries) {
    CVDbState db;
    db.collation = cvCollationByName("1252LATIN1");
    db.utf8 = 1;
    useDatabase(&db);
    std::string members;
    for (int i = 0; i < 130; ++i) {
        members += "\xC3\xA9";  // é, two bytes each: 260 bytes of members
    }
    std::string pattern = "[" + members + "x]";
    CVTextCursor p;
    p.Set(pattern.data(), pattern.size());
    std::vector<uint8_t> program(1024);
    size_t length = 0;
    CVChar none;
    ASSERT_EQ(cvPatternCompile(&p, none, program.data(), program.size(), false, &length), 1);
    for (const char* text : {"x", "\xC3\xA9", "E"}) {
        CVTextCursor t;
        t.Set(text, std::strlen(text));
        EXPECT_EQ(cvPatternMatch(&t, program.data(), length), 1) << text;
    }
    CVTextCursor other;
    other.Set("y", 1);
    EXPECT_EQ(cvPatternMatch(&other, program.data(), length), 0);
}

}  // namespace
