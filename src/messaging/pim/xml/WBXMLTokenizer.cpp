/*
 * Decodes WBXML from buffer_, which ReadMore refills from the input. Init reads the header, then
 * GetToken repeats PrivGetTokenFromBinary until a token is complete; a token cut by the end of the
 * buffer is left unread and decoded again from its first byte after the next read. After a start
 * tag with the attribute bit, GetAttributes must run before the next GetToken, because the
 * attribute list comes next in the data. Opaque data inside "Attach" goes out as a stream that
 * shares the input with the tokenizer, and the next GetToken skips whatever the receiver left
 * unread.
 */
#include "messaging/pim/xml/WBXMLTokenizer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "messaging/common/Assert.h"
#include "messaging/pim/xml/WBXMLCodec.h"
#include "messaging/pim/xml/XMLWriter.h"

// Shared by the tokenizer and the stream it handed out, so either may go first. Whichever finishes
// with the data sets detached, and from then on neither touches source through this state.
struct WbxmlAttachmentState {
    ECStream* source = nullptr;       // the tokenizer's input; not owned
    // Counts the buffered bytes as well as those still in the source.
    ETINT64 remaining = 0;            // bytes still to deliver
    std::vector<uint8_t> buffered;    // bytes the tokenizer had already read, delivered first
    size_t bufferedPosition = 0;
    bool detached = false;            // the tokenizer has moved on or gone: nothing more is delivered
};

namespace {

constexpr ETINT32 kWbxmlReadSize = 2048;
constexpr ETUINT8 kMaxTagNames = 59;        // tokens 5 to 63
constexpr ETUINT8 kMaxAttributeNames = 123;  // attribute start tokens 5 to 127
constexpr ETUINT8 kLastAttributeStart = 0x80;
constexpr const char* kAttachElement = "Attach";
constexpr size_t kReserveElements = 128;

// A null list counts as empty, so its tokens get made-up names. The limit stops the scan even when
// no null entry has come up by then.
ETUINT8 countNames(const char* const* names, ETUINT8 limit) {
    ETUINT8 n = 0;
    if (names != nullptr)
        while (n < limit && names[n] != nullptr)
            ++n;
    return n;
}

// Page 3 and token 0x20 give "Unknown0320". Eleven characters and the final zero fit the 16-byte
// array.
std::string unknownName(ETUINT8 page, ETUINT8 token) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "Unknown%02X%02X", page, token);
    return text.data();
}

// Reads and drops what the state still has to deliver from its source.
void drain(WbxmlAttachmentState& state) {
    std::array<uint8_t, kWbxmlReadSize> sink{};
    // With 5000 bytes remaining, 1000 of them buffered, 4000 are read from the source, as 2048 and
    // 1952. Without this step the skip would run 1000 bytes into the tokens that follow.
    state.remaining -= static_cast<ETINT64>(state.buffered.size() - state.bufferedPosition);  // not in the source
    state.bufferedPosition = state.buffered.size();
    while (state.remaining > 0 && state.source != nullptr) {
        ETINT32 n = static_cast<ETINT32>(std::min<ETINT64>(state.remaining, kWbxmlReadSize));
        ETINT32 got = state.source->Read(sink.data(), n);
        if (got <= 0)
            break;
        state.remaining -= got;
    }
    // Also set when the source ends early or fails, so the state counts as finished in either
    // case.
    state.remaining = 0;
    state.detached = true;
}

}  // namespace

WBXMLAttachmentStream::WBXMLAttachmentStream(std::shared_ptr<WbxmlAttachmentState> state)
    : state_(std::move(state)) {}

// A detached state means the tokenizer has already skipped the data or is gone, and the source
// pointer may no longer be valid; so nothing is read then.
WBXMLAttachmentStream::~WBXMLAttachmentStream() {
    if (state_ && !state_->detached)
        drain(*state_);  // the input is left just after the opaque data
}

ETINT32 WBXMLAttachmentStream::Read(void* buffer, ETINT32 n) {
    if (buffer == nullptr || n < 0)
        return ERR_Failure;
    WbxmlAttachmentState& s = *state_;
    if (s.detached)
        return 0;
    // Capped by what remains, so a large request cannot run past the opaque data into the next
    // token.
    ETINT32 want = static_cast<ETINT32>(std::min<ETINT64>(n, s.remaining));
    auto* out = static_cast<uint8_t*>(buffer);
    ETINT32 delivered = 0;
    // The tokenizer's leftover bytes come before those in the source, so they must be used up
    // first to keep the data in order.
    size_t fromBuffer = std::min(static_cast<size_t>(want), s.buffered.size() - s.bufferedPosition);
    if (fromBuffer > 0) {
        std::memcpy(out, s.buffered.data() + s.bufferedPosition, fromBuffer);
        s.bufferedPosition += fromBuffer;
        delivered = static_cast<ETINT32>(fromBuffer);
    }
    while (delivered < want && s.source != nullptr) {  // short reads of the source are filled up
        ETINT32 got = s.source->Read(out + delivered, want - delivered);
        if (got < 0) {
            // The bytes already copied are counted off even though the error is returned, so a
            // later drain skips only what is really left.
            s.remaining -= delivered;
            return got;
        }
        // The source ended before the announced length. The count of remaining bytes stays above
        // zero, and the next call tries the source again.
        if (got == 0)
            break;
        delivered += got;
    }
    s.remaining -= delivered;
    return delivered;
}

ETINT32 WBXMLAttachmentStream::Write(const void*, ETINT32) {
    (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return ERR_Failure;
}

// The bytes still to come, not the full size: after 1000 of 5000 bytes are read it returns 4000.
// readMbUint32 accepts no length above INT32_MAX, so the cast loses nothing.
ETINT32 WBXMLAttachmentStream::GetLength() {
    return static_cast<ETINT32>(state_->detached ? 0 : state_->remaining);
}

CWBXMLTokenizer::CWBXMLTokenizer(const WbxmlTagTable* table) : table_(table) {
    (void)qdipAssert(table != nullptr, "m_pppWBXMLLookupTable", __PRETTY_FUNCTION__, __FILE__, __LINE__);
}

CWBXMLTokenizer::~CWBXMLTokenizer() {
    if (attachment_)
        attachment_->detached = true;  // the input may go with us: the stream must not read it any more
}

// Must run before the tokenizer reads the input again, since the stream takes its bytes from the
// same place. If the stream was destroyed first, it has already drained and set detached. A stream
// still held by the receiver keeps the state alive and from now on reads 0 bytes.
void CWBXMLTokenizer::finishAttachment() {
    if (!attachment_)
        return;
    if (!attachment_->detached)
        drain(*attachment_);
    attachment_.reset();
}

// A page outside the table is still recorded, with both counts 0, so decoding goes on with made-up
// names: token 5 on page 9 becomes "Unknown0905". Here the callers ignore the failure code.
ETINT32 CWBXMLTokenizer::SwitchPage(ETUINT8 page) {
    page_ = page;
    tagCount_ = attributeCount_ = 0;
    if (table_ == nullptr || page >= table_->pageCount)
        return ERR_Failure;
    tagCount_ = countNames(table_->pages[page].tagNames, kMaxTagNames);
    attributeCount_ = countNames(table_->pages[page].attributeNames, kMaxAttributeNames);
    return ERR_Success;
}

// Expects the number without its content and attribute bits. On page 3 of the system table, 0x0F
// is index 10, "Attach".
std::string CWBXMLTokenizer::tagName(ETUINT8 number) const {
    if (number >= kWbxmlFirstToken && number - kWbxmlFirstToken < tagCount_)
        return table_->pages[page_].tagNames[number - kWbxmlFirstToken];
    return unknownName(page_, number);
}

// Takes the whole byte, since attribute tokens have no flag bits. The page is the one the start
// tag left selected; on page 3 of the system table, byte 7 is "ID".
std::string CWBXMLTokenizer::attributeName(ETUINT8 number) const {
    if (number >= kWbxmlFirstToken && number - kWbxmlFirstToken < attributeCount_)
        return table_->pages[page_].attributeNames[number - kWbxmlFirstToken];
    return unknownName(page_, number);
}

ETINT32 CWBXMLTokenizer::ReadMore(ETINT32 size) {
    if (input_ == nullptr)
        return 1;
    size_t want = static_cast<size_t>(std::max(size, kWbxmlReadSize));
    // Unread bytes move to the front, so offsets and pointers into buffer_ taken before this call
    // are void. That is why an incomplete token is decoded again from position_.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(position_));
    position_ = 0;
    // The test uses the size asked for, not what arrives, so reading stops once the unread bytes
    // leave no room for a full request.
    if (buffer_.size() + want > limit()) {
        overLimit_ = true;
        return -1;
    }
    size_t had = buffer_.size();
    buffer_.resize(had + want);
    ETINT32 got = input_->Read(buffer_.data() + had, static_cast<ETINT32>(want));
    // Cuts the buffer back to the bytes that arrived; a negative result counts as none, so no zero
    // filler is taken for data.
    buffer_.resize(had + static_cast<size_t>(std::clamp<ETINT32>(got, 0, static_cast<ETINT32>(want))));
    if (got < 0)
        return -1;
    return got == 0 ? 1 : 0;
}

ETINT32 CWBXMLTokenizer::Init(const ECArray<ETUINT8>& data, ECStream* input) {
    buffer_.assign(data.GetRawBufferPtr(), data.GetRawBufferPtr() + data.GetLength());
    position_ = 0;
    input_ = input;
    headerRead_ = false;
    waitingEnd_ = false;
    elements_.clear();
    elements_.reserve(kReserveElements);
    attributesPending_ = false;
    overLimit_ = false;
    (void)SwitchPage(0);
    bool atEnd = false;
    // Each attempt reads first and then parses the header from its start again. Without a stream
    // the given bytes must hold the whole header, because ReadMore reports the end at once.
    for (int attempt = 0; attempt < kMaxHeaderAttempts; ++attempt) {
        (void)qdipAssert(!headerRead_, "m_State == BIN_INITIALIZED", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        ETINT32 more = atEnd ? 1 : ReadMore(kWbxmlReadSize);
        if (more == -1)
            return ERR_Failure;
        atEnd = more == 1;
        ETINT32 rc = PrivParseHeaders(atEnd);
        if (rc != 0)
            return rc < 0 ? ERR_Failure : ERR_Success;
    }
    return ERR_Failure;
}

// Returns 1 when the header is read, 0 when more bytes are needed and -1 when it is unusable.
// Members change only in the last case reached, success, so it can be repeated. For 02 00 00 6A 03
// 41 42 00 it skips the 0 and index 0, takes charset 106 (UTF-8) and a table of three bytes, and
// sets position_ to 8.
ETINT32 CWBXMLTokenizer::PrivParseHeaders(bool atEnd) {
    const uint8_t* d = buffer_.data();
    size_t end = buffer_.size();
    size_t pos = 1;  // the version byte is not examined
    uint32_t ignored = 0;
    uint32_t charset = 0;
    uint32_t tableLength = 0;
    auto incomplete = [&] { return atEnd ? -1 : 0; };  // at the end of the input nothing more will come
    if (end < 2)
        return incomplete();
    if (d[pos] == 0)
        ++pos;  // public identifier 0: a string-table index follows
    for (uint32_t* field : {&ignored, &charset, &tableLength}) {
        switch (wbxml::readMbUint32(d, end, pos, *field)) {
            case wbxml::MbResult::kOk: break;
            case wbxml::MbResult::kIncomplete: return incomplete();
            case wbxml::MbResult::kInvalid: return -1;
        }
    }
    // Tested before waiting for the table, so an oversized length fails at once instead of causing
    // further reads.
    if (tableLength > kMaxWbxmlStringTable)
        return -1;
    if (end - pos < tableLength)
        return incomplete();
    SetCodePage(CodePageFromIanaNumber(charset));
    stringTable_.assign(d + pos, d + pos + tableLength);
    position_ = pos + tableLength;
    headerRead_ = true;
    return 1;
}

// Expects at least one byte, already known to be an inline string, a table string or opaque data.
// Malformed data gives an error code; data that is merely cut gives success with kIncomplete. In
// both cases position_ and out stay unchanged, so the caller can read more and call again. On
// success the text is appended to out.
ETINT32 CWBXMLTokenizer::readString(std::string& out, bool& hasZero, Step& step) {
    step = Step::kIncomplete;
    hasZero = false;
    const uint8_t* d = buffer_.data();
    size_t end = buffer_.size();
    size_t pos = position_;
    uint8_t token = d[pos++];
    if (token == wbxml::kStrI) {
        const void* zero = std::memchr(d + pos, 0, end - pos);
        if (zero == nullptr)
            return ERR_Success;
        size_t stop = static_cast<size_t>(static_cast<const uint8_t*>(zero) - d);
        out.append(reinterpret_cast<const char*>(d + pos), stop - pos);
        position_ = stop + 1;
    } else if (token == wbxml::kStrT) {
        uint32_t offset = 0;
        switch (wbxml::readMbUint32(d, end, pos, offset)) {
            case wbxml::MbResult::kOk: break;
            case wbxml::MbResult::kIncomplete: return ERR_Success;
            case wbxml::MbResult::kInvalid: return ERR_Failure;
        }
        if (offset >= stringTable_.size())
            return ERR_Failure;  // an offset outside the string table
        const char* start = reinterpret_cast<const char*>(stringTable_.data()) + offset;
        // With the table "AB", 0, "CD", 0, offset 3 gives "CD". The bound ends a last string that
        // has no zero at the end of the table.
        out.append(start, strnlen(start, stringTable_.size() - offset));
        position_ = pos;
    } else {  // OPAQUE
        uint32_t length = 0;
        switch (wbxml::readMbUint32(d, end, pos, length)) {
            case wbxml::MbResult::kOk: break;
            case wbxml::MbResult::kIncomplete: return ERR_Success;
            case wbxml::MbResult::kInvalid: return ERR_Failure;
        }
        // Such data could not be held within the limit, so it is refused before any more of it is
        // read.
        if (length > limit())
            return ERR_Failure;
        if (end - pos < length)
            return ERR_Success;
        hasZero = std::memchr(d + pos, 0, length) != nullptr;
        out.append(reinterpret_cast<const char*>(d + pos), length);
        position_ = pos + length;
    }
    step = Step::kToken;
    return ERR_Success;
}

ETINT32 CWBXMLTokenizer::PrivGetTokenFromBinary(ETINT32& kind, ECString& value, TokenExtra& extra, Step& step) {
    step = Step::kIncomplete;
    size_t start = position_;
    ETUINT8 startPage = page_;
    // Page switches apply to the token after them; left unread (with the page restored) when that token is not
    // complete yet.
    while (available() > 0 && buffer_[position_] == wbxml::kSwitchPage) {
        // A switch is applied only with its page byte and at least one byte after it. Otherwise
        // earlier switches of this call are undone too, and the whole run is read again later.
        if (available() < 3) {
            position_ = start;
            if (page_ != startPage)
                (void)SwitchPage(startPage);
            return ERR_Success;
        }
        (void)SwitchPage(buffer_[position_ + 1]);
        position_ += 2;
    }
    auto unread = [&] {
        position_ = start;
        if (page_ != startPage)
            (void)SwitchPage(startPage);
        step = Step::kIncomplete;
        return ERR_Success;
    };
    if (available() == 0)
        return unread();

    uint8_t b = buffer_[position_];
    // 0x4F is number 0x0F with the content bit. Global tokens such as 0x83 and 0xC3 mask to 3,
    // below the first token, and so reach the switch below.
    uint8_t number = b & kWbxmlTokenNumberMask;
    if (number >= kWbxmlFirstToken) {
        if (elements_.size() >= kMaxWbxmlDepth)
            return ERR_Failure;
        ++position_;
        if (b & wbxml::kHasAttributes)
            attributesPending_ = true;
        else if ((b & wbxml::kHasContent) == 0)
            waitingEnd_ = true;
        elements_.push_back(tagName(number));
        // extra.name points into this copy, not into elements_, whose strings may move or go when
        // the stack changes.
        currentName_ = elements_.back();
        extra.name = currentName_.c_str();
        kind = kTokenWbxmlStart;
        step = Step::kToken;
        return ERR_Success;
    }
    switch (b) {
        case wbxml::kEnd:
            // The END byte carries no name; it closes the innermost open element, whose name comes
            // off the stack.
            if (elements_.empty())
                return ERR_Failure;  // an END that closes nothing
            ++position_;
            currentName_ = std::move(elements_.back());
            elements_.pop_back();
            extra.name = currentName_.c_str();
            kind = kTokenWbxmlEnd;
            step = Step::kToken;
            return ERR_Success;
        case wbxml::kStrI:
        case wbxml::kStrT: {
            std::string text;
            bool hasZero = false;
            if (ETINT32 rc = readString(text, hasZero, step); rc != ERR_Success)
                return rc;
            if (step != Step::kToken)
                return unread();
            value = std::string_view(text);
            kind = kTokenCharacters;
            return ERR_Success;
        }
        case wbxml::kOpaque: {
            // The content of "Attach" is not collected first: the token goes out as soon as its
            // length is known, and the stream fetches the rest on demand.
            if (!attributesPending_ && !elements_.empty() && elements_.back() == kAttachElement) {
                size_t pos = position_ + 1;
                uint32_t length = 0;
                switch (wbxml::readMbUint32(buffer_.data(), buffer_.size(), pos, length)) {
                    case wbxml::MbResult::kOk: break;
                    case wbxml::MbResult::kIncomplete: return unread();
                    case wbxml::MbResult::kInvalid: return ERR_Failure;
                }
                auto state = std::make_shared<WbxmlAttachmentState>();
                state->source = input_;
                state->remaining = length;
                // Of 5000 bytes with 1500 already in the buffer, 1500 are copied to the state and
                // 3500 stay in the input. The buffer is then used up, so the next read must wait
                // until those 3500 have been passed.
                size_t buffered = std::min(static_cast<size_t>(length), buffer_.size() - pos);
                state->buffered.assign(buffer_.begin() + static_cast<ptrdiff_t>(pos),
                                       buffer_.begin() + static_cast<ptrdiff_t>(pos + buffered));
                position_ = pos + buffered;
                attachment_ = state;
                extra.stream = std::make_unique<WBXMLAttachmentStream>(std::move(state));
                kind = kTokenStream;
                step = Step::kToken;
                return ERR_Success;
            }
            std::string data;
            bool hasZero = false;
            if (ETINT32 rc = readString(data, hasZero, step); rc != ERR_Success)
                return rc;
            if (step != Step::kToken)
                return unread();
            // Opaque data without a zero byte is delivered as characters; with one it goes out as
            // a memory stream.
            if (!hasZero) {
                value = std::string_view(data);
                kind = kTokenCharacters;
                return ERR_Success;
            }
            auto stream = std::make_unique<ECMemoryFile>();
            if (stream->Write(data.data(), static_cast<ETINT32>(data.size())) != static_cast<ETINT32>(data.size()))
                return ERR_Failure;
            extra.stream = std::move(stream);
            kind = kTokenStream;
            return ERR_Success;
        }
        case wbxml::kLiteral:
        case wbxml::kLiteral | wbxml::kHasContent:
        case wbxml::kLiteral | wbxml::kHasAttributes:
        case wbxml::kLiteral | wbxml::kHasContent | wbxml::kHasAttributes:
            (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return ERR_Failure;  // literal tags name themselves through the string table: not read here
        default:
            // Other global tokens are not supported: the byte is skipped.
            (void)qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            ++position_;
            // Tells GetToken to go on with the next byte without asking for more input first.
            step = Step::kNothing;
            return ERR_Success;
    }
}

ETINT32 CWBXMLTokenizer::GetToken(ETINT32& kind, ECString& value, TokenExtra& extra) {
    kind = kTokenNone;
    (void)value.Empty();
    // Comes before anything else, even a waiting end tag, so that the input stands just after the
    // opaque data when the next bytes are needed.
    finishAttachment();
    // A start token with neither the content nor the attribute bit, such as 0x05, has no END byte
    // in the data. Its end tag is made up here from the top of the stack.
    if (waitingEnd_) {
        waitingEnd_ = false;
        if (!elements_.empty()) {
            currentName_ = std::move(elements_.back());
            elements_.pop_back();
        }
        extra.name = currentName_.c_str();
        kind = kTokenWbxmlEnd;
        return ERR_Success;
    }
    if (!headerRead_)
        return ERR_Success;
    for (;;) {
        // Running out of input between tokens is the normal end and gives kind 0; only passing the
        // buffer limit is an error.
        if (available() == 0 && ReadMore(kWbxmlReadSize) != 0)
            return overLimit_ ? ERR_Failure : ERR_Success;
        Step step = Step::kNothing;
        if (ETINT32 rc = PrivGetTokenFromBinary(kind, value, extra, step); rc != ERR_Success) {
            kind = kTokenNone;
            return rc;
        }
        if (step == Step::kToken)
            return ERR_Success;
        // The token is decoded again from its start after each read. If the input ends inside it,
        // the partial token is dropped and the result is again kind 0.
        if (step == Step::kIncomplete && ReadMore(kWbxmlReadSize) != 0)
            return overLimit_ ? ERR_Failure : ERR_Success;
    }
}

ETINT32 CWBXMLTokenizer::readAttributeValue(std::string& value, Step& step) {
    step = Step::kIncomplete;
    if (available() == 0)
        return ERR_Success;
    uint8_t b = buffer_[position_];
    if (b != wbxml::kStrI && b != wbxml::kStrT && b != wbxml::kOpaque)
        return ERR_Failure;  // tag tokens, entities and attribute value tokens are not read in a list
    bool hasZero = false;
    // Remembers the old length so that a refused part can be cut off again and value is as it was
    // before the call.
    size_t before = value.size();
    if (ETINT32 rc = readString(value, hasZero, step); rc != ERR_Success)
        return rc;
    if (hasZero) {
        value.resize(before);
        return ERR_Failure;  // an attribute value is text
    }
    return ERR_Success;
}

// Succeeds with an empty map when the last start tag had no attribute bit. Otherwise it reads up
// to and including the END of the list, fetching input as needed. On page 3 of the system table,
// 05 03 78 00 01 gives "xmlrecns" the value "x".
ETINT32 CWBXMLTokenizer::GetAttributes(ECMap<ECString, ECString>& attributes) {
    (void)attributes.RemoveAll();
    if (!attributesPending_)
        return ERR_Success;
    finishAttachment();
    // Clears the flag so that a repeated call does not take up the list in the middle; bytes
    // already consumed are not given back.
    auto fail = [&] {
        attributesPending_ = false;
        return ERR_Failure;
    };
    // Makes a byte available; false at the end of the input.
    auto need = [&](size_t n) {
        while (available() < n)
            if (ReadMore(kWbxmlReadSize) != 0)
                return false;
        return true;
    };
    if (!need(1))
        return fail();
    for (;;) {
        // A byte is there in each round: need(1) saw to it before the loop, and the value loop
        // below is left only on a byte it has looked at but not consumed.
        uint8_t start = buffer_[position_];
        if (start == wbxml::kEnd) {
            ++position_;
            attributesPending_ = false;
            return ERR_Success;
        }
        if (start < kWbxmlFirstToken || start > kLastAttributeStart)
            return fail();
        if (attributes.GetLength() >= kMaxWbxmlAttributes)
            return fail();
        ++position_;
        ECString name(std::string_view(attributeName(start)));
        std::string value;
        for (;;) {  // the value, in one or more parts
            if (!need(1))
                return fail();
            uint8_t next = buffer_[position_];
            // END or the next attribute's token finishes the value. It is left in place for the
            // outer loop, and an attribute directly followed by one gets an empty value.
            if (next == wbxml::kEnd || (next >= kWbxmlFirstToken && next <= kLastAttributeStart))
                break;
            Step step = Step::kNothing;
            std::string part;
            while (true) {
                // A cut part leaves position_ and part unchanged, so after a read the same call
                // starts over without doubling any text.
                if (readAttributeValue(part, step) != ERR_Success)
                    return fail();
                if (step == Step::kToken)
                    break;
                if (ReadMore(kWbxmlReadSize) != 0)
                    return fail();
            }
            value += part;
            // The buffer limit bounds a single part; this test bounds the sum of the parts, which
            // are joined without a separator.
            if (value.size() > limit())
                return fail();
        }
        (void)attributes.Put(name, ECString(std::string_view(value)));
    }
}
