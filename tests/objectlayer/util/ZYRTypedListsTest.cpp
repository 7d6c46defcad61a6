/*
 * Checks lists with typed items that can also be filled through untyped operations: stack use,
 * search, editing, slices, splitting and text building. Because a null or a box of another type
 * can enter that way, several tests store one untyped and then read it through the typed calls to
 * see what each list makes of it. Calls expected to fail go through thrownName, and the size is
 * often checked afterwards to show that the failure left the list alone.
 */
#include "objectlayer/util/ZYRTypedLists.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/util/ZYRDecimalBox.h"
#include "platform/core/Exception.h"

namespace objectlayer {
namespace {

using platform::Decimal;

// Runs the call and returns the name of the platform exception it threw ("" when none).
template <class F>
std::u16string thrownName(F&& f) {
    // Only platform exceptions are turned into a name; any other type passes through and fails the
    // calling test.
    try {
        f();
    } catch (const platform::Exception& e) {
        return e.name();
    }
    return u"";
}

TEST(ZYRTypedListsTest, IntListStackAndSearch) {
    auto list = ZYRIntList::getInstance();
    list->add(5);
    list->add(-3);
    EXPECT_EQ(list->item(0), 5);
    EXPECT_EQ(list->indexOf(-3), 1);
    EXPECT_FALSE(list->contains(7));
    // push answers with the new size, 3, not with the index of the item, which is 2.
    EXPECT_EQ(list->push(9), 3);
    EXPECT_EQ(list->pop(), 9);
    EXPECT_EQ(list->pop(), -3);
    EXPECT_EQ(list->pop(), 5);
    EXPECT_EQ(thrownName([&] { list->pop(); }), u"RangeException");
    EXPECT_EQ(list->size(), 0);
}

TEST(ZYRTypedListsTest, ReplaceInsertRemoveByValueAndIndex) {
    auto list = ZYRStringList::getInstance();
    list->addThis(u"a").addThis(u"b").addThis(u"a");
    list->setItemAt(u"x", 1);
    // An index equal to the size, here 3, is accepted and appends. Further down, 5 in a list of
    // two is out of range and changes nothing.
    list->insertItemAt(u"end", 3);
    EXPECT_EQ(list->join(u","), u"a,x,a,end");
    EXPECT_TRUE(list->remove(u"a"));  // first occurrence only
    EXPECT_EQ(list->join(u","), u"x,a,end");
    EXPECT_FALSE(list->removeItem(u"zz"));
    list->removeItemAt(0);
    EXPECT_EQ(list->join(u","), u"a,end");
    EXPECT_EQ(thrownName([&] { list->insertItemAt(u"y", 5); }), u"RangeException");
    EXPECT_EQ(list->size(), 2);
}

TEST(ZYRTypedListsTest, BoxingOfPlainValueLists) {
    auto booleans = ZYRBooleanList::getInstance();
    booleans->add(true);
    booleans->add(false);
    EXPECT_TRUE(booleans->item(0));
    EXPECT_FALSE(booleans->item(1));

    auto bytes = ZYRByteList::getInstance();
    bytes->add(-1);
    bytes->add(127);
    EXPECT_EQ(bytes->item(0), -1);
    // Items are signed bytes, but the joined result is unsigned, so -1 appears as 255.
    EXPECT_EQ(bytes->concat(), (std::vector<uint8_t>{255, 127}));

    auto chars = ZYRCharList::getInstance();
    chars->add(u'a');
    chars->add(u'b');
    EXPECT_EQ(chars->concat(), u"ab");
    EXPECT_TRUE(chars->contains(u'a'));

    auto floats = ZYRFloatList::getInstance();
    floats->add(0.1f);
    // 0.1 has no exact binary form, so finding it depends on the list comparing the same float
    // value that was stored.
    EXPECT_TRUE(floats->contains(0.1f));
    EXPECT_EQ(floats->item(0), 0.1f);
}

TEST(ZYRTypedListsTest, DecimalListComparesByValue) {
    auto list = ZYRDecimalList::getInstance();
    list->add(Decimal::fromString(u"1.50"));
    // 1.50 and 1.5 differ in written digits but are equal in value, and the search goes by value.
    EXPECT_TRUE(list->contains(Decimal::fromString(u"1.5")));
    ASSERT_TRUE(list->item(0).has_value());
    EXPECT_TRUE(*list->item(0) == Decimal::fromString(u"1.5"));

    // A plain number put in through the untyped operations reads back as a decimal.
    list->addObject(platform::box(int32_t{7}));
    ASSERT_TRUE(list->item(1).has_value());
    EXPECT_EQ(list->item(1)->toU16String(), u"7");

    auto integers = ZYRIntegerList::getInstance();
    integers->add(std::nullopt);
    EXPECT_FALSE(integers->item(0).has_value());
}

TEST(ZYRTypedListsTest, AbsentItemsReadAsZeroOrFail) {
    auto source = ZYRObjectList::getInstance();
    source->add(nullptr);

    auto ints = ZYRIntList::getInstance();
    // The null is copied without complaint and matters only on reading, where the list type
    // decides: 0 for int, false for boolean, an exception for char and an absent value for string.
    ints->addSlice(*source, 0, 1);
    EXPECT_EQ(ints->item(0), 0);

    auto booleans = ZYRBooleanList::getInstance();
    booleans->addObject(nullptr);
    EXPECT_FALSE(booleans->item(0));

    auto chars = ZYRCharList::getInstance();
    chars->addObject(nullptr);
    EXPECT_EQ(thrownName([&] { chars->item(0); }), u"NullArgumentException");
    EXPECT_EQ(thrownName([&] { chars->pop(); }), u"NullArgumentException");
    EXPECT_EQ(chars->size(), 1);  // the failed pop removed nothing

    auto strings = ZYRStringList::getInstance();
    strings->add(std::nullopt);
    EXPECT_FALSE(strings->item(0).has_value());
    // An absent text is a searchable item of its own, not a "not found".
    EXPECT_EQ(strings->indexOf(std::nullopt), 0);
}

TEST(ZYRTypedListsTest, SliceKeepsClassAndClipsRange) {
    auto list = ZYRIntList::getInstance();
    for (int i = 0; i < 4; ++i)
        list->add(i * 10);
    // The slice has the same list class as its source, so no cast is needed. The start is
    // inclusive and the end exclusive: 1 to 3 gives the items 10 and 20.
    std::shared_ptr<ZYRIntList> middle = list->slice(1, 3);
    ASSERT_EQ(middle->size(), 2);
    EXPECT_EQ(middle->item(0), 10);
    EXPECT_EQ(middle->item(1), 20);
    // The end is clipped to the size, so 2 to 10 gives two items. A start at or after the end
    // gives an empty list instead of an exception.
    EXPECT_EQ(list->slice(2, 10)->size(), 2);
    EXPECT_EQ(list->slice(3, 3)->size(), 0);
    EXPECT_EQ(list->slice(3, 1)->size(), 0);
    EXPECT_NE(ZYRIntList::getInstance(), ZYRIntList::newInstance());
}

TEST(ZYRTypedListsTest, SliceBoundsAtTheLimitsOfInt32) {
    auto list = ZYRNullableStringList::getInstance();
    list->addThis(u"a").addThis(std::nullopt).addThis(u"c").addThis(u"d");
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t start;
        int32_t end;
        int32_t size;
    };
    // end - start overflows 32 bits, or reaches far beyond the list: the size hint is the clamped range.
    for (const auto& [start, end, size] :
         std::vector<Case>{{kMin, kMax, 4}, {1, kMax, 3}, {kMin, 2, 2}, {kMax, kMin, 0}, {kMax, kMax, 0}, {-1, 0, 0}}) {
        // Both bounds are brought into 0 to 4 before they are subtracted: the smallest and largest
        // int32 become 0 and 4, giving 4 items, while 1 and the largest give 4 - 1 = 3.
        auto part = list->slice(start, end);
        ASSERT_EQ(part->size(), size) << start << ".." << end;
        // A reservation based on the raw bounds would ask for about two billion places, so the
        // capacity must stay within the four items of the source.
        EXPECT_LE(part->array()->items().capacity(), 4u) << start << ".." << end;
    }
    auto tail = list->slice(1, kMax);
    EXPECT_FALSE(tail->item(0).has_value());
    EXPECT_EQ(tail->item(2), u"d");
    EXPECT_EQ(ZYRArrayList::sliceLength(4, kMin, kMax), 4);
    // A negative list length is treated as an empty list.
    EXPECT_EQ(ZYRArrayList::sliceLength(-5, 0, 3), 0);
}

TEST(ZYRTypedListsTest, SplitCases) {
    struct Case {
        std::u16string text;
        int32_t limit;
        std::vector<std::u16string> items;
    };
    const std::vector<Case> cases = {
        {u"a,b", 2147483647, {u"a", u"b"}},
        {u"a,,b", 2147483647, {u"a", u"", u"b"}},
        {u",a", 2147483647, {u"", u"a"}},
        {u"a,", 2147483647, {u"a"}},
        {u"", 2147483647, {}},
        {u"abc", 2147483647, {u"abc"}},
        {u"a,b,c", 0, {u"a,b,c"}},
        {u"a,b,c", -1, {u"a,b,c"}},
        {u"a,b,c", 1, {u"a", u"b,c"}},
    };
    // The limit counts the cuts, not the items: limit 1 turns "a,b,c" into "a" and "b,c", and 0 or
    // less leaves the text whole. Empty pieces are kept at the front and in the middle but dropped
    // at the end, and an empty text gives no items at all.
    for (const Case& c : cases) {
        auto list = c.limit == 2147483647 ? ZYRStringList::split(c.text, u",")
                                          : ZYRStringList::splitWithLimit(c.text, u",", c.limit);
        std::vector<std::u16string> items;
        // The marker makes an absent item differ from an empty one, which would otherwise compare
        // equal to an expected empty piece.
        for (int32_t i = 0; i < list->size(); ++i)
            items.push_back(list->item(i).value_or(u"<absent>"));
        EXPECT_EQ(items, c.items) << "limit " << c.limit << " case " << std::string(c.text.begin(), c.text.end());
    }
}

TEST(ZYRTypedListsTest, TextBuilderChaining) {
    auto builder = ZYRStringList::listWithCapacity(2);
    // addThis returns the list itself, which is what allows the chain to end in concat.
    EXPECT_EQ(builder->addThis(u"unexpected null value for '").addThis(u"NAME").concat(),
              u"unexpected null value for 'NAME");
    EXPECT_EQ(ZYRStringList::getInstance()->join(u","), u"");
    EXPECT_EQ(ZYRStringList::getInstance()->concat(), u"");
}

TEST(ZYRTypedListsTest, ObjectListAddAllKeepsNullMarkers) {
    auto source = ZYRStringList::getInstance();
    source->add(u"a");
    source->add(std::nullopt);
    auto objects = ZYRObjectList::getInstance();
    objects->addAll(*source);
    // Source and target are the same list, so the number of items to copy must be settled before
    // the first is added; following the growing size would never end. Two items become four.
    objects->addAll(*objects);  // appending itself doubles it
    ASSERT_EQ(objects->size(), 4);
    EXPECT_EQ(objects->item(1), nullptr);
    objects->addAllFromArray({nullptr, platform::box(u"b")});
    EXPECT_EQ(objects->toString(), u"[a, null, a, null, null, b]");
}

}  // namespace
}  // namespace objectlayer
