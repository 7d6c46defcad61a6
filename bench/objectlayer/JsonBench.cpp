// JSON reading and writing: ours (ZYRJsonReader / ZYRJsonWriter, and the streaming parser) beside RapidJSON and
// nlohmann-json on the same UTF-8 inputs. Our UTF-16 model is paid for in our time: reading includes the UTF-8 to
// UTF-16 conversion, writing the conversion back. Inputs, made here so every run sees the same bytes:
//   0 headers   100,000 small message headers, each read / written on its own
//   1 entities  one array of entity objects of about 5 MB
//   2 escaped   escape-heavy, non-ASCII text (accents, quotes, line breaks, \u escapes, emoji), about 1 MB
// Run by hand, on an optimised build: build/<dir>/bench/objectlayer/objectlayer_json_bench
#include <benchmark/benchmark.h>

#include <cstdio>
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

std::string makeEntities() {
    std::string text = "[";
    char buffer[512];
    for (int i = 0; text.size() < 5 * 1024 * 1024; ++i) {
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
    text += ']';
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
    std::vector<std::string> documents = {makeEntities(), makeEscaped()};
};

const Inputs& inputs() {
    static const Inputs all;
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

// The streaming parser building the same tree (getNextObject / getNextArray) over the converted text.
void BM_StreamOurs(benchmark::State& state) {
    const auto texts = textsOf(state.range(0));
    for (auto _ : state) {
        for (const std::string* text : texts) {
            auto stream = ZYRJsonStringInputStream::streamWithString(*platform::utf8ToUtf16(*text));
            auto parser = ZYRJsonStreamParser::parserFromInputStream(stream);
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
            auto parser = ZYRJsonStreamParser::parserFromInputStream(
                ZYRJsonStringInputStream::streamWithString(*platform::utf8ToUtf16(*text)));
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

// Argument: 0 headers, 1 entities, 2 escaped.
#define KOLVAET_JSON_INPUTS ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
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

}  // namespace
