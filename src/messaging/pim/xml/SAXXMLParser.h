// ECSAXXMLParser: reads one document from a stream or a file and reports it to a document handler, element by
// element. XML text (8-bit, or 16-bit little-endian after an FF FE mark or with a zero second byte) and WBXML
// are told apart by the first bytes; a tokenizer does the reading.
//
// Nesting is bounded (kMaxXmlNestingDepth open elements): a deeper document ends with -1. A handler may pass the
// events on to another handler at any event (SetDocumentHandler); the next event goes to the new one.
//
// Results: 0; -1 for fewer than 2 bytes, WBXML without tag tables, a tokenizer that cannot be made or whose
// header fails, a stream or tag token without its pointer, input beyond the tokenizer's limits or too deep;
// -500 when the file stream cannot be made; the file open's result; a handler's non-zero result. One thread.
#pragma once

#include <memory>

#include "messaging/pim/xml/DocumentHandler.h"
#include "messaging/pim/xml/Tokenizer.h"
#include "messaging/pim/xml/WBXMLTagTables.h"

inline constexpr size_t kMaxXmlNestingDepth = 256;
inline constexpr ETUINT32 kEncodingUtf16Mark = 0x40000000;  // 16-bit text that began with FF FE
inline constexpr ETUINT32 kEncodingWbxml = 0x80000000;

class ECSAXXMLParser {
  public:
    ECSAXXMLParser() = default;
    ECSAXXMLParser(const ECSAXXMLParser&) = delete;
    ECSAXXMLParser& operator=(const ECSAXXMLParser&) = delete;
    virtual ~ECSAXXMLParser();

    // Not owned; must outlive the parse.
    virtual ETINT32 SetDocumentHandler(ECDocumentHandler* handler);
    // Parses from the stream's current position; the stream stays the caller's. The tables are needed for WBXML.
    virtual ETINT32 Parse(ECStream* input, const WbxmlTagTable* tables, int unused = 0);
    virtual ETINT32 Parse(const TCHAR* fileName, const WbxmlTagTable* tables);
    virtual ETINT32 ParseLoop();
    // Stored only.
    virtual ETINT32 SetErrorHandler(ECBaseErrorHandler* handler);
    virtual ETINT32 SetMaxTextSize(ETINT32 limit);
    virtual ETUINT32 GetEncoding() { return encoding_; }
    virtual void SetOption(ETBOOLEAN option) { option_ = option; }
    virtual ETBOOLEAN GetOption() { return option_; }
    virtual ETINT32 Reset();

  private:
    ETINT32 makeTokenizer(const WbxmlTagTable* tables);
    ETINT32 run(const WbxmlTagTable* tables);

    ECDocumentHandler* handler_ = nullptr;
    ECBaseErrorHandler* errorHandler_ = nullptr;
    std::unique_ptr<ECStream> ownStream_;  // the file opened by Parse(fileName)
    ECStream* input_ = nullptr;
    std::unique_ptr<CBaseTokenizer> tokenizer_;
    ETUINT32 encoding_ = 0;
    ETINT32 textLimit_ = kNoTextLimit;
    ETBOOLEAN option_ = false;
};
