// The demo back end's state file (--state), as a start reads it back, against the packages' model (loaded once).
// Whatever the file holds, reading it either refuses it with one sentence that names the file, or gives a state
// whose ports are ports, whose rows belong to served tables and have their tables' columns, and which writes back
// to a text that reads as the same state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/TestPaths.h"
#include "support/demobackend/DemoModel.h"
#include "support/demobackend/DemoState.h"

namespace {

const demobackend::Model& model() {
    static const demobackend::Model loaded = demobackend::Model::load(testpaths::demoModelDir);
    return loaded;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

const char kName[] = "state.json";
const std::string kRefusal = std::string(kName) + ": not a state file of this back end: ";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)model();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    demobackend::SavedState state;
    try {
        state = demobackend::parseState(text, model(), kName);
    } catch (const std::runtime_error& e) {
        const std::string why = e.what();
        check(why.rfind(kRefusal, 0) == 0 && why.size() > kRefusal.size());
        return 0;
    }
    for (const auto& [name, port] : state.ports)
        check(port >= 1);
    for (const auto& [table, rows] : state.tables) {
        const auto* schema = model().table(table);
        check(schema != nullptr);
        for (const auto& row : rows)
            check(row.size() == schema->columns.size());
    }
    check(demobackend::parseState(demobackend::stateText(state), model(), kName) == state);
    return 0;
}
