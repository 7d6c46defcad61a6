// UTF-8 -> UTF-16 conversion: ours (platform::utf8ToUtf16) beside ICU's u_strFromUTF8 on the same texts.
// Both validate; ICU writes into a buffer sized once, as a caller that knows the bound would.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <string>

#include "platform/text/Utf.h"

namespace {

// Texts of about 64 KiB: plain ASCII, Spanish prose (mostly ASCII with accents), and non-BMP-heavy text.
std::string makeText(int kind) {
    const char* piece = kind == 0   ? "Punto de venta 4711, calle Mayor 12, Madrid. "
                        : kind == 1 ? "Ma\xC3\xB1"
                                      "ana: visita al se\xC3\xB1or Mu\xC3\xB1oz, caf\xC3\xA9 y cerveza \xE2\x82\xAC. "
                                    : "\xF0\x9F\x8D\xBA \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87 \xCE\xB1\xCE\xB2 ";
    std::string text;
    while (text.size() < 64 * 1024)
        text += piece;
    return text;
}

void BM_Ours(benchmark::State& state) {
    const std::string text = makeText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto out = platform::utf8ToUtf16(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_IcuPeer(benchmark::State& state) {
    const std::string text = makeText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::u16string out(text.size(), u'\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                      static_cast<int32_t>(text.size()), &status);
        out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

// Argument: 0 ASCII, 1 Spanish, 2 non-BMP heavy.
BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_IcuPeer)->Arg(0)->Arg(1)->Arg(2);
