/*
 * Checks the plain C-style list, string and map and the URL functions built on them. The lists
 * hold bare object pointers and a cursor, the maps own their key and value strings, and the URL
 * functions split a text into a list and a map and join them again. Ownership runs through all of
 * it: the tests free what a call hands over, and the last one makes allocations fail one after
 * another to see that failed calls leave their outputs empty. Misuse is checked through return
 * values and, in places, through the count of assertion failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/PList.h"
#include "messaging/common/PMap.h"
#include "messaging/common/PString.h"
#include "messaging/common/UrlUtil.h"

namespace {

// Objects are small integers carried in the pointer.
ObjectPtr obj(intptr_t n) {
    // The number 0 becomes a null pointer, so a list that holds it also shows that a null object
    // is an element like the others.
    return reinterpret_cast<ObjectPtr>(n);
}
intptr_t num(ObjectPtr p) {
    return reinterpret_cast<intptr_t>(p);
}
// Compares instead of subtracting, because the difference of two intptr_t values need not fit into
// STINT32.
STINT32 byNumber(void*, ObjectPtr a, ObjectPtr b) {
    return num(a) < num(b) ? -1 : (num(a) > num(b) ? 1 : 0);
}

// Follows the next links directly and not through PListMove, so the list's cursor stays where the
// test left it.
std::vector<intptr_t> forward(PList& list) {
    std::vector<intptr_t> out;
    for (PListNode* n = list.head; n != nullptr; n = n->next)
        out.push_back(num(n->object));
    return out;
}

// Frees the nodes (the objects are numbers) at the end of a test.
struct OwnedList {
    OwnedList() { PListInit(&list); }
    ~OwnedList() {
        // PListRemove returns the object and releases the node, so the loop ends once head is
        // null.
        while (list.head != nullptr)
            PListRemove(&list, PL_FIRST);
    }
    PList list;
};

TEST(PListTest, InsertMoveAndRemoveKeepTheCursorRules) {
    OwnedList owned;
    PList& list = owned.list;
    EXPECT_EQ(1, PListIsOK(&list));
    ASSERT_EQ(0, PListInsert(&list, obj(2), PL_LAST));  // the first node becomes the cursor
    EXPECT_EQ(2, num(PListGet(&list, PL_CURRENT)));
    ASSERT_EQ(0, PListInsert(&list, obj(1), PL_FIRST));
    ASSERT_EQ(0, PListInsert(&list, obj(4), PL_LAST));
    EXPECT_EQ(2, num(PListGet(&list, PL_CURRENT)));  // later ones leave it
    // The cursor is on 2 in the list 1, 2, 4. PL_NEXT puts 3 right after it and PL_PREV puts 0
    // right before it, giving 1, 0, 2, 3, 4, and the cursor remains on 2.
    ASSERT_EQ(0, PListInsert(&list, obj(3), PL_NEXT));
    ASSERT_EQ(0, PListInsert(&list, obj(0), PL_PREV));
    EXPECT_EQ((std::vector<intptr_t>{1, 0, 2, 3, 4}), forward(list));
    EXPECT_EQ(5, PListLength(&list));
    EXPECT_EQ(1, PListIsOK(&list));

    // Three positions that the calls do not accept: inserting at the current node, removing the
    // next one, and the number 7. Each answers with its failure value and counts one assertion
    // failure, and the list is unchanged.
    uint64_t failures = assertionFailureCount();
    EXPECT_EQ(-1, PListInsert(&list, obj(9), PL_CURRENT));
    EXPECT_EQ(nullptr, PListRemove(&list, PL_NEXT));
    EXPECT_EQ(nullptr, PListGet(&list, 7));
    EXPECT_EQ(failures + 3, assertionFailureCount());

    // PListGet looks at a neighbour without moving, so both reads start from 2. PListMove does
    // shift the cursor.
    EXPECT_EQ(3, num(PListGet(&list, PL_NEXT)));
    EXPECT_EQ(0, num(PListGet(&list, PL_PREV)));
    EXPECT_EQ(4, num(PListMove(&list, PL_LAST)));
    EXPECT_EQ(nullptr, PListMove(&list, PL_NEXT));  // at the tail: null, the cursor stays
    EXPECT_EQ(4, num(PListGet(&list, PL_CURRENT)));

    // Removing the cursor when it is the tail moves it to the new tail.
    EXPECT_EQ(4, num(PListRemove(&list, PL_CURRENT)));
    EXPECT_EQ(3, num(PListGet(&list, PL_CURRENT)));
    EXPECT_EQ(3, num(list.tail->object));
    // Removing another node elsewhere keeps it; removing the head under the cursor moves it on.
    EXPECT_EQ(1, num(PListMove(&list, PL_FIRST)));
    EXPECT_EQ(1, num(PListRemove(&list, PL_FIRST)));
    EXPECT_EQ(0, num(PListGet(&list, PL_CURRENT)));
    EXPECT_EQ(0, num(PListMove(&list, PL_FIRST)));
    EXPECT_EQ(0, num(PListRemove(&list, PL_CURRENT)));  // moves to the following node
    EXPECT_EQ(2, num(PListGet(&list, PL_CURRENT)));
    EXPECT_EQ(1, PListIsOK(&list));

    // A broken list is told apart.
    PList bad{};
    // One node counted but no head or tail: count and links contradict each other, which PListIsOK
    // must notice.
    bad.count = 1;
    EXPECT_EQ(0, PListIsOK(&bad));
    EXPECT_EQ(0, PListIsOK(nullptr));
    EXPECT_EQ(-1, PListInit(nullptr));
}

TEST(PListTest, InsertSortPlacesEqualsAfterAndGreaterBefore) {
    // Mixed, falling and rising input, a longer mixed run and one with repeated numbers, each
    // built into a fresh list and compared with what std::sort makes of it.
    for (std::vector<intptr_t> order : {std::vector<intptr_t>{3, 1, 2},
                                        {5, 4, 3, 2, 1},
                                        {1, 2, 3, 4, 5, 6, 7},
                                        {4, 8, 1, 7, 3, 6, 2, 5, 9, 0},
                                        {2, 2, 1, 3, 2}}) {
        OwnedList owned;
        for (intptr_t n : order)
            ASSERT_EQ(0, PListInsertSort(&owned.list, obj(n), byNumber, nullptr));
        std::vector<intptr_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, forward(owned.list));
        EXPECT_EQ(1, PListIsOK(&owned.list));
    }
    // Equal objects: the new one goes right after the one found. Told apart here by a second field.
    struct Item {
        int key;
        char tag;
    };
    // The items live on the stack and are declared before the list, so they outlast it. OwnedList
    // releases the nodes only.
    Item a{1, 'a'}, b{2, 'b'}, c{2, 'c'}, d{3, 'd'};
    auto byKey = [](void*, ObjectPtr x, ObjectPtr y) -> STINT32 {
        return static_cast<Item*>(x)->key - static_cast<Item*>(y)->key;
    };
    OwnedList owned;
    // After a and d, b goes between them. Then c compares equal to b and must land right behind
    // it, which gives "abcd"; placed before its equal it would give "acbd".
    for (Item* item : {&a, &d, &b, &c})
        ASSERT_EQ(0, PListInsertSort(&owned.list, item, byKey, nullptr));
    std::string tags;
    for (PListNode* n = owned.list.head; n != nullptr; n = n->next)
        tags += static_cast<Item*>(n->object)->tag;
    EXPECT_EQ("abcd", tags);
    EXPECT_EQ(-1, PListInsertSort(&owned.list, &a, nullptr, nullptr));
}

TEST(PStringTest, FormatGrowsAndSubstringsAreNewTexts) {
    PSTRING s{};
    std::string text(300, 'q');
    // The text needs 301 bytes with its terminator, so a buffer of 256 is still too small.
    ASSERT_EQ(0, PStrFormat(&s, "%s", text.c_str()));
    EXPECT_EQ(512, s.size);  // 128, 256, 512
    EXPECT_EQ(text, PStrGetBuffer(&s));
    ASSERT_EQ(0, PStrFormat(&s, "%d-%s", 7, "x"));
    EXPECT_EQ(512, s.size);  // fits: the buffer is kept
    EXPECT_STREQ("7-x", PStrGetBuffer(&s));
    PStrFree(&s);
    EXPECT_EQ(0, s.size);
    EXPECT_TRUE(PStrIsEmpty(&s));

    // The requested size 2 is less than the text needs, so the size becomes 6: five characters and
    // the terminator.
    ASSERT_EQ(0, PStrInit(&s, "hello", 2));
    EXPECT_EQ(6, s.size);
    EXPECT_EQ(5, PStrGetLength(&s));
    struct Case {
        char op;
        STINT32 a, b;
        const char* want;  // null: no text
    };
    // Positions count from 0. A count past the end is cut to what is there, a start equal to the
    // length gives an empty text, and a start beyond it gives null.
    for (const Case& c : {Case{'M', 1, 3, "ell"}, Case{'M', 3, 10, "lo"}, Case{'M', 5, 1, ""}, Case{'M', 6, 1, nullptr},
                          Case{'L', 2, 0, "he"}, Case{'R', 2, 0, "lo"}, Case{'R', 9, 0, "hello"}}) {
        TCHAR* got = c.op == 'M' ? PStrMid(&s, c.a, c.b) : c.op == 'L' ? PStrLeft(&s, c.a) : PStrRight(&s, c.a);
        if (c.want == nullptr)
            EXPECT_EQ(nullptr, got);
        else
            EXPECT_STREQ(c.want, got) << c.op << c.a;
        // Each result is a buffer of its own that the caller frees. The null result needs no
        // branch, since free accepts null.
        std::free(got);
    }
    // The third argument is where the search starts: "ll" stands at 2, so a search from 3 no
    // longer finds it.
    EXPECT_EQ(2, PStrFind(&s, "ll", 0));
    EXPECT_EQ(-1, PStrFind(&s, "ll", 3));
    EXPECT_EQ(-1, PStrFind(&s, "h", 5));
    EXPECT_EQ(0, PStrCompare(&s, "hello"));
    EXPECT_LT(PStrCompare(&s, "world"), 0);

    // PStrDetach hands the buffer to the caller and leaves the string without one. PStrAttach
    // takes it back and works out the size from the text, so PStrFree below releases it and the
    // test must not free mine itself.
    TCHAR* mine = PStrDetach(&s);
    EXPECT_STREQ("hello", mine);
    EXPECT_EQ(nullptr, s.pszStr);
    ASSERT_EQ(0, PStrAttach(&s, mine));
    EXPECT_EQ(6, s.size);
    PStrFree(&s);

    // Without a text, size 4 still gives a buffer holding an empty text, while size 0 below gives
    // no buffer at all.
    ASSERT_EQ(0, PStrInit(&s, nullptr, 4));
    EXPECT_EQ(4, s.size);
    EXPECT_TRUE(PStrIsEmpty(&s));
    PStrFree(&s);
    ASSERT_EQ(0, PStrInit(&s, nullptr, 0));
    EXPECT_EQ(nullptr, s.pszStr);
    // A result of -1 could also mean "less than", so the assertion count is what tells the missing
    // text apart.
    uint64_t failures = assertionFailureCount();
    EXPECT_EQ(-1, PStrCompare(&s, "a"));  // no text
    EXPECT_GT(assertionFailureCount(), failures);
}

TEST(PMapTest, StringMapKeepsKeyOrderAndOwnsItsPairs) {
    PMap map{};
    ASSERT_EQ(0, PMapInit(&map, PStrPStrKeyCompare, nullptr, PStrPStrFreePair, nullptr));
    // The keys go in unsorted and one of them is empty. The map takes over each new key and value,
    // so the test keeps no pointer to them.
    for (const char* key : {"m", "c", "x", "a", ""})
        ASSERT_EQ(0, PStrPStrMapSetAt(&map, PStrNew(key), PStrNew((std::string("v") + key).c_str())));
    EXPECT_EQ(5, PMapLength(&map));

    // Setting a present key replaces the value; the key passed stays the caller's.
    PSTRING* probe = PStrNew("c");
    ASSERT_EQ(0, PStrPStrMapSetAt(&map, probe, PStrNew("new")));
    EXPECT_EQ(5, PMapLength(&map));
    PSTRING* found = PStrPStrMapLookup(&map, probe);
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("new", found->pszStr);
    // PStrPStrFreePair accepts null for either half, so it also serves to free a single string.
    PStrPStrFreePair(nullptr, probe, nullptr);
    PSTRING* missing = PStrNew("b");
    EXPECT_EQ(nullptr, PStrPStrMapLookup(&map, missing));
    PStrPStrFreePair(nullptr, missing, nullptr);

    std::vector<std::string> keys;
    PSTRING* key = nullptr;
    PSTRING* value = nullptr;
    // PM_FIRST sets the map's cursor and PM_NEXT steps it on. The key and value returned still
    // belong to the map, so the text is copied and nothing is freed here.
    for (STINT32 rc = PStrPStrMapGetItem(&map, PM_FIRST, &key, &value); rc == 0;
         rc = PStrPStrMapGetItem(&map, PM_NEXT, &key, &value))
        keys.push_back(key->pszStr);
    EXPECT_EQ((std::vector<std::string>{"", "a", "c", "m", "x"}), keys);
    EXPECT_EQ(kPMapNoPair, PStrPStrMapGetItem(&map, PM_NEXT, &key, &value));

    // Removing the pair at the cursor hands its value over.
    ASSERT_EQ(0, PStrPStrMapGetItem(&map, PM_FIRST, &key, &value));
    auto* taken = static_cast<PSTRING*>(PMapRemoveCurrent(&map));
    EXPECT_STREQ("v", taken->pszStr);
    PStrPStrFreePair(nullptr, nullptr, taken);
    EXPECT_EQ(4, PMapLength(&map));
    ASSERT_EQ(0, PStrPStrMapRemoveAll(&map));  // the rest is released (ASan would report a leak)
    EXPECT_EQ(0, PMapLength(&map));
    // A map cannot work without a compare function, so PMapInit refuses it with -1.
    EXPECT_EQ(-1, PMapInit(&map, nullptr, nullptr, PStrPStrFreePair, nullptr));
    EXPECT_EQ(-1, PMapLength(nullptr));
}

TEST(PUtilTest, UrlParseAndBuildOverThePlainStructures) {
    TCHAR* schema = nullptr;
    PList path{};
    PMap args{};
    // Host and port together become the first path element. The second y replaces the first, so
    // three arguments in the text leave two pairs.
    ASSERT_EQ(0, PParseHTTPUrl("tm://host:80/a/b?y=2&x=1&y=3", &schema, &path, &args));
    EXPECT_STREQ("tm", schema);
    std::vector<std::string> elements;
    for (PListNode* n = path.head; n != nullptr; n = n->next)
        elements.push_back(static_cast<TCHAR*>(n->object));
    EXPECT_EQ((std::vector<std::string>{"host:80", "a", "b"}), elements);
    EXPECT_EQ(2, PMapLength(&args));

    PSTRING url{};
    ASSERT_EQ(0, PMakeURLWithPStrPStrMap(schema, &path, &args, &url));
    EXPECT_STREQ("tm://host:80/a/b?x=1&y=3", url.pszStr);                            // the later y, keys in order
    EXPECT_EQ(static_cast<TCHAR*>(path.tail->object), PListGet(&path, PL_CURRENT));  // cursors on the last ones
    // The parsed pieces belong to the caller and are released in three ways: free for the schema,
    // FreeDataInList for the path texts with their nodes, and PStrPStrMapRemoveAll for the
    // arguments.
    PStrFree(&url);
    std::free(schema);
    FreeDataInList(&path);
    PStrPStrMapRemoveAll(&args);

    // Without "://": -9, no schema, empty outputs.
    schema = nullptr;
    EXPECT_EQ(kPUtilNotFound, PParseHTTPUrl("tm:/host", &schema, &path, &args));
    EXPECT_EQ(nullptr, schema);
    EXPECT_EQ(0, PListLength(&path));
    EXPECT_EQ(0, PMapLength(&args));

    PList empty{};
    PMap none{};
    ASSERT_EQ(0, PMapInit(&none, PStrPStrKeyCompare, nullptr, PStrPStrFreePair, nullptr));
    // With no path and no arguments the result stops after "://": neither a slash nor a question
    // mark is added.
    ASSERT_EQ(0, PMakeURLWithPStrPStrMap("tm", &empty, &none, &url));
    EXPECT_STREQ("tm://", url.pszStr);
    PStrFree(&url);

    PList parts{};
    // Two separators in a row enclose an empty piece, which is kept. An empty separator, tried
    // last, is refused as a bad argument.
    ASSERT_EQ(0, PSplitString("a//b", "/", &parts));
    std::vector<std::string> pieces;
    for (PListNode* n = parts.head; n != nullptr; n = n->next)
        pieces.push_back(static_cast<TCHAR*>(n->object));
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), pieces);
    FreeDataInList(&parts);
    EXPECT_EQ(0, PListLength(&parts));
    EXPECT_EQ(kPUtilBadArgument, PSplitString("a", "", &parts));
}

// Fails the 1st, 2nd, 3rd... allocation in turn until the call gets through: every failure answers -2 and leaves
// nothing behind (outputs empty; LeakSanitizer checks that the pieces made so far were freed).
TEST(PUtilTest, RunningOutOfMemoryAtEachStepReleasesWhatWasBuilt) {
    // An ASSERT that fails returns from the test at once. The destructor then still switches the
    // failing allocations off, so later tests are not hit by them.
    struct Guard {
        ~Guard() { FailAllocationsAfter(kNeverFail); }
    } guard;
    int failedSteps = 0;
    // With successes = 0 the first allocation fails, with 1 the second, and so on. The loop has no
    // end condition of its own: it leaves on the first complete success, and the limit of 100
    // stops it if that never comes.
    for (ETINT32 successes = 0;; ++successes) {
        TCHAR* schema = nullptr;
        PList path{};
        PMap args{};
        // Failing is switched on just around the call under test, so allocations made by the
        // checks are not affected.
        FailAllocationsAfter(successes);
        STINT32 rc = PParseHTTPUrl("tm://h:1/a/b?x=1&y=2", &schema, &path, &args);
        FailAllocationsAfter(kNeverFail);
        if (rc == kPUtilSuccess) {
            EXPECT_EQ(3, PListLength(&path));
            EXPECT_EQ(2, PMapLength(&args));
            std::free(schema);
            FreeDataInList(&path);
            PStrPStrMapRemoveAll(&args);
            break;
        }
        ++failedSteps;
        EXPECT_EQ(kPUtilNoMemory, rc) << successes;
        EXPECT_EQ(nullptr, schema);
        EXPECT_EQ(0, PListLength(&path));
        EXPECT_EQ(0, PMapLength(&args));
        ASSERT_LT(successes, 100);
    }
    EXPECT_GE(failedSteps, 10);  // schema, 3 path pieces with their nodes, 2 pairs of keys, values and entries

    for (ETINT32 successes = 0;; ++successes) {
        PList parts{};
        FailAllocationsAfter(successes);
        STINT32 rc = PSplitString("a/b/c", "/", &parts);
        FailAllocationsAfter(kNeverFail);
        if (rc == kPUtilSuccess) {
            EXPECT_EQ(3, PListLength(&parts));
            FreeDataInList(&parts);
            break;
        }
        EXPECT_EQ(kPUtilNoMemory, rc);
        EXPECT_EQ(0, PListLength(&parts));
    }

    PSTRING s{};
    // Even the first allocation fails now, so the string never gets a buffer: its size stays 0 and
    // there is nothing to free.
    FailAllocationsAfter(0);
    EXPECT_EQ(-2, PStrFormat(&s, "%d", 1));
    EXPECT_EQ(0, s.size);
    EXPECT_EQ(-2, PStrInit(&s, "abc", 0));
    EXPECT_EQ(0, s.size);
    FailAllocationsAfter(kNeverFail);
}

}  // namespace
