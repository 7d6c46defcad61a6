// WBXML through the event-driven parser with the system's tag tables. Byte 0 chooses the read size (bits 0-2)
// and how much of each stream the handler reads before dropping it (bits 3-7; 0: all of it, copied to the
// generator); the rest is the document. Any input must end in a result code. What the WBXML writer makes of a
// document that parsed must parse again without an error (names in no page are dropped by the writer, so the
// copy need not have the same elements).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "messaging/pim/xml/SAXXMLParser.h"
#include "FuzzSupport.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

struct Copy {
    ETINT32 parsed = 0;
    ETINT32 ended = 0;
    bool oddNames = false;
    std::string bytes;
};

Copy copyOnce(const std::string& in, size_t piece, size_t streamRead) {
    Copy out;
    ECMemoryFile file;
    ECXMLGenerator generator;
    (void)generator.StartDocument(&file, SystemWbxmlTagTable(), 0, kDefaultOutputType);
    FuzzCopyHandler handler(generator, streamRead);
    FuzzStream input(reinterpret_cast<const uint8_t*>(in.data()), in.size(), piece);
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&handler);
    out.parsed = parser.Parse(&input, SystemWbxmlTagTable(), 0);
    if (out.parsed != 0 && out.parsed != -1 && out.parsed != kGeneratorOutOfOrder)
        std::abort();
    out.ended = generator.EndDocument();
    out.oddNames = handler.oddNames;
    const auto& bytes = file.Data();
    out.bytes.assign(reinterpret_cast<const char*>(bytes.GetRawBufferPtr()), static_cast<size_t>(bytes.GetLength()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput)
        return 0;
    uint8_t control = data[0];
    size_t piece = size_t{1} << (control & 0x7) * 2;
    size_t streamRead = control >> 3;
    std::string document(reinterpret_cast<const char*>(data + 1), size - 1);
    Copy first = copyOnce(document, piece, streamRead);
    if (first.parsed != 0 || first.ended != 0 || streamRead != 0)
        return 0;
    Copy second = copyOnce(first.bytes, piece, 0);
    if (second.parsed != 0 || second.ended != 0)
        std::abort();  // what the writer wrote must read back without an error
    return 0;
}
