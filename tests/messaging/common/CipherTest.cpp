/*
 * Compares the stream cipher with an independent OpenSSL computation, and checks Base64 encoding
 * and decoding against known texts. The cipher context carries its position from call to call, so
 * data cut into pieces must give the same bytes as one call, provided the pieces are passed in
 * order to one context. Encrypting and decrypting each start from a freshly initialised context
 * with the same secret.
 */
#include "messaging/common/StreamCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <string>
#include <vector>

#include "messaging/common/Base64.h"

namespace {

using Bytes = std::vector<UI8>;

// The same cipher computed with OpenSSL's AES-128-CFB128 in one call.
Bytes referenceEncrypt(const Bytes& secret, const Bytes& plain) {
    // The key comes from hashing the four bytes 0, 0, 0, 1 followed by the secret. SHA-1 yields 20
    // bytes, of which AES-128 takes the first 16.
    Bytes material = {0, 0, 0, 1};
    material.insert(material.end(), secret.begin(), secret.end());
    UI8 digest[SHA_DIGEST_LENGTH];
    SHA1(material.data(), material.size(), digest);
    UI8 iv[16] = {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cfb128(), nullptr, digest, iv));
    // EVP_EncryptFinal_ex writes behind the bytes already produced, so the buffer has a spare
    // block. The resize below trims it to what was really written.
    Bytes out(plain.size() + 16);
    int written = 0, tail = 0;
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())));
    EXPECT_EQ(1, EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &tail));
    out.resize(static_cast<size_t>(written + tail));
    return out;
}

TEST(CipherTest, MatchesAesCfb128AndCarriesStateAcrossCalls) {
    const Bytes secret = {'s', 'e', 'c', 'r', 'e', 't', 0, 0xFF};
    Bytes plain(1000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<UI8>(i * 31 + 5);
    Bytes expected = referenceEncrypt(secret, plain);

    StreamCipherContext whole;
    ASSERT_EQ(0, StreamCipherInit(&whole, secret.data(), static_cast<UI32>(secret.size())));
    Bytes once(plain.size());
    ASSERT_EQ(0, StreamCipherEncrypt(&whole, plain.data(), static_cast<UI32>(plain.size()), once.data()));
    EXPECT_EQ(expected, once);

    // Pieces of awkward sizes, including empty ones and ones that cross block edges.
    for (size_t step : {1u, 7u, 15u, 16u, 17u, 333u}) {
        // Each step size needs its own context, since the previous one has moved on. With step 7
        // the third piece covers bytes 14 to 20 and so crosses the block edge at 16.
        StreamCipherContext pieces;
        ASSERT_EQ(0, StreamCipherInit(&pieces, secret.data(), static_cast<UI32>(secret.size())));
        Bytes out(plain.size());
        for (size_t at = 0; at < plain.size(); at += step) {
            size_t n = std::min(step, plain.size() - at);
            ASSERT_EQ(0, StreamCipherEncrypt(&pieces, plain.data() + at, static_cast<UI32>(n), out.data() + at));
            // An empty call with null pointers has to succeed and leave the position alone,
            // otherwise the next piece would differ from the expected bytes.
            ASSERT_EQ(0, StreamCipherEncrypt(&pieces, nullptr, 0, nullptr));
        }
        EXPECT_EQ(expected, out) << step;

        StreamCipherContext back;
        ASSERT_EQ(0, StreamCipherInit(&back, secret.data(), static_cast<UI32>(secret.size())));
        Bytes decrypted(plain.size());
        for (size_t at = 0; at < plain.size(); at += step) {
            size_t n = std::min(step, plain.size() - at);
            ASSERT_EQ(0, StreamCipherDecrypt(&back, out.data() + at, static_cast<UI32>(n), decrypted.data() + at));
        }
        EXPECT_EQ(plain, decrypted) << step;
    }
}

TEST(CipherTest, FixedVector) {
    // Short input, against the reference and against bytes kept from one OpenSSL run.
    const Bytes secret = {'k', 'e', 'y'};
    const Bytes plain = {'a', 'b', 'c'};
    Bytes reference = referenceEncrypt(secret, plain);
    EXPECT_EQ((Bytes{0xC6, 0xA6, 0xD7}), reference);  // openssl enc -aes-128-cfb -K 4bcededa4b8441b5b815df05fe621ce2
    StreamCipherContext context;
    ASSERT_EQ(0, StreamCipherInit(&context, secret.data(), 3));
    Bytes out(3);
    ASSERT_EQ(0, StreamCipherEncrypt(&context, plain.data(), 3, out.data()));
    EXPECT_EQ(reference, out);
    EXPECT_EQ(-1, StreamCipherInit(nullptr, secret.data(), 3));
    // A context that never went through StreamCipherInit is refused.
    StreamCipherContext unset;
    EXPECT_EQ(-1, StreamCipherEncrypt(&unset, plain.data(), 3, out.data()));
}

// Passes the length explicitly, so bytes of any value survive, zero included.
ECArray<unsigned char> array(const std::string& text) {
    return ECArray<unsigned char>(static_cast<ETINT32>(text.size()),
                                  reinterpret_cast<const unsigned char*>(text.data()));
}
std::string text(const ECArray<unsigned char>& a) {
    return std::string(reinterpret_cast<const char*>(a.GetRawBufferPtr()), static_cast<size_t>(a.GetLength()));
}

TEST(Base64Test, EncodeWithLinesAndDecodeBack) {
    struct Case {
        std::string plain, encoded;
    } cases[] = {
        {"", ""}, {"f", "Zg==\n"}, {"fo", "Zm8=\n"}, {"foo", "Zm9v\n"}, {"foob", "Zm9vYg==\n"},
    };
    // Each non-empty result ends in a line feed, which the decoder has to skip. "foob" splits into
    // "foo", giving "Zm9v", and a lone "b", giving "Yg==".
    for (auto& c : cases) {
        ECArray<unsigned char> out;
        ASSERT_EQ(0, Base64Encode(array(c.plain), out));
        EXPECT_EQ(c.encoded, text(out));
        ECArray<unsigned char> back;
        ASSERT_EQ(0, Base64Decode(out, back));
        EXPECT_EQ(c.plain, text(back));
    }
    // 54 bytes make exactly 72 characters: one line feed; 55 bytes spill onto a second line.
    ECArray<unsigned char> out;
    // Three bytes of 0xFB split into the 6-bit values 62, 63, 47 and 59, which encode as "+/v7".
    // The line thus exercises both non-alphanumeric characters of the alphabet.
    Base64Encode(array(std::string(54, '\xFB')), out);
    std::string line = text(out);
    ASSERT_EQ(73u, line.size());
    EXPECT_EQ('\n', line[72]);
    EXPECT_EQ(std::string::npos,
              line.find_first_not_of("+/=\n0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    ECArray<unsigned char> two;
    Base64Encode(array(std::string(55, 'x')), two);
    // The first 54 bytes fill a line of 72 characters plus its line feed; the 55th becomes a
    // padded group of 4 with a line feed of its own, 78 in all.
    EXPECT_EQ(72u + 1 + 4 + 1, static_cast<size_t>(two.GetLength()));
    ECArray<unsigned char> back;
    ASSERT_EQ(0, Base64Decode(two, back));
    EXPECT_EQ(std::string(55, 'x'), text(back));
}

TEST(Base64Test, BadTextIsRefusedAndOutputKept) {
    // In order: an incomplete group of four, a foreign character, a single character that holds
    // only 6 bits, data after a padded group, and data after padding inside a group.
    for (const char* bad : {"Zm9", "Zm9v!", "Z===", "Zg==Zg==", "Zm=v"}) {
        // Filled beforehand, so that a decoder that writes before it finds the error is noticed.
        ECArray<unsigned char> out = array("keep");
        EXPECT_EQ(-1, Base64Decode(array(bad), out)) << bad;
        EXPECT_EQ("keep", text(out));
    }
}

}  // namespace
