// Shared pieces of the XML stack's tests: a stream that hands out its bytes in small pieces, a handler that
// records every event as a line, and a handler that copies what it reads into a generator.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/pim/xml/DocumentHandler.h"
#include "messaging/pim/xml/SAXXMLParser.h"
#include "messaging/pim/xml/XMLGenerator.h"

// What a memory file holds, as text.
inline std::string contents(ECMemoryFile& file) {
    const auto& d = file.Data();
    return std::string(reinterpret_cast<const char*>(d.GetRawBufferPtr()), static_cast<size_t>(d.GetLength()));
}

// Reads at most `piece` bytes at a time, so tokens straddle reads.
class PieceStream : public ECStream {
  public:
    explicit PieceStream(std::string bytes, size_t piece = 7) : bytes_(std::move(bytes)), piece_(piece) {}
    ETINT32 Read(void* buffer, ETINT32 n) override {
        size_t count = std::min({static_cast<size_t>(n), piece_, bytes_.size() - at_});
        std::memcpy(buffer, bytes_.data() + at_, count);
        at_ += count;
        return static_cast<ETINT32>(count);
    }
    ETINT32 Write(const void*, ETINT32) override { return -1; }
    using ECStream::Read;
    using ECStream::Write;
    size_t consumed() const { return at_; }

  private:
    std::string bytes_;
    size_t piece_ = 7;
    size_t at_ = 0;
};

inline std::string readAll(ECStream& stream) {
    std::string out;
    char chunk[512];
    for (ETINT32 got; (got = stream.Read(chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<size_t>(got));
    return out;
}

class RecordingHandler : public ECDocumentHandler {
  public:
    ETINT32 Characters(ECString& text) override {
        events.push_back("text:" + text.str());
        return ERR_Success;
    }
    ETINT32 Characters(std::unique_ptr<ECStream> data) override {
        events.push_back("stream:" + readAll(*data));
        return ERR_Success;
    }
    ETINT32 IgnorableWhitespace(const TCHAR* text) override {
        events.push_back(std::string("space:") + text);
        return ERR_Success;
    }
    ETINT32 StartDocument() override {
        events.push_back("begin");
        return ERR_Success;
    }
    ETINT32 EndDocument() override {
        events.push_back("end");
        return ERR_Success;
    }
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) override {
        std::string line = std::string("<") + name;
        for (const ECString* key = attributes.GetFirstKey(); key != nullptr; key = attributes.GetNextKey())
            line += " " + key->str() + "=" + attributes.Get(*key)->str();
        events.push_back(line);
        return stopAt == name ? stopResult : ERR_Success;
    }
    ETINT32 EndElement(const TCHAR* name) override {
        events.push_back(std::string("/") + name);
        return ERR_Success;
    }

    std::vector<std::string> events;
    std::string stopAt;  // StartElement of this name returns stopResult
    ETINT32 stopResult = 0;
};

// Writes every event it receives through a generator (white space between elements is dropped).
class CopyHandler : public ECDocumentHandler {
  public:
    explicit CopyHandler(ECXMLGenerator& generator) : generator_(generator) {}
    ETINT32 Characters(ECString& text) override { return generator_.Characters(text.GetString()); }
    ETINT32 Characters(std::unique_ptr<ECStream> data) override { return generator_.Characters(data.get()); }
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) override {
        return generator_.StartTag(name, attributes);
    }
    ETINT32 EndElement(const TCHAR* name) override { return generator_.EndTag(name); }

  private:
    ECXMLGenerator& generator_;
};

// Parses bytes (read in pieces) with the recording handler; the parser's result goes to *rc.
inline std::vector<std::string> parseEvents(const std::string& bytes, ETINT32* rc = nullptr,
                                            const WbxmlTagTable* table = SystemWbxmlTagTable(),
                                            ETINT32 textLimit = kNoTextLimit, size_t piece = 7) {
    PieceStream stream(bytes, piece);
    RecordingHandler handler;
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&handler);
    (void)parser.SetMaxTextSize(textLimit);
    ETINT32 result = parser.Parse(&stream, table, 0);
    if (rc != nullptr)
        *rc = result;
    return handler.events;
}

inline std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}
