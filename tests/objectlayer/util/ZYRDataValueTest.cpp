/*
 * Checks the value objects that carry a type code: reading them from text, taking the plain value
 * out, boxing, starting values and lists. The typed getters throw an exception with a numeric code
 * when the value is null or of another type, and do not convert. Absence has two forms that the
 * tests keep apart: a null pointer in place of the value, and a value object that holds nothing
 * and prints as "null".
 */
#include "objectlayer/util/ZYRDataValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objectlayer/util/ZYRDataValues.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTimeUtil.h"

namespace objectlayer {
namespace {

using platform::Decimal;

// The error code of the ZYRBaseException that the call throws, with its class name; -1 when it throws none.
template <class F>
std::pair<int32_t, std::u16string> thrownCode(F&& f) {
    try {
        f();
    } catch (const ZYRBaseException& e) {
        // The code and the class name carry the information; the message has to be absent on each
        // exception caught here.
        EXPECT_EQ(e.message(), std::nullopt);
        return {e.errorCode(), e.name()};
    }
    return {-1, u""};
}

TEST(ZYRDataValueTest, ParseRules) {
    struct Case {
        int32_t code;
        std::u16string text;
        int32_t resultCode;
        std::u16string resultText;
    };
    // Each row gives the code and text passed in, then the code and text form expected back. For
    // code 6, 300 is 256 + 44, so 44 remains. Code 2 does not fail on a word it does not know:
    // "yes" becomes false. Code 11 drops the trailing zero of 1.50, while code 12 writes ten
    // decimals.
    const std::vector<Case> cases = {
        {8, u"42", 8, u"42"},
        {8, u"4%2", 3, u"4%2"},  // "%" wins over the code
        {1, u"%", 3, u"%"},
        {2, u"TRUE", 2, u"true"},
        {2, u"yes", 2, u"false"},
        {5, u"", 5, u" "},
        {5, u"xyz", 5, u"x"},
        {6, u"300", 6, u"44"},  // the low 8 bits of the int reading
        {9, u"-5000000000", 9, u"-5000000000"},
        {11, u"1.50", 11, u"1.5"},
        {11, u"", 11, u"null"},
        {12, u"1.5", 12, u"1.5000000000"},
        {4, u"0aff", 4, u"0aff"},
        {14, u"2024-02-29", 14, u"2024-02-29"},
        {15, u"13:05:09.250", 15, u"13:05:09.250"},
        {16, u"1999-12-31 23:59:58.000", 16, u"1999-12-31 23:59:58.000"},
    };
    for (const Case& c : cases) {
        auto value = ZYRDataValue::parse(c.code, c.text);
        // ASSERT and not EXPECT, because the next lines dereference the value.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->typeCode(), c.resultCode) << c.code;
        EXPECT_EQ(value->toString(), c.resultText) << c.code;
    }
    // Absent text gives a null pointer and no exception, even for a code that can be parsed.
    EXPECT_EQ(ZYRDataValue::parse(8, std::nullopt), nullptr);
    // Code 1 is refused here but gave a string for "%" above, so the test for "%" has to come
    // before the code is judged.
    for (int32_t code : {0, 1, 17, 18, 19, -3, 99}) {
        EXPECT_EQ(thrownCode([&] { ZYRDataValue::parse(code, u"42"); }),
                  std::make_pair(31000, std::u16string(u"ZYRInvalidDataTypeException")))
            << code;
    }
    EXPECT_EQ(ZYRDataValue::getNullableDecimal(ZYRDataValue::parse(11, u"")), std::nullopt);
}

TEST(ZYRDataValueTest, TypedGettersNeverConvert) {
    EXPECT_EQ(ZYRDataValue::getInt(ZYRDataValue::fromInt(7)), 7);
    EXPECT_EQ(thrownCode([] { ZYRDataValue::getInt(nullptr); }),
              std::make_pair(36000, std::u16string(u"ZYRNullDataValueException")));
    // The long 7 would fit an int, but the type code has to match exactly. A null value and a
    // wrong type have different error codes, 36000 and 37000.
    EXPECT_EQ(thrownCode([] { ZYRDataValue::getInt(ZYRDataValue::fromLong(7)); }),
              std::make_pair(37000, std::u16string(u"ZYRWrongDataTypeException")));
    // The nullable getters let a null pointer through, as below, but are just as strict about the
    // type.
    EXPECT_EQ(thrownCode([] { ZYRDataValue::getNullableString(ZYRDataValue::fromChar(u'a')); }),
              std::make_pair(37000, std::u16string(u"ZYRWrongDataTypeException")));
    EXPECT_EQ(ZYRDataValue::getNullableInt(nullptr), nullptr);
    EXPECT_EQ(ZYRDataValue::getNullableDate(nullptr), std::nullopt);
}

TEST(ZYRDataValueTest, BoxedForms) {
    // The value is the character code 65, while the nullable form is the one-character text "A";
    // the two calls convert in opposite directions.
    auto a = ZYRDataValue::fromChar(65);
    EXPECT_EQ(ZYRDataValue::getNullableChar(a), u"A");
    EXPECT_EQ(ZYRDataValue::fromNullableChar(u"A")->value(), 65);
    EXPECT_EQ(ZYRDataValue::fromNullableChar(std::nullopt), nullptr);

    EXPECT_EQ(ZYRDataValue::getNullableBoolean(ZYRDataValue::fromBoolean(true))->int32Value(), 1);
    EXPECT_TRUE(ZYRDataValue::fromNullableBoolean(platform::box(int32_t{1}))->value());
    // The boxed int is cut to its low 8 bits: -129 + 256 = 127.
    EXPECT_EQ(ZYRDataValue::fromNullableByte(platform::box(int32_t{-129}))->value(), 127);
    EXPECT_EQ(ZYRDataValue::getNullableLong(ZYRDataValue::fromLong(-2))->int64Value(), -2);
    EXPECT_EQ(ZYRDataValue::fromNullableDouble(platform::box(2.5))->value(), 2.5);
    EXPECT_EQ(ZYRDataValue::fromNullableInt(nullptr), nullptr);

    // Object values may hold nothing.
    EXPECT_EQ(ZYRDataValue::fromString(std::nullopt)->toString(), u"null");
    // The value object itself is there, so getString returns its absent content and does not throw
    // as getInt does for a null pointer.
    EXPECT_EQ(ZYRDataValue::getString(ZYRDataValue::fromString(std::nullopt)), std::nullopt);
}

TEST(ZYRDataValueTest, InitialValuesAndTextForms) {
    EXPECT_FALSE(ZYRBooleanValue::getInstance()->value());
    EXPECT_EQ(ZYRStringValue::getInstance()->value(), u"");
    EXPECT_EQ(ZYRBinaryValue::getInstance()->value(), std::vector<uint8_t>());
    EXPECT_EQ(ZYRIntegerValue::getInstance()->toString(), u"0");
    EXPECT_EQ(ZYRDoubleValue::getInstance()->toString(), u"0.0000000000");
    // Dates start at 2000-01-01, the same day on which plain times are placed, and not at the
    // platform's own epoch.
    EXPECT_EQ(ZYRDateValue::getInstance()->value(), ZYRDateUtil::getDate3(2000, 1, 1));
    EXPECT_EQ(ZYRDateValue::getInstance()->toString(), u"2000-01-01");
    EXPECT_EQ(ZYRTimeValue::getInstance()->toString(), u"00:00:00.000");
    EXPECT_EQ(ZYRDateTimeValue::getInstance()->toString(), u"2000-01-01 00:00:00.000");
    EXPECT_EQ(ZYRCharValue::getInstance()->value(), 0);

    // Each byte takes two lower-case hex digits, so 0x0a keeps its leading zero.
    EXPECT_EQ(ZYRDataValue::fromBinary(std::vector<uint8_t>{0x0a, 0xff})->description(), u"0aff");
    EXPECT_EQ(ZYRDataValue::fromFloat(-0.25f)->toString(), u"-0.2500000000");
    EXPECT_EQ(ZYRDataValue::fromShort(-32768)->toString(), u"-32768");
    // Compares pointers, not contents: the two calls must not hand out the same object.
    EXPECT_NE(ZYRIntValue::getInstance(), ZYRIntValue::newInstance());
    EXPECT_EQ(ZYRIntValue::kLetter, u'I');
    EXPECT_EQ(ZYRDateTimeValue::kTypeCode, 16);
}

TEST(ZYRDataValueTest, ValueListKeepsAbsentItems) {
    auto list = ZYRDataValueList::getInstance();
    list->add(ZYRDataValue::fromInt(1));
    // A null item takes a position of its own, so the string added next has index 2 and the list
    // prints "null" in the gap.
    list->add(nullptr);
    list->add(ZYRDataValue::fromString(u"x"));
    ASSERT_EQ(list->size(), 3);
    EXPECT_EQ(list->item(1), nullptr);
    EXPECT_EQ(ZYRDataValue::getString(list->item(2)), u"x");
    EXPECT_EQ(list->toString(), u"[1, null, x]");
}

}  // namespace
}  // namespace objectlayer
