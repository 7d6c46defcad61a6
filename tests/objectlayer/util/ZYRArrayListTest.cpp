/*
 * Exercises the list from construction through growth, search, indexed change, slicing, reversal
 * and iteration. Contents are often checked through toString, because one comparison then covers
 * items, order and null slots together. Absent items recur across the cases: they go in as null
 * pointers, sit in the backing array as a marker object, and come back as null pointers from
 * objectAtIndex. Each test builds its own lists, so no state passes from one to the next.
 */
#include "objectlayer/util/ZYRArrayList.h"

#include <gtest/gtest.h>

#include "platform/core/Exception.h"

namespace objectlayer {
namespace {

using platform::box;
using platform::ObjectPtr;

// An object without value equality: equals only itself.
struct Plain : platform::Object {
    std::u16string description() const override { return u"plain"; }
};

// Items go in one by one through addObject, so a nullptr between the braces takes the same path as
// a caller adding an absent item.
std::shared_ptr<ZYRArrayList> listOf(std::initializer_list<ObjectPtr> items) {
    auto list = ZYRArrayList::getInstance();
    for (const auto& item : items)
        list->addObject(item);
    return list;
}

// Fails in two ways: a call that returns reaches ADD_FAILURE, and a platform::Exception of another
// name fails the comparison. An exception outside that class tree is not caught here and leaves
// the calling test.
void expectRange(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), u"RangeException");
    }
}

TEST(ZYRArrayListTest, NewListIsEmpty) {
    ZYRArrayList list;
    EXPECT_EQ(list.length(), 0);
    EXPECT_EQ(list.toString(), u"[]");
    EXPECT_EQ(list.indexOfObject(box(1)), -1);
    EXPECT_EQ(list.indexOfObject(nullptr), -1);
}

TEST(ZYRArrayListTest, AbsentItemsAreStoredAsTheNullMarker) {
    auto list = listOf({box(1), nullptr, box(u"a")});
    EXPECT_EQ(list->length(), 3);
    // The accessor turns the marker back into a null pointer, whereas the loop below and the raw
    // backing array hand out the marker itself.
    EXPECT_EQ(list->objectAtIndex(1), nullptr);
    EXPECT_EQ(list->indexOfObject(nullptr), 1);
    EXPECT_EQ(list->toString(), u"[1, null, a]");
    EXPECT_EQ(list->description(), u"[1, null, a]");

    std::vector<ObjectPtr> walked;
    for (const ObjectPtr& item : *list)
        walked.push_back(item);
    // Must be an ASSERT: walked[1] is read next without a bounds check.
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_TRUE(platform::NullBox::isNull(walked[1]));
    EXPECT_TRUE(platform::NullBox::isNull(list->array()->items()[1]));
}

TEST(ZYRArrayListTest, SearchUsesValueEqualityOfBoxesAndIdentityOfOtherObjects) {
    auto plain = std::make_shared<Plain>();
    auto list = listOf({box(u"text"), box(2), plain});
    EXPECT_TRUE(list->containsObject(box(u"text")));  // equal, not the same object
    // The stored item is box(2), so numeric boxes compare by value across integer and floating
    // point.
    EXPECT_TRUE(list->containsObject(box(2.0)));
    EXPECT_TRUE(list->containsObject(plain));
    EXPECT_FALSE(list->containsObject(std::make_shared<Plain>()));
    // Searching for the marker finds nothing here because no absent item was added.
    EXPECT_FALSE(list->containsObject(platform::NullBox::null()));
}

TEST(ZYRArrayListTest, RemoveObjectRemovesOnlyTheFirstOccurrence) {
    auto list = listOf({box(u"x"), nullptr, box(u"x"), nullptr});
    EXPECT_TRUE(list->removeObject(box(u"x")));
    EXPECT_EQ(list->toString(), u"[null, x, null]");
    EXPECT_FALSE(list->removeObject(box(u"y")));
    EXPECT_EQ(list->length(), 3);
    // A null argument matches the stored marker. From [null, x, null] the one at index 0 goes and
    // the last stays.
    EXPECT_TRUE(list->removeObject(nullptr));
    EXPECT_EQ(list->toString(), u"[x, null]");
}

TEST(ZYRArrayListTest, IndexedChangesCheckTheirBounds) {
    auto list = listOf({box(u"a"), box(u"b")});
    list->insertObjectAt(box(u"c"), 2);  // index == length appends
    // Inserting at 0 shifts the rest: [a, b, c] becomes [null, a, b, c].
    list->insertObjectAt(nullptr, 0);
    EXPECT_EQ(list->toString(), u"[null, a, b, c]");
    list->setObjectAt(box(u"z"), 0);
    // Index 0 was overwritten in place, giving [z, a, b, c], so index 1 is now a.
    list->removeObjectAt(1);
    EXPECT_EQ(list->toString(), u"[z, b, c]");

    // The length is 3 here. Insertion accepts 0 to 3, since the length itself means append, while
    // reading, setting and removing accept 0 to 2. The upper values tried are therefore the first
    // ones out of range.
    expectRange([&] { list->insertObjectAt(box(u"q"), 4); });
    expectRange([&] { list->insertObjectAt(box(u"q"), -1); });
    expectRange([&] { list->objectAtIndex(3); });
    expectRange([&] { list->getObject(-1); });
    expectRange([&] { list->setObjectAt(box(u"q"), 3); });
    expectRange([&] { list->removeObjectAt(3); });
    // A refused call must leave the list as it was, with no partial insert or removal.
    EXPECT_EQ(list->toString(), u"[z, b, c]");
}

TEST(ZYRArrayListTest, AddSliceClampsItsBounds) {
    auto source = listOf({box(0), box(1), nullptr, box(3), box(4)});
    struct Case {
        int32_t start, end;
        std::u16string result;
    };
    // The end is exclusive and both bounds are clamped to 0..5 for this source. {3, 10} becomes
    // 3..5 and yields items 3 and 4; {-3, 2} becomes 0..2. A start at or after the end yields
    // nothing. The int32_t limits are included because subtracting such raw bounds can overflow,
    // as in 1 minus the minimum.
    const Case cases[] = {
        {3, 10, u"[3, 4]"},           {7, 9, u"[]"},      {2, 2, u"[]"},   {4, 1, u"[]"},
        {1, 3, u"[1, null]"},         {-3, 2, u"[0, 1]"}, {-5, -1, u"[]"}, {0, 2147483647, u"[0, 1, null, 3, 4]"},
        {-2147483647 - 1, 1, u"[0]"},
    };
    for (const auto& c : cases) {
        ZYRArrayList target;
        target.addSlice(*source, c.start, c.end);
        EXPECT_EQ(target.toString(), c.result) << c.start << ".." << c.end;
    }
    // A slice of the list into itself copies the range as it stood.
    source->addSlice(*source, 0, 100);
    // The end of 100 clamps to the five items present at the call, so five are appended to five.
    EXPECT_EQ(source->length(), 10);
}

TEST(ZYRArrayListTest, AddSliceAppendsThroughTheReceiversAddObject) {
    // Counts calls to the overridden addObject, which shows that addSlice appends by virtual call.
    // A subclass that hooks addObject therefore sees each copied item, the absent one included.
    struct Counting : ZYRArrayList {
        int adds = 0;
        void addObject(ObjectPtr object) override {
            ++adds;
            ZYRArrayList::addObject(std::move(object));
        }
    };
    auto source = listOf({box(1), nullptr, box(3)});
    Counting target;
    target.addSlice(*source, 0, 3);
    EXPECT_EQ(target.adds, 3);
    EXPECT_EQ(target.objectAtIndex(1), nullptr);
}

TEST(ZYRArrayListTest, ReverseMakesANewBackingArray) {
    auto list = listOf({box(u"a"), box(u"b"), box(u"c")});
    // Holds the old backing array across the call. reverse must build a new one, so that whoever
    // already has the old array still sees a first.
    auto before = list->array();
    list->reverse();
    EXPECT_EQ(list->toString(), u"[c, b, a]");
    EXPECT_EQ(before->items().front()->description(), u"a");
    ZYRArrayList empty;
    empty.reverse();
    EXPECT_EQ(empty.length(), 0);
}

TEST(ZYRArrayListTest, SetArraySharesTheCallersArray) {
    auto array = std::make_shared<platform::ArrayBox>();
    ZYRArrayList list;
    // The list takes the same array, not a copy. Changes therefore show in both directions: the
    // later push_back appears in the list, and clear empties the caller's array.
    list.setArray(array);
    array->push_back(box(u"seen"));
    EXPECT_EQ(list.length(), 1);
    EXPECT_EQ(list.toString(), u"[seen]");
    list.clear();
    EXPECT_EQ(array->size(), 0u);
}

TEST(ZYRArrayListTest, WalkingWhileChangingNeverReadsPastTheEnd) {
    auto list = listOf({box(1), box(2), box(3), box(4)});
    int steps = 0;
    for (const ObjectPtr& item : *list) {
        (void)item;
        ++steps;
        // The guard is needed because removeObjectAt(0) on an empty list raises a RangeException.
        if (list->length() > 0)
            list->removeObjectAt(0);
    }
    // Only the upper bound is promised. The list shrinks under the loop, so fewer than four steps
    // are expected, and how many is left open.
    EXPECT_LE(steps, 4);
}

TEST(ZYRArrayListTest, NegativeCapacityIsAnEmptyList) {
    // A negative capacity is neither an error nor a huge reservation, and the list can still grow.
    auto list = ZYRArrayList::listWithCapacity(-5);
    EXPECT_EQ(list->length(), 0);
    list->addObject(box(1));
    EXPECT_EQ(list->length(), 1);
}

}  // namespace
}  // namespace objectlayer
