/*
 * Checks findItem against a second implementation built on std::regex: for the same text both must
 * give the same found flag, value and remainder. Fixed examples are compared with hand-written
 * results and with that reference, random short texts with the reference alone, and one text of
 * about a million characters with results known beforehand. byPattern turns a regex search and a
 * regex replacement into an ItemMatch, so the tests can compare field by field.
 */
#include "objectlayer/db/ZYRStreamParamItems.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "platform/text/Utf.h"

namespace objectlayer::stream_params {
namespace {

// The pattern the items named `name` follow, as a regular expression: the reference for short texts. Compiled
// once per name: compiling it costs far more than matching a short text.
std::regex itemPatternOf(const std::string& name) {
    // The value may hold semicolons but no equals sign, and being greedy it runs to the last
    // semicolon before the next equals sign: in k=a;b; it is a;b. An opening quote with no partner
    // before the semicolon becomes part of the value.
    return std::regex(name + "=(\"?)([^=]*)\\1;", std::regex::ECMAScript | std::regex::icase);
}

ItemMatch byPattern(const std::string& text, const std::regex& pattern) {
    ItemMatch result;
    std::smatch first;
    if (std::regex_search(text, first, pattern)) {
        result.found = true;
        result.value = platform::u16(first[2].str());
    }
    // The value comes from the first match, but the replacement takes out all matches: two
    // url_suffix items give /a and an empty remainder.
    result.remainder = platform::u16(std::regex_replace(text, pattern, ""));
    return result;
}

TEST(StreamParamItems, ExamplesFromTheProfile) {
    struct Case {
        const char* text;
        bool found;
        const char16_t* value;
        const char16_t* remainder;
    };
    const Case cases[] = {
        {"a=1;url_suffix=/x/y;b=2;", true, u"/x/y", u"a=1;b=2;"},
        {"URL_Suffix=\"/q\";c=3;", true, u"/q", u"c=3;"},
        {"url_suffix=;d=4;", true, u"", u"d=4;"},
        {"url_suffix=/a;url_suffix=/b;", true, u"/a", u""},
        {"x=1;url_suffix=/open", false, u"", u"x=1;url_suffix=/open"},
        {"url_suffix=\"/half;", true, u"\"/half", u""},
    };
    const std::regex pattern = itemPatternOf("url_suffix");
    for (const Case& c : cases) {
        const ItemMatch match = findItem(platform::u16(c.text), u"url_suffix");
        const ItemMatch reference = byPattern(c.text, pattern);
        EXPECT_EQ(match.found, c.found) << c.text;
        // Without a match, only the comparison with the reference checks the value: it must be
        // that of a new ItemMatch.
        if (c.found) {
            EXPECT_EQ(match.value, c.value) << c.text;
        }
        EXPECT_EQ(match.remainder, c.remainder) << c.text;
        EXPECT_EQ(match.found, reference.found) << c.text;
        EXPECT_EQ(match.value, reference.value) << c.text;
        EXPECT_EQ(match.remainder, reference.remainder) << c.text;
    }
}

// Random texts over the characters that matter agree with the pattern.
TEST(StreamParamItems, AgreesWithThePatternOnRandomTexts) {
    // The fixed seed makes a failing text come up again in the next run.
    std::mt19937 random(20261217);
    const std::string alphabet = "kK=\";ab";
    const std::regex pattern = itemPatternOf("k");
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const size_t length = random() % 24;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        const ItemMatch match = findItem(platform::u16(text), u"k");
        const ItemMatch reference = byPattern(text, pattern);
        ASSERT_EQ(match.found, reference.found) << text;
        ASSERT_EQ(match.value, reference.value) << text;
        ASSERT_EQ(match.remainder, reference.remainder) << text;
    }
}

TEST(StreamParamItems, LongServerTextsAreHandled) {
    std::u16string text = u"trusted_certificates=";
    text.append(1 << 20, u'c');
    text += u";tail=1";
    const ItemMatch match = findItem(text, u"trusted_certificates");
    EXPECT_TRUE(match.found);
    EXPECT_EQ(match.value.size(), size_t{1} << 20);
    EXPECT_EQ(match.remainder, u"tail=1");
}

}  // namespace
}  // namespace objectlayer::stream_params
