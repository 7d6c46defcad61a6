#include "messaging/pim/xml/WBXMLWriter.h"

#include <array>
#include <cstring>
#include <deque>
#include <memory>

#include "messaging/common/Assert.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/pim/xml/WBXMLCodec.h"

struct WbxmlTokenMaps {
    const WbxmlTagTable* table = nullptr;
    std::vector<ECMap<ECMapStringKey, unsigned char>> tags;        // per page: name to token
    std::vector<ECMap<ECMapStringKey, unsigned char>> attributes;  // per page: name to token
};

namespace {

constexpr ETINT32 kCopyChunk = 2048;        // bytes of a data stream copied at a time
constexpr size_t kInitialStackDepth = 32;   // open elements room is made for at each document

struct TokenMapCache {
    ECSemaphore semaphore;
    std::deque<WbxmlTokenMaps> entries;  // never shrinks: writers keep pointers to entries
};

TokenMapCache& tokenMapCache() {
    static TokenMapCache cache;
    return cache;
}

void fillMap(ECMap<ECMapStringKey, unsigned char>& map, const char* const* names) {
    if (names == nullptr)
        return;
    for (unsigned token = kWbxmlFirstToken; names[token - kWbxmlFirstToken] != nullptr && token <= 0xFF; ++token) {
        ECMapStringKey key(names[token - kWbxmlFirstToken]);
        if (map.Get(key) == nullptr)  // a name listed twice keeps its first token
            (void)map.Put(key, static_cast<unsigned char>(token));
    }
}

WbxmlTokenMaps* tokenMapsFor(const WbxmlTagTable* table) {
    TokenMapCache& cache = tokenMapCache();
    csLock lock(&cache.semaphore, "WBXMLTokenMaps");
    for (auto& entry : cache.entries)
        if (entry.table == table)
            return &entry;
    WbxmlTokenMaps& entry = cache.entries.emplace_back();
    entry.table = table;
    entry.tags.resize(table->pageCount);
    entry.attributes.resize(table->pageCount);
    for (size_t page = 0; page < table->pageCount; ++page) {
        fillMap(entry.tags[page], table->pages[page].tagNames);
        fillMap(entry.attributes[page], table->pages[page].attributeNames);
    }
    return &entry;
}

}  // namespace

CWBXMLWriter::CWBXMLWriter(const WbxmlTagTable* table) : table_(table) {
    outputType_ = kDefaultOutputType;
    (void)qdipAssert(table != nullptr, "pppWBXMLLookupTable", __PRETTY_FUNCTION__, __FILE__, __LINE__);
}

void CWBXMLWriter::write(const std::string& bytes) {
    if (stream_ != nullptr && !bytes.empty())
        (void)stream_->Write(bytes.data(), static_cast<ETINT32>(bytes.size()));
}

ETINT32 CWBXMLWriter::StartDocument(ECStream* stream, ETUINT32 outputType) {
    stream_ = stream;
    outputType_ = outputType;
    hasPending_ = false;
    maps_ = table_ != nullptr ? tokenMapsFor(table_) : nullptr;

    std::string header(1, static_cast<char>(wbxml::kVersion12));
    const WbxmlCodePage* first = table_ != nullptr && table_->pageCount > 0 ? &table_->pages[0] : nullptr;
    ETUINT32 publicId = first != nullptr ? first->publicIdNumber : 0;
    wbxml::appendMbUint32(header, publicId);
    std::string stringTable;
    if (publicId == 0) {
        header += '\0';  // the identifier is the string table's first string
        if (first != nullptr && first->publicId != nullptr)
            stringTable = first->publicId;
    }
    ETUINT32 iana = 0;
    (void)GetWbxmlIdFromOutputType(outputType, iana);
    wbxml::appendMbUint32(header, iana);
    wbxml::appendMbUint32(header, static_cast<uint32_t>(stringTable.size()));
    header += stringTable;  // without a terminating zero: the length counts the characters only
    write(header);

    tokenStack_.clear();
    tokenStack_.reserve(kInitialStackDepth);
    currentPage_ = 0;
    pending_.clear();
    return ERR_Success;
}

ETINT32 CWBXMLWriter::EndDocument() {
    stream_ = nullptr;
    return ERR_Success;
}

void CWBXMLWriter::appendValue(std::string& out, std::string_view value) const {
    if (outputType_ & kOutputInlineStrings) {
        out += static_cast<char>(wbxml::kStrI);
        out += value;
        out += '\0';
    } else {
        out += static_cast<char>(wbxml::kOpaque);
        wbxml::appendMbUint32(out, static_cast<uint32_t>(value.size()));
        out += value;
    }
}

void CWBXMLWriter::flushPending(FlushReason reason) {
    if (!hasPending_)
        return;
    hasPending_ = false;
    if (reason == FlushReason::kContent) {
        pending_[0] = static_cast<char>(static_cast<uint8_t>(pending_[0]) | wbxml::kHasContent);
        tokenStack_.back() |= wbxml::kHasContent;
    }
    write(pending_);
    pending_.clear();
}

ETINT32 CWBXMLWriter::StartTag(const TCHAR* name, ECMap<ECString, ECString>& attributes) {
    flushPending(FlushReason::kContent);  // a child follows
    if (maps_ == nullptr || name == nullptr) {
        (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return kWbxmlUnknownTag;
    }
    ECMapStringKey key(name);
    const unsigned char* token = currentPage_ < maps_->tags.size()
                                     ? maps_->tags[currentPage_].Get(key)
                                     : nullptr;
    if (token == nullptr) {
        for (size_t page = 0; page < maps_->tags.size() && token == nullptr; ++page) {
            if (page == currentPage_)
                continue;
            token = maps_->tags[page].Get(key);
            if (token != nullptr) {
                currentPage_ = static_cast<ETUINT8>(page);
                write(std::string{static_cast<char>(wbxml::kSwitchPage), static_cast<char>(currentPage_)});
            }
        }
    }
    if (token == nullptr) {
        (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return kWbxmlUnknownTag;
    }
    uint8_t tagToken = *token;
    std::string buffer(1, '\0');
    if (attributes.GetLength() > 0) {
        tagToken |= wbxml::kHasAttributes;
        auto& attributeMap = maps_->attributes[currentPage_];
        for (const ECString* attr = attributes.GetFirstKey(); attr != nullptr; attr = attributes.GetNextKey()) {
            const unsigned char* id = attributeMap.Get(ECMapStringKey(*attr));
            if (!qdipAssert(id != nullptr, "pAttrID", __PRETTY_FUNCTION__, __FILE__, __LINE__))
                return kWbxmlUnknownAttribute;
            buffer += static_cast<char>(*id);
            appendValue(buffer, attributes.Get(*attr)->view());
        }
        buffer += static_cast<char>(wbxml::kEnd);
    }
    buffer[0] = static_cast<char>(tagToken);
    tokenStack_.push_back(tagToken);
    pending_ = std::move(buffer);
    hasPending_ = true;
    return ERR_Success;
}

ETINT32 CWBXMLWriter::EndTag(const TCHAR*) {
    flushPending(FlushReason::kEnd);
    if (tokenStack_.empty())
        return ERR_Success;
    uint8_t token = tokenStack_.back();
    tokenStack_.pop_back();
    if (token & (wbxml::kHasContent | wbxml::kHasAttributes))
        write(std::string(1, static_cast<char>(wbxml::kEnd)));
    return ERR_Success;
}

ETINT32 CWBXMLWriter::Characters(const TCHAR* text) {
    flushPending(FlushReason::kContent);
    std::string out;
    appendValue(out, text != nullptr ? std::string_view(text) : std::string_view());
    write(out);
    return ERR_Success;
}

ETINT32 CWBXMLWriter::Characters(ECStream* data) {
    flushPending(FlushReason::kContent);
    if (!qdipAssert(data != nullptr, "pData", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_Failure;
    ECStream* source = data;
    ECMemoryFile measured;
    ETINT32 length = data->GetLength();
    if (!qdipAssert(length != -1, "len!=-1", __PRETTY_FUNCTION__, __FILE__, __LINE__)) {
        std::array<char, kCopyChunk> chunk{};
        for (ETINT32 got; (got = data->Read(chunk.data(), kCopyChunk)) > 0;)
            if (measured.Write(chunk.data(), got) != got)
                break;
        length = measured.GetLength();
        source = &measured;
    }
    if (length < 0)
        length = 0;
    std::string head(1, static_cast<char>(wbxml::kOpaque));
    wbxml::appendMbUint32(head, static_cast<uint32_t>(length));
    write(head);
    // Exactly `length` bytes follow, whatever the stream delivers: a stream read from part-way, or one that ends
    // early, is cut or padded with zeros rather than leaving a document whose lengths lie.
    std::array<char, kCopyChunk> chunk{};
    ETINT32 left = length;
    while (left > 0) {
        ETINT32 got = source->Read(chunk.data(), std::min(left, kCopyChunk));
        if (got <= 0)
            break;
        if (stream_ != nullptr)
            (void)stream_->Write(chunk.data(), got);
        left -= got;
    }
    chunk.fill(0);
    while (left > 0 && stream_ != nullptr) {
        ETINT32 n = std::min(left, kCopyChunk);
        (void)stream_->Write(chunk.data(), n);
        left -= n;
    }
    return ERR_Success;
}
