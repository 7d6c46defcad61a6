// ZYRJsonStreamParser: reads JSON from a ZYRJsonInputStream one event at a time, without building the tree.
//
// nextState() consumes input up to the next event and returns it; token() holds the event's raw text:
//    0 end of input (no token)       5 member name           9 null
//    1 start of array  "["           6 string value          10 first part of a long string
//    2 end of array    "]"           7 boolean "true"/"false" 11 further part
//    3 start of object "{"           8 number literal        12 last part (possibly empty)
//    4 end of object   "}"
// Member names and string values keep their escapes in token(); the string getters decode them. A string whose raw
// text reaches maxStringSize (1000 by default; 0 or less: no limit) before its closing quote comes as one 10, any
// number of 11 and one 12, each part cut after an ordinary character, never inside an escape.
//
// The grammar, narrower than the reader's in places and more lenient in others:
//   - only the space U+0020 separates tokens: a tab or line feed raises "unexpected character in JSON stream,
//     expected number";
//   - commas are passed over (a repeated or trailing comma is accepted), except right after "[" or "{" or right
//     after a member name: "Unexpected character in JSON stream - ','"; a colon anywhere but after a member name
//     raises "Unexpected character in JSON stream - ':'", also after a name that came in parts;
//   - a number is the longest run of + - . e E 0-9, unchecked; the character that ends it is consumed, and a "]" or
//     "}" there is delivered by the next call;
//   - a misspelt true, false or null raises "corrupt boolean in JSON stream".
// The end of the input: every nextState() at or after it returns 0. Input that ends inside a string raises
// "end of stream reached inside a JSON string"; getNextObject() / getNextArray() / skipObject() / skipArray() raise
// "end of stream reached inside a JSON object" / "... array" when the input ends before their container does, and
// "end of stream reached, no JSON object found" / "..., no JSON array found" when no container starts.
// A "]" or "}" with no open container raises "Unexpected character in JSON stream - ']'" (or '}').
//
// Typed getters read the current event; each raises "<getter> called in invalid JSON state" in a state it does not
// accept (getIntValue in state 6 ...). Nullable getters give absent in state 9. Conversions are those of the value
// model (ZYRJsonValue); their failures pass through. Errors are ZYRJsonException with code 0; after one the parser is
// left where it stopped and is of no further use.
//
// The parser reads its stream in blocks (readBlock), so the stream stands ahead of the parser's position.
//
// Threads: driven by one thread. state() may be read from any thread at any time (an atomic word); the token and the
// other fields belong to the driving thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/json/ZYRJsonText.h"
#include "objectlayer/json/ZYRJsonValueArena.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"
#include "platform/decimal/Decimal.h"

namespace objectlayer {

class ZYRJsonArray;
class ZYRJsonInputStream;
class ZYRJsonNumber;
class ZYRJsonObject;

class ZYRJsonStreamParser final : public platform::Object {
  public:
    enum State : int32_t {
        kEnd = 0,
        kStartArray = 1,
        kEndArray = 2,
        kStartObject = 3,
        kEndObject = 4,
        kFieldName = 5,
        kString = 6,
        kBoolean = 7,
        kNumber = 8,
        kNull = 9,
        kFirstPart = 10,
        kNextPart = 11,
        kLastPart = 12,
    };
    static constexpr int32_t kDefaultMaxStringSize = 1000;

    // A parser over the stream, standing on its first event. An absent stream throws "attempt to parse null stream".
    static std::shared_ptr<ZYRJsonStreamParser> parserFromInputStream(std::shared_ptr<ZYRJsonInputStream> stream);
    // A parser with every field 0, false or empty: of no use until its stream and part size are set.
    ZYRJsonStreamParser();
    static std::shared_ptr<ZYRJsonStreamParser> getInstance() { return std::make_shared<ZYRJsonStreamParser>(); }

    // Consumes input up to the next event, sets state and token and returns the state.
    int32_t nextState();
    // Whether the innermost open container is an object; false when none is open.
    bool inObject() const { return !nestedStates_.empty() && nestedStates_.back() == kStartObject; }

    int32_t state() const { return state_.load(std::memory_order_relaxed); }
    void setState(int32_t state) { state_.store(state, std::memory_order_relaxed); }
    // The current event's raw text; absent in state 0.
    std::optional<std::u16string> token() const;
    void setToken(std::optional<std::u16string> token);
    // The raw text without a copy; empty in state 0. Valid until the next call that changes the parser.
    std::u16string_view tokenView() const {
        return outside_ != nullptr ? std::u16string_view(outside_, outsideSize_) : std::u16string_view(token_);
    }
    char16_t lastChar() const { return lastChar_; }
    void setLastChar(char16_t c) { lastChar_ = c; }
    const std::shared_ptr<ZYRJsonInputStream>& stream() const { return stream_; }
    // Replaces the stream; what was read ahead from the old one is dropped.
    void setStream(std::shared_ptr<ZYRJsonInputStream> stream);
    // The open containers, innermost last: 1 for an array, 3 for an object.
    const std::vector<int32_t>& nestedStates() const { return nestedStates_; }
    void setNestedStates(std::vector<int32_t> states) { nestedStates_ = std::move(states); }
    int32_t nbs() const { return nbs_; }
    void setNbs(int32_t nbs) { nbs_ = nbs; }
    bool within_string() const { return withinString_; }
    void setWithin_string(bool within) { withinString_ = within; }
    int32_t maxStringSize() const { return maxStringSize_; }
    void setMaxStringSize(int32_t size) { maxStringSize_ = size; }

    // Reading the current event. States accepted: getFieldName 5; the string and binary getters 6, 10, 11, 12 (the
    // current part only); boolean 7; number getters 8; char, date, time and date-time getters 6.
    std::u16string getFieldName() const;
    std::u16string getStringValue() const;
    std::optional<std::u16string> getNullableStringValue() const;
    bool getBooleanValue() const;
    std::shared_ptr<platform::NumberBox> getNullableBooleanValue() const;
    // A new number holding the raw literal.
    std::shared_ptr<ZYRJsonNumber> getNumberValue() const;
    int8_t getByteValue() const;
    int16_t getShortValue() const;
    int32_t getIntValue() const;
    int64_t getLongValue() const;
    platform::Decimal getIntegerValue() const;
    platform::Decimal getDecimalValue() const;
    float getFloatValue() const;
    double getDoubleValue() const;
    std::shared_ptr<platform::NumberBox> getNullableByteValue() const;
    std::shared_ptr<platform::NumberBox> getNullableShortValue() const;
    std::shared_ptr<platform::NumberBox> getNullableIntValue() const;
    std::shared_ptr<platform::NumberBox> getNullableLongValue() const;
    std::optional<platform::Decimal> getNullableIntegerValue() const;
    std::optional<platform::Decimal> getNullableDecimalValue() const;
    std::shared_ptr<platform::NumberBox> getNullableFloatValue() const;
    std::shared_ptr<platform::NumberBox> getNullableDoubleValue() const;
    // The first character of the decoded string; an empty string gives a space.
    char16_t getCharValue() const;
    // The one-character text; an empty string gives absent.
    std::optional<std::u16string> getNullableCharValue() const;
    platform::Date getDateValue() const;
    platform::Date getTimeValue() const;
    platform::Date getDateTimeValue() const;
    std::optional<platform::Date> getNullableDateValue() const;
    std::optional<platform::Date> getNullableTimeValue() const;
    std::optional<platform::Date> getNullableDateTimeValue() const;
    // The raw token decoded as Base64; in states 10 and 11 the part is first completed to a multiple of four
    // characters (padBinaryToken).
    std::vector<uint8_t> getBinaryValue();
    std::optional<std::vector<uint8_t>> getNullableBinaryValue();

    // The next complete object / array: events before its start are passed over. Nested deeper than
    // kZYRJsonMaxNestingDepth throws kZYRJsonNestingTooDeep.
    std::shared_ptr<ZYRJsonObject> getNextObject();
    std::shared_ptr<ZYRJsonArray> getNextArray();
    // Consume the rest of the object / array that the parser stands in (after its start event), nested containers
    // whole.
    void skipObject();
    void skipArray();
    // Completes the current part to a multiple of four characters with the characters that follow it in the string.
    // Stops early at the string's closing quote or an escape, which it leaves for nextState().
    void padBinaryToken();

    // Decodes a raw string: the escapes of the reader; raw code units below U+0020 raise "invalid string
    // character" (U+007F..U+009F are taken unchanged).
    static std::u16string parseString(std::u16string_view raw);
    static int32_t parseHex1(char16_t c);
    static char16_t parseHex4(char16_t a, char16_t b, char16_t c, char16_t d);
    static std::shared_ptr<ZYRJsonNumber> parseNumber(std::u16string literal);
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    // Only the space.
    static bool isSpace(char16_t c) { return c == u' '; }
    static ZYRJsonException jsonExceptionWithMessage(std::u16string message);

  private:
    static constexpr std::size_t kBlockSize = 2048;
    // Items the builders' stacks have room for before they first grow: a message header's worth.
    static constexpr std::size_t kFirstStackCapacity = 32;

    // The next code unit from the block, refilling it from the stream; 0 at the end.
    char16_t next() {
        if (position_ == filled_ && !refill())
            return 0;
        return block_[position_++];
    }
    bool refill();
    // The token is the code units at p (in the block, or a literal), not token_.
    void setOutsideToken(const char16_t* p, std::size_t n) {
        outside_ = p;
        outsideSize_ = n;
    }
    // The token is token_ again (to be filled by the caller).
    void useTokenStorage() { outside_ = nullptr; }
    std::u16string tokenText() const { return std::u16string(tokenView()); }
    int32_t readNumber(char16_t first);
    int32_t readString(char16_t kept, bool resuming);
    int32_t closeContainer(int32_t newState, char16_t close);
    void expectWord(std::u16string_view rest);
    void requireState(const char* getter, std::initializer_list<int32_t> states) const;
    bool nullOrState(const char* getter, std::initializer_list<int32_t> states) const;
    std::u16string joinedString();
    // The current token as getStringValue() decodes it, as a value's text or a member name made in the arena.
    // For the tree builders.
    ZYRJsonText stringTokenText();
    // Whether the current string token holds an escape or a character that the decoding refuses.
    bool tokenNeedsDecoding() const;
    // A builder's item from the event standing now, a nested container read whole; false for an event that starts
    // no value.
    bool itemFor(int32_t event, platform::ObjectPtr& item);
    // Passes over events up to one in the start state; raises missing at the end of the input.
    void seekStart(int32_t start, std::u16string_view missing);
    void skip(int32_t endState);

    std::shared_ptr<ZYRJsonInputStream> stream_;
    std::atomic<int32_t> state_{0};
    // The token's text: token_, or outsideSize_ code units at outside_ when that is set. A token that lies whole in
    // the block (most strings and numbers) or is a fixed word is not copied: outside_ points at it, and stays valid
    // until the next event, which is also when the block is next refilled.
    std::u16string token_;
    std::u16string decoded_;  // the tree builders' decoding of a string token, reused for every one
    const char16_t* outside_ = nullptr;
    std::size_t outsideSize_ = 0;
    bool tokenPlain_ = false;  // a string token known to hold no escape and no control character
    bool hasToken_ = false;
    char16_t lastChar_ = 0;
    std::vector<int32_t> nestedStates_;
    int32_t nbs_ = 0;
    bool withinString_ = false;
    int32_t maxStringSize_ = 0;
    int32_t treeDepth_ = 0;  // nested getNextObject / getNextArray calls
    // Members and elements of the containers that getNextObject / getNextArray are building: one stack each, a
    // container's items on top of its parent's, kept for their capacity.
    std::vector<std::pair<ZYRJsonText, platform::ObjectPtr>> memberStack_;
    std::vector<platform::ObjectPtr> elementStack_;
    ZYRJsonValueArena arena_;  // where the trees' value objects are made
    // Only [position_, filled_) is ever read, so the block is left uninitialised.
    std::array<char16_t, kBlockSize> block_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

}  // namespace objectlayer
