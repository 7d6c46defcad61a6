// The TL session end to end: a loopback messaging server decodes each request with its own codec and answers with
// scripted TM responses over real HTTP on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>

#include "messaging/client/transport/ChannelAdapter.h"
#include "messaging/client/transport/HttpCommDelegate.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/client/transport/TLSession.h"
#include "messaging/client/transport/TMPacket.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/msgserver/TmWireCodec.h"
#include "TransportTestSupport.h"

namespace {

using testsupport::Bytes;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::TmMessage;
using testsupport::TmResponse;

Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((i * 31 + i / 100) & 0xFF);
    return b;
}

// The messaging server: decodes every request (keeping what it saw) and answers with the script.
class MsgServer {
  public:
    using Script = std::function<Bytes(const TmMessage&)>;

    MsgServer()
        : http_([this](const HttpRequest& r) { return serve(r); }) {}

    uint16_t port() const { return http_.port(); }
    void setScript(Script s) {
        std::lock_guard<std::mutex> l(mutex_);
        script_ = std::move(s);
    }
    // The key of a continuing exchange: the last next-request key the server sent.
    void setContinuingKey(Bytes k) {
        std::lock_guard<std::mutex> l(mutex_);
        continuingKey_ = std::move(k);
    }
    std::vector<TmMessage> seen() {
        std::lock_guard<std::mutex> l(mutex_);
        return seen_;
    }
    std::vector<std::string> paths() {
        std::lock_guard<std::mutex> l(mutex_);
        return paths_;
    }
    std::string lastError() {
        std::lock_guard<std::mutex> l(mutex_);
        return error_;
    }

    testsupport::TmServerKey publicKey{1024};
    testsupport::TmServerKey authKey{1024};

  private:
    HttpReply serve(const HttpRequest& r) {
        std::lock_guard<std::mutex> l(mutex_);
        paths_.push_back(r.target);
        std::string why;
        auto m = testsupport::tmDecodeRequest(Bytes(r.body.begin(), r.body.end()), &publicKey, continuingKey_, &why);
        HttpReply reply;
        if (!m) {
            error_ = why;
            reply.status = 500;
            return reply;
        }
        seen_.push_back(*m);
        const Bytes out = script_(*m);
        reply.body.assign(out.begin(), out.end());
        reply.add("Content-Type", "application/octet-stream");
        return reply;
    }

    std::mutex mutex_;
    Script script_;
    Bytes continuingKey_;
    std::vector<TmMessage> seen_;
    std::vector<std::string> paths_;
    std::string error_;
    testsupport::HttpTestServer http_;
};

class TLSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HttpCommMgr::resetProcessState();
        setHttpCommDelegate(nullptr);
        ASSERT_EQ(CreateCryptProvider(&provider), 0);
        HttpTransportParams params;
        params.protocol = kHttpProtocolHttp;
        ASSERT_EQ(CMACreate(params, "127.0.0.1", server.port(), &channel), 0);
    }
    void TearDown() override {
        TLDestroySession(&session);
        CMARelease(&channel);
    }
    void makeSession(bool withProvider) {
        ASSERT_EQ(TLCreateSession(withProvider ? provider.get() : nullptr, nullptr, nullptr, &session), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_Channel, channel.get()), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_UserName, "user"), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_DeviceId, "D"), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_DeviceType, 7u), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_ConnectionId, "1"), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_Password, "pw"), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_UrlPrefix, "/mp/"), 0);
    }
    // The server's keys, as the session keeps them.
    void giveKeys() {
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_PublicKey, testsupport::tmKeyText(server.publicKey.publicDer()).c_str()), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_AuthKey, testsupport::tmKeyText(server.authKey.publicDer()).c_str()), 0);
    }
    // Waits, then reads the payload to its end: the bytes and the final result.
    Bytes readPayload(I32* last) {
        Bytes out;
        for (;;) {
            UI8 buffer[333];
            I32 n = 0;
            *last = TLReadResponse(session.get(), buffer, sizeof(buffer), &n);
            if (*last != 0)
                return out;
            out.insert(out.end(), buffer, buffer + n);
        }
    }
    Bytes keyResponse(bool withAuthKey) {
        TmResponse r;
        r.type = kTMTypePublicKeyResponse;
        r.headerKey = server.publicKey.publicDer();
        if (withAuthKey)
            r.bodyKey = server.authKey.publicDer();
        r.source = "tm://";
        r.target = "tm://";
        return testsupport::tmEncodeResponse(r);
    }

    MsgServer server;
    std::unique_ptr<CryptProvider> provider;
    std::unique_ptr<HttpCommMgr> channel;
    std::unique_ptr<TLSession> session;
};

TEST_F(TLSessionTest, KeyExchangeThenEncryptedCompressedRequestsContinue) {
    makeSession(true);
    ASSERT_EQ(TLSetSetting(session.get(), TLSET_CompressionLevel, 6u), 0);
    const Bytes nextKey(20, 0x3C);
    const Bytes answer = pattern(5000);
    server.setScript([&](const TmMessage& m) {
        if (m.type == kTMTypePublicKeyRequest)
            return keyResponse(true);
        TmResponse r;
        r.type = kTMTypeRequest;
        r.encrypted = true;
        r.responseKey = m.bodyKey;
        r.compression = 0x40;
        r.cookie = {'C', '1'};
        r.bodyKey = nextKey;
        r.sequence = 10;
        r.source = "tm://qd/x?a=b";
        r.target = "tm://qd";
        r.payload = answer;
        return testsupport::tmEncodeResponse(r);
    });

    I32 state = -1, status = -1;
    ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0);
    EXPECT_EQ(state, kTLStateKeysPending);
    ASSERT_EQ(TLContinueStartSession(session.get(), &state, &status), 0);
    EXPECT_EQ(state, kTLStateReady);
    EXPECT_EQ(status, kTLStatusOk);
    std::string text;
    ASSERT_EQ(TLGetSetting(session.get(), TLSET_PublicKey, &text), 0);
    EXPECT_EQ(text, testsupport::tmKeyText(server.publicKey.publicDer()));
    ASSERT_EQ(TLGetSetting(session.get(), TLSET_PublicKeyDigest, &text), 0);
    EXPECT_EQ(text.size(), kCryptDigestTextLength);

    const Bytes payload = pattern(1000);
    ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi?zyrid=7", std::make_unique<BytesSource>(payload),
                            false),
              0)
        << server.lastError();
    ASSERT_GE(TLWaitForResponse(session.get()), 0);
    I32 last = 0;
    EXPECT_EQ(readPayload(&last), answer);
    EXPECT_EQ(last, TLERR_EndOfData);
    UI8 b[4];
    I32 n = 0;
    EXPECT_EQ(TLReadResponse(session.get(), b, 4, &n), TLERR_Fail) << "past the end, the reader is gone";
    ASSERT_EQ(TLGetSetting(session.get(), TLSET_ResponseSource, &text), 0);
    EXPECT_EQ(text, "qd://x?a=b");
    ASSERT_EQ(TLGetSetting(session.get(), TLSET_ResponseTarget, &text), 0);
    EXPECT_EQ(text, "qd://");

    // The second request continues: cookie back, sequence + 2, the server's key, no query keys, no credentials.
    server.setContinuingKey(nextKey);
    ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi?zyrid=8", std::make_unique<BytesSource>(Bytes{1}),
                            false),
              0);
    ASSERT_GE(TLWaitForResponse(session.get()), 0);
    EXPECT_EQ(readPayload(&last), answer);

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u) << server.lastError();
    EXPECT_EQ(seen[0].type, kTMTypePublicKeyRequest);
    EXPECT_FALSE(seen[0].encrypted);
    EXPECT_EQ(seen[0].compression, 0x40);
    EXPECT_EQ(seen[0].source, "tm://");
    EXPECT_TRUE(seen[0].payload.empty());

    const TmMessage& fresh = seen[1];
    EXPECT_EQ(fresh.type, kTMTypeRequest);
    EXPECT_TRUE(fresh.encrypted);
    EXPECT_EQ(fresh.compression, 0x40);
    EXPECT_TRUE(fresh.cookie.empty());
    EXPECT_EQ(fresh.requestKey.size(), 20u);
    EXPECT_EQ(fresh.bodyKey.size(), 20u);
    EXPECT_NE(fresh.bodyKey, fresh.requestKey);
    EXPECT_EQ(fresh.sequence, 0u);
    EXPECT_EQ(fresh.userName, "user");
    EXPECT_EQ(fresh.authByte, 0x80) << "the password goes encrypted with the authentication key";
    ASSERT_EQ(fresh.authData.size(), 131u);
    EXPECT_EQ(fresh.authData[0], 0x87);
    auto password = server.authKey.decrypt(Bytes(fresh.authData.begin() + 3, fresh.authData.end()));
    ASSERT_TRUE(password.has_value());
    EXPECT_EQ(*password, (Bytes{'p', 'w', 0}));
    EXPECT_EQ(fresh.source, "tm://qd");
    EXPECT_EQ(fresh.target, "tm://qd/rmi?connid=1&devid=D&devtype=iphone&zyrid=7");
    EXPECT_EQ(fresh.payload, payload);
    for (size_t c : fresh.chunkSizes)
        EXPECT_LE(c, 127u);

    const TmMessage& cont = seen[2];
    EXPECT_TRUE(cont.encrypted);
    EXPECT_TRUE(cont.headerKey.empty());
    EXPECT_EQ(cont.requestKey, nextKey);
    EXPECT_EQ(cont.cookie, (Bytes{'C', '1'}));
    EXPECT_EQ(cont.sequence, 12u);
    EXPECT_TRUE(cont.authData.empty());
    EXPECT_EQ(cont.target, "tm://qd/rmi?zyrid=8");
    EXPECT_EQ(cont.payload, (Bytes{1}));

    const auto paths = server.paths();
    EXPECT_EQ(paths, (std::vector<std::string>{"/mp/tm", "/mp/tm", "/mp/tm"}));

    // "tm2" forgets the continuation: fresh again, with the device query keys.
    server.setContinuingKey({});
    ASSERT_EQ(TLSendRequest("tm2", session.get(), 0, "qd://", "qd://rmi", nullptr, false), 0);
    ASSERT_GE(TLWaitForResponse(session.get()), 0);
    const auto after = server.seen();
    ASSERT_EQ(after.size(), 4u) << server.lastError();
    EXPECT_FALSE(after[3].headerKey.empty());
    EXPECT_EQ(after[3].sequence, 0u);
    EXPECT_EQ(after[3].target, "tm://qd/rmi?connid=1&devid=D&devtype=iphone");
}

// A response the session must refuse, built from a good one.
struct BadCase {
    const char* name;
    std::function<Bytes(Bytes)> spoil;
    I32 waitResult;  // of TLWaitForResponse; 0 means the failure shows when the payload is read
};

TEST_F(TLSessionTest, BadResponsesAreRefused) {
    TmResponse good;
    good.payload = pattern(300);
    const Bytes base = testsupport::tmEncodeResponse(good);
    const std::vector<BadCase> cases = {
        {"version 2", [](Bytes b) { b[0] = 2; return b; }, TLERR_Fail},
        {"total length 4",
         [&](Bytes) {
             TmResponse r = good;
             r.forceTotal = 4;
             return testsupport::tmEncodeResponse(r);
         },
         TLERR_Fail},
        {"total length 16384",
         [&](Bytes) {
             TmResponse r = good;
             r.forceTotal = 16384;
             return testsupport::tmEncodeResponse(r);
         },
         TLERR_Fail},
        {"total length off by one",
         [&](Bytes) {
             TmResponse r = good;
             Bytes ok = testsupport::tmEncodeResponse(r);
             r.forceTotal = ok[1] + 1;
             return testsupport::tmEncodeResponse(r);
         },
         TLERR_Fail},
        {"cookie of 129 bytes",
         [&](Bytes) {
             TmResponse r = good;
             r.cookie.assign(129, 'c');
             return testsupport::tmEncodeResponse(r);
         },
         TLERR_Fail},
        {"truncated header", [](Bytes b) { b.resize(8); return b; }, TLERR_Fail},
        {"truncated body", [](Bytes b) { b.resize(20); return b; }, TLERR_Fail},
        {"chunk above the maximum",
         [&](Bytes) {
             TmResponse r = good;
             r.payload.clear();
             Bytes b = testsupport::tmEncodeResponse(r);
             b.pop_back();  // the final empty chunk
             Bytes huge = testsupport::tmEncodeUInt(0x7FFFFFFF);
             b.insert(b.end(), huge.begin(), huge.end());
             b.insert(b.end(), 50, 'x');
             return b;
         },
         0},
        {"payload cut short", [](Bytes b) { b.resize(b.size() - 10); return b; }, 0},
    };
    for (const auto& c : cases) {
        TLDestroySession(&session);
        makeSession(false);
        const Bytes wire = c.spoil(base);
        server.setScript([&](const TmMessage&) { return wire; });
        I32 state = -1;
        ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0) << c.name;
        EXPECT_EQ(state, kTLStateReady) << "no provider: no key exchange";
        ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), 0) << c.name;
        const I32 waited = TLWaitForResponse(session.get());
        if (c.waitResult != 0) {
            EXPECT_EQ(waited, c.waitResult) << c.name;
            continue;
        }
        ASSERT_GE(waited, 0) << c.name;
        I32 last = 0;
        readPayload(&last);
        EXPECT_EQ(last, TLERR_Fail) << c.name;
    }
    // The unspoilt response passes, unencrypted, with its payload.
    TLDestroySession(&session);
    makeSession(false);
    server.setScript([&](const TmMessage&) { return base; });
    I32 state = -1;
    ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0);
    ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), 0);
    ASSERT_GE(TLWaitForResponse(session.get()), 0);
    I32 last = 0;
    EXPECT_EQ(readPayload(&last), good.payload);
    EXPECT_FALSE(server.seen().back().encrypted);
    EXPECT_EQ(server.seen().back().authData, (Bytes{'p', 'w', 0}));
}

TEST_F(TLSessionTest, AnUnencryptedAnswerToAnEncryptedRequestIsRefused) {
    makeSession(true);
    giveKeys();
    server.setScript([](const TmMessage&) {
        TmResponse r;
        r.cookie = {'x'};
        r.payload = {1, 2, 3};
        return testsupport::tmEncodeResponse(r);
    });
    I32 state = -1;
    ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0);
    EXPECT_EQ(state, kTLStateReady);
    ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), 0);
    EXPECT_EQ(TLWaitForResponse(session.get()), TLERR_Fail);
    I32 status = 0;
    TLGetStatus(session.get(), &status, nullptr);
    EXPECT_EQ(status, kTLStatusInsecureResponse);
    EXPECT_FALSE(session->continuing);
}

TEST_F(TLSessionTest, ResponseTypesSetStatusesAndContinuation) {
    struct Case {
        const char* name;
        int type;
        uint32_t errorCode;
        bool noAuth;
        I32 wait;  // TLWaitForResponse below 0, or 0 for "at least 0"
        I32 status;
        bool continuing;
    };
    const Case cases[] = {
        {"type 3 with cookie", 3, 0, false, 0, 0, true},
        {"type 3 without authentication", 3, 0, true, 0, 0, false},
        {"type 9 with cookie", 9, 0, false, 0, 0, false},
        {"type 31", 31, 0, false, 0, 0, true},
        {"authentication failed", 5, 0, false, TLERR_Fail, 5, false},
        {"error packet 42", 18, 42, false, TLERR_Fail, 18, false},
        {"error packet 33", 18, 33, false, TLERR_Fail, 33, false},
        {"a plain wipe request is ignored", 18, 43, false, TLERR_Fail, 18, false},
        {"old public key", 22, 0, false, TLERR_Fail, 22, false},
    };
    for (const auto& c : cases) {
        TLDestroySession(&session);
        makeSession(false);
        server.setScript([&](const TmMessage&) {
            TmResponse r;
            r.type = c.type;
            r.errorCode = c.errorCode;
            r.cookie = {'k'};
            r.bodyKey = {7, 7};
            return testsupport::tmEncodeResponse(r);
        });
        I32 state = -1;
        ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0);
        ASSERT_EQ(TLSetSetting(session.get(), TLSET_PublicKey, "AAAA"), 0);
        ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, c.noAuth), 0) << c.name;
        const I32 waited = TLWaitForResponse(session.get());
        if (c.wait < 0) {
            EXPECT_EQ(waited, c.wait) << c.name;
        } else {
            EXPECT_GE(waited, 0) << c.name;
        }
        I32 status = -1;
        TLGetStatus(session.get(), &status, nullptr);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(session->continuing, c.continuing) << c.name;
        std::string key;
        if (c.type == 22) {
            EXPECT_EQ(TLGetSetting(session.get(), TLSET_PublicKey, &key), TLERR_NotPresent) << "an old key is dropped";
        }
    }
}

TEST_F(TLSessionTest, KeyExchangeFailuresAndSettingRules) {
    // A key response with only the public key: failed, status 22; sends are refused.
    makeSession(true);
    server.setScript([&](const TmMessage&) { return keyResponse(false); });
    I32 state = -1, status = -1;
    ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0);
    EXPECT_EQ(state, kTLStateKeysPending);
    EXPECT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), TLERR_Fail);
    TLGetStatus(session.get(), &status, nullptr);
    EXPECT_EQ(status, kTLStatusOldPublicKey);
    EXPECT_EQ(session->state, kTLStateFailed);
    EXPECT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), TLERR_Fail);

    // Credentials: none at all gives -12; device validation needs connection id and activation code only.
    TLDestroySession(&session);
    makeSession(false);
    ASSERT_EQ(TLSetSetting(session.get(), TLSET_Password, static_cast<const char*>(nullptr)), 0);
    ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0);
    EXPECT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), TLERR_NoCredential);
    ASSERT_EQ(TLSetSetting(session.get(), TLSET_DeviceValidation, 1u), 0);
    EXPECT_EQ(TLCheckSettings(session.get(), true), TLERR_BadArgument);
    ASSERT_EQ(TLSetSetting(session.get(), TLSET_ActivationCode, "ACT"), 0);
    EXPECT_EQ(TLCheckSettings(session.get(), true), 0);
    server.setScript([](const TmMessage&) { return testsupport::tmEncodeResponse(TmResponse{}); });
    ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), 0);
    ASSERT_GE(TLWaitForResponse(session.get()), 0);
    EXPECT_EQ(server.seen().back().authData, (Bytes{'A', 'C', 'T', 0}));
    EXPECT_EQ(server.seen().back().target, "tm://qd/rmi?connid=1&devid=D&devtype=iphone&valcode=ACT");

    // The password and its encrypted form replace each other.
    TLDestroySession(&session);
    makeSession(true);
    giveKeys();
    std::string text;
    ASSERT_EQ(TLGetSetting(session.get(), TLSET_EncryptedPassword, &text), 0);
    EXPECT_EQ(text.size(), 2u * 131u);
    EXPECT_TRUE(session->password.empty()) << "the plain password is dropped once encrypted";
    ASSERT_EQ(TLSetSetting(session.get(), TLSET_Password, "new"), 0);
    EXPECT_TRUE(session->encryptedPassword.empty());
    ASSERT_EQ(TLSetSetting(session.get(), TLSET_EncryptedPassword, "ABCD"), 0);
    EXPECT_TRUE(session->password.empty());
    EXPECT_EQ(TLSetSetting(session.get(), TLSET_ResponseSource, "x"), TLERR_UnknownSetting);
    EXPECT_EQ(TLSetSetting(session.get(), 99, 1u), TLERR_UnknownSetting);
    EXPECT_EQ(TLSetSetting(nullptr, TLSET_UserName, "x"), TLERR_BadArgument);
    UI32 number = 0;
    EXPECT_EQ(TLGetSetting(session.get(), TLSET_Encryption, &number), 0);
    EXPECT_EQ(number, 1u);

    // A session without a provider never encrypts.
    TLDestroySession(&session);
    makeSession(false);
    ASSERT_EQ(TLSetSetting(session.get(), TLSET_Encryption, 1u), 0);
    ASSERT_EQ(TLGetSetting(session.get(), TLSET_Encryption, &number), 0);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(TLGetLastHttpResponseCode(nullptr), 0);
}

TEST_F(TLSessionTest, CancelForgetsTheContinuation) {
    makeSession(false);
    server.setScript([](const TmMessage&) {
        TmResponse r;
        r.cookie = {'k'};
        r.bodyKey = {1};
        r.sequence = 5;
        return testsupport::tmEncodeResponse(r);
    });
    I32 state = -1;
    ASSERT_EQ(TLStartSession(session.get(), 0, &state), 0);
    ASSERT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), 0);
    ASSERT_GE(TLWaitForResponse(session.get()), 0);
    EXPECT_TRUE(session->continuing);
    EXPECT_EQ(TLCancelRequest(session.get()), 0);
    EXPECT_FALSE(session->continuing);
    EXPECT_TRUE(session->cookie.empty());
    EXPECT_EQ(session->sequenceNumber, 0u);
    EXPECT_EQ(TLEndSession(session.get()), 0);
    EXPECT_EQ(session->state, kTLStateCreated);
    EXPECT_EQ(TLSendRequest("tm", session.get(), 0, "qd://", "qd://rmi", nullptr, false), TLERR_Fail);
}

}  // namespace
