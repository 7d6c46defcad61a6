/*
 * Tests the helpers beneath the value conversions: counted strings, which are a two-byte length
 * followed by the bytes, integers as text and binary, text comparison, error reporters, UUID forms
 * and the options read from creation parameters. Most cases call a helper with a limit just large
 * enough or just too small, then look at its return value, the buffer and the recorded error. The
 * comparison tests read shared state, the fixture's options_ and the current database, so they set
 * these before comparing. The largest test holds the database comparison to the collation's own
 * walk.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/core/CVCollation.h"
#include "engine/core/CVParmList.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVUuid.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/values/ValueTestSupport.h"

namespace {

// A view of the same bytes without a copy, so the result lasts no longer than s.
const uint8_t* U(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

using ValuesCountedTest = ValueTest;

// The checked copy refuses what does not fit: "1234" into 3 bytes returns 1, reports the error and
// leaves the old "zz" in place. The unchecked copy returns 1 for a cut as well. Cuts respect
// characters: the euro sign takes three bytes, so a limit of 3 on the four-byte text keeps it
// whole and drops the x.
TEST_F(ValuesCountedTest, CheckedCopyAndTextCuts) {
    uint8_t counted[2 + 8];
    cvCountedSet(2, counted, "zz");
    EXPECT_EQ(cvCountedFromCStringChecked(3, counted, "1234"), 1);
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"1234", "varchar"}));
    EXPECT_EQ(cvCountedLength(counted), 2);
    Clear();
    EXPECT_EQ(cvCountedFromCStringChecked(4, counted, "1234"), 0);
    EXPECT_EQ(cvCountedLength(counted), 4);
    EXPECT_EQ(cvCountedFromCString(2, counted, "a\xC3\xA9"), 1);  // é is not cut in half
    EXPECT_EQ(cvTextCutLength(U("\xE2\x82\xAC"
                                "x"),
                              4, 3),
              3u);
}

TEST_F(ValuesCountedTest, IntegersAsTextAndBinary) {
    char text[16];
    EXPECT_EQ(cvUintToTextSized(sizeof text, text, 255, 16), 2u);
    EXPECT_STREQ(text, "ff");
    // The size includes the terminator, so 4 leaves room for three digits. The leading digits are
    // kept and the return value counts what was written.
    EXPECT_EQ(cvUintToTextSized(4, text, 123456, 10), 3u);
    EXPECT_STREQ(text, "123");
    EXPECT_EQ(cvIntToTextN(sizeof text, text, -42, 10), 3u);
    EXPECT_STREQ(text, "-42");

    uint8_t counted[2 + 8];
    // 258 is 0x0102; with room for one byte the low-order 0x02 stays.
    cvIntToBinary(1, counted, 258, 0, 4);
    EXPECT_EQ(cvCountedLength(counted), 1);
    EXPECT_EQ(counted[2], 0x02);
    // The length prefix has its low byte first, while the content is read high byte first: 0x01 *
    // 256 + 0x02 = 258.
    const uint8_t bytes[] = {2, 0, 0x01, 0x02};
    int32_t value = 0;
    cvBinaryToInt(4, &value, bytes);
    EXPECT_EQ(value, 258);
    EXPECT_EQ(cvParseDecimalInt("-120"), -120);
    // A sign with no digits after it reads as 0.
    EXPECT_EQ(cvParseDecimalInt("+"), 0);
}

TEST_F(ValuesCountedTest, TextComparisons) {
    // Trailing blanks do not count, so texts of lengths 3 and 5 compare equal.
    EXPECT_EQ(cvCompareBytesDb(U("abc"), U("abc  "), 3, 5), 0);
    EXPECT_LT(cvCompareBytesDb(U("abc"), U("abd"), 3, 3), 0);
    EXPECT_EQ(cvNameCompare(U("NAME"), U("name"), 4, 4), 0);
    uint8_t counted[2 + 8];
    cvCountedSet(3, counted, "Opt");
    EXPECT_TRUE(cvCountedEqualsCString("opt", counted));
    // The lengths must agree too: "opt" is a prefix of "option" and still not equal to it.
    cvCountedSet(3, counted, "opt");
    EXPECT_FALSE(cvCountedEqualsCString("option", counted));
    // Without a collation the comparison falls back to blank-padded bytes.
    options_.compareText = nullptr;
    EXPECT_EQ(cvCompareBytesDb(U("ABC"), U("abc "), 3, 4), 0);
    options_.caseSensitive = true;
    // With case respected the bytes decide, and 'A' (0x41) sorts before 'a' (0x61).
    EXPECT_LT(cvCompareBytesDb(U("ABC"), U("abc"), 3, 3), 0);
}

// A database's texts of one length take a shorter way than the collation's walk: whatever way they take,
// the order must be the walk's, for every collation and case rule, over well-formed and damaged UTF-8.
TEST_F(ValuesCountedTest, DatabaseTextsCompareAsTheirCollationWalks) {
    // Literals are split after some escapes because a hex escape takes in all hex digits that
    // follow: in "\xC3A" the A would become part of it. "12345678Z" against "12345678a" has
    // opposite orders by byte and without case, so a byte comparison alone gives itself away.
    const std::string pairs[][2] = {
        {"202410", "202410"},
        {"202410", "202409"},
        {"3100000007", "3100000014"},
        {"abc", "ABC"},
        {"abcdefghijKLMNOP", "ABCDEFGHIJklmnoq"},
        {"Peña", "Pena"},
        {"Núñez 1", "Nuñez 1"},
        {"Ñandú", "ñandú"},
        {"ab\xC3""A", "ab\xC3""B"},       // a lead byte with an ASCII byte where its continuation belongs
        {"ab\xC3""A", "ab\xC3?"},         // ... whose order as a character is not the ASCII bytes' order
        {"\xF0""abc", "\xF0""abd"},       // a four-byte lead swallows the bytes that differ
        {"x\x80""a", "x\x80""b"},         // a stray continuation byte
        {"abc", "abc  "},                // trailing blanks
        {"", ""},
        {"a-b", "a_b"},
        {"12345678Z", "12345678a"},      // the difference past the first word
        {"k\xA4@z", "k\xA4~z"},           // in a multibyte code page, trail bytes that differ
        {"k\xA4\xA1", "k\xA5\xA1"},        // ... and first bytes
    };
    // Every length across the word steps, with the difference at every position, after ASCII or not.
    std::vector<std::array<std::string, 2>> generated;
    // Lengths 1 to 19 cross both 8 and 16. The two-byte lead moves the difference to other offsets
    // and makes the text non-ASCII, giving 380 pairs in all.
    for (size_t length = 1; length <= 19; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (const char* lead : {"", "\xC3\xA9"}) {
                std::string a = lead + std::string(length, 'k');
                std::string b = a;
                // 'M' is below 'c' as a byte but after it when case is ignored, so a shortcut that
                // orders by raw bytes gets the caseless sign wrong.
                a[std::strlen(lead) + at] = 'M';
                b[std::strlen(lead) + at] = 'c';
                generated.push_back({a, b});
            }
        }
    }
    struct Setting {
        const char* collation;
        uint8_t utf8;
    };
    // The Latin collation runs with and without UTF-8, so the same bytes are read once as
    // multibyte characters and once as single ones.
    const Setting settings[] = {{"1252LATIN1", 1}, {"UTF8BIN", 1}, {"1252LATIN1", 0}, {"950ZHO_HK", 0}};
    for (const Setting& setting : settings) {
        const CVCollation* collation = cvCollationByName(setting.collation);
        ASSERT_NE(collation, nullptr) << setting.collation;
        CVDbState db{};
        db.collation = collation;
        db.utf8 = setting.utf8;
        CVCollationBinding binding{};
        cvCollationBind(&binding, collation, setting.utf8 != 0);
        // cvCompareText finds its collation through this pointer, while the reference walk is
        // given the binding directly. db is local to the loop body, so the pointer is reset before
        // db goes away.
        cvCurrent().database = &db;
        for (const bool caseSensitive : {false, true}) {
            std::vector<std::array<std::string, 2>> all(generated);
            for (const auto& pair : pairs) {
                all.push_back({pair[0], pair[1]});
            }
            for (const auto& pair : all) {
                // Both argument orders are tried, so an answer that is right in one direction by
                // chance still shows up in the other.
                for (const bool swapped : {false, true}) {
                    const std::string& a = swapped ? pair[1] : pair[0];
                    const std::string& b = swapped ? pair[0] : pair[1];
                    const int walk = cvCompareWithBinding(&binding, U(a.c_str()), a.size(), U(b.c_str()), b.size(),
                                                          caseSensitive);
                    const int got = cvCompareText(U(a.c_str()), U(b.c_str()), a.size(), b.size(), caseSensitive);
                    // The results are reduced to their signs; the two routes may return different
                    // magnitudes for the same order.
                    EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, walk < 0 ? -1 : walk > 0 ? 1 : 0)
                        << setting.collation << " utf8 " << int{setting.utf8} << " case " << caseSensitive << ": \""
                        << a << "\" against \"" << b << "\"";
                }
            }
        }
        cvCurrent().database = nullptr;
    }
}

TEST_F(ValuesCountedTest, Reporters) {
    double big = 1e300;
    cvReportTypedOverflow(kCVDouble, &big);
    EXPECT_EQ(Code(), kCVErrOutOfRange);
    ASSERT_EQ(Parms().size(), 1u);
    EXPECT_EQ(Parms()[0].substr(0, 2), "1.");  // the double's own text form
    EXPECT_EQ(Parms()[0].substr(Parms()[0].size() - 4), "E300");
    Clear();
    // Without a value to quote, the type's name becomes the parameter.
    cvReportTypedOverflow(kCVNumeric, nullptr);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"numeric"}));
    Clear();
    cvReportColumnNotFound(7);
    EXPECT_EQ(Code(), kCVErrColumnNotFound);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"7"}));
    Clear();
    cvReportDivisionByZero();
    EXPECT_EQ(Code(), kCVErrDivisionByZero);
    Clear();
    std::string longText(80, 'q');
    cvReportBytesNotConvertible(kCVInteger, longText.data(), longText.size());
    EXPECT_EQ(Parms()[0], std::string(50, 'q'));  // quoted by its first 50 bytes
}

// Text to UUID and back, then generation and byte order. Braces are accepted on input, while
// output is the plain lower-case form of 36 characters, which is why a limit of 35 fails and
// reports the two type names.
TEST_F(ValuesCountedTest, UuidTextForms) {
    const char* braced = "{0A1B2C3D-0000-0000-0000-000000000000}";
    uint8_t text[2 + 40], value[2 + 16];
    cvCountedSet(static_cast<uint16_t>(std::strlen(braced)), text, braced);
    ASSERT_EQ(cvUuidFromText(16, value, text), 0);
    EXPECT_EQ(cvCountedLength(value), 16);
    // The first group is stored in the order it is written: 0A1B2C3D starts with 0x0A at content
    // byte 0 and ends with 0x3D at byte 3, after the two bytes of length.
    EXPECT_EQ(value[2], 0x0A);
    EXPECT_EQ(value[5], 0x3D);
    uint8_t out[2 + 40];
    ASSERT_EQ(cvUuidToText(40, out, value), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 2), 36), "0a1b2c3d-0000-0000-0000-000000000000");
    EXPECT_EQ(cvUuidToText(35, out, value), 1);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"binary", "varchar"}));

    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(cvUuidGenerate(value));
        EXPECT_EQ(value[2 + 6] >> 4, 4);  // version 4
        // Built with an explicit length because a generated value may contain zero bytes, which
        // would end a C string early.
        seen.insert(std::string(reinterpret_cast<char*>(value + 2), 16));
    }
    EXPECT_EQ(seen.size(), 8u);

    uint8_t guid[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Reverses the first group of four bytes and the two groups of two after it; the last eight
    // bytes keep their order.
    cvGuidSwapByteOrder(guid);
    const uint8_t swapped[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(std::memcmp(guid, swapped, 16), 0);
}

// A null parameter list yields the defaults. A parameter that is out of range or not a number also
// falls back to its default, while the others in the same string still apply: nearest_century=200
// leaves 50 and is reported, scale=x leaves 6, and precision=40 is taken.
TEST_F(ValuesCountedTest, OptionsComeFromTheCreationParameters) {
    CVValueOptions defaults = cvValueOptionsFromParms(nullptr);
    EXPECT_EQ(defaults.dateFormat, "YYYY-MM-DD");
    EXPECT_EQ(defaults.dateOrder, "YMD");
    EXPECT_EQ(defaults.nearestCentury, 50u);
    EXPECT_EQ(defaults.precision, 30u);
    EXPECT_EQ(defaults.scale, 6u);
    EXPECT_EQ(defaults.timeFormat, "HH:NN:SS.SSS");
    EXPECT_EQ(defaults.timestampFormat, "YYYY-MM-DD HH:NN:SS.SSS");
    EXPECT_EQ(defaults.timestampTzFormat, "YYYY-MM-DD HH:NN:SS.SSS+HH:NN");
    EXPECT_EQ(defaults.timestampIncrement, 1u);
    EXPECT_FALSE(defaults.caseSensitive);

    std::unique_ptr<CVParmList> parms =
        cvParseParmCString("date_order=DMY;precision=40;case=respect;timestamp_increment=1000;nearest_century=200;scale=x");
    ASSERT_NE(parms, nullptr);
    CVValueOptions given = cvValueOptionsFromParms(parms.get());
    EXPECT_EQ(given.dateOrder, "DMY");
    EXPECT_EQ(given.precision, 40u);
    EXPECT_TRUE(given.caseSensitive);
    EXPECT_EQ(given.timestampIncrement, 1000u);
    EXPECT_EQ(given.dateFormat, "YYYY-MM-DD");
    EXPECT_EQ(given.nearestCentury, 50u);
    EXPECT_EQ(given.scale, 6u);
    EXPECT_EQ(Code(), kCVErrBadParmValue);  // nearest_century above 100
    EXPECT_EQ(Parms(), (std::vector<std::string>{"nearest_century"}));

    // The order's letters are matched without regard to case, and the result follows the options
    // in force at the time of the call.
    options_.dateOrder = "dmy";
    EXPECT_EQ(cvDateOrder(), 3);
    options_.dateOrder = "MDY";
    EXPECT_EQ(cvDateOrder(), 2);
}

}  // namespace
