/*
 * Checks the streaming JSON parser against literal texts: the sequence of states and tokens it
 * reports, its error messages, its typed getters, and the trees it builds from the same input.
 * Most tests build a parser over a text through parserOver(), which leaves it standing on the
 * first event, and then step it with nextState() or have it read a whole container. Helpers turn a
 * run into something comparable: events() and states() drain a parser into a vector, errorOf() and
 * drainError() reduce a failure to its message. TestStream and the UTF-8 stream feed the same text
 * in differently sized blocks, so that results can be compared across block ends. The numeric
 * states are written out as the tests expect them, with 0 as the end of input.
 */
#include "objectlayer/json/ZYRJsonStreamParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonLimits.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using platform::u8;

// The parser returned has already read its first token: over u"[1]" state() is 1 before any call
// of nextState(). A bad first token therefore throws from here.
std::shared_ptr<ZYRJsonStreamParser> parserOver(std::u16string text) {
    return ZYRJsonStreamParser::parserFromInputStream(ZYRJsonStringInputStream::streamWithString(std::move(text)));
}

// A stream over a text. With chunk 0 it supplies only read(), one code unit per call, as a minimal implementation
// does (the parser then reads through the default readBlock()); otherwise each of its blocks holds at most chunk
// code units, so that tokens straddle the parser's block ends.
class TestStream final : public ZYRJsonInputStream {
  public:
    TestStream(std::u16string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}
    // Gives 0 once the text is used up, which the parser takes as the end of input; read() and
    // readBlock() advance the same position.
    char16_t read() override { return at_ < text_.size() ? text_[at_++] : 0; }
    int32_t readBlock(char16_t* buffer, int32_t capacity) override {
        // The base class version fills the buffer through read(), so chunk 0 exercises that path
        // instead of the copy below.
        if (chunk_ == 0)
            return ZYRJsonInputStream::readBlock(buffer, capacity);
        // The smallest of three bounds wins: with capacity 1024, chunk 3 and 2 units left, n is 2.
        // At the end of the text n is 0, which tells the caller that the input is over.
        const std::size_t n = std::min({static_cast<std::size_t>(capacity), chunk_, text_.size() - at_});
        std::copy_n(text_.data() + at_, n, buffer);
        at_ += n;
        return static_cast<int32_t>(n);
    }
    // The members from here to close() do nothing; they are there because the interface has them,
    // and a test that needs positioning must use one of the real streams.
    int64_t skip(int32_t) override { return 0; }
    void mark() override {}
    void reset() override {}
    bool markSupported() const override { return false; }
    void close() override {}
    std::u16string toString() const override { return u"test"; }

  private:
    std::u16string text_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

// One parser position, holding its own copy of the token so that it outlives the next step. An
// absent token and an empty one compare as different: the end of input has none, while the last
// part of a split string can be empty.
struct Event {
    int32_t state;
    std::optional<std::u16string> token;
    bool operator==(const Event&) const = default;
};

// Found by GoogleTest through the namespace of Event, so a failed comparison of event vectors
// prints lines such as 5:a instead of raw bytes.
void PrintTo(const Event& e, std::ostream* os) {
    *os << e.state << ":" << (e.token ? u8(*e.token) : "(absent)");
}

// Every event up to and including the end.
std::vector<Event> events(std::shared_ptr<ZYRJsonStreamParser> parser) {
    // The first event is recorded before any step, since the parser already stands on it. For an
    // empty text that is state 0, and the result has just this one element.
    std::vector<Event> out{{parser->state(), parser->token()}};
    // The size bound stops a parser that never reaches state 0 from hanging the test. A text with
    // more than 10000 events would be cut off here without a message, so larger inputs need a
    // higher bound.
    while (parser->state() != 0 && out.size() < 10000) {
        parser->nextState();
        out.push_back({parser->state(), parser->token()});
    }
    return out;
}

// For tests that care about the order of events and not about the token text.
std::vector<int32_t> states(std::u16string text) {
    std::vector<int32_t> out;
    for (const Event& e : events(parserOver(std::move(text))))
        out.push_back(e.state);
    return out;
}

// Runs f and returns the message of the ZYRJsonException it throws. The two bracketed texts stand
// for an exception without a message and for no exception, so either shows up as a plain mismatch.
// Exceptions of other types pass through and fail the test.
template <class F>
std::u16string errorOf(F f) {
    try {
        f();
    } catch (const ZYRJsonException& e) {
        // Checked for every error that passes through here, so each test using errorOf() also
        // asserts that parser errors carry code 0.
        EXPECT_EQ(e.errorCode(), 0);
        return e.message().value_or(u"(absent)");
    }
    return u"(no error)";
}

std::u16string drainError(std::u16string text) {
    // The parser is built inside the lambda because the first token may already be the bad one, as
    // with u"}". Moving the captured text out is fine since errorOf() calls f once.
    return errorOf([&] { events(parserOver(std::move(text))); });
}

TEST(ZYRJsonStreamParserTest, StateSequences) {
    // The colon yields no event of its own; the name is state 5 and the value follows directly as
    // state 8.
    EXPECT_EQ(events(parserOver(u"{\"a\":1}")),
              (std::vector<Event>{{3, u"{"}, {5, u"a"}, {8, u"1"}, {4, u"}"}, {0, std::nullopt}}));
    EXPECT_EQ(states(u"[1,2]"), (std::vector<int32_t>{1, 8, 8, 2, 0}));
    // Repeated and trailing commas are accepted and leave no trace in the events, so these two
    // texts read like u"[1,2]". A comma directly after the opening bracket is still an error, as
    // the check below them shows.
    EXPECT_EQ(states(u"[1,,2]"), (std::vector<int32_t>{1, 8, 8, 2, 0}));
    EXPECT_EQ(states(u"[1,2,]"), (std::vector<int32_t>{1, 8, 8, 2, 0}));
    EXPECT_EQ(drainError(u"[,1]"), u"Unexpected character in JSON stream - ','");
    // Strings: a value after a name is 6, the next string in the object a name again; in an array always 6.
    EXPECT_EQ(events(parserOver(u"{\"a\":\"b\",\"c\":[\"d\",\"e\"],\"f\":null,\"g\":true}")),
              (std::vector<Event>{{3, u"{"},
                                  {5, u"a"},
                                  {6, u"b"},
                                  {5, u"c"},
                                  {1, u"["},
                                  {6, u"d"},
                                  {6, u"e"},
                                  {2, u"]"},
                                  {5, u"f"},
                                  {9, u"null"},
                                  {5, u"g"},
                                  {7, u"true"},
                                  {4, u"}"},
                                  {0, std::nullopt}}));
    // Spaces separate tokens; a number ended by a space drops it; trailing spaces end the input.
    EXPECT_EQ(states(u" [ 1 , -2.5e3 ,\"x\" ]  "), (std::vector<int32_t>{1, 8, 8, 6, 2, 0}));
    // No step is needed to find the end: the parser is in state 0 as soon as it is built.
    EXPECT_EQ(states(u""), (std::vector<int32_t>{0}));
}

// The exact wording is compared, so changing a message in the parser means changing it here too.
TEST(ZYRJsonStreamParserTest, ErrorMessages) {
    struct Case {
        std::u16string text;
        std::u16string message;
    };
    // Some results are less obvious than the input suggests. A cut-off null reports a corrupt
    // boolean, and a tab, a newline or an apostrophe is reported as a missing number, because only
    // the space character separates tokens.
    const std::vector<Case> cases = {
        {u"[,1]", u"Unexpected character in JSON stream - ','"},
        {u"{,}", u"Unexpected character in JSON stream - ','"},
        {u"{\"a\",1}", u"Unexpected character in JSON stream - ','"},
        {u"[:1]", u"Unexpected character in JSON stream - ':'"},
        {u"{\"a\":true:1}", u"Unexpected character in JSON stream - ':'"},
        {u"tru", u"corrupt boolean in JSON stream"},
        {u"[fals]", u"corrupt boolean in JSON stream"},
        {u"nul", u"corrupt boolean in JSON stream"},
        {u"[1,\t2]", u"unexpected character in JSON stream, expected number"},
        {u"{\n}", u"unexpected character in JSON stream, expected number"},
        {u"'a'", u"unexpected character in JSON stream, expected number"},
        {u"[1]]", u"Unexpected character in JSON stream - ']'"},
        {u"}", u"Unexpected character in JSON stream - '}'"},
        {u"\"abc", u"end of stream reached inside a JSON string"},
        {u"[\"ab\\u00", u"end of stream reached inside a JSON string"},
        {u"[\"ab\\", u"end of stream reached inside a JSON string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drainError(c.text), c.message) << u8(c.text);
    // The null stream is refused by the factory itself, before anything is read.
    EXPECT_EQ(errorOf([] { ZYRJsonStreamParser::parserFromInputStream(nullptr); }), u"attempt to parse null stream");
}

// With the default limit a string longer than 1000 code units arrives as state 10 for the first
// part, 11 for those between and 12 for the last.
TEST(ZYRJsonStreamParserTest, LongStringsComeInParts) {
    std::u16string text(2500, u'x');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(u'a' + i % 26);  // plain letters, 'u' included
    const auto parts = events(parserOver(u"[\"" + text + u"\"]"));
    // Array start, three parts of 1000, 1000 and 500 units, array end and end of input make six
    // events.
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[1].state, 10);
    EXPECT_EQ(parts[2].state, 11);
    EXPECT_EQ(parts[3].state, 12);
    EXPECT_EQ(parts[1].token, text.substr(0, 1000));
    EXPECT_EQ(parts[2].token, text.substr(1000, 1000));
    EXPECT_EQ(parts[3].token, text.substr(2000, 500));
    EXPECT_EQ(parts[4].state, 2);

    // A string of exactly the limit is still split: the first part is full before the closing
    // quote is seen, so state 10 brings all 1000 units and state 12 an empty token. Callers must
    // go on to state 12 even when a part looks complete.
    const std::u16string exactly(1000, u'y');
    const auto whole = events(parserOver(u"[\"" + exactly + u"\"]"));
    ASSERT_EQ(whole.size(), 5u);
    EXPECT_EQ(whole[1], (Event{10, exactly}));
    EXPECT_EQ(whole[2], (Event{12, u""}));

    // Unlike the factory, setStream() leaves the first token unread, so the limit can be set
    // before the string is scanned. A limit of 0 turns splitting off, and all 2500 units come as
    // one token in state 6.
    auto unlimited = ZYRJsonStringInputStream::streamWithString(u"\"" + text + u"\"");
    auto parser = ZYRJsonStreamParser::getInstance();
    parser->setStream(unlimited);
    parser->setMaxStringSize(0);
    EXPECT_EQ(parser->nextState(), 6);
    EXPECT_EQ(parser->tokenView(), text);
}

// Splitting inside an escape would leave both halves undecodable, so a part's length may differ
// from the limit by a few units.
TEST(ZYRJsonStreamParserTest, EscapesNeverStraddleParts) {
    // An escape that would cross the 1000th character stays whole in the first part.
    for (const std::u16string escape : {u"\\\"", u"\\u00e9", u"\\\\", u"\\n"}) {
        for (std::size_t lead = 995; lead <= 1000; ++lead) {
            const std::u16string raw = std::u16string(lead, u'a') + escape + std::u16string(600, u'b');
            auto parser = parserOver(u"{\"k\":\"" + raw + u"\"}");
            ASSERT_EQ(parser->nextState(), 5);
            std::u16string joined;
            std::vector<std::u16string> rawParts;
            parser->nextState();
            for (;;) {
                ASSERT_TRUE(parser->state() >= 10 && parser->state() <= 12) << parser->state();
                // The raw text is copied out before the parser moves on, and both the raw and the
                // decoded form are collected from the same part.
                rawParts.emplace_back(parser->tokenView());
                joined += parser->getStringValue();  // each part decodes on its own
                if (parser->state() == 12)
                    break;
                parser->nextState();
            }
            const std::size_t cut = rawParts[0].size();
            EXPECT_TRUE(cut <= lead || cut >= lead + escape.size()) << u8(escape) << " " << lead << " cut " << cut;
            std::u16string concatenated;
            for (const auto& part : rawParts)
                concatenated += part;
            // The raw parts joined must give the source text exactly, so nothing is lost or
            // doubled at the cut; the next check does the same for the decoded values.
            EXPECT_EQ(concatenated, raw);
            EXPECT_EQ(joined, ZYRJsonStreamParser::parseString(raw));
            // After the last part the parser is back in the ordinary sequence, and the next event
            // is the object's close.
            EXPECT_EQ(parser->nextState(), 4);
        }
    }
}

// A name over the limit is reported as string parts, 1000 and then 200 units, and never as state
// 5. The colon is accepted only after a name, so the step that meets it fails.
TEST(ZYRJsonStreamParserTest, LongMemberNameMakesTheColonAnError) {
    auto parser = parserOver(u"{\"" + std::u16string(1200, u'n') + u"\":1}");
    EXPECT_EQ(parser->nextState(), 10);
    EXPECT_EQ(parser->nextState(), 12);
    EXPECT_EQ(errorOf([&] { parser->nextState(); }), u"Unexpected character in JSON stream - ':'");
}

// The message names the innermost container still open where the input stops, not the one the
// caller asked for: in the first text the object inside the array, in the skipObject() case the
// array inside the object.
TEST(ZYRJsonStreamParserTest, TruncatedInputEndsWithAnError) {
    EXPECT_EQ(errorOf([] { parserOver(u"{\"a\":[1,{\"b\":2")->getNextObject(); }),
              u"end of stream reached inside a JSON object");
    EXPECT_EQ(errorOf([] { parserOver(u"[[1,2")->getNextArray(); }), u"end of stream reached inside a JSON array");
    EXPECT_EQ(errorOf([] { parserOver(u"{\"a\":")->getNextObject(); }), u"end of stream reached inside a JSON object");
    // skipArray() and skipObject() start from the opening event the parser already stands on, so
    // no step comes before them.
    EXPECT_EQ(errorOf([] {
                  auto p = parserOver(u"[1,[2,{\"x\":3");
                  p->skipArray();
              }),
              u"end of stream reached inside a JSON object");
    EXPECT_EQ(errorOf([] {
                  auto p = parserOver(u"{\"a\":[1,2");
                  p->skipObject();
              }),
              u"end of stream reached inside a JSON array");
    // A long string cut short inside getNextObject.
    EXPECT_EQ(errorOf([] { parserOver(u"{\"a\":\"" + std::u16string(1500, u'z'))->getNextObject(); }),
              u"end of stream reached inside a JSON string");
    // When no container of the wanted kind turns up, the message says so. In the next check the
    // empty object is passed over on the way to the end, not taken as a wrong type.
    EXPECT_EQ(errorOf([] { parserOver(u"  ")->getNextObject(); }), u"end of stream reached, no JSON object found");
    EXPECT_EQ(errorOf([] { parserOver(u"{}")->getNextArray(); }), u"end of stream reached, no JSON array found");
}

TEST(ZYRJsonStreamParserTest, WholeObjectsAndArrays) {
    auto parser = parserOver(u"{\"a\":{\"b\":{\"k\":[1,null]}},\"d\":null,\"s\":\"x\\ty\",\"t\":false,\"long\":\"" +
                             std::u16string(2100, u'L') + u"\"}");
    // The value of 2100 units exceeds the default limit and reaches the parser in parts; the tree
    // must hold it as one string.
    auto object = parser->getNextObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->toString(),
              u"{\"a\":{\"b\":{\"k\":[1,null]}},\"d\":null,\"s\":\"x\\ty\",\"t\":false,\"long\":\"" +
                  std::u16string(2100, u'L') + u"\"}");
    // getNextObject() stops on the object's closing event and does not read beyond it, so a caller
    // can go on with whatever follows.
    EXPECT_EQ(parser->state(), 4);
    EXPECT_EQ(parser->nextState(), 0);

    // Events before the first array are passed over; a first element that is an object is kept.
    auto array = parserOver(u"\"skip\" 7 [{\"a\":1},[],\"s\",8]")->getNextArray();
    EXPECT_EQ(array->toString(), u"[{\"a\":1},[],\"s\",8]");
}

TEST(ZYRJsonStreamParserTest, TreesKeepEveryTokenWhetherDecodedOrTakenAsItIs) {
    // Plain tokens are taken over as they are, escaped ones decoded; numbers that end at a close, names with
    // escapes and the tokens that follow a taken one all come out right.
    auto parser = parserOver(u"{\"n\\u00e1me\":\"Mu\\u00f1oz\",\"plain\":\"abc\",\"num\":-1.5e3,\"in\":[7,\"q\\\"\",8]} [9]");
    auto object = parser->getNextObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getString(u"n\u00e1me"), u"Mu\u00f1oz");
    EXPECT_EQ(object->getString(u"plain"), u"abc");
    // Number literals are written back as they were read, -1.5e3 and not -1500, and the non-ASCII
    // letter comes out as an escape in the name as well as it went in.
    EXPECT_EQ(object->toString(), u"{\"n\\u00e1me\":\"Mu\\u00f1oz\",\"plain\":\"abc\",\"num\":-1.5e3,\"in\":[7,\"q\\\"\",8]}");
    // The parser's current token must still be right after the tree has taken over earlier ones,
    // and reading goes on from there to the second top-level value.
    EXPECT_EQ(parser->token(), u"}");
    EXPECT_EQ(parser->getNextArray()->toString(), u"[9]");
    // A raw control character is refused inside a tree as it is by getStringValue().
    EXPECT_EQ(errorOf([] { parserOver(u"{\"a\":\"x\x01y\"}")->getNextObject(); }), u"invalid string character");
    EXPECT_EQ(errorOf([] { parserOver(u"[\"x\x01y\"]")->getNextArray(); }), u"invalid string character");
}

// Skipping has to count nested brackets: the first closing bracket in the text belongs to the
// innermost array, and stopping there would leave the parser in the middle of the outer one.
TEST(ZYRJsonStreamParserTest, SkippingPassesOverNestedContainers) {
    auto parser = parserOver(u"[{\"a\":[1,{\"b\":[]}]},[[2]],3],\"after\"");
    ASSERT_EQ(parser->state(), 1);
    parser->skipArray();
    // The parser rests on the outer array's own closing event, so one step leads to the string
    // after the comma.
    EXPECT_EQ(parser->state(), 2);
    EXPECT_EQ(parser->nextState(), 6);
    EXPECT_EQ(parser->getStringValue(), u"after");
}

TEST(ZYRJsonStreamParserTest, DeepNestingIsBounded) {
    const std::u16string deep(100000, u'[');
    // Building a tree stops with the nesting error long before 100000 levels.
    EXPECT_EQ(errorOf([&] { parserOver(deep)->getNextArray(); }), kZYRJsonNestingTooDeep);
    // Skipping keeps no stack of its own calls: it ends at the end of the input with the end-of-stream error.
    EXPECT_EQ(errorOf([&] { parserOver(deep)->skipArray(); }), u"end of stream reached inside a JSON array");
    // The limit itself is allowed: exactly kZYRJsonMaxNestingDepth levels read and write back
    // unchanged.
    const std::u16string ok =
        std::u16string(kZYRJsonMaxNestingDepth, u'[') + std::u16string(kZYRJsonMaxNestingDepth, u']');
    EXPECT_EQ(parserOver(ok)->getNextArray()->toString(), ok);
}

// The scanner hands over 1-2 as a single number token in state 8; whether it is a number is
// decided only when a getter converts it. Code that only looks at the state must not take the
// literal as valid.
TEST(ZYRJsonStreamParserTest, DecimalGettersRefuseLiteralsThatAreNotNumbers) {
    auto parser = parserOver(u"[1-2]");
    ASSERT_EQ(parser->nextState(), 8);
    EXPECT_EQ(errorOf([&] { parser->getNullableDecimalValue(); }), u"expected decimal, found 1-2");
    EXPECT_EQ(errorOf([&] { parser->getNullableIntegerValue(); }), u"expected integer, found 1-2");
    EXPECT_EQ(errorOf([&] { parser->getDecimalValue(); }), u"expected decimal, found 1-2");
}

// Getters read the current token without moving on, which is why several can be asked about the
// same value. Each pair of nextState() calls below passes one member name and lands on its value.
TEST(ZYRJsonStreamParserTest, TypedGetters) {
    auto parser = parserOver(u"{\"i\":-12,\"s\":\"12\",\"b\":true,\"n\":null,\"c\":\"\",\"d\":\"2024-02-29\"}");
    EXPECT_TRUE(parser->inObject());
    parser->nextState();
    EXPECT_EQ(parser->getFieldName(), u"i");
    parser->nextState();
    EXPECT_EQ(parser->getIntValue(), -12);
    EXPECT_EQ(parser->getLongValue(), -12);
    EXPECT_EQ(parser->getByteValue(), -12);
    EXPECT_DOUBLE_EQ(parser->getDoubleValue(), -12.0);
    EXPECT_EQ(parser->getNumberValue()->value(), u"-12");
    EXPECT_EQ(parser->getNullableIntValue()->int32Value(), -12);
    EXPECT_EQ(parser->getDecimalValue(), platform::Decimal(-12));
    // A getter called in a state it doesn't accept throws and leaves the parser where it was, so
    // the test carries on with the next member.
    EXPECT_EQ(errorOf([&] { parser->getStringValue(); }), u"getStringValue called in invalid JSON state");

    parser->nextState();
    parser->nextState();
    EXPECT_EQ(parser->state(), 6);
    // A quoted number is a string: "12" is refused by getIntValue(), while getCharValue() takes
    // its first character.
    EXPECT_EQ(errorOf([&] { parser->getIntValue(); }), u"getIntValue called in invalid JSON state");
    EXPECT_EQ(parser->getStringValue(), u"12");
    EXPECT_EQ(parser->getCharValue(), u'1');

    parser->nextState();
    parser->nextState();
    EXPECT_TRUE(parser->getBooleanValue());
    EXPECT_TRUE(parser->getNullableBooleanValue()->boolValue());

    parser->nextState();
    parser->nextState();
    EXPECT_EQ(parser->state(), 9);
    // At a JSON null the nullable getters return a null pointer or an empty optional, whereas the
    // plain ones throw.
    EXPECT_EQ(parser->getNullableIntValue(), nullptr);
    EXPECT_FALSE(parser->getNullableStringValue().has_value());
    EXPECT_FALSE(parser->getNullableDateValue().has_value());
    EXPECT_EQ(errorOf([&] { parser->getIntValue(); }), u"getIntValue called in invalid JSON state");

    parser->nextState();
    parser->nextState();
    // An empty string has no first character: the plain getter gives a space for it, the nullable
    // one nothing.
    EXPECT_EQ(parser->getCharValue(), u' ');
    EXPECT_FALSE(parser->getNullableCharValue().has_value());

    parser->nextState();
    parser->nextState();
    EXPECT_EQ(ZYRJsonValue::getString(ZYRJsonValue::fromDate(parser->getDateValue())), u"2024-02-29");
    EXPECT_EQ(parser->nextState(), 4);
    EXPECT_FALSE(parser->inObject());
}

// Base64 carries three bytes in four characters, so a part decodes alone only if it holds whole
// groups of four. 1000 is a multiple of four; 999 and 1001 are not, and a cut at just that count
// would break a group.
TEST(ZYRJsonStreamParserTest, BinaryPartsDecodeOnTheirOwn) {
    std::vector<uint8_t> data(3000);
    // The factor 7 is odd, so the values run through all 256 bytes before repeating, and 3000
    // bytes divide by three, so the encoding needs no padding.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::u16string base64 = ZYRBase64Encoding::encode(data);
    for (int32_t partSize : {1000, 999, 1001}) {
        auto parser = ZYRJsonStreamParser::parserFromInputStream(
            ZYRJsonStringInputStream::streamWithString(u"[\"" + base64 + u"\",1]"));
        // Setting the limit after the factory is early enough here, as only the opening bracket
        // has been read; it would be too late for a string standing first in the text.
        parser->setMaxStringSize(partSize);
        std::vector<uint8_t> joined;
        parser->nextState();
        for (;;) {
            const auto part = parser->getBinaryValue();
            joined.insert(joined.end(), part.begin(), part.end());
            // State 12 ends a split string and state 6 is a string that came whole; the bytes of
            // either are already added when the loop stops.
            if (parser->state() == 12 || parser->state() == 6)
                break;
            parser->nextState();
        }
        EXPECT_EQ(joined, data) << partSize;
        EXPECT_EQ(parser->nextState(), 8);
    }
}

TEST(ZYRJsonStreamParserTest, StreamWithOnlyReadGivesTheSameEvents) {
    const std::u16string text = u"{\"a\":[1,2.5,\"x\\\"y\"],\"b\":{\"c\":null}}";
    auto chars = ZYRJsonStreamParser::parserFromInputStream(std::make_shared<TestStream>(text, 0));
    EXPECT_EQ(events(chars), events(parserOver(text)));
}

TEST(ZYRJsonStreamParserTest, TokensCutAtEveryPlaceGiveTheSameEventsAndTrees) {
    // Strings of 0 to 9 code units with a quote, a backslash, an escape or a raw control character at each place,
    // numbers, words and names short enough for parts: read in blocks of 1 to 11 code units (every token cut at
    // every place), in parts of 4 and whole, the events are those of the text read in one block, and the trees
    // hold the same values.
    std::u16string text = u"[";
    const std::u16string specials[] = {u"\\\"", u"\\\\", u"\\u00e9", u"\t", u"\u00e9"};
    // Builds 275 strings: for each length there are length + 1 places and five specials. The
    // special replaces one x, and at the place equal to the length nothing is replaced, which
    // gives the plain string, empty for length 0.
    for (std::size_t length = 0; length <= 9; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::u16string& special : specials) {
                std::u16string value(length, u'x');
                if (at < length)
                    value.replace(at, 1, special);
                text += u"\"" + value + u"\",";
            }
        }
        // Names run from k to kyy, three units at most, because with parts of 4 a longer name
        // would come as string parts and make its colon an error. The numbers grow from 1 to 10
        // digits.
        text += u"-12.5e3,true,false,null,{\"k" + std::u16string(length % 3, u'y') + u"\":" +
                std::u16string(length + 1, u'7') + u"},";
    }
    text += u"0]";
    for (int32_t partSize : {0, 4}) {
        auto whole = parserOver(text);
        whole->setMaxStringSize(partSize);
        // Events hold the raw tokens, so the strings with a tab pass here; it is decoding that
        // refuses them.
        const std::vector<Event> expected = events(whole);
        for (std::size_t chunk = 1; chunk <= 11; ++chunk) {
            auto parser = ZYRJsonStreamParser::parserFromInputStream(std::make_shared<TestStream>(text, chunk));
            parser->setMaxStringSize(partSize);
            EXPECT_EQ(events(parser), expected) << chunk << " " << partSize;
        }
    }
    // The raw tab is refused when a tree decodes it; without the tabs, every way of reading gives one tree.
    EXPECT_EQ(errorOf([&] { parserOver(text)->getNextArray(); }), u"invalid string character");
    std::u16string tabless = text;
    // Removes the tabs from the strings and touches nothing else, as the text uses them nowhere
    // between tokens.
    std::erase(tabless, u'\t');
    const std::u16string tree = parserOver(tabless)->getNextArray()->toString();
    // Length 5 with the quote at place 2. The next check is length 3 with the accented letter at
    // place 1, which the escaped and the raw form both write as the same escape.
    EXPECT_NE(tree.find(u"\"xx\\\"xx\""), std::u16string::npos);
    EXPECT_NE(tree.find(u"\"x\\u00e9x\""), std::u16string::npos);
    for (std::size_t chunk = 1; chunk <= 11; ++chunk) {
        auto parser = ZYRJsonStreamParser::parserFromInputStream(std::make_shared<TestStream>(tabless, chunk));
        EXPECT_EQ(parser->getNextArray()->toString(), tree) << chunk;
        // With parts of 4 the tree must join the pieces again, so it has to equal the one read
        // without that limit.
        auto inParts = ZYRJsonStreamParser::parserFromInputStream(std::make_shared<TestStream>(tabless, chunk));
        inParts->setMaxStringSize(4);
        EXPECT_EQ(inParts->getNextArray()->toString(), tree) << chunk;
    }
}

TEST(ZYRJsonStreamParserTest, NulCodeUnitEndsTheInputWhereATokenMayStart) {
    // The length is passed because a string built from the literal alone would stop at the NUL.
    // Since read() uses 0 for the end of input, a NUL between tokens can't be told from it, and
    // the second array is never reported.
    EXPECT_EQ(states(std::u16string(u"[1,2]\0[3]", 9)), (std::vector<int32_t>{1, 8, 8, 2, 0}));
    auto chars =
        ZYRJsonStreamParser::parserFromInputStream(std::make_shared<TestStream>(std::u16string(u"[1]\0[", 5), 0));
    EXPECT_EQ(chars->nextState(), 8);
    EXPECT_EQ(chars->nextState(), 2);
    EXPECT_EQ(chars->nextState(), 0);
}

TEST(ZYRJsonStreamParserTest, StringInputStream) {
    auto stream = ZYRJsonStringInputStream::streamWithString(u"abcde");
    // The text form is at most the first 20 units followed by four dots, which are added even when
    // nothing is left out.
    EXPECT_EQ(stream->toString(), u"abcde....");
    EXPECT_EQ(ZYRJsonStringInputStream::streamWithString(std::u16string(30, u'q'))->toString(),
              std::u16string(20, u'q') + u"....");
    stream->setCurrentIndex(2);
    // skip() returns how far it really went: from index 2 of five units, 3 and not 10. Reads past
    // the end keep giving 0.
    EXPECT_EQ(stream->skip(10), 3);
    EXPECT_EQ(stream->read(), 0);
    EXPECT_EQ(stream->read(), 0);
    stream->setCurrentIndex(1);
    stream->mark();
    EXPECT_EQ(stream->read(), u'b');
    stream->reset();
    EXPECT_EQ(stream->read(), u'b');
    EXPECT_TRUE(stream->markSupported());
    // close() is not supported by this stream and throws; the position is unaffected, so the block
    // read below still delivers c, d and e from index 2.
    EXPECT_THROW(stream->close(), ZYRAbstractOperationException);
    char16_t block[8];
    EXPECT_EQ(stream->readBlock(block, 8), 3);
    EXPECT_EQ(block[0], u'c');
    EXPECT_EQ(stream->readBlock(block, 8), 0);
}

// Every unit of the text, read from a UTF-8 stream over it in blocks of `capacity`.
std::u16string readAllUtf8(const std::string& bytes, int32_t capacity) {
    auto stream = ZYRJsonUtf8InputStream::streamWithUtf8(bytes);
    std::u16string units;
    std::vector<char16_t> block(static_cast<std::size_t>(capacity));
    // A return of 0 ends the loop. A block shorter than the capacity does not mean the end, so the
    // count is used for each append.
    for (int32_t n; (n = stream->readBlock(block.data(), capacity)) > 0;)
        units.append(block.data(), static_cast<std::size_t>(n));
    return units;
}

// A four-byte character becomes two UTF-16 units, so with a capacity of one the stream must keep
// the second half for the next call. The literal is split before the b because a hex escape would
// take that letter in as another digit.
TEST(ZYRJsonStreamParserTest, Utf8InputStreamDecodesAcrossEveryBlockEnd) {
    // One- to four-byte characters at every offset from a block end: any capacity gives the text's units, a pair
    // cut by a block of one unit included.
    const std::string bytes = "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x8D\xBA" "b\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC\xE2\x82\xACzz";
    const std::u16string expected = *platform::utf8ToUtf16(bytes);
    for (int32_t capacity = 1; capacity <= 12; ++capacity)
        EXPECT_EQ(readAllUtf8(bytes, capacity), expected) << capacity;
    auto stream = ZYRJsonUtf8InputStream::streamWithUtf8(bytes);
    // skip() counts UTF-16 units, not bytes: these four units take up the first three characters
    // and half of the fourth.
    EXPECT_EQ(stream->skip(4), 4);  // a, n-tilde, euro sign, the first half of the pair
    // The mark falls inside a surrogate pair, so it must remember the pending second half as well
    // as the byte position; otherwise the read after reset() would not repeat expected[4].
    stream->mark();
    EXPECT_EQ(stream->read(), expected[4]);
    EXPECT_EQ(stream->read(), u'b');
    stream->reset();
    EXPECT_EQ(stream->read(), expected[4]);
    // Five units have been read by now, so 8 of the 13 are left. toString() below still shows the
    // text from its start.
    EXPECT_EQ(stream->skip(100), static_cast<int64_t>(expected.size()) - 5);
    EXPECT_EQ(stream->read(), 0);
    EXPECT_EQ(stream->toString(), expected + u"....");
    EXPECT_EQ(ZYRJsonUtf8InputStream::streamWithUtf8(std::string(30, 'q'))->toString(),
              std::u16string(20, u'q') + u"....");
    // Going back to the mark first makes units available again, so the 0 that follows comes from
    // close() and not from having reached the end.
    stream->reset();
    stream->close();
    EXPECT_EQ(stream->read(), 0);
}

// The forms are a stray continuation byte, two overlong encodings, an encoded surrogate, a value
// above U+10FFFF, a character cut short and a byte that never occurs in UTF-8.
TEST(ZYRJsonStreamParserTest, Utf8InputStreamRefusesMalformedBytesWhereTheyStand) {
    // Each malformed form, after some good text: what precedes it is delivered, then the read that reaches it
    // raises with its offset, whatever the block size.
    const std::string bad[] = {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"};
    for (const std::string& form : bad) {
        for (const std::string& tail : {std::string(), std::string("xyz")}) {
            const std::string bytes = "ab\xC3\xB1" + form + tail;
            for (int32_t capacity : {1, 2, 3, 5, 64}) {
                auto stream = ZYRJsonUtf8InputStream::streamWithUtf8(bytes);
                std::u16string units;
                std::vector<char16_t> block(static_cast<std::size_t>(capacity));
                // Units are appended only when readBlock() returns, so even with capacity 64 the
                // stream must first hand over a short block with the good text and raise on the
                // next call.
                const std::u16string error = errorOf([&] {
                    for (int32_t n; (n = stream->readBlock(block.data(), capacity)) > 0;)
                        units.append(block.data(), static_cast<std::size_t>(n));
                });
                EXPECT_EQ(units, u"ab\u00f1") << capacity;
                // The letters a and b take one byte each and the n-tilde two, so the malformed
                // form starts at byte 4.
                EXPECT_EQ(error, u"invalid UTF-8 in JSON stream at byte 4") << capacity;
            }
        }
    }
}

TEST(ZYRJsonStreamParserTest, ParserOverUtf8BytesGivesTheTreeOfTheText) {
    // Longer than the parser's block, with multi-byte characters across its ends.
    std::string bytes = "{\"rows\":[";
    // Each row gives 8 events, and with the surrounding ones the text has 3208, well below the
    // bound in events().
    for (int i = 0; i < 400; ++i)
        bytes += std::string(i ? "," : "") + "{\"NAME\":\"Mu\xC3\xB1oz \xF0\x9F\x8D\xBA " + std::to_string(i) +
                 "\",\"N\":" + std::to_string(i) + ",\"T\":\"\\u00e9\\n\"}";
    bytes += "],\"more\":false}";
    const std::u16string text = *platform::utf8ToUtf16(bytes);
    auto fromBytes = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonUtf8InputStream::streamWithUtf8(bytes));
    EXPECT_EQ(fromBytes->getNextObject()->toString(), parserOver(text)->getNextObject()->toString());
    auto events8 = ZYRJsonStreamParser::parserFromInputStream(ZYRJsonUtf8InputStream::streamWithUtf8(bytes));
    EXPECT_EQ(events(events8), events(parserOver(text)));
    // The parser is built outside errorOf(), so the error must not come until the array is read.
    // The bad byte has offset 8, after the bracket, "ok" with its quotes, the comma, a quote and
    // the b.
    auto broken = ZYRJsonStreamParser::parserFromInputStream(
        ZYRJsonUtf8InputStream::streamWithUtf8("[\"ok\",\"b\xC3(d\"]"));
    EXPECT_EQ(errorOf([&] { broken->getNextArray(); }), u"invalid UTF-8 in JSON stream at byte 8");
}

TEST(ZYRJsonStreamParserTest, EscapeDecoding) {
    // Of the raw characters, 0x85 passes unchanged while 0x01 in the next check is refused; an
    // escaped slash decodes to a plain one.
    EXPECT_EQ(ZYRJsonStreamParser::parseString(u"a\\u00e9\\/\\\"\x85"), u"a\u00e9/\"\x85");
    EXPECT_EQ(errorOf([] { ZYRJsonStreamParser::parseString(u"a\x01"); }), u"invalid string character");
    EXPECT_EQ(errorOf([] { ZYRJsonStreamParser::parseString(u"\\x"); }), u"invalid string escape character");
    EXPECT_EQ(errorOf([] { ZYRJsonStreamParser::parseString(u"\\u00"); }), u"invalid unicode escape sequence");
    EXPECT_EQ(errorOf([] { ZYRJsonStreamParser::parseString(u"\\u00z0"); }), u"invalid hexadecimal digit: z");
    EXPECT_TRUE(ZYRJsonStreamParser::isSpace(u' '));
    // The tab is not a space here, which is why the parser reports it as an unexpected character
    // between tokens.
    EXPECT_FALSE(ZYRJsonStreamParser::isSpace(u'\t'));
}

}  // namespace
}  // namespace objectlayer
