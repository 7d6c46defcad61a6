/*
 * Exercises the editing side of the narrow string: cutting, searching, trimming, case mapping,
 * replacing, comparing, formatting, scanning and byte arrays. Most tests walk a table of cases,
 * and the cutting and trimming tables run once on an owned and once on a borrowed text, since an
 * edit may write in place or move to a new buffer. Results are checked through the text, the
 * reported length and, where it matters, the buffer's address. The last test makes allocations
 * fail through a global switch and follows the assertion counter, so the switch has to be put back
 * before other tests run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/ECString.h"
#include "messaging/common/SplitJoin.h"

namespace {

// A string in each of its three states: without buffer, with an owned text, with a borrowed text.
enum class Holding { NoBuffer, Owned, Borrowed };

// Builds a string in the wanted state. For a borrowed text the string points into storage, so both
// live in one object, and storage is declared first so that it is destroyed after the string.
struct Fixture {
    explicit Fixture(const char* text, Holding holding = Holding::Owned) {
        // At most 63 characters are copied, and the zero-filled array keeps the last byte as
        // terminator. A longer case would be cut when borrowed but not when owned.
        std::strncpy(storage, text ? text : "", sizeof storage - 1);
        if (holding == Holding::Owned)
            s = text;
        else if (holding == Holding::Borrowed)
            (void)s.AttachNoOwn(storage);
    }
    char storage[64] = {};
    ECString s;
};

TEST(ECStringEditTest, SubstringsCutAndCopy) {
    struct Case {
        const char* text;
        char op;  // M(id), L(eft), R(ight)
        ETINT32 a, b;
        const char* want;
    };
    // For Mid, a is the start and b the count; Left and Right use a alone. Counts past the end are
    // clipped, so Mid(1, 10) of "abc" gives "bc", while a start of 3 or -1 gives an empty result
    // and still answers 0.
    const Case cases[] = {
        {"abc", 'M', 1, 10, "bc"}, {"abc", 'M', 3, 1, ""},   {"abc", 'M', 0, 0, ""},    {"abc", 'M', -1, 2, ""},
        {"abc", 'M', 2, 1, "c"},   {"abc", 'L', 2, 0, "ab"}, {"abc", 'L', 5, 0, "abc"}, {"abc", 'L', 0, 0, ""},
        {"abc", 'R', 5, 0, "abc"}, {"abc", 'R', 2, 0, "bc"}, {"abc", 'R', 0, 0, ""},    {"", 'R', 1, 0, ""},
    };
    for (const Case& c : cases) {
        for (Holding holding : {Holding::Owned, Holding::Borrowed}) {
            Fixture f(c.text, holding);
            // The old content makes a call that forgets to write its output visible, above all in
            // the rows that expect an empty result.
            ECString out("previous");
            ETINT32 rc = c.op == 'M' ? f.s.Mid(c.a, c.b, out) : c.op == 'L' ? f.s.Left(c.a, out) : f.s.Right(c.a, out);
            EXPECT_EQ(0, rc);
            EXPECT_EQ(c.want, out.str()) << c.text << ' ' << c.op << c.a << ',' << c.b;
            // The length is checked apart from the text because the string may answer from a
            // cached count.
            EXPECT_EQ(static_cast<ETINT32>(std::strlen(c.want)), out.GetLength());
            EXPECT_EQ(c.text, f.s.str()) << "the source stays as it was";
            ECString returned = c.op == 'M' ? f.s.Mid(c.a, c.b) : c.op == 'L' ? f.s.Left(c.a) : f.s.Right(c.a);
            EXPECT_EQ(c.want, returned.str());
            // The same with the string itself as the output.
            ECString self(c.text);
            // Source and output are one object here, so clearing the output before reading the
            // source would lose the text.
            rc = c.op == 'M' ? self.Mid(c.a, c.b, self) : c.op == 'L' ? self.Left(c.a, self) : self.Right(c.a, self);
            EXPECT_EQ(0, rc);
            EXPECT_EQ(c.want, self.str()) << "in place: " << c.text << ' ' << c.op << c.a;
        }
    }
    EXPECT_EQ("bc", ECString("abc").Mid(1).str());  // to the end without a count

    // Left on itself cuts in place, in the same buffer.
    ECString s("abcdef");
    const char* before = s.GetString();
    ASSERT_EQ(0, s.Left(2, s));
    EXPECT_EQ(before, s.GetString());
    EXPECT_EQ(2, s.GetLength());

    // Negative counts are reported and taken as 0.
    uint64_t failures = assertionFailureCount();
    ECString out("x");
    EXPECT_EQ(0, ECString("abc").Mid(0, -1, out));
    EXPECT_STREQ("", out.GetString());
    EXPECT_STREQ("", ECString("abc").Left(-2).GetString());
    EXPECT_STREQ("", ECString("abc").Right(-2).GetString());
    // The counter runs on across tests, so only the difference counts: three negative counts, one
    // assertion each.
    EXPECT_EQ(failures + 3, assertionFailureCount());
}

TEST(ECStringEditTest, FindAndFindWSAnswerWithinTheText) {
    struct Case {
        const char* text;
        const char* what;  // null: FindWS
        ETINT32 start, want;
    };
    // Answers are indexes from the start of the text, not from the start position: "ab" in "abab"
    // from 1 is found at 2. A start at the end or below 0 counts as not found, with -4 from Find
    // and -5 from FindWS, and so does an empty text searched for in an empty text.
    const Case cases[] = {
        {"abc", "b", 0, 1},        {"abc", "b", 1, 1},        {"abc", "b", 2, -4},     {"abc", "c", 3, -4},
        {"abc", "x", 0, -4},       {"abc", "b", -1, -4},      {"", "", 0, -4},         {"abab", "ab", 1, 2},
        {"a b\tc", nullptr, 0, 1}, {"a b\tc", nullptr, 2, 3}, {"abc", nullptr, 0, -5}, {"a b", nullptr, 3, -5},
        {"a b", nullptr, -1, -5},  {"a\r", nullptr, 0, 1},    {"", nullptr, 0, -5},
    };
    for (const Case& c : cases) {
        ECString s(c.text);
        ETINT32 got = c.what ? s.Find(c.what, c.start) : s.FindWS(c.start);
        EXPECT_EQ(c.want, got) << '"' << c.text << "\" " << (c.what ? c.what : "<ws>") << " from " << c.start;
    }
    EXPECT_EQ(-4, ECString("abc").Find(nullptr));
    EXPECT_EQ(-4, ECString().Find("a"));
    EXPECT_EQ(-5, ECString().FindWS(0));
}

TEST(ECStringEditTest, TrimsCutInPlaceOrIntoAnExactBuffer) {
    struct Case {
        const char* text;
        const char* op;
        const char* want;
    };
    // LTrimSet removes leading characters found in "xy", in any order, and stops at the first
    // other one, so "abx" keeps its x. The rows with a digit remove that many characters, and more
    // than the text holds leaves it empty.
    const Case cases[] = {
        {"  a b\t", "Trim", "a b"}, {" \t\n\v\f\r", "Trim", ""}, {"ab", "Trim", "ab"},        {"", "Trim", ""},
        {"  a ", "LTrim", "a "},    {"  a ", "RTrim", "  a"},    {"xyxab", "LTrimSet", "ab"}, {"xyx", "LTrimSet", ""},
        {"abx", "LTrimSet", "abx"}, {"abc", "LTrim2", "c"},      {"abc", "LTrim5", ""},       {"abc", "LTrim0", "abc"},
        {"abc", "RTrim5", ""},      {"abc", "RTrim1", "ab"},     {"abc", "RTrim0", "abc"},
    };
    for (const Case& c : cases) {
        for (Holding holding : {Holding::Owned, Holding::Borrowed}) {
            Fixture f(c.text, holding);
            std::string op = c.op;
            // The last branch takes any name not matched before it, so a new operation needs its
            // own branch here or it would silently run as RTrimChars(0).
            ETINT32 rc = op == "Trim"       ? f.s.Trim()
                         : op == "LTrim"    ? f.s.LTrim()
                         : op == "RTrim"    ? f.s.RTrim()
                         : op == "LTrimSet" ? f.s.LTrimChars("xy")
                         : op == "LTrim2"   ? f.s.LTrimChars(2)
                         : op == "LTrim5"   ? f.s.LTrimChars(5)
                         : op == "LTrim0"   ? f.s.LTrimChars(0)
                         : op == "RTrim5"   ? f.s.RTrimChars(5)
                         : op == "RTrim1"   ? f.s.RTrimChars(1)
                                            : f.s.RTrimChars(0);
            EXPECT_EQ(0, rc);
            EXPECT_EQ(c.want, f.s.str()) << '"' << c.text << "\" " << c.op;
            EXPECT_EQ(static_cast<ETINT32>(std::strlen(c.want)), f.s.GetLength()) << c.text << ' ' << c.op;
        }
    }
    // RTrim and RTrimChars keep the buffer; LTrim moves the text into a new owned one.
    ECString s("  ab  ");
    const char* before = s.GetString();
    ASSERT_EQ(0, s.RTrim());
    ASSERT_EQ(0, s.RTrimChars(0));
    EXPECT_EQ(before, s.GetString());
    char caller[] = "  ab";
    ASSERT_EQ(0, s.AttachNoOwn(caller));
    ASSERT_EQ(0, s.LTrim());
    EXPECT_TRUE(s.IsBufferOwned());
    EXPECT_STREQ("ab", s.GetString());
    // The caller's text must still have its spaces: the trimmed text was written elsewhere and not
    // shifted within the borrowed buffer.
    EXPECT_STREQ("  ab", caller);
    // A null pointer can only mean the overload that takes a set of characters, as it doesn't
    // convert to a count.
    EXPECT_EQ(0, ECString().LTrimChars(nullptr));
    EXPECT_EQ(0, ECString().Trim());
}

TEST(ECStringEditTest, CaseMappingAndReplace) {
    ECString s("MiXed 123 \xC3\x89");
    ASSERT_EQ(0, s.MakeLower());
    EXPECT_EQ("mixed 123 \xC3\x89", s.str());  // bytes beyond ASCII are left alone
    ASSERT_EQ(0, s.MakeUpper());
    EXPECT_EQ("MIXED 123 \xC3\x89", s.str());
    ECString none;
    EXPECT_EQ(0, none.MakeLower());
    // Mapping a string without buffer succeeds and doesn't create one on the way.
    EXPECT_FALSE(none.HasBuffer());

    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* want;
    };
    // Matches are taken from the left and don't overlap, so "aaaa" holds "aa" twice. Inserted text
    // isn't searched again, or replacing one space by two would never end. A null replacement
    // deletes the match, while an empty or null search text changes nothing.
    const Case cases[] = {
        {"a.b.c", ".", "--", "a--b--c"}, {".a.", ".", "", "a"},   {"abc", "x", "y", "abc"},
        {"aaaa", "aa", "b", "bb"},       {"ab", "ab", "", ""},    {"a::b", "::", nullptr, "ab"},
        {"x y", " ", "  ", "x  y"},      {"abc", "", "z", "abc"}, {"abc", nullptr, "z", "abc"},
    };
    for (const Case& c : cases) {
        ECString t(c.text);
        EXPECT_EQ(0, t.Replace(c.from, c.to));
        EXPECT_EQ(c.want, t.str()) << c.text << " / " << (c.from ? c.from : "null");
    }
}

TEST(ECStringEditTest, ComparisonsTellNoBufferFromEmptyText) {
    ECString none, empty("");
    ASSERT_FALSE(none.HasBuffer());
    ECString emptyWithBuffer;
    emptyWithBuffer.GetBuffer(0);  // an owned buffer holding the empty text
    ASSERT_TRUE(emptyWithBuffer.HasBuffer());

    // Against another string object, a missing buffer and an empty text are equal. The overload
    // for plain text further down does tell them apart.
    EXPECT_EQ(0, none.Compare(emptyWithBuffer));
    EXPECT_EQ(0, emptyWithBuffer.Compare(none));
    EXPECT_EQ(-1, none.Compare(ECString("a")));
    EXPECT_EQ(1, ECString("a").Compare(none));
    EXPECT_LT(ECString("ab").Compare(ECString("b")), 0);
    // As an unsigned byte 0xC3 is 195 and sorts after 'a', which is 97; as a signed char it would
    // be -61 and sort before it.
    EXPECT_GT(ECString("\xC3").Compare(ECString("a")), 0);  // unsigned bytes

    struct Case {
        bool noBuffer;
        const char* self;
        const char* other;
        ETINT32 want;
    };
    // A string without buffer equals a null pointer and sorts before the empty text, while an
    // owned empty text sorts after null. The results here are exactly -1, 0 or 1.
    const Case cases[] = {
        {true, "", "", -1},    {true, "", nullptr, 0}, {false, "", nullptr, 1},  {false, "", "", 0},
        {false, "a", "b", -1}, {false, "b", "a", 1},   {false, "abc", "abc", 0},
    };
    for (const Case& c : cases) {
        ECString s;
        // Assigning even an empty text creates a buffer, so the case without one has to skip the
        // assignment.
        if (!c.noBuffer)
            s = c.self;
        ASSERT_EQ(!c.noBuffer, s.HasBuffer());
        EXPECT_EQ(c.want, s.Compare(c.other)) << c.self << " vs " << (c.other ? c.other : "null");
        EXPECT_EQ(c.want, s.CompareNoCase(c.other));
    }
    EXPECT_EQ(0, ECString("HeLLo").CompareNoCase("hello"));
    // Case is folded before comparing: as raw bytes 'a' (97) would sort after 'B' (66).
    EXPECT_LT(ECString("a").CompareNoCase("B"), 0);

    EXPECT_TRUE(none == static_cast<const char*>(nullptr));  // a null text equals the empty string
    // The operator is looser than Compare, which answers 1 for this same pair.
    EXPECT_TRUE(emptyWithBuffer == static_cast<const char*>(nullptr));
    EXPECT_TRUE(none == "");
    EXPECT_FALSE(ECString("a") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(ECString("a") != "b");
    EXPECT_TRUE(none == emptyWithBuffer);
    EXPECT_TRUE(ECString("a") < ECString("b"));
    EXPECT_TRUE(ECString("b") > ECString("a"));

    // Appending an empty string changes nothing, not even whether there is a buffer.
    none += empty;
    EXPECT_FALSE(none.HasBuffer());
    // Appending an empty plain text does create a buffer, unlike appending an empty string object
    // just before.
    none += "";
    EXPECT_TRUE(none.HasBuffer());
}

TEST(ECStringEditTest, FormatScanfAndByteArrays) {
    ECString s;
    // The result has 702 characters and must come back whole, so formatting can't stop at a small
    // fixed size.
    std::string longText(700, 'x');
    ASSERT_EQ(0, s.Format("%s|%d", longText.c_str(), 7));
    EXPECT_EQ(longText + "|7", s.str());
    char caller[] = "borrowed";
    s.AttachNoOwn(caller);
    // The argument points into the text being replaced, so the result must be complete before that
    // text is let go. It also needs 10 bytes with its terminator, one more than the caller's array
    // has.
    ASSERT_EQ(0, s.Format("%s!", s.GetString()));  // formats from its own borrowed text
    EXPECT_STREQ("borrowed!", s.GetString());
    EXPECT_TRUE(s.IsBufferOwned());
    EXPECT_STREQ("borrowed", caller);

    int number = 0;
    EXPECT_EQ(0, ECString("42").Scanf("%d", &number));
    EXPECT_EQ(42, number);
    number = 5;
    // A failed conversion must leave the caller's variable alone, hence the 5 set before.
    EXPECT_EQ(-4, ECString("x").Scanf("%d", &number));
    EXPECT_EQ(5, number);
    EXPECT_EQ(-4, ECString().Scanf("%d", &number));
    EXPECT_EQ(-4, ECString("1 2").Scanf("%d %d", &number));  // one pointer: exactly one conversion
    double value = 0;
    EXPECT_EQ(0, ECString("id=2.5").Scanf("id=%lf", &value));
    EXPECT_DOUBLE_EQ(2.5, value);
    unsigned hex = 0;
    // The doubled percent sign matches a literal one and doesn't count as a conversion, so this
    // format still has exactly one.
    EXPECT_EQ(0, ECString("100% ff").Scanf("100%% %x", &hex));
    EXPECT_EQ(0xFFu, hex);

    ECArray<unsigned char> bytes;
    ASSERT_EQ(0, ECString().WriteToByteArray(bytes));
    ASSERT_EQ(1, bytes.GetLength());
    EXPECT_EQ(0, bytes[0]);
    ASSERT_EQ(0, ECString("ab").WriteToByteArray(bytes));
    ASSERT_EQ(3, bytes.GetLength());
    // Three bytes are compared so that the terminator is covered: the array holds the text and its
    // zero.
    EXPECT_EQ(0, std::memcmp("ab", bytes.GetRawBufferPtr(), 3));
    ECString back("old");
    ASSERT_EQ(0, back.ReadFromByteArray(bytes));
    EXPECT_EQ("ab", back.str());
    // Bytes without a terminator are read up to the array's end, never past it.
    const unsigned char raw[] = {'x', 'y', 'z'};
    ECArray<unsigned char> unterminated(3, raw);
    ASSERT_EQ(0, back.ReadFromByteArray(unterminated));
    EXPECT_EQ("xyz", back.str());
    ASSERT_EQ(0, back.ReadFromByteArray(ECArray<unsigned char>()));
    EXPECT_FALSE(back.HasBuffer());

    ECString copy("old");
    ASSERT_EQ(0, ECString("text").GetMBString(copy, 65001));
    EXPECT_EQ("text", copy.str());
    ASSERT_EQ(0, ECString().GetTString(copy, 0));
    EXPECT_TRUE(copy.IsEmpty());
}

// Every allocating operation, with the allocator failing: an assertion, -500 where a result is returned, and the
// string without buffer (Format: unchanged).
TEST(ECStringEditTest, ExhaustedMemoryGivesMinus500AndNoThrow) {
    // A failing ASSERT leaves the test early, so the allocator is restored in a destructor.
    // Otherwise the tests that follow would run out of memory too.
    struct Guard {
        ~Guard() { FailAllocationsAfter(kNeverFail); }
    } guard;
    uint64_t failures = assertionFailureCount();
    // Tells whether an assertion was raised since the last call and moves the baseline up. It has
    // to be called after each step, or a later step could pass on an earlier one's report.
    auto reported = [&failures] {
        bool more = assertionFailureCount() > failures;
        failures = assertionFailureCount();
        return more;
    };

    // These are built while memory can still be had, as their constructors allocate too. Each
    // failing step below then meets a string that holds text.
    ECString s("keep"), t("abc  "), u("  abc"), x("x"), source("abcdef"), out("x");
    FailAllocationsAfter(0);
    EXPECT_EQ(ERR_OutOfMemory, s.Format("%d", 12345));
    EXPECT_EQ("keep", s.str());
    EXPECT_TRUE(reported());

    // Unlike Format, Copy gives up the old text when it fails, so "keep" is gone afterwards.
    EXPECT_EQ(ERR_OutOfMemory, s.Copy("abc", 3));
    EXPECT_FALSE(s.HasBuffer());
    EXPECT_TRUE(reported());
    t += "d";
    EXPECT_FALSE(t.HasBuffer());
    EXPECT_TRUE(reported());
    EXPECT_EQ(ERR_OutOfMemory, u.LTrim());
    EXPECT_FALSE(u.HasBuffer());
    EXPECT_TRUE(reported());
    EXPECT_EQ(nullptr, x.GetBuffer(4));
    EXPECT_FALSE(x.HasBuffer());
    EXPECT_TRUE(reported());
    // A constructor has no result to return, so the missing buffer and the assertion are the only
    // signs of the failure.
    ECString constructed("abc");
    EXPECT_FALSE(constructed.HasBuffer());
    EXPECT_TRUE(reported());
    EXPECT_EQ(ERR_OutOfMemory, source.Mid(1, 2, out));
    EXPECT_FALSE(out.HasBuffer());
    EXPECT_TRUE(reported());
    EXPECT_EQ(ERR_OutOfMemory, source.Replace("c", "-"));
    EXPECT_EQ("abcdef", source.str());  // no piece could be had: the text is left as it was
    EXPECT_TRUE(reported());
    ECWString wide(L"abc");
    EXPECT_FALSE(wide.HasBuffer());
    EXPECT_TRUE(reported());

    // With the allocator back, everything works again.
    FailAllocationsAfter(kNeverFail);
    ASSERT_EQ(0, s.Format("%d", 12345));
    EXPECT_EQ("12345", s.str());
    // The joined text cannot be had: -500 and an empty output.
    ECList<ECString> pieces;
    // The split runs before the switch is set again, so the failure can only come from the join.
    ASSERT_EQ(0, SplitString(ECString("ab-def"), "-", pieces));
    ECString joined("old");
    FailAllocationsAfter(0);
    EXPECT_EQ(ERR_OutOfMemory, JoinStrings(pieces, "+", joined));
    EXPECT_TRUE(reported());
    EXPECT_FALSE(joined.HasBuffer());
    FailAllocationsAfter(kNeverFail);
    ASSERT_EQ(0, JoinStrings(pieces, "+", joined));
    EXPECT_EQ("ab+def", joined.str());

    // The fault switch counts: the first allocation succeeds, the second fails.
    FailAllocationsAfter(1);
    ECString first("one");
    ECString second("two");
    EXPECT_EQ("one", first.str());
    EXPECT_FALSE(second.HasBuffer());
}

}  // namespace
