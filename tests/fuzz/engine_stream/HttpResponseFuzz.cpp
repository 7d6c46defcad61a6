// Server answers as the HTTP stream reads them: status lines, headers, chunk sizes, cookies, Digest challenges and
// authentication information, through the layer itself and through the parsers directly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/stream/CVHttpAuth.h"
#include "engine/stream/CVHttpParse.h"
#include "engine/stream/CVStreamRegistry.h"
#include "engine/stream/StreamTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        CVCookieList cookies;
        cvHttpParseCookies(text, cookies);
        cvHttpFormatCookies(cookies, "; ");
        CVAuthParams params;
        cvHttpParseAuthParams(text, true, params);
        uint64_t n;
        cvHttpParseChunkSize(text.substr(0, 20), n);
        std::string status;
        cvHttpParseStatusLine(text, status);
        CVStreamAllocator allocator;
        cvDefaultAllocatorInit(&allocator);
        CVStreamError error;
        error.Init(&allocator);
        CVHttpAuthState state;
        state.user = "u";
        state.password = "p";
        if (cvHttpReadDigestChallenge(state, text, error)) {
            cvHttpAuthorization(state, "POST", "/");
            cvHttpCheckAuthInfo(state, text, "/", error);
        }
    }
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    auto bottom = std::make_unique<MemoryStream>(&error, &allocator);
    MemoryStream* memory = bottom.get();
    memory->Feed(std::vector<uint8_t>(data, data + size));
    memory->maxRead = 7;
    auto http = cvNewHttpStream(std::move(bottom), &error, &allocator, nullptr);
    CVStreamParams params{{"http_userid", "user"},    {"http_password", "pw"}, {"allow_plain_basic_auth", "1"},
                          {"_http_max_line", "1024"}, {"_client_id_", "fuzz"}, {"url_suffix", "s"}};
    if (!http->Open(params) || !http->Connect())
        return 0;
    if (http->Write("x", 1) == 1 && http->EndRequest(1)) {
        char buffer[512];
        for (int i = 0; i < 64 && http->Read(buffer, sizeof(buffer)) > 0; ++i) {
        }
    }
    http->Disconnect();
    http->Close();
    return 0;
}
