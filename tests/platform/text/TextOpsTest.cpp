/*
 * Pins the results of the text helpers on UTF-16 strings: case mapping, comparison, trimming,
 * hashing, splitting and replacing. Expected values are written out, with the edge cases of empty
 * strings and of characters outside ASCII among them.
 */
#include <gtest/gtest.h>

#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace platform {
namespace {

TEST(TextOps, CaseMapping) {
    EXPECT_EQ(toUpper(u"ma\u00F1ana"), u"MA\u00D1ANA");
    EXPECT_EQ(toLower(u"\u00C1RBOL \u00D1"), u"\u00E1rbol \u00F1");
    EXPECT_EQ(toUpper(u"stra\u00DFe"), u"STRASSE");  // full mapping changes the length
    EXPECT_EQ(toUpper(u"i"), u"I");
    EXPECT_EQ(toUpper(u"i", "tr"), u"\u0130");  // locale rules apply when asked for
    EXPECT_EQ(toUpper(u""), u"");
    EXPECT_EQ(toUpper(u"\U0001044F"), u"\U00010427");  // outside the BMP
}

TEST(TextOps, Comparisons) {
    EXPECT_EQ(compareIgnoringCase(u"Stra\u00DFe", u"STRASSE"), 0);
    EXPECT_TRUE(equalsIgnoringCase(u"\u00F1and\u00FA", u"\u00D1AND\u00DA"));
    EXPECT_LT(compareIgnoringCase(u"a", u"B"), 0);
    EXPECT_GT(compareIgnoringCase(u"b", u"A"), 0);
    EXPECT_EQ(compareCodeUnits(u"B", u"a"), -1);  // plain code units: upper case first
    EXPECT_EQ(compareCodeUnits(u"ab", u"a"), 1);
    EXPECT_EQ(compareCodeUnits(u"a", u"a"), 0);
}

TEST(TextOps, TrimRemovesWhiteSpaceAndLineEnds) {
    EXPECT_EQ(trim(u" \t\r\n a b \u00A0\u2028\v\f"), u"a b");
    EXPECT_EQ(trim(u" \n "), u"");
    EXPECT_EQ(trim(u"x"), u"x");
}

TEST(TextOps, HashIsFnv1aOverCodeUnits) {
    // Pinned values: stored hashes are compared across runs and releases.
    EXPECT_EQ(hash32(u""), 2166136261u);
    // Each code unit enters the hash as two bytes, low byte first. For "a", 0x61 takes 2166136261
    // to 3826002220 and the zero byte then gives 723832900.
    EXPECT_EQ(hash32(u"a"), 723832900u);
    EXPECT_EQ(hash32(u"abc"), 2921240957u);
    EXPECT_EQ(hash32(u"\u00F1"), 2316255828u);
}

TEST(TextOps, SplitJoinReplace) {
    auto parts = split(u"a,,b", u",");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1], u"");
    EXPECT_EQ(join(parts, u"; "), u"a; ; b");
    EXPECT_EQ(join({}, u","), u"");
    EXPECT_EQ(split(u"abc", u"").size(), 1u);
    // Matches are taken from the left and do not overlap: the first two letters become b and the
    // third is left over.
    EXPECT_EQ(replaceAll(u"aaa", u"aa", u"b"), u"ba");
    EXPECT_EQ(replaceAll(u"abc", u"", u"x"), u"abc");
    // The search starts at index 3, but the result counts from the start of the text.
    EXPECT_EQ(find(u"abcabc", u"c", 3), 5u);
}

}  // namespace
}  // namespace platform
