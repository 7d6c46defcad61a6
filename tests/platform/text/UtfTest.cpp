#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf.h"

namespace platform {
namespace {

TEST(Utf, RoundTripsValidText) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"ma\xC3\xB1"
         "ana",
         u"ma\u00F1ana"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // U+0000 is kept, not a terminator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        auto wide = utf8ToUtf16(c.utf8);
        ASSERT_TRUE(wide.has_value());
        EXPECT_EQ(*wide, c.utf16);
        auto narrow = utf16ToUtf8(c.utf16);
        ASSERT_TRUE(narrow.has_value());
        EXPECT_EQ(*narrow, c.utf8);
        EXPECT_TRUE(isValidUtf8(c.utf8));
        EXPECT_EQ(u16(c.utf8), c.utf16);
        EXPECT_EQ(u8(c.utf16), c.utf8);
    }
}

TEST(Utf, RejectsMalformedUtf8) {
    const struct {
        const char* what;
        std::string bytes;
        std::u16string lossy;  // what u16() makes of it
    } cases[] = {
        {"overlong slash, 2 bytes",
         "a\xC0\xAF"
         "b",
         u"a\uFFFD\uFFFDb"},
        {"overlong slash, 3 bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong slash, 4 bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lone continuation", "a\x80", u"a\uFFFD"},
        {"surrogate in UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"truncated 3-byte at end", "x\xE2\x82", u"x\uFFFD"},
        {"truncated 4-byte before ASCII", "\xF0\x9F\x98z", u"\uFFFDz"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead F5", "\xF5\x80", u"\uFFFD\uFFFD"},
        {"invalid byte FF", "\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(utf8ToUtf16(c.bytes).has_value());
        EXPECT_FALSE(isValidUtf8(c.bytes));
        EXPECT_EQ(u16(c.bytes), c.lossy);
    }
}

TEST(Utf, RejectsUnpairedSurrogatesGoingToUtf8) {
    const std::u16string cases[] = {
        std::u16string(1, char16_t(0xD800)), u"a" + std::u16string(1, char16_t(0xDC00)) + u"b",
        std::u16string{char16_t(0xDC00), char16_t(0xD800)},  // wrong order
        u"x" + std::u16string(1, char16_t(0xDBFF)),          // high surrogate at the end
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(utf16ToUtf8(c).has_value());
        EXPECT_NE(u8(c).find("\xEF\xBF\xBD"), std::string::npos);  // lossy form carries U+FFFD
    }
}

TEST(Utf, LongTextsKeepEverySequenceWholeAcrossTheEncodersBlocks) {
    // The encoder writes through a block of a few kilobytes: sequences of every length must survive landing on
    // each position around its end, and so must a surrogate pair split over it.
    const std::u16string pieces[] = {u"\u00f1", u"\u20ac", u"\U0001F37A"};
    for (const auto& piece : pieces) {
        const std::string piece8 = *utf16ToUtf8(piece);
        for (std::size_t lead = 4080; lead < 4100; ++lead) {
            std::u16string text(lead, u'a');
            std::string expected(lead, 'a');
            for (int k = 0; k < 3; ++k) {
                text += piece;
                expected += piece8;
            }
            text += u"z";
            expected += "z";
            ASSERT_EQ(utf16ToUtf8(text), expected) << lead;
            ASSERT_EQ(u8(text), expected) << lead;
        }
    }
    std::u16string bad(5000, u'a');
    bad[4095] = char16_t(0xD800);
    EXPECT_FALSE(utf16ToUtf8(bad).has_value());
    EXPECT_EQ(u8(bad).substr(4095, 4), "\xEF\xBF\xBD" "a");
}

TEST(Utf, NullLiteralIsEmpty) {
    EXPECT_EQ(u16(static_cast<const char*>(nullptr)), u"");
}

}  // namespace
}  // namespace platform
