/*
 * Checks the wide string and the helper functions beneath the narrow and wide strings. The first
 * test takes a buffer through attaching, borrowing and detaching; the next turns wide text into
 * UTF-8, including characters that have no UTF-8 form. The helper test then looks at the bounded
 * conversion directly, followed by the comparison, case and white-space rules. Those work on
 * single bytes, so parts of a UTF-8 character must pass through unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "messaging/common/Assert.h"
#include "messaging/common/ECString.h"
#include "messaging/common/EStringHelper.h"

namespace {

// Makes a heap copy with room for the terminator, ready to be handed over to Attach.
std::unique_ptr<wchar_t[]> ownedWide(const wchar_t* text) {
    size_t n = std::wcslen(text);
    auto buffer = std::make_unique<wchar_t[]>(n + 1);
    std::wcscpy(buffer.get(), text);
    return buffer;
}

TEST(ECWStringTest, OwnershipAndLengthFollowTheNarrowRules) {
    ECWString none(static_cast<const wchar_t*>(nullptr));
    EXPECT_FALSE(none.HasBuffer());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(0, none.GetLength());
    EXPECT_EQ(0, std::wcscmp(L"", none));  // never a null pointer

    ECWString s(L"h\u00e9llo");
    EXPECT_EQ(5, s.GetLength());
    ECWString copy(s);
    EXPECT_NE(static_cast<const wchar_t*>(s), static_cast<const wchar_t*>(copy));
    EXPECT_EQ(0, std::wcscmp(s, copy));
    copy = L"";
    EXPECT_TRUE(copy.IsEmpty());

    auto buffer = ownedWide(L"attached");
    // The address is noted before the move, to show later that Detach gives back this very buffer
    // and not a copy.
    wchar_t* raw = buffer.get();
    ASSERT_EQ(0, s.Attach(std::move(buffer)));
    EXPECT_EQ(8, s.GetLength());  // counted afresh
    std::unique_ptr<wchar_t[]> back = s.Detach();
    EXPECT_EQ(raw, back.get());
    EXPECT_FALSE(s.HasBuffer());

    wchar_t caller[] = L"borrowed";
    ASSERT_EQ(0, s.AttachNoOwn(caller));
    EXPECT_FALSE(s.IsBufferOwned());
    std::unique_ptr<wchar_t[]> detached = s.Detach();
    // A borrowed buffer can't be given away, so Detach has to make a copy.
    EXPECT_NE(caller, detached.get());
    EXPECT_EQ(0, std::wcscmp(L"borrowed", detached.get()));
    EXPECT_EQ(0, s.Empty());
}

TEST(ECWStringTest, GetMBStringWritesUtf8) {
    struct Case {
        const wchar_t* text;
        const char* utf8;
    };
    // The long row holds characters on both sides of the length limits: U+07FF takes two bytes,
    // U+0800 and U+FFFF three, U+10000 and U+10FFFF four. The euro row splits its literal because
    // the digit 1 would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {L"plain", "plain"},
        {L"\u00e9", "\xC3\xA9"},
        {L"\u20ac1",
         "\xE2\x82\xAC"
         "1"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {L"\u07ff\u0800\uffff\U00010000\U0010FFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {L"", ""},
    };
    for (const Case& c : cases) {
        ECWString wide(c.text);
        ECString out("previous");
        ASSERT_EQ(0, wide.GetMBString(out, 65001));
        EXPECT_EQ(c.utf8, out.str());
        EXPECT_EQ(static_cast<ETINT32>(std::strlen(c.utf8)), out.GetLength());
        ECString t;
        ASSERT_EQ(0, wide.GetTString(t, 0));
        EXPECT_EQ(c.utf8, t.str());
    }
    ECString out("previous");
    ASSERT_EQ(0, ECWString().GetMBString(out, 0));
    EXPECT_TRUE(out.IsEmpty());

    // A character without a UTF-8 form is reported; what came before it is kept.
    uint64_t failures = assertionFailureCount();
    // 0xD800 is a surrogate and 0x110000 lies just past the last code point, 0x10FFFF.
    for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}) {
        const wchar_t text[] = {L'a', L'\u00e9', bad, L'z', 0};
        // The call still answers 0, so the assertion is the only sign that the text was cut; the
        // 'z' after the bad character is dropped as well.
        ASSERT_EQ(0, ECWString(text).GetMBString(out, 0));
        EXPECT_EQ("a\xC3\xA9", out.str());
    }
    EXPECT_EQ(failures + 2, assertionFailureCount());
}

TEST(EStringHelperTest, BoundedConversionAndPosixCaseRules) {
    // A bounded conversion never writes part of a character; a null destination measures.
    const wchar_t* text = L"a\u20acb";
    // One byte for 'a', three for the euro sign and one for 'b'.
    EXPECT_EQ(5u, EStringHelper::EStrwcstombs(nullptr, text, 0, 0));
    char out[8] = {};
    // After 'a' only two of the three bytes are left, too few for the euro sign, so the conversion
    // stops there.
    EXPECT_EQ(1u, EStringHelper::EStrwcstombs(out, text, 3, 0));
    EXPECT_STREQ("a", out);
    EXPECT_EQ(4u, EStringHelper::EStrwcstombs(out, text, 4, 0));
    // The four bytes fill the limit exactly and leave no room for a terminator, so they are
    // compared as raw bytes.
    EXPECT_EQ(0, std::memcmp("a\xE2\x82\xAC", out, 4));
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xDFFF), 0};
    EXPECT_EQ(kUnconvertible, EStringHelper::EStrwcstombs(nullptr, bad, 0, 0));

    EXPECT_EQ(0u, EStringHelper::EStrlen(static_cast<const char*>(nullptr)));
    EXPECT_EQ(0u, EStringHelper::EStrlen(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(3u, EStringHelper::EStrlen(L"abc"));
    EXPECT_EQ(0, _tcsicmp("MiXeD", "mixed"));
    EXPECT_LT(_tcsicmp("a", "B"), 0);
    EXPECT_GT(_tcscmp("\xC3", "a"), 0);
    char word[] = "Ab\xC3\x89z";
    EXPECT_STREQ("AB\xC3\x89Z", EStringHelper::EStrupr(word));
    EXPECT_STREQ("ab\xC3\x89z", EStringHelper::EStrlwr(word));
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        EXPECT_TRUE(EStringHelper::EStrisspace(c)) << int(c);
    // 0xA0 is a space in some single-byte sets, but in UTF-8 it can be part of a longer character.
    EXPECT_FALSE(EStringHelper::EStrisspace('\xA0'));
    EXPECT_FALSE(EStringHelper::EStrisspace('x'));
}

}  // namespace
