/*
 * Pins down how boxed values compare, hash, convert and print. Numbers are compared by exact
 * mathematical value whatever kind holds them, and equal values must hash alike, since the boxes
 * serve as keys in hashed containers. The container boxes build on this: their equality goes
 * element by element through the same isEqual(), so a change to number equality shows up in arrays
 * and dictionaries too. A null pointer and a boxed null are kept apart throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace platform {
namespace {

TEST(NumberBox, EqualAcrossKindsWithAgreeingHashes) {
    const ObjectPtr ones[] = {NumberBox::fromBool(true), NumberBox::fromInt32(1), NumberBox::fromInt64(1),
                              NumberBox::fromFloat(1.0f), NumberBox::fromDouble(1.0)};
    // Pairs each box with each other one and with itself, so symmetry and reflexivity are covered
    // along with the hashes.
    for (const auto& a : ones) {
        for (const auto& b : ones) {
            EXPECT_TRUE(a->isEqual(*b)) << u8(a->description()) << " vs " << u8(b->description());
            EXPECT_EQ(a->hash(), b->hash());
        }
    }
    EXPECT_FALSE(box(1)->isEqual(*box(1.5)));
    EXPECT_FALSE(box(0.1f)->isEqual(*box(0.1)));  // exact values differ
    // Exact comparison: 2^53 + 1 has no double.
    EXPECT_FALSE(box(int64_t{9007199254740993})->isEqual(*box(9007199254740992.0)));
    // 2^53 itself does have a double, so here the two kinds agree.
    EXPECT_TRUE(box(int64_t{9007199254740992})->isEqual(*box(9007199254740992.0)));
    EXPECT_TRUE(box(0.0)->isEqual(*box(-0.0)));
    // The two zeros differ in their bits, so a hash taken from the raw double would break the rule
    // that equal boxes hash alike.
    EXPECT_EQ(box(0.0)->hash(), box(-0.0)->hash());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(box(nan)->isEqual(*box(nan)));  // reflexive, so containers work
    EXPECT_FALSE(box(nan)->isEqual(*box(0)));
    EXPECT_FALSE(box(1)->isEqual(*box(u"1")));

    // Five kinds of one collapse to a single entry, which takes both an equal hash and isEqual().
    std::unordered_set<ObjectPtr, ObjectPtrHash, ObjectPtrEqual> set(std::begin(ones), std::end(ones));
    EXPECT_EQ(set.size(), 1u);
}

TEST(NumberBox, CompareIsExact) {
    EXPECT_EQ(box(1)->compare(*box(1.5)), std::partial_ordering::less);
    EXPECT_EQ(box(2.0)->compare(*box(int64_t{1})), std::partial_ordering::greater);
    // The double is 2^63, one more than INT64_MAX. Converting the integer to double would round it
    // up to 2^63 and report them as equivalent.
    EXPECT_EQ(box(INT64_MAX)->compare(*box(9223372036854775808.0)), std::partial_ordering::less);
    EXPECT_EQ(box(-1)->compare(*box(-1.5)), std::partial_ordering::greater);
    // Ordering and equality part here: NaN is unordered under compare(), though isEqual() finds a
    // NaN box equal to another.
    EXPECT_EQ(box(1)->compare(*box(std::nan(""))), std::partial_ordering::unordered);
}

// Floating values are cut towards zero, clamped to the target's range, and NaN gives 0, where a
// plain C++ cast would be undefined. An integer that is too wide wraps instead.
TEST(NumberBox, ConversionsAreDefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(box(3.9)->int32Value(), 3);
    EXPECT_EQ(box(-3.9)->int32Value(), -3);
    EXPECT_EQ(box(1e12)->int32Value(), INT32_MAX);
    EXPECT_EQ(box(-1e12)->int32Value(), INT32_MIN);
    EXPECT_EQ(box(nan)->int32Value(), 0);
    EXPECT_EQ(box(nan)->int64Value(), 0);
    EXPECT_EQ(box(1e300)->int64Value(), INT64_MAX);
    EXPECT_EQ(box(-1e300)->int64Value(), INT64_MIN);
    // 5000000000 - 4294967296 = 705032704.
    EXPECT_EQ(box(int64_t{5000000000})->int32Value(), 705032704);  // low 32 bits
    EXPECT_EQ(box(1e300)->floatValue(), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(box(0.5)->boolValue());
    EXPECT_FALSE(box(0)->boolValue());
    EXPECT_EQ(box(true)->int64Value(), 1);
    EXPECT_EQ(box(true)->kind(), NumberBox::Kind::Bool);
    EXPECT_EQ(box(int16_t{3})->kind(), NumberBox::Kind::Int32);
    // An unsigned 32-bit value can exceed INT32_MAX, so it is held in the wider kind, while
    // int16_t above fits Int32.
    EXPECT_EQ(box(uint32_t{3})->kind(), NumberBox::Kind::Int64);
    EXPECT_EQ(box(3.0f)->kind(), NumberBox::Kind::Float);
}

TEST(NumberBox, Description) {
    // 0.1 and 0.1f print the same text although they aren't equal as boxes, so a description can't
    // stand in for isEqual().
    const struct {
        ObjectPtr number;
        const char16_t* text;
    } cases[] = {
        {box(true), u"1"},          {box(false), u"0"},
        {box(-42), u"-42"},         {box(INT64_MIN), u"-9223372036854775808"},
        {box(1.0), u"1"},           {box(1.5), u"1.5"},
        {box(0.1), u"0.1"},         {box(0.1f), u"0.1"},
        {box(1e20), u"1e+20"},      {box(std::nan("")), u"nan"},
        {box(-1.0 / 0.0), u"-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.number->description(), c.text);
}

TEST(Boxes, ValueBoxes) {
    EXPECT_TRUE(box(u"a")->isEqual(*box(std::u16string(u"a"))));
    EXPECT_FALSE(box(u"a")->isEqual(*box(u"A")));
    EXPECT_EQ(box(u"a")->hash(), box(u"a")->hash());

    auto data = box(std::vector<uint8_t>{0x01, 0x02, 0xab, 0xff, 0x00});
    // Bytes print as hex in groups of four, with a space between groups.
    EXPECT_EQ(data->description(), u"<0102abff 00>");
    EXPECT_TRUE(data->isEqual(*box(std::vector<uint8_t>{0x01, 0x02, 0xab, 0xff, 0x00})));
    EXPECT_EQ(box(std::vector<uint8_t>{})->description(), u"<>");

    EXPECT_TRUE(box(Date(5))->isEqual(*box(Date(5))));
    // A date and a number with the same value stay unequal: equality across kinds holds among
    // number boxes only.
    EXPECT_FALSE(box(Date(5))->isEqual(*box(5)));
    // An undefined date equals itself (so a stored one reads back equal), with one hash for every NaN.
    const Date undefined(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(box(undefined)->isEqual(*box(Date(-std::numeric_limits<double>::quiet_NaN()))));
    EXPECT_EQ(box(undefined)->hash(), box(Date(-std::numeric_limits<double>::quiet_NaN()))->hash());
    EXPECT_FALSE(box(undefined)->isEqual(*box(Date(5))));

    EXPECT_EQ(NullBox::null(), NullBox::null());
    EXPECT_TRUE(NullBox::isNull(NullBox::null()));
    // A null pointer means no object, whereas NullBox is an object that stands for null. isNull()
    // accepts just the latter.
    EXPECT_FALSE(NullBox::isNull(ObjectPtr()));
    EXPECT_FALSE(isEqual(ObjectPtr(NullBox::null()), ObjectPtr()));
    EXPECT_TRUE(isEqual(ObjectPtr(), ObjectPtr()));

    // A plain Object has no value to compare, so it equals itself alone.
    auto a = std::make_shared<Object>();
    auto b = std::make_shared<Object>();
    EXPECT_TRUE(a->isEqual(*a));
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_EQ(describe(ObjectPtr()), u"(null)");
}

TEST(Boxes, Containers) {
    auto array = std::make_shared<ArrayBox>(std::vector<ObjectPtr>{box(1), box(u"x"), NullBox::null(), nullptr});
    // Elements are compared by value, so 1 matches 1.0, and two null pointers in the same place
    // match as well.
    EXPECT_TRUE(array->isEqual(ArrayBox({box(1.0), box(u"x"), NullBox::null(), nullptr})));
    EXPECT_FALSE(array->isEqual(ArrayBox({box(1.0), box(u"x"), NullBox::null()})));
    // An index past the end gives null and doesn't throw.
    EXPECT_EQ(array->at(9), nullptr);
    EXPECT_EQ(array->description(), u"(\n    1,\n    x,\n    <null>,\n    (null)\n)");

    DictionaryBox dict{{u"b", box(2)}, {u"a", box(1)}};
    // Overwriting b leaves it first in keys(), while the new key c goes to the end.
    dict.set(u"b", box(3));  // keeps its place
    dict.set(u"c", array);
    EXPECT_EQ(dict.keys(), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_TRUE(dict.get(u"b")->isEqual(*box(3)));
    EXPECT_EQ(dict.get(u"zz"), nullptr);
    EXPECT_TRUE(dict.remove(u"b"));
    EXPECT_FALSE(dict.remove(u"b"));
    EXPECT_EQ(dict.keys(), (std::vector<std::u16string>{u"a", u"c"}));
    // Removing the first key shifts those behind it, so a lookup by a stale position would miss c
    // or find the wrong value.
    EXPECT_TRUE(dict.get(u"c")->isEqual(*array));  // index still right after the removal

    DictionaryBox other{{u"c", array}, {u"a", box(int64_t{1})}};
    EXPECT_TRUE(dict.isEqual(other));  // order ignored
    // Since order doesn't count for equality, the hash mustn't depend on it either.
    EXPECT_EQ(dict.hash(), other.hash());
    other.set(u"a", box(2));
    EXPECT_FALSE(dict.isEqual(other));
    EXPECT_EQ((DictionaryBox{{u"k", box(u"v")}}.description()), u"{\n    k = v;\n}");
    EXPECT_EQ(DictionaryBox().description(), u"{}");
}

}  // namespace
}  // namespace platform
