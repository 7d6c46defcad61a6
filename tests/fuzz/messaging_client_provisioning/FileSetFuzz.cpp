// The server's answers that provisioning parses: the file-set stream (record framing and lengths), a module's
// JSON parameters and client variables, and the definition binary's text. The first input byte picks the
// parser; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "messaging/client/provisioning/AppFileSet.h"
#include "messaging/client/provisioning/DefinitionText.h"
#include "messaging/client/provisioning/ModuleJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t which = data[0] % 3;
    ++data;
    --size;
    if (which == 0) {
        SetMaxAppFileBytes(1 << 20);
        CqdBinary stream;
        stream.SetData(data, static_cast<UI32>(size));
        AppFileSetReader reader(stream);
        AppFileRecord record;
        uint64_t consumed = 0;
        while (reader.Next(record) == kFileSetOk) {
            consumed += record.recordBytes;
            if (consumed > size)
                __builtin_trap();  // a record cannot span more than the stream holds
        }
    } else if (which == 1) {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        (void)ParseModuleJsonParams(text);
        (void)MetadataVersion(text);
    } else {
        (void)DefinitionTextFromBytes(data, size);
    }
    return 0;
}
