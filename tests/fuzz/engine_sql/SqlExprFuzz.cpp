// Compiles and evaluates arbitrary bytes as the select list of "SELECT <bytes> FROM dummy" through the
// statement layer, the way a program's query is compiled and run: names are resolved (or refused) by the
// statement compiler before anything is evaluated. Every path must end in rows or in an error block, never
// in a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/sqlkit/SqlKit.h"

namespace {

SqlKit& fuzzKit() {
    static std::unique_ptr<SqlKit> kit = [] {
        auto made = std::make_unique<SqlKit>();
        if (!made->ok())
            std::abort();
        return made;
    }();
    return *kit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SqlKit& kit = fuzzKit();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Only the select list is the input: a statement end or a second statement in it is not.
    if (text.find(';') != std::string::npos)
        return 0;
    kit.query("SELECT " + text + " FROM dummy");
    return 0;
}
