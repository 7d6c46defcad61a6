#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// The converters take ASCII eight bytes (or code units) at a time and everything else one sequence at a time. A
// piece placed at each of the first 20 positions of an ASCII text, with ASCII or nothing after it, lands on every
// place in a word and across word boundaries; the result must be what the piece gives alone (too short for the word
// path) between the unchanged ASCII around it.
std::string asciiRun(std::size_t start, std::size_t length) {
    // Includes U+0000 and U+007F, the ends of the ASCII range, in varying lanes.
    static const std::string pool = std::string("a\0Z\x7F", 4) + "bcdefghijklmnopqrstuvwxyz0123456789\x01{}~ ";
    std::string run;
    for (std::size_t k = 0; k < length; ++k)
        run += pool[(start + k) % pool.size()];
    return run;
}

template <typename Text>
Text asciiAs(const std::string& ascii) {
    return Text(ascii.begin(), ascii.end());
}

// `strict` and `lossy` convert a From text; `back` turns a strict result into From again.
template <typename From, typename Strict, typename Lossy, typename Back>
void expectConvertsAsAloneAtEveryPlace(const From& piece, Strict strict, Lossy lossy, Back back) {
    using To = decltype(lossy(piece));
    const std::optional<To> strictAlone = strict(piece);
    const To lossyAlone = lossy(piece);
    for (std::size_t position = 0; position < 20; ++position) {
        for (std::size_t after : {std::size_t(0), std::size_t(11)}) {
            SCOPED_TRACE(::testing::Message() << "at " << position << ", " << after << " after");
            const std::string before8 = asciiRun(0, position), after8 = asciiRun(position, after);
            const From text = asciiAs<From>(before8) + piece + asciiAs<From>(after8);
            const To expected = asciiAs<To>(before8) + lossyAlone + asciiAs<To>(after8);
            EXPECT_EQ(lossy(text), expected);
            const std::optional<To> converted = strict(text);
            ASSERT_EQ(converted.has_value(), strictAlone.has_value());
            if (converted) {
                EXPECT_EQ(*converted, expected);
                EXPECT_EQ(back(*converted), text);
            }
        }
    }
}

TEST(Utf, SequencesAtEveryPlaceOfTheWordPathConvertAsAlone) {
    const std::string sequences[] = {
        "\xC3\xB1",          // two bytes
        "\xE2\x82\xAC",      // three bytes
        "\xF0\x9F\x98\x80",  // four bytes: a surrogate pair
        "\x80",              // lone continuation
        "\xFF",              // never valid
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // surrogate in UTF-8
        "\xE2\x82",          // truncated
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
    };
    const auto strict = [](const std::string& text) {
        std::optional<std::u16string> converted = utf8ToUtf16(text);
        EXPECT_EQ(isValidUtf8(text), converted.has_value());
        return converted;
    };
    const auto lossy = [](const std::string& text) { return u16(text); };
    const auto back = [](const std::u16string& text) { return utf16ToUtf8(text); };
    for (const std::string& sequence : sequences) {
        SCOPED_TRACE(::testing::PrintToString(sequence));
        expectConvertsAsAloneAtEveryPlace(sequence, strict, lossy, back);
    }
}

TEST(Utf, CodeUnitsAtEveryPlaceOfTheWordPathEncodeAsAlone) {
    const std::u16string units[] = {
        u"\u0080",                            // the first unit above ASCII
        u"\u00FF",                            // a full low byte
        u"\u0100",                            // ASCII in the low byte, not in the high one
        u"\u7F7F",                            // the same, with 0x7F in both
        u"\uFF7F",                            // a full high byte
        u"\u20AC",                            // three bytes
        u"\U0001F37A",                        // a surrogate pair
        std::u16string(1, char16_t(0xD800)),  // unpaired surrogates
        std::u16string(1, char16_t(0xDC00)),
    };
    const auto strict = [](const std::u16string& text) { return utf16ToUtf8(text); };
    const auto lossy = [](const std::u16string& text) { return u8(text); };
    const auto back = [](const std::string& text) { return utf8ToUtf16(text); };
    for (const std::u16string& unit : units) {
        SCOPED_TRACE(::testing::Message() << "unit " << std::hex << unsigned(unit[0]));
        expectConvertsAsAloneAtEveryPlace(unit, strict, lossy, back);
    }
}

// The form that decodes into the caller's buffer writes no more than the input's length in code units, gives the
// number it wrote, and refuses what the string form refuses.
TEST(Utf, DecodesIntoABufferOfTheInputsLength) {
    const std::string texts[] = {"", "a", "plain ASCII text, longer than a word", "Mu\xC3\xB1oz \xE2\x82\xAC 12",
                                 "\xF0\x9F\x8D\xBA beer at the start of a long run of ASCII", "bad \xC0\xAF here",
                                 "truncated at the end \xE2\x82"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        std::vector<char16_t> buffer(text.size());
        const std::optional<std::size_t> written = utf8ToUtf16(text, buffer.data());
        const std::optional<std::u16string> expected = utf8ToUtf16(text);
        ASSERT_EQ(written.has_value(), expected.has_value());
        if (written) {
            EXPECT_EQ(std::u16string(buffer.data(), *written), *expected);
        }
    }
}

TEST(Utf, NullLiteralIsEmpty) {
    EXPECT_EQ(u16(static_cast<const char*>(nullptr)), u"");
}

}  // namespace
}  // namespace platform
