/*
 * Checks the RSA handshake and the AES-CBC framing of the end-to-end encryption layer, first over
 * a memory stream and then over HTTP. The tests play the peer: they decrypt the client's two keys
 * with the private key, use keyA for what the client sends and keyB for what it receives, and
 * build the replies by hand. Open loads the public key, EndRequest puts the handshake and frames
 * on the wire, and the first Read takes in the answer ahead of the frames. In each direction the
 * frames form one CBC chain, so a cipher object must live as long as its session.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "StreamTestSupport.h"
#include "engine/stream/CVE2eeStream.h"
#include "engine/stream/CVStreamRegistry.h"
#include "platform/crypto/Aes.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

using platform::crypto::AesCipher;
using platform::crypto::AesMode;
using platform::crypto::CipherDirection;

namespace {

// One PKI for the whole file: RSA key generation is slow under the sanitizers.
struct Pki {
    // Declared before pki, whose initializer takes its path. Members are destroyed in reverse
    // order, so the folder object outlives the one built from it.
    testsupport::TempDir dir{"e2ee"};
    testsupport::TestPki pki{dir.path().string()};
};
// Built at the first call and shared by later ones; a local static is initialized once even if a
// server thread and a test get here together.
Pki& pki() {
    static Pki instance;
    return instance;
}

// Returns the plaintext, or an empty vector when decryption fails, so callers check for 32 bytes
// (two 16-byte keys) before cutting it apart.
std::vector<uint8_t> rsaDecrypt(const std::string& keyPem, const uint8_t* data, size_t n) {
    // The BIO reads keyPem in place. It can be freed once the key is parsed, because the EVP_PKEY
    // holds its own data.
    BIO* bio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    // length goes in as the buffer's capacity and comes back as the plaintext's size. 512 bytes
    // are enough for RSA keys up to 4096 bits.
    std::vector<uint8_t> out(512);
    size_t length = out.size();
    if (EVP_PKEY_decrypt(ctx, out.data(), &length, data, n) != 1)
        length = 0;
    out.resize(length);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return out;
}

struct E2ee : ::testing::Test {
    CVStreamAllocator allocator;
    CVStreamError error;
    // Set by overMemory together with layer; once layer is replaced, a pointer saved earlier must
    // not be used.
    MemoryStream* memory = nullptr;
    // The last member, so it is destroyed first, while the error and allocator it was given still
    // exist.
    std::unique_ptr<CVStream> layer;
    E2ee() {
        cvDefaultAllocatorInit(&allocator);
        error.Init(&allocator);
        layer = overMemory(cvNewRsaE2eeStream, &error, &allocator, &memory);
    }
    bool open(const std::string& keyFile) {
        CVStreamParams params{{"e2ee_public_key", keyFile}};
        return layer->Open(params);
    }
    // Copies into the array type that AesCipher takes and that compares by value; p must have 16
    // readable bytes.
    static std::array<uint8_t, 16> block(const uint8_t* p) {
        std::array<uint8_t, 16> b;
        std::memcpy(b.data(), p, 16);
        return b;
    }
};

}  // namespace

TEST_F(E2ee, HandshakeFramesAndAnswer) {
    ASSERT_TRUE(open(pki().pki.serverCertFile));
    const std::string data = "0123456789abcdef";  // exactly one block
    ASSERT_EQ(layer->Write(data.data(), data.size()), 16);
    ASSERT_TRUE(layer->EndRequest(1));
    const auto& w = memory->written;
    // The handshake takes 318 bytes: 11 before the RSA block, 256 of RSA, 2 of length, two check
    // values of 16, 1 length byte and an IV of 16. One frame follows, with 2 bytes of length and
    // 32 of ciphertext.
    ASSERT_EQ(w.size(), 318u + 2 + 32);
    // The record's length leaves out its own two bytes: 318 - 2 = 316.
    EXPECT_EQ(cvGetU16(&w[0]), 316);
    EXPECT_EQ(cvGetU16(&w[2]), 200);
    EXPECT_EQ(w[4], 3);
    EXPECT_EQ(cvGetU16(&w[5]), 40);
    EXPECT_EQ(w[7], 1);
    EXPECT_EQ(w[8], 2);
    EXPECT_EQ(cvGetU16(&w[9]), 256);
    EXPECT_EQ(cvGetU16(&w[267]), 16);
    EXPECT_EQ(w[301], 16);

    // The server's side: decrypt the keys, confirm the check values, decrypt the frame.
    auto keys = rsaDecrypt(pki().pki.serverKeyPem, &w[11], 256);
    ASSERT_EQ(keys.size(), 32u);
    auto keyA = block(keys.data()), keyB = block(keys.data() + 16);
    EXPECT_EQ(CVE2eeStream::CheckValue(keyA).value(), block(&w[269]));
    EXPECT_EQ(CVE2eeStream::CheckValue(keyB).value(), block(&w[285]));
    auto ivA = block(&w[302]);
    EXPECT_EQ(cvGetU16(&w[318]), 32);
    auto plain = platform::crypto::aesDecrypt(AesMode::Cbc, keyA, ivA, std::span<const uint8_t>(&w[320], 32));
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->begin() + 16), data);
    // Data that fills its blocks still gets a block of padding, so 16 bytes become 32. Each
    // padding byte holds the padding's length less one: 16 gives 15.
    for (size_t i = 16; i < 32; ++i)
        EXPECT_EQ((*plain)[i], 15);

    // The answer and two frames from the server, on one CBC chain.
    std::array<uint8_t, 16> ivB{};
    // Not all zero, so a client that ignored the answer's IV would get the first block wrong.
    ivB[0] = 9;
    std::vector<uint8_t> answer{22, 0, 200, 0, 3, 20, 0, 16};
    answer.insert(answer.end(), ivB.begin(), ivB.end());
    memory->Feed(answer);
    // Created once, outside the loop: the second frame's first block chains on the last ciphertext
    // block of the first frame.
    auto server = AesCipher::create(AesMode::Cbc, CipherDirection::Encrypt, keyB, ivB);
    for (const std::string& text : {std::string("first frame"), std::string(20, 'x')}) {
        std::vector<uint8_t> padded(text.begin(), text.end());
        // The 11 bytes of the first text get 5 padding bytes of value 4; the 20 of the second get
        // 12 of value 11.
        size_t pad = 16 - padded.size() % 16;
        padded.insert(padded.end(), pad, static_cast<uint8_t>(pad - 1));
        // Two bytes are kept for the length and update appends the ciphertext behind them; the
        // length is filled in once it is known.
        std::vector<uint8_t> frame(2);
        ASSERT_TRUE(server->update(padded, frame));
        cvPutU16(frame.data(), static_cast<uint16_t>(frame.size() - 2));
        memory->Feed(frame);
    }
    std::string got(31, '\0');
    ASSERT_EQ(layer->ReadFully(got.data(), got.size()), 31);
    EXPECT_EQ(got, "first frame" + std::string(20, 'x'));
    EXPECT_EQ(layer->Read(got.data(), 1), 0);  // the data ended between frames
}

TEST_F(E2ee, LongWritesSplitIntoFrames) {
    ASSERT_TRUE(open(pki().pki.serverCertFile));
    std::string data(CVE2eeStream::kMaxFrameData + 10, 'd');
    ASSERT_EQ(layer->Write(data.data(), data.size()), static_cast<ptrdiff_t>(data.size()));
    ASSERT_TRUE(layer->EndRequest(0));
    const auto& w = memory->written;
    // The ten bytes over the limit go into a second frame, where 6 bytes of padding bring them to
    // 16.
    ASSERT_EQ(w.size(), 318u + 2 + 4096 + 2 + 16);
    EXPECT_EQ(cvGetU16(&w[318]), 4096);
    EXPECT_EQ(cvGetU16(&w[318 + 2 + 4096]), 16);
}

TEST_F(E2ee, AnswerAndFrameErrors) {
    struct Case {
        std::vector<uint8_t> answer;
        uint16_t code;
        bool badPadding = false;  // append a frame under the session's own key whose padding is wrong
    };
    std::vector<uint8_t> good{22, 0, 200, 0, 3, 20, 0, 16};
    good.resize(7 + 17, 0);
    std::vector<Case> cases{
        {{22, 0, 201, 0, 3, 20, 0, 16}, 231},               // record id other than 200
        {{11, 0, 200, 0, 3, 1, 0, 0, 0, 5, 0, 0, 0}, 228},  // refused, reason 5
        {{5, 0, 200, 0, 3, 7, 0}, 231},                     // unknown answer type
    };
    auto badIv = good;
    // Byte 7 gives the IV's length; 8 does not fit the cipher's 16-byte block.
    badIv[7] = 8;
    cases.push_back({badIv, 231});
    auto oddFrame = good;
    // The frame is complete, but 15 bytes are not a whole number of blocks and cannot be CBC
    // ciphertext.
    oddFrame.insert(oddFrame.end(), {15, 0});
    oddFrame.resize(oddFrame.size() + 15, 0);
    cases.push_back({oddFrame, 231});
    auto emptyFrame = good;
    // Padding makes even an empty text 16 bytes long, so a frame of length 0 is an error and not
    // an empty read.
    emptyFrame.insert(emptyFrame.end(), {0, 0});
    cases.push_back({emptyFrame, 231});
    cases.push_back({good, 231, true});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        error.Clear();
        layer = overMemory(cvNewRsaE2eeStream, &error, &allocator, &memory);
        ASSERT_TRUE(open(pki().pki.serverCertFile));
        // Sends the handshake although no data was written, and succeeds before an answer has
        // come; the errors appear at the first Read.
        ASSERT_TRUE(layer->EndRequest(1));
        std::vector<uint8_t> answer = cases[i].answer;
        if (cases[i].badPadding) {
            // Encrypted with the real answer key, so only the padding byte (255: past any block) is wrong;
            // garbage under an unknown key would decrypt to valid padding now and then.
            auto keys = rsaDecrypt(pki().pki.serverKeyPem, &memory->written[11], 256);
            ASSERT_EQ(keys.size(), 32u);
            const std::array<uint8_t, 16> iv{};  // the answer above carries a zero IV
            auto server = AesCipher::create(AesMode::Cbc, CipherDirection::Encrypt, block(keys.data() + 16), iv);
            std::vector<uint8_t> plain(16, 0x5a);
            plain[15] = 255;
            std::vector<uint8_t> frame(2);
            ASSERT_TRUE(server->update(plain, frame));
            cvPutU16(frame.data(), static_cast<uint16_t>(frame.size() - 2));
            answer.insert(answer.end(), frame.begin(), frame.end());
        }
        memory->Feed(answer);
        char b[4];
        EXPECT_EQ(layer->Read(b, sizeof(b)), -1);
        EXPECT_EQ(error.Code(), cases[i].code);
        if (cases[i].code == 228) {
            EXPECT_EQ(error.Parameters()[0], "5");
        }
    }
}

TEST_F(E2ee, KeyFiles) {
    EXPECT_FALSE(open(pki().dir.file("missing.pem")));
    EXPECT_EQ(error.Code(), 264);
    EXPECT_EQ(error.Parameters()[0], pki().dir.file("missing.pem"));
    // A readable file with just a private key gives 263, apart from the 264 of a file that is not
    // there.
    const std::string keyFile = pki().dir.file("key-only.pem");
    testsupport::writeFile(keyFile, pki().pki.serverKeyPem);
    error.Clear();
    EXPECT_FALSE(open(keyFile));
    EXPECT_EQ(error.Code(), 263);
    error.Clear();
    EXPECT_TRUE(open(pki().pki.caCertDerFile));
}

// The whole stack against a server of ours that plays the synchronisation server's side of the handshake.
TEST(E2eeOverHttp, ServerReadsTheKeysAndAnswersInFrames) {
    std::mutex mutex;
    // Kept across requests, because the CBC chains run on from one HTTP body to the next. Declared
    // before the server, so they outlive the handler that refers to them.
    std::optional<AesCipher> toServer, toClient;
    std::string seen;
    testsupport::HttpTestServer server([&](const testsupport::HttpRequest& r) {
        std::lock_guard<std::mutex> lock(mutex);
        testsupport::HttpReply reply;
        if (auto n = r.header("qz-request-no"))
            reply.add("qz-response-no", *n);
        const auto* b = reinterpret_cast<const uint8_t*>(r.body.data());
        size_t at = 0;
        std::vector<uint8_t> out;
        // The first body long enough for a handshake sets up both ciphers; later bodies begin
        // directly with frames.
        if (!toServer && r.body.size() >= 318) {
            auto keys = rsaDecrypt(pki().pki.serverKeyPem, b + 11, 256);
            if (keys.size() != 32)
                return reply;
            std::array<uint8_t, 16> keyA, keyB, ivA, ivB{};
            std::memcpy(keyA.data(), keys.data(), 16);
            std::memcpy(keyB.data(), keys.data() + 16, 16);
            std::memcpy(ivA.data(), b + 302, 16);
            ivB[15] = 1;
            toServer = AesCipher::create(AesMode::Cbc, CipherDirection::Decrypt, keyA, ivA);
            toClient = AesCipher::create(AesMode::Cbc, CipherDirection::Encrypt, keyB, ivB);
            out = {22, 0, 200, 0, 3, 20, 0, 16};
            out.insert(out.end(), ivB.begin(), ivB.end());
            at = 318;
        }
        while (toServer && at + 2 <= r.body.size()) {
            const size_t length = cvGetU16(b + at);
            std::vector<uint8_t> plain;
            toServer->update(std::span<const uint8_t>(b + at + 2, length), plain);
            // The last byte is one less than the number of padding bytes: 16 bytes ending in 1
            // leave 16 - 1 - 1 = 14, the length of "upload records".
            plain.resize(plain.size() - 1 - plain.back());
            seen.append(plain.begin(), plain.end());
            at += 2 + length;
        }
        // The echo waits for the POST that ends the request, so that seen holds the whole text by
        // then.
        if (toClient && r.has("qz-flushed-post")) {
            std::string text = "echo:" + seen;
            std::vector<uint8_t> padded(text.begin(), text.end());
            const size_t pad = 16 - padded.size() % 16;
            padded.insert(padded.end(), pad, static_cast<uint8_t>(pad - 1));
            std::vector<uint8_t> frame(2);
            toClient->update(padded, frame);
            cvPutU16(frame.data(), static_cast<uint16_t>(frame.size() - 2));
            out.insert(out.end(), frame.begin(), frame.end());
        }
        reply.body.assign(out.begin(), out.end());
        return reply;
    });
    CVStreamRegistry registry;
    cvEnableHttpStream(&registry);
    cvEnableRsaE2eeStream(&registry);
    CVStreamError error;
    error.Init(&registry.allocator);
    CVStreamParams params{
        {"host", "127.0.0.1"}, {"port", std::to_string(server.port())}, {"e2ee_public_key", pki().pki.serverCertFile}};
    auto s = cvSyncStreamOpen(&registry, "http", &error, params, &registry.allocator);
    ASSERT_NE(s, nullptr) << error.Code();
    ASSERT_TRUE(s->top->Connect());
    ASSERT_EQ(s->top->WriteFully("upload records", 14), 14);
    ASSERT_TRUE(s->top->EndRequest(1));
    std::string got(19, '\0');
    ASSERT_EQ(s->top->ReadFully(got.data(), got.size()), 19) << error.Code();
    EXPECT_EQ(got, "echo:upload records");
    s->top->Disconnect();
    cvSyncStreamClose(&registry, std::move(s));
}
