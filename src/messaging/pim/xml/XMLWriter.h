// The writers behind the XML generator, and the character-set table they share with the parser and the WBXML
// tokenizer.
//
//   CXMLWriterBase  the abstract writer: document start and end, start tags with attributes, character data
//                   from a text or a stream, end tags.
//   CXMLWriter      XML text: a UTF-8-style declaration, one element per line, three blanks of indentation per
//                   level, CR LF line breaks, the five predefined entities in attribute values and text.
//
// Writers check nothing about nesting (the generator does) and convert no text: bytes are written as given. A
// writer serves one thread; the stream is not owned and must outlive the document.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "messaging/common/ECMap.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/common/Stream.h"

// Output type bits (shared with the generator and the record classes).
inline constexpr ETUINT32 kOutputCodePageMask = 0x0000FFFF;  // Windows code page of the charset
inline constexpr ETUINT32 kOutputInlineStrings = 0x01000000;  // WBXML: STR_I instead of OPAQUE
inline constexpr ETUINT32 kOutputUtf16 = 0x40000000;          // 16-bit text
inline constexpr ETUINT32 kOutputWbxml = 0x80000000;          // WBXML, honoured with a tag table
inline constexpr ETUINT32 kOutputLookupMask = kOutputCodePageMask | kOutputUtf16;  // what the charset table keys on
inline constexpr ETUINT32 kCodePageUtf8 = 65001;
inline constexpr ETUINT32 kDefaultOutputType = kOutputWbxml | kCodePageUtf8;

struct CharsetEntry {
    ETUINT32 outputType = 0;      // code page (or the UTF-16 bit)
    const char* name = nullptr;   // lower-case charset name
    ETUINT32 ianaNumber = 0;      // IANA MIBenum
};
// The 23 rows; the first match wins.
std::span<const CharsetEntry> CharsetTable();
// The code page of a charset name (compared without regard to case), or 0 when absent.
[[nodiscard]] bool CodePageFromCharsetName(std::string_view name, ETUINT32& codePage);
// The code page of an IANA number, or 0 when absent.
ETUINT32 CodePageFromIanaNumber(ETUINT32 iana);

// Text with &, ', ", < and > replaced by their predefined entities (one allocation for the result).
std::string EscapeXmlText(std::string_view text);

class CXMLWriterBase {
  public:
    CXMLWriterBase() = default;
    CXMLWriterBase(const CXMLWriterBase&) = delete;
    CXMLWriterBase& operator=(const CXMLWriterBase&) = delete;
    virtual ~CXMLWriterBase() = default;

    virtual ETINT32 StartDocument(ECStream* stream, ETUINT32 outputType) = 0;
    virtual ETINT32 EndDocument() = 0;
    virtual ETINT32 StartTag(const TCHAR* name, ECMap<ECString, ECString>& attributes) = 0;
    virtual ETINT32 EndTag(const TCHAR* name) = 0;
    virtual ETINT32 Characters(const TCHAR* text) = 0;
    // Reads `data` from its current position to its end; the stream is not owned.
    virtual ETINT32 Characters(ECStream* data) = 0;
    virtual void SetOption(bool option) { option_ = option; }
    virtual bool GetOption() { return option_; }

    // The charset name of an output type: true, or "us-ascii" with an assertion and false.
    static ETBOOLEAN GetCharsetNameFromOutputType(ETUINT32 outputType, ECString& name);
    // Its IANA number: true, or 3 with an assertion and false.
    static ETBOOLEAN GetWbxmlIdFromOutputType(ETUINT32 outputType, ETUINT32& id);

  protected:
    ECStream* stream_ = nullptr;  // not owned; set by StartDocument
    ETUINT32 outputType_ = 0;

  private:
    bool option_ = false;  // only stored
};

class CXMLWriter : public CXMLWriterBase {
  public:
    ETINT32 StartDocument(ECStream* stream, ETUINT32 outputType) override;
    ETINT32 EndDocument() override;
    ETINT32 StartTag(const TCHAR* name, ECMap<ECString, ECString>& attributes) override;
    ETINT32 EndTag(const TCHAR* name) override;
    ETINT32 Characters(const TCHAR* text) override;
    ETINT32 Characters(ECStream* data) override;
    virtual ETINT32 WriteText(const ECString& text);

  private:
    void write(std::string_view bytes);

    std::string indentation_;  // CR LF and three blanks per open element; empty at the root
    std::string lastStartTag_;
};
