/*
 * Turns a document into handler calls: a tokenizer yields one token at a time and ParseLoop passes
 * each on as an event. Both Parse forms reset the parser, set the input and enter run, where
 * makeTokenizer looks at the first bytes and picks the 8-bit, 16-bit or WBXML tokenizer. Those
 * bytes are handed over together with the stream, having already been taken from it. Handlers,
 * text limit and option carry over from one parse to the next; Reset drops the tokenizer and the
 * input.
 */
#include "messaging/pim/xml/SAXXMLParser.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "messaging/common/Assert.h"
#include "messaging/common/TextUtil.h"
#include "messaging/pim/xml/WBXMLTokenizer.h"
#include "messaging/pim/xml/WideText.h"
#include "messaging/pim/xml/XMLWriter.h"

namespace {

constexpr ETINT32 kFirstRead = 2048;  // bytes read to tell the document's form
// Two bytes are the least that tell '<' in 8-bit text from '<' followed by a zero byte.
constexpr size_t kMinimumDocument = 2;
constexpr size_t kMarkedMinimum = 4;  // an FF FE mark is taken only with more than this many bytes
constexpr std::string_view kEncodingKey = "encoding=";

// An empty text counts as whitespace too, since all_of is true for an empty range.
bool isWhitespaceOnly(const ECString& text) {
    return std::all_of(text.view().begin(), text.view().end(),
                       [](char c) { return asciiIsSpace(static_cast<unsigned char>(c)); });
}

// The code page declared by an XML declaration, or false (with an assertion) when it names none we know.
bool declaredCodePage(std::string declaration, ETUINT32& codePage) {
    // Lowered because kEncodingKey is lower case and the search is exact.
    for (char& c : declaration)
        c = static_cast<char>(asciiToLower(static_cast<unsigned char>(c)));
    std::string name;
    size_t key = declaration.find(kEncodingKey);
    if (key != std::string::npos && key > 0) {
        // In <?xml version="1.0" encoding="UTF-8" the key is at 20, so start is 20 + 9 + 1 = 30,
        // the closing quote is at 35 and the name is "utf-8". The min keeps substr from throwing
        // when the text ends right after the key.
        size_t start = std::min(declaration.size(), key + kEncodingKey.size() + 1);  // past the opening quote
        size_t stop = declaration.find('"', start);
        if (stop == std::string::npos)
            stop = declaration.find('\'', start);
        name = declaration.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    }
    if (CodePageFromCharsetName(name, codePage))
        return true;
    (void)qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return false;
}

}  // namespace

ECSAXXMLParser::~ECSAXXMLParser() {
    (void)Reset();
}

ETINT32 ECSAXXMLParser::SetDocumentHandler(ECDocumentHandler* handler) {
    handler_ = handler;
    return ERR_Success;
}

ETINT32 ECSAXXMLParser::SetErrorHandler(ECBaseErrorHandler* handler) {
    errorHandler_ = handler;
    return ERR_Success;
}

// The limit is stored as well as passed on: one set before Parse reaches the tokenizer made later,
// one set during a parse goes to the current tokenizer.
ETINT32 ECSAXXMLParser::SetMaxTextSize(ETINT32 limit) {
    textLimit_ = limit;
    if (tokenizer_)
        (void)tokenizer_->SetMaxTextSize(limit);
    return ERR_Success;
}

ETINT32 ECSAXXMLParser::Reset() {
    tokenizer_.reset();  // first: an attachment stream it handed out must stop reading the input
    ownStream_.reset();
    // May point at the file just released, so it is cleared with it. A caller's stream is only
    // forgotten, not deleted.
    input_ = nullptr;
    return ERR_Success;
}

ETINT32 ECSAXXMLParser::Parse(ECStream* input, const WbxmlTagTable* tables, int) {
    (void)Reset();
    // Must follow Reset, which clears input_. Only the raw pointer is kept, so the caller's stream
    // has to outlive the parse.
    input_ = input;
    return run(tables);
}

ETINT32 ECSAXXMLParser::Parse(const TCHAR* fileName, const WbxmlTagTable* tables) {
    (void)Reset();
    auto file = std::make_unique<ECFile>();
    if (ETINT32 rc = file->Open(fileName, "rb"); rc != ERR_Success)
        return rc;
    // Taken over only once it is open; a failed Open leaves the parser empty.
    ownStream_ = std::move(file);
    input_ = ownStream_.get();
    return run(tables);
}

// The handler hears nothing until the form is known: a document that is too short ends in
// ERR_Failure without a StartDocument.
ETINT32 ECSAXXMLParser::run(const WbxmlTagTable* tables) {
    if (makeTokenizer(tables) != ERR_Success)
        return ERR_Failure;
    if (handler_ != nullptr)
        if (ETINT32 rc = handler_->StartDocument(); rc != ERR_Success)
            return rc;
    return ParseLoop();
}

ETINT32 ECSAXXMLParser::makeTokenizer(const WbxmlTagTable* tables) {
    encoding_ = 0;
    if (input_ == nullptr)
        return ERR_Failure;
    // The first bytes tell the form: read until there are enough of them or the stream ends (a stream may
    // deliver less than asked before its end).
    ECArray<ETUINT8> first(kFirstRead);
    ETINT32 got = 0;
    while (got < kFirstRead) {
        // Each read continues behind the bytes already there: after 500 bytes it asks for 1548
        // more at offset 500.
        ETINT32 n = input_->Read(first.GetRawBufferPtr() + got, kFirstRead - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < static_cast<ETINT32>(kMinimumDocument))
        return ERR_Failure;
    const ETUINT8* bytes = first.GetRawBufferPtr();
    size_t n = static_cast<size_t>(got);
    // With 5 bytes, skipping the mark leaves 3, so bytes[0] and bytes[1] below still exist.
    if (bytes[0] == 0xFF && bytes[1] == 0xFE && n > kMarkedMinimum) {
        encoding_ |= kEncodingUtf16Mark;
        bytes += 2;
        n -= 2;
    }
    ECArray<ETUINT8> data(static_cast<ETINT32>(n), bytes);
    if (bytes[0] == '<') {
        // The tokenizers take the bytes with their count: no terminators are appended (two zero bytes behind
        // an odd count would shift every later 16-bit unit).
        std::string head;
        // 3C 00 is '<' as a little-endian 16-bit unit, so this test works with or without a mark.
        // For an odd count, n / 2 drops the last byte from head only; data keeps it.
        if (bytes[1] == 0) {
            tokenizer_ = std::make_unique<CUnicodeTokenizer>();
            head = WideBytesToUtf8(bytes, n / 2);
        } else {
            tokenizer_ = std::make_unique<CASCIITokenizer>();
            head.assign(reinterpret_cast<const char*>(bytes), n);
        }
        // The declaration is found only if its end lies within the first read. Otherwise no code
        // page is set here and the tokenizer's own is recorded after Init.
        size_t close = head.find("?>");
        if (close != std::string::npos) {
            ETUINT32 codePage = 0;
            if (declaredCodePage(head.substr(0, close), codePage)) {
                encoding_ |= codePage;
                (void)tokenizer_->SetCodePage(codePage);
            }
        }
    } else {
        // Anything not starting with '<' is taken as WBXML, which carries tags as codes; the
        // tables are needed to turn them into names.
        if (tables == nullptr)
            return ERR_Failure;
        tokenizer_ = std::make_unique<CWBXMLTokenizer>(tables);
        encoding_ = kEncodingWbxml;
    }
    tokenizer_->SetOption(option_);
    ETINT32 rc = tokenizer_->Init(data, input_);
    encoding_ |= tokenizer_->GetCodePage();
    (void)tokenizer_->SetMaxTextSize(textLimit_);
    // Only ERR_Failure from Init stops the parse; any other code counts as success.
    return rc == ERR_Failure ? ERR_Failure : ERR_Success;
}

// At kTokenNone the document is complete: EndDocument is sent and Reset releases the input. A
// failure returns at once without either, and the tokenizer then stays until the next Reset, Parse
// or destruction.
ETINT32 ECSAXXMLParser::ParseLoop() {
    if (!tokenizer_)
        return ERR_Failure;
    const bool wbxml = (encoding_ & kEncodingWbxml) != 0;
    ECMap<ECString, ECString> attributes;
    size_t depth = 0;
    ECString value;
    for (;;) {
        ETINT32 kind = kTokenNone;
        // New for every token, so a stream that no handler took is released at the end of the
        // pass.
        TokenExtra extra;
        if (ETINT32 rc = tokenizer_->GetToken(kind, value, extra); rc != ERR_Success)
            return rc;
        if (kind == kTokenNone)
            break;
        ETINT32 rc = ERR_Success;
        switch (kind) {
            case kTokenCharacters:
            case kTokenCData:
                if (handler_ != nullptr)
                    rc = isWhitespaceOnly(value) ? handler_->IgnorableWhitespace(value.GetString())
                                                 : handler_->Characters(value);
                break;
            case kTokenStartTag:
            case kTokenWbxmlStart: {
                const TCHAR* name = kind == kTokenStartTag ? value.GetString() : extra.name;
                if (name == nullptr)
                    return ERR_Failure;
                if (rc = tokenizer_->GetAttributes(attributes); rc != ERR_Success)
                    return rc;
                // Checked before StartElement, so the handler never sees an element beyond the
                // limit; depth kMaxXmlNestingDepth itself is still accepted.
                if (++depth > kMaxXmlNestingDepth)
                    return ERR_Failure;
                if (handler_ != nullptr)
                    rc = handler_->StartElement(name, attributes);
                // A text tag in a WBXML document is only asserted: the event has been delivered
                // and its result still decides whether parsing goes on.
                if (kind == kTokenStartTag && wbxml)
                    (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
                break;
            }
            case kTokenEndTag:
            case kTokenWbxmlEnd: {
                const TCHAR* name = kind == kTokenEndTag ? value.GetString() : extra.name;
                if (name == nullptr)
                    return ERR_Failure;
                // Without the test an end tag at depth 0 would wrap the unsigned counter.
                if (depth > 0)
                    --depth;
                if (handler_ != nullptr)
                    rc = handler_->EndElement(name);
                if (kind == kTokenEndTag && wbxml)
                    (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
                break;
            }
            case kTokenStream:
                if (!extra.stream)
                    return ERR_Failure;
                // Ownership moves to the handler, which may keep the stream beyond this call.
                if (handler_ != nullptr)
                    rc = handler_->Characters(std::move(extra.stream));
                break;
            default:
                break;  // comments, declarations and processing instructions
        }
        if (rc != ERR_Success)
            return rc;
    }
    // Sent before Reset, while a stream the handler kept is still connected to the input.
    if (handler_ != nullptr)
        (void)handler_->EndDocument();
    (void)Reset();
    return ERR_Success;
}
