// The tokenizers behind the event-driven parser: CBaseTokenizer is the interface; CXMLTokenizer reads XML text
// in its 8-bit (CASCIITokenizer) and 16-bit little-endian (CUnicodeTokenizer) forms; CWBXMLTokenizer
// (WBXMLTokenizer.h) reads WBXML.
//
// The text tokenizer recognises markup by its first characters and finds each token's end by a fixed end marker;
// it decodes the five predefined entities (and their numeric forms) and splits start tags, and checks nothing
// else. It keeps only the unconsumed text, and no single token may exceed kMaxXmlTokenBytes: input that would
// need more ends the document with an error instead of growing without bound.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/common/ECArray.h"
#include "messaging/common/ECMap.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/common/Stream.h"

// Token kinds delivered by GetToken.
inline constexpr ETINT32 kTokenNone = 0;           // input exhausted
inline constexpr ETINT32 kTokenCharacters = 1;     // character data, references decoded
inline constexpr ETINT32 kTokenStartTag = 2;       // text start tag (attributes through GetAttributes)
inline constexpr ETINT32 kTokenEndTag = 3;         // text end tag
inline constexpr ETINT32 kTokenComment = 4;        // the whole comment markup
inline constexpr ETINT32 kTokenCData = 5;          // the content of a CDATA section, not decoded
inline constexpr ETINT32 kTokenDeclaration = 6;    // a "<!" declaration, the whole markup
inline constexpr ETINT32 kTokenProcessing = 7;     // a processing instruction or the XML declaration
inline constexpr ETINT32 kTokenStream = 8;         // character data or opaque data as a stream
inline constexpr ETINT32 kTokenWbxmlStart = 9;     // WBXML start tag, name in TokenExtra::name
inline constexpr ETINT32 kTokenWbxmlEnd = 10;      // WBXML end tag, name in TokenExtra::name

inline constexpr ETINT32 kNoTextLimit = -1;
inline constexpr size_t kMaxXmlTokenBytes = 16 * 1024 * 1024;  // the longest token held in memory

// What a token delivers beside its kind and value: the name of a WBXML tag (valid until the next GetToken) or a
// stream that the receiver now owns.
struct TokenExtra {
    const TCHAR* name = nullptr;
    std::unique_ptr<ECStream> stream;
};

class CBaseTokenizer {
  public:
    CBaseTokenizer() = default;
    CBaseTokenizer(const CBaseTokenizer&) = delete;
    CBaseTokenizer& operator=(const CBaseTokenizer&) = delete;
    virtual ~CBaseTokenizer() = default;

    // The document's first bytes and the (not owned, may be null) stream that continues them. 0 or -1.
    virtual ETINT32 Init(const ECArray<ETUINT8>& data, ECStream* input) = 0;
    virtual ETINT32 SetMaxTextSize(ETINT32 limit) {
        textLimit_ = limit;
        return ERR_Success;
    }
    // The next token: 0 (kind 0 at the end of the input or after a read error), or a negative code for input
    // beyond the stated limits.
    virtual ETINT32 GetToken(ETINT32& kind, ECString& value, TokenExtra& extra) = 0;
    // Hands over the attributes of the last start tag. 0 or a negative code.
    virtual ETINT32 GetAttributes(ECMap<ECString, ECString>& attributes) = 0;
    virtual ETINT32 SetCodePage(ETUINT32 codePage) {
        codePage_ = codePage;
        return ERR_Success;
    }
    virtual ETUINT32 GetCodePage() { return codePage_; }
    virtual void SetOption(ETBOOLEAN option) { option_ = option; }
    virtual ETBOOLEAN GetOption() { return option_; }
    // Appends input: 0 when bytes were added, 1 at the end (or without a stream), -1 on a read error.
    virtual ETINT32 ReadMore(ETINT32 size) = 0;
    // The most input held for one token (kMaxXmlTokenBytes for text, kMaxWbxmlBuffered for WBXML unless set);
    // lowered by tests to reach the limit with small documents.
    void SetInputLimit(size_t bytes) { inputLimit_ = bytes; }

  protected:
    size_t inputLimit_ = 0;  // 0: the tokenizer's own default
    ETUINT32 codePage_ = 0;
    ECStream* input_ = nullptr;  // not owned
    ETINT32 textLimit_ = 0;
    ETBOOLEAN option_ = false;
};

class CXMLTokenizer : public CBaseTokenizer {
  public:
    ETINT32 Init(const ECArray<ETUINT8>& data, ECStream* input) override;
    ETINT32 GetToken(ETINT32& kind, ECString& value, TokenExtra& extra) override;
    ETINT32 GetAttributes(ECMap<ECString, ECString>& attributes) override;
    ETINT32 ReadMore(ETINT32 size) override;

    // Splits the markup of a start tag (from "<" to ">") into its name and attributes; an empty-element tag
    // also makes its name the pending end tag.
    virtual void ParseStartTag(std::string_view markup, ECString& name, ECMap<ECString, ECString>& attributes);
    // Freshly read bytes as text (ending at the first zero character).
    virtual std::string ConvertToText(const uint8_t* bytes, size_t n) = 0;

    // The kind of the token at the position and the marker that ends it.
    ETINT32 GetTokenType(std::string_view& endMarker) const;

  private:
    std::string text_;  // read and not yet consumed from the front
    size_t position_ = 0;
    std::string pendingEndTag_;
    ECMap<ECString, ECString> attributes_;
    bool tooLong_ = false;  // a token passed kMaxXmlTokenBytes
};

class CASCIITokenizer : public CXMLTokenizer {
  public:
    std::string ConvertToText(const uint8_t* bytes, size_t n) override;
};

class CUnicodeTokenizer : public CXMLTokenizer {
  public:
    std::string ConvertToText(const uint8_t* bytes, size_t n) override;

  private:
    std::vector<uint8_t> carry_;  // the start of a code unit or surrogate pair cut by the end of a read
};

// Replaces the 17 forms of the five predefined references; everything else stays as it is. The text never grows.
std::string DecodeEntities(std::string_view in);
