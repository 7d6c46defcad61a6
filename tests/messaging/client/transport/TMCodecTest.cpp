// The pieces of the packet format: numbers, key texts and key blocks, compression, request building checked by
// the server's own decoder, and the address rewriting.
#include <gtest/gtest.h>

#include <cstring>

#include "messaging/client/transport/CompressStream.h"
#include "messaging/client/transport/CryptProvider.h"
#include "messaging/client/transport/TLSession.h"
#include "messaging/client/transport/TMPacket.h"
#include "messaging/client/transport/TMUInt.h"
#include "support/msgserver/TmWireCodec.h"
#include "TransportTestSupport.h"

namespace {

using testsupport::Bytes;

Bytes readAll(TMReadFunction& source, size_t piece = 4096, I32* last = nullptr) {
    Bytes out;
    std::vector<UI8> buffer(piece);
    for (;;) {
        const I32 n = source.Read(buffer.data(), static_cast<I32>(buffer.size()));
        if (last != nullptr)
            *last = n;
        if (n <= 0)
            return out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
}

TEST(TMUInt, EncodesTheTableOfTheFormat) {
    struct Case {
        UI32 value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {0x80000000u, {0x88, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        UI8 out[5] = {};
        ASSERT_EQ(TMEncodeUInt(c.value, out), c.bytes.size()) << c.value;
        EXPECT_EQ(Bytes(out, out + c.bytes.size()), c.bytes) << c.value;
        EXPECT_EQ(TMUIntSize(c.value), c.bytes.size());
        EXPECT_EQ(testsupport::tmEncodeUInt(c.value), c.bytes) << "server codec agrees";
        UI32 back = 1;
        size_t used = 0;
        ASSERT_EQ(TMDecodeUInt(c.bytes.data(), c.bytes.size(), &back, &used), 0);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(used, c.bytes.size());
    }
}

TEST(TMUInt, RefusesMalformedNumbers) {
    const Bytes bad[] = {
        {},                                    // nothing
        {0x81},                                // ends inside the number
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x00},  // six bytes
        {0x90, 0x80, 0x80, 0x80, 0x00},        // more than 32 bits
    };
    for (const auto& b : bad) {
        UI32 v = 0;
        size_t used = 0;
        EXPECT_EQ(TMDecodeUInt(b.data(), b.size(), &v, &used), TLERR_Fail);
    }
}

TEST(CryptProvider, KeyTextsAndDigests) {
    std::unique_ptr<CryptProvider> p;
    ASSERT_EQ(CreateCryptProvider(&p), 0);
    CryptBytes bytes = {0x00, 0xFF, 0x3C};
    std::string text;
    ASSERT_EQ(p->CryptKeyTextConvert(nullptr, &bytes, &text, CryptKeyTextMode::bytesToText), 0);
    EXPECT_EQ(text, "AAPPDM");

    text = "AAPPD";  // an odd last letter is ignored
    ASSERT_EQ(p->CryptKeyTextConvert(nullptr, &bytes, &text, CryptKeyTextMode::textToBytes), 0);
    EXPECT_EQ(bytes, (CryptBytes{0x00, 0xFF}));

    text = "AZ";  // not a key text
    EXPECT_NE(p->CryptKeyTextConvert(nullptr, &bytes, &text, CryptKeyTextMode::textToBytes), 0);

    bytes = {1, 2, 3, 4};
    ASSERT_EQ(p->CryptKeyTextConvert(nullptr, &bytes, &text, CryptKeyTextMode::digestText), 0);
    EXPECT_EQ(text.size(), kCryptDigestTextLength);
    EXPECT_EQ(text.substr(0, 2), "ID");

    std::string digest;
    EXPECT_EQ(p->CryptKeyDigestText(nullptr, "AAAA", &digest, kTLDigestMinimumLength), 0);
    EXPECT_TRUE(digest.empty()) << "a short key text has no digest";
    const std::string longKey(60, 'B');
    ASSERT_EQ(p->CryptKeyDigestText(nullptr, longKey, &digest, kTLDigestMinimumLength), 0);
    EXPECT_EQ(digest.size(), kCryptDigestTextLength);
}

TEST(CryptProvider, PublicKeyBlockDecryptsAtTheServer) {
    std::unique_ptr<CryptProvider> p;
    ASSERT_EQ(CreateCryptProvider(&p), 0);
    testsupport::TmServerKey server(1024);
    const Bytes der = server.publicDer();
    std::unique_ptr<CryptKeyContext> kc;
    ASSERT_EQ(p->CryptCreateKeyContext(nullptr, &kc, kCryptKeyContextRsa), 0);
    const Bytes secret = {9, 8, 7, 6, 5};
    CryptBytes block;
    ASSERT_EQ(p->CryptPublicKeyEncrypt(nullptr, kc.get(), der.data(), der.size(), secret.data(), secret.size(), &block),
              0);
    ASSERT_EQ(block.size(), 131u);
    EXPECT_EQ(block[0], 0x87);
    EXPECT_EQ(block[1], 0x00);
    EXPECT_EQ(block[2], 0x80);
    auto plain = server.decrypt(Bytes(block.begin() + 3, block.end()));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, secret);

    const Bytes garbage = {1, 2, 3};
    EXPECT_EQ(p->CryptPublicKeyEncrypt(nullptr, kc.get(), garbage.data(), garbage.size(), secret.data(), secret.size(),
                                       &block),
              -9);
    EXPECT_TRUE(block.empty());
}

TEST(CryptProvider, CipherMatchesTheServerAndContinuesAcrossCalls) {
    std::unique_ptr<CryptProvider> p;
    ASSERT_EQ(CreateCryptProvider(&p), 0);
    const Bytes key(20, 0x42);
    std::unique_ptr<CryptCipher> cipher;
    ASSERT_EQ(p->CryptCreateCipher(nullptr, key.data(), key.size(), &cipher, kCryptAlgorithmStream), 0);
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<UI8>(i * 7);
    Bytes mine = data;
    ASSERT_EQ(p->CryptEncrypt(cipher.get(), mine.data(), 33, mine.data()), 0);
    ASSERT_EQ(p->CryptEncrypt(cipher.get(), mine.data() + 33, 67, mine.data() + 33), 0);
    Bytes theirs = data;
    testsupport::TmCipher(key, true).apply(theirs.data(), theirs.size());
    EXPECT_EQ(mine, theirs);

    std::unique_ptr<CryptCipher> other;
    ASSERT_EQ(p->CryptCreateCipher(nullptr, key.data(), key.size(), &other, 5), 0);
    EXPECT_EQ(p->CryptEncrypt(other.get(), data.data(), data.size(), data.data()), -1) << "only the stream cipher";
}

TEST(CompressStream, DeflatesInflatesAndEndsOnTruncation) {
    // No source: a complete empty zlib stream on the first read.
    std::unique_ptr<CompressStream> empty;
    ASSERT_EQ(CreateCompressStream(CompressMode::deflate, kTMCompressLevel9, nullptr, &empty), 0);
    const Bytes emptyZ = readAll(*empty);
    auto inflatedEmpty = testsupport::tmInflate(emptyZ);
    ASSERT_TRUE(inflatedEmpty.has_value());
    EXPECT_TRUE(inflatedEmpty->empty());

    Bytes text;
    for (int i = 0; i < 20000; ++i)
        text.push_back(static_cast<UI8>("abcdefgh"[i % 8] + (i / 997) % 3));
    for (UI32 flags : {0u, kTMCompressLevel3, kTMCompressLevel6, kTMCompressLevel9}) {
        std::unique_ptr<CompressStream> d;
        ASSERT_EQ(CreateCompressStream(CompressMode::deflate, flags, std::make_unique<BytesSource>(text, 777), &d), 0);
        const Bytes z = readAll(*d, 3);  // an output buffer much smaller than what comes out
        auto back = testsupport::tmInflate(z);
        ASSERT_TRUE(back.has_value()) << flags;
        EXPECT_EQ(*back, text) << flags;

        std::unique_ptr<CompressStream> i;
        ASSERT_EQ(CreateCompressStream(CompressMode::inflate, 0, std::make_unique<BytesSource>(z, 100), &i), 0);
        I32 last = 1;
        EXPECT_EQ(readAll(*i, 5, &last), text);
        EXPECT_EQ(last, 0);
    }

    const Bytes z = testsupport::tmDeflate(text, 6);
    for (const Bytes& broken : {Bytes(z.begin(), z.begin() + static_cast<long>(z.size() / 2)), Bytes{1, 2, 3, 4, 5}}) {
        std::unique_ptr<CompressStream> i;
        ASSERT_EQ(CreateCompressStream(CompressMode::inflate, 0, std::make_unique<BytesSource>(broken), &i), 0);
        I32 last = 1;
        readAll(*i, 64, &last);
        EXPECT_EQ(last, TLERR_Fail) << "a truncated or garbled stream fails instead of waiting";
    }
}

TEST(TMPacket, BuiltRequestsDecodeAtTheServerWithSelfCountingLength) {
    std::unique_ptr<CryptProvider> provider;
    ASSERT_EQ(CreateCryptProvider(&provider), 0);
    // User names that put the total length just below, at and above 128 (where its field grows a byte).
    for (size_t nameLength = 80; nameLength < 140; ++nameLength) {
        auto packet = CreateTMPacket(kTMVersion, provider.get());
        packet->type = kTMTypeRequest;
        packet->userName = std::string(nameLength, 'u');
        packet->sourceAddress = "tm://qd";
        packet->targetAddress = "tm://qd/rmi";
        TMReadFunctionPtr request;
        ASSERT_EQ(BuildTMRequest(nullptr, packet.get(), std::make_unique<BytesSource>(Bytes(300, 0x5A)), &request), 0);
        const Bytes wire = readAll(*request, 50);
        std::string why;
        auto m = testsupport::tmDecodeRequest(wire, nullptr, {}, &why);
        ASSERT_TRUE(m.has_value()) << nameLength << ": " << why;
        EXPECT_EQ(m->userName, packet->userName);
        EXPECT_EQ(m->payload, Bytes(300, 0x5A));
        EXPECT_EQ(m->chunkSizes, (std::vector<size_t>{127, 127, 46}));
    }
}

TEST(TMPacket, AddressesAreRewrittenAndRestored) {
    TLSession session;
    session.connectionId = "1";
    session.deviceType = 7;
    session.deviceId = "D";
    std::string out;
    ASSERT_EQ(TMRewriteAddress("qd://rmi?zyrid=7", &session, &out), 0);
    EXPECT_EQ(out, "tm://qd/rmi?connid=1&devid=D&devtype=iphone&zyrid=7");
    ASSERT_EQ(TMRewriteAddress("qd://rmi?devid=mine", &session, &out), 0);
    EXPECT_EQ(out, "tm://qd/rmi?connid=1&devid=mine&devtype=iphone");
    ASSERT_EQ(TMRewriteAddress("qd://", nullptr, &out), 0);
    EXPECT_EQ(out, "tm://qd");
    session.deviceValidation = 1;
    session.activationCode = "123";
    session.noAuthentication = 1;
    session.archivedDeviceId = "OLD";
    ASSERT_EQ(TMRewriteAddress("qd://x", &session, &out), 0);
    EXPECT_EQ(out, "tm://qd/x?connid=1&devid=D&devidarchived=OLD&devtype=iphone&noauth=true&valcode=123");
    EXPECT_NE(TMRewriteAddress("no scheme", &session, &out), 0);

    EXPECT_EQ(TMRestoreAddress("tm://qd/x?a=b"), "qd://x?a=b");
    EXPECT_EQ(TMRestoreAddress("TM://qd"), "qd://");
    EXPECT_EQ(TMRestoreAddress("tm://"), "tm://");
    EXPECT_EQ(TMRestoreAddress("qd://x"), "qd://x");

    EXPECT_STREQ(TMDeviceTypeName(0), "ce");
    EXPECT_STREQ(TMDeviceTypeName(10), "android");
    EXPECT_STREQ(TMDeviceTypeName(11), "");
    EXPECT_STREQ(TMDeviceTypeName(-1), "");
    EXPECT_EQ(TMCompressionFlags(9), 0x60u);
    EXPECT_EQ(TMCompressionFlags(6), 0x40u);
    EXPECT_EQ(TMCompressionFlags(3), 0x20u);
    EXPECT_EQ(TMCompressionFlags(5), 0u);
}

}  // namespace
