/*
 * Checks the reader that turns JSON text into a tree of values, from UTF-16 units or from UTF-8
 * bytes. Reading has two stages: the whole text is cut into tokens, then the structure is built
 * from them, so a bad token late in the text is reported before a structural error ahead of it.
 * Good texts are mostly compared by writing the tree back, bad ones by the exact message of the
 * exception. Further tests cover the nesting limit, repeated names, absent input and the
 * lower-level calls that read from a given token.
 */
#include "objectlayer/json/ZYRJsonReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using platform::ObjectPtr;
using platform::u8;

// Gives the message of the error that reading the text throws. The two fallback texts keep an
// exception without a message apart from a read that succeeded, and the error code must be 0 in
// each case.
std::u16string errorOf(std::u16string_view text) {
    try {
        ZYRJsonReader::read(text);
    } catch (const ZYRJsonException& e) {
        EXPECT_EQ(e.errorCode(), 0);
        return e.message().value_or(u"(absent)");
    }
    return u"(no error)";
}

std::u16string textOf(const ObjectPtr& value) {
    return ZYRJsonWriter::write(value);
}

// The reader's error messages, one row per kind of bad text.
TEST(ZYRJsonReaderTest, ErrorMessages) {
    struct Case {
        std::u16string text;
        std::u16string message;
    };
    // Each message quotes the token that was found in JSON form, so a string shows its quotes. A
    // closer or separator where a value should stand gives the "expected '{' or '['" message, and
    // running out of tokens gives a "missing" one. In the member name place a whole item is read
    // before its kind is checked, which is why [1,2] is shown complete.
    const std::vector<Case> cases = {
        // structure
        {u"[1,2,]", u"expected '{' or '[', found ']'"},
        {u"[,1]", u"expected '{' or '[', found ','"},
        {u"{\"a\":1,}", u"expected '{' or '[', found '}'"},
        {u"{,\"a\":1}", u"expected '{' or '[', found ','"},
        {u"]", u"expected '{' or '[', found ']'"},
        {u":", u"expected '{' or '[', found ':'"},
        {u"[1 2]", u"expected ',', found '2'"},
        {u"{\"a\":1 \"b\":2}", u"expected ',', found '\"b\"'"},
        {u"[1", u"missing ']' at end of array"},
        {u"[1,", u"missing ']' at end of array"},
        {u"[[1]", u"missing ']' at end of array"},
        {u"{\"a\":1", u"missing '}' at end of object"},
        {u"{\"a\"", u"missing '}' at end of object"},
        {u"{\"a\":", u"missing '}' at end of object"},
        {u"{\"a\" 1}", u"expected ':', found '1'"},
        {u"{1:2}", u"expected member name, found '1'"},
        {u"{null:2}", u"expected member name, found 'null'"},
        {u"{[1,2]:3}", u"expected member name, found '[1,2]'"},
        {u"true false", u"unexpected tokens follow the parsed value"},
        {u"[1] [2]", u"unexpected tokens follow the parsed value"},
        {u"{\"a\":1}}", u"unexpected tokens follow the parsed value"},
        {u"", u"no JSON value found"},
        {u" \t\r\n", u"no JSON value found"},
        // words and numbers
        {u"[tru]", u"invalid value (expected true)"},
        {u"fals", u"invalid value (expected false)"},
        {u"nul", u"invalid value (expected null)"},
        {u"'a'", u"invalid value (expected number) starting with '''"},
        {u"/* note */ 1", u"invalid value (expected number) starting with '/'"},
        {u"{a:1}", u"invalid value (expected number) starting with 'a'"},
        // the tokens are cut before the structure is read: a later token error wins
        {u"[1 2] 'x'", u"invalid value (expected number) starting with '''"},
        {u"[1,]\"abc", u"unterminated string"},
        {u"true false nul", u"invalid value (expected null)"},
        // strings
        {u"\"abc", u"unterminated string"},
        {u"\"abc\\\"", u"unterminated string"},
        {u"\"\\q\"", u"invalid string escape character"},
        {u"\"\\u12\"", u"invalid unicode escape sequence"},
        {u"\"\\u12G4\"", u"invalid hexadecimal digit: G"},
        {u"\"a\tb\"", u"invalid string character"},
        {u"\"a\x85"
         u"b\"",
         u"invalid string character"},                                       // U+0085, a C1 control
        {u"\x7f", u"invalid value (expected number) starting with '\x7f'"},  // U+007F is not white space
        {u"[\"\\q\", 'x']", u"invalid string escape character"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.message) << u8(c.text);
}

TEST(ZYRJsonReaderTest, TopLevelValuesOfEveryKind) {
    auto number = ZYRJsonValue::getJsonNumber(ZYRJsonReader::read(u"42"));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->value(), u"42");
    // The literal null reads as a null pointer, so a null result is not a sign of failure.
    EXPECT_EQ(ZYRJsonReader::read(u"null"), nullptr);
    EXPECT_TRUE(ZYRJsonValue::getBoolean(ZYRJsonReader::read(u" true ")));
    EXPECT_EQ(ZYRJsonValue::getString(ZYRJsonReader::read(u"\"x\"")), u"x");
    EXPECT_EQ(textOf(ZYRJsonReader::read(u"{}")), u"{}");
    EXPECT_EQ(textOf(ZYRJsonReader::read(u"[]")), u"[]");
}

TEST(ZYRJsonReaderTest, NumberLiteralsAreKeptUnchecked) {
    auto array = ZYRJsonValue::getArray(ZYRJsonReader::read(u"[1e5,-0.5E-3,1-2]"));
    ASSERT_TRUE(array);
    ASSERT_EQ(array->size(), 3);
    EXPECT_EQ(ZYRJsonValue::getJsonNumber(array->item(0))->value(), u"1e5");
    EXPECT_EQ(ZYRJsonValue::getJsonNumber(array->item(1))->value(), u"-0.5E-3");
    // "1-2" stays one literal, because the characters are gathered without checking that they form
    // a number.
    EXPECT_EQ(ZYRJsonValue::getJsonNumber(array->item(2))->value(), u"1-2");
    // The conversion happens only now, in the getter: the stored text "1e5" becomes 100000.
    EXPECT_EQ(array->getDouble(0), 100000.0);
}

TEST(ZYRJsonReaderTest, StringEscapes) {
    struct Case {
        std::u16string text;
        std::u16string value;
    };
    // The escaped slash reads as a plain '/', and two surrogate escapes in a row join into one
    // character outside the BMP.
    const std::vector<Case> cases = {
        {u"\"\\u00e9\"", u"\u00e9"},
        {u"\"a\\fb\"", u"a\fb"},
        {u"\"\\\"\\\\\\/\\b\\n\\r\\t\"", u"\"\\/\b\n\r\t"},
        {u"\"\\ud83d\\ude00\"", u"\U0001F600"},
        {u"\"caf\u00e9 a\u00f1o\"", u"caf\u00e9 a\u00f1o"},  // raw non-ASCII needs no escape
        {u"\"\u00a0\"", u"\u00a0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZYRJsonValue::getString(ZYRJsonReader::read(c.text)), c.value) << u8(c.text);
}

// A lone surrogate escape is kept as the one code unit it spells: texts are UTF-16 code units, and the writer writes
// it back as the same escape, so a text the system wrote itself reads back unchanged.
TEST(ZYRJsonReaderTest, LoneSurrogateEscapeIsKept) {
    const ObjectPtr value = ZYRJsonReader::read(u"[\"a\\ud800\",\"\\udc00b\"]");
    auto array = ZYRJsonValue::getArray(value);
    EXPECT_EQ(array->getString(0), (std::u16string{u'a', char16_t(0xd800)}));
    EXPECT_EQ(array->getString(1), (std::u16string{char16_t(0xdc00), u'b'}));
    EXPECT_EQ(textOf(value), u"[\"a\\ud800\",\"\\udc00b\"]");
}

TEST(ZYRJsonReaderTest, ControlCharactersSeparateTokens) {
    // Control characters such as U+0001 and U+001F count as white space between tokens, beyond the
    // four that standard JSON allows. Inside a string they are errors.
    EXPECT_EQ(textOf(ZYRJsonReader::read(u"\x01[\t1,\n2\r,\x1f 3 ] ")), u"[1,2,3]");
}

TEST(ZYRJsonReaderTest, ObjectsKeepTheLastOfARepeatedNameAndNullMembers) {
    auto object = ZYRJsonValue::getObject(ZYRJsonReader::read(u"{\"a\":1,\"b\":null,\"a\":\"two\"}"));
    ASSERT_TRUE(object);
    // The later "a" replaces the first one even though its kind differs, and the null member still
    // counts, so two members remain.
    EXPECT_EQ(object->size(), 2);
    EXPECT_EQ(object->getString(u"a"), u"two");
    EXPECT_TRUE(object->containsKey(u"b"));
    EXPECT_EQ(object->item(u"b"), nullptr);
}

TEST(ZYRJsonReaderTest, RepeatedNamesKeepTheirFirstPlaceAtEverySize) {
    // Objects of 1 to 40 members, some names given again later (same length, same first and last letters, or
    // equal): the parsed object holds what add() of each member in turn would have made.
    const std::vector<std::u16string> names = {u"a", u"ab", u"ba", u"aab", u"abb", u"ab", u"", u"a", u"x1y", u"x2y"};
    for (int size = 1; size <= 40; ++size) {
        std::u16string text = u"{";
        ZYRJsonObject expected;
        // Every fourth member takes a bare name and the others get a suffix, so the repeats come
        // from the bare ones. Members 11 and 15 are both "ab": from 16 members on, "ab" must stand
        // in the place of member 11 with the value 15.
        for (int i = 0; i < size; ++i) {
            const std::u16string name = i % 4 == 3 ? names[static_cast<std::size_t>(i) % names.size()]
                                                   : names[static_cast<std::size_t>(i) % names.size()] + u"_" +
                                                         platform::u16(std::to_string(i / 3));
            if (i > 0)
                text += u",";
            text += u"\"" + name + u"\":" + platform::u16(std::to_string(i));
            // The same name and value go into an object filled one member at a time, which serves
            // as the model for the parsed one.
            expected.setInt(name, i);
        }
        text += u"}";
        auto object = ZYRJsonValue::getObject(ZYRJsonReader::read(text));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->toString(), expected.toString()) << size;
        // The text above proves order and values; this loop proves that lookup by name finds each
        // member too, at sizes where the way of searching may differ.
        for (const auto& [name, value] : expected.members())
            EXPECT_EQ(object->getInt(name), ZYRJsonValue::getInt(value)) << size;
    }
}

TEST(ZYRJsonReaderTest, NestedTreeReadsBackToTheSameText) {
    // The text is already in the writer's form, with no spaces and with the accented letter
    // escaped; otherwise it could not come back identical.
    const std::u16string text =
        u"{\"h\":{\"method\":\"import\",\"n\":[1,2.5,-3],\"e\":[],\"o\":{}},\"c\":[{\"k\":true,\"v\":null},"
        u"[[\"x\"]],\"\",\"\\u00e9\\n\"],\"z\":false}";
    EXPECT_EQ(textOf(ZYRJsonReader::read(text)), text);
}

TEST(ZYRJsonReaderTest, EmptyStringIsTheSharedValue) {
    auto array = ZYRJsonValue::getArray(ZYRJsonReader::read(u"[\"\",\"\"]"));
    // Pointers are compared: the reader must hand out the one shared empty string and not make a
    // new object for each.
    EXPECT_EQ(array->item(0), ObjectPtr(ZYRJsonString::emptyString()));
    EXPECT_EQ(array->item(1), ObjectPtr(ZYRJsonString::emptyString()));
}

TEST(ZYRJsonReaderTest, NestingIsBounded) {
    // Builds arrays nested to the given depth, so a depth of 3 gives [[[]]].
    const auto nested = [](int depth) {
        return std::u16string(static_cast<std::size_t>(depth), u'[') +
               std::u16string(static_cast<std::size_t>(depth), u']');
    };
    EXPECT_EQ(textOf(ZYRJsonReader::read(nested(kZYRJsonMaxNestingDepth))), nested(kZYRJsonMaxNestingDepth));
    // The limit itself is allowed and one level more is refused.
    EXPECT_EQ(errorOf(nested(kZYRJsonMaxNestingDepth + 1)), kZYRJsonNestingTooDeep);
    // None of these brackets is closed, yet the depth error must win over the missing ']'. The
    // reader therefore has to stop on the way down and not after reaching the end.
    EXPECT_EQ(errorOf(std::u16string(100000, u'[')), kZYRJsonNestingTooDeep);
    std::u16string objects;
    // Objects count towards the same limit as arrays.
    for (int i = 0; i < 100000; ++i)
        objects += u"{\"a\":";
    EXPECT_EQ(errorOf(objects), kZYRJsonNestingTooDeep);
}

TEST(ZYRJsonReaderTest, AbsentTextIsLoggedAndGivesNothing) {
    std::vector<std::u16string> lines;
    // The sink and the level are shared by the whole process. The sink refers to a local list, so
    // it has to be removed before the test ends, and the old level is put back for the tests that
    // follow.
    MBOLogger::setSinkForTesting([&](const std::u16string& line) { lines.push_back(line); });
    const int32_t level = MBOLogger::level();
    MBOLogger::setLogLevel(4);
    // Absent text gives a null pointer and a log line, whereas an empty text throws "no JSON value
    // found".
    EXPECT_EQ(ZYRJsonReader::read(std::optional<std::u16string>()), nullptr);
    MBOLogger::setLogLevel(level);
    MBOLogger::setSinkForTesting({});
    // Stops the test here when nothing was logged, since the checks below read the first line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u"Invalid JSON string"), std::u16string::npos);
    EXPECT_NE(lines[0].find(u"ERROR"), std::u16string::npos);
}

TEST(ZYRJsonReaderTest, Utf8Input) {
    EXPECT_EQ(ZYRJsonValue::getString(ZYRJsonReader::readUtf8("\"a\xc3\xb1o\"")), u"a\u00f1o");
    try {
        // C3 opens a character of two bytes, but a quote follows it, so the bytes are not valid
        // UTF-8.
        ZYRJsonReader::readUtf8("\"\xc3\"");
        FAIL() << "malformed UTF-8 accepted";
    } catch (const ZYRJsonException& e) {
        EXPECT_EQ(e.message(), u"invalid UTF-8 in JSON text");
    }
}

// Reading the UTF-8 bytes gives what reading their UTF-16 text gives: the same tree, or the same error, for
// texts that put non-ASCII characters at every place where the tokens are cut, and for strings of 0 to 17 bytes
// with a quote, a backslash, an escape, a control character, DEL or a character of 2, 3 or 4 bytes at each place.
TEST(ZYRJsonReaderTest, Utf8ReadsAsItsUtf16Text) {
    // Reduces a read to one string, so that a tree and an error can be compared the same way. The
    // leading word keeps a value from being mistaken for an error with the same text.
    auto outcome = [](auto read) -> std::u16string {
        try {
            return u"value " + ZYRJsonWriter::write(read());
        } catch (const ZYRJsonException& e) {
            return u"error " + e.message().value_or(u"(absent)");
        }
    };
    std::vector<std::string> texts = {
        "{\"ni\xc3\xb1o\":\"M\xc3\xa1laga \xe2\x82\xac \xf0\x9f\x8d\xba\",\"n\":-1.5e3,\"t\":[true,false,null]}",
        "[\"\",\"\\u00e9\\n\xc3\xa9\\\\\",\"\xc2\xa9 2024\",\"a\\\"\xc3\xb1\\\"b\"]",
        "\"\xc2\x85\"",                      // U+0085, a C1 control in a string
        "\"\x7f\"",                          // DEL in a string
        "\"\x01\"",
        "[1,\xc3\xa9]",                      // a value that starts with a non-ASCII character
        "[\xf0\x9f\x8d\xba]",                // ... one outside the BMP (its first code unit is shown)
        "{\"a\":1,\xc3\xb1:2}",
        "\"\xc3\xb1\\",                      // unterminated after a backslash
        "\"\\u12\xc3\xa9\"",                 // a \u escape cut by a non-ASCII character
        "\"\\x\"",
        "{\"a\" 1}",
        "[1,2",
        "[1] \xc3\xa9",
        " \t\r\n ",
        "",
        "tru\xc3\xa9",
        "[\"\xc3\xa9\" \"x\"]",              // an error of structure after a non-ASCII string
        "[\"ok\",} \"\\q\"]",                // a tokenizer error later in the text is the one reported
        "\xef\xbb\xbf[1]",                   // a byte order mark is a character like any other
    };
    const char* const specials[] = {"\\\"",     "\\\\",     "\\u00e9",  "\t",           "\x7f",
                                    "\xc2\x85", "\xc2\xa9", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8d\xba"};
    for (std::size_t length = 0; length <= 17; ++length) {
        // When the position equals the length nothing is replaced, which gives the plain string of
        // that length. Otherwise one x gives way to the special: length 3, position 1 and the
        // escaped quote make ["x\"x",1].
        for (std::size_t at = 0; at <= length; ++at) {
            for (const char* special : specials) {
                std::string value(length, 'x');
                if (at < length)
                    value.replace(at, 1, special);
                texts.push_back("[\"" + value + "\",1]");
            }
        }
    }
    for (const std::string& text : texts) {
        // The result is used without a check, so every text in the list must be valid UTF-8.
        // Malformed bytes have no UTF-16 counterpart and are tested on their own below.
        const std::u16string utf16 = *platform::utf8ToUtf16(text);
        EXPECT_EQ(outcome([&] { return ZYRJsonReader::readUtf8(text); }),
                  outcome([&] { return ZYRJsonReader::read(utf16); }))
            << text;
    }
    // The bad byte comes after a valid non-ASCII string, so the check must cover the text beyond
    // the first such character.
    EXPECT_EQ(outcome([] { return ZYRJsonReader::readUtf8("[\"\xc3\xa9\",\xc3]"); }),
              u"error invalid UTF-8 in JSON text");
}

TEST(ZYRJsonReaderTest, TokensAndPartialReads) {
    const std::u16string text = u"[{\"a\\n\":1},\"s\",true,null]";
    const ZYRJsonTokenList tokens = ZYRJsonReader::parseTokens(text);
    // The tokens are [ { "a\n" : 1 } , "s" , true , null ] and count from 0, so the closing
    // bracket is number 12.
    ASSERT_EQ(tokens.size(), 13);
    EXPECT_TRUE(ZYRJsonReader::isToken(tokens, 0, u'['));
    EXPECT_FALSE(ZYRJsonReader::isToken(tokens, 0, u']'));
    // The text of a token is decoded, with a real line feed in it, while describe() escapes it
    // again for use in messages.
    EXPECT_EQ(tokens.text(tokens.at(2)), u"a\n");
    EXPECT_EQ(tokens.describe(2), u"\"a\\n\"");

    auto objects = tokens.toObjectList();
    ASSERT_EQ(objects->size(), 13);
    // Brackets and separators are shared objects, so they can be told by pointer. The null literal
    // appears in the list as a null pointer.
    EXPECT_EQ(objects->item(0), ObjectPtr(ZYRJsonCharToken::leftBracket()));
    EXPECT_EQ(objects->item(3), ObjectPtr(ZYRJsonCharToken::colon()));
    EXPECT_EQ(objects->item(11), nullptr);

    int32_t end = -1;
    // The start is the token after the opening brace, here the member name at 2. The end comes
    // back as the index of the closing brace, 5, and not one past it, so a caller goes on at end +
    // 1.
    auto object = ZYRJsonReader::readObject(tokens, 2, end);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(object->getInt(u"a\n"), 1);
    // The array likewise starts after its opening bracket, at 1, and ends on token 12.
    auto array = ZYRJsonReader::readArray(tokens, 1, end);
    EXPECT_EQ(end, 12);
    EXPECT_EQ(array->size(), 4);
    // A value of a single token starts and ends on that token, so the end equals the start.
    ObjectPtr item = ZYRJsonReader::readItem(tokens, 7, end);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(ZYRJsonValue::getString(item), u"s");
}

TEST(ZYRJsonReaderTest, SmallHelpers) {
    // The digits are taken from the highest to the lowest: 14 * 16 + 9 is 233, or 0xe9.
    EXPECT_EQ(ZYRJsonReader::parseHex4(u'0', u'0', u'e', u'9'), 0xe9);
    EXPECT_EQ(ZYRJsonReader::parseHex1(u'F'), 15);
    // A character that is not a hexadecimal digit throws; upper case digits are accepted, as the
    // line above shows.
    EXPECT_THROW(ZYRJsonReader::parseHex1(u'g'), ZYRJsonException);
    EXPECT_TRUE(ZYRJsonReader::isSpace(u' '));
    EXPECT_TRUE(ZYRJsonReader::isSpace(u'\x01'));
    EXPECT_FALSE(ZYRJsonReader::isSpace(u'!'));
    // parseString takes the text between the quotes, without the quotes themselves.
    EXPECT_EQ(ZYRJsonReader::parseString(u"a\\tb")->value(), u"a\tb");
    // Both the spaces and the escaped quotes are dropped, which leaves only the letters.
    EXPECT_EQ(ZYRJsonReader::removeEscapeChar(u"  a\\\" b\\\"c"), u"abc");
    EXPECT_EQ(ZYRJsonCharToken::comma()->toString(), u",");
}

}  // namespace
}  // namespace objectlayer
