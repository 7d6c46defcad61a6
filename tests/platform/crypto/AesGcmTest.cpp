#include "platform/crypto/AesGcm.h"

#include <gtest/gtest.h>

#include "CryptoTestSupport.h"

namespace platform::crypto {
namespace {

using testing::bytesOf;
using testing::fromHex;
using testing::toHex;

const std::vector<uint8_t> kKey = fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");

// The published AES-256-GCM vector with a 96-bit IV and associated data, laid out as nonce || ciphertext || tag.
TEST(AesGcm, OpensTheStandardVector) {
    const auto sealed = fromHex(
        "cafebabefacedbaddecaf888"
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e"
        "6393ba7a0abcc9f662"
        "76fc6ece0f4e1768cddf8853bb2d551b");
    const auto aad = fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    CryptoError error = CryptoError::Internal;
    auto plain = aesGcmOpen(kKey, sealed, aad, &error);
    ASSERT_TRUE(plain) << cryptoErrorText(error);
    EXPECT_EQ(error, CryptoError::None);
    EXPECT_EQ(toHex(*plain),
              "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
              "aa0de657ba637b39");
}

TEST(AesGcm, SealsWithAFreshNonceAndRoundTrips) {
    for (const std::string text : {"", "x", "a message longer than one block of sixteen bytes"}) {
        const auto plain = bytesOf(text);
        auto first = aesGcmSeal(kKey, plain, bytesOf("aad"));
        auto second = aesGcmSeal(kKey, plain, bytesOf("aad"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->size(), plain.size() + kAesGcmOverhead);
        EXPECT_NE(*first, *second) << "the nonce must differ between seals";
        auto opened = aesGcmOpen(kKey, *first, bytesOf("aad"));
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, plain);
    }
}

TEST(AesGcm, RefusesAnythingChanged) {
    const auto plain = bytesOf("secret value");
    auto sealed = aesGcmSeal(kKey, plain, bytesOf("name"));
    ASSERT_TRUE(sealed);
    auto otherKey = kKey;
    otherKey[0] ^= 1;

    CryptoError error = CryptoError::None;
    EXPECT_FALSE(aesGcmOpen(otherKey, *sealed, bytesOf("name"), &error));
    EXPECT_EQ(error, CryptoError::BadDecrypt);
    EXPECT_FALSE(aesGcmOpen(kKey, *sealed, bytesOf("other"), &error));
    EXPECT_EQ(error, CryptoError::BadDecrypt);
    for (std::size_t i = 0; i < sealed->size(); ++i) {
        auto damaged = *sealed;
        damaged[i] ^= 0x80;
        EXPECT_FALSE(aesGcmOpen(kKey, damaged, bytesOf("name"), &error)) << "byte " << i;
        EXPECT_EQ(error, CryptoError::BadDecrypt);
    }
    const std::vector<uint8_t> cut(sealed->begin(), sealed->begin() + kAesGcmOverhead - 1);
    EXPECT_FALSE(aesGcmOpen(kKey, cut, bytesOf("name"), &error));
    EXPECT_EQ(error, CryptoError::InvalidDataLength);
    const std::vector<uint8_t> shortKey(16, 1);
    EXPECT_FALSE(aesGcmSeal(shortKey, plain, {}, &error));
    EXPECT_EQ(error, CryptoError::InvalidKeySize);
}

}  // namespace
}  // namespace platform::crypto
