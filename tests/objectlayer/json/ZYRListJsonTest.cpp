/*
 * Converts typed lists to JSON arrays and back, and compares the JSON text, the values read back
 * and the failures. Each test fills a list, passes it through ZYRListJson for that list type, and
 * often feeds the resulting array into the opposite direction. Expected failures go through one
 * helper that turns the outcome into text, so the kind of exception is compared along with its
 * message or name.
 */
#include "objectlayer/json/ZYRListJson.h"

#include <gtest/gtest.h>

#include <string>

#include "objectlayer/util/ZYRDateUtil.h"
#include "platform/core/Exception.h"

namespace objectlayer {
namespace {

using platform::Decimal;

// Handlers are tried in order, so a ZYRJsonException is reported with its message before the
// broader handler can match. Anything else thrown passes through and fails the test.
template <class F>
std::u16string failure(F&& f) {
    try {
        f();
    } catch (const ZYRJsonException& e) {
        return u"json: " + e.message().value_or(u"");
    } catch (const platform::Exception& e) {
        return e.name();
    }
    return u"<none>";
}

TEST(ZYRListJsonTest, PlainAndNullableLists) {
    auto booleans = ZYRBooleanList::getInstance();
    booleans->add(true);
    booleans->add(false);
    EXPECT_EQ(ZYRListJson<ZYRBooleanList>::toJsonArray(booleans)->toString(), u"[true,false]");

    auto ints = ZYRNullableIntList::getInstance();
    ints->add(platform::box(int32_t{1}));
    ints->add(nullptr);
    auto array = ZYRListJson<ZYRNullableIntList>::toJsonArray(ints);
    EXPECT_EQ(array->toString(), u"[1,null]");
    auto back = ZYRListJson<ZYRNullableIntList>::fromJsonArray(array);
    ASSERT_EQ(back->size(), 2);
    // The first item comes back boxed and is unwrapped for the comparison, while the JSON null
    // comes back as a null pointer.
    EXPECT_EQ(ZYRNumberUtil::getInt_n(back->item(0)), 1);
    EXPECT_EQ(back->item(1), nullptr);

    // A plain list reading the null fails; writing an absent item writes what it reads as.
    EXPECT_EQ(failure([&] { ZYRListJson<ZYRIntList>::fromJsonArray(array); }), u"json: missing required value");
    auto plain = ZYRIntList::getInstance();
    plain->addObject(nullptr);
    EXPECT_EQ(ZYRListJson<ZYRIntList>::toJsonArray(plain)->toString(), u"[0]");
}

// An absent item ends in one of three ways, depending on the list type: a JSON exception, a
// written null, or a NullArgumentException.
TEST(ZYRListJsonTest, AbsentItemsOfObjectLists) {
    auto strings = ZYRStringList::getInstance();
    strings->add(u"a");
    strings->add(std::nullopt);
    EXPECT_EQ(failure([&] { ZYRListJson<ZYRStringList>::toJsonArray(strings); }), u"json: missing required value");
    EXPECT_EQ(ZYRListJson<ZYRNullableStringList>::toJsonArray(
                  ZYRNullableStringList::getInstance()->addThis(u"a").addThis(std::nullopt).slice(0, 2))
                  ->toString(),
              u"[\"a\",null]");

    auto decimals = ZYRDecimalList::getInstance();
    decimals->add(std::nullopt);
    EXPECT_EQ(failure([&] { ZYRListJson<ZYRDecimalList>::toJsonArray(decimals); }), u"NullArgumentException");

    auto chars = ZYRCharList::getInstance();
    chars->addObject(nullptr);
    EXPECT_EQ(failure([&] { ZYRListJson<ZYRCharList>::toJsonArray(chars); }), u"NullArgumentException");
}

TEST(ZYRListJsonTest, RoundTripsKeepValues) {
    auto decimals = ZYRDecimalList::getInstance();
    decimals->add(Decimal::fromString(u"1.50"));
    decimals->add(Decimal::fromString(u"-3"));
    auto array = ZYRListJson<ZYRDecimalList>::toJsonArray(decimals);
    // The trailing zero is not written, so 1.50 becomes 1.5, and the list read back is searched
    // for 1.5.
    EXPECT_EQ(array->toString(), u"[1.5,-3]");
    EXPECT_TRUE(ZYRListJson<ZYRDecimalList>::fromJsonArray(array)->contains(Decimal::fromString(u"1.5")));

    auto dates = ZYRDateList::getInstance();
    dates->add(ZYRDateUtil::getDate3(2020, 5, 17));
    auto dateArray = ZYRListJson<ZYRDateList>::toJsonArray(dates);
    EXPECT_EQ(dateArray->toString(), u"[\"2020-05-17\"]");
    EXPECT_EQ(ZYRListJson<ZYRDateList>::fromJsonArray(dateArray)->item(0), ZYRDateUtil::getDate3(2020, 5, 17));

    auto bytes = ZYRByteList::getInstance();
    bytes->add(-1);
    bytes->add(127);
    auto byteArray = ZYRListJson<ZYRByteList>::toJsonArray(bytes);
    EXPECT_EQ(byteArray->toString(), u"[-1,127]");
    // Signed items come out of concat as unsigned bytes, so -1 becomes 256 - 1 = 255.
    EXPECT_EQ(ZYRListJson<ZYRByteList>::fromJsonArray(byteArray)->concat(), (std::vector<uint8_t>{255, 127}));

    auto chars = ZYRCharList::getInstance();
    chars->add(u'\u00f1');
    // The character is written as a six-character ASCII escape, not as itself.
    EXPECT_EQ(ZYRListJson<ZYRCharList>::toJsonArray(chars)->toString(), u"[\"\\u00f1\"]");

    // Null gives null in both directions, whereas an empty list or array gives an empty one.
    EXPECT_EQ(ZYRListJson<ZYRIntList>::fromJsonArray(nullptr), nullptr);
    EXPECT_EQ(ZYRListJson<ZYRIntList>::toJsonArray(nullptr), nullptr);
    EXPECT_EQ(ZYRListJson<ZYRFloatList>::fromJsonArray(ZYRJsonArray::getInstance())->size(), 0);
    EXPECT_EQ(ZYRListJson<ZYRFloatList>::toJsonArray(ZYRFloatList::getInstance())->toString(), u"[]");
}

TEST(ZYRListJsonTest, WrongKindFails) {
    auto array = ZYRJsonArray::getInstance();
    array->addString(u"7");
    // Text that looks like a number is not converted; the same array is still readable as
    // characters below.
    EXPECT_EQ(failure([&] { ZYRListJson<ZYRLongList>::fromJsonArray(array); }), u"json: expected number, found \"7\"");
    EXPECT_EQ(ZYRListJson<ZYRNullableCharList>::fromJsonArray(array)->item(0), u"7");
}

}  // namespace
}  // namespace objectlayer
