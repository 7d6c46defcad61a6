#include "objectlayer/json/ZYRJsonReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonParsedTree.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonScan.h"
#include "objectlayer/json/ZYRJsonStringDecoding.h"
#include "objectlayer/json/ZYRJsonValueArena.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace objectlayer {

using platform::ObjectPtr;
using Kind = ZYRJsonToken::Kind;

namespace {

using json_scan::fail;
using json_scan::isNumberChar;

// From i, the position of the first byte of s[i, n) that a string scan must look at: a quote, a backslash, a control
// character, DEL or a byte of a multi-byte character. Eight bytes at a time; in a word, the lowest byte the tests
// mark is the first such byte (a borrow or carry only ever marks bytes above a marked one).
std::size_t plainAsciiRun(const unsigned char* s, std::size_t i, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kBytes = 0x0101010101010101ull;
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        const auto zeroByte = [](uint64_t v) { return (v - kBytes) & ~v & kHigh; };
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, s + i, sizeof word);
            const uint64_t special = zeroByte(word ^ (kBytes * '"')) | zeroByte(word ^ (kBytes * '\\')) |
                                     ((word - kBytes * 0x20) & ~word & kHigh) | (((word + kBytes) | word) & kHigh);
            if (special != 0)
                return i + static_cast<std::size_t>(std::countr_zero(special)) / 8;
            i += 8;
        }
    }
    return i;
}

char16_t structuralChar(Kind kind) {
    switch (kind) {
        case Kind::LeftBracket:
            return u'[';
        case Kind::RightBracket:
            return u']';
        case Kind::LeftCurlyBrace:
            return u'{';
        case Kind::RightCurlyBrace:
            return u'}';
        case Kind::Comma:
            return u',';
        case Kind::Colon:
            return u':';
        default:
            return 0;
    }
}

}  // namespace

// --- ZYRJsonCharToken ---------------------------------------------------------------------------------------------

#define ZYR_SHARED_CHAR_TOKEN(name, ch)                                                                \
    const std::shared_ptr<ZYRJsonCharToken>& ZYRJsonCharToken::name() {                                \
        static const std::shared_ptr<ZYRJsonCharToken> token = std::make_shared<ZYRJsonCharToken>(ch); \
        return token;                                                                                  \
    }
ZYR_SHARED_CHAR_TOKEN(leftBracket, u'[')
ZYR_SHARED_CHAR_TOKEN(rightBracket, u']')
ZYR_SHARED_CHAR_TOKEN(leftCurlyBrace, u'{')
ZYR_SHARED_CHAR_TOKEN(rightCurlyBrace, u'}')
ZYR_SHARED_CHAR_TOKEN(comma, u',')
ZYR_SHARED_CHAR_TOKEN(colon, u':')
#undef ZYR_SHARED_CHAR_TOKEN

// --- ZYRJsonTokenList ---------------------------------------------------------------------------------------------

std::u16string_view ZYRJsonTokenList::text(const ZYRJsonToken& token) const {
    const std::u16string_view from = token.pooled ? std::u16string_view(pool_) : source_;
    return from.substr(token.offset, token.length);
}

ObjectPtr ZYRJsonTokenList::objectAt(int32_t index) const {
    const ZYRJsonToken& token = at(index);
    switch (token.kind) {
        case Kind::LeftBracket:
            return ZYRJsonCharToken::leftBracket();
        case Kind::RightBracket:
            return ZYRJsonCharToken::rightBracket();
        case Kind::LeftCurlyBrace:
            return ZYRJsonCharToken::leftCurlyBrace();
        case Kind::RightCurlyBrace:
            return ZYRJsonCharToken::rightCurlyBrace();
        case Kind::Comma:
            return ZYRJsonCharToken::comma();
        case Kind::Colon:
            return ZYRJsonCharToken::colon();
        case Kind::String:
            return std::make_shared<ZYRJsonString>(std::u16string(text(token)));
        case Kind::Number:
            return std::make_shared<ZYRJsonNumber>(std::u16string(text(token)));
        case Kind::True:
            return std::make_shared<ZYRJsonBoolean>(true);
        case Kind::False:
            return std::make_shared<ZYRJsonBoolean>(false);
        case Kind::Null:
            return nullptr;
    }
    return nullptr;
}

std::shared_ptr<ZYRObjectList> ZYRJsonTokenList::toObjectList() const {
    auto list = ZYRObjectList::listWithCapacity(size());
    for (int32_t i = 0; i < size(); ++i)
        list->add(objectAt(i));
    return list;
}

// --- Strings ------------------------------------------------------------------------------------------------------

int32_t ZYRJsonReader::parseHex1(char16_t c) {
    return json_decoding::hexDigit(c);
}

char16_t ZYRJsonReader::parseHex4(char16_t a, char16_t b, char16_t c, char16_t d) {
    return static_cast<char16_t>((parseHex1(a) << 12) | (parseHex1(b) << 8) | (parseHex1(c) << 4) | parseHex1(d));
}

void ZYRJsonReader::decodeStringInto(std::u16string_view raw, std::u16string& out) {
    json_decoding::decodeStringInto(raw, out, true);
}

std::shared_ptr<ZYRJsonString> ZYRJsonReader::parseString(std::u16string_view raw) {
    if (raw.empty())
        return ZYRJsonString::emptyString();
    std::u16string decoded;
    decoded.reserve(raw.size());
    decodeStringInto(raw, decoded);
    return std::make_shared<ZYRJsonString>(std::move(decoded));
}

// --- Tokenizing ---------------------------------------------------------------------------------------------------

namespace {

// Cuts a text into tokens one at a time. The reader pulls tokens from it as it builds the tree, so no token list is
// held; parseTokens() collects them into one. A tokenizer error is raised when the token is reached.
class TextTokens {
  public:
    explicit TextTokens(std::u16string_view text) : text_(text) { load(); }

    bool atEnd() const { return atEnd_; }
    Kind kind() const { return token_.kind; }
    // A string's decoded text (valid until the next advance) or a number's literal.
    std::u16string_view text() const {
        return token_.pooled ? std::u16string_view(scratch_) : text_.substr(token_.offset, token_.length);
    }
    // The text as a value's text or a member name, made in the arena.
    ZYRJsonText makeText(ZYRJsonValueArena& arena) const { return ZYRJsonText::copyOf(arena, text()); }
    const ZYRJsonToken& token() const { return token_; }
    void advance() { load(); }

    // A structural error: the whole text is tokenized first, as a reader over the complete token list would have
    // done, so that a tokenizer error anywhere is the one reported.
    [[noreturn]] void fail(std::u16string message) {
        while (!atEnd_)
            load();
        throw ZYRJsonException(0, std::move(message));
    }

  private:
    void set(Kind kind, std::size_t offset = 0, std::size_t length = 0, bool pooled = false) {
        token_ = ZYRJsonToken{kind, pooled, static_cast<uint32_t>(offset), static_cast<uint32_t>(length)};
    }

    void load() {
        const std::size_t n = text_.size();
        const char16_t* s = text_.data();
        while (pos_ < n && s[pos_] < 33)
            ++pos_;
        if (pos_ >= n) {
            atEnd_ = true;
            return;
        }
        const char16_t c = s[pos_];
        switch (c) {
            case u'"': {
                // The closing mark is the first one not taken by a backslash; it is found before anything is
                // decoded, so a text that ends inside a string is "unterminated" whatever it holds.
                const std::size_t start = pos_ + 1;
                std::size_t j = start;
                bool needsDecoding = false;
                while (j < n) {
                    const char16_t d = s[j];
                    if (d == u'"')
                        break;
                    if (d == u'\\') {
                        needsDecoding = true;
                        j += 2;
                        continue;
                    }
                    if (json_decoding::isStringControl(d, true))
                        needsDecoding = true;  // decoding reports it in text order
                    ++j;
                }
                if (j >= n)
                    throw ZYRJsonException(0, u"unterminated string");
                if (needsDecoding) {
                    scratch_.clear();
                    json_decoding::decodeStringInto(text_.substr(start, j - start), scratch_, true);
                    set(Kind::String, 0, scratch_.size(), true);
                } else {
                    set(Kind::String, start, j - start);
                }
                pos_ = j + 1;
                return;
            }
            case u'[':
                set(Kind::LeftBracket);
                break;
            case u']':
                set(Kind::RightBracket);
                break;
            case u'{':
                set(Kind::LeftCurlyBrace);
                break;
            case u'}':
                set(Kind::RightCurlyBrace);
                break;
            case u',':
                set(Kind::Comma);
                break;
            case u':':
                set(Kind::Colon);
                break;
            case u't':
                if (pos_ + 3 >= n || s[pos_ + 1] != u'r' || s[pos_ + 2] != u'u' || s[pos_ + 3] != u'e')
                    throw ZYRJsonException(0, u"invalid value (expected true)");
                set(Kind::True);
                pos_ += 4;
                return;
            case u'f':
                if (pos_ + 4 >= n || s[pos_ + 1] != u'a' || s[pos_ + 2] != u'l' || s[pos_ + 3] != u's' ||
                    s[pos_ + 4] != u'e')
                    throw ZYRJsonException(0, u"invalid value (expected false)");
                set(Kind::False);
                pos_ += 5;
                return;
            case u'n':
                if (pos_ + 3 >= n || s[pos_ + 1] != u'u' || s[pos_ + 2] != u'l' || s[pos_ + 3] != u'l')
                    throw ZYRJsonException(0, u"invalid value (expected null)");
                set(Kind::Null);
                pos_ += 4;
                return;
            default: {
                std::size_t j = pos_;
                while (j < n && isNumberChar(s[j]))
                    ++j;
                if (j == pos_) {
                    std::u16string message = u"invalid value (expected number) starting with '";
                    message += c;
                    message += u"'";
                    throw ZYRJsonException(0, std::move(message));
                }
                set(Kind::Number, pos_, j - pos_);
                pos_ = j;
                return;
            }
        }
        ++pos_;  // a structural character
    }

    std::u16string_view text_;
    std::size_t pos_ = 0;
    bool atEnd_ = false;
    ZYRJsonToken token_{Kind::Null};
    std::u16string scratch_;  // the decoding of the current string, reused for every string
};

// The same tokens cut straight from UTF-8 bytes (well-formed, checked beforehand), so that no UTF-16 copy of the
// whole text is made: each value's text is converted once, into the string the value keeps. Every rule and error
// is TextTokens' own: the structural characters, quotes, backslashes and the characters of words and numbers are
// ASCII, and no byte of a multi-byte sequence is ASCII, so the bytes cut where the code units would.
class Utf8Tokens {
  public:
    explicit Utf8Tokens(std::string_view text) : text_(text) { load(); }

    bool atEnd() const { return atEnd_; }
    Kind kind() const { return kind_; }
    // As TextTokens::text(); valid until the next advance or the next call.
    std::u16string_view text() const {
        if (pooled_)
            return decoded_;
        shown_ = takeText();
        return shown_;
    }
    std::u16string takeText() const {
        if (pooled_)
            return decoded_;
        if (ascii_) {
            // Each byte is its code unit: widened straight into the new string.
            const auto* first = reinterpret_cast<const unsigned char*>(text_.data()) + offset_;
            return std::u16string(first, first + length_);
        }
        return platform::utf8ToUtf16(text_.substr(offset_, length_)).value_or(std::u16string());
    }
    // The text converted once, straight into its place in the arena (the bytes were validated: no failure).
    ZYRJsonText makeText(ZYRJsonValueArena& arena) const {
        if (pooled_)
            return ZYRJsonText::copyOf(arena, decoded_);
        const std::string_view bytes = text_.substr(offset_, length_);
        if (ascii_) {
            return ZYRJsonText::make(arena, bytes.size(), [bytes](char16_t* out) {
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    out[i] = static_cast<unsigned char>(bytes[i]);  // each byte is its code unit
                return bytes.size();
            });
        }
        return ZYRJsonText::make(arena, bytes.size(),
                                 [bytes](char16_t* out) { return platform::utf8ToUtf16(bytes, out).value_or(0); });
    }
    void advance() { load(); }

    [[noreturn]] void fail(std::u16string message) {
        while (!atEnd_)
            load();
        throw ZYRJsonException(0, std::move(message));
    }

  private:
    void set(Kind kind, std::size_t offset = 0, std::size_t length = 0, bool pooled = false, bool ascii = true) {
        kind_ = kind;
        offset_ = offset;
        length_ = length;
        pooled_ = pooled;
        ascii_ = ascii;
    }

    // The first UTF-16 code unit of the character at the position, as TextTokens would see it there.
    char16_t codeUnitAt(std::size_t position) const {
        const std::optional<std::u16string> unit =
            platform::utf8ToUtf16(text_.substr(position, std::min<std::size_t>(4, text_.size() - position)));
        if (unit && !unit->empty())
            return (*unit)[0];
        // Fewer than four bytes may cut a later character: decode the first one alone.
        for (std::size_t length = 1; length <= 4 && position + length <= text_.size(); ++length) {
            const std::optional<std::u16string> one = platform::utf8ToUtf16(text_.substr(position, length));
            if (one && !one->empty())
                return (*one)[0];
        }
        return static_cast<unsigned char>(text_[position]);
    }

    // The next token. Structural characters, the most common tokens, are taken here; strings, words and numbers
    // out of line, so that this stays small enough to be inlined where tokens are pulled.
    void load() {
        const std::size_t n = text_.size();
        const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
        while (pos_ < n && s[pos_] < 33)
            ++pos_;
        if (pos_ >= n) {
            atEnd_ = true;
            return;
        }
        switch (s[pos_]) {
            case '"':
                loadString();
                return;
            case '[':
                set(Kind::LeftBracket);
                break;
            case ']':
                set(Kind::RightBracket);
                break;
            case '{':
                set(Kind::LeftCurlyBrace);
                break;
            case '}':
                set(Kind::RightCurlyBrace);
                break;
            case ',':
                set(Kind::Comma);
                break;
            case ':':
                set(Kind::Colon);
                break;
            default:
                loadOther();
                return;
        }
        ++pos_;  // a structural character
    }

    [[gnu::noinline]] void loadString() {
        const std::size_t n = text_.size();
        const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
        const std::size_t start = pos_ + 1;
        bool needsDecoding = false;
        unsigned char highBits = 0;  // any byte of a multi-byte character sets 0x80
        // Past the plain ASCII start in words; from the first byte to look at, one byte at a time (what follows an
        // escape or a multi-byte character is seldom a long plain run).
        std::size_t j = plainAsciiRun(s, start, n);
        while (j < n) {
            const unsigned char d = s[j];
            if (d == '"')
                break;
            if (d == '\\') {
                needsDecoding = true;
                j += 2;
                continue;
            }
            // Controls, and U+0080..U+009F (lead byte 0xC2) that the decoding refuses: decoded, so the decoding
            // reports them in text order. A few more characters of 0xC2 take the long way.
            if (d < 0x20 || d == 0x7f || d == 0xc2)
                needsDecoding = true;
            highBits |= d;
            ++j;
        }
        if (j >= n)
            throw ZYRJsonException(0, u"unterminated string");
        if (needsDecoding) {
            decoded_.clear();
            raw_.resize(j - start);
            raw_.resize(platform::utf8ToUtf16(text_.substr(start, j - start), raw_.data()).value_or(0));
            json_decoding::decodeStringInto(raw_, decoded_, true);
            set(Kind::String, 0, 0, true);
        } else {
            set(Kind::String, start, j - start, false, (highBits & 0x80) == 0);
        }
        pos_ = j + 1;
    }

    // A word (true, false, null) or a number.
    [[gnu::noinline]] void loadOther() {
        const std::size_t n = text_.size();
        const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
        switch (s[pos_]) {
            case 't':
                if (pos_ + 3 >= n || s[pos_ + 1] != 'r' || s[pos_ + 2] != 'u' || s[pos_ + 3] != 'e')
                    throw ZYRJsonException(0, u"invalid value (expected true)");
                set(Kind::True);
                pos_ += 4;
                return;
            case 'f':
                if (pos_ + 4 >= n || s[pos_ + 1] != 'a' || s[pos_ + 2] != 'l' || s[pos_ + 3] != 's' ||
                    s[pos_ + 4] != 'e')
                    throw ZYRJsonException(0, u"invalid value (expected false)");
                set(Kind::False);
                pos_ += 5;
                return;
            case 'n':
                if (pos_ + 3 >= n || s[pos_ + 1] != 'u' || s[pos_ + 2] != 'l' || s[pos_ + 3] != 'l')
                    throw ZYRJsonException(0, u"invalid value (expected null)");
                set(Kind::Null);
                pos_ += 4;
                return;
            default: {
                std::size_t j = pos_;
                while (j < n && isNumberChar(s[j]))
                    ++j;
                if (j == pos_) {
                    std::u16string message = u"invalid value (expected number) starting with '";
                    message += codeUnitAt(pos_);
                    message += u"'";
                    throw ZYRJsonException(0, std::move(message));
                }
                set(Kind::Number, pos_, j - pos_);
                pos_ = j;
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool atEnd_ = false;
    Kind kind_ = Kind::Null;
    std::size_t offset_ = 0;  // string / number: the bytes of the token, when not pooled
    std::size_t length_ = 0;
    bool pooled_ = false;              // string: decoded into decoded_
    bool ascii_ = true;                // string / number, not pooled: only ASCII bytes
    std::u16string decoded_;           // the decoding of the current string, reused for every string
    std::u16string raw_;               // the code units of a string to decode, reused for every one
    mutable std::u16string shown_;     // text() of a token that is not pooled
};

// The same interface over a token list made earlier, from a start index.
class ListTokens {
  public:
    ListTokens(const ZYRJsonTokenList& tokens, int32_t index) : tokens_(tokens), index_(index) {}

    bool atEnd() const { return index_ >= tokens_.size(); }
    Kind kind() const { return tokens_.at(index_).kind; }
    std::u16string_view text() const { return tokens_.text(tokens_.at(index_)); }
    ZYRJsonText makeText(ZYRJsonValueArena& arena) const { return ZYRJsonText::copyOf(arena, text()); }
    const ZYRJsonToken& token() const { return tokens_.at(index_); }
    void advance() { ++index_; }
    [[noreturn]] void fail(std::u16string message) { throw ZYRJsonException(0, std::move(message)); }
    int32_t index() const { return index_; }

  private:
    const ZYRJsonTokenList& tokens_;
    int32_t index_;
};

// The token's text as messages show it.
template <class Tokens>
std::u16string describe(const Tokens& tokens) {
    switch (tokens.kind()) {
        case Kind::String: {
            std::u16string out;
            ZYRJsonWriter::appendQuoted(out, tokens.text());
            return out;
        }
        case Kind::Number:
            return std::u16string(tokens.text());
        case Kind::True:
            return u"true";
        case Kind::False:
            return u"false";
        case Kind::Null:
            return u"null";
        default:
            return std::u16string(1, structuralChar(tokens.kind()));
    }
}

template <class Tokens>
[[noreturn]] void failFound(Tokens& tokens, std::u16string_view expected) {
    std::u16string message = u"expected ";
    message += expected;
    message += u", found '";
    message += describe(tokens);
    message += u"'";
    tokens.fail(std::move(message));
}

}  // namespace

std::u16string ZYRJsonTokenList::describe(int32_t index) const {
    return objectlayer::describe(ListTokens(*this, index));
}

ZYRJsonTokenList ZYRJsonReader::parseTokens(std::u16string_view text) {
    if (text.size() > std::numeric_limits<uint32_t>::max())
        fail(u"failed to allocate enough buffer memory");
    ZYRJsonTokenList list;
    list.source_ = text;
    for (TextTokens tokens(text); !tokens.atEnd(); tokens.advance()) {
        ZYRJsonToken token = tokens.token();
        if (token.pooled) {
            token.offset = static_cast<uint32_t>(list.pool_.size());
            list.pool_ += tokens.text();
        }
        list.tokens_.push_back(token);
    }
    return list;
}

// --- Reading ------------------------------------------------------------------------------------------------------

namespace {

enum class Start { Value, InsideArray, InsideObject };

// One open container. The reader keeps its own stack instead of recursing, so depth costs heap, not stack, and
// the limit is a plain check. A container's items are collected first and the container is made at its close with
// room for all of them; the frames, with the capacity of their lists, are reused for every container at that depth.
struct Frame {
    bool isArray = false;
    bool first = true;
    bool expectingName = false;  // object: the value being read stands where a member name should be
    ZYRJsonText name;            // object: the member whose value is being read
    std::vector<ObjectPtr> elements;
    std::vector<ZYRJsonObject::Member> members;
};

// The frames of one read, lent from the thread's own stack so that reading many small texts (message headers) does
// not build the stack and grow each frame's lists again every time; a read inside a read gets a stack of its own.
// Given back empty, and without the capacity that one large text left, so a thread keeps little between reads.
class FrameStack {
  public:
    FrameStack() {
        Shared& shared = sharedStack();
        if (!shared.lent) {
            shared.lent = true;
            frames_ = &shared.frames;
        } else {
            frames_ = &own_;
        }
    }
    FrameStack(const FrameStack&) = delete;
    FrameStack& operator=(const FrameStack&) = delete;
    ~FrameStack() {
        if (frames_ == &own_)
            return;
        std::vector<Frame>& frames = *frames_;
        if (frames.size() > kKeptFrames)
            frames.resize(kKeptFrames);
        for (Frame& frame : frames) {
            frame.name = ZYRJsonText();
            trim(frame.elements);
            trim(frame.members);
        }
        sharedStack().lent = false;
    }
    std::vector<Frame>& frames() { return *frames_; }

  private:
    // What a thread keeps: the frames of this many levels, each list with room for this many items.
    static constexpr std::size_t kKeptFrames = 8;
    static constexpr std::size_t kKeptItems = 64;
    struct Shared {
        std::vector<Frame> frames;
        bool lent = false;
    };
    static Shared& sharedStack() {
        static thread_local Shared shared;
        return shared;
    }
    template <class List>
    static void trim(List& list) {
        list.clear();  // what an error left behind
        if (list.capacity() > kKeptItems)
            List().swap(list);
    }

    std::vector<Frame>* frames_ = nullptr;
    std::vector<Frame> own_;
};

template <class Tokens>
ObjectPtr scalarValue(const Tokens& tokens, ZYRJsonValueArena& arena) {
    switch (tokens.kind()) {
        case Kind::String: {
            ZYRJsonText text = tokens.makeText(arena);
            if (text.view().empty())
                return ZYRJsonString::emptyString();
            return arena.make<ZYRJsonString>(std::move(text));
        }
        case Kind::Number:
            return arena.make<ZYRJsonNumber>(tokens.makeText(arena));
        case Kind::True:
            return arena.make<ZYRJsonBoolean>(true);
        case Kind::False:
            return arena.make<ZYRJsonBoolean>(false);
        default:
            return nullptr;  // null
    }
}

// The value that starts at the current token (Start::Value) or the rest of the container whose first inner token is
// the current one. On return the tokens stand after the value's last token.
template <class Tokens>
ObjectPtr readFrom(Tokens& tokens, Start start) {
    ZYRJsonValueArena arena;
    FrameStack stack;
    std::vector<Frame>& frames = stack.frames();
    std::size_t depth = 0;
    auto open = [&frames, &depth, &tokens](bool isArray) {
        if (depth >= static_cast<std::size_t>(kZYRJsonMaxNestingDepth))
            tokens.fail(kZYRJsonNestingTooDeep);
        if (depth == frames.size())
            frames.emplace_back();
        Frame& frame = frames[depth++];
        frame.isArray = isArray;
        frame.first = true;
        frame.expectingName = false;
        frame.elements.clear();
        frame.members.clear();
    };
    auto missingClose = [&frames, &depth, &tokens]() {
        tokens.fail(frames[depth - 1].isArray ? u"missing ']' at end of array" : u"missing '}' at end of object");
    };

    bool readValue = start == Start::Value;
    if (!readValue)
        open(start == Start::InsideArray);

    for (;;) {
        ObjectPtr value;
        if (readValue) {
            // A value starts at the current token.
            const Kind kind = tokens.kind();
            if (kind == Kind::LeftBracket || kind == Kind::LeftCurlyBrace) {
                open(kind == Kind::LeftBracket);
                tokens.advance();
                readValue = false;
                continue;
            }
            if (structuralChar(kind) != 0)
                failFound(tokens, u"'{' or '['");
            if (depth > 0 && frames[depth - 1].expectingName) {
                if (kind != Kind::String)
                    failFound(tokens, u"member name");
                Frame& frame = frames[depth - 1];
                frame.name = tokens.makeText(arena);
                frame.expectingName = false;
                tokens.advance();
                if (tokens.atEnd())
                    missingClose();
                if (tokens.kind() != Kind::Colon)
                    failFound(tokens, u"':'");
                tokens.advance();
                if (tokens.atEnd())
                    missingClose();
                continue;  // readValue stays set: the member's value starts here
            }
            value = scalarValue(tokens, arena);
            tokens.advance();
        } else {
            // Inside the innermost container, at its next token.
            Frame& frame = frames[depth - 1];
            const Kind close = frame.isArray ? Kind::RightBracket : Kind::RightCurlyBrace;
            if (tokens.atEnd())
                missingClose();
            if (tokens.kind() != close) {
                if (!frame.first) {
                    if (tokens.kind() != Kind::Comma)
                        failFound(tokens, u"','");
                    tokens.advance();
                    if (tokens.atEnd())
                        missingClose();
                }
                if (!frame.isArray)
                    frame.expectingName = true;
                readValue = true;
                continue;
            }
            // The container ends here.
            if (frame.isArray) {
                value = json_tree::makeArray(arena, frame.elements);
                frame.elements.clear();
            } else {
                value = json_tree::makeObject(arena, frame.members);  // a repeated name: the last wins
                frame.members.clear();
            }
            --depth;
            tokens.advance();
        }

        // A complete value: hand it to the container it belongs to, or return it.
        if (depth == 0)
            return value;
        Frame& parent = frames[depth - 1];
        readValue = false;
        if (parent.isArray) {
            parent.elements.push_back(std::move(value));
        } else if (parent.expectingName) {
            // A container where a member name should be: refused once it has been read whole.
            std::u16string message = u"expected member name, found '";
            message += ZYRJsonWriter::write(value);
            message += u"'";
            tokens.fail(std::move(message));
        } else {
            parent.members.emplace_back(std::move(parent.name), std::move(value));  // leaves the name empty
        }
        parent.first = false;
    }
}

template <class T>
std::shared_ptr<T> readFromList(const ZYRJsonTokenList& list, int32_t index, int32_t& endIndex, Start start) {
    if (index < 0 || (start == Start::Value && index >= list.size()))
        fail(u"no JSON value found");
    ListTokens tokens(list, index);
    ObjectPtr value = readFrom(tokens, start);
    endIndex = tokens.index() - 1;
    return std::static_pointer_cast<T>(std::move(value));
}

}  // namespace

ObjectPtr ZYRJsonReader::readItem(const ZYRJsonTokenList& tokens, int32_t index, int32_t& endIndex) {
    return readFromList<platform::Object>(tokens, index, endIndex, Start::Value);
}

std::shared_ptr<ZYRJsonArray> ZYRJsonReader::readArray(const ZYRJsonTokenList& tokens, int32_t index,
                                                       int32_t& endIndex) {
    return readFromList<ZYRJsonArray>(tokens, index, endIndex, Start::InsideArray);
}

std::shared_ptr<ZYRJsonObject> ZYRJsonReader::readObject(const ZYRJsonTokenList& tokens, int32_t index,
                                                         int32_t& endIndex) {
    return readFromList<ZYRJsonObject>(tokens, index, endIndex, Start::InsideObject);
}

ObjectPtr ZYRJsonReader::read(std::u16string_view text) {
    if (text.size() > std::numeric_limits<uint32_t>::max())
        fail(u"failed to allocate enough buffer memory");
    TextTokens tokens(text);
    if (tokens.atEnd())
        fail(u"no JSON value found");
    ObjectPtr value = readFrom(tokens, Start::Value);
    if (!tokens.atEnd())
        tokens.fail(u"unexpected tokens follow the parsed value");
    return value;
}

ObjectPtr ZYRJsonReader::read(const std::optional<std::u16string>& text) {
    if (!text) {
        MBO_LOG(2, u"Invalid JSON string");
        return nullptr;
    }
    return read(std::u16string_view(*text));
}

ObjectPtr ZYRJsonReader::readUtf8(std::string_view utf8) {
    if (utf8.size() > std::numeric_limits<uint32_t>::max()) {
        // Past the token offsets' range in bytes: the UTF-16 text decides whether it is past it in code units.
        const std::optional<std::u16string> text = platform::utf8ToUtf16(utf8);
        if (!text)
            fail(u"invalid UTF-8 in JSON text");
        return read(std::u16string_view(*text));
    }
    if (!platform::isValidUtf8(utf8))
        fail(u"invalid UTF-8 in JSON text");
    Utf8Tokens tokens(utf8);
    if (tokens.atEnd())
        fail(u"no JSON value found");
    ObjectPtr value = readFrom(tokens, Start::Value);
    if (!tokens.atEnd())
        tokens.fail(u"unexpected tokens follow the parsed value");
    return value;
}

// --- Small helpers ------------------------------------------------------------------------------------------------

std::shared_ptr<ZYRJsonNumber> ZYRJsonReader::parseNumber(std::u16string literal) {
    return std::make_shared<ZYRJsonNumber>(std::move(literal));
}

bool ZYRJsonReader::isToken(const ZYRJsonTokenList& tokens, int32_t index, char16_t c) {
    return index >= 0 && index < tokens.size() && structuralChar(tokens.at(index).kind) == c && c != 0;
}

std::shared_ptr<ZYRJsonCharToken> ZYRJsonReader::jsonCharTokenWithValue(char16_t value) {
    return std::make_shared<ZYRJsonCharToken>(value);
}
std::shared_ptr<ZYRJsonBoolean> ZYRJsonReader::jsonBooleanWithValue(bool value) {
    return std::make_shared<ZYRJsonBoolean>(value);
}
std::shared_ptr<ZYRJsonString> ZYRJsonReader::jsonStringWithValue(std::u16string value) {
    return std::make_shared<ZYRJsonString>(std::move(value));
}
std::shared_ptr<ZYRJsonNumber> ZYRJsonReader::jsonNumberWithValue(std::u16string literal) {
    return std::make_shared<ZYRJsonNumber>(std::move(literal));
}
ZYRJsonException ZYRJsonReader::jsonExceptionWithMessage(std::u16string message) {
    return ZYRJsonException(0, std::move(message));
}

std::u16string ZYRJsonReader::removeEscapeChar(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i]))
            ++i;
    };
    skipSpace();
    while (i < text.size()) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'"') {
            i += 2;
            skipSpace();
            continue;
        }
        out += text[i++];
    }
    return out;
}

}  // namespace objectlayer
