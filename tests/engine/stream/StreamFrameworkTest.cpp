/*
 * Checks how layers are chosen, stacked and configured, and how they report errors, without
 * opening a network connection. The registry turns a type name and parameters into a stack,
 * writing defaults back into the caller's parameters. The compression tests put a memory stream at
 * the bottom, feed it the server's bytes and inspect what was written to it. Layers in a stack
 * share one error record, which keeps the first error until it is cleared.
 */
#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "engine/core/CVParmList.h"
#include "engine/stream/CVSocketStream.h"
#include "engine/stream/CVStreamRegistry.h"
#include "engine/stream/CVZlibStream.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace {

// Stream kinds must be enabled before they can be opened. The registry comes first among the
// members because the error record is initialised with its allocator.
struct StreamRegistry : ::testing::Test {
    CVStreamRegistry registry;
    CVStreamError error;
    StreamRegistry() {
        error.Init(&registry.allocator);
        cvEnableHttpStream(&registry);
        cvEnableZlibStream(&registry);
        cvEnableRsaE2eeStream(&registry);
    }
};

}  // namespace

TEST(CVStreamError, FirstErrorWinsAndParametersFormat) {
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError e;
    e.Init(&allocator);
    EXPECT_TRUE(e.SetWithText(57, "host.example", 3));
    // The second error is refused and changes nothing, so the code, system code and parameter
    // below all still belong to 57.
    EXPECT_FALSE(e.SetWithNumber(8, 100, 9));
    EXPECT_EQ(e.Code(), 57);
    EXPECT_EQ(e.SystemCode(), 3u);
    ASSERT_EQ(e.Parameters().size(), 1u);
    EXPECT_EQ(e.Parameters()[0], "host.example");
    e.Clear();
    EXPECT_FALSE(e.IsSet());
    e.SetWithList(248, 1, 10, 2, 3);
    char buffer[6];
    // The return value is the full length, as with snprintf: "1,10,2,3" has 8 characters. Six
    // bytes hold five of them and the terminator, leaving "1,10,".
    EXPECT_EQ(e.FormatParameters(buffer, sizeof(buffer)), 8u);
    EXPECT_STREQ(buffer, "1,10,");
}

TEST_F(StreamRegistry, UnknownTypeBuildsNothing) {
    CVStreamParams params;
    EXPECT_EQ(cvSyncStreamOpen(&registry, "ftp", &error, params, &registry.allocator), nullptr);
    EXPECT_EQ(error.Code(), 226);
    EXPECT_EQ(error.Parameters(), std::vector<std::string>{"ftp"});
    // A refused type must leave the caller's parameters untouched, without even a default port.
    EXPECT_TRUE(params.Entries().empty());
}

TEST_F(StreamRegistry, StackShapesAndDefaults) {
    testsupport::TempDir dir("stack-shapes");
    testsupport::TestPki pki(dir.path().string(), 1024);
    struct Case {
        const char* type;
        CVStreamParams params;
        // Slots are listed from the bottom up, beginning with the socket's 11.
        std::vector<int> slots;
        const char* defaultPort;
    };
    std::vector<Case> cases;
    // The mixed case in "HTTPS" and "Tls" checks that type names are matched without regard to
    // case.
    cases.push_back({"HTTPS", {}, {11, 2}, "443"});
    cases.push_back({"tcpip", {}, {11}, "2439"});
    cases.push_back({"Tls", {}, {11}, "2439"});
    // Compression sits above end-to-end encryption.
    cases.push_back({"http", {{"compression", "zlib"}, {"e2ee_public_key", pki.serverCertFile}}, {11, 2, 8, 6}, "80"});
    // The default applies only when no compression is named. In the next case an explicit "none"
    // overrides it, so slot 6 is absent.
    cases.push_back({"tcpip", {{"_default_compression", "zlib"}}, {11, 6}, "2439"});
    cases.push_back({"tcpip", {{"compression", "none"}, {"_default_compression", "zlib"}}, {11}, "2439"});
    // The reference must not be const, because opening adds "_default_port" to the case's own
    // parameters, where it is checked afterwards.
    for (auto& c : cases) {
        SCOPED_TRACE(c.type);
        error.Clear();
        auto stream = cvSyncStreamOpen(&registry, c.type, &error, c.params, &registry.allocator);
        ASSERT_NE(stream, nullptr) << error.Code();
        EXPECT_EQ(stream->slots, c.slots);
        EXPECT_EQ(c.params.Get("_default_port").value_or(""), c.defaultPort);
        cvSyncStreamClose(&registry, std::move(stream));
    }
    CVStreamParams https;
    error.Clear();
    auto stream = cvSyncStreamOpen(&registry, "https", &error, https, &registry.allocator);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(https.Get("_using_https").value_or(""), "true");
    // The HTTP layer is on top, so the socket is reached through Lower(). The https type switches
    // TLS on there without any parameter asking for it, while http leaves it off.
    EXPECT_TRUE(static_cast<CVSocketStream*>(stream->top->Lower())->TlsOn());
    CVStreamParams http;
    auto plain = cvSyncStreamOpen(&registry, "http", &error, http, &registry.allocator);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(static_cast<CVSocketStream*>(plain->top->Lower())->TlsOn());
    cvSyncStreamClose(&registry, std::move(stream));
}

TEST_F(StreamRegistry, ParameterFailures) {
    struct Case {
        CVStreamParams params;
        const char* type;
        uint16_t code;
        std::string parameter;
    };
    std::vector<Case> cases;
    // An unsupported setting such as this one is reported by its name, whereas an unsupported
    // choice like "ecc" is reported by its value.
    cases.push_back({{{"fips", "true"}}, "tcpip", 226, "fips"});
    cases.push_back({{{"tls_type", "ecc"}}, "tls", 226, "ecc"});
    cases.push_back({{{"e2ee_public_key", "k"}, {"e2ee_type", "ecc"}}, "tcpip", 226, "ecc"});
    cases.push_back({{{"compression", "lzma"}}, "tcpip", 232, "lzma"});
    cases.push_back({{{"_read_buffer_size", "10"}}, "tcpip", 227, "buffer"});
    // 70000 is a number but exceeds the largest port, 65535, and gives 74. "12x" is not a number
    // at all and gives 2.
    cases.push_back({{{"port", "70000"}}, "tcpip", 74, "70000"});
    cases.push_back({{{"port", "12x"}}, "tcpip", 2, "12x"});
    // The error names the parameter and not the value 8, which tells the upload window from the
    // download one.
    cases.push_back(
        {{{"zlib_upload_window_size", "8"}, {"compression", "zlib"}}, "tcpip", 233, "zlib_upload_window_size"});
    // The file is read while the stack is built, so a missing one fails here and not at Connect.
    cases.push_back({{{"trusted_certificates", "/no/such/file.pem"}}, "tls", 41, "/no/such/file.pem"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        error.Clear();
        EXPECT_EQ(cvSyncStreamOpen(&registry, c.type, &error, c.params, &registry.allocator), nullptr);
        EXPECT_EQ(error.Code(), c.code);
        ASSERT_EQ(error.Parameters().size(), 1u);
        EXPECT_EQ(error.Parameters()[0], c.parameter);
    }
    // Nothing has been enabled in this registry. "http" is still a known type, so the code is 227
    // and not the 226 given for "ftp".
    CVStreamRegistry bare;
    error.Clear();
    CVStreamParams params;
    EXPECT_EQ(cvSyncStreamOpen(&bare, "http", &error, params, &bare.allocator), nullptr);
    EXPECT_EQ(error.Code(), 227);
    EXPECT_EQ(error.Parameters()[0], "http");
}

TEST(CVZlibStream, NegotiationRecordIsExactAndPrecedesCompressedData) {
    // The first two bytes are a little-endian count of what follows: 17 plus those two makes 19,
    // the offset at which these tests expect the data to begin.
    EXPECT_EQ(CVZlibStream::NegotiationRecord(12, 0),
              (std::vector<uint8_t>{17, 0, 100, 0, 3, 26, 0, 2, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    MemoryStream* memory = nullptr;
    auto zlib = overMemory(cvNewZlibStream, &error, &allocator, &memory);
    CVStreamParams params{{"zlib_upload_window_size", "9"}, {"zlib_download_window_size", "15"}};
    ASSERT_TRUE(zlib->Open(params));
    const std::string text(5000, 'a');
    ASSERT_EQ(zlib->Write(text.data(), text.size()), 5000);
    // Ending the request flushes the compressor. Until then it may hold back output, since 5000
    // equal characters shrink to very little.
    ASSERT_TRUE(zlib->EndRequest(1));
    ASSERT_GT(memory->written.size(), 19u);
    EXPECT_EQ(std::vector<uint8_t>(memory->written.begin(), memory->written.begin() + 19),
              CVZlibStream::NegotiationRecord(9, 15));
    // The rest inflates to what was written.
    z_stream z{};
    // The window matches the upload setting of 9. Inflate rejects a stream whose header announces
    // a larger window, so this also checks that the setting reached the compressor.
    inflateInit2(&z, 9);
    std::vector<uint8_t> out(6000);
    z.next_in = memory->written.data() + 19;
    z.avail_in = static_cast<uInt>(memory->written.size() - 19);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Z_OK and not Z_STREAM_END, because the data was flushed but the compressed stream stays open
    // for later writes.
    EXPECT_EQ(inflate(&z, Z_SYNC_FLUSH), Z_OK);
    // The buffer has 1000 bytes to spare, so surplus output would show up in this count.
    EXPECT_EQ(out.size() - z.avail_out, 5000u);
    inflateEnd(&z);
    zlib->Close();
}

TEST(CVZlibStream, AnswerAndInflatedReads) {
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    // Plays the server's part by producing a zlib stream for the layer under test to inflate.
    auto compress = [](const std::string& text) {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY);
        // Very short text can grow when compressed, so 64 extra bytes leave room for the header
        // and flush marker.
        std::vector<uint8_t> out(text.size() + 64);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // A full flush pushes out all the data on a byte boundary without ending the stream.
        deflate(&z, Z_FULL_FLUSH);
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
        return out;
    };
    // The length field counts the five bytes after it, so the answer takes seven in all.
    const std::vector<uint8_t> accepted{5, 0, 100, 0, 3, 2, 0};
    struct Case {
        std::vector<uint8_t> answer;
        uint16_t code;
    };
    // Code 0 marks the accepted answer. The second row is a refusal whose value 7 must come back
    // as the error's parameter, and the last two each change one byte of the accepted answer.
    for (const auto& c : std::vector<Case>{{accepted, 0},
                                           {{9, 0, 100, 0, 3, 1, 0, 7, 0, 0, 0}, 228},
                                           {{5, 0, 101, 0, 3, 2, 0}, 231},
                                           {{5, 0, 100, 0, 3, 9, 0}, 231}}) {
        CVStreamError error;
        error.Init(&allocator);
        MemoryStream* memory = nullptr;
        auto zlib = overMemory(cvNewZlibStream, &error, &allocator, &memory);
        CVStreamParams params;
        ASSERT_TRUE(zlib->Open(params));
        // The answer and the compressed data are queued back to back, so the layer must stop
        // exactly at the end of the answer or the inflater would start at the wrong byte.
        memory->Feed(c.answer);
        memory->Feed(compress("hello, compressed world"));
        // The limit also splits the answer, whose five bytes after the length cannot arrive in one
        // read.
        memory->maxRead = 3;  // the inflater must cope with input in small pieces
        char buffer[64];
        ptrdiff_t n = zlib->ReadFully(buffer, 23);
        if (c.code == 0) {
            ASSERT_EQ(n, 23);
            EXPECT_EQ(std::string(buffer, 23), "hello, compressed world");
        } else {
            EXPECT_EQ(n, -1);
            EXPECT_EQ(error.Code(), c.code);
            if (c.code == 228) {
                EXPECT_EQ(error.Parameters()[0], "7");
            }
        }
    }
    // Corrupt compressed data is 220 with 2003.
    CVStreamError error;
    error.Init(&allocator);
    MemoryStream* memory = nullptr;
    auto zlib = overMemory(cvNewZlibStream, &error, &allocator, &memory);
    CVStreamParams params;
    ASSERT_TRUE(zlib->Open(params));
    memory->Feed(accepted);
    // These bytes are not a valid zlib header. They follow an accepted answer, so the failure
    // comes from inflating and not from negotiation.
    memory->Feed({0xff, 0xff, 0xff, 0xff});
    char buffer[8];
    EXPECT_EQ(zlib->Read(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(error.Code(), 220);
    EXPECT_EQ(error.Parameters()[0], "2003");
}

TEST(CVZlibStream, UncompressedWindowStillNegotiates) {
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    MemoryStream* memory = nullptr;
    auto zlib = overMemory(cvNewZlibStream, &error, &allocator, &memory);
    CVStreamParams params{{"zlib_upload_window_size", "0"}};
    ASSERT_TRUE(zlib->Open(params));
    ASSERT_EQ(zlib->Write("abc", 3), 3);
    // The 19 byte record plus the three bytes of "abc". No EndRequest is needed, as uncompressed
    // data passes straight down during Write.
    ASSERT_EQ(memory->written.size(), 22u);
    EXPECT_EQ(memory->written[7], 1);  // upload compression: none
    EXPECT_EQ(std::string(memory->written.begin() + 19, memory->written.end()), "abc");
}

TEST(CVStreamParams, ViewOverTheEnginesParsedList) {
    CVParmList list;
    const std::string text =
        "host=a.test; iPhone_host=b.test; NT_port=1; port=7; custom_header=X: 1;"
        "custom_header=Y: 2; mystery=1";
    ASSERT_EQ(list.ParseCopy(text.data(), text.size()), kCVParmOk);
    // Marking comes after parsing and before the view is built, so that the lookups can tell
    // platform entries apart.
    cvParmMarkPlatforms(&list);
    CVStreamParams params(list);
    // The qualified entry wins over the plain "host" that precedes it, and the upper-case key
    // shows that lookups ignore case.
    EXPECT_EQ(params.Get("HOST").value_or(""), "b.test");  // qualified for this platform
    EXPECT_EQ(params.Get("port").value_or(""), "7");       // another platform's entry is ignored
    EXPECT_EQ(params.GetAll("custom_header"), (std::vector<std::string>{"X: 1", "Y: 2"}));
    // Checked after the lookups because a parameter counts as used once fetched. The passed-over
    // "host" and "NT_port" entries are not reported either.
    EXPECT_EQ(params.Unused(), std::vector<std::string>{"mystery"});
    params.AddDefault("_default_port", "80");
    params.AddDefault("port", "9");
    // The text has seven entries and only "_default_port" is added. "port" already has a value, so
    // its default of 9 is dropped.
    EXPECT_EQ(list.count(), 8u);  // defaults land in the caller's list
    CVStreamParams copy(params);
    EXPECT_EQ(copy.Get("_default_port").value_or(""), "80");
}

TEST(CVStreamLayers, ReenteringALayerIsInternalError1003) {
    // A lower layer that calls back into the layer above while that one is inside its own read or write, as a
    // keep-alive from a wait callback would.
    struct Reentrant : MemoryStream {
        using MemoryStream::MemoryStream;
        CVStream* upper = nullptr;
        ptrdiff_t Write(const void* data, size_t n) override {
            if (upper != nullptr) {
                CVStream* u = upper;
                // Cleared before the call so that the hook fires only once, and the nested write
                // cannot set off another.
                upper = nullptr;
                EXPECT_EQ(u->Write("x", 1), -1);
            }
            return MemoryStream::Write(data, n);
        }
    };
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    auto bottom = std::make_unique<Reentrant>(&error, &allocator);
    // Taken before ownership moves into the zlib layer, so it is usable only while that layer
    // lives.
    Reentrant* raw = bottom.get();
    auto zlib = cvNewZlibStream(std::move(bottom), &error, &allocator, nullptr);
    CVStreamParams params;
    ASSERT_TRUE(zlib->Open(params));
    // Set only after Open, so that the re-entry happens inside Write. Sending the negotiation
    // record is enough to bring the first write down to this layer.
    raw->upper = zlib.get();
    // The outer write fails too, although the bottom layer still handles its data after the nested
    // call is refused.
    EXPECT_EQ(zlib->Write("abc", 3), -1);
    EXPECT_EQ(error.Code(), 220);
    EXPECT_EQ(error.Parameters()[0], "1003");
}
