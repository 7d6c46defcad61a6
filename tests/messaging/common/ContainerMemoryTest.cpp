#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/ECArray.h"
#include "messaging/common/ECDoubleList.h"
#include "messaging/common/ECList.h"
#include "messaging/common/ECMap.h"
#include "messaging/common/ECString.h"
#include "messaging/common/Stream.h"

namespace {

// Switches the allocator's fault off again however the test ends.
struct FaultScope {
    explicit FaultScope(ETINT32 successes) { FailAllocationsAfter(successes); }
    ~FaultScope() { FailAllocationsAfter(kNeverFail); }
};

template <typename List>
std::vector<int> contents(List& list) {
    std::vector<int> out;
    for (int* p = list.GetFirst(); p != nullptr; p = list.GetNext())
        out.push_back(*p);
    return out;
}

TEST(ContainerMemoryTest, ListInsertionsGiveMinus500AndLeaveTheListAsItWas) {
    ECList<int> list;
    ASSERT_EQ(0, list.AddLast(1));
    ASSERT_EQ(0, list.AddLast(2));
    list.GetFirst();  // cursor on 1
    ECDoubleList<int> doubled;
    ASSERT_EQ(0, doubled.AddLast(1));
    ASSERT_EQ(0, doubled.AddLast(2));
    doubled.GetFirst();
    uint64_t failures = assertionFailureCount();
    {
        FaultScope fault(0);
        EXPECT_EQ(ERR_OutOfMemory, list.AddFirst(0));
        EXPECT_EQ(ERR_OutOfMemory, list.AddLast(3));
        EXPECT_EQ(ERR_OutOfMemory, list.InsertAfter(9));
        EXPECT_EQ(1, *list.GetCur());  // the cursor did not move
        EXPECT_EQ(ERR_OutOfMemory, doubled.AddLast(3));
        EXPECT_EQ(ERR_OutOfMemory, doubled.InsertBefore(0));
        EXPECT_EQ(ERR_OutOfMemory, doubled.InsertAfter(9));
        EXPECT_EQ(ERR_OutOfMemory, doubled.InsertAt(1, 5));
        EXPECT_EQ(1, *doubled.GetCur());
    }
    EXPECT_EQ(failures + 7, assertionFailureCount());
    EXPECT_EQ((std::vector<int>{1, 2}), contents(list));
    EXPECT_EQ((std::vector<int>{1, 2}), contents(doubled));

    // With memory back, the same calls work and place as before.
    list.GetFirst();
    ASSERT_EQ(0, list.InsertAfter(9));
    EXPECT_EQ(9, *list.GetCur());
    EXPECT_EQ((std::vector<int>{1, 9, 2}), contents(list));
    doubled.GetFirst();
    ASSERT_EQ(0, doubled.InsertAfter(9));
    ASSERT_EQ(0, doubled.InsertAt(0, 0));
    EXPECT_EQ(9, *doubled.GetCur());
    EXPECT_EQ((std::vector<int>{0, 1, 9, 2}), contents(doubled));
}

TEST(ContainerMemoryTest, ListCopyStopsWhereMemoryRunsOut) {
    ECList<int> source;
    for (int i : {1, 2, 3})
        ASSERT_EQ(0, source.AddLast(i));
    source.GetFirst();
    source.GetNext();  // cursor on 2
    uint64_t failures = assertionFailureCount();
    for (ETINT32 successes : {0, 1, 2}) {
        ECList<int> copy;
        ASSERT_EQ(0, copy.AddLast(9));
        {
            FaultScope fault(successes);
            copy = source;
        }
        std::vector<int> want(source.begin(), std::next(source.begin(), successes));
        EXPECT_EQ(want, contents(copy)) << successes;
        copy = source;  // with memory back: whole, cursor on the copy of 2
        EXPECT_EQ(2, *copy.GetCur());
    }
    EXPECT_EQ(failures + 3, assertionFailureCount());
    FaultScope fault(1);
    ECList<int> partial(source);
    EXPECT_EQ(nullptr, partial.GetCur());  // the cursor's element was not reached
    EXPECT_EQ(1, partial.GetLength());
}

TEST(ContainerMemoryTest, MapAndArrayGiveMinus500AndStayConsistent) {
    ECMap<ECString, int> map;
    const ECString a("a"), b("b");
    ASSERT_EQ(0, map.Put(b, 2));
    int* stored = nullptr;
    int sentinel = 0;
    {
        FaultScope fault(0);
        stored = &sentinel;
        EXPECT_EQ(ERR_OutOfMemory, map.Put(a, 1, &stored));
        EXPECT_EQ(&sentinel, stored);
        EXPECT_EQ(0, map.Put(b, 3, &stored));  // replacing a value needs no memory
        EXPECT_EQ(3, *stored);
    }
    EXPECT_EQ(1, map.GetLength());
    EXPECT_EQ(nullptr, map.Get("a"));
    ECMap<ECString, int> copy;
    {
        FaultScope fault(0);
        copy = map;  // stops at the first entry
    }
    EXPECT_EQ(0, copy.GetLength());
    copy = map;
    ASSERT_EQ(1, copy.GetLength());
    EXPECT_EQ(3, *copy.Get(b));

    ECArray<int> array;
    ASSERT_EQ(0, array.Add(7));
    {
        FaultScope fault(0);
        EXPECT_EQ(ERR_OutOfMemory, array.SetLength(5, false));
        EXPECT_EQ(ERR_OutOfMemory, array.Add(8));
        const int more[] = {1, 2};
        EXPECT_EQ(ERR_OutOfMemory, array.InsertAt(0, more, 2));
        // Access past the end with no memory to grow: a scratch element, never a write past the storage.
        array[40] = 5;
        EXPECT_EQ(0, array.GetAt(41));
    }
    ASSERT_EQ(1, array.GetLength());
    EXPECT_EQ(7, array[0]);

    // A text read from a stream whose buffer cannot be had: -500 and nothing read.
    ECMemoryFile stream;
    ASSERT_EQ(3, stream.Write("abc", 3));
    ECString text("old");
    {
        FaultScope fault(0);
        EXPECT_EQ(ERR_OutOfMemory, stream.Read(3, text));
    }
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(3, stream.Read(3, text));
    EXPECT_EQ("abc", text.str());
}

TEST(ContainerMemoryTest, ElementCopyAndIndexedAccess) {
    const int source[] = {1, 2, 3, 4};
    int destination[4] = {9, 9, 9, 9};
    EXPECT_EQ(0, ECArray<int>::SetAt(destination, 1, source, 2, 2));
    EXPECT_EQ((std::vector<int>{9, 3, 4, 9}), std::vector<int>(destination, destination + 4));
    EXPECT_EQ(0, ECArray<int>::SetAt(destination, 0, source, 0, 0));  // a count below 1 copies nothing
    EXPECT_EQ(9, destination[0]);

    ECDoubleList<int> list;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(0, list.AddLast(i * 10));
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(nullptr, list.GetAt(i));
        EXPECT_EQ(i * 10, *list.GetAt(i)) << i;  // from the head for the first half, from the tail after
    }
    EXPECT_EQ(nullptr, list.GetAt(5));
    EXPECT_EQ(nullptr, list.GetAt(-1));
    EXPECT_EQ(nullptr, list.GetCur());  // indexed access leaves the cursor alone
}

}  // namespace
