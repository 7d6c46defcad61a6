// CWBXMLTokenizer: WBXML for the event-driven parser. It reads the header, turns tag and attribute tokens back
// into names through a tag table, and delivers start tags (kind 9), attribute lists, text (kind 1), opaque data
// with a zero byte as a stream (kind 8), and end tags (kind 10). Opaque data under an element named "Attach"
// is not read into memory: a WBXMLAttachmentStream delivers it straight from the input.
//
// Outside input is bounded: the string table (kMaxWbxmlStringTable), opaque data held in memory and the input
// buffered for one token (kMaxWbxmlBuffered), the element depth (kMaxWbxmlDepth) and the attributes of one
// element (kMaxWbxmlAttributes). Input beyond them, a string-table offset outside the table, an END without an
// open element and the unsupported LITERAL tokens end the document with -1.
//
// An attachment stream handed out stays valid after the tokenizer moves on or is destroyed: its buffered bytes
// are its own, and once the tokenizer needs the input again it reads past the rest of the opaque data and the
// stream then delivers nothing more.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "messaging/pim/xml/Tokenizer.h"
#include "messaging/pim/xml/WBXMLTagTables.h"

inline constexpr size_t kMaxWbxmlStringTable = 64 * 1024;
inline constexpr size_t kMaxWbxmlBuffered = 16 * 1024 * 1024;
inline constexpr size_t kMaxWbxmlDepth = 256;
inline constexpr ETINT32 kMaxWbxmlAttributes = 256;
inline constexpr int kMaxHeaderAttempts = 5000;

struct WbxmlAttachmentState;

// The opaque content of an "Attach" element, read-only. GetLength is the number of bytes still to deliver.
class WBXMLAttachmentStream : public ECStream {
  public:
    explicit WBXMLAttachmentStream(std::shared_ptr<WbxmlAttachmentState> state);
    ~WBXMLAttachmentStream() override;
    ETINT32 Open(const TCHAR*, const TCHAR*) override { return ERR_Success; }
    ETINT32 Close() override { return ERR_Success; }
    ETINT32 Read(void* buffer, ETINT32 n) override;
    ETINT32 Write(const void* buffer, ETINT32 n) override;
    using ECStream::Read;
    using ECStream::Write;
    ETINT32 GetLength() override;

  private:
    std::shared_ptr<WbxmlAttachmentState> state_;
};

class CWBXMLTokenizer : public CBaseTokenizer {
  public:
    // The table must outlive the tokenizer; a null table is asserted and every name is then unknown.
    explicit CWBXMLTokenizer(const WbxmlTagTable* table);
    ~CWBXMLTokenizer() override;

    // -1 when the header cannot be read (too short, or a string table beyond the limit).
    ETINT32 Init(const ECArray<ETUINT8>& data, ECStream* input) override;
    ETINT32 GetToken(ETINT32& kind, ECString& value, TokenExtra& extra) override;
    ETINT32 GetAttributes(ECMap<ECString, ECString>& attributes) override;
    ETINT32 ReadMore(ETINT32 size) override;

    // 0, or -1 for a page not in the table (every name of it is then unknown).
    ETINT32 SwitchPage(ETUINT8 page);

  private:
    enum class Step { kToken, kIncomplete, kNothing };  // what one attempt at the position gave
    // 1 when the header was read, 0 when more input is needed, -1 on failure.
    ETINT32 PrivParseHeaders(bool atEnd);
    ETINT32 PrivGetTokenFromBinary(ETINT32& kind, ECString& value, TokenExtra& extra, Step& step);
    // One value token (STR_I, STR_T or OPAQUE without a zero byte) of an attribute, appended to value.
    ETINT32 readAttributeValue(std::string& value, Step& step);
    // A value token at the position: its bytes, moving past it.
    ETINT32 readString(std::string& out, bool& hasZero, Step& step);
    std::string tagName(ETUINT8 number) const;
    std::string attributeName(ETUINT8 number) const;
    // Reads past what an attachment stream handed out has not delivered, so the input is after its data.
    void finishAttachment();
    size_t available() const { return buffer_.size() - position_; }
    size_t limit() const { return inputLimit_ != 0 ? inputLimit_ : kMaxWbxmlBuffered; }

    std::vector<uint8_t> buffer_;  // bytes read and not yet consumed from position_ on
    size_t position_ = 0;
    std::vector<uint8_t> stringTable_;
    std::vector<std::string> elements_;  // names of the open elements
    std::string currentName_;            // the name a kind-9 or kind-10 token points at
    bool headerRead_ = false;
    bool waitingEnd_ = false;  // an element without content has its end event due
    ETUINT8 page_ = 0;
    const WbxmlTagTable* table_ = nullptr;
    bool attributesPending_ = false;
    ETUINT8 tagCount_ = 0;        // names of the current page's tags (tokens 5 .. 5 + count - 1)
    ETUINT8 attributeCount_ = 0;  // and of its attributes
    bool overLimit_ = false;      // input went past a limit: the document ends with -1
    std::shared_ptr<WbxmlAttachmentState> attachment_;
};
