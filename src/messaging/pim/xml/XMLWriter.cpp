#include "messaging/pim/xml/XMLWriter.h"

#include <array>
#include <cstdint>

#include "messaging/common/Assert.h"
#include "messaging/common/TextUtil.h"
#include "messaging/pim/xml/WideText.h"

namespace {

constexpr std::array<CharsetEntry, 23> kCharsets{{
    {0, "us-ascii", 3},
    {65001, "utf-8", 106},
    {kOutputUtf16, "utf-16", 1015},
    {1252, "windows-1252", 2252},
    {28591, "iso-8859-1", 4},
    {1250, "windows-1250", 2250},
    {28592, "iso-8859-2", 5},
    {932, "shift-jis", 17},
    {1251, "windows-1251", 2251},
    {1253, "windows-1253", 2253},
    {1254, "windows-1254", 2254},
    {1255, "windows-1255", 2255},
    {1256, "windows-1256", 2256},
    {1257, "windows-1257", 2257},
    {1258, "windows-1258", 2258},
    {28593, "iso-8859-3", 6},
    {28594, "iso-8859-4", 7},
    {28595, "iso-8859-5", 8},
    {28596, "iso-8859-6", 9},
    {28597, "iso-8859-7", 10},
    {28598, "iso-8859-8", 11},
    {10002, "big5", 2026},
    {10008, "gb2312", 2025},
}};

const CharsetEntry* findByOutputType(ETUINT32 outputType) {
    ETUINT32 key = outputType & kOutputLookupMask;
    for (const auto& row : kCharsets)
        if (row.outputType == key)
            return &row;
    return nullptr;
}

constexpr size_t kStreamChunk = 2047;  // bytes of a data stream escaped and written at a time
constexpr const char* kIndentStep = "   ";
constexpr size_t kIndentWidth = 3;

}  // namespace

std::span<const CharsetEntry> CharsetTable() {
    return {kCharsets.data(), kCharsets.size()};
}

bool CodePageFromCharsetName(std::string_view name, ETUINT32& codePage) {
    for (const auto& row : kCharsets) {
        std::string_view candidate(row.name);
        if (candidate.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = asciiToLower(static_cast<unsigned char>(name[i])) == candidate[i];
        if (same) {
            codePage = row.outputType;
            return true;
        }
    }
    codePage = 0;
    return false;
}

ETUINT32 CodePageFromIanaNumber(ETUINT32 iana) {
    for (const auto& row : kCharsets)
        if (row.ianaNumber == iana)
            return row.outputType;
    return 0;
}

std::string EscapeXmlText(std::string_view text) {
    auto replacement = [](char c) -> std::string_view {
        switch (c) {
            case '&': return "&amp;";
            case '\'': return "&apos;";
            case '"': return "&quot;";
            case '<': return "&lt;";
            case '>': return "&gt;";
            default: return {};
        }
    };
    size_t length = 0;
    for (char c : text) {
        auto r = replacement(c);
        length += r.empty() ? 1 : r.size();
    }
    std::string out;
    out.reserve(length);
    for (char c : text) {
        auto r = replacement(c);
        if (r.empty())
            out += c;
        else
            out += r;
    }
    return out;
}

ETBOOLEAN CXMLWriterBase::GetCharsetNameFromOutputType(ETUINT32 outputType, ECString& name) {
    if (const CharsetEntry* row = findByOutputType(outputType)) {
        name = row->name;
        return true;
    }
    name = kCharsets[0].name;
    (void)qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return false;
}

ETBOOLEAN CXMLWriterBase::GetWbxmlIdFromOutputType(ETUINT32 outputType, ETUINT32& id) {
    if (const CharsetEntry* row = findByOutputType(outputType)) {
        id = row->ianaNumber;
        return true;
    }
    id = kCharsets[0].ianaNumber;
    (void)qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return false;
}

void CXMLWriter::write(std::string_view bytes) {
    if (stream_ != nullptr && !bytes.empty())
        (void)stream_->Write(bytes.data(), static_cast<ETINT32>(bytes.size()));  // write errors are not reported
}

ETINT32 CXMLWriter::WriteText(const ECString& text) {
    write(text.view());
    return ERR_Success;
}

ETINT32 CXMLWriter::StartDocument(ECStream* stream, ETUINT32 outputType) {
    stream_ = stream;
    outputType_ = outputType;
    indentation_.clear();
    lastStartTag_.clear();
    ECString charset;
    (void)GetCharsetNameFromOutputType(outputType, charset);
    write("<?xml version=\"1.0\" encoding=\"");
    write(charset.view());
    write("\" ?>\r\n");
    return ERR_Success;
}

ETINT32 CXMLWriter::EndDocument() {
    write("\r\n");
    stream_ = nullptr;
    return ERR_Success;
}

ETINT32 CXMLWriter::StartTag(const TCHAR* name, ECMap<ECString, ECString>& attributes) {
    std::string_view tag = name != nullptr ? name : "";
    std::string piece = indentation_;
    piece += '<';
    piece += tag;
    for (const ECString* key = attributes.GetFirstKey(); key != nullptr; key = attributes.GetNextKey()) {
        piece += ' ';
        piece += key->view();
        piece += "=\"";
        piece += EscapeXmlText(attributes.Get(*key)->view());
        piece += '"';
    }
    piece += '>';
    write(piece);
    if (indentation_.empty())
        indentation_ = "\r\n";
    indentation_ += kIndentStep;
    lastStartTag_ = tag;
    return ERR_Success;
}

ETINT32 CXMLWriter::EndTag(const TCHAR* name) {
    std::string_view tag = name != nullptr ? name : "";
    indentation_.resize(indentation_.size() > kIndentWidth ? indentation_.size() - kIndentWidth : 0);
    std::string piece;
    if (tag != lastStartTag_)
        piece = indentation_;
    piece += "</";
    piece += tag;
    piece += '>';
    write(piece);
    return ERR_Success;
}

ETINT32 CXMLWriter::Characters(const TCHAR* text) {
    if (text != nullptr)
        write(EscapeXmlText(text));
    return ERR_Success;
}

ETINT32 CXMLWriter::Characters(ECStream* data) {
    if (!qdipAssert(data != nullptr, "pData", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_Success;
    std::array<uint8_t, kStreamChunk + 1> chunk{};
    for (;;) {
        chunk.fill(0);
        ETINT32 got = data->Read(chunk.data(), static_cast<ETINT32>(kStreamChunk));
        if (got <= 0)
            break;
        size_t n = static_cast<size_t>(got);
        std::string text;
        if (n >= 2 && chunk[1] == 0)
            text = WideBytesToUtf8(chunk.data(), n / 2);  // a chunk of 16-bit text
        else
            text.assign(reinterpret_cast<const char*>(chunk.data()), n);
        text.resize(std::string_view(text.c_str()).size());  // the text ends at its first zero character
        write(EscapeXmlText(text));
        // A short read is not taken for the end: streams over a socket or a WBXML document deliver what they
        // have, and only a read of nothing ends the data.
    }
    return ERR_Success;
}
