// Base64 against the test vectors of RFC 4648, with line breaks, and the reading rules its callers choose.
#include "platform/crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::crypto::base64Decode;
using platform::crypto::base64Encode;
using platform::crypto::Base64Rules;

std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Base64, TheVectorsOfTheStandardBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded) << plain;
        const auto decoded = base64Decode(encoded);
        EXPECT_TRUE(decoded.ok) << encoded;
        EXPECT_EQ(decoded.bytes, bytesOf(plain)) << encoded;
    }
}

TEST(Base64, LineEndsFollowEveryFullLine) {
    EXPECT_EQ(base64Encode(bytesOf("foobar"), 4, "\r\n"), "Zm9v\r\nYmFy\r\n");
    EXPECT_EQ(base64Encode(bytesOf("fooba"), 4, "\n"), "Zm9v\nYmE=\n");
    EXPECT_EQ(base64Encode(bytesOf("foob"), 8, "\n"), "Zm9vYg==\n");
    EXPECT_EQ(base64Encode(bytesOf("foo"), 8, "\n"), "Zm9v");
    EXPECT_EQ(base64Encode(bytesOf(""), 4, "\n"), "");
}

TEST(Base64, ReadingRulesAndWhereATextStopsBeingBase64) {
    const Base64Rules lenient;
    const Base64Rules lines{.skipped = "\r\n"};
    const Base64Rules strict{.skipped = {}, .paddingEndsText = true, .canonical = true};
    const Base64Rules blanksToTheEnd{.skipped = " \n", .paddingEndsText = true};
    struct Case {
        const char* text;
        const Base64Rules* rules;
        bool ok;
        std::string bytes;  // when ok
        size_t errorAt;     // when not
    } cases[] = {
        {"Zg==Zm8=", &lenient, true, "ffo", 0},
        {"Zg==Zm8=", &strict, false, "", 4},
        {"Zm9v\r\nYmFy\r\n", &lines, true, "foobar", 0},
        {"Zm9v\r\nYmFy", &lenient, false, "", 4},
        {"Zm9v Ym Fy\n", &blanksToTheEnd, true, "foobar", 0},
        {"Zg== \n", &blanksToTheEnd, true, "f", 0},
        {"Zg== x", &blanksToTheEnd, false, "", 5},
        {"Zm9", &lenient, false, "", 3},
        {"Zm9v*mFy", &lenient, false, "", 4},
        {"=m9v", &lenient, false, "", 0},
        {"Z=9v", &lenient, false, "", 1},
        {"Zm=v", &lenient, false, "", 3},
        {"Zh==", &lenient, true, "f", 0},  // dropped bits ignored ...
        {"Zh==", &strict, false, "", 1},   // ... unless the text must be canonical
        {"Zm9=", &strict, false, "", 2},
        {"Zm8=", &strict, true, "fo", 0},
    };
    for (const Case& c : cases) {
        const auto decoded = base64Decode(c.text, *c.rules);
        EXPECT_EQ(decoded.ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(decoded.bytes, bytesOf(c.bytes)) << c.text;
        } else {
            EXPECT_EQ(decoded.errorAt, c.errorAt) << c.text;
        }
    }
}

TEST(Base64, ValuesAndDigitsOfTheAlphabet) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i) {
        EXPECT_EQ(platform::crypto::base64Value(static_cast<unsigned char>(alphabet[i])), static_cast<int>(i));
        EXPECT_EQ(platform::crypto::base64Digit(static_cast<uint32_t>(i)), alphabet[i]);
    }
    for (char32_t c : {U'=', U'-', U'_', U' ', U'\0', U'\u00C1'})
        EXPECT_EQ(platform::crypto::base64Value(c), -1);
}

}  // namespace
