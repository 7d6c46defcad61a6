/*
 * Checks the JSON form of data values, an object whose "?" member holds a type letter and whose
 * "=" member holds the value. Values are written, compared with exact text and read back, singly
 * and in lists. The remaining tests fix which inputs are refused and with which exception: unknown
 * letters, null values, numbers the type cannot hold and absent contents.
 */
#include "objectlayer/json/ZYRDataValueJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using platform::Decimal;

TEST(ZYRDataValueJsonTest, EveryTypeRoundTrips) {
    // Several entries sit at a boundary: the long lies outside 32 bits, the integer outside 64
    // bits, and float and double are written with ten decimals, so 1.5 becomes 1.5000000000.
    // Binary is Base64, where the bytes 1, 2, 3 give AQID.
    const std::vector<std::pair<std::shared_ptr<ZYRDataValue>, std::u16string>> cases = {
        {ZYRDataValue::fromBoolean(true), u"{\"?\":\"Z\",\"=\":true}"},
        {ZYRDataValue::fromString(u"a\"b"), u"{\"?\":\"S\",\"=\":\"a\\\"b\"}"},
        {ZYRDataValue::fromBinary(std::vector<uint8_t>{1, 2, 3}), u"{\"?\":\"B\",\"=\":\"AQID\"}"},
        {ZYRDataValue::fromChar(u'x'), u"{\"?\":\"C\",\"=\":\"x\"}"},
        {ZYRDataValue::fromByte(-5), u"{\"?\":\"Y\",\"=\":-5}"},
        {ZYRDataValue::fromShort(1234), u"{\"?\":\"H\",\"=\":1234}"},
        {ZYRDataValue::fromInt(5), u"{\"?\":\"I\",\"=\":5}"},
        {ZYRDataValue::fromLong(-5000000000LL), u"{\"?\":\"L\",\"=\":-5000000000}"},
        {ZYRDataValue::fromInteger(Decimal::fromString(u"98765432109876543210")),
         u"{\"?\":\"N\",\"=\":98765432109876543210}"},
        {ZYRDataValue::fromDecimal(Decimal::fromString(u"-12.75")), u"{\"?\":\"M\",\"=\":-12.75}"},
        {ZYRDataValue::fromFloat(1.5f), u"{\"?\":\"F\",\"=\":1.5000000000}"},
        {ZYRDataValue::fromDouble(0.125), u"{\"?\":\"G\",\"=\":0.1250000000}"},
        {ZYRDataValue::fromDate(ZYRDateUtil::getDate3(2024, 2, 29)), u"{\"?\":\"D\",\"=\":\"2024-02-29\"}"},
        {ZYRDataValue::fromTime(ZYRTimeUtil::getTime3(7, 8, 9)), u"{\"?\":\"T\",\"=\":\"07:08:09.000\"}"},
        {ZYRDataValue::fromDateTime(ZYRDateTimeUtil::getDateTime6(2001, 1, 2, 3, 4, 5)),
         u"{\"?\":\"W\",\"=\":\"2001-01-02 03:04:05.000\"}"},
    };
    ASSERT_EQ(cases.size(), 15u);
    for (const auto& [value, text] : cases) {
        auto object = ZYRDataValueJson::toJsonObject(value);
        EXPECT_EQ(object->toString(), text);
        auto back = ZYRDataValueJson::fromJsonObject(object);
        ASSERT_NE(back, nullptr);
        // The value read back must be a new object; its dynamic type and text are then compared,
        // because equal text alone would not tell an int 5 from a short 5.
        EXPECT_NE(back, value);
        // Binding references first gives typeid a plain polymorphic object to inspect, with no
        // pointer dereference inside its operand.
        const auto& backValue = *back;
        const auto& givenValue = *value;
        EXPECT_EQ(typeid(backValue), typeid(givenValue));
        EXPECT_EQ(back->toString(), value->toString()) << value->typeCode();
    }
}

TEST(ZYRDataValueJsonTest, LettersAndMissingMembers) {
    auto object = ZYRJsonObject::getInstance();
    object->setString(u"?", u"I");
    auto zero = ZYRDataValueJson::fromJsonObject(object);
    EXPECT_EQ(ZYRDataValue::getInt(zero), 0);  // no "=": the initial value

    // A present but null "=" is an error, unlike the absent one above, which leaves the int at 0.
    object->add(u"=", nullptr);
    try {
        ZYRDataValueJson::fromJsonObject(object);
        ADD_FAILURE() << "a null value was read";
    } catch (const ZYRJsonException& e) {
        EXPECT_EQ(e.message(), u"missing required value");
    }

    // The letter must match exactly: lower case is refused, and so is "II", which shows that the
    // whole text is compared and not just its first character.
    for (const char16_t* letter : {u"i", u"", u"II", u"X"}) {
        auto unknown = ZYRJsonObject::getInstance();
        unknown->setString(u"?", letter);
        try {
            ZYRDataValueJson::fromJsonObject(unknown);
            ADD_FAILURE() << "letter accepted";
        } catch (const ZYRAbstractOperationException& e) {
            // A bad letter raises an operation exception with a code, whereas a bad value raises a
            // JSON exception, so callers that handle both need two handlers.
            EXPECT_EQ(e.errorCode(), 2002);
            EXPECT_EQ(e.message(), u"unknown type");
        }
    }
    auto noLetter = ZYRJsonObject::getInstance();
    EXPECT_THROW(ZYRDataValueJson::fromJsonObject(noLetter), ZYRAbstractOperationException);
    EXPECT_EQ(ZYRDataValueJson::fromJsonObject(nullptr), nullptr);
    EXPECT_EQ(ZYRDataValueJson::toJsonObject(nullptr), nullptr);
}

// A decimal read as not-a-number, or a float or double read as an infinity, from a literal the reader keeps
// unchecked would write back as a text no JSON reader takes: such a literal is refused where it is read.
TEST(ZYRDataValueJsonTest, NumberLiteralTheTypeCannotHoldIsRefused) {
    // The first two literals are malformed: a trailing minus and an exponent without digits. The
    // other two are well formed but too large: about 2e48 exceeds the float limit of roughly
    // 3.4e38, and 1e400 exceeds the double limit of roughly 1.8e308.
    for (const char16_t* text :
         {u"{\"?\":\"M\",\"=\":834019850948198-}", u"{\"?\":\"N\",\"=\":1e}",
          u"{\"?\":\"F\",\"=\":2002062826282662833866283380311628266283380341811.25}", u"{\"?\":\"G\",\"=\":1e400}"}) {
        // Reading the text happens outside the expected throw, so the refusal has to come from the
        // conversion to a data value and not from the JSON reader.
        const auto object = ZYRJsonValue::getObject(ZYRJsonReader::read(text));
        EXPECT_THROW(ZYRDataValueJson::fromJsonObject(object), ZYRJsonException) << platform::u8(text);
    }
    // Exponent notation itself is accepted: -8.5e-1 is read as a decimal and written back in plain
    // form as -0.85.
    const auto list = ZYRDataValueJson::fromJsonArray(
        ZYRJsonValue::getArray(ZYRJsonReader::read(u"[{\"?\":\"M\",\"=\":-8.5e-1},null]")));
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(ZYRDataValueJson::toJsonArray(list)->toString(), u"[{\"?\":\"M\",\"=\":-0.85},null]");
}

TEST(ZYRDataValueJsonTest, AbsentObjectValuesCannotBeWritten) {
    try {
        // An absent date can be wrapped without error; the failure comes only when it is written.
        ZYRDataValueJson::writeJson(*ZYRDataValue::fromDate(std::nullopt));
        ADD_FAILURE() << "absent date written";
    } catch (const ZYRJsonException& e) {
        EXPECT_EQ(e.message(), u"missing required value");
    }
    try {
        // An absent decimal also fails on writing, but with a platform exception, so catching
        // ZYRJsonException alone would miss it.
        ZYRDataValueJson::writeJson(*ZYRDataValue::fromDecimal(std::nullopt));
        ADD_FAILURE() << "absent decimal written";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), u"NullArgumentException");
    }
}

TEST(ZYRDataValueJsonTest, ListsWithAbsentItems) {
    auto list = ZYRDataValueList::getInstance();
    list->add(ZYRDataValue::fromInt(1));
    // A null item is written as JSON null and read back as a null pointer at the same index, so
    // the positions of later items do not shift.
    list->add(nullptr);
    list->add(ZYRDataValue::fromString(u"z"));
    auto array = ZYRDataValueJson::toJsonArray(list);
    EXPECT_EQ(array->toString(), u"[{\"?\":\"I\",\"=\":1},null,{\"?\":\"S\",\"=\":\"z\"}]");
    auto back = ZYRDataValueJson::fromJsonArray(array);
    ASSERT_EQ(back->size(), 3);
    EXPECT_EQ(back->item(1), nullptr);
    EXPECT_EQ(ZYRDataValue::getString(back->item(2)), u"z");
    EXPECT_EQ(ZYRDataValueJson::toJsonArray(nullptr), nullptr);
    EXPECT_EQ(ZYRDataValueJson::fromJsonArray(nullptr), nullptr);
}

}  // namespace
}  // namespace objectlayer
