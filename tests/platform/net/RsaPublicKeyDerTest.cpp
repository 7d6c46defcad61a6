// RSA public keys sent as bytes: both DER forms are read, anything else (or anything after the key) is refused,
// and what the key encrypts the private half decrypts.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/net/RsaPublicKey.h"
#include "platform/net/TcpSocket.h"
#include "support/httpserver/LoopbackServer.h"

namespace {

// Lets unique_ptr release the key also when an ASSERT leaves the test early.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// Starting from a null pointer makes the OpenSSL encoder allocate the buffer itself, so it has to
// be released with OPENSSL_free after the copy. A result of zero or less gives an empty vector.
std::vector<uint8_t> der(int (*encode)(const EVP_PKEY*, unsigned char**), EVP_PKEY* key) {
    unsigned char* out = nullptr;
    const int n = encode(key, &out);
    std::vector<uint8_t> bytes(out, out + (n > 0 ? n : 0));
    OPENSSL_free(out);
    return bytes;
}

// The SubjectPublicKeyInfo form, which wraps the key together with its algorithm identifier.
int spki(const EVP_PKEY* k, unsigned char** out) {
    return i2d_PUBKEY(k, out);
}

// For an RSA key this is the bare PKCS#1 structure, with no algorithm identifier around it.
int pkcs1(const EVP_PKEY* k, unsigned char** out) {
    return i2d_PublicKey(k, out);
}

TEST(RsaPublicKeyDer, ReadsBothFormsAndRefusesTheRest) {
    // 1024 bits give the 128-byte block that blockSize and the decryption buffer below count on.
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(1024));
    ASSERT_NE(key, nullptr);
    for (auto* encode : {spki, pkcs1}) {
        const auto bytes = der(encode, key.get());
        auto rsa = platform::RsaPublicKey::fromDer(bytes.data(), bytes.size());
        ASSERT_NE(rsa, nullptr);
        EXPECT_EQ(rsa->blockSize(), 128u);
        const uint8_t secret[] = {1, 2, 3};
        std::vector<uint8_t> cipher;
        ASSERT_TRUE(rsa->encrypt(secret, sizeof(secret), cipher));
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
        std::vector<uint8_t> plain(128);
        // Goes in as the capacity, 128, and comes back as the length of the plain text, here 3.
        size_t length = plain.size();
        ASSERT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
        // The padding must match what encrypt applied, or the secret would not come back.
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING), 1);
        ASSERT_EQ(EVP_PKEY_decrypt(ctx, plain.data(), &length, cipher.data(), cipher.size()), 1);
        EVP_PKEY_CTX_free(ctx);
        EXPECT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + static_cast<long>(length)),
                  std::vector<uint8_t>(secret, secret + 3));

        auto longer = bytes;
        longer.push_back(0);
        EXPECT_EQ(platform::RsaPublicKey::fromDer(longer.data(), longer.size()), nullptr) << "bytes after the key";
        // With its last byte cut off, the key no longer fills the length its DER header declares.
        EXPECT_EQ(platform::RsaPublicKey::fromDer(bytes.data(), bytes.size() - 1), nullptr);
    }
    const uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01, 0x05};
    EXPECT_EQ(platform::RsaPublicKey::fromDer(garbage, sizeof(garbage)), nullptr);
    EXPECT_EQ(platform::RsaPublicKey::fromDer(nullptr, 0), nullptr);
}

// The server sends only after the go-ahead byte, so the first wait is sure to find silence. The
// "x" is never read, so data is still pending when cancel is called: the -1 shows that a cancel
// outranks readable data.
TEST(TcpSocketWaitReadable, TellsDataFromSilenceAndStopsOnCancel) {
    testsupport::LoopbackServer server([](testsupport::ServerConnection& c) {
        char b[1];
        c.readExact(b, 1);  // the client's go-ahead
        c.writeAll("x");
        c.readExact(b, 1);  // wait until the client is done
    });
    platform::TcpSocket s;
    ASSERT_TRUE(s.connect("127.0.0.1", server.port()));
    EXPECT_EQ(s.waitReadable(std::chrono::milliseconds(20)), 0) << "nothing sent yet";
    ASSERT_EQ(s.write("g", 1), 1);
    EXPECT_EQ(s.waitReadable(std::chrono::milliseconds(10000)), 1);
    s.cancel();
    EXPECT_EQ(s.waitReadable(std::chrono::milliseconds(10000)), -1);
    EXPECT_EQ(s.lastError().status, platform::NetStatus::cancelled);
    // Needed before the last write, which would otherwise be refused; that byte lets the handler's
    // second readExact finish.
    s.resetCancel();
    ASSERT_EQ(s.write("e", 1), 1);
}

}  // namespace
