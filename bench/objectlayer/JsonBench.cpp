// JSON reading and writing: ours (ZYRJsonReader / ZYRJsonWriter, and the streaming parser) beside RapidJSON and
// nlohmann-json on the same UTF-8 inputs. Our UTF-16 model is paid for in our time: reading includes the UTF-8 to
// UTF-16 conversion, writing the conversion back; the streaming parser reads a UTF-8 stream over a copy of the input
// (a received message body), which decodes it block by block. Inputs, made here so every run sees the same bytes:
//   0 headers   100,000 small message headers, each read / written on its own
//   1 entities  one array of entity objects of about 5 MB
//   2 escaped   escape-heavy, non-ASCII text (accents, quotes, line breaks, \u escapes, emoji), about 1 MB
//   3 download  10 MB of entity records as a download carries them: one message whose "rows" hold the records
// BM_PeakMemory reports, per reader, how far reading the download raises the peak resident memory of a process of
// its own (a forked child, so one reader's heap does not hide another's): the counter "peak_bytes".
// Run by hand, on an optimised build: build/<dir>/bench/objectlayer/objectlayer_json_bench
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonStreamParser.h"
#include "platform/text/Utf.h"

#if KOLVAET_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

namespace {

using namespace objectlayer;

std::vector<std::string> makeHeaders() {
    std::vector<std::string> headers;
    headers.reserve(100000);
    char buffer[256];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      "{\"method\":\"import\",\"package\":\"KOLVA\",\"clientId\":\"dev-%04d\",\"seq\":%d,"
                      "\"async\":%s,\"size\":%d}",
                      i % 97, i, i % 3 ? "false" : "true", 1000 + i % 5000);
        headers.emplace_back(buffer);
    }
    return headers;
}

// Entity records, comma-separated, until the text reaches `bytes`.
void appendEntities(std::string& text, std::size_t bytes) {
    char buffer[512];
    for (int i = 0; text.size() < bytes; ++i) {
        if (i > 0)
            text += ',';
        std::snprintf(
            buffer, sizeof buffer,
            "{\"ID\":%d,\"NAME\":\"Bodega %d Mu\xC3\xB1oz\",\"CITY\":\"M\xC3\xA1laga\",\"AMOUNT\":%d.5000000000,"
            "\"ACTIVE\":%s,\"CREATED\":\"2024-03-%02d 10:15:00.000\",\"NOTE\":null,\"CHANNEL\":\"HORECA\","
            "\"TAGS\":[\"a\",\"b\",%d],\"PARENT\":{\"ID\":%d,\"TYPE\":\"PDV\"},\"CP_PENDING\":false}",
            i, i, i * 7, i % 2 ? "true" : "false", 1 + i % 28, i % 10, i / 3);
        text += buffer;
    }
}

std::string makeEntities() {
    std::string text = "[";
    appendEntities(text, 5 * 1024 * 1024);
    text += ']';
    return text;
}

std::string makeDownload() {
    std::string text = "{\"pkg\":\"KOLVA\",\"entity\":\"PDV\",\"syncGroup\":\"SyncGrpPdvData\",\"rows\":[";
    appendEntities(text, 10 * 1024 * 1024);
    text += "],\"more\":false}";
    return text;
}

std::string makeEscaped() {
    const std::string piece =
        "\"L\\u00ednea \\\"uno\\\"\\n\\tMa\xC3\xB1"
        "ana caf\xC3\xA9 \xE2\x82\xAC 12,50 \\\\ruta\\\\ "
        "\xF0\x9F\x8D\xBA \\ud83d\\ude00 se\xC3\xB1or \\/ \\r\\n\"";
    std::string text = "[";
    while (text.size() < 1024 * 1024) {
        if (text.size() > 1)
            text += ',';
        text += piece;
    }
    text += ']';
    return text;
}

struct Inputs {
    std::vector<std::string> headers = makeHeaders();
    std::vector<std::string> documents = {makeEntities(), makeEscaped(), makeDownload()};
};

const Inputs& inputs() {
    static const Inputs all = [] {
        // Fixed allocator thresholds: with the defaults, glibc hands a freed tree at the top of the heap back to the
        // system and the next read faults every page in again, so a case's time would depend on what ran before it
        // (the first reader measured paid three times what the same reader paid later). Fixed, every reader is
        // measured in the same state.
        ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
        ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
        Inputs made;
        // One read of the largest input by two readers grows the heap once, before anything is measured, so no
        // case pays for that growth.
        benchmark::DoNotOptimize(ZYRJsonReader::readUtf8(made.documents[2]));
        benchmark::DoNotOptimize(nlohmann::json::parse(made.documents[2]));
        return made;
    }();
    return all;
}

// The texts of one input: 100,000 of them for the headers, one otherwise.
std::vector<const std::string*> textsOf(int64_t which) {
    std::vector<const std::string*> texts;
    if (which == 0) {
        for (const std::string& header : inputs().headers)
            texts.push_back(&header);
    } else {
        texts.push_back(&inputs().documents[static_cast<std::size_t>(which - 1)]);
    }
    return texts;
}

void account(benchmark::State& state, const std::vector<const std::string*>& texts) {
    int64_t bytes = 0;
    for (const std::string* text : texts)
        bytes += static_cast<int64_t>(text->size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_ReadOurs(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    for (auto _ : state) {
        for (const std::string* text : texts) {
            platform::ObjectPtr value = ZYRJsonReader::readUtf8(*text);
            benchmark::DoNotOptimize(value);
        }
    }
    account(state, texts);
}

// The streaming parser building the same tree (getNextObject / getNextArray) from the UTF-8 bytes.
void BM_StreamOurs(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    for (auto _ : state) {
        for (const std::string* text : texts) {
            auto parser = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonUtf8InputStream::streamWithUtf8(*text));
            platform::ObjectPtr value;
            if (parser->state() == ZYRJsonStreamParser::kStartObject) {
                value = parser->getNextObject();
            } else {
                value = parser->getNextArray();
            }
            benchmark::DoNotOptimize(value);
        }
    }
    account(state, texts);
}

// Events only, as an import handler walks an entity stream.
void BM_StreamEventsOurs(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    for (auto _ : state) {
        for (const std::string* text : texts) {
            auto parser = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonUtf8InputStream::streamWithUtf8(*text));
            int64_t events = 0;
            while (parser->nextState() != 0)
                ++events;
            benchmark::DoNotOptimize(events);
        }
    }
    account(state, texts);
}

void BM_ReadNlohmann(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    for (auto _ : state) {
        for (const std::string* text : texts) {
            nlohmann::json value = nlohmann::json::parse(*text);
            benchmark::DoNotOptimize(value);
        }
    }
    account(state, texts);
}

void BM_WriteOurs(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    std::vector<platform::ObjectPtr> trees;
    for (const std::string* text : texts)
        trees.push_back(ZYRJsonReader::readUtf8(*text));
    for (auto _ : state) {
        for (const platform::ObjectPtr& tree : trees) {
            auto utf8 = platform::utf16ToUtf8(ZYRJsonWriter::write(tree));
            benchmark::DoNotOptimize(utf8);
        }
    }
    account(state, texts);
}

void BM_WriteNlohmann(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    std::vector<nlohmann::json> trees;
    for (const std::string* text : texts)
        trees.push_back(nlohmann::json::parse(*text));
    for (auto _ : state) {
        for (const nlohmann::json& tree : trees) {
            std::string out = tree.dump(-1, ' ', true);  // escape non-ASCII, as ours does
            benchmark::DoNotOptimize(out);
        }
    }
    account(state, texts);
}

#if KOLVAET_HAVE_RAPIDJSON
void BM_ReadRapidJson(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    for (auto _ : state) {
        for (const std::string* text : texts) {
            rapidjson::Document document;
            document.Parse<rapidjson::kParseValidateEncodingFlag>(text->data(), text->size());
            if (document.HasParseError())
                state.SkipWithError("RapidJSON refused the input");
            benchmark::DoNotOptimize(document);
        }
    }
    account(state, texts);
}

void BM_WriteRapidJson(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    std::vector<rapidjson::Document> trees(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        trees[i].Parse(texts[i]->data(), texts[i]->size());
    for (auto _ : state) {
        for (const rapidjson::Document& tree : trees) {
            rapidjson::StringBuffer buffer;
            // ASCII output escapes non-ASCII as \u, as ours does.
            rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>> writer(buffer);
            tree.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetString());
        }
    }
    account(state, texts);
}
#endif

// Resident memory of this process now, in bytes.
int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

// The peak resident memory of this process (VmHWM), in bytes; -1 when it cannot be read.
int64_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// Runs `read` in a forked child and answers how far it raised the child's peak resident memory above what the
// child held before it began, or -1 when the child could not be run or measured.
int64_t peakOfChild(const std::function<void()>& read) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::close(fds[0]);
        // The child starts from a heap given back to the system, with the allocator's default thresholds, and
        // without the parent's peak ("5" resets it to what the child holds now).
        ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t before = residentBytes();
        read();
        const int64_t peak = peakResidentBytes();
        const int64_t raised = peak < 0 ? -1 : peak - before;
        const ssize_t written = ::write(fds[1], &raised, sizeof raised);
        ::_exit(written == sizeof raised ? 0 : 1);
    }
    ::close(fds[1]);
    int64_t raised = -1;
    const ssize_t got = ::read(fds[0], &raised, sizeof raised);
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || got != sizeof raised || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return raised;
}

// Argument: 0 ours, 1 nlohmann-json, 2 RapidJSON, 3 our streaming parser building the tree.
void BM_PeakMemory(benchmark::State& state) {
    const std::string& text = inputs().documents[2];
    std::function<void()> read;
    switch (state.range(0)) {
        case 0:
            read = [&] { benchmark::DoNotOptimize(ZYRJsonReader::readUtf8(text)); };
            break;
        case 1:
            read = [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); };
            break;
#if KOLVAET_HAVE_RAPIDJSON
        case 2:
            read = [&] {
                rapidjson::Document document;
                document.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
                benchmark::DoNotOptimize(document);
            };
            break;
#endif
        case 3:
            read = [&] {
                auto parser = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonUtf8InputStream::streamWithUtf8(text));
                benchmark::DoNotOptimize(parser->getNextObject());
            };
            break;
        default:
            state.SkipWithError("no such reader");
            return;
    }
    int64_t peak = 0;
    for (auto _ : state)
        peak = std::max(peak, peakOfChild(read));
    if (peak < 0)
        state.SkipWithError("the child process failed");
    state.counters["peak_bytes"] = benchmark::Counter(static_cast<double>(peak), benchmark::Counter::kDefaults,
                                                      benchmark::Counter::kIs1024);
    state.counters["input_bytes"] = benchmark::Counter(static_cast<double>(text.size()),
                                                       benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

// Argument: 0 headers, 1 entities, 2 escaped, 3 download.
#define KOLVAET_JSON_INPUTS ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadOurs) KOLVAET_JSON_INPUTS;
#if KOLVAET_HAVE_RAPIDJSON
BENCHMARK(BM_ReadRapidJson) KOLVAET_JSON_INPUTS;
#endif
BENCHMARK(BM_ReadNlohmann) KOLVAET_JSON_INPUTS;
BENCHMARK(BM_StreamOurs) KOLVAET_JSON_INPUTS;
BENCHMARK(BM_StreamEventsOurs) KOLVAET_JSON_INPUTS;
BENCHMARK(BM_WriteOurs) KOLVAET_JSON_INPUTS;
#if KOLVAET_HAVE_RAPIDJSON
BENCHMARK(BM_WriteRapidJson) KOLVAET_JSON_INPUTS;
#endif
BENCHMARK(BM_WriteNlohmann) KOLVAET_JSON_INPUTS;
#if KOLVAET_HAVE_RAPIDJSON
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
