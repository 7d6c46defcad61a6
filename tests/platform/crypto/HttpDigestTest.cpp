// The HTTP authentication arithmetic against the worked example of RFC 2617 and the Base64 padding cases.
#include <gtest/gtest.h>

#include <vector>

#include "platform/crypto/HttpDigest.h"

namespace {

TEST(HttpDigest, MatchesTheRfcExample) {
    const std::string ha1 = platform::crypto::httpDigestHa1("Mufasa", "testrealm@host.com", "Circle Of Life", false,
                                                            "", "");
    EXPECT_EQ(platform::crypto::httpDigestResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b",
                                                   "auth", "GET", "/dir/index.html"),
              "6629fae49393a05397450978507c4ef1");
    EXPECT_EQ(platform::crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string sess = platform::crypto::httpDigestHa1("u", "r", "p", true, "n", "c");
    EXPECT_EQ(sess, platform::crypto::md5Hex(platform::crypto::md5Hex("u:r:p") + ":n:c"));
}

TEST(HttpDigest, Base64PadsAllThreeCases) {
    EXPECT_EQ(platform::crypto::base64(""), "");
    EXPECT_EQ(platform::crypto::base64("f"), "Zg==");
    EXPECT_EQ(platform::crypto::base64("fo"), "Zm8=");
    EXPECT_EQ(platform::crypto::base64("foo"), "Zm9v");
    EXPECT_EQ(platform::crypto::base64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(HttpDigest, ClientNonceAndNonceCountTexts) {
    const std::vector<uint8_t> bytes = {0x00, 0x0a, 0x4f, 0x11, 0x3b, 0xff};
    EXPECT_EQ(platform::crypto::lowerHex(bytes), "000a4f113bff");
    EXPECT_EQ(platform::crypto::lowerHex({}), "");
    const std::pair<uint32_t, const char*> counts[] = {
        {1, "00000001"}, {10, "0000000a"}, {0x1234abcd, "1234abcd"}, {0xffffffff, "ffffffff"}, {0, "00000000"}};
    for (const auto& [count, text] : counts)
        EXPECT_EQ(platform::crypto::httpDigestNonceCount(count), text);
}

}  // namespace
