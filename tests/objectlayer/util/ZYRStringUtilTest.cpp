/*
 * Checks static text helpers against fixed results, and the wildcard match also against a second,
 * recursive implementation. That reference first has to pass the same table as the real matcher,
 * then serves as the yardstick for all short inputs, while long input goes to the real matcher
 * alone. The remaining tests pin down conversions, searching, encoding and above all absent
 * arguments, whose treatment differs by group: some calls throw, some give the text "null", some
 * give an absent result, and comparisons answer false.
 */
#include "objectlayer/util/ZYRStringUtil.h"

#include <gtest/gtest.h>

#include <set>

#include "objectlayer/util/ZYRArrayList.h"
#include "objectlayer/util/ZYRStringCache.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using S = ZYRStringUtil;

// The recursive definition of the pattern match, as a reference for short inputs.
bool likeReference(std::u16string_view t, std::u16string_view p) {
    // An empty text matches an empty pattern or one made of percent signs only; for "_" the search
    // finds position 0 and the answer is false. Testing this first also makes t[0] below valid.
    if (t.empty())
        return p.find_first_not_of(u'%') == std::u16string_view::npos;
    if (p.empty())
        return false;
    if (p[0] == u'_')
        return likeReference(t.substr(1), p.substr(1));
    if (p[0] == u'%') {
        // Lets the percent sign swallow k characters, including none and the whole rest. For "abc"
        // and "%c", k = 0 and 1 fail and k = 2 leaves "c" against "c". Each percent sign
        // multiplies the attempts, so this suits short input only.
        for (std::size_t k = 0; k <= t.size(); ++k) {
            if (likeReference(t.substr(k), p.substr(1)))
                return true;
        }
        return false;
    }
    return p[0] == t[0] && likeReference(t.substr(1), p.substr(1));
}

TEST(ZYRStringUtilTest, LikeMatchesTheDefinedCases) {
    struct Case {
        std::u16string text, pattern;
        bool match;
    };
    const Case cases[] = {
        {u"ab", u"ab%", true},
        {u"abc", u"ab%", true},
        {u"", u"%", true},
        {u"", u"%%", true},
        {u"", u"", true},
        {u"", u"_", false},
        {u"abc", u"abc%", true},
        {u"abc", u"ab", false},
        {u"ABC", u"abc", false},
        {u"abc", u"a_c", true},
        {u"ac", u"a_c", false},
        {u"abc", u"%c", true},
        {u"abc", u"%b", false},
        {u"abcbc", u"%bc", true},
        {u"aXbXc", u"a%b%c", true},
        {u"mississippi", u"m%iss%pi", true},
        {u"mississippi", u"m%iss%pp", false},
        {u"a", u"", false},
        {u"a%b", u"a%b", true},
        {u"axxb", u"a%_b", true},
        {u"ab", u"a%_b", false},
    };
    // The pattern must cover the whole text. For "abcbc" and "%bc" the first "bc" leaves a rest,
    // so the matcher has to go on to the second; "m%iss%pp" fails on the final "i".
    for (const auto& c : cases) {
        EXPECT_EQ(S::like(c.text, c.pattern), c.match) << platform::u8(c.text) << " / " << platform::u8(c.pattern);
        EXPECT_EQ(likeReference(c.text, c.pattern), c.match) << platform::u8(c.pattern);
    }
}

TEST(ZYRStringUtilTest, LikeAgreesWithTheRecursiveDefinitionOnAllSmallInputs) {
    // Every text over {a, b} up to length 5 against every pattern over {a, b, _, %} up to length 4.
    std::vector<std::u16string> texts{u""}, patterns{u""};
    // The list grows while it is walked, so it is read by index, since push_back may move the
    // elements. Entries come in order of length, so the first one of length 5 ends the loop with 1
    // + 2 + 4 + 8 + 16 + 32 = 63 texts; patterns reach 341 the same way.
    for (std::size_t i = 0; i < texts.size() && texts[i].size() < 5; ++i) {
        for (char16_t c : {u'a', u'b'})
            texts.push_back(texts[i] + c);
    }
    for (std::size_t i = 0; i < patterns.size() && patterns[i].size() < 4; ++i) {
        for (char16_t c : {u'a', u'b', u'_', u'%'})
            patterns.push_back(patterns[i] + c);
    }
    for (const auto& t : texts) {
        for (const auto& p : patterns)
            ASSERT_EQ(S::like(t, p), likeReference(t, p)) << platform::u8(t + u"/" + p);
    }
}

TEST(ZYRStringUtilTest, LikeWithManyPercentSignsOnALongTextCompletes) {
    // Exponential for the recursive definition; the matcher must decide it directly.
    std::u16string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += u"%a";
    const std::u16string text(10000, u'a');
    EXPECT_TRUE(S::like(text, pattern));
    // The pattern ends in "a", so the added "b" makes every way of placing the percent signs fail,
    // the worst case for a matcher that backtracks.
    EXPECT_FALSE(S::like(text + u"b", pattern));
    EXPECT_FALSE(S::like(std::u16string(10000, u'b'), pattern));
}

TEST(ZYRStringUtilTest, IntegerAndCharacterTextsUseTheCache) {
    EXPECT_EQ(S::toString_int(127), u"127");
    EXPECT_EQ(S::toString_int(-128), u"-128");
    EXPECT_EQ(S::toString_int(128), u"128");
    EXPECT_EQ(S::toString_int(-129), u"-129");
    // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal
    // before the minus sign is applied.
    EXPECT_EQ(S::toString_long(-9223372036854775807LL - 1), u"-9223372036854775808");
    // The cache answers from -128 to 127 and reports anything outside as absent; toString_int then
    // has to build the text itself, as with 128 above.
    EXPECT_EQ(ZYRStringCache::fromLong(128), std::nullopt);
    EXPECT_EQ(ZYRStringCache::fromLong(-128), u"-128");
    EXPECT_EQ(ZYRStringCache::fromChar(200), std::u16string(1, char16_t{200}));
    EXPECT_EQ(S::toString_char(u'A'), u"A");
}

TEST(ZYRStringUtilTest, NullableFormsOfAbsentGiveNullExceptForStrings) {
    EXPECT_EQ(S::toString_nullableString(std::nullopt), std::nullopt);
    EXPECT_EQ(S::toString_nullableInt(nullptr), u"null");
    EXPECT_EQ(S::toString_nullableBoolean(nullptr), u"null");
    EXPECT_EQ(S::toString_nullableBoolean(platform::box(2)), u"true");
    EXPECT_EQ(S::toString_nullableBoolean(platform::box(0)), u"false");
    // The number is narrowed to the target width first: 300 - 256 = 44 for a byte, and 70000 -
    // 65536 = 4464 for a short below.
    EXPECT_EQ(S::toString_nullableByte(platform::box(300)), u"44");
    EXPECT_EQ(S::toString_nullableShort(platform::box(70000)), u"4464");
    EXPECT_EQ(S::toString_nullableChar(std::nullopt), u"null");
    EXPECT_EQ(S::toString_nullableDecimal(std::nullopt), u"null");
    EXPECT_EQ(S::toString_nullableDecimal(platform::Decimal::fromString("1.50")), u"1.5");
    EXPECT_EQ(S::toString_nullableBinary(std::vector<uint8_t>{0xab}), u"ab");
    EXPECT_EQ(S::toString_nullableDateTime(std::nullopt), u"null");
}

TEST(ZYRStringUtilTest, AbsentRequiredArgumentsThrowNullArgumentException) {
    const auto expectNullArgument = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.name(), u"NullArgumentException");
            EXPECT_EQ(e.reason(), u"");
        }
    };
    expectNullArgument([] { S::getChar(std::nullopt); });
    expectNullArgument([] { S::getChar_s(std::nullopt); });
    expectNullArgument([] { S::toString_integer(std::nullopt); });
    expectNullArgument([] { S::toString_decimal(std::nullopt); });
    expectNullArgument([] { S::toString_date(std::nullopt); });
    expectNullArgument([] { S::toString_time(std::nullopt); });
    expectNullArgument([] { S::toString_dateTime(std::nullopt); });
}

TEST(ZYRStringUtilTest, Characters) {
    // An empty text gives a space here and an absent result in the nullable form, whereas getChar
    // throws on it.
    EXPECT_EQ(S::getChar_s(u""), u' ');
    EXPECT_EQ(S::getChar_s(u"xy"), u'x');
    EXPECT_EQ(S::getNullableChar_s(u""), std::nullopt);
    EXPECT_EQ(S::getNullableChar_s(u"xy"), u"x");
    EXPECT_EQ(S::getNullableChar(65), u"A");
    // Only the low 16 bits are kept: 0x10041 becomes 0x41, which is A.
    EXPECT_EQ(S::intToChar(0x10041), u'A');
    EXPECT_THROW(S::getChar(u""), platform::Exception);
    EXPECT_THROW(S::charAt(u"ab", 2), platform::Exception);
    EXPECT_THROW(S::charAt(u"ab", -1), platform::Exception);
}

TEST(ZYRStringUtilTest, ComparisonsWithAnAbsentTextAreAllFalse) {
    const std::optional<std::u16string> none;
    EXPECT_FALSE(S::equal(none, none));
    // Both equal and notEqual are false for absent texts, so neither can be replaced by the
    // negation of the other.
    EXPECT_FALSE(S::notEqual(none, none));
    EXPECT_FALSE(S::lessThan(none, u"a"));
    EXPECT_FALSE(S::greaterEqual(u"a", none));
    EXPECT_TRUE(S::lessEqual(u"a", u"b"));
    EXPECT_FALSE(S::greaterEqual(u"a", u"b"));
    EXPECT_TRUE(S::lessThan(u"B", u"a"));  // by code unit, case-sensitive
    EXPECT_TRUE(S::equal(u"x", u"x"));
}

TEST(ZYRStringUtilTest, SearchAndCut) {
    EXPECT_EQ(S::indexOf(u"a,b,c", u","), 1);
    EXPECT_EQ(S::indexOf2(u"a,b,c", u",", 2), 3);
    // A start beyond the end means "not found" in the search calls, unlike substring, which
    // throws.
    EXPECT_EQ(S::indexOf2(u"a,b,c", u",", 99), -1);
    EXPECT_EQ(S::indexOf(u"abc", u"z"), -1);
    EXPECT_EQ(S::lastIndexOf(u"a,b,c", u","), 3);
    // A last argument of 0 does not restrict the search, which finds the comma at 3; with 2 it
    // finds the one at 1.
    EXPECT_EQ(S::lastIndexOf2(u"a,b,c", u",", 0), 3);
    EXPECT_EQ(S::lastIndexOf2(u"a,b,c", u",", 2), 1);
    EXPECT_TRUE(S::startsWith2(u"abcd", u"cd", 2));
    EXPECT_FALSE(S::startsWith2(u"abcd", u"cd", 9));
    EXPECT_EQ(S::substring(u"hello", 2), u"llo");
    // The end is exclusive, so 1 to 3 takes two characters. A start equal to the length is allowed
    // and gives an empty text; one past it throws.
    EXPECT_EQ(S::substring2(u"hello", 1, 3), u"el");
    EXPECT_EQ(S::substring2(u"hello", 5, 5), u"");
    EXPECT_THROW(S::substring(u"hello", 6), platform::Exception);
    EXPECT_THROW(S::substring2(u"hello", 3, 2), platform::Exception);
    EXPECT_THROW(S::substring2(u"hello", -1, 2), platform::Exception);
    // One letter becomes two, so the result can be longer than the input.
    EXPECT_EQ(S::toUpperCase(u"stra\u00dfe"), u"STRASSE");
    EXPECT_EQ(S::trim(u" \t\nx y\r\n"), u"x y");
}

TEST(ZYRStringUtilTest, ConcatAndJoin) {
    ZYRArrayList list;
    EXPECT_EQ(S::join(list, u","), u"");
    list.addObject(platform::box(u"a"));
    // The separator goes between items only, so a single item comes back bare.
    EXPECT_EQ(S::join(list, u","), u"a");
    list.addObject(platform::box(u"b"));
    list.addObject(platform::box(u"c"));
    EXPECT_EQ(S::join(list, u", "), u"a, b, c");
    EXPECT_EQ(S::concat(list), u"abc");
    EXPECT_EQ(S::fromChars(list), u"abc");
}

TEST(ZYRStringUtilTest, Utf8StopsAtTheFirstNulAndRejectsMalformedInput) {
    // The NUL is added as a character because a plain literal would already end there. Conversion
    // stops at it, so the "x" is lost, and the accented letter takes two bytes.
    EXPECT_EQ(S::toUTF8(std::u16string(u"h\u00e9") + u'\0' + u"x"), (std::vector<uint8_t>{'h', 0xc3, 0xa9}));
    EXPECT_EQ(S::toUTF8(std::nullopt), std::nullopt);
    // Half of a surrogate pair has no UTF-8 form, so the result is absent rather than a
    // replacement character.
    EXPECT_EQ(S::toUTF8(std::u16string(1, char16_t{0xd800})), std::nullopt);
    // The invalid byte 0xff stands after the NUL and is never examined; in the next check the
    // two-byte sequence is cut short and rejected.
    EXPECT_EQ(S::fromUTF8(std::vector<uint8_t>{'o', 'k', 0, 0xff}), u"ok");
    EXPECT_EQ(S::fromUTF8(std::vector<uint8_t>{0xc3}), std::nullopt);
    EXPECT_EQ(S::fromUTF8(std::nullopt), std::nullopt);
}

TEST(ZYRStringUtilTest, HashIsStableAndAbsentGivesZero) {
    EXPECT_EQ(S::hashCode(std::nullopt), 0);
    EXPECT_EQ(S::hashCode(u"secret"), S::hashCode(u"secret"));
    // Holds for this pair; different texts may share a hash in general, so a changed hash function
    // could break this line without being wrong.
    EXPECT_NE(S::hashCode(u"secret"), S::hashCode(u"secreu"));
}

TEST(ZYRStringUtilTest, GuidsAreWellFormedAndDistinct) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::u16string g36 = S::guid36();
        ASSERT_EQ(g36.size(), 36u);
        // Four hyphens split the 32 digits into groups of 8, 4, 4, 4 and 12, giving 36 characters.
        for (std::size_t p : {8u, 13u, 18u, 23u})
            EXPECT_EQ(g36[p], u'-');
        const std::u16string g32 = S::guid32();
        ASSERT_EQ(g32.size(), 32u);
        EXPECT_EQ(g32.find(u'-'), std::u16string::npos);
        EXPECT_EQ(g32.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos) << "upper-case digits";
        EXPECT_TRUE(seen.insert(g32).second);
    }
}

TEST(ZYRStringUtilTest, JsonEscaping) {
    struct Case {
        std::u16string in, out;
    };
    const Case cases[] = {
        {u"plain/text", u"plain/text"},
        {u"a\"b\\c", u"a\\\"b\\\\c"},
        {u"\b\f\n\r\t", u"\\b\\f\\n\\r\\t"},
        {u"\u00e9", u"\\u00e9"},
        {u"\u007f", u"\\u007f"},
        {u"\U0001F600", u"\\ud83d\\ude00"},
        {std::u16string(1, u'\0'), u"\\u0000"},
    };
    // The slash stays as it is, and characters outside printable ASCII become four lower-case hex
    // digits. A code point above 16 bits is written as its surrogate pair: U+1F600 gives d83d and
    // de00.
    for (const auto& c : cases)
        EXPECT_EQ(S::toJsonEscapedString(c.in), c.out);
    // The second argument wraps the result in double quotes.
    EXPECT_EQ(S::toJsonEscapedString(u"\u0001", true), u"\"\\u0001\"");
    std::u16string hex;
    // Both writers append to the same text without a prefix: four digits "beef", then one digit
    // "a" for 10.
    S::writeHex4(hex, 0xbeef);
    S::writeHex1(hex, 10);
    EXPECT_EQ(hex, u"beefa");
}

TEST(ZYRStringUtilTest, ObjectTexts) {
    EXPECT_EQ(S::toString_object(nullptr), u"null");
    EXPECT_EQ(S::toString_object(platform::NullBox::null()), u"null");
    EXPECT_EQ(S::toString_object(platform::box(u"txt")), u"txt");
    EXPECT_EQ(S::toString_object(platform::box(1)), u"1");
}

}  // namespace
}  // namespace objectlayer
