// XML text through the event-driven parser. Byte 0 chooses the form (bit 0: 16-bit text, each further byte one
// code unit behind an FF FE mark), bits 1-3 the read size, bits 4-7 the text limit (0: none, else streamed
// from that many characters on); the rest is the document. Any input must end in a result code. A document
// that parses and copies cleanly, with plain names, must read back from its copy with the same elements and
// attributes (text may differ: the writer's indentation joins text that stands between elements).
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
    std::string structure;
    std::string text;
};

Copy copyOnce(const uint8_t* data, size_t size, size_t piece, ETINT32 limit) {
    Copy out;
    ECMemoryFile file;
    ECXMLGenerator generator;
    (void)generator.StartDocument(&file, nullptr, 0, kCodePageUtf8);
    FuzzCopyHandler handler(generator, 0);
    FuzzStream input(data, size, piece);
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&handler);
    (void)parser.SetMaxTextSize(limit);
    out.parsed = parser.Parse(&input, nullptr, 0);
    if (out.parsed != 0 && out.parsed != -1 && out.parsed != kGeneratorOutOfOrder)
        std::abort();
    out.ended = generator.EndDocument();
    out.oddNames = handler.oddNames;
    out.structure = handler.structure;
    const auto& bytes = file.Data();
    out.text.assign(reinterpret_cast<const char*>(bytes.GetRawBufferPtr()), static_cast<size_t>(bytes.GetLength()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput)
        return 0;
    uint8_t control = data[0];
    size_t piece = size_t{1} << ((control >> 1) & 0x7) * 2;  // 1 to 16384 bytes a read
    ETINT32 limit = (control >> 4) == 0 ? kNoTextLimit : (control >> 4);
    std::string document(reinterpret_cast<const char*>(data + 1), size - 1);
    if (control & 1) {
        std::string wide = "\xff\xfe";
        for (char c : document) {
            wide += c;
            wide += '\0';
        }
        document = wide;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(document.data());
    Copy first = copyOnce(bytes, document.size(), piece, limit);
    if (first.parsed != 0 || first.ended != 0 || first.oddNames)
        return 0;
    Copy second =
        copyOnce(reinterpret_cast<const uint8_t*>(first.text.data()), first.text.size(), piece, kNoTextLimit);
    if (second.parsed != 0 || second.ended != 0 || second.structure != first.structure)
        std::abort();
    return 0;
}
