#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "messaging/common/Assert.h"
#include "messaging/common/ECString.h"

namespace {

std::unique_ptr<char[]> ownedText(const char* text) {
    auto buffer = std::make_unique<char[]>(std::strlen(text) + 1);
    std::strcpy(buffer.get(), text);
    return buffer;
}

TEST(ECStringTest, AttachTakesTheBufferAndDetachHandsItBack) {
    ECString s("old");
    auto buffer = ownedText("hello");
    char* raw = buffer.get();
    ASSERT_EQ(0, s.Attach(std::move(buffer)));
    EXPECT_TRUE(s.IsBufferOwned());
    EXPECT_EQ(raw, s.GetString());  // no copy
    EXPECT_EQ(5, s.GetLength());

    std::unique_ptr<char[]> back = s.Detach();
    EXPECT_EQ(raw, back.get());  // the very buffer, now the caller's
    EXPECT_FALSE(s.HasBuffer());
    EXPECT_TRUE(s.IsBufferOwned());
    EXPECT_EQ(0, s.GetLength());
    EXPECT_STREQ("", s.GetString());
    EXPECT_EQ(nullptr, s.Detach());  // nothing left to hand over

    // Attaching to a string with a cached length recounts it.
    ECString t("abcdef");
    ASSERT_EQ(6, t.GetLength());
    ASSERT_EQ(0, t.Attach(ownedText("xy")));
    EXPECT_EQ(2, t.GetLength());
}

TEST(ECStringTest, BorrowedBufferIsReadAndWrittenButNeverFreed) {
    char caller[] = "borrowed";
    {
        ECString s;
        ASSERT_EQ(0, s.AttachNoOwn(caller));
        EXPECT_FALSE(s.IsBufferOwned());
        EXPECT_EQ(caller, s.GetString());
        EXPECT_EQ(8, s.GetLength());
        ASSERT_EQ(0, s.SetAt(0, 'B'));  // writes through to the caller's buffer
        EXPECT_STREQ("Borrowed", caller);

        std::unique_ptr<char[]> copy = s.Detach();
        ASSERT_NE(nullptr, copy);
        EXPECT_NE(caller, copy.get());  // a fresh copy: the borrowed buffer stays the caller's
        EXPECT_STREQ("Borrowed", copy.get());
        EXPECT_TRUE(s.IsBufferOwned());
        EXPECT_FALSE(s.HasBuffer());

        ASSERT_EQ(0, s.AttachNoOwn(caller));
        ECString copied(s);  // a copy owns its own text
        EXPECT_TRUE(copied.IsBufferOwned());
        EXPECT_NE(caller, copied.GetString());
        s += "!";  // a change of the text moves it into an owned buffer
        EXPECT_TRUE(s.IsBufferOwned());
        EXPECT_STREQ("Borrowed!", s.GetString());
        ASSERT_EQ(0, s.AttachNoOwn(caller));
        // The string goes out of scope holding the borrowed (stack) buffer: freeing it would be caught here.
    }
    EXPECT_STREQ("Borrowed", caller);
}

TEST(ECStringTest, GetBufferKeepsTheTextCutAndZeroFilled) {
    struct Case {
        const char* text;
        ETINT32 n;
        const char* kept;
    };
    for (const Case& c : {Case{"abc", 5, "abc"}, Case{"abcdef", 2, "ab"}, Case{"", 3, ""}, Case{"abc", 0, ""}}) {
        ECString s(c.text);
        char* buffer = s.GetBuffer(c.n);
        ASSERT_NE(nullptr, buffer) << c.text;
        EXPECT_TRUE(s.IsBufferOwned());
        EXPECT_STREQ(c.kept, buffer);
        for (ETINT32 i = static_cast<ETINT32>(std::strlen(c.kept)); i <= c.n; ++i)
            EXPECT_EQ('\0', buffer[i]) << c.text << " at " << i;
    }
    // The caller writes into the buffer; the length is counted afresh.
    ECString s("ab");
    ASSERT_EQ(2, s.GetLength());
    char* buffer = s.GetBuffer(8);
    std::memcpy(buffer + 2, "cdefgh", 6);
    EXPECT_EQ(8, s.GetLength());
    EXPECT_STREQ("abcdefgh", s.GetString());
    // A borrowed text is copied into the new buffer and the caller's is left alone.
    char caller[] = "xyz";
    s.AttachNoOwn(caller);
    s.GetBuffer(1)[0] = 'Q';
    EXPECT_STREQ("Q", s.GetString());
    EXPECT_STREQ("xyz", caller);
}

TEST(ECStringTest, SetAtAndGetAtStayWithinTheText) {
    uint64_t failures = assertionFailureCount();
    ECString s("abc");
    for (ETINT32 bad : {-1, 3, 4})
        EXPECT_EQ(-4, s.SetAt(bad, 'x')) << bad;
    EXPECT_STREQ("abc", s.GetString());
    EXPECT_EQ(0, s.SetAt(2, 'Z'));
    EXPECT_STREQ("abZ", s.GetString());
    EXPECT_EQ('a', s.GetAt(0));
    EXPECT_EQ('\0', s.GetAt(3));  // the terminator
    EXPECT_EQ(failures, assertionFailureCount());
    EXPECT_EQ('\0', s.GetAt(4));
    EXPECT_EQ('\0', s.GetAt(-1));
    EXPECT_EQ('\0', ECString().GetAt(0));
    EXPECT_EQ(failures + 3, assertionFailureCount());
    EXPECT_EQ(-4, ECString().SetAt(0, 'x'));

    // A zero written into the text ends it there.
    EXPECT_EQ(0, s.SetAt(1, '\0'));
    EXPECT_EQ(1, s.GetLength());
    EXPECT_STREQ("a", s.str().c_str());
    EXPECT_EQ(-4, s.SetAt(1, 'b'));
}

TEST(ECStringTest, AssignmentAndAppendAcrossOwnership) {
    ECString s("abc");
    s = s.GetString();  // its own buffer: unchanged
    EXPECT_STREQ("abc", s.GetString());
    s += s;  // appending itself reads the text before the buffer is replaced
    EXPECT_STREQ("abcabc", s.GetString());
    s.Format("%s-%s", s.GetString(), s.GetString());
    EXPECT_STREQ("abcabc-abcabc", s.GetString());
    ECString empty("");
    s = empty;
    EXPECT_FALSE(s.HasBuffer());  // an empty source gives no buffer
    EXPECT_TRUE(s == empty);
    ECString moved("m");
    ECString target(std::move(moved));
    EXPECT_STREQ("m", target.GetString());
    EXPECT_STREQ("  a b", ECString("  a b\t").Mid(0, 5).GetString());
    ECString trimmed("  a b\t");
    trimmed.Trim();
    EXPECT_STREQ("a b", trimmed.GetString());
}

}  // namespace
