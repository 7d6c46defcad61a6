/*
 * Checks Base64 in both directions with fixed texts, malformed input and random bytes, then the
 * helpers and exception factories beside them. encode keeps absent input apart from empty input,
 * while decode answers both with an empty vector. Malformed text raises an exception whose message
 * tells which check refused it, so the expected messages also fix the order of the checks.
 */
#include "objectlayer/util/ZYRBase64Encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

// Copying through the iterator pair converts char by char, so '\xff' becomes 255 whether or not
// char is signed.
std::vector<uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(ZYRBase64EncodingTest, EncodesFullAndPaddedGroups) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    // Three bytes fill four characters exactly. Two bytes need three characters and one '=', one
    // byte needs two characters and "==". The last case reaches the end of the alphabet: ff fe fd
    // splits into the 6-bit values 63, 63, 59 and 61, which are '/', '/', '7' and '9'.
    const Case cases[] = {{"Man", u"TWFu"}, {"Ma", u"TWE="}, {"M", u"TQ=="}, {"", u""}, {"\xff\xfe\xfd", u"//79"}};
    for (const auto& c : cases)
        EXPECT_EQ(ZYRBase64Encoding::encode(bytes(c.in)), c.out) << c.in;
    // Absent input stays absent and does not turn into an empty text.
    EXPECT_EQ(ZYRBase64Encoding::encode(std::optional<std::vector<uint8_t>>()), std::nullopt);
}

TEST(ZYRBase64EncodingTest, DecodesValidTextIncludingPaddedGroupsMidText) {
    EXPECT_EQ(ZYRBase64Encoding::decode(u"TWFu"), bytes("Man"));
    EXPECT_EQ(ZYRBase64Encoding::decode(u"TWE="), bytes("Ma"));
    EXPECT_EQ(ZYRBase64Encoding::decode(u"TQ=="), bytes("M"));
    // A padded group may stand before further groups; their bytes simply follow.
    EXPECT_EQ(ZYRBase64Encoding::decode(u"TQ==TWFu"), bytes("MMan"));
    // Each group is decoded by itself: "TWE=" gives Ma and "TQ==" adds M.
    EXPECT_EQ(ZYRBase64Encoding::decode(u"TWE=TQ=="), bytes("MaM"));
    // The result type has no absent state, so a caller cannot tell absent text from empty text by
    // it.
    EXPECT_TRUE(ZYRBase64Encoding::decode(std::optional<std::u16string>()).empty());
    EXPECT_TRUE(ZYRBase64Encoding::decode(std::optional<std::u16string>(u"")).empty());
}

TEST(ZYRBase64EncodingTest, RejectsMalformedTextWithTheOffendingCharacter) {
    struct Case {
        std::u16string in;
        std::u16string message;
    };
    // The length is tested first, so "TWFuT" fails on its five characters. A '=' in the first two
    // places of a group is simply outside the alphabet and is reported by getCharAsInt. In "TW=u"
    // the '=' is allowed in third place, but then the fourth must be '=' too, so decode itself
    // names 'u'. Line breaks and spaces are not skipped.
    const Case cases[] = {
        {u"TWE", u"text length not multiple of 4 bytes"},
        {u"TWFuT", u"text length not multiple of 4 bytes"},
        {u"TW=u", u"decode: unexpected character 'u'"},
        {u"TW\nu", u"getCharAsInt: unexpected character '\n'"},
        {u"T Fu", u"getCharAsInt: unexpected character ' '"},
        {u"=WFu", u"getCharAsInt: unexpected character '='"},
        {u"T=Fu", u"getCharAsInt: unexpected character '='"},
        {u"TWF\u00e9", u"getCharAsInt: unexpected character '\u00e9'"},
        {u"TWFuTW-u", u"getCharAsInt: unexpected character '-'"},
    };
    for (const auto& c : cases) {
        try {
            ZYRBase64Encoding::decode(c.in);
            ADD_FAILURE() << "no exception for " << platform::u8(c.in);
        } catch (const ZYRBase64EncodingException& e) {
            EXPECT_EQ(e.reason(), c.message) << platform::u8(c.in);
            EXPECT_EQ(e.name(), u"ZYRBase64EncodingException");
            EXPECT_EQ(e.errorCode(), 0);
        }
    }
}

TEST(ZYRBase64EncodingTest, RoundTripsRandomBytesOfEveryLengthUpTo64) {
    // The fixed seed yields the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (std::size_t length = 0; length <= 64; ++length) {
        for (int round = 0; round < 8; ++round) {
            std::vector<uint8_t> data(length);
            for (auto& b : data)
                b = static_cast<uint8_t>(rng());
            const std::u16string text = ZYRBase64Encoding::encode(data);
            // Four characters per started group of three bytes: length 4 gives (4 + 2) / 3 * 4 =
            // 8.
            EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
            EXPECT_EQ(ZYRBase64Encoding::decode(text), data) << "length " << length;
        }
    }
}

TEST(ZYRBase64EncodingTest, AlphabetHelpers) {
    // Walks the 64 digit values to show that the two helpers are inverses.
    for (int v = 0; v < 64; ++v)
        EXPECT_EQ(ZYRBase64Encoding::getCharAsInt(ZYRBase64Encoding::getIntAsChar(v)), v);
    // Keeps the low 8 bits, so -1 becomes 255.
    EXPECT_EQ(ZYRBase64Encoding::unsignedByte(-1), 255);
    // Padding has no digit value; decode has to deal with '=' before it asks for one.
    EXPECT_THROW(ZYRBase64Encoding::getCharAsInt(u'='), ZYRBase64EncodingException);
}

TEST(ZYRBase64EncodingTest, ExceptionFactories) {
    // An empty reason and an absent one are different results: getInstance gives the first, the
    // factory taking only an error code gives the second.
    EXPECT_EQ(ZYRBase64EncodingException::getInstance().reason(), u"");
    auto e = ZYRBase64EncodingException::base64EncodingExceptionWithErrorCode(5);
    EXPECT_EQ(e.errorCode(), 5);
    EXPECT_EQ(e.reason(), std::nullopt);
}

}  // namespace
}  // namespace objectlayer
