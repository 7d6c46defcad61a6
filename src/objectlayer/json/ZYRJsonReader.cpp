#include "objectlayer/json/ZYRJsonReader.h"

#include <limits>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonStringDecoding.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace objectlayer {

using platform::ObjectPtr;
using Kind = ZYRJsonToken::Kind;

namespace {

[[noreturn]] void fail(std::u16string message) {
    throw ZYRJsonException(0, std::move(message));
}

[[noreturn]] void failFound(std::u16string_view expected, const ZYRJsonTokenList& tokens, int32_t index) {
    std::u16string message = u"expected ";
    message += expected;
    message += u", found '";
    message += tokens.describe(index);
    message += u"'";
    fail(std::move(message));
}

bool isNumberChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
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

std::u16string ZYRJsonTokenList::describe(int32_t index) const {
    const ZYRJsonToken& token = at(index);
    switch (token.kind) {
        case Kind::String: {
            std::u16string out;
            ZYRJsonWriter::appendQuoted(out, text(token));
            return out;
        }
        case Kind::Number:
            return std::u16string(text(token));
        case Kind::True:
            return u"true";
        case Kind::False:
            return u"false";
        case Kind::Null:
            return u"null";
        default:
            return std::u16string(1, structuralChar(token.kind));
    }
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

ZYRJsonTokenList ZYRJsonReader::parseTokens(std::u16string_view text) {
    if (text.size() > std::numeric_limits<uint32_t>::max())
        fail(u"failed to allocate enough buffer memory");
    ZYRJsonTokenList list;
    list.source_ = text;
    // Most tokens of real headers and entities are a few characters long: one token per 6 code units avoids
    // regrowing the list without overcommitting much.
    list.tokens_.reserve(text.size() / 6 + 4);
    auto push = [&list](Kind kind, std::size_t offset = 0, std::size_t length = 0, bool pooled = false) {
        list.tokens_.push_back(
            ZYRJsonToken{kind, pooled, static_cast<uint32_t>(offset), static_cast<uint32_t>(length)});
    };
    const std::size_t n = text.size();
    const char16_t* s = text.data();
    std::size_t i = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (c < 33) {
            ++i;
            continue;
        }
        switch (c) {
            case u'"': {
                // The closing mark is the first one not taken by a backslash; it is found before anything is
                // decoded, so a text that ends inside a string is "unterminated" whatever it holds.
                const std::size_t start = i + 1;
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
                    fail(u"unterminated string");
                if (needsDecoding) {
                    const std::size_t at = list.pool_.size();
                    decodeStringInto(text.substr(start, j - start), list.pool_);
                    push(Kind::String, at, list.pool_.size() - at, true);
                } else {
                    push(Kind::String, start, j - start);
                }
                i = j + 1;
                break;
            }
            case u'[':
                push(Kind::LeftBracket);
                ++i;
                break;
            case u']':
                push(Kind::RightBracket);
                ++i;
                break;
            case u'{':
                push(Kind::LeftCurlyBrace);
                ++i;
                break;
            case u'}':
                push(Kind::RightCurlyBrace);
                ++i;
                break;
            case u',':
                push(Kind::Comma);
                ++i;
                break;
            case u':':
                push(Kind::Colon);
                ++i;
                break;
            case u't':
                if (i + 3 >= n || s[i + 1] != u'r' || s[i + 2] != u'u' || s[i + 3] != u'e')
                    fail(u"invalid value (expected true)");
                push(Kind::True);
                i += 4;
                break;
            case u'f':
                if (i + 4 >= n || s[i + 1] != u'a' || s[i + 2] != u'l' || s[i + 3] != u's' || s[i + 4] != u'e')
                    fail(u"invalid value (expected false)");
                push(Kind::False);
                i += 5;
                break;
            case u'n':
                if (i + 3 >= n || s[i + 1] != u'u' || s[i + 2] != u'l' || s[i + 3] != u'l')
                    fail(u"invalid value (expected null)");
                push(Kind::Null);
                i += 4;
                break;
            default: {
                std::size_t j = i;
                while (j < n && isNumberChar(s[j]))
                    ++j;
                if (j == i) {
                    std::u16string message = u"invalid value (expected number) starting with '";
                    message += c;
                    message += u"'";
                    fail(std::move(message));
                }
                push(Kind::Number, i, j - i);
                i = j;
                break;
            }
        }
    }
    return list;
}

// --- Reading ------------------------------------------------------------------------------------------------------

namespace {

enum class Start { Value, InsideArray, InsideObject };

// One open container. The reader keeps its own stack instead of recursing, so depth costs heap, not stack, and
// the limit is a plain check.
struct Frame {
    std::shared_ptr<ZYRJsonArray> array;    // set for an array
    std::shared_ptr<ZYRJsonObject> object;  // set for an object
    bool first = true;
    bool expectingName = false;  // object: the value being read stands where a member name should be
    std::u16string name;         // object: the member whose value is being read
};

ObjectPtr scalarValue(const ZYRJsonTokenList& tokens, const ZYRJsonToken& token) {
    switch (token.kind) {
        case Kind::String: {
            const std::u16string_view text = tokens.text(token);
            if (text.empty())
                return ZYRJsonString::emptyString();
            return std::make_shared<ZYRJsonString>(std::u16string(text));
        }
        case Kind::Number:
            return std::make_shared<ZYRJsonNumber>(std::u16string(tokens.text(token)));
        case Kind::True:
            return std::make_shared<ZYRJsonBoolean>(true);
        case Kind::False:
            return std::make_shared<ZYRJsonBoolean>(false);
        default:
            return nullptr;  // null
    }
}

// The value that starts at index i (Start::Value) or the rest of the container whose first inner token is at i.
ObjectPtr readFrom(const ZYRJsonTokenList& tokens, int32_t i, int32_t& endIndex, Start start) {
    const int32_t n = tokens.size();
    std::vector<Frame> stack;
    auto open = [&stack](bool isArray) {
        if (stack.size() >= static_cast<std::size_t>(kZYRJsonMaxNestingDepth))
            fail(kZYRJsonNestingTooDeep);
        Frame& frame = stack.emplace_back();
        if (isArray) {
            frame.array = std::make_shared<ZYRJsonArray>();
        } else {
            frame.object = std::make_shared<ZYRJsonObject>();
        }
    };
    auto missingClose = [&stack]() {
        fail(stack.back().array ? u"missing ']' at end of array" : u"missing '}' at end of object");
    };

    bool readValue = start == Start::Value;
    if (!readValue)
        open(start == Start::InsideArray);

    for (;;) {
        ObjectPtr value;
        int32_t end = i;
        if (readValue) {
            // A value starts at i.
            const ZYRJsonToken& token = tokens.at(i);
            const bool name = !stack.empty() && stack.back().expectingName;
            if (token.kind == Kind::LeftBracket || token.kind == Kind::LeftCurlyBrace) {
                open(token.kind == Kind::LeftBracket);
                ++i;
                readValue = false;
                continue;
            }
            if (structuralChar(token.kind) != 0)
                failFound(u"'{' or '['", tokens, i);
            if (name) {
                if (token.kind != Kind::String)
                    failFound(u"member name", tokens, i);
                Frame& frame = stack.back();
                frame.name.assign(tokens.text(token));
                frame.expectingName = false;
                i = i + 1;
                if (i >= n)
                    missingClose();
                if (tokens.at(i).kind != Kind::Colon)
                    failFound(u"':'", tokens, i);
                ++i;
                if (i >= n)
                    missingClose();
                continue;  // readValue stays set: the member's value starts at i
            }
            value = scalarValue(tokens, token);
        } else {
            // Inside the innermost container, at its next token.
            Frame& frame = stack.back();
            const Kind close = frame.array ? Kind::RightBracket : Kind::RightCurlyBrace;
            if (i >= n)
                missingClose();
            if (tokens.at(i).kind != close) {
                if (!frame.first) {
                    if (tokens.at(i).kind != Kind::Comma)
                        failFound(u"','", tokens, i);
                    ++i;
                    if (i >= n)
                        missingClose();
                }
                if (frame.object)
                    frame.expectingName = true;
                readValue = true;
                continue;
            }
            // The container ends here.
            if (frame.array) {
                value = std::move(frame.array);
            } else {
                value = std::move(frame.object);
            }
            stack.pop_back();
        }

        // A complete value ended at token `end`: hand it to the container it belongs to, or return it.
        if (stack.empty()) {
            endIndex = end;
            return value;
        }
        Frame& parent = stack.back();
        i = end + 1;
        readValue = false;
        if (parent.array) {
            parent.array->addObject(std::move(value));
        } else if (parent.expectingName) {
            // A container where a member name should be: refused once it has been read whole.
            std::u16string message = u"expected member name, found '";
            message += ZYRJsonWriter::write(value);
            message += u"'";
            fail(std::move(message));
        } else {
            parent.object->add(std::move(parent.name), std::move(value));
            parent.name.clear();
        }
        parent.first = false;
    }
}

}  // namespace

ObjectPtr ZYRJsonReader::readItem(const ZYRJsonTokenList& tokens, int32_t index, int32_t& endIndex) {
    if (index < 0 || index >= tokens.size())
        fail(u"no JSON value found");
    return readFrom(tokens, index, endIndex, Start::Value);
}

std::shared_ptr<ZYRJsonArray> ZYRJsonReader::readArray(const ZYRJsonTokenList& tokens, int32_t index,
                                                       int32_t& endIndex) {
    return std::static_pointer_cast<ZYRJsonArray>(readFrom(tokens, index, endIndex, Start::InsideArray));
}

std::shared_ptr<ZYRJsonObject> ZYRJsonReader::readObject(const ZYRJsonTokenList& tokens, int32_t index,
                                                         int32_t& endIndex) {
    return std::static_pointer_cast<ZYRJsonObject>(readFrom(tokens, index, endIndex, Start::InsideObject));
}

ObjectPtr ZYRJsonReader::read(std::u16string_view text) {
    const ZYRJsonTokenList tokens = parseTokens(text);
    if (tokens.size() == 0)
        fail(u"no JSON value found");
    int32_t end = 0;
    ObjectPtr value = readFrom(tokens, 0, end, Start::Value);
    if (end + 1 < tokens.size())
        fail(u"unexpected tokens follow the parsed value");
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
    const std::optional<std::u16string> text = platform::utf8ToUtf16(utf8);
    if (!text)
        fail(u"invalid UTF-8 in JSON text");
    return read(std::u16string_view(*text));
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
