// Reads arbitrary bytes as a family model file of the KOLVA package, checks the model and, when it is sound, writes
// its C++. Every input must end in a ModelError or in generated text, never in another exception, a crash or a
// sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace {

constexpr const char* kPackage = R"({"package": "KOLVA", "namespace": "kolva", "classPrefix": "ZYR_KOLVA",
  "tablePrefix": "kolva_1_0_", "versionedPrefix": "KOLVA:1.0", "databaseName": "kolva1_0",
  "databaseClass": "ZYR_KOLVAKOLVADB", "version": "1.0", "protocolVersion": 4, "classes": [], "entities": []})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        codegen::Package package = codegen::readPackage(kPackage, "package.json");
        codegen::readFamily(package, text, "family.json");
        // The package lists no classes or entities: those findings are expected; the rest must be handled.
        (void)codegen::findings(package);
        for (const codegen::Family& family : package.families)
            (void)codegen::emitFamily(package, family, "packages/kolva");
        (void)codegen::emitPackage(package, "packages/kolva");
    } catch (const codegen::ModelError&) {
    }
    return 0;
}
