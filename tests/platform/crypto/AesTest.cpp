#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/Aes.h"
#include "platform/crypto/CryptoTestSupport.h"

namespace platform::crypto {
namespace {

using testing::bytesOf;
using testing::fromHex;
using testing::toHex;

// NIST SP 800-38A, appendix F.
const char* const kPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad"
    "2"
    "b417be66c3710";
const char* const kIv = "000102030405060708090a0b0c0d0e0f";
const char* const kKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const kKey192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
const char* const kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

struct Vector {
    const char* name;
    AesMode mode;
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;
};

const Vector kVectors[] = {
    {"ECB-AES128", AesMode::Ecb, kKey128, "", kPlain,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8"
     "2"
     "23207104725dd4"},
    {"CBC-AES128", AesMode::Cbc, kKey128, kIv, kPlain,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac091"
     "2"
     "0eca307586e1a7"},
    {"CBC-AES192", AesMode::Cbc, kKey192, kIv, kPlain,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e008b0e27988598881d"
     "9"
     "20a9e64f5615cd"},
    {"CBC-AES256", AesMode::Cbc, kKey256, kIv, kPlain,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcd"
     "a"
     "6c19078c6a9d1b"},
    {"CFB128-AES128", AesMode::Cfb128, kKey128, kIv, kPlain,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0ee"
     "a"
     "c4c66f9ff7f2e6"},
    {"CFB8-AES128", AesMode::Cfb8, kKey128, kIv, "6bc1bee22e409f96e93d7e117393172aae2d",
     "3b79424c9c0dd436bace9e0ed4586a4f32b9"},
};

TEST(Aes, NistVectorsBothWays) {
    for (const Vector& v : kVectors) {
        const auto key = fromHex(v.key);
        const auto iv = fromHex(v.iv);
        const auto encrypted = aesEncrypt(v.mode, key, iv, fromHex(v.plain));
        ASSERT_TRUE(encrypted.has_value()) << v.name;
        EXPECT_EQ(toHex(*encrypted), v.cipher) << v.name;
        const auto decrypted = aesDecrypt(v.mode, key, iv, fromHex(v.cipher));
        ASSERT_TRUE(decrypted.has_value()) << v.name;
        EXPECT_EQ(toHex(*decrypted), v.plain) << v.name;
    }
}

TEST(Aes, PiecewiseAndInPlaceMatchOneShot) {
    for (const Vector& v : kVectors) {
        const auto key = fromHex(v.key);
        const auto iv = fromHex(v.iv);
        const auto plain = fromHex(v.plain);
        auto cipher = AesCipher::create(v.mode, CipherDirection::Encrypt, key, iv);
        ASSERT_TRUE(cipher.has_value()) << v.name;
        // Uneven pieces: block modes hold back partial blocks.
        std::vector<uint8_t> out;
        ASSERT_TRUE(cipher->update(std::span(plain).first(5), out));
        ASSERT_TRUE(cipher->update(std::span(plain).subspan(5), out));
        ASSERT_TRUE(cipher->finish(out));
        EXPECT_EQ(toHex(out), v.cipher) << v.name;

        // In place after an IV reset: the chain restarts.
        ASSERT_TRUE(cipher->resetIv(iv));
        std::vector<uint8_t> data = plain;
        ASSERT_TRUE(cipher->processInPlace(data));
        EXPECT_EQ(toHex(data), v.cipher) << v.name;
    }
}

TEST(Aes, CbcChainContinuesAcrossCallsUntilTheIvIsReset) {
    const auto key = fromHex(kKey256);
    const auto iv = fromHex(kIv);
    const auto plain = fromHex(kPlain);
    auto cipher = AesCipher::create(AesMode::Cbc, CipherDirection::Decrypt, key, iv);
    ASSERT_TRUE(cipher.has_value());
    std::vector<uint8_t> data = fromHex(kVectors[3].cipher);
    ASSERT_TRUE(cipher->processInPlace(std::span(data).first(32)));
    ASSERT_TRUE(cipher->processInPlace(std::span(data).subspan(32)));
    EXPECT_EQ(data, plain);

    // Without a reset the next message would chain on; with one it decrypts from the start again.
    std::vector<uint8_t> again = fromHex(kVectors[3].cipher);
    ASSERT_TRUE(cipher->resetIv(iv));
    ASSERT_TRUE(cipher->processInPlace(again));
    EXPECT_EQ(again, plain);
}

TEST(Aes, Pkcs7PaddingRoundTripsAndDetectsDamage) {
    const auto key = fromHex(kKey128);
    const auto iv = fromHex(kIv);
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 33u}) {
        const std::vector<uint8_t> plain(length, 0x5A);
        for (AesMode mode : {AesMode::Cbc, AesMode::Ecb}) {
            const auto modeIv = mode == AesMode::Ecb ? std::vector<uint8_t>() : iv;
            const auto encrypted = aesEncrypt(mode, key, modeIv, plain, AesPadding::Pkcs7);
            ASSERT_TRUE(encrypted.has_value());
            EXPECT_EQ(encrypted->size(), (length / 16 + 1) * 16) << length;
            const auto decrypted = aesDecrypt(mode, key, modeIv, *encrypted, AesPadding::Pkcs7);
            ASSERT_TRUE(decrypted.has_value());
            EXPECT_EQ(*decrypted, plain);
        }
    }
    // Whole blocks get a full block of 0x10 bytes.
    const std::vector<uint8_t> oneBlock(16, 0x42);
    const auto padded = aesEncrypt(AesMode::Ecb, key, {}, oneBlock, AesPadding::Pkcs7);
    ASSERT_TRUE(padded.has_value());
    const auto raw = aesDecrypt(AesMode::Ecb, key, {}, *padded);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(toHex(std::vector<uint8_t>(raw->begin() + 16, raw->end())), "10101010101010101010101010101010");

    // The wrong key almost never leaves valid padding: over a few keys, every failure is BadDecrypt.
    const auto encrypted = aesEncrypt(AesMode::Cbc, key, iv, bytesOf("secret message"), AesPadding::Pkcs7);
    ASSERT_TRUE(encrypted.has_value());
    int failures = 0;
    for (uint8_t k = 1; k <= 8; ++k) {
        std::vector<uint8_t> wrongKey = key;
        wrongKey[0] ^= k;
        CryptoError error = CryptoError::None;
        const auto result = aesDecrypt(AesMode::Cbc, wrongKey, iv, *encrypted, AesPadding::Pkcs7, &error);
        if (!result) {
            EXPECT_EQ(error, CryptoError::BadDecrypt);
            ++failures;
        }
    }
    EXPECT_GT(failures, 0);
    CryptoError error = CryptoError::None;
    EXPECT_FALSE(aesDecrypt(AesMode::Cbc, key, iv, std::span(*encrypted).first(15), AesPadding::Pkcs7, &error));
    EXPECT_EQ(error, CryptoError::InvalidDataLength);
}

TEST(Aes, BadSizesAreErrors) {
    const std::vector<uint8_t> key16(16, 1), key20(20, 1), key24(24, 1), iv16(16, 2), iv8(8, 2);
    const std::vector<uint8_t> block(16, 3), partial(15, 3);
    struct Case {
        AesMode mode;
        const std::vector<uint8_t>* key;
        const std::vector<uint8_t>* iv;
        const std::vector<uint8_t>* data;
        AesPadding padding;
        CryptoError expected;
    };
    const std::vector<uint8_t> none;
    const Case cases[] = {
        {AesMode::Cbc, &key20, &iv16, &block, AesPadding::None, CryptoError::InvalidKeySize},
        {AesMode::Cbc, &none, &iv16, &block, AesPadding::None, CryptoError::InvalidKeySize},
        {AesMode::Cbc, &key24, &iv16, &block, AesPadding::None, CryptoError::None},
        {AesMode::Cbc, &key16, &iv8, &block, AesPadding::None, CryptoError::InvalidIvSize},
        {AesMode::Cbc, &key16, &none, &block, AesPadding::None, CryptoError::InvalidIvSize},
        {AesMode::Cfb8, &key16, &iv8, &block, AesPadding::None, CryptoError::InvalidIvSize},
        {AesMode::Ecb, &key16, &iv16, &block, AesPadding::None, CryptoError::InvalidIvSize},
        {AesMode::Cbc, &key16, &iv16, &partial, AesPadding::None, CryptoError::InvalidDataLength},
        {AesMode::Ecb, &key16, &none, &partial, AesPadding::None, CryptoError::InvalidDataLength},
        {AesMode::Cfb128, &key16, &iv16, &partial, AesPadding::None, CryptoError::None},
        {AesMode::Cfb128, &key16, &iv16, &block, AesPadding::Pkcs7, CryptoError::InvalidArgument},
    };
    for (const Case& c : cases) {
        for (bool encrypt : {true, false}) {
            CryptoError error = CryptoError::Internal;
            const auto result = encrypt ? aesEncrypt(c.mode, *c.key, *c.iv, *c.data, c.padding, &error)
                                        : aesDecrypt(c.mode, *c.key, *c.iv, *c.data, c.padding, &error);
            EXPECT_EQ(error, c.expected) << cryptoErrorText(c.expected) << " key " << c.key->size();
            EXPECT_EQ(result.has_value(), c.expected == CryptoError::None);
        }
    }

    auto cipher = AesCipher::create(AesMode::Cbc, CipherDirection::Encrypt, key16, iv16);
    ASSERT_TRUE(cipher.has_value());
    std::vector<uint8_t> data = partial;
    CryptoError error = CryptoError::None;
    EXPECT_FALSE(cipher->processInPlace(data, &error));
    EXPECT_EQ(error, CryptoError::InvalidDataLength);
    EXPECT_EQ(data, partial);
    EXPECT_FALSE(cipher->resetIv(iv8, &error));
    EXPECT_EQ(error, CryptoError::InvalidIvSize);
    std::vector<uint8_t> out;
    ASSERT_TRUE(cipher->update(partial, out));
    EXPECT_FALSE(cipher->finish(out, &error));
    EXPECT_EQ(error, CryptoError::InvalidDataLength);
    // Finished: further work needs a new IV.
    EXPECT_FALSE(cipher->update(block, out, &error));
    EXPECT_EQ(error, CryptoError::InvalidArgument);
    EXPECT_TRUE(cipher->resetIv(iv16));
    EXPECT_TRUE(cipher->processInPlace(data = block));

    auto padded = AesCipher::create(AesMode::Cbc, CipherDirection::Encrypt, key16, iv16, AesPadding::Pkcs7);
    ASSERT_TRUE(padded.has_value());
    EXPECT_FALSE(padded->processInPlace(data, &error));
    EXPECT_EQ(error, CryptoError::InvalidArgument);
}

}  // namespace
}  // namespace platform::crypto
