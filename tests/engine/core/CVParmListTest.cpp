/*
 * Exercises the parameter list from text to typed value and back: parsing "name=value" entries,
 * looking them up, editing the list and writing it out again. Lookups leave flags on the entries
 * they used, passed over or overrode, and ReportUnused turns those flags into a warning or an
 * error, so it belongs after all lookups. The readers by id add defaults and range checks and post
 * errors into the request's context. The last tests drive CVTokenizer, the scanner with
 * configurable character sets, directly and parse a list in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngineFixture.h"
#include "engine/core/CVParmList.h"

namespace {

// EXPECT is used because gtest's ASSERT macros cannot return from a function with a result. The
// list is therefore returned even when the parse did not give the expected code.
std::unique_ptr<CVParmList> parse(const char* text, int expected = kCVParmOk) {
    auto list = cvParmListNew();
    EXPECT_EQ(list->ParseCopy(text, std::strlen(text)), expected) << text;
    return list;
}

// Measures first, then writes. ToText reports a size that includes the terminator, so the string
// is made that long for the second call and then shortened by one.
std::string toText(const CVParmList& list) {
    size_t needed = list.ToText(nullptr, 0, ';');
    std::string text(needed, '\0');
    list.ToText(text.data(), text.size(), ';');
    text.resize(needed - 1);
    return text;
}

// The empty entry between ";;" is skipped, blanks around names and values are trimmed, and a
// quoted value keeps its ";" but loses its quotes. The quote character is remembered in the entry
// so that the list can be written back the same way.
TEST(CVParmListTest, QuotingBlanksAndEmptyEntries) {
    auto list = parse("DBF=a.db;;  UID = u1 ; DBN='x;y'");
    ASSERT_EQ(list->count(), 3u);
    EXPECT_STREQ(list->entry(0)->name, "DBF");
    EXPECT_STREQ(list->entry(0)->value, "a.db");
    EXPECT_STREQ(list->entry(1)->name, "UID");
    EXPECT_STREQ(list->entry(1)->value, "u1");
    EXPECT_STREQ(list->entry(2)->value, "x;y");
    EXPECT_TRUE(list->entry(2)->flags & kCVParmQuoted);
    EXPECT_EQ(list->entry(2)->quote, '\'');
    EXPECT_EQ(list->entry(1)->quote, 0);
}

TEST(CVParmListTest, ValueShapes) {
    struct Case {
        const char* text;
        const char* value;
        char quote;
    } cases[] = {
        {"a='x'y;b=1", "'x'y", 0},    // text after the closing quote: taken unquoted
        {"a=(a;b);b=1", "(a;b)", 0},  // a group keeps its separator
        {"a={x(;)};b=1", "{x(;)}", 0}, {"a=\"q\"  ;b=1", "q", '"'}, {"a#v;b=1", "v", 0},  // "#" separates like "="
        {"cache_size=;b=1", "", 0},
    };
    for (const Case& c : cases) {
        auto list = parse(c.text);
        // Every text ends in b=1, so a count of two proves that the first value stopped at the
        // right separator.
        ASSERT_EQ(list->count(), 2u) << c.text;
        EXPECT_STREQ(list->entry(0)->value, c.value) << c.text;
        EXPECT_EQ(list->entry(0)->quote, c.quote) << c.text;
    }
}

// For an unterminated value the position is the start of its entry, not the opening quote or
// bracket: in "a=1;b=(x;y" it is index 4, the b. Entries completed before the error stay in the
// list.
TEST(CVParmListTest, SyntaxErrorsGiveCodeAndPosition) {
    struct Case {
        const char* text;
        int code;
        size_t position;
        size_t entriesKept;
    } cases[] = {
        {"cache_size", kCVParmUnbalanced, 0, 0},
        {"a=1; =x", kCVParmUnbalanced, 5, 1},
        {"a=1;b=(x;y", kCVParmUnterminated, 4, 1},
        {"a='open", kCVParmUnterminated, 0, 0},
    };
    for (const Case& c : cases) {
        auto list = cvParmListNew();
        EXPECT_EQ(list->ParseCopy(c.text, std::strlen(c.text)), c.code) << c.text;
        ASSERT_NE(list->ErrorPosition(), nullptr);
        EXPECT_STREQ(list->ErrorPosition(), c.text + c.position) << c.text;
        EXPECT_EQ(list->count(), c.entriesKept) << c.text;
    }
    auto list = cvParmListNew();
    (void)list->ParseCopy("a=1;b=(x;y", 10);  // the error position is what is checked
    // The text of the failed entry is left intact from its name onward, so it can be read whole
    // from the error position.
    EXPECT_STREQ(list->ErrorPosition(), "b=(x;y");
}

TEST(CVParmListTest, LaterDuplicateWinsAndTheFirstIsReported) {
    auto list = parse("cache_size=1M;cache_size=2M");
    uint32_t value = 0;
    // The last duplicate supplies the value. The first one gets the overridden flag because the
    // lookup asks for it with kCVLookupMarkOverridden.
    EXPECT_EQ(list->GetUnsigned(&value, "cache_size", true, kCVLookupMarkUsed | kCVLookupMarkOverridden), kCVParmOk);
    EXPECT_EQ(value, 2u << 20);
    EXPECT_TRUE(list->entry(0)->flags & kCVParmOverridden);
    EXPECT_FALSE(list->entry(1)->flags & kCVParmOverridden);
}

TEST(CVParmListTest, PlatformQualifiedNameBeatsUnqualified) {
    auto list = parse("iPhone_cache_size=2M;cache_size=8M;NT_cache_size=1K;unknown=1");
    // The platform flags have to be set before the lookup, which uses them to choose among the
    // qualified names.
    cvParmMarkPlatforms(list.get());
    EXPECT_TRUE(list->entry(0)->flags & kCVParmThisPlatform);
    EXPECT_TRUE(list->entry(2)->flags & kCVParmOtherPlatform);
    uint32_t value = 0;
    EXPECT_EQ(cvParmGetUnsigned(list.get(), kCVParmCacheSize, &value), 1);
    // 2M wins although the plain 8M entry comes later: a name qualified for this platform outranks
    // the rule that the last duplicate wins.
    EXPECT_EQ(value, 2u << 20);
    EXPECT_TRUE(list->entry(1)->flags & kCVParmOverridden);
    EXPECT_FALSE(list->entry(2)->flags & kCVParmUnused);  // passed over but looked at
    EXPECT_FALSE(list->entry(2)->flags & kCVParmOverridden);
    EXPECT_TRUE(list->entry(3)->flags & kCVParmUnused);
}

// Values too large for 32 bits are capped, not refused: "4G" is 4294967296 and gives 4294967295.
// The prefixes 0x and 0 select hexadecimal and octal, so "010" is 8. A size letter is an error
// unless suffixes are allowed, as are trailing text, a minus sign and an empty value.
TEST(CVParmListTest, UnsignedValues) {
    struct Case {
        const char* value;
        bool suffix;
        int result;
        uint32_t expected;
    } cases[] = {
        {"4G", true, kCVParmOk, 4294967295u}, {"3G", true, kCVParmOk, 3u << 30},
        {"64k", true, kCVParmOk, 65536},      {"0x10", true, kCVParmOk, 16},
        {"010", false, kCVParmOk, 8},         {"12x", true, kCVParmBad, 0},
        {"4K", false, kCVParmBad, 0},         {"", true, kCVParmBad, 0},
        {"-1", true, kCVParmBad, 0},          {"99999999999", false, kCVParmOk, 4294967295u},
    };
    for (const Case& c : cases) {
        CVParm entry;
        // entry.value points into v, so v has to live until the calls on entry are done.
        std::string v = c.value;
        entry.value = v.data();
        uint32_t out = 0;
        EXPECT_EQ(entry.GetUnsigned(&out, c.suffix), c.result) << c.value;
        if (c.result == kCVParmOk) {
            EXPECT_EQ(out, c.expected) << c.value;
        }
    }
}

TEST(CVParmListTest, BoolRangeAndGroup) {
    auto list = parse("a=YES;b=off;c=maybe;r=3-9;s=5;g=tls(host=h;port=1)");
    bool flag = false;
    EXPECT_EQ(list->GetBool(&flag, "a", 0), kCVParmOk);
    EXPECT_TRUE(flag);
    EXPECT_EQ(list->GetBool(&flag, "b", 0), kCVParmOk);
    EXPECT_FALSE(flag);
    // An unknown word is kCVParmBad, while a name that is not in the list is kCVParmNone, so
    // callers can tell a wrong value from a missing one.
    EXPECT_EQ(list->GetBool(&flag, "c", 0), kCVParmBad);
    EXPECT_EQ(list->GetBool(&flag, "zz", 0), kCVParmNone);
    uint32_t low = 0, high = 0;
    const char* r = "r";
    EXPECT_EQ(list->GetRange(&low, &high, &r, 1, 0), kCVParmOk);
    EXPECT_EQ(low, 3u);
    EXPECT_EQ(high, 9u);
    const char* s = "s";
    EXPECT_EQ(list->GetRange(&low, &high, &s, 1, 0), kCVParmOk);
    // A single number has no upper end, and this is reported as 0. high still held 9 from the call
    // before, so the 0 was really written.
    EXPECT_EQ(high, 0u);
    const char* head = nullptr;
    const char* inner = nullptr;
    EXPECT_EQ(list->FindFirst("g", 0)->GetGroup(&head, &inner), kCVParmOk);
    EXPECT_STREQ(head, "tls");
    // The inner text comes without its brackets and keeps its own separators, ready to be parsed
    // as a list of its own.
    EXPECT_STREQ(inner, "host=h;port=1");
    // A value without brackets is not an error; it simply has no group.
    EXPECT_EQ(list->FindFirst("a", 0)->GetGroup(&head, &inner), kCVParmNone);
}

TEST(CVParmListTest, ToTextRoundTripsAndReportsFullSize) {
    auto list = cvParmListNew();
    ASSERT_EQ(list->Add("a", "1", true), kCVParmOk);
    auto quoted = parse("b='x y'");
    // Copying the entry carries its quote character along, which is why the output shows 'x y' in
    // quotes again.
    ASSERT_EQ(list->AddCopy(quoted->entry(0)), kCVParmOk);
    EXPECT_EQ(toText(*list), "a=1;b='x y';");
    char small[5];
    // The full size, 13, is reported although only "a=1;" and the terminator fit in five bytes.
    EXPECT_EQ(list->ToText(small, sizeof small, ';'), std::strlen("a=1;b='x y';") + 1);
    EXPECT_STREQ(small, "a=1;");

    const char* text = "DBF=a.db;UID=u1;DBN='x;y';LINKS=tcpip(host=h;port=2439);e=\"\"";
    auto first = parse(text);
    // The string from toText dies at the end of this statement, so the entries compared below must
    // live in the list's own copy of the text.
    auto again = parse(toText(*first).c_str());
    ASSERT_EQ(again->count(), first->count());
    for (size_t i = 0; i < first->count(); ++i) {
        EXPECT_STREQ(again->entry(i)->name, first->entry(i)->name);
        EXPECT_STREQ(again->entry(i)->value, first->entry(i)->value);
        EXPECT_EQ(again->entry(i)->quote, first->entry(i)->quote);
    }
}

TEST(CVParmListTest, EditingTheList) {
    auto list = parse("a=1;b=2;a=3");
    EXPECT_EQ(list->InsertBefore("z", "0", list->entry(0), true), kCVParmOk);
    EXPECT_STREQ(list->entry(0)->name, "z");
    CVParm stray;
    // An entry that is not in the list is refused with kCVParmNone, for inserting before it as
    // well as for removing it.
    EXPECT_EQ(list->InsertBefore("y", "0", &stray, true), kCVParmNone);
    EXPECT_EQ(list->Remove(&stray), kCVParmNone);
    // Names are matched without regard to case and every match goes, so "A" removes both a=1 and
    // a=3.
    list->RemoveName("A");
    EXPECT_EQ(toText(*list), "z=0;b=2;");
    const char* names[] = {"q"};
    EXPECT_EQ(list->RemoveNames(names, 1), kCVParmNone);
    list->SetFlag("b", 32);
    // After the edits b is entry 1. NextFlagged continues behind the given entry and returns null
    // at the end.
    EXPECT_EQ(list->FindFlagged(32), list->entry(1));
    EXPECT_EQ(list->NextFlagged(32, list->entry(1)), nullptr);
}

// A plain value can be written without quotes and read back unchanged. Empty text, blanks at the
// ends, a leading quote, separators, tabs and group brackets rule that out. The length -1 means
// the text runs to its terminator.
TEST(CVParmListTest, PlainValues) {
    EXPECT_EQ(cvParmValueIsPlain("dba", -1), 1);
    for (const char* text : {"", " a", "a ", "'a", "\"a", "a;b", "a\tb", "tcpip{host=x", "a}b"}) {
        EXPECT_EQ(cvParmValueIsPlain(text, -1), 0) << text;
    }
}

TEST(CVParmListTest, SmallTextRoutines) {
    EXPECT_EQ(cvParseDecimal("123abc"), 123u);
    // Parsing stops at the first character that is not a digit, so text without leading digits
    // gives the same 0 as "0" does; there is no error result.
    EXPECT_EQ(cvParseDecimal("x"), 0u);
    char hex[20];
    cvHexFormat(hex, 6, 0xABC);
    EXPECT_STREQ(hex, "000abc");
    const uint8_t bytes[] = {0x0A, 0xFF};
    cvHexEncode(hex, bytes, 2);
    EXPECT_STREQ(hex, "0aff");
}

using CVParmReportTest = EngineRequestTest;

TEST_F(CVParmReportTest, DuplicateGivesWarningUnusedGivesError) {
    auto list = parse("cache_size=1M;cache_size=2M");
    uint32_t value = 0;
    // The lookup comes before the report: it marks one entry as used and the other as overridden,
    // and the overridden one is what causes warning 139.
    EXPECT_EQ(1, cvParmGetUnsigned(list.get(), kCVParmCacheSize, &value));
    list->ReportUnused();
    EXPECT_EQ(ctx_.sqlcode, 139);
    EXPECT_EQ(errorText(), "139 (WARNING) %1:cache_size");

    auto unused = parse("cache_sise=1M");
    unused->ReportUnused();
    // No reset is needed in between, because an error may replace the warning already in the
    // context.
    EXPECT_EQ(errorText(), "-1002 (ERROR) %1:cache_sise");
}

// A return of 1 says only that the parameter was given, not that it was good: "big" gives 1 with
// the value 0 and a posted error. A missing parameter returns 0 and fills in the default.
TEST_F(CVParmReportTest, ReadersByIdCheckValues) {
    auto list = parse("page_size=big;DBN=;commit_flush=Grouped;cluster_mode=rx;precision=200");
    uint32_t value = 99;
    EXPECT_EQ(cvParmGetUnsigned(list.get(), kCVParmPageSize, &value), 1);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(errorText(), "-1053 (ERROR) %1:page_size");
    ctx_.ClearError();
    cvCurrent().errorPosted = 0;
    // The choices are strings separated by NUL characters and the result is an index: immediate 0,
    // delayed 1, grouped 2. Case is ignored, so "Grouped" matches.
    EXPECT_EQ(cvParmGetChoice(list.get(), kCVParmCommitFlush, "immediate\0delayed\0grouped\0on_checkpoint\0"), 2);
    EXPECT_EQ(ctx_.sqlcode, 0);
    EXPECT_EQ(cvParmGetUnsigned(list.get(), kCVParmKdfIterations, &value), 0);
    EXPECT_EQ(value, 5u);
    EXPECT_STREQ(cvParmGetString(list.get(), kCVParmCollation), "1252LATIN1");
    EXPECT_TRUE(cvParmGetBool(list.get(), kCVParmUtf8Encoding));
    // A null list is accepted and gives the default, here 7 = 1 + 2 + 4, a bit for each of the
    // three letters.
    EXPECT_EQ(cvParmGetLetters(nullptr, kCVParmClusterMode, "rbs"), 7u);
    // The out-of-range 200 is returned as it is, neither capped to 127 nor replaced; the posted
    // error is the only sign.
    EXPECT_EQ(cvParmGetUnsignedInRange(list.get(), kCVParmPrecision, 0, 127), 200u);
    EXPECT_EQ(ctx_.sqlcode, -1053);
    ctx_.ClearError();
    cvCurrent().errorPosted = 0;
    EXPECT_STREQ(cvParmGetStringChecked(list.get(), kCVParmDbn, 1, 128), "");
    EXPECT_EQ(errorText(), "-1053 (ERROR) %1:DBN");
}

// A malformed string yields no list and an error naming the entry at fault. The message must stop
// at the name, since the rest of the entry may be a password.
TEST_F(CVParmReportTest, SyntaxErrorNeverShowsASecret) {
    EXPECT_EQ(cvParseParmCString("UID=dba;PWD='s3cret"), nullptr);
    EXPECT_EQ(errorText(), "-95 (ERROR) %1:PWD");
    ctx_.ClearError();
    cvCurrent().errorPosted = 0;
    EXPECT_EQ(cvParseParmCString("cache_size;DBKEY=s3cret"), nullptr);
    EXPECT_EQ(errorText(), "-95 (ERROR) %1:cache_size");
    ctx_.ClearError();
    cvCurrent().errorPosted = 0;
    auto ok = cvParseParmCString("UID=dba;PWD=s3cret");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->count(), 2u);
    // A stream entry nests parameters, its passwords among them: a malformed one shows its name only.
    for (const char* text : {"Stream=http{http_password=s3cret", "Stream=tls{proxy_password=s3cret;host=x",
                             "Stream=http{identity_password=s3cret;x=1", "UID=dba;Stream=http{host=h;http_password=s3"}) {
        // Without these resets the first error would stay in place, and the following strings
        // would be checked against an old message.
        ctx_.ClearError();
        cvCurrent().errorPosted = 0;
        EXPECT_EQ(cvParseParmCString(text), nullptr) << text;
        EXPECT_EQ(errorText(), "-95 (ERROR) %1:Stream") << text;
    }
}

}  // namespace

namespace {

TEST(CVTokenizerTest, TransportStyleSetsAndResults) {
    // A tokenizer with its own sets, as the transport uses it: ","-separated values with quotes and groups.
    CVTokenizer tokens(" ", " ", ",", "\"", "\"", "(", ")");
    std::string text = " one , \"two, three\" ,f(a,b) ,\"open";
    char* p = text.data();
    char* start = nullptr;
    size_t length = 0;
    // On kAtTerminator the pointer is left on the comma itself, so the caller steps over it with
    // ++p before asking for the next token.
    EXPECT_EQ(tokens.NextToken(&p, &start, &length), CVTokenizer::kAtTerminator);
    EXPECT_EQ(std::string(start, length), "one");
    ++p;
    EXPECT_EQ(tokens.NextToken(&p, &start, &length), CVTokenizer::kAtTerminator);
    EXPECT_EQ(std::string(start, length), "two, three");
    EXPECT_EQ(tokens.quote(), '"');
    ++p;
    EXPECT_EQ(tokens.NextToken(&p, &start, &length), CVTokenizer::kAtTerminator);
    // A comma inside the brackets does not end the token, and unlike quotes the brackets stay part
    // of it.
    EXPECT_EQ(std::string(start, length), "f(a,b)");
    EXPECT_EQ(tokens.groupOpener(), '(');
    ++p;
    EXPECT_EQ(tokens.NextToken(&p, &start, &length), CVTokenizer::kUnterminated);
    // For an unterminated quote start is set to null, so the token must not be used after this
    // result.
    EXPECT_EQ(start, nullptr);
}

// Names end at "=" and values at ";". In "flag;x=1" the ";" comes before any "=", so the name is
// still returned but value stays null.
TEST(CVTokenizerTest, NameWithoutValueAndInPlaceParsing) {
    CVTokenizer names(" ;", " ", "=", "", "", "", "");
    CVTokenizer values(" ", " ", ";", "'", "'", "", "");
    std::string text = "flag;x=1";
    char* p = text.data();
    char* name = nullptr;
    char* value = nullptr;
    size_t nameLength = 0, valueLength = 0;
    EXPECT_EQ(CVTokenizer::NextTokenCopy(&p, &name, &nameLength, &value, &valueLength, names, values),
              CVTokenizer::kNameWithoutValue);
    EXPECT_EQ(std::string(name, nameLength), "flag");
    EXPECT_EQ(value, nullptr);

    std::string owned = "a=1;b=(x";
    CVParmList list;
    EXPECT_EQ(list.ParseText(owned.data(), 0), kCVParmUnterminated);
    ASSERT_EQ(list.count(), 1u);
    // The name points at the first byte of owned, so no copy was made and the buffer has to stay
    // alive and unchanged while the entries are in use.
    EXPECT_EQ(list.entry(0)->name, owned.data());  // parsed in place
    EXPECT_EQ(list.ParseText(nullptr, 1), kCVParmOk);
    CVParm group;
    // Two brackets are opened and one is closed, so the group never ends.
    std::string v = "f((a)";
    group.value = v.data();
    const char* head = nullptr;
    const char* inner = nullptr;
    EXPECT_EQ(group.GetGroup(&head, &inner), kCVParmUnbalanced);
}

}  // namespace
