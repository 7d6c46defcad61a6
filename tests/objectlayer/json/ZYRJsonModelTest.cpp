/*
 * Exercises the JSON value model in memory: objects, arrays, their typed getters and setters, and
 * the writer that turns a tree into text. Most tests build a container through setters, then read
 * it back through getters or compare its compact text, which also shows the order of the members.
 * Failures are caught by two helpers, one giving the message of a ZYRJsonException and the other
 * the name of a platform exception, so a test can state which family of error it expects. Parsed
 * text is used where a number literal is needed that no setter would produce.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"

namespace objectlayer {
namespace {

using platform::Decimal;

// The message of the ZYRJsonException that the call throws; "<none>" when it throws none.
template <class F>
std::u16string jsonError(F&& f) {
    try {
        f();
    } catch (const ZYRJsonException& e) {
        // A zero code is required of each JSON error caught here, so a getter that started to set
        // another code would fail every test that reaches it through this helper.
        EXPECT_EQ(e.errorCode(), 0);
        return e.message().value_or(u"<absent>");
    }
    return u"<none>";
}

template <class F>
std::u16string platformErrorName(F&& f) {
    try {
        f();
    } catch (const platform::Exception& e) {
        return e.name();
    }
    return u"<none>";
}

TEST(ZYRJsonObjectTest, NullMemberIsPresentButAbsent) {
    auto object = ZYRJsonObject::getInstance();
    // Three ways to store a null: a bare pointer, an absent optional string and a null object. All
    // of them must leave the key in place.
    object->add(u"a", nullptr);
    object->setNullableString(u"b", std::nullopt);
    object->setObject(u"c", nullptr);

    EXPECT_TRUE(object->containsKey(u"a"));
    EXPECT_FALSE(object->containsKey(u"z"));
    EXPECT_EQ(object->item(u"a"), nullptr);
    EXPECT_EQ(object->getNullableInt(u"a"), nullptr);
    EXPECT_EQ(object->getNullableString(u"a"), std::nullopt);
    EXPECT_EQ(object->getNullableDate(u"a"), std::nullopt);
    EXPECT_EQ(object->getObject(u"a"), nullptr);
    EXPECT_EQ(object->getArray(u"a"), nullptr);
    // The required getters make no difference between a key that holds null and one that was never
    // added; "z" below gives the same message as "a".
    EXPECT_EQ(jsonError([&] { object->getInt(u"a"); }), u"missing required value");
    EXPECT_EQ(jsonError([&] { object->getString(u"b"); }), u"missing required value");
    EXPECT_EQ(jsonError([&] { object->getBoolean(u"z"); }), u"missing required value");
    EXPECT_EQ(jsonError([&] { object->getDateTime(u"c"); }), u"missing required value");

    auto values = object->values();
    ASSERT_EQ(values->size(), 3);
    // item() hands out nullptr for a null member, while the list from values() holds a ZYRNull in
    // that place. Code that walks values() must test for ZYRNull and not for a null pointer.
    EXPECT_NE(dynamic_cast<const ZYRNull*>(values->item(0).get()), nullptr);
    EXPECT_EQ(object->keys()->join(u","), u"a,b,c");
    EXPECT_EQ(object->toString(), u"{\"a\":null,\"b\":null,\"c\":null}");
}

TEST(ZYRJsonObjectTest, KindErrorsNameTheValueFound) {
    auto object = ZYRJsonObject::getInstance();
    object->setString(u"s", u"12");
    object->setInt(u"n", 3);
    // No conversion between kinds takes place, even though the string spells a number. The found
    // value is quoted as JSON text, so the quotes around 12 tell it from the number 12.
    EXPECT_EQ(jsonError([&] { object->getInt(u"s"); }), u"expected number, found \"12\"");
    EXPECT_EQ(jsonError([&] { object->getString(u"n"); }), u"expected string, found 3");
    EXPECT_EQ(jsonError([&] { object->getBoolean(u"n"); }), u"expected boolean, found 3");
    EXPECT_EQ(jsonError([&] { object->getObject(u"s"); }), u"expected object, found \"12\"");
    EXPECT_EQ(jsonError([&] { object->getArray(u"n"); }), u"expected array, found 3");
    // A nullable getter forgives a missing value only; a value of the wrong kind still throws.
    EXPECT_EQ(jsonError([&] { object->getNullableInt(u"s"); }), u"expected number, found \"12\"");
}

// The reader keeps number literals unchecked; the getters refuse one that their type cannot hold instead of taking
// it as not-a-number or an infinity, which would write back as a text that no JSON reader takes.
TEST(ZYRJsonObjectTest, NumberGettersRefuseLiteralsTheyCannotHold) {
    const auto object =
        ZYRJsonValue::getObject(ZYRJsonReader::read(u"{\"a\":1-2,\"b\":834019850948198-,\"c\":e,\"d\":-1.5e3}"));
    EXPECT_EQ(jsonError([&] { object->getInteger(u"a"); }), u"expected integer, found 1-2");
    EXPECT_EQ(jsonError([&] { object->getDecimal(u"b"); }), u"expected decimal, found 834019850948198-");
    EXPECT_EQ(jsonError([&] { object->getNullableDecimal(u"c"); }), u"expected decimal, found e");
    EXPECT_EQ(jsonError([&] { object->getNullableInteger(u"a"); }), u"expected integer, found 1-2");
    // An exponent is accepted by the decimal getter: -1.5e3 is -1500 exactly.
    EXPECT_EQ(object->getDecimal(u"d"), Decimal(-1500));
    EXPECT_FALSE(object->getNullableDecimal(u"missing").has_value());

    // Float and double literals beyond the type's range are refused rather than read as infinities.
    const auto wide = ZYRJsonValue::getObject(ZYRJsonReader::read(u"{\"f\":2.5e48,\"g\":-1e999,\"h\":3e38}"));
    // 2.5e48 is above the largest float, about 3.4e38, but well inside double, so the same member
    // fails here and succeeds as a double below. -1e999 is beyond both types, and 3e38 still fits
    // a float.
    EXPECT_EQ(jsonError([&] { wide->getFloat(u"f"); }), u"expected float, found 2.5e48");
    EXPECT_EQ(jsonError([&] { wide->getNullableFloat(u"g"); }), u"expected float, found -1e999");
    EXPECT_EQ(jsonError([&] { wide->getDouble(u"g"); }), u"expected double, found -1e999");
    EXPECT_EQ(jsonError([&] { wide->getNullableDouble(u"g"); }), u"expected double, found -1e999");
    EXPECT_DOUBLE_EQ(wide->getDouble(u"f"), 2.5e48);
    EXPECT_FLOAT_EQ(wide->getFloat(u"h"), 3e38f);
}

TEST(ZYRJsonObjectTest, FailedSetterLeavesObjectUnchanged) {
    auto object = ZYRJsonObject::getInstance();
    object->setString(u"k", u"old");
    // The required setters must check their argument before they touch the members, or the old
    // value of "k" would be lost and "b" and "d" would appear as new keys.
    EXPECT_EQ(jsonError([&] { object->setString(u"k", std::nullopt); }), u"missing required value");
    EXPECT_EQ(jsonError([&] { object->setBinary(u"b", std::nullopt); }), u"missing required value");
    EXPECT_EQ(jsonError([&] { object->setDate(u"d", std::nullopt); }), u"missing required value");
    // An absent decimal is reported by the platform's own exception and not by a ZYRJsonException,
    // hence the other helper.
    EXPECT_EQ(platformErrorName([&] { object->setDecimal(u"m", std::nullopt); }), u"NullArgumentException");
    EXPECT_EQ(object->size(), 1);
    EXPECT_EQ(object->getString(u"k"), u"old");
}

TEST(ZYRJsonObjectTest, ReplacingKeepsOneMemberInItsPlace) {
    auto object = ZYRJsonObject::getInstance();
    object->setInt(u"first", 1);
    object->setInt(u"second", 2);
    // Setting an existing name swaps the value where it stands: "first" becomes 3 and still comes
    // before "second".
    object->setInt(u"first", 3);
    EXPECT_EQ(object->size(), 2);
    EXPECT_EQ(object->toString(), u"{\"first\":3,\"second\":2}");
    object->remove(u"first");
    // Removing a name that is not there does nothing and throws nothing.
    object->remove(u"missing");
    EXPECT_EQ(object->toString(), u"{\"second\":2}");
    object->clear();
    EXPECT_EQ(object->toString(), u"{}");
}

// Past the index threshold lookups go through the hash index; removals shift positions under it.
TEST(ZYRJsonObjectTest, LargeObjectKeepsOrderAndLookups) {
    auto object = ZYRJsonObject::getInstance();
    const int n = 200;
    // Each name is unique: the letter comes from i % 26 and the number of x from i / 26 + 1. So 0
    // gives "max" and 27 gives "mbxx".
    for (int i = 0; i < n; ++i)
        object->setInt(u"m" + std::u16string(1, u'a' + i % 26) + std::u16string(i / 26 + 1, u'x'), i);
    ASSERT_EQ(object->size(), n);
    // Taking out every other member shifts all the later ones, so an index that kept stale
    // positions would return a wrong value or miss a name in the checks below.
    for (int i = 0; i < n; i += 2) {
        object->remove(u"m" + std::u16string(1, u'a' + i % 26) + std::u16string(i / 26 + 1, u'x'));
    }
    ASSERT_EQ(object->size(), n / 2);
    for (int i = 0; i < n; ++i) {
        const std::u16string name = u"m" + std::u16string(1, u'a' + i % 26) + std::u16string(i / 26 + 1, u'x');
        if (i % 2 == 0) {
            EXPECT_FALSE(object->containsKey(name)) << i;
        } else {
            EXPECT_EQ(object->getInt(name), i) << i;
        }
    }
    const auto& members = object->members();
    // Values were added in rising order, so strictly rising neighbours prove that the removals
    // kept the order of insertion.
    for (std::size_t k = 0; k + 1 < members.size(); ++k) {
        EXPECT_LT(ZYRJsonValue::getInt(members[k].second), ZYRJsonValue::getInt(members[k + 1].second));
    }
    // The odd values remain, so position k holds 2k + 1 and position 10 holds 21 before this call.
    // The size must not grow, which it would if the lookup missed the name and appended a second
    // member.
    object->setInt(members[10].first, -1);  // replace through the index
    EXPECT_EQ(object->size(), n / 2);
    EXPECT_EQ(ZYRJsonValue::getInt(object->members()[10].second), -1);
}

TEST(ZYRJsonObjectTest, TypedRoundTrips) {
    const platform::Date day = ZYRDateUtil::getDate3(2024, 2, 29);
    const platform::Date time = ZYRTimeUtil::getTime3(13, 5, 9);
    const platform::Date moment = ZYRDateTimeUtil::getDateTime6(1999, 12, 31, 23, 59, 58);
    auto object = ZYRJsonObject::getInstance();
    object->setBoolean(u"z", true);
    object->setString(u"s", u"t\u00e9xt");
    // These bytes make the base64 text use both '+' and '/' and end in padding: 00 01 FE gives
    // "AAH+" and FF gives "/w==".
    object->setBinary(u"b", std::vector<uint8_t>{0, 1, 254, 255});
    object->setChar(u"c", u'Q');
    object->setByte(u"y", -128);
    object->setShort(u"h", -30000);
    object->setInt(u"i", 2147483647);
    // This is -(2^53 + 1), which a double cannot hold; a path through double on writing or reading
    // would change the last digit.
    object->setLong(u"l", -9007199254740993LL);
    // Thirty digits are far beyond 64 bits, so this value survives only if the literal is kept as
    // text or as a decimal throughout.
    object->setInteger(u"n", Decimal::fromString(u"123456789012345678901234567890"));
    object->setDecimal(u"m", Decimal::fromString(u"-0.125"));
    // 1.5 and -0.25 are exact in binary, which is why the read values can be compared with plain
    // equality.
    object->setFloat(u"f", 1.5f);
    object->setDouble(u"g", -0.25);
    object->setDate(u"d", day);
    object->setTime(u"t", time);
    object->setDateTime(u"w", moment);

    // The expected text fixes the formats as well as the values: ten decimals for float and
    // double, milliseconds on times, and an escape for the accented letter.
    EXPECT_EQ(object->toString(),
              u"{\"z\":true,\"s\":\"t\\u00e9xt\",\"b\":\"AAH+/w==\",\"c\":\"Q\",\"y\":-128,\"h\":-30000,"
              u"\"i\":2147483647,\"l\":-9007199254740993,\"n\":123456789012345678901234567890,\"m\":-0.125,"
              u"\"f\":1.5000000000,\"g\":-0.2500000000,\"d\":\"2024-02-29\",\"t\":\"13:05:09.000\","
              u"\"w\":\"1999-12-31 23:59:58.000\"}");

    EXPECT_TRUE(object->getBoolean(u"z"));
    EXPECT_EQ(object->getString(u"s"), u"t\u00e9xt");
    EXPECT_EQ(object->getBinary(u"b"), (std::vector<uint8_t>{0, 1, 254, 255}));
    EXPECT_EQ(object->getChar(u"c"), u'Q');
    EXPECT_EQ(object->getByte(u"y"), -128);
    EXPECT_EQ(object->getShort(u"h"), -30000);
    EXPECT_EQ(object->getInt(u"i"), 2147483647);
    EXPECT_EQ(object->getLong(u"l"), -9007199254740993LL);
    EXPECT_EQ(object->getInteger(u"n").toU16String(), u"123456789012345678901234567890");
    EXPECT_EQ(object->getDecimal(u"m").toU16String(), u"-0.125");
    EXPECT_EQ(object->getFloat(u"f"), 1.5f);
    EXPECT_EQ(object->getDouble(u"g"), -0.25);
    EXPECT_EQ(object->getDate(u"d"), day);
    EXPECT_EQ(object->getTime(u"t"), time);
    EXPECT_EQ(object->getDateTime(u"w"), moment);
    // One number member reads as any numeric type.
    EXPECT_EQ(object->getDouble(u"i"), 2147483647.0);
    // Nullable numbers and booleans come back boxed, so the value is taken out through the box; a
    // true boolean gives 1 as an integer.
    EXPECT_EQ(object->getNullableLong(u"i")->int64Value(), 2147483647);
    EXPECT_EQ(object->getNullableBoolean(u"z")->int32Value(), 1);
    EXPECT_EQ(object->getNullableChar(u"c"), u"Q");
}

TEST(ZYRJsonObjectTest, CharsAndBadTexts) {
    auto object = ZYRJsonObject::getInstance();
    object->setString(u"empty", u"");
    object->setString(u"day", u"31/12/1999");
    // An empty string has no first character: the required getter answers with a space, while the
    // nullable one answers with absence.
    EXPECT_EQ(object->getChar(u"empty"), u' ');
    EXPECT_EQ(object->getNullableChar(u"empty"), std::nullopt);
    // The date text must be in the year-first form that setDate writes. The error names the type
    // asked for, date or dateTime, so one bad text gives two different messages.
    EXPECT_EQ(jsonError([&] { object->getDate(u"day"); }), u"expected date, found \"31/12/1999\"");
    EXPECT_EQ(jsonError([&] { object->getNullableDateTime(u"day"); }), u"expected dateTime, found \"31/12/1999\"");
    // An empty char text is refused before the member is made, so the key stays absent afterwards.
    EXPECT_EQ(platformErrorName([&] { object->setNullableChar(u"c", u""); }), u"RangeException");
    EXPECT_FALSE(object->containsKey(u"c"));
}

TEST(ZYRJsonWriterTest, EscapesOutsidePrintableAscii) {
    struct Case {
        std::u16string text;
        std::u16string written;
    };
    // Characters from space to '~' are written as they are, apart from the quote and the
    // backslash, and '/' needs no escape. DEL lies just past that range and is escaped. A
    // character outside the BMP becomes two escapes, one for each UTF-16 unit: U+1F600 gives d83d
    // and de00.
    const std::vector<Case> cases = {
        {u"a/b", u"\"a/b\""},
        {u"\u00e9", u"\"\\u00e9\""},
        {u"\U0001F600", u"\"\\ud83d\\ude00\""},
        {u"q\"b\\", u"\"q\\\"b\\\\\""},
        {u"\n\t\r\b\f", u"\"\\n\\t\\r\\b\\f\""},
        {std::u16string(1, u'\0') + u"\u007f~ ", u"\"\\u0000\\u007f~ \""},
        {u"", u"\"\""},
    };
    for (const Case& c : cases) {
        // The writer and the value's own toString must agree, as either may be used to produce
        // text.
        EXPECT_EQ(ZYRJsonWriter::write(ZYRJsonValue::fromString(c.text)), c.written);
        EXPECT_EQ(ZYRJsonString(c.text).toString(), c.written);
    }
    auto object = ZYRJsonObject::getInstance();
    // Member names go through the same escaping as string values.
    object->setInt(u"n\u00e9", 1);
    EXPECT_EQ(object->toString(), u"{\"n\\u00e9\":1}");
}

// Texts long and short, escapes at every position around the buffer's growth, appended after text already there:
// the same units as the one escaping routine gives each text on its own.
TEST(ZYRJsonWriterTest, LongTreeMatchesEachTextEscapedAlone) {
    const std::u16string pieces[] = {u"a", u"\u00f1", u"\"", u"\n", u"\U0001F37A", u"bodega ", u"\\", u"\u0001"};
    auto array = ZYRJsonArray::getInstance();
    std::u16string expected = u"prefix[";
    std::u16string text;
    for (int i = 0; i < 3000; ++i) {
        // The index mixes i * 7 with i / 5 so that the pieces do not simply repeat in a cycle of
        // eight: step 1 takes piece 7, step 5 takes piece 4.
        text += pieces[(i * 7 + i / 5) % 8];
        // Every ninth step drops the first half. At most 63 units are added between two cuts, so a
        // text never exceeds 126 units while its length keeps varying. A cut may also split a
        // surrogate pair, which leaves a lone unit at the start.
        if (i % 9 == 0)
            text = text.substr(text.size() / 2);
        array->add(ZYRJsonValue::fromString(text));
        if (i > 0)
            expected += u',';
        expected += ZYRStringUtil::toJsonEscapedString(text, true);
    }
    expected += u']';
    std::u16string out = u"prefix";
    // appendTo must add to what the string already holds, whereas write() below starts from an
    // empty one.
    ZYRJsonWriter::appendTo(out, array.get());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(u"prefix" + ZYRJsonWriter::write(array), expected);
}

TEST(ZYRJsonWriterTest, CompactNestedText) {
    auto inner = ZYRJsonArray::getInstance();
    inner->addInt(1);
    // A null pointer is a legal element and takes its place in the array as null.
    inner->add(nullptr);
    inner->add(ZYRJsonObject::getInstance());
    inner->addArray(ZYRJsonArray::getInstance());
    auto object = ZYRJsonObject::getInstance();
    object->setArray(u"k", inner);
    object->setBoolean(u"f", false);
    object->setLong(u"l", -7);
    object->add(u"raw", platform::box(u"as is"));  // outside the model: its own text
    EXPECT_EQ(ZYRJsonWriter::write(object), u"{\"k\":[1,null,{},[]],\"f\":false,\"l\":-7,\"raw\":as is}");
    // A null root is written as the word null, so callers need no check before writing.
    EXPECT_EQ(ZYRJsonWriter::write(nullptr), u"null");
    EXPECT_EQ(ZYRJsonArray::getInstance()->toString(), u"[]");
    EXPECT_EQ(inner->description(), u"[1,null,{},[]]");
}

TEST(ZYRJsonArrayTest, PopRemovesAndReturnsTheLastElement) {
    auto array = ZYRJsonArray::getInstance();
    auto first = ZYRJsonValue::jsonStringWithValue(u"x");
    auto second = ZYRJsonValue::jsonNumberWithValue(u"2");
    array->add(first);
    // push returns the new number of elements, not the index of the one added.
    EXPECT_EQ(array->push(second), 2);
    // The very same value object comes back, since pointers are compared here and not texts.
    EXPECT_EQ(array->pop(), second);
    EXPECT_EQ(array->size(), 1);
    EXPECT_EQ(array->pop(), first);
    // Popping an empty array throws, and the size must stay 0 instead of going below it.
    EXPECT_EQ(platformErrorName([&] { array->pop(); }), u"RangeException");
    EXPECT_EQ(array->size(), 0);
}

TEST(ZYRJsonArrayTest, ContainsSliceAndTypedAccess) {
    auto array = ZYRJsonArray::listWithCapacity(4);
    auto text = ZYRJsonValue::jsonStringWithValue(u"a");
    // addThis returns the array itself, which allows the chain. A null pointer and the ZYRNull
    // instance are written alike.
    array->addThis(text).addThis(nullptr).addThis(ZYRNull::getInstance());
    array->addNullableInt(nullptr);
    array->addNullableInt(platform::box(int32_t{42}));
    EXPECT_TRUE(array->contains(text));
    EXPECT_FALSE(array->contains(ZYRJsonValue::jsonStringWithValue(u"a")));  // equal text, another value
    // Although the array holds nulls, a search for a null pointer finds nothing.
    EXPECT_FALSE(array->contains(nullptr));
    EXPECT_EQ(array->toString(), u"[\"a\",null,null,null,42]");
    EXPECT_EQ(array->getNullableInt(4)->int32Value(), 42);
    EXPECT_EQ(array->getNullableString(1), std::nullopt);
    EXPECT_EQ(jsonError([&] { array->getInt(2); }), u"missing required value");
    // An index past the end is a platform error, in contrast to a null element, which is a JSON
    // error about a missing value.
    EXPECT_EQ(platformErrorName([&] { array->getInt(5); }), u"RangeException");
    // The end is exclusive and clamped to the size: 3 to 10 on five elements gives positions 3 and
    // 4.
    auto part = array->slice(3, 10);
    EXPECT_EQ(part->toString(), u"[null,42]");
    EXPECT_EQ(array->slice(2, 2)->size(), 0);
    // Bounds whose difference overflows 32 bits, or that reach far beyond the array, give the clamped range.
    auto whole = array->slice(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(whole->toString(), array->toString());
    // The storage must be sized from the clamped range of five; reserving for the requested range
    // would ask for billions of slots.
    EXPECT_LE(whole->array()->items().capacity(), 5u);
    auto rest = array->slice(1, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(rest->size(), 4);
    EXPECT_LE(rest->array()->items().capacity(), 4u);
}

TEST(ZYRJsonValueTest, SharedEmptyStringAndFactories) {
    // Pointers are compared, so both calls must return one shared object.
    EXPECT_EQ(ZYRJsonString::emptyString(), ZYRJsonString::emptyString());
    EXPECT_EQ(ZYRJsonString::emptyString()->value(), u"");
    EXPECT_EQ(ZYRJsonNumber::getInstance()->value(), u"");
    EXPECT_FALSE(ZYRJsonBoolean::getInstance()->value());
    EXPECT_EQ(ZYRJsonValue::unexpectedNull().message(), u"missing required value");
    EXPECT_EQ(ZYRJsonValue::jsonExceptionWithMessage(u"boom").name(), u"ZYRJsonException");
    // An exception made from a code alone has no message at all, which is why the helpers above
    // need a fallback text.
    EXPECT_EQ(ZYRJsonException::jsonExceptionWithErrorCode(5).message(), std::nullopt);
    // Asking for the number object of a null gives a null pointer and does not throw.
    EXPECT_EQ(ZYRJsonValue::getJsonNumber(ZYRNull::getInstance()), nullptr);
}

}  // namespace
}  // namespace objectlayer
