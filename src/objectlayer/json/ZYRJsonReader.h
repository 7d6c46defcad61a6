// ZYRJsonReader: turns a JSON text into a tree of the value model (ZYRJsonObject, ZYRJsonArray, ZYRJsonString,
// ZYRJsonNumber, ZYRJsonBoolean; JSON null is nullptr).
//
// read() pulls tokens (strings decoded on the way) as it builds the tree, holding no token list; before it reports an
// error of structure it tokenizes the rest of the text, so an error in the tokens anywhere in the text is reported
// first, as if the whole text had been cut into tokens beforehand. parseTokens() gives that token list for callers
// that want it, and readItem() / readArray() / readObject() read from it. The grammar, with its own leniencies and
// strictnesses:
//   - any top-level value; every code unit below U+0021 (all control characters) separates tokens;
//   - number literals are the longest run of 0-9 + - . e E, taken unchecked ("1-2" is a number; typed getters
//     convert it later);
//   - strings may not hold raw U+0000..U+001F or U+007F..U+009F; \uXXXX gives one UTF-16 code unit, so a lone
//     surrogate escape is kept as it stands (the writer writes it back the same way);
//   - no comments, single quotes, unquoted names, leading or trailing commas; a repeated member name keeps the last
//     value.
//
// Errors: ZYRJsonException, code 0:
//   "unterminated string", "invalid string character", "invalid string escape character",
//   "invalid unicode escape sequence", "invalid hexadecimal digit: X",
//   "invalid value (expected true|false|null)", "invalid value (expected number) starting with 'X'",
//   "expected '{' or '[', found 'X'"   (a value was expected: also a leading or trailing comma),
//   "expected ',', found 'X'", "expected ':', found 'X'", "expected member name, found 'X'",
//   "missing ']' at end of array", "missing '}' at end of object",
//   "unexpected tokens follow the parsed value", "no JSON value found" (empty or white-space text),
//   kZYRJsonNestingTooDeep (more than kZYRJsonMaxNestingDepth nested containers),
//   "invalid UTF-8 in JSON text" (readUtf8 only).
// X is the token's text: the character, a string quoted and escaped, a number's literal, true, false, null.
// A failed read leaves nothing behind.
//
// Threads: stateless; any number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/json/ZYRJsonLimits.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonArray;
class ZYRJsonBoolean;
class ZYRJsonNumber;
class ZYRJsonObject;
class ZYRJsonString;
class ZYRObjectList;

// A structural character as a value object: "[", "]", "{", "}", "," or ":". The reader itself keeps tokens
// compactly (ZYRJsonToken); this is their object form, for callers that want the token list as objects.
class ZYRJsonCharToken final : public platform::Object {
  public:
    ZYRJsonCharToken() = default;
    explicit ZYRJsonCharToken(char16_t value) : value_(value) {}
    // The six shared tokens, made once for the process; never change them.
    static const std::shared_ptr<ZYRJsonCharToken>& leftBracket();
    static const std::shared_ptr<ZYRJsonCharToken>& rightBracket();
    static const std::shared_ptr<ZYRJsonCharToken>& leftCurlyBrace();
    static const std::shared_ptr<ZYRJsonCharToken>& rightCurlyBrace();
    static const std::shared_ptr<ZYRJsonCharToken>& comma();
    static const std::shared_ptr<ZYRJsonCharToken>& colon();

    char16_t value() const { return value_; }
    void setValue(char16_t value) { value_ = value; }
    std::u16string toString() const { return std::u16string(1, value_); }
    std::u16string description() const override { return toString(); }

  private:
    char16_t value_ = 0;
};

// One token: 12 bytes, no heap object. A string's text is a slice of the source text, or of the list's pool of
// decoded strings when it held escapes; a number's literal is a slice of the source.
struct ZYRJsonToken {
    enum class Kind : uint8_t {
        LeftBracket,
        RightBracket,
        LeftCurlyBrace,
        RightCurlyBrace,
        Comma,
        Colon,
        String,
        Number,
        True,
        False,
        Null
    };
    Kind kind;
    bool pooled = false;  // String only: the text lives in the pool
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The tokens of one text. It refers to the text it was made from, which must outlive it.
class ZYRJsonTokenList {
  public:
    int32_t size() const { return static_cast<int32_t>(tokens_.size()); }
    const ZYRJsonToken& at(int32_t index) const { return tokens_[static_cast<std::size_t>(index)]; }
    // The decoded text of a string token or the literal of a number token (a view into the source or the pool).
    std::u16string_view text(const ZYRJsonToken& token) const;
    // The token's text as error messages show it (see the header comment).
    std::u16string describe(int32_t index) const;
    // The token as an object: a shared ZYRJsonCharToken, a new ZYRJsonString / ZYRJsonNumber / ZYRJsonBoolean, or
    // nullptr for null.
    platform::ObjectPtr objectAt(int32_t index) const;
    // All tokens as objects, in text order (null as the list's absent item).
    std::shared_ptr<ZYRObjectList> toObjectList() const;

  private:
    friend class ZYRJsonReader;
    std::u16string_view source_;
    std::vector<ZYRJsonToken> tokens_;
    std::u16string pool_;
};

class ZYRJsonReader {
  public:
    static ZYRJsonReader getInstance() { return ZYRJsonReader(); }

    // The value that the whole text holds: an object, array, string, number or boolean, or nullptr for "null".
    // An absent text logs "Invalid JSON string" at level 2 and gives nullptr. Throws ZYRJsonException on bad text.
    static platform::ObjectPtr read(const std::optional<std::u16string>& text);
    static platform::ObjectPtr read(std::u16string_view text);
    static platform::ObjectPtr read(const std::u16string& text) { return read(std::u16string_view(text)); }
    static platform::ObjectPtr read(const char16_t* text) { return read(std::u16string_view(text)); }
    // The same for UTF-8 bytes, converted to UTF-16 first; malformed UTF-8 throws "invalid UTF-8 in JSON text".
    static platform::ObjectPtr readUtf8(std::string_view utf8);

    // The tokens of the text (the list refers to the text). Throws on a tokenizer error.
    static ZYRJsonTokenList parseTokens(std::u16string_view text);
    // A temporary text would leave the list dangling.
    static ZYRJsonTokenList parseTokens(std::u16string&& text) = delete;
    // The value starting at the index; endIndex is set to the index of its last token.
    static platform::ObjectPtr readItem(const ZYRJsonTokenList& tokens, int32_t index, int32_t& endIndex);
    // The array / object whose first token after "[" / "{" is at the index; endIndex is set to its closing token.
    static std::shared_ptr<ZYRJsonArray> readArray(const ZYRJsonTokenList& tokens, int32_t index, int32_t& endIndex);
    static std::shared_ptr<ZYRJsonObject> readObject(const ZYRJsonTokenList& tokens, int32_t index, int32_t& endIndex);

    // Decodes the characters between a string's quotes. The empty text gives the shared empty string value.
    static std::shared_ptr<ZYRJsonString> parseString(std::u16string_view raw);
    // Appends the decoding of raw to out (the rules of the header comment).
    static void decodeStringInto(std::u16string_view raw, std::u16string& out);
    // 0..15 for "0"-"9", "a"-"f", "A"-"F"; otherwise throws "invalid hexadecimal digit: " + the character.
    static int32_t parseHex1(char16_t c);
    // The 16-bit value of four digits, most significant first.
    static char16_t parseHex4(char16_t a, char16_t b, char16_t c, char16_t d);
    static std::shared_ptr<ZYRJsonNumber> parseNumber(std::u16string literal);
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    // Every code unit below U+0021 separates tokens.
    static bool isSpace(char16_t c) { return c < 33; }
    // Whether the token at the index is the structural character c.
    static bool isToken(const ZYRJsonTokenList& tokens, int32_t index, char16_t c);

    static std::shared_ptr<ZYRJsonCharToken> jsonCharTokenWithValue(char16_t value);
    static std::shared_ptr<ZYRJsonBoolean> jsonBooleanWithValue(bool value);
    static std::shared_ptr<ZYRJsonString> jsonStringWithValue(std::u16string value);
    static std::shared_ptr<ZYRJsonNumber> jsonNumberWithValue(std::u16string literal);
    // Made, not thrown: code 0 with the message.
    static ZYRJsonException jsonExceptionWithMessage(std::u16string message);

    // A copy of the text without any backslash-quote pair, and without the white space at the start and right
    // after each removed pair. The reader does not use it.
    static std::u16string removeEscapeChar(std::u16string_view text);
};

}  // namespace objectlayer
