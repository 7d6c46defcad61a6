#include "messaging/common/UrlUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/common/ECArray.h"
#include "messaging/common/SplitJoin.h"

namespace {

using Parts = std::vector<std::string>;

TEST(UrlUtilTest, ParseAndBuildRoundTrip) {
    std::string scheme;
    Parts path;
    PStrPStrMap args;
    ASSERT_EQ(0, PParseHTTPUrl("tm://host:80/a/b?y=2&x=1&y=3", &scheme, &path, &args));
    EXPECT_EQ("tm", scheme);
    EXPECT_EQ((Parts{"host:80", "a", "b"}), path);
    EXPECT_EQ((PStrPStrMap{{"x", "1"}, {"y", "3"}}), args);  // the later y wins
    std::string url;
    ASSERT_EQ(0, PMakeURLWithPStrPStrMap(scheme.c_str(), path, args, &url));
    EXPECT_EQ("tm://host:80/a/b?x=1&y=3", url);

    ASSERT_EQ(0, PMakeURLWithPStrPStrMap("tm", {"h", "p"}, {{"b", "2"}, {"a", "1"}}, &url));
    EXPECT_EQ("tm://h/p?a=1&b=2", url);
    ASSERT_EQ(0, PMakeURLWithPStrPStrMap("tm", {}, {}, &url));
    EXPECT_EQ("tm://", url);

    scheme = "old";
    path = {"x"};
    EXPECT_EQ(kPUtilNotFound, PParseHTTPUrl("tm:/host/a?x=1", &scheme, &path, &args));
    EXPECT_TRUE(scheme.empty());
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(args.empty());
    EXPECT_EQ(kPUtilBadArgument, PParseHTTPUrl(nullptr, &scheme, &path, &args));
}

TEST(UrlUtilTest, PairsWithoutEqualsAreSkipped) {
    std::string scheme;
    Parts path;
    PStrPStrMap args;
    uint64_t before = assertionFailureCount();
    ASSERT_EQ(0, PParseHTTPUrl("tm://h?a=1&flag&b=&", &scheme, &path, &args));
    EXPECT_EQ((PStrPStrMap{{"a", "1"}, {"b", ""}}), args);
    EXPECT_EQ(before + 2, assertionFailureCount());
}

TEST(UrlUtilTest, SplitAndEscape) {
    Parts parts;
    ASSERT_EQ(0, PSplitString("a//b", "/", &parts));
    EXPECT_EQ((Parts{"a", "", "b"}), parts);
    ASSERT_EQ(0, PSplitString("a/", "/", &parts));
    EXPECT_EQ((Parts{"a", ""}), parts);
    ASSERT_EQ(0, PSplitString("a::b", "::", &parts));
    EXPECT_EQ((Parts{"a", "b"}), parts);
    EXPECT_EQ(kPUtilBadArgument, PSplitString("a", "", &parts));
    EXPECT_EQ("aZ09*+-./=_%20%26%3F%C3%A9", UrlEscape("aZ09*+-./=_ &?\xC3\xA9"));
}

TEST(SplitJoinTest, SplitAndJoinStrings) {
    ECList<ECString> list;
    ASSERT_EQ(0, SplitString(ECString("a,,b,"), ",", list));
    ASSERT_EQ(4, list.GetLength());
    std::vector<std::string> seen;
    for (ECString* s = list.GetFirst(); s != nullptr; s = list.GetNext())
        seen.push_back(s->str());
    EXPECT_EQ((Parts{"a", "", "b", ""}), seen);
    ECString joined("old");
    ASSERT_EQ(0, JoinStrings(list, "--", joined));
    EXPECT_STREQ("a----b--", joined.GetString());

    ECList<ECString> none;
    SplitString(ECString(""), ",", none);
    EXPECT_EQ(0, none.GetLength());
    JoinStrings(none, ",", joined);
    EXPECT_STREQ("", joined.GetString());

    ECList<ECString> words;
    SplitString(ECString("a b\tc"), nullptr, words);
    EXPECT_EQ(3, words.GetLength());
    EXPECT_STREQ("c", words.GetLast()->GetString());
}

TEST(ContainerTest, ArrayGrowthAndInsertion) {
    ECArray<long> a;
    for (long i = 0; i < 5; ++i)
        a.Add(i);
    EXPECT_EQ(5, a.GetLength());
    ECArray<unsigned char> bytes(3, reinterpret_cast<const unsigned char*>("abc"));
    const unsigned char two[2] = {'x', 'y'};
    ASSERT_EQ(0, bytes.InsertAt(5, two, 2));
    ASSERT_EQ(7, bytes.GetLength());
    EXPECT_EQ(0, bytes[3]);
    EXPECT_EQ(0, bytes[4]);
    EXPECT_EQ('x', bytes[5]);
    ECArray<unsigned char> prefix(2, reinterpret_cast<const unsigned char*>("ab"));
    EXPECT_FALSE(prefix == bytes);
    ECArray<unsigned char> copy = bytes;
    EXPECT_TRUE(copy == bytes);
    ASSERT_EQ(0, bytes.InsertAt(1, static_cast<unsigned char>('-'), 2));
    EXPECT_EQ('-', bytes[1]);
    EXPECT_EQ('b', bytes[3]);
    bytes[20] = 'z';  // access past the end extends
    EXPECT_EQ(21, bytes.GetLength());
    EXPECT_EQ(0, bytes.RemoveAll());
    EXPECT_EQ(nullptr, bytes.GetRawBufferPtr());
}

}  // namespace

#include "messaging/common/ECMap.h"
#include "messaging/common/ECString.h"

namespace {

TEST(ContainerTest, MapKeepsKeyOrderAndStableValues) {
    ECMap<ECString, int*> map;
    int a = 1, b = 2, c = 3;
    map.Put(ECString("b"), &b);
    int** stored = nullptr;
    map.Put(ECString("a"), &a, &stored);
    map.Put(ECString("c"), &c);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(&a, *stored);
    map.Put(ECString("b"), &c);  // replaces
    EXPECT_EQ(3, map.GetLength());
    EXPECT_EQ(&c, *map.Get(ECString("b")));
    EXPECT_EQ(nullptr, map.Get(ECString("z")));
    EXPECT_EQ(&a, *stored);  // still valid after later inserts
    std::string order;
    for (const ECString* key = map.GetFirstKey(); key; key = map.GetNextKey())
        order += key->str();
    EXPECT_EQ("abc", order);
    ECArray<ECString> keys;
    keys.Add(ECString("x"));
    map.GetKeyArray(keys, true);
    ASSERT_EQ(4, keys.GetLength());
    EXPECT_STREQ("c", keys[3].GetString());
    ECMap<ECString, int*> copy = map;
    map.Remove(ECString("a"));
    map.Remove(ECString("none"));
    EXPECT_EQ(2, map.GetLength());
    EXPECT_EQ(3, copy.GetLength());
    ECMap<long, long> empty;
    ECArray<long> kept;
    kept.Add(9);
    empty.GetKeyArray(kept, false);
    EXPECT_EQ(1, kept.GetLength());
}

}  // namespace

#include "messaging/common/ECDoubleList.h"

namespace {

struct Tagged {
    int key = 0;
    char tag = ' ';
    bool operator<(const Tagged& other) const { return key < other.key; }
};

std::string order(ECDoubleList<Tagged>& list) {
    std::string out;
    for (const Tagged& t : list)
        out += std::to_string(t.key) + t.tag;
    return out;
}

TEST(ContainerTest, DoubleListSortPlacesEqualsBeforeUnlessAppended) {
    struct Case {
        std::vector<Tagged> in;
        const char* sorted;
    } cases[] = {
        {{{3, ' '}, {1, ' '}, {2, ' '}}, "1 2 3 "},
        {{{2, 'a'}, {3, ' '}, {2, 'b'}}, "2b2a3 "},
        {{{2, 'a'}, {2, 'b'}, {3, ' '}}, "2a2b3 "},
        {{{5, ' '}}, "5 "},
    };
    for (const Case& c : cases) {
        ECDoubleList<Tagged> list;
        for (const Tagged& t : c.in)
            list.AddLast(t);
        list.Sort();
        EXPECT_EQ(c.sorted, order(list));
    }
}

TEST(ContainerTest, DoubleListCursor) {
    ECDoubleList<int> list;
    EXPECT_EQ(ERR_NoCurrent, list.RemoveCur());
    list.AddLast(1);
    list.AddLast(3);
    list.GetFirst();
    list.InsertAfter(2);  // cursor on 2
    EXPECT_EQ(2, *list.GetCur());
    list.InsertAt(0, 0);
    EXPECT_EQ(2, *list.GetCur());
    EXPECT_EQ(4, list.GetLength());
    EXPECT_EQ(0, *list[0]);
    EXPECT_EQ(nullptr, list[4]);
    EXPECT_EQ(0, list.RemoveCur());
    EXPECT_EQ(3, *list.GetCur());
    list.RemoveAt(2);  // the cursor's element
    EXPECT_EQ(nullptr, list.GetCur());
    EXPECT_EQ(1, *list.GetLast());
}

}  // namespace
