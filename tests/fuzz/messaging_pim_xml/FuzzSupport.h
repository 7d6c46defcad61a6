// Pieces shared by the XML stack's fuzz targets: a stream over the input that hands out pieces of a chosen
// size, and a handler that reads every stream it gets (in part or whole, as the input chooses) and copies the
// events into a generator.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "messaging/pim/xml/DocumentHandler.h"
#include "messaging/pim/xml/XMLGenerator.h"

class FuzzStream : public ECStream {
  public:
    FuzzStream(const uint8_t* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
    ETINT32 Read(void* buffer, ETINT32 n) override {
        size_t count = std::min({static_cast<size_t>(n), piece_, size_ - at_});
        if (count > 0)
            std::memcpy(buffer, data_ + at_, count);
        at_ += count;
        return static_cast<ETINT32>(count);
    }
    ETINT32 Write(const void*, ETINT32) override { return -1; }
    using ECStream::Read;
    using ECStream::Write;

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t piece_ = 1;
    size_t at_ = 0;
};

// Copies the events into a generator and records their structure (elements and attributes, not text). Streams read whole are copied as streams unless they hold only white
// space, which is dropped like the parser drops white-space text, so a copy of a copy reads the same events.
// oddNames records a name the text form cannot carry unchanged (the writer writes names as they are).
class FuzzCopyHandler : public ECDocumentHandler {
  public:
    FuzzCopyHandler(ECXMLGenerator& generator, size_t streamRead) : generator_(generator), streamRead_(streamRead) {}
    ETINT32 Characters(ECString& text) override { return generator_.Characters(text.GetString()); }
    ETINT32 Characters(std::unique_ptr<ECStream> data) override {
        if (streamRead_ != 0) {
            std::string part(streamRead_, '\0');
            (void)data->Read(part.data(), static_cast<ETINT32>(part.size()));
            return ERR_Success;  // the rest is skipped when the stream goes
        }
        std::string all;
        char chunk[4096];
        for (ETINT32 got; (got = data->Read(chunk, sizeof chunk)) > 0;)
            all.append(chunk, static_cast<size_t>(got));
        if (std::all_of(all.begin(), all.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }))
            return ERR_Success;
        ECMemoryFile copy;
        (void)copy.Write(all.data(), static_cast<ETINT32>(all.size()));
        return generator_.Characters(&copy);
    }
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) override {
        check(name, false);
        structure += '<';
        structure += name;
        for (const ECString* key = attributes.GetFirstKey(); key != nullptr; key = attributes.GetNextKey()) {
            check(key->GetString(), true);
            structure += ' ' + key->str() + '=' + attributes.Get(*key)->str();
        }
        structure += '\x01';
        return generator_.StartTag(name, attributes);
    }
    ETINT32 EndElement(const TCHAR* name) override {
        structure += "/\x01";
        return generator_.EndTag(name);
    }

    bool oddNames = false;
    std::string structure;  // the elements and attributes seen, in order

  private:
    void check(const char* name, bool attribute) {
        if (*name == '\0' && !attribute)
            oddNames = true;
        for (const char* p = name; *p != '\0'; ++p) {
            char c = *p;
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
            if (!plain)
                oddNames = true;
        }
    }

    ECXMLGenerator& generator_;
    size_t streamRead_ = 0;
};
