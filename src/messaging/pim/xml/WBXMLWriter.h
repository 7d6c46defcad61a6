// CWBXMLWriter: the writer calls of CXMLWriterBase encoded as WBXML 1.2. Tag and attribute names become tokens
// of the tag table given at construction; text and attribute values become OPAQUE data (or STR_I with
// kOutputInlineStrings); data streams are copied into OPAQUE data in pieces, never held whole.
//
// A start tag waits in a pending buffer until its first child, its content or its end shows whether it has
// content. Name-to-token maps are built once per table for the process (under a semaphore) and only read after.
#pragma once

#include <string>
#include <vector>

#include "messaging/pim/xml/WBXMLTagTables.h"
#include "messaging/pim/xml/XMLWriter.h"

inline constexpr ETINT32 kWbxmlUnknownTag = ERR_NotFound;      // a tag name in no page
inline constexpr ETINT32 kWbxmlUnknownAttribute = ERR_Failure;  // an attribute name not in the current page

struct WbxmlTokenMaps;

class CWBXMLWriter : public CXMLWriterBase {
  public:
    // The table must outlive the writer; a null table is asserted and every tag is then unknown.
    explicit CWBXMLWriter(const WbxmlTagTable* table);

    ETINT32 StartDocument(ECStream* stream, ETUINT32 outputType) override;
    ETINT32 EndDocument() override;
    // 0, -4 for an unknown tag, -1 for an unknown attribute (the element is not opened then).
    ETINT32 StartTag(const TCHAR* name, ECMap<ECString, ECString>& attributes) override;
    ETINT32 EndTag(const TCHAR* name) override;
    ETINT32 Characters(const TCHAR* text) override;
    // Copies the stream from its position; a stream that cannot tell its length is measured in a memory stream
    // first, so the OPAQUE length always matches the bytes that follow it.
    ETINT32 Characters(ECStream* data) override;

  private:
    enum class FlushReason { kContent, kEnd };
    void flushPending(FlushReason reason);
    void write(const std::string& bytes);
    void appendValue(std::string& out, std::string_view value) const;

    const WbxmlTagTable* table_ = nullptr;
    WbxmlTokenMaps* maps_ = nullptr;  // the process-wide maps of table_
    ETUINT8 currentPage_ = 0;
    std::vector<ETUINT8> tokenStack_;  // tokens of the open elements as written
    std::string pending_;              // the pending start tag
    bool hasPending_ = false;
};
