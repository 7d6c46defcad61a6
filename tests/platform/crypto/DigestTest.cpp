#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/CryptoTestSupport.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Hmac.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Random.h"

namespace platform::crypto {
namespace {

using testing::bytesOf;
using testing::fromHex;
using testing::toHex;

const char* const kLong448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

TEST(Digest, StandardVectors) {
    struct Case {
        DigestAlgorithm algorithm;
        std::string message;
        const char* hex;
    };
    const Case cases[] = {
        {DigestAlgorithm::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {DigestAlgorithm::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {DigestAlgorithm::Md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {DigestAlgorithm::Sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {DigestAlgorithm::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {DigestAlgorithm::Sha1, kLong448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {DigestAlgorithm::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestAlgorithm::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestAlgorithm::Sha256, kLong448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {DigestAlgorithm::Sha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce"
         "8"
         "0e2a9ac94fa54ca49f"},
        {DigestAlgorithm::Sha512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417"
         "a"
         "81a538327af927da3e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toHex(digest(c.algorithm, bytesOf(c.message))), c.hex) << c.message;
        EXPECT_EQ(digestSize(c.algorithm) * 2, std::string(c.hex).size());
    }
    EXPECT_EQ(toHex(sha256(bytesOf("abc"))), toHex(digest(DigestAlgorithm::Sha256, bytesOf("abc"))));
}

TEST(Digest, IncrementalMatchesOneShotAndStartsOverAfterFinish) {
    // A million 'a' in uneven pieces.
    Digest sha1Digest(DigestAlgorithm::Sha1);
    Digest sha256Digest(DigestAlgorithm::Sha256);
    ASSERT_TRUE(sha1Digest.ok());
    const std::vector<uint8_t> piece(999, 'a');
    size_t total = 0;
    while (total < 1000000) {
        const size_t n = std::min(piece.size(), 1000000 - total);
        ASSERT_TRUE(sha1Digest.update(std::span(piece).first(n)));
        ASSERT_TRUE(sha256Digest.update(std::span(piece).first(n)));
        total += n;
    }
    EXPECT_EQ(toHex(sha1Digest.finish()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(toHex(sha256Digest.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    // After finish the object hashes a new message.
    sha256Digest.update(bytesOf("ab"));
    sha256Digest.update(bytesOf("c"));
    std::vector<uint8_t> out(32);
    ASSERT_TRUE(sha256Digest.finish(std::span<uint8_t>(out)));
    EXPECT_EQ(toHex(out), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    std::vector<uint8_t> tooSmall(31);
    EXPECT_FALSE(sha256Digest.finish(std::span<uint8_t>(tooSmall)));

    Digest moved = std::move(sha256Digest);
    EXPECT_TRUE(moved.ok());
    EXPECT_FALSE(sha256Digest.ok());  // NOLINT(bugprone-use-after-move): a moved-from digest refuses work
    EXPECT_FALSE(sha256Digest.update(bytesOf("x")));
}

TEST(Hmac, Rfc4231AndRfc2202Vectors) {
    struct Case {
        DigestAlgorithm algorithm;
        std::vector<uint8_t> key;
        std::string data;
        const char* hex;
    };
    const Case cases[] = {
        {DigestAlgorithm::Sha256, std::vector<uint8_t>(20, 0x0b), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {DigestAlgorithm::Sha256, bytesOf("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than the block is hashed first.
        {DigestAlgorithm::Sha256, std::vector<uint8_t>(131, 0xaa),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {DigestAlgorithm::Sha256, {}, "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
        {DigestAlgorithm::Sha1, std::vector<uint8_t>(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {DigestAlgorithm::Sha1, bytesOf("Jefe"), "what do ya want for nothing?",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toHex(hmac(c.algorithm, c.key, bytesOf(c.data))), c.hex) << c.data;
    }

    // Incremental, twice with one key.
    Hmac mac(DigestAlgorithm::Sha256, bytesOf("Jefe"));
    ASSERT_TRUE(mac.ok());
    for (int round = 0; round < 2; ++round) {
        mac.update(bytesOf("what do ya want "));
        mac.update(bytesOf("for nothing?"));
        EXPECT_EQ(toHex(mac.finish()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    }
}

TEST(Pbkdf2, Rfc6070AndSha256Vectors) {
    struct Case {
        DigestAlgorithm algorithm;
        std::string password;
        std::string salt;
        uint32_t iterations;
        const char* hex;
    };
    const Case cases[] = {
        {DigestAlgorithm::Sha1, "password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {DigestAlgorithm::Sha1, "password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {DigestAlgorithm::Sha1, "password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
        {DigestAlgorithm::Sha1, "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {DigestAlgorithm::Sha1, std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         "56fa6aa75548099dcc37d7f03425e0c3"},
        {DigestAlgorithm::Sha256, "password", "salt", 1,
         "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {DigestAlgorithm::Sha256, "password", "salt", 4096,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const Case& c : cases) {
        const size_t length = std::string(c.hex).size() / 2;
        const auto key = pbkdf2(c.algorithm, asBytes(c.password), asBytes(c.salt), c.iterations, length);
        ASSERT_TRUE(key.has_value()) << c.password;
        EXPECT_EQ(toHex(*key), c.hex) << c.password << " " << c.iterations;
    }
}

TEST(Pbkdf2, RejectsZeroIterationsAndEmptyOutput) {
    CryptoError error = CryptoError::None;
    EXPECT_FALSE(pbkdf2(DigestAlgorithm::Sha1, asBytes("pw"), asBytes("salt"), 0, 16, &error).has_value());
    EXPECT_EQ(error, CryptoError::InvalidArgument);
    EXPECT_FALSE(pbkdf2(DigestAlgorithm::Sha1, asBytes("pw"), asBytes("salt"), 1, 0, &error).has_value());
    EXPECT_EQ(error, CryptoError::InvalidArgument);
    std::vector<uint8_t> out(8, 0xEE);
    EXPECT_FALSE(pbkdf2Into(out, DigestAlgorithm::Sha1, asBytes("pw"), asBytes("salt"), 0, &error));
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0));  // wiped
}

TEST(Random, FillsAndWipes) {
    const auto a = randomBytes(32);
    const auto b = randomBytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(randomBytes(0).has_value());

    std::vector<uint8_t> secret = {1, 2, 3};
    secureWipe(secret);
    EXPECT_TRUE(secret.empty());
    std::string password = "hunter2";
    secureWipe(password);
    EXPECT_TRUE(password.empty());
    EXPECT_EQ(cryptoErrorText(CryptoError::BadDecrypt), "bad decrypt");
}

}  // namespace
}  // namespace platform::crypto
