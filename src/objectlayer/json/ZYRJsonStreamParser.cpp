/*
 * Cuts a block-buffered stream of UTF-16 code units into JSON events and, on request, builds
 * objects and arrays from them. nextState() leaves the event code as the state and the event's
 * text as the token; the getters check that state and convert that text without moving on, apart
 * from the binary ones, which may read further. A token lies either outside, in the block or in a
 * constant, or in token_, so a view of it must not be kept while the parser reads on. A long
 * string arrives in parts, with withinString_ and nbs_ carrying it between calls. getNextObject(),
 * getNextArray() and skip() pull events themselves and finish on the end event of their container.
 */
#include "objectlayer/json/ZYRJsonStreamParser.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonLimits.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonParsedTree.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonScan.h"
#include "objectlayer/json/ZYRJsonStringDecoding.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer {

namespace {

using json_scan::fail;

// Also the outcome for a U+0000 met inside a string, because the scanning code takes that code
// unit for the end of the input.
[[noreturn]] void failEndInString() {
    fail(u"end of stream reached inside a JSON string");
}

using json_scan::isNumberChar;

// The texts of the fixed tokens, which the token points at rather than copying them.
constexpr char16_t kStructural[] = u"[]{}:,";
// itemFor() compares a kBoolean token with this same constant, so the token text and the
// comparison must stay in step.
constexpr std::u16string_view kTrueWord = u"true";
constexpr std::u16string_view kFalseWord = u"false";
constexpr std::u16string_view kNullWord = u"null";

// Points at one code unit inside kStructural, so a token of length 1 made from it survives a
// refill of the block. The default stands for the comma; callers pass nothing outside the six
// characters.
const char16_t* structuralText(char16_t c) {
    switch (c) {
        case u'[':
            return kStructural;
        case u']':
            return kStructural + 1;
        case u'{':
            return kStructural + 2;
        case u'}':
            return kStructural + 3;
        case u':':
            return kStructural + 4;
        default:
            return kStructural + 5;  // ','
    }
}

// The length of the run of p[0, n) before the first quote, backslash or U+0000; control is set when the run holds
// another code unit below U+0020. Four code units at a time: in a word of four, the lowest lane that the test
// marks is the first such code unit (a borrow only ever marks lanes above a marked one).
std::size_t plainRun(const char16_t* p, std::size_t n, bool& control) {
    // One in the lowest bit of each 16-bit lane: multiplying by a character copies it into all
    // four, so kLanes * 0x22 is 0x0022002200220022.
    constexpr uint64_t kLanes = 0x0001000100010001ull;
    constexpr uint64_t kHigh = 0x8000800080008000ull;
    // A lane of 0 borrows and gets its top bit set while ~v keeps that bit. The borrow can also
    // mark a lane of 1 directly above it, which is why the lowest mark is the one to use.
    const auto zeroLane = [](uint64_t v) { return (v - kLanes) & ~v & kHigh; };
    std::size_t k = 0;
    // The lowest lane is the first code unit in memory on little-endian machines alone. Elsewhere
    // the loop at the end does all the work.
    if constexpr (std::endian::native == std::endian::little) {
        while (k + 4 <= n) {
            uint64_t units;
            // p + k need not be aligned for a 64-bit read, and memcpy has no such requirement.
            std::memcpy(&units, p + k, sizeof units);
            // Lanes equal to '"' or '\\', or below U+0020 (U+0000 included).
            const uint64_t special = zeroLane(units ^ (kLanes * u'"')) | zeroLane(units ^ (kLanes * u'\\')) |
                                     ((units - kLanes * 0x20) & ~units & kHigh);
            if (special == 0) {
                k += 4;
                continue;
            }
            // A mark is the top bit of its lane, so dividing its position by 16 gives the lane.
            // For ab"c the quote sits in lane 2, its mark is bit 47, and 47 / 16 = 2.
            k += static_cast<std::size_t>(std::countr_zero(special)) / 16;
            const char16_t c = p[k];
            if (c == u'"' || c == u'\\' || c == 0)
                return k;
            // The scan resumes one past the control character, so the next word of four may start
            // at any offset.
            control = true;  // a control character: part of the run
            ++k;
        }
    }
    // Handles the last one to three code units that do not fill a word, under the same rules as
    // above.
    for (; k < n; ++k) {
        const char16_t c = p[k];
        if (c == u'"' || c == u'\\' || c == 0)
            return k;
        if (c < 0x20)
            control = true;
    }
    // Returning n means that no stop character was found, so the caller must compare the result
    // with n before it looks at p[k].
    return k;
}

// Counts one level of getNextObject / getNextArray for as long as it runs.
class TreeDepth {
  public:
    // The limit is tested before the count goes up. A constructor that throws has no destructor
    // run for it, so a refused level leaves the count as it was.
    explicit TreeDepth(int32_t& depth) : depth_(depth) {
        if (depth_ >= kZYRJsonMaxNestingDepth)
            fail(kZYRJsonNestingTooDeep);
        ++depth_;
    }
    ~TreeDepth() { --depth_; }
    TreeDepth(const TreeDepth&) = delete;
    TreeDepth& operator=(const TreeDepth&) = delete;

  private:
    // A reference to the parser's own counter, so nested objects and arrays add up to one depth.
    int32_t& depth_;
};

}  // namespace

// --- Set-up and fields ---------------------------------------------------------------------------------------------

// User-provided, so that making a parser does not zero its block first.
ZYRJsonStreamParser::ZYRJsonStreamParser() {}

// The parser comes back already standing on its first event, so a caller looks at the state before
// it calls nextState(). Errors at the very start of the text are therefore thrown from here.
std::shared_ptr<ZYRJsonStreamParser> ZYRJsonStreamParser::parserFromInputStream(
    std::shared_ptr<ZYRJsonInputStream> stream) {
    if (!stream)
        fail(u"attempt to parse null stream");
    auto parser = std::make_shared<ZYRJsonStreamParser>();
    parser->stream_ = std::move(stream);
    parser->maxStringSize_ = kDefaultMaxStringSize;
    parser->nextState();
    return parser;
}

// No token and an empty token differ: kEnd gives nullopt, while the string "" gives an empty text.
std::optional<std::u16string> ZYRJsonStreamParser::token() const {
    if (!hasToken_)
        return std::nullopt;
    return tokenText();
}

// Replaces the text that the getters convert but leaves the state alone, so they still check
// against the last event. An outside token is given up first; otherwise it would go on hiding
// token_.
void ZYRJsonStreamParser::setToken(std::optional<std::u16string> token) {
    useTokenStorage();
    hasToken_ = token.has_value();
    token_ = token ? std::move(*token) : std::u16string();
}

// Whatever is left of the old block is dropped, and the next read fills it from the new stream.
// State, open containers and a string in progress stay as they are, and no event is read here.
void ZYRJsonStreamParser::setStream(std::shared_ptr<ZYRJsonInputStream> stream) {
    stream_ = std::move(stream);
    position_ = 0;
    filled_ = 0;
}

// Overwrites the block from its start, which destroys a token that points into it; code that reads
// on in the middle of a token copies it to token_ first. Both indexes are cleared before reading,
// so after a failure the block counts as empty.
bool ZYRJsonStreamParser::refill() {
    position_ = 0;
    filled_ = 0;
    if (!stream_)
        return false;
    const int32_t n = stream_->readBlock(block_.data(), static_cast<int32_t>(kBlockSize));
    if (n <= 0)
        return false;
    // Keeps filled_ within the block even if the stream reports a larger count.
    filled_ = std::min(static_cast<std::size_t>(n), kBlockSize);
    return true;
}

// --- Events --------------------------------------------------------------------------------------------------------

int32_t ZYRJsonStreamParser::closeContainer(int32_t newState, char16_t close) {
    // With nothing open, as for a lone ], this fails before the token or the state changes.
    if (nestedStates_.empty()) {
        std::u16string message = u"Unexpected character in JSON stream - '";
        message += close;
        message += u"'";
        fail(std::move(message));
    }
    nestedStates_.pop_back();
    setOutsideToken(structuralText(close), 1);
    hasToken_ = true;
    // Leaving kNumber matters when the bracket came with a number: lastChar_ still holds it, and
    // the changed state keeps nextState() from delivering it a second time.
    setState(newState);
    return newState;
}

// The caller has taken the first letter. Going through next() lets a word run across two blocks,
// which is harmless because its token comes from a constant and not from the block.
void ZYRJsonStreamParser::expectWord(std::u16string_view rest) {
    for (char16_t c : rest) {
        if (next() != c)
            fail(u"corrupt boolean in JSON stream");
    }
}

// Returns the new state. Colons and commas give no event: they are checked against the current
// state and the loop goes on. For {"a":1} the calls yield kStartObject, kFieldName, kNumber and
// kEndObject, the last without reading, since the number has already consumed the brace.
int32_t ZYRJsonStreamParser::nextState() {
    // A "}" or "]" that ended a number was consumed with it and is delivered now.
    if (state() == kNumber && (lastChar_ == u'}' || lastChar_ == u']'))
        return lastChar_ == u'}' ? closeContainer(kEndObject, u'}') : closeContainer(kEndArray, u']');

    for (;;) {
        char16_t x = next();
        if (x == 0 && withinString_)
            failEndInString();
        if (withinString_) {
            // The string that the last part left open goes on, or ends right here.
            if (x == u'"' && nbs_ % 2 == 0) {
                // An empty last part is a normal result. With a part size of 4, "abcd" gives
                // kFirstPart with abcd, and the quote found here then gives kLastPart with no
                // text.
                withinString_ = false;
                nbs_ = 0;
                useTokenStorage();
                token_.clear();
                hasToken_ = true;
                setState(kLastPart);
                return kLastPart;
            }
            // x has been taken from the stream already, so it is handed over to become the first
            // code unit of the new part.
            return readString(x, true);
        }
        while (x == u' ')
            x = next();
        if (x == 0) {
            // The end is an ordinary event even while containers are open; the methods that read
            // whole containers turn it into an error.
            setState(kEnd);
            useTokenStorage();
            token_.clear();
            hasToken_ = false;
            return kEnd;
        }
        switch (x) {
            case u'"':
                return readString(0, false);
            case u'[':
                nestedStates_.push_back(kStartArray);
                setOutsideToken(structuralText(x), 1);
                hasToken_ = true;
                lastChar_ = x;
                setState(kStartArray);
                return kStartArray;
            case u'{':
                nestedStates_.push_back(kStartObject);
                setOutsideToken(structuralText(x), 1);
                hasToken_ = true;
                lastChar_ = x;
                setState(kStartObject);
                return kStartObject;
            case u']':
            case u'}': {
                const int32_t closed = closeContainer(x == u']' ? kEndArray : kEndObject, x);
                lastChar_ = x;
                return closed;
            }
            case u':':
                setOutsideToken(structuralText(x), 1);
                hasToken_ = true;
                // The state stays kFieldName across the colon, and readString() depends on that to
                // tell a member's string value from a name.
                if (state() != kFieldName)
                    fail(u"Unexpected character in JSON stream - ':'");
                continue;
            case u',': {
                setOutsideToken(structuralText(x), 1);
                hasToken_ = true;
                const int32_t current = state();
                // Refuses a comma straight after an opening bracket or a name, as in [, or {"a",
                // and leaves the state unchanged for the others.
                if (current == kStartArray || current == kStartObject || (inObject() && current == kFieldName))
                    fail(u"Unexpected character in JSON stream - ','");
                continue;
            }
            case u't':
                expectWord(u"rue");
                setOutsideToken(kTrueWord.data(), kTrueWord.size());
                hasToken_ = true;
                setState(kBoolean);
                return kBoolean;
            case u'f':
                expectWord(u"alse");
                setOutsideToken(kFalseWord.data(), kFalseWord.size());
                hasToken_ = true;
                setState(kBoolean);
                return kBoolean;
            case u'n':
                expectWord(u"ull");
                setOutsideToken(kNullWord.data(), kNullWord.size());
                hasToken_ = true;
                setState(kNull);
                return kNull;
            default:
                // Every character not handled above ends up here, and readNumber() rejects those
                // that cannot be part of a number.
                return readNumber(x);
        }
    }
}

// Gathers the literal by character class alone; its form is a matter for whoever converts the
// token.
int32_t ZYRJsonStreamParser::readNumber(char16_t first) {
    if (!isNumberChar(first))
        fail(u"unexpected character in JSON stream, expected number");
    // first was the last code unit taken from the block: the literal starts there. One that ends inside the block
    // is the token where it stands; one that runs on into the next block is copied.
    const char16_t* start = block_.data() + position_ - 1;
    const char16_t* end = block_.data() + filled_;
    const char16_t* p = start + 1;
    while (p < end && isNumberChar(*p))
        ++p;
    char16_t x = 0;
    if (p < end) {
        // The text stays in the block and remains valid until a later read refills it.
        setOutsideToken(start, static_cast<std::size_t>(p - start));
        x = *p;
        // Steps past the terminator as well. With [12] at the start of the block, the literal
        // starts at index 1, p stops at 3 on the bracket, and position_ becomes 4.
        position_ = static_cast<std::size_t>(p - block_.data()) + 1;
    } else {
        // The literal touches the end of the filled part, so it may continue. next() can refill
        // the block, so the piece read so far has to be copied before that call.
        useTokenStorage();
        token_.assign(start, end);
        position_ = filled_;
        // At the end of the stream x is 0, which is no number character, so a number may be the
        // last thing in the input.
        x = next();
        while (isNumberChar(x)) {
            token_ += x;
            x = next();
        }
    }
    hasToken_ = true;
    lastChar_ = x;  // consumed: a close here is delivered by the next call, anything else is dropped
    setState(kNumber);
    return kNumber;
}

// Reads a whole string or one part of it, leaving the escapes undecoded. A fresh call starts right
// after the opening quote; a resumed one gets in kept the code unit that nextState() took. If
// withinString_ is still set at the end, more of the string follows.
int32_t ZYRJsonStreamParser::readString(char16_t kept, bool resuming) {
    if (!withinString_) {
        nbs_ = 0;
        withinString_ = true;
    }
    useTokenStorage();
    tokenPlain_ = false;
    token_.clear();
    char16_t x = 0;
    // Zero or a negative size means no limit, and max is then 0 in the tests below.
    const std::size_t max = maxStringSize_ > 0 ? static_cast<std::size_t>(maxStringSize_) : 0;
    bool full = false;  // the part reached its size
    if (resuming) {
        token_ += kept;
        // nbs_ counts the backslashes directly before the read position; an odd count means that
        // the next code unit is escaped. A part never ends inside an escape, so a kept backslash
        // opens a new one.
        nbs_ = kept == u'\\' ? 1 : 0;
        x = kept;
    } else {
        // The common string: closed inside the block and within the part size, with no escape. The token is the
        // text where it stands.
        if (position_ == filled_ && !refill())
            failEndInString();
        const char16_t* p = block_.data() + position_;
        std::size_t available = filled_ - position_;
        if (max > 0)
            available = std::min(available, max);
        bool control = false;
        const std::size_t k = plainRun(p, available, control);
        // k equals available when the run met no stop character, and p[k] could then lie beyond
        // the filled block, so the bound is tested first.
        if (k < available && p[k] == u'"') {
            setOutsideToken(p, k);
            // Lets tokenNeedsDecoding() answer without a scan. A control character leaves the flag
            // off, so that the text is examined there.
            tokenPlain_ = !control;
            position_ += k + 1;
            withinString_ = false;
            x = u'"';
        } else if (k > 0) {
            // The run goes into the token and the loop below takes the string on from its end.
            token_.assign(p, k);
            position_ += k;
            x = p[k - 1];
            full = max > 0 && k >= max;
        }
    }
    while (withinString_ && !full) {
        // After an odd count the next code unit belongs to an escape and must go through the cases
        // below, even if it is a quote.
        if (nbs_ % 2 == 0) {
            // A run of ordinary characters is copied from the block in one go, up to the part's limit.
            if (position_ == filled_ && !refill())
                failEndInString();
            std::size_t available = filled_ - position_;
            if (max > 0)
                available = std::min(available, token_.size() < max ? max - token_.size() : std::size_t{1});
            // Runs between escapes are short: scanned one code unit at a time.
            const char16_t* p = block_.data() + position_;
            std::size_t k = 0;
            while (k < available && p[k] != u'\\' && p[k] != u'"' && p[k] != 0)
                ++k;
            if (k > 0) {
                token_.append(p, k);
                position_ += k;
                x = p[k - 1];
                nbs_ = 0;
                if (max > 0 && token_.size() >= max)
                    break;  // the part is full; the string goes on
                continue;
            }
        }
        // Either a stop character or the code unit after a backslash comes next.
        x = next();
        if (x == 0)
            failEndInString();
        if (x == u'u' && nbs_ % 2 == 1) {
            // The four digits of a unicode escape stay with it.
            token_ += x;
            // There is no size test in this branch, so the part cannot end between the digits.
            // next() also carries the escape over a block boundary.
            for (int digit = 0; digit < 4; ++digit) {
                x = next();
                if (x == 0)
                    failEndInString();
                token_ += x;
            }
            nbs_ = 0;
        } else if (x == u'\\') {
            // No size test here either: the part must go on until the escape is complete.
            token_ += x;
            ++nbs_;
        } else if (x == u'"') {
            // In a\"b one backslash precedes the quote, which is kept as text; in a\\" there are
            // two, which escape each other, and the quote closes the string.
            if (nbs_ % 2 == 1) {
                token_ += x;
            } else {
                withinString_ = false;
            }
            nbs_ = 0;
        } else {
            token_ += x;
            nbs_ = 0;
            // An escaped character such as the n of \n arrives here. Its escape is now complete,
            // so the part may end.
            if (max > 0 && token_.size() >= max)
                break;
        }
    }
    hasToken_ = true;
    // This is still the state from before the string. In {"a":"b","c":1} it is kStartObject at a,
    // which makes a name, kFieldName at b, which makes a value, and kString at c, which makes a
    // name again.
    const int32_t previous = state();
    const bool inParts = previous == kFirstPart || previous == kNextPart;
    int32_t result;
    if (withinString_) {
        result = inParts ? kNextPart : kFirstPart;
    } else if (inParts) {
        result = kLastPart;
    } else if (previous == kFieldName) {
        result = kString;
    } else {
        result = inObject() ? kFieldName : kString;
    }
    lastChar_ = x;
    setState(result);
    return result;
}

// Base64 decodes in groups of four characters, while a part can end anywhere. Missing characters
// are therefore taken from the following text: with a part size of 6, QUJDREVG first gives QUJDRE,
// and V and G are added to make eight. A second call finds the length right and adds nothing.
void ZYRJsonStreamParser::padBinaryToken() {
    if (outside_ != nullptr) {
        // The copy comes before the switch to token_, because tokenView() must still see the
        // outside text, and before any refill, which would overwrite it.
        token_.assign(tokenView());
        useTokenStorage();
    }
    while (token_.size() % 4 != 0) {
        if (position_ == filled_ && !refill())
            failEndInString();
        const char16_t c = block_[position_];
        // The closing quote, an escape or the end belong to nextState(): padding never takes them.
        if (c == u'"' || c == u'\\' || c == 0)
            break;
        ++position_;
        token_ += c;
        lastChar_ = c;
    }
}

// --- Getters -------------------------------------------------------------------------------------------------------

void ZYRJsonStreamParser::requireState(const char* getter, std::initializer_list<int32_t> states) const {
    const int32_t current = state();
    if (std::find(states.begin(), states.end(), current) != states.end())
        return;
    // Getter names are plain ASCII, so widening each char gives the right UTF-16 text.
    std::u16string message(getter, getter + std::char_traits<char>::length(getter));
    message += u" called in invalid JSON state";
    fail(std::move(message));
}

// True stands for a JSON null, for which the caller returns its empty result. False means that the
// state is one of those listed; any other state throws.
bool ZYRJsonStreamParser::nullOrState(const char* getter, std::initializer_list<int32_t> states) const {
    if (state() == kNull)
        return true;
    requireState(getter, states);
    return false;
}

std::u16string ZYRJsonStreamParser::getFieldName() const {
    requireState("getFieldName", {kFieldName});
    return parseString(tokenView());
}

std::u16string ZYRJsonStreamParser::getStringValue() const {
    // A part is accepted like a whole string and can be decoded by itself, since no escape is
    // split between two parts.
    requireState("getStringValue", {kString, kFirstPart, kNextPart, kLastPart});
    return parseString(tokenView());
}

std::optional<std::u16string> ZYRJsonStreamParser::getNullableStringValue() const {
    if (nullOrState("getNullableStringValue", {kString, kFirstPart, kNextPart, kLastPart}))
        return std::nullopt;
    return parseString(tokenView());
}

bool ZYRJsonStreamParser::getBooleanValue() const {
    requireState("getBooleanValue", {kBoolean});
    return ZYRBooleanUtil::getBoolean_s(tokenText());
}

std::shared_ptr<platform::NumberBox> ZYRJsonStreamParser::getNullableBooleanValue() const {
    if (nullOrState("getNullableBooleanValue", {kBoolean}))
        return nullptr;
    return ZYRBooleanUtil::getNullableBoolean(ZYRBooleanUtil::getBoolean_s(tokenText()));
}

std::shared_ptr<ZYRJsonNumber> ZYRJsonStreamParser::getNumberValue() const {
    requireState("getNumberValue", {kNumber});
    return std::make_shared<ZYRJsonNumber>(tokenText());
}

// The fixed-size numbers convert the literal exactly as the value model's getters do.
#define ZYR_STREAM_NUMBER_GETTERS(Type, CType)                                                   \
    CType ZYRJsonStreamParser::get##Type##Value() const {                                        \
        requireState("get" #Type "Value", {kNumber});                                            \
        return ZYRNumberUtil::get##Type##_s(tokenText());                                             \
    }                                                                                            \
    std::shared_ptr<platform::NumberBox> ZYRJsonStreamParser::getNullable##Type##Value() const { \
        if (nullOrState("getNullable" #Type "Value", {kNumber}))                                 \
            return nullptr;                                                                      \
        return ZYRNumberUtil::getNullable##Type(ZYRNumberUtil::get##Type##_s(tokenText()));           \
    }
// Each use defines a pair, here getByteValue() and getNullableByteValue(), and the name built from
// Type also goes into the error message.
ZYR_STREAM_NUMBER_GETTERS(Byte, int8_t)
ZYR_STREAM_NUMBER_GETTERS(Short, int16_t)
ZYR_STREAM_NUMBER_GETTERS(Int, int32_t)
ZYR_STREAM_NUMBER_GETTERS(Long, int64_t)
#undef ZYR_STREAM_NUMBER_GETTERS

float ZYRJsonStreamParser::getFloatValue() const {
    requireState("getFloatValue", {kNumber});
    return ZYRNumberUtil::getFloat_s(tokenText());
}

std::shared_ptr<platform::NumberBox> ZYRJsonStreamParser::getNullableFloatValue() const {
    if (nullOrState("getNullableFloatValue", {kNumber}))
        return nullptr;
    // The boxing helpers for float and double end in _d, a name the macro above would not form, so
    // these getters are written out.
    return ZYRNumberUtil::getNullableFloat_d(ZYRNumberUtil::getFloat_s(tokenText()));
}

double ZYRJsonStreamParser::getDoubleValue() const {
    requireState("getDoubleValue", {kNumber});
    return ZYRNumberUtil::getDouble_s(tokenText());
}

std::shared_ptr<platform::NumberBox> ZYRJsonStreamParser::getNullableDoubleValue() const {
    if (nullOrState("getNullableDoubleValue", {kNumber}))
        return nullptr;
    return ZYRNumberUtil::getNullableDouble_d(ZYRNumberUtil::getDouble_s(tokenText()));
}

platform::Decimal ZYRJsonStreamParser::getIntegerValue() const {
    requireState("getIntegerValue", {kNumber});
    // A temporary ZYRJsonNumber carries the literal to the value model's conversion, so both ways
    // of reading a number follow one set of rules.
    return ZYRJsonValue::getInteger(std::make_shared<ZYRJsonNumber>(tokenText()));
}

platform::Decimal ZYRJsonStreamParser::getDecimalValue() const {
    requireState("getDecimalValue", {kNumber});
    return ZYRJsonValue::getDecimal(std::make_shared<ZYRJsonNumber>(tokenText()));
}

std::optional<platform::Decimal> ZYRJsonStreamParser::getNullableIntegerValue() const {
    if (nullOrState("getNullableIntegerValue", {kNumber}))
        return std::nullopt;
    return ZYRJsonValue::getNullableInteger(std::make_shared<ZYRJsonNumber>(tokenText()));
}

std::optional<platform::Decimal> ZYRJsonStreamParser::getNullableDecimalValue() const {
    if (nullOrState("getNullableDecimalValue", {kNumber}))
        return std::nullopt;
    return ZYRJsonValue::getNullableDecimal(std::make_shared<ZYRJsonNumber>(tokenText()));
}

char16_t ZYRJsonStreamParser::getCharValue() const {
    requireState("getCharValue", {kString});
    return ZYRStringUtil::getChar_s(parseString(tokenView()));
}

std::optional<std::u16string> ZYRJsonStreamParser::getNullableCharValue() const {
    if (nullOrState("getNullableCharValue", {kString}))
        return std::nullopt;
    return ZYRStringUtil::getNullableChar_s(parseString(tokenView()));
}

// Dates, times and date-times read the raw token as the value model reads a string member.
#define ZYR_STREAM_DATE_GETTERS(Type)                                                     \
    platform::Date ZYRJsonStreamParser::get##Type##Value() const {                        \
        requireState("get" #Type "Value", {kString});                                     \
        return ZYRJsonValue::get##Type(std::make_shared<ZYRJsonString>(tokenText()));          \
    }                                                                                     \
    std::optional<platform::Date> ZYRJsonStreamParser::getNullable##Type##Value() const { \
        if (nullOrState("getNullable" #Type "Value", {kString}))                          \
            return std::nullopt;                                                          \
        return ZYRJsonValue::getNullable##Type(std::make_shared<ZYRJsonString>(tokenText()));  \
    }
// A string delivered in parts is refused by these getters, which take kString and, in the nullable
// form, kNull.
ZYR_STREAM_DATE_GETTERS(Date)
ZYR_STREAM_DATE_GETTERS(Time)
ZYR_STREAM_DATE_GETTERS(DateTime)
#undef ZYR_STREAM_DATE_GETTERS

std::vector<uint8_t> ZYRJsonStreamParser::getBinaryValue() {
    // Not const, because completing a part to a multiple of four reads on in the stream and
    // lengthens the token. A whole string or a last part has nothing after it to take and is
    // decoded as it stands.
    requireState("getBinaryValue", {kString, kFirstPart, kNextPart, kLastPart});
    if (state() == kFirstPart || state() == kNextPart)
        padBinaryToken();
    return ZYRBase64Encoding::decode(tokenText());
}

std::optional<std::vector<uint8_t>> ZYRJsonStreamParser::getNullableBinaryValue() {
    if (nullOrState("getNullableBinaryValue", {kString, kFirstPart, kNextPart, kLastPart}))
        return std::nullopt;
    if (state() == kFirstPart || state() == kNextPart)
        padBinaryToken();
    return ZYRBase64Encoding::decode(tokenText());
}

// --- Whole containers ----------------------------------------------------------------------------------------------

std::u16string ZYRJsonStreamParser::joinedString() {
    // Expects the state kFirstPart. Parts are decoded one by one and then joined; if the stream
    // ends first, nextState() throws, so the loop cannot run on.
    std::u16string text = getStringValue();
    while (state() != kLastPart) {
        nextState();
        text += getStringValue();
    }
    return text;
}

bool ZYRJsonStreamParser::tokenNeedsDecoding() const {
    if (tokenPlain_)
        return false;
    for (char16_t c : tokenView()) {
        if (c == u'\\' || json_decoding::isStringControl(c, false))
            return true;  // escapes to decode, or a character the decoding refuses
    }
    return false;
}

ZYRJsonText ZYRJsonStreamParser::stringTokenText() {
    if (tokenNeedsDecoding()) {
        // A scratch buffer kept between calls, so its capacity is reused; the arena gets its own
        // copy of the result.
        decoded_.clear();
        json_decoding::decodeStringInto(tokenView(), decoded_, false);
        return ZYRJsonText::copyOf(arena_, decoded_);
    }
    // Copied, not taken, so that token_ keeps its capacity for the next token.
    return ZYRJsonText::copyOf(arena_, tokenView());
}

// Turns an event into a value and returns false, with item untouched, for events that carry none.
// For a nested container the state is already its start, so the call below reads on from there and
// consumes its end event too.
bool ZYRJsonStreamParser::itemFor(int32_t event, platform::ObjectPtr& item) {
    switch (event) {
        case kStartArray:
            item = getNextArray();
            return true;
        case kStartObject:
            item = getNextObject();
            return true;
        case kString:
            item = arena_.make<ZYRJsonString>(stringTokenText());
            return true;
        case kBoolean:  // the token is exactly "true" or "false"
            item = arena_.make<ZYRJsonBoolean>(tokenView() == kTrueWord);
            return true;
        case kNumber:
            item = arena_.make<ZYRJsonNumber>(ZYRJsonText::copyOf(arena_, tokenView()));
            return true;
        case kNull:
            // A null pointer together with true: the caller still stores it, so [null] puts one
            // element on the stack.
            item = nullptr;
            return true;
        case kFirstPart:
            // The string was longer than the part size; joining the parts gives the tree the full
            // text.
            item = arena_.make<ZYRJsonString>(joinedString());
            return true;
        default:
            return false;
    }
}

// The current event is looked at first, so nothing is read when the parser already stands on the
// start. Otherwise events are passed over: on [1,{"a":2}] getNextObject() skips to the inner
// object.
void ZYRJsonStreamParser::seekStart(int32_t start, std::u16string_view missing) {
    while (state() != start && state() != kEnd)
        nextState();
    if (state() == kEnd)
        fail(std::u16string(missing));
}

std::shared_ptr<ZYRJsonObject> ZYRJsonStreamParser::getNextObject() {
    seekStart(kStartObject, u"end of stream reached, no JSON object found");
    TreeDepth depth(treeDepth_);
    if (memberStack_.capacity() == 0)
        memberStack_.reserve(kFirstStackCapacity);
    // This object's members go on top of the stack; nested containers push theirs above and take them off again.
    const std::size_t base = memberStack_.size();
    // For {"a":1,"b":{"c":2}} the outer base is 0 and a is pushed; the inner object starts at base
    // 1, pushes c and removes it again, and b then takes index 1.
    for (;;) {
        const int32_t event = nextState();
        if (event == kEndObject)
            break;
        if (event == kEnd)
            fail(u"end of stream reached inside a JSON object");
        if (event != kFieldName)
            continue;
        // Made before the next nextState(), which replaces the token that the name is read from.
        ZYRJsonText name = stringTokenText();  // the event is kFieldName: getFieldName(), made in the arena
        platform::ObjectPtr value;
        const int32_t valueEvent = nextState();
        if (valueEvent == kEnd)
            fail(u"end of stream reached inside a JSON object");
        if (!itemFor(valueEvent, value))
            continue;
        // Pushed once the value is complete: a nested object has cleared its own members by then,
        // so this object's members lie side by side from base upwards.
        memberStack_.emplace_back(std::move(name), std::move(value));
    }
    auto object = json_tree::makeObject(arena_, std::span(memberStack_).subspan(base));  // the last of a name wins
    // Gives the stack back to the enclosing object as it was. The capacity stays for later
    // containers.
    memberStack_.resize(base);
    return object;
}

std::shared_ptr<ZYRJsonArray> ZYRJsonStreamParser::getNextArray() {
    seekStart(kStartArray, u"end of stream reached, no JSON array found");
    TreeDepth depth(treeDepth_);
    if (elementStack_.capacity() == 0)
        elementStack_.reserve(kFirstStackCapacity);
    // Arrays have a stack of their own, with the same discipline. For [[1],2] both bases are 0:
    // the inner array pushes 1 and removes it, then the outer one pushes the inner array and 2.
    const std::size_t base = elementStack_.size();
    for (;;) {
        const int32_t event = nextState();
        if (event == kEndArray)
            break;
        if (event == kEnd)
            fail(u"end of stream reached inside a JSON array");
        platform::ObjectPtr element;
        if (!itemFor(event, element))
            continue;
        elementStack_.push_back(std::move(element));
    }
    auto array = json_tree::makeArray(arena_, std::span(elementStack_).subspan(base));
    elementStack_.resize(base);
    return array;
}

// Iterative, with the end state each open container waits for, so that skipping never recurses.
void ZYRJsonStreamParser::skip(int32_t endState) {
    // The container's own start event must have been read already. For {"a":[1]} the list holds
    // kEndObject, gains kEndArray at the bracket, loses it at its end and is empty after the
    // brace.
    std::vector<int32_t> waitingFor{endState};
    while (!waitingFor.empty()) {
        const int32_t event = nextState();
        if (event == waitingFor.back()) {
            waitingFor.pop_back();
        } else if (event == kEnd) {
            // The message names the innermost container still open, which may differ from the one
            // being skipped.
            fail(waitingFor.back() == kEndObject ? u"end of stream reached inside a JSON object"
                                                 : u"end of stream reached inside a JSON array");
        } else if (event == kStartObject) {
            waitingFor.push_back(kEndObject);
        } else if (event == kStartArray) {
            waitingFor.push_back(kEndArray);
        }
    }
}

void ZYRJsonStreamParser::skipObject() {
    skip(kEndObject);
}

void ZYRJsonStreamParser::skipArray() {
    skip(kEndArray);
}

// --- Class operations ----------------------------------------------------------------------------------------------

std::u16string ZYRJsonStreamParser::parseString(std::u16string_view raw) {
    std::u16string out;
    // Decoding does not lengthen the text, since an escape of two or six code units becomes one,
    // so this reservation is enough.
    out.reserve(raw.size());
    json_decoding::decodeStringInto(raw, out, false);
    return out;
}

int32_t ZYRJsonStreamParser::parseHex1(char16_t c) {
    return json_decoding::hexDigit(c);
}

// The first digit is the most significant: 0, 0, 4, 1 gives 4 << 4 | 1 = 0x41, the letter A.
char16_t ZYRJsonStreamParser::parseHex4(char16_t a, char16_t b, char16_t c, char16_t d) {
    return static_cast<char16_t>((parseHex1(a) << 12) | (parseHex1(b) << 8) | (parseHex1(c) << 4) | parseHex1(d));
}

std::shared_ptr<ZYRJsonNumber> ZYRJsonStreamParser::parseNumber(std::u16string literal) {
    return std::make_shared<ZYRJsonNumber>(std::move(literal));
}

// Returns the exception for the caller to throw, with the same code 0 that fail() uses.
ZYRJsonException ZYRJsonStreamParser::jsonExceptionWithMessage(std::u16string message) {
    return ZYRJsonException(0, std::move(message));
}

}  // namespace objectlayer
