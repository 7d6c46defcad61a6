// Streamed message bodies: the streaming parser must end (every input is finite, so the events are too), throw only
// ZYRJsonException or the typed conversions' own errors, and, for an object that the reader accepts, build the same
// tree from the writer's text. The first byte sets the part size of long strings, so small inputs reach the parts.
// Read as UTF-8 through a byte stream, the same bytes give the units of the strict decoding in blocks of any size, or
// an error when the strict decoding refuses them, and the same tree as the decoded text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonStreamParser.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace {

using namespace objectlayer;

std::shared_ptr<ZYRJsonStreamParser> parserOver(const std::u16string& text, int32_t partSize) {
    auto parser = ZYRJsonStreamParser::getInstance();
    parser->setStream(ZYRJsonStringInputStream::streamWithString(text));
    parser->setMaxStringSize(partSize);
    parser->nextState();
    return parser;
}

// Every event, touching the getters of each; stops at the end or the first error.
void drain(const std::u16string& text, int32_t partSize) {
    const std::size_t bound = 2 * text.size() + 8;  // each event consumes input, or delivers a pending close once
    std::size_t count = 0;
    try {
        auto parser = parserOver(text, partSize);
        while (parser->state() != 0) {
            if (++count > bound)
                std::abort();
            try {
                switch (parser->state()) {
                    case 5:
                        parser->getFieldName();
                        break;
                    case 6:
                    case 10:
                    case 11:
                    case 12:
                        parser->getStringValue();
                        break;
                    case 8:
                        parser->getLongValue();
                        parser->getDoubleValue();
                        break;
                    default:
                        break;
                }
            } catch (const ZYRJsonException&) {
            }
            parser->nextState();
        }
    } catch (const ZYRJsonException&) {
    }
}

// The bytes read as UTF-8, in blocks of `capacity` code units, against the strict decoding.
void checkUtf8Stream(const std::string& bytes, int32_t capacity, int32_t partSize) {
    const std::optional<std::u16string> decoded = platform::utf8ToUtf16(bytes);
    auto stream = ZYRJsonUtf8InputStream::streamWithUtf8(bytes);
    std::u16string units(static_cast<std::size_t>(capacity), u'\0');
    std::u16string read;
    bool refused = false;
    try {
        for (int32_t n; (n = stream->readBlock(units.data(), capacity)) > 0;)
            read.append(units.data(), static_cast<std::size_t>(n));
    } catch (const ZYRJsonException&) {
        refused = true;
    }
    if (refused != !decoded || (decoded && read != *decoded))
        std::abort();
    if (!decoded)
        return;
    std::u16string fromBytes;
    std::u16string fromText;
    try {
        auto parser = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonUtf8InputStream::streamWithUtf8(bytes));
        parser->setMaxStringSize(partSize);
        fromBytes = ZYRJsonWriter::write(parser->getNextObject());
    } catch (const ZYRJsonException& e) {
        fromBytes = u"error: " + e.reason().value_or(u"");
    }
    try {
        fromText = ZYRJsonWriter::write(parserOver(*decoded, partSize)->getNextObject());
    } catch (const ZYRJsonException& e) {
        fromText = u"error: " + e.reason().value_or(u"");
    }
    if (fromBytes != fromText)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int32_t partSize = data[0] % 17;             // 0: strings whole
    const std::u16string text(data + 1, data + size);  // bytes as Latin-1 code units
    drain(text, partSize);
    checkUtf8Stream(std::string(data + 1, data + size), partSize + 1, partSize);

    try {
        parserOver(text, partSize)->getNextObject();
    } catch (const ZYRJsonException&) {
    }
    try {
        auto parser = parserOver(text, partSize);
        if (parser->state() == 1)
            parser->skipArray();
    } catch (const ZYRJsonException&) {
    }

    // The reader's object, written compactly, streams back to the same text (names of a part or more aside, which
    // the parser refuses by design).
    platform::ObjectPtr value;
    try {
        value = ZYRJsonReader::read(text);
    } catch (const ZYRJsonException&) {
        return 0;
    }
    if (ZYRJsonValue::kindOf(value) != ZYRJsonValue::Kind::Object)
        return 0;
    const std::u16string written = ZYRJsonWriter::write(value);
    std::shared_ptr<ZYRJsonObject> streamed;
    try {
        streamed = parserOver(written, partSize)->getNextObject();
    } catch (const ZYRJsonException&) {
        return 0;
    }
    if (ZYRJsonWriter::write(streamed) != written)
        std::abort();
    return 0;
}
