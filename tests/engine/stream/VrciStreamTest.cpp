#include <gtest/gtest.h>

#include <cstring>

#include "engine/stream/CVStreamRegistry.h"
#include "support/httpserver/LoopbackServer.h"

namespace {

// A fake provider whose "TLS" flips every bit of 0x5a: enough to see that the bytes pass through it.
struct FakeConnection {
    const CVVrciCallbacks* callbacks;
};
int envCreate(const CVStreamAllocator*, const char* description, void** env, CVVrciError* error) {
    static int environment = 0;
    if (std::strcmp(description, "Unspecified") != 0) {
        error->text = "bad description";
        return 1;
    }
    *env = &environment;
    return 0;
}
void envDestroy(void*) {}
int streamCreate(void*, const CVVrciCallbacks* callbacks, void*, int, CVVrciError*, void** stream) {
    *stream = const_cast<CVVrciCallbacks*>(callbacks);
    return 0;
}
int streamSetOptions(void*, int, std::vector<CVVrciOption>* options) {
    for (auto& o : *options)
        if (o.name == "vrci_cipher")
            o.used = true;
    return 0;
}
void streamClose(void*) {}
void streamGetError(void*, CVVrciError*) {}
void streamDestroy(void*) {}
int connCreate(void* stream, const CVVrciCallbacks*, void*, int, CVVrciError*, void** connection) {
    static FakeConnection only;
    only.callbacks = static_cast<const CVVrciCallbacks*>(stream);
    *connection = &only;
    return 0;
}
int connRead(void* connection, void* buffer, size_t n, size_t* count) {
    auto* c = static_cast<FakeConnection*>(connection);
    int rc = c->callbacks->read(c->callbacks->context, buffer, n, count);
    if (rc == kCVVrciIoNothing) {
        *count = 0;
        return 0;
    }
    for (size_t i = 0; i < *count; ++i)
        static_cast<uint8_t*>(buffer)[i] ^= 0x5a;
    return rc;
}
int connWrite(void* connection, const void* data, size_t n, size_t* count) {
    auto* c = static_cast<FakeConnection*>(connection);
    std::vector<uint8_t> flipped(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    for (auto& b : flipped)
        b ^= 0x5a;
    return c->callbacks->write(c->callbacks->context, flipped.data(), n, count);
}
int connFlush(void*) {
    return 0;
}
void connGetError(void*, CVVrciError* error) {
    error->code = 266;
    error->text = "provider failed";
}
void connDestroy(void*) {}
void errorClear(void*, CVVrciError* error) {
    *error = CVVrciError{};
}

const CVVrciEnvIface kEnv{envCreate, envDestroy};
const CVVrciStreamIface kStream{streamCreate, streamSetOptions, streamClose, streamGetError, streamDestroy};
const CVVrciConnIface kConn{connCreate, connRead, connWrite, connFlush, connGetError, connDestroy};
const CVVrciErrorIface kError{errorClear};

int versionMinor = 10;
const char* missing = "";
void version(int* major, int* minor) {
    *major = 1;
    *minor = versionMinor;
}
const void* lookup(const char* name) {
    if (std::strcmp(name, missing) == 0)
        return nullptr;
    if (std::strcmp(name, "VRCIGetEnvIface") == 0)
        return &kEnv;
    if (std::strcmp(name, "VRCIGetStreamIface") == 0)
        return &kStream;
    if (std::strcmp(name, "VRCIGetStreamConnIface") == 0)
        return &kConn;
    if (std::strcmp(name, "VRCIGetErrorIface") == 0)
        return &kError;
    return nullptr;
}
const CVVrciProviderDescriptor kDescriptor{version, lookup};

}  // namespace

TEST(VrciStream, ProviderCarriesTheBytesWhenTheFlagIsSet) {
    testsupport::LoopbackServer server([](testsupport::ServerConnection& c) {
        char b[4];
        if (c.readExact(b, 4))
            c.writeAll(b, 4);  // echoes what arrived, flipped as it is
    });
    CVStreamRegistry registry;
    registry.providerTls = true;
    registry.providerDescriptor = &kDescriptor;
    CVStreamError error;
    error.Init(&registry.allocator);
    CVStreamParams params{{"host", "127.0.0.1"}, {"port", std::to_string(server.port())}, {"vrci_cipher", "x"}};
    auto s = cvSyncStreamOpen(&registry, "tls", &error, params, &registry.allocator);
    ASSERT_NE(s, nullptr) << error.Code();
    EXPECT_EQ(s->slots, (std::vector<int>{11, 7}));
    EXPECT_EQ(s->provider, 1);
    EXPECT_TRUE(params.Unused().empty());
    ASSERT_TRUE(s->top->Connect());
    ASSERT_EQ(s->top->WriteFully("ping", 4), 4);
    ASSERT_TRUE(s->top->EndRequest(1));
    char got[4];
    ASSERT_EQ(s->top->ReadFully(got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "ping");
    EXPECT_EQ(s->top->Read(got, 1), -1);  // the server hung up: the lower layer's error stands
    EXPECT_EQ(error.Code(), 8);
    s->top->Disconnect();
    cvSyncStreamClose(&registry, std::move(s));
}

TEST(VrciStream, ProviderLoadingFailures) {
    struct Case {
        int minor;
        const char* missingName;
        const CVVrciProviderDescriptor* descriptor;
        uint16_t code;
    };
    for (const Case& c : {Case{9, "", &kDescriptor, 248}, Case{10, "VRCIGetErrorIface", &kDescriptor, 225},
                          Case{10, "", nullptr, 227}}) {
        versionMinor = c.minor;
        missing = c.missingName;
        CVStreamRegistry registry;
        registry.providerTls = true;
        registry.providerDescriptor = c.descriptor;
        CVStreamError error;
        error.Init(&registry.allocator);
        CVStreamParams params;
        EXPECT_EQ(cvSyncStreamOpen(&registry, "tls", &error, params, &registry.allocator), nullptr);
        EXPECT_EQ(error.Code(), c.code);
    }
    versionMinor = 10;
    missing = "";
}
