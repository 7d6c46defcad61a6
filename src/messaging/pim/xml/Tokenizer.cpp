/*
 * Turns buffered XML text into tokens. GetToken asks GetTokenType what starts at position_ and
 * which marker ends it, calls ReadMore until that marker is in text_, and then cuts the value out.
 * ReadMore passes raw bytes through the derived class's ConvertToText, so the scanning code
 * handles 8-bit text alone. Each successful read drops the text before position_, so offsets and
 * views into text_ do not survive it. A start tag leaves state for later calls: its attributes for
 * GetAttributes and, for an empty element, an end tag for the next GetToken.
 */
#include "messaging/pim/xml/Tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/common/TextUtil.h"
#include "messaging/pim/xml/WideText.h"

namespace {

constexpr ETINT32 kReadSize = 2048;        // what GetToken asks ReadMore for
constexpr size_t kReadBlock = 2046;        // bytes read from the stream at a time
constexpr size_t kShortestToken = 3;       // fewer characters than this: more input is needed
constexpr size_t kShortestDeclaration = 9;  // "<![CDATA[" and "<!DOCTYPE" need this many to be told apart
constexpr size_t kCDataOpen = 9;           // "<![CDATA["
constexpr size_t kCDataClose = 3;          // "]]>"
constexpr size_t kEndTagOpen = 2;          // "</"
// The longest form in kEntityForms has six characters, such as "&quot;", so a cut one has at most
// five. A longer form added to the table needs a larger value here.
constexpr size_t kLongestCutReference = 5;  // a "&" this close to the end may start a cut reference

struct EntityForm {
    std::string_view text;
    char character;
};
// Matching is exact, which is why hexadecimal forms with a letter stand in both cases, and
// "&#060;" stays undecoded. No form is a prefix of another, so the order does not affect the
// result.
constexpr std::array<EntityForm, 17> kEntityForms{{
    {"&lt;", '<'},  {"&#60;", '<'},  {"&#x3c;", '<'}, {"&#x3C;", '<'},
    {"&gt;", '>'},  {"&#62;", '>'},  {"&#x3e;", '>'}, {"&#x3E;", '>'},
    {"&quot;", '"'}, {"&#34;", '"'}, {"&#x22;", '"'},
    {"&apos;", '\''}, {"&#39;", '\''}, {"&#x27;", '\''},
    {"&amp;", '&'}, {"&#38;", '&'}, {"&#x26;", '&'},
}};

std::string_view trimView(std::string_view s) {
    while (!s.empty() && asciiIsSpace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && asciiIsSpace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && asciiIsSpace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    return s;
}

size_t findSpace(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (asciiIsSpace(static_cast<unsigned char>(s[i])))
            return i;
    return std::string_view::npos;
}

// The size test comes first because substr throws when the offset lies beyond the end.
bool startsWith(std::string_view s, size_t at, std::string_view prefix) {
    return s.size() >= at && s.substr(at).starts_with(prefix);
}

}  // namespace

std::string DecodeEntities(std::string_view in) {
    // Every form starts with its only "&" and ends with its only ";", so matches never overlap and one
    // left-to-right pass over the unchanged input finds exactly the matches a search of all forms would.
    std::string out;
    // A form of four to six characters becomes one, so the input's size is enough.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        size_t amp = in.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, amp - i));
        const EntityForm* hit = nullptr;
        for (const auto& form : kEntityForms)
            if (in.substr(amp).starts_with(form.text)) {
                hit = &form;
                break;
            }
        if (hit != nullptr) {
            out += hit->character;
            // Scanning goes on after the whole form, so decoded output is not decoded again:
            // "&amp;lt;" gives "&lt;", not "<".
            i = amp + hit->text.size();
        } else {
            // An "&" that starts no known form is copied alone, and the text after it is scanned
            // as usual.
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}

std::string CASCIITokenizer::ConvertToText(const uint8_t* bytes, size_t n) {
    if (n == 0)
        return {};
    const char* text = reinterpret_cast<const char*>(bytes);
    // strnlen keeps the scan inside the n bytes when there is no zero among them; whatever follows
    // a zero in this read is dropped.
    return std::string(text, strnlen(text, n));
}

std::string CUnicodeTokenizer::ConvertToText(const uint8_t* bytes, size_t n) {
    // Bytes held back by the previous call go in front, so a character split between two reads is
    // converted as a whole.
    std::vector<uint8_t> units(carry_.begin(), carry_.end());
    carry_.clear();
    if (n > 0)
        units.insert(units.end(), bytes, bytes + n);
    // A code unit or a surrogate pair cut by the end of a read waits for the rest.
    size_t keep = units.size() % 2;
    size_t whole = units.size() - keep;
    // Looks at the last whole code unit. If it is a high surrogate, its two bytes wait as well: a
    // read ending in 3D D8 holds back the unit 0xD83D until its partner arrives. With an odd byte
    // behind it, three bytes are kept.
    if (whole >= 2) {
        unsigned last = units[whole - 2] | (units[whole - 1] << 8);
        if (last >= 0xD800 && last < 0xDC00)
            keep += 2;
    }
    carry_.assign(units.end() - static_cast<ptrdiff_t>(keep), units.end());
    units.erase(units.end() - static_cast<ptrdiff_t>(keep), units.end());
    return WideBytesToUtf8(units.data(), units.size() / 2);
}

// The first bytes go through the same conversion as later reads, so a character cut at their end
// is completed by the first ReadMore.
ETINT32 CXMLTokenizer::Init(const ECArray<ETUINT8>& data, ECStream* input) {
    text_ = ConvertToText(data.GetRawBufferPtr(), static_cast<size_t>(data.GetLength()));
    input_ = input;
    position_ = 0;
    pendingEndTag_.clear();
    tooLong_ = false;
    return ERR_Success;
}

// The requested size is ignored: each call asks the stream for kReadBlock bytes. A result of 0 can
// still add no text, for instance when all the bytes were carried over, so callers must loop and
// test again.
ETINT32 CXMLTokenizer::ReadMore(ETINT32) {
    if (input_ == nullptr)
        return 1;
    std::array<uint8_t, kReadBlock + 2> buffer{};  // two zero bytes stay behind the bytes read
    ETINT32 got = input_->Read(buffer.data(), static_cast<ETINT32>(kReadBlock));
    if (got < 0)
        return -1;
    if (got == 0)
        return 1;
    std::string more = ConvertToText(buffer.data(), std::min(static_cast<size_t>(got), kReadBlock));
    // Consumed text is removed only here, after a successful read. At the end of the input or on a
    // read error, text_ and position_ stay as they were.
    text_.erase(0, position_);
    position_ = 0;
    // The limit covers the unconsumed text plus the new piece, so it bounds a single token and not
    // the document. tooLong_ lets GetToken tell this case from a read error, since both return -1.
    if (text_.size() + more.size() > (inputLimit_ != 0 ? inputLimit_ : kMaxXmlTokenBytes)) {
        tooLong_ = true;
        return -1;
    }
    text_ += more;
    return 0;
}

// Consumes nothing, so it can be repeated after each read. The markers are string literals and
// stay valid when text_ changes. kTokenNone means that too little text is there to decide.
ETINT32 CXMLTokenizer::GetTokenType(std::string_view& endMarker) const {
    std::string_view rest = std::string_view(text_).substr(position_);
    if (rest.size() < kShortestToken)
        return kTokenNone;
    if (rest[0] != '<') {
        endMarker = "<";
        return kTokenCharacters;
    }
    if (rest[1] == '!') {
        if (startsWith(rest, 2, "--")) {
            endMarker = "-->";
            return kTokenComment;
        }
        // "<!-" could still become a comment and "<![CD" a CDATA section, so neither may be taken
        // for a plain declaration yet.
        if (rest.size() < kShortestDeclaration)
            return kTokenNone;
        if (startsWith(rest, 2, "[CDATA[")) {
            endMarker = "]]>";
            return kTokenCData;
        }
        if (startsWith(rest, 2, "DOCTYPE")) {
            size_t close = rest.find('>');
            if (close == std::string_view::npos)
                return kTokenNone;  // whether an internal subset follows shows only up to the first ">"
            // In "<!DOCTYPE a [<!ENTITY b 'c'>]>" the "[" comes before the first ">", so the
            // marker is "]>" and the inner ">" does not end the token.
            size_t bracket = rest.find('[');
            endMarker = bracket != std::string_view::npos && bracket < close ? "]>" : ">";
            return kTokenDeclaration;
        }
        endMarker = ">";
        return kTokenDeclaration;
    }
    if (rest[1] == '?') {
        endMarker = "?>";
        return kTokenProcessing;
    }
    endMarker = ">";
    return rest[1] == '/' ? kTokenEndTag : kTokenStartTag;
}

ETINT32 CXMLTokenizer::GetToken(ETINT32& kind, ECString& value, TokenExtra& extra) {
    kind = kTokenNone;
    (void)value.Empty();
    // An empty element such as "<a/>" has no end tag in the text. ParseStartTag left its name
    // here, and it must go out before any further text is looked at.
    if (!pendingEndTag_.empty()) {
        kind = kTokenEndTag;
        value = std::string_view(pendingEndTag_);
        pendingEndTag_.clear();
        return ERR_Success;
    }
    std::string_view marker;
    ETINT32 type = GetTokenType(marker);
    while (type == kTokenNone) {
        // Without more input, one or two leftover characters or an undecided declaration end the
        // document quietly with kind 0; only passing the limit is an error.
        if (ReadMore(kReadSize) != 0)
            return tooLong_ ? ERR_Failure : ERR_Success;
        type = GetTokenType(marker);
    }

    std::unique_ptr<ECMemoryFile> stream;
    size_t end = text_.find(marker, position_);
    while (end == std::string::npos) {
        // Text turns into a stream only while its "<" is not yet in memory and at least textLimit_
        // characters are held. Longer text whose "<" has already been read still arrives as a
        // plain value. Once begun, the stream is used up to the end of the token.
        bool streaming = type == kTokenStream ||
                         (type == kTokenCharacters && textLimit_ != kNoTextLimit &&
                          text_.size() - position_ >= static_cast<size_t>(std::max<ETINT32>(textLimit_, 0)));
        if (streaming) {
            if (!stream) {
                stream = std::make_unique<ECMemoryFile>();
                (void)qdipAssert(stream != nullptr, "pcharstream", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            }
            type = kTokenStream;
            // A reference may be cut at the end of what was read: keep it back, from its "&", for the next
            // piece. (Keeping back a fixed six characters could cut an earlier, complete reference in two.)
            size_t upTo = text_.size();
            // With "abc&#x3" held, "abc" is written and "&#x3" stays for the next round. The test
            // against position_ passes over an "&" in text that is consumed but not yet erased.
            size_t amp = text_.rfind('&');
            if (amp != std::string::npos && amp >= position_ && text_.size() - amp <= kLongestCutReference)
                upTo = amp;
            std::string piece = DecodeEntities(std::string_view(text_).substr(position_, upTo - position_));
            (void)stream->Write(piece.data(), static_cast<ETINT32>(piece.size()));
            position_ = upTo;
        }
        size_t searchedTo = text_.size() - position_;  // the marker can only end in what is read next
        if (ReadMore(kReadSize) != 0)
            return tooLong_ ? ERR_Failure : ERR_Success;  // what was begun (and a stream) is dropped
        // Offsets count from 0 again because ReadMore erased the consumed front. The search steps
        // back by one less than the marker's length: with 10 characters already searched for
        // "-->", it starts at 8 and finds a marker whose "--" ended the old text.
        size_t from = searchedTo >= marker.size() ? searchedTo - marker.size() + 1 : 0;
        end = text_.find(marker, from);
    }

    std::string_view text(text_);
    if (type == kTokenCharacters || type == kTokenStream) {
        std::string decoded = DecodeEntities(text.substr(position_, end - position_));
        position_ = end;  // the "<" stays for the next token
        if (type == kTokenStream) {
            (void)stream->Write(decoded.data(), static_cast<ETINT32>(decoded.size()));
            extra.stream = std::move(stream);
        } else {
            value = std::string_view(decoded);
        }
        kind = type;
        return ERR_Success;
    }
    end += marker.size();
    std::string_view markup = text.substr(position_, end - position_);
    // Only ReadMore erases text, so markup stays valid although the position has already moved
    // past it.
    position_ = end;
    kind = type;
    switch (type) {
        case kTokenCData:
            // The opening's nine characters hold no "]]>", so the markup has at least twelve and
            // the length cannot wrap; "<![CDATA[]]>" gives an empty value.
            value = markup.substr(kCDataOpen, markup.size() - kCDataOpen - kCDataClose);
            break;
        case kTokenEndTag:
            value = markup.substr(kEndTagOpen, markup.size() - kEndTagOpen - 1);
            break;
        case kTokenStartTag:
            ParseStartTag(markup, value, attributes_);
            break;
        default:
            value = markup;
            break;
    }
    return ERR_Success;
}

void CXMLTokenizer::ParseStartTag(std::string_view markup, ECString& name, ECMap<ECString, ECString>& attributes) {
    (void)attributes.RemoveAll();
    std::string_view inner = markup.size() >= 2 ? markup.substr(1, markup.size() - 2) : std::string_view();
    // The slash is removed before the split so that it ends up in neither the element name nor an
    // unquoted last value.
    bool empty = !inner.empty() && inner.back() == '/';
    if (empty)
        inner.remove_suffix(1);
    size_t space = findSpace(inner);
    std::string_view element = inner;
    std::string_view rest;
    if (space != std::string_view::npos) {
        element = trimView(inner.substr(0, space));
        rest = trimLeft(inner.substr(space));
    }
    name = element;
    // Each round takes one name and value off the front of rest. For b="1" c='2' the first round
    // stores b as 1 and leaves c='2'.
    for (size_t eq = rest.find('='); eq != std::string_view::npos; eq = rest.find('=')) {
        std::string_view attrName = trimView(rest.substr(0, eq));
        rest = trimLeft(rest.substr(eq + 1));
        std::string_view attrValue;
        if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
            // The value ends at the same kind of quote that opened it, so the other kind may stand
            // inside. Without a closing quote, the remainder of the tag becomes the value.
            size_t close = rest.find(rest[0], 1);
            if (close == std::string_view::npos) {
                attrValue = rest.substr(1);
                rest = {};
            } else {
                attrValue = rest.substr(1, close - 1);
                rest = rest.substr(std::min(rest.size(), close + 2));  // the quote and the character after it
            }
        } else {
            size_t stop = findSpace(rest);
            attrValue = rest.substr(0, stop);
            rest = stop == std::string_view::npos ? std::string_view() : rest.substr(stop + 1);
        }
        (void)attributes.Put(ECString(attrName), ECString(std::string_view(DecodeEntities(attrValue))));
    }
    if (empty)
        pendingEndTag_ = element;
}

// The attributes are handed over once: a second call for the same tag gives an empty map.
ETINT32 CXMLTokenizer::GetAttributes(ECMap<ECString, ECString>& attributes) {
    attributes = attributes_;
    (void)attributes_.RemoveAll();
    return ERR_Success;
}
