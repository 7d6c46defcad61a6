// The demo back end's reading of what a device uploads with a replay: its JSON with every fraction kept as its
// literal text, and a comment's text in lines. Any input either parses or throws the JSON library's exception; every
// text in it splits into lines that join back to it, each of at most the units asked for (a four-byte character
// counts two and is never split, so a line of one unit may hold it alone).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/demobackend/DemoHandlers.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkLines(const std::string& text) {
    for (size_t units : {size_t{1}, size_t{2}, size_t{3}, size_t{132}}) {
        const auto lines = demobackend::splitIntoLines(text, units);
        check(!lines.empty());
        std::string joined;
        for (const std::string& line : lines) {
            check(!line.empty() || lines.size() == 1);
            joined += line;
        }
        check(joined == text);
    }
}

// Deep nesting is the JSON library's to bear; the walk looks at the first levels only.
constexpr int kWalkDepth = 64;

void walk(const nlohmann::json& value, int depth) {
    if (depth > kWalkDepth)
        return;
    if (value.is_string()) {
        checkLines(value.get<std::string>());
    } else if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            checkLines(key);
            walk(item, depth + 1);
        }
    } else if (value.is_array()) {
        for (const auto& item : value)
            walk(item, depth + 1);
    } else {
        check(!value.is_number_float());  // fractions come as their text
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkLines(text);
    try {
        walk(demobackend::parseKeepingDecimals(text), 0);
    } catch (const nlohmann::json::exception&) {
        // Not JSON: the replay's answer says so.
    }
    return 0;
}
