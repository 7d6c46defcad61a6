/*
 * Checks CVValue::ConvertTo across pairs of source and target types. The first test is
 * table-driven: small builder functions describe a source as a type, a size and a routine that
 * writes its storage, and a row states the error code, error parameters and target text to expect.
 * The later tests compare two routes to one result, such as double to NUMERIC directly against
 * double to text to NUMERIC, over fixed tables and seeded random values. Clear, Code, Parms and
 * options_ come from the fixture, and Clear has to run between conversions whose errors are judged
 * separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/CVNumbers.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueInternal.h"
#include "engine/values/ValueTestSupport.h"
#include "support/SpanishLocale.h"

namespace {

using Fill = std::function<void(CVValue&)>;

// A recipe and not a value: the fill routine runs later, on a CVValue that the test has already
// created with this type and size. The builders below capture their arguments by copy, because the
// routine outlives the call that made it.
struct Source {
    unsigned type;
    uint16_t size;
    Fill fill;
};

// Copies the raw bytes of v into the storage, so T must have the width of the type code's stored
// form: int32_t for kCVInteger, uint8_t for kCVTinyint. Rows whose literal would deduce another
// width name T explicitly, as in Number<int64_t>(kCVBigint, -2).
template <class T>
Source Number(unsigned type, T v) {
    return {type, 0, [v](CVValue& x) { std::memcpy(x.data, &v, sizeof v); }};
}
Source Int(int32_t v) {
    return Number(kCVInteger, v);
}
Source Dbl(double v) {
    return Number(kCVDouble, v);
}
// Texts are counted: a 16-bit length, then the bytes with no terminator needed. The declared size
// of 200 is the room for the bytes, so a row's text has to stay within it.
Source Text(std::string s) {
    return {kCVVarchar, 200, [s](CVValue& x) { cvCountedSet(static_cast<uint16_t>(s.size()), x.data, s.data()); }};
}
Source Bytes(std::vector<uint8_t> b) {
    return {kCVBinary, 64, [b](CVValue& x) { cvCountedSet(static_cast<uint16_t>(b.size()), x.data, b.data()); }};
}
// The text is parsed when the source is filled, then stored at the given precision and scale. With
// the default scale of 6, "99.96" is stored as 99.960000, which is the form its error parameter
// shows.
Source NumSource(const char* text, unsigned precision = 30, unsigned scale = 6) {
    std::string t = text;
    return {kCVNumeric, cvNumericSize(precision, scale), [t](CVValue& x) {
                CVNumeric n;
                cvNumericParse(t.data(), t.size(), &n, 64);
                cvNumericStore(n, x.data, x.StorageSize());
            }};
}
// Takes year, month, day, while cvDateToMinuteWord takes month, day, year; swapping them would
// still compile, since all are integers.
Source Day(int year, int month, int day) {
    return {kCVDate, 0, [=](CVValue& x) {
                CVTimestamp ts;
                ts.minutes = cvDateToMinuteWord(month, day, year);
                std::memcpy(x.data, &ts, sizeof ts);
            }};
}

// Gives a value the text that the expected results are written in. Binary and uniqueidentifier are
// rendered here as hex pairs, 258 in two bytes becoming "01 02"; other types go through
// cvValueQuoteText, whose return value is used as the length of the text.
std::string Render(const CVValue& v) {
    if (v.Type() == kCVBinary || v.Type() == kCVUniqueIdentifier) {
        std::string out;
        char hex[4];
        for (int i = 0; i < cvCountedLength(v.data); ++i) {
            // The separating blank goes in front of each byte but the first. A blank, two hex
            // digits and the terminator fill the four bytes of hex exactly.
            std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", v.data[2 + i]);
            out += hex;
        }
        return out;
    }
    char text[256];
    return std::string(text, cvValueQuoteText(v, text, sizeof text));
}

// One row of the matrix. A code of 0 means success and goes with empty parms; otherwise parms
// lists, in order, the strings the error carries, often the value's text and the target type's
// name.
struct Case {
    const char* label;
    Source source;
    unsigned target;
    uint16_t targetSize;
    int32_t code;
    std::vector<std::string> parms;
    const char* result;  // null: not checked
};

using ValuesConvertTest = ValueTest;

// The rows separate two failures: -158 where the value does not fit the target's range, -157 where
// the value or the pair of types cannot be converted. The split depends on the route: 123456 to
// numeric(5,2) from text gives -157, while 99.96 to numeric(3,1) from a NUMERIC gives -158,
// because it rounds to 100.0 and needs a fourth digit.
TEST_F(ValuesConvertTest, ConversionMatrix) {
    // NaN compares false with any bound, so a check such as "v < min || v > max" lets it through.
    // The rows that use it demand an error from the integer targets and from NUMERIC.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A double's range is judged before its fraction is dropped: 12.99 gives 12, but 2147483647.9
    // fails although 2147483647 would fit. Targets differ on purpose-built edges: -5.0 becomes 0
    // as unsigned int yet fails as unsigned bigint, and 2^63 saturates as bigint. Text to integer
    // skips blanks (" 1 2 " is 12) and rejects "12a", while text to double reads the leading
    // number and ignores the rest. Integers become binary high byte first and lose high bytes when
    // cut, so 258 (0x0102) in binary(1) is 02. Dates become integers as 2024 * 10000 + 1 * 100 +
    // 31 = 20240131.
    const Case cases[] = {
        {"70000 to smallint", Int(70000), kCVSmallint, 0, -158, {"70000"}, nullptr},
        {"-1 to unsigned smallint", Int(-1), kCVUnsignedSmallint, 0, -158, {"-1"}, nullptr},
        {"300 to tinyint", Int(300), kCVTinyint, 0, -158, {"300"}, nullptr},
        {"tinyint 2 to bit", Number<uint8_t>(kCVTinyint, 2), kCVBit, 0, -158, {"2"}, nullptr},
        {"bigint 2^40 to integer",
         Number<int64_t>(kCVBigint, 1LL << 40),
         kCVInteger,
         0,
         -158,
         {"1099511627776"},
         nullptr},
        {"unsigned bigint max to bigint",
         Number<uint64_t>(kCVUnsignedBigint, UINT64_MAX),
         kCVBigint,
         0,
         -158,
         {"18446744073709551615"},
         nullptr},
        {"unsigned int to integer",
         Number<uint32_t>(kCVUnsignedInt, 3000000000u),
         kCVInteger,
         0,
         -158,
         {"3000000000"},
         nullptr},
        {"numeric 2.9 to integer", NumSource("2.9"), kCVInteger, 0, 0, {}, "2"},
        {"numeric -2.9 to integer", NumSource("-2.9"), kCVInteger, 0, 0, {}, "-2"},
        {"numeric 3e9 to integer", NumSource("3000000000", 30, 0), kCVInteger, 0, -158, {"3000000000.000000"}, nullptr},
        {"numeric 3e9 to unsigned int", NumSource("3000000000"), kCVUnsignedInt, 0, 0, {}, "3000000000"},
        {"numeric -7.5 to unsigned bigint", NumSource("-7.5"), kCVUnsignedBigint, 0, -158, {"-7.500000"}, nullptr},
        {"double 2147483647.0", Dbl(2147483647.0), kCVInteger, 0, 0, {}, "2147483647"},
        {"double 2147483647.9", Dbl(2147483647.9), kCVInteger, 0, -158, {"2147483647.90000021"}, nullptr},
        {"double -2147483648.0", Dbl(-2147483648.0), kCVInteger, 0, 0, {}, "-2147483648"},
        {"double 12.99", Dbl(12.99), kCVInteger, 0, 0, {}, "12"},
        {"double -5 to unsigned int", Dbl(-5.0), kCVUnsignedInt, 0, 0, {}, "0"},
        {"double -5 to unsigned bigint", Dbl(-5.0), kCVUnsignedBigint, 0, -158, {"-5"}, nullptr},
        {"double 2^63 to bigint saturates", Dbl(9223372036854775808.0), kCVBigint, 0, 0, {}, "9223372036854775807"},
        {"double 1e-40 to float", Dbl(1e-40), kCVFloat, 0, -158, {"9.99999999999999881E-41"}, "0"},
        {"double 0 to float", Dbl(0.0), kCVFloat, 0, 0, {}, "0"},
        {"NaN to integer", Dbl(nan), kCVInteger, 0, -158, {"NaN"}, nullptr},
        {"NaN to bigint", Dbl(nan), kCVBigint, 0, -158, {"NaN"}, nullptr},
        {"NaN to unsigned int", Dbl(nan), kCVUnsignedInt, 0, -158, {"NaN"}, nullptr},
        {"NaN to unsigned bigint", Dbl(nan), kCVUnsignedBigint, 0, -158, {"NaN"}, nullptr},
        {"NaN to numeric", Dbl(nan), kCVNumeric, cvNumericSize(10, 2), -157, {"NaN", "numeric"}, nullptr},
        {"blanks between digits", Text(" 1 2 "), kCVInteger, 0, 0, {}, "12"},
        {"12a to integer", Text("12a"), kCVInteger, 0, -157, {"12a", "integer"}, nullptr},
        {"4294967296 to unsigned int", Text("4294967296"), kCVUnsignedInt, 0, -158, {"4294967296"}, nullptr},
        {"-1 to unsigned int", Text("-1"), kCVUnsignedInt, 0, -157, {"-1", "unsigned int"}, nullptr},
        {"empty text to integer", Text(""), kCVInteger, 0, 0, {}, "0"},
        {"text 70000 to smallint", Text("70000"), kCVSmallint, 0, -158, {"70000"}, nullptr},
        {"text to double", Text("  -2.5e3xyz"), kCVDouble, 0, 0, {}, "-2500"},
        {"text without number to double", Text("abc"), kCVDouble, 0, 0, {}, "0"},
        {"1.5e2 to numeric(5,2)", Text("1.5e2"), kCVNumeric, cvNumericSize(5, 2), 0, {}, "150.00"},
        {"123456 to numeric(5,2)",
         Text("123456"),
         kCVNumeric,
         cvNumericSize(5, 2),
         -157,
         {"123456", "numeric"},
         nullptr},
        {"99.96 to numeric(3,1)", NumSource("99.96"), kCVNumeric, cvNumericSize(3, 1), -158, {"99.960000"}, nullptr},
        {"double to numeric(10,2)", Dbl(3.14159), kCVNumeric, cvNumericSize(10, 2), 0, {}, "3.14"},
        {"integer to numeric(3,0)", Int(-12345), kCVNumeric, cvNumericSize(3, 0), -158, {"-12345"}, nullptr},
        {"12345 to varchar(4)", Int(12345), kCVVarchar, 4, -157, {"12345", "varchar"}, nullptr},
        {"abcdef to varchar(4)", Text("abcdef"), kCVVarchar, 4, 0, {}, "abcd"},
        {"numeric to varchar", NumSource("12.345", 5, 3), kCVVarchar, 10, 0, {}, "12.345"},
        {"double to varchar", Dbl(0.5), kCVVarchar, 10, 0, {}, ".5"},
        {"date to varchar", Day(2024, 1, 31), kCVVarchar, 30, 0, {}, "2024-01-31"},
        {"258 to binary(2)", Int(258), kCVBinary, 2, 0, {}, "01 02"},
        {"258 to binary(1)", Int(258), kCVBinary, 1, 0, {}, "02"},
        {"bigint to binary(8)", Number<int64_t>(kCVBigint, -2), kCVBinary, 8, 0, {}, "FF FF FF FF FF FF FF FE"},
        {"binary to integer", Bytes({0x01, 0x02}), kCVInteger, 0, 0, {}, "258"},
        {"16 bytes to uuid",
         Bytes(std::vector<uint8_t>(16, 0xAB)),
         kCVUniqueIdentifier,
         16,
         0,
         {},
         "AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB"},
        {"15 bytes to uuid",
         Bytes(std::vector<uint8_t>(15, 0xAB)),
         kCVUniqueIdentifier,
         16,
         -157,
         {"binary", "uniqueidentifier"},
         nullptr},
        {"braced text to uuid",
         Text("{0A1B2C3D-0000-0000-0000-000000000000}"),
         kCVUniqueIdentifier,
         16,
         0,
         {},
         "0A 1B 2C 3D 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"uuid text with g",
         Text("0A1B2C3G-0000-0000-0000-000000000000"),
         kCVUniqueIdentifier,
         16,
         -157,
         {"0A1B2C3G-0000-0000-0000-000000000000", "uniqueidentifier"},
         nullptr},
        {"date to integer", Day(2024, 1, 31), kCVInteger, 0, 0, {}, "20240131"},
        {"date to smallint", Day(2024, 1, 31), kCVSmallint, 0, -157, {"2024-01-31", "smallint"}, nullptr},
        {"date to unsigned smallint",
         Day(2024, 1, 31),
         kCVUnsignedSmallint,
         0,
         -157,
         {"2024-01-31", "unsigned int"},
         nullptr},
        {"date to bigint", Day(2024, 1, 31), kCVBigint, 0, -157, {"2024-01-31", "bigint"}, nullptr},
        {"integer to date", Int(20240131), kCVDate, 0, 0, {}, "2024-01-31"},
        {"text to date", Text("2024-01-31 10:30"), kCVDate, 0, 0, {}, "2024-01-31"},
        {"text to time", Text("10:30:15"), kCVTime, 0, 0, {}, "10:30:15.000"},
        {"text to timestamp",
         Text("31/1/2024"),
         kCVTimestampType,
         0,
         -157,
         {"31/1/2024", "date\\time\\timestamp"},
         nullptr},
        {"text to timestamp with time zone",
         Text("2024-01-31 10:00+02:00"),
         kCVTimestampTz,
         0,
         0,
         {},
         "2024-01-31 10:00:00.000+02:00"},
        {"date to time", Day(2024, 1, 31), kCVTime, 0, -157, {"2024-01-31", "time"}, nullptr},
        {"double to binary", Dbl(1.0), kCVBinary, 8, -157, {"1", "binary"}, nullptr},
        {"to a code without a type", Int(1), 7, 0, -157, {}, nullptr},
        {"to long varchar without streams", Text("x"), kCVLongVarchar, 0, -749, {}, nullptr},
    };
    for (const Case& c : cases) {
        Clear();
        // Filling the storage directly keeps ConvertTo out of the set-up, so a failure in a row
        // belongs to the one conversion under test.
        CVValue source(c.source.type, c.source.size);
        c.source.fill(source);
        CVValue target(c.target, c.targetSize);
        CVValue::ConvertTo(&target, source);
        EXPECT_EQ(Code(), c.code) << c.label;
        EXPECT_EQ(Parms(), c.parms) << c.label;
        if (c.result != nullptr && c.code == 0) {
            EXPECT_EQ(Render(target), c.result) << c.label;
        }
        // A failed conversion can still leave a defined target. The row for 1e-40 to float uses
        // this: the value lies below the smallest normal float, so -158 is reported and the target
        // must nevertheless read 0.
        if (c.result != nullptr && c.code != 0) {
            EXPECT_EQ(Render(target), c.result) << c.label;
        }
    }
}

// Under the C library's locale of a rep's desktop (the application's toolkit sets it at start) a text reads as
// everywhere else, '.' being its point, and a double written as text reads back as the same double.
TEST_F(ValuesConvertTest, TextsAndDoublesReadAndWrittenAlikeUnderTheSpanishLocale) {
    // Spanish conventions use ',' as the decimal point. Under such a locale strtod stops reading
    // "12.5" after 12 and printf writes "12,5", so a conversion that leans on either without care
    // fails below.
    testsupport::SpanishLocale spanish;
    KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
    const struct {
        const char* text;
        double asDouble;
        const char* asNumeric;  // numeric(12,3)
    } reads[] = {
        {"12.5", 12.5, "12.500"},
        {"-0.001", -0.001, "-.001"},
        {"1e3", 1000.0, "1000.000"},
        {" 12.5", 12.5, "12.500"},
        {"+2.25E-1", 0.225, ".225"},
    };
    for (const auto& c : reads) {
        Clear();
        CVValue source(kCVVarchar, 200);
        Text(c.text).fill(source);
        CVValue asDouble(kCVDouble, 0);
        CVValue::ConvertTo(&asDouble, source);
        double got = 0;
        std::memcpy(&got, asDouble.data, sizeof got);
        // Exact equality is meant: both the text and the literal in the table should give the
        // double nearest to the decimal, so no tolerance is needed even for -0.001, which has no
        // exact binary form.
        EXPECT_EQ(got, c.asDouble) << c.text;
        CVValue asNumeric(kCVNumeric, cvNumericSize(12, 3));
        CVValue::ConvertTo(&asNumeric, source);
        EXPECT_EQ(Code(), 0) << c.text;
        EXPECT_EQ(Render(asNumeric), c.asNumeric) << c.text;
    }
    // Most of these have no finite binary form, so the round trip tests the number of digits
    // written as well as the point. Up to 17 significant digits are needed to get an arbitrary
    // double back.
    const double doubles[] = {12.5, -0.001, 1e3, 0.1, 5.5, 1234.5, 2147483647.9, -2.5e-7, 1e20};
    for (const double value : doubles) {
        Clear();
        CVValue source(kCVDouble, 0);
        std::memcpy(source.data, &value, sizeof value);
        CVValue text(kCVVarchar, 64);
        CVValue::ConvertTo(&text, source);
        // An assertion that stops the test, since without a written text there is nothing
        // meaningful to read back.
        ASSERT_EQ(Code(), 0) << value;
        const std::string written = Render(text);
        EXPECT_EQ(written.find(','), std::string::npos) << written;
        CVValue back(kCVDouble, 0);
        CVValue::ConvertTo(&back, text);
        double got = 0;
        std::memcpy(&got, back.data, sizeof got);
        EXPECT_EQ(got, value) << written;
    }
}

// A double becomes a NUMERIC through its text form: whatever way that conversion is done, it stores what
// the text would, and fails where the text fails (exact decimals, inexact ones, rounding boundaries on
// the scale, large and small magnitudes, negative zero, values past the precision).
TEST_F(ValuesConvertTest, DoubleToNumericStoresWhatItsTextDoes) {
    // No expected results are listed, because the nearest double decides them: 1.005 is held
    // slightly below its decimal value, so rounding to two places depends on the digits its text
    // shows. The table also holds the smallest positive double, 5e-324, and the largest,
    // 1.7976931348623157e308.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             0.125,
                             19.99,
                             -19.99,
                             0.005,
                             0.015,
                             0.025,
                             1.005,
                             2.675,
                             -2.675,
                             49.995,
                             0.994999,
                             0.995,
                             99999999.99,
                             99999999.995,
                             1e8,
                             -1e8,
                             123.456789,
                             0.1 + 0.2,
                             2.0 / 3.0,
                             1e-20,
                             5e-324,
                             1e-300,
                             1e17,
                             1e22,
                             1.7976931348623157e308,
                             4503599627370496.5};
    // The shapes make the same value fit in one and overflow in another. 1e8 has nine integer
    // digits: numeric(10,2) has room for eight and must fail, numeric(10,0) has room for ten.
    // numeric(5,4) leaves a single integer digit, so 19.99 is already too large for it.
    const struct { unsigned precision, scale; } shapes[] = {{10, 2}, {10, 0}, {30, 6}, {5, 4}, {38, 20}, {126, 60}};
    auto check = [&](double value) {
        for (const auto& shape : shapes) {
            char label[96];
            std::snprintf(label, sizeof label, "%.17g to numeric(%u,%u), digits option %u", value, shape.precision,
                          shape.scale, options_.precision);
            char text[32];
            // The reference route. The text is made by cvDoubleToText and not by printf, so both
            // routes start from the engine's own digits.
            const size_t length = cvDoubleToText(value, text, sizeof text);
            Clear();
            CVValue fromText(kCVNumeric, cvNumericSize(shape.precision, shape.scale));
            CVValue textSource(kCVVarchar, 200);
            cvCountedSet(static_cast<uint16_t>(length), textSource.data, text);
            CVValue::ConvertTo(&fromText, textSource);
            // Code and parameters are copied here because the Clear before the second conversion
            // discards them.
            const int32_t textCode = Code();
            const std::vector<std::string> textParms = Parms();
            Clear();
            CVValue fromDouble(kCVNumeric, cvNumericSize(shape.precision, shape.scale));
            CVValue doubleSource(kCVDouble, 0);
            std::memcpy(doubleSource.data, &value, sizeof value);
            CVValue::ConvertTo(&fromDouble, doubleSource);
            // An ASSERT inside a lambda returns from the lambda alone, so a mismatch ends this
            // value's remaining shapes while the loops below go on with the next value.
            ASSERT_EQ(Code(), textCode) << label;
            ASSERT_EQ(Parms(), textParms) << label;
            // Compares the stored bytes and not a rendering, which also catches a different sign
            // on zero or another encoding of the same number. It runs after failures too: both
            // routes must leave the target in the same state.
            ASSERT_EQ(std::memcmp(fromDouble.data, fromText.data, fromText.StorageSize()), 0) << label;
        }
    };
    // Besides the table: random bit patterns, prices in cents and values of every magnitude, from a fixed seed.
    uint64_t state = 0x5EED;
    // Unsigned arithmetic wraps modulo 2^64, so the sequence repeats from run to run and a failure
    // can be reproduced. The state is captured by reference and carries on through the three
    // passes below, which therefore draw different values.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state;
    };
    constexpr int kGenerated = 2000;
    // The option takes part in the result: with 6 digits a value such as 123.456789, which has
    // nine, cannot be kept whole, and both routes have to lose the same digits.
    for (uint32_t digitsOption : {30u, 6u, 40u}) {
        options_.precision = digitsOption;  // how many digits a parse keeps
        for (double value : values) {
            check(value);
            check(-value);
        }
        for (int i = 0; i < kGenerated; ++i) {
            // All 64 bits are used as a double's pattern, which reaches subnormals, infinities and
            // both signs. NaN is left out here and has its own row in the matrix.
            const uint64_t bits = next();
            double random = 0;
            std::memcpy(&random, &bits, sizeof random);
            if (!std::isnan(random))
                check(random);
            // Amounts from 0.00 to 999999.99 in steps of a cent.
            check(static_cast<double>(next() % 100000000) / 100.0);
            // A mantissa of up to five digits times a power of ten from -40 to 39. The cast to int
            // must come before the subtraction, or the unsigned result would wrap for remainders
            // under 40.
            check(static_cast<double>(next() % 100000) * std::pow(10.0, static_cast<int>(next() % 80) - 40));
        }
    }
}

// A NUMERIC becomes a double as its text reads: whatever way that conversion is done, it gives what strtod gives
// for the value's text at its scale (figures of numeric(28,8), digits cut by the scale, the longest mantissa a
// double holds exactly and one past it, powers of ten at and past 10^22, tiny and large magnitudes).
TEST_F(ValuesConvertTest, NumericToDoubleReadsWhatItsTextDoes) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and reads as the even neighbour
    // 9007199254740992. 10^22 is the last power of ten a double holds exactly, so 10^23 shows
    // whether a conversion that scales by powers of ten rounds twice.
    const char* const values[] = {"0",
                                  "19.99",
                                  "0.1",
                                  "0.3",
                                  "2.675",
                                  "1234.56789012",
                                  "99999999999999",
                                  "99999999999999.9",
                                  "999999999999999999",
                                  "12345678901234567890.12345678",
                                  "0.00000001",
                                  "0.000000015",
                                  "0.0000000000000000000001",
                                  "0.00000000000000000000001",
                                  "10000000000000000000000",
                                  "100000000000000000000000",
                                  "123456789012345678901234567890",
                                  "4503599627370497",
                                  "9007199254740993",
                                  "1e-40",
                                  "5e60"};
    const struct { unsigned precision, scale; } shapes[] = {{28, 8}, {20, 0}, {30, 6}, {38, 20}, {126, 60}, {126, 120}};
    // The expected double comes from the number as loaded back from storage, not from the digits
    // passed in. Digits cut by the scale, or a value too large for the shape such as 5e60 in
    // numeric(20,0), thus affect both sides alike.
    auto check = [&](const std::string& digits, const auto& shape) {
        CVValue number(kCVNumeric, cvNumericSize(shape.precision, shape.scale));
        CVNumeric n;
        cvNumericParse(digits.data(), digits.size(), &n, 64);
        cvNumericStore(n, number.data, number.StorageSize());
        char text[128];
        const size_t length = cvNumericToText(cvNumericLoad(number.data), text, sizeof text, shape.scale);
        // The std::string supplies the terminator that strtod needs, as the text is taken by its
        // length. strtod follows the process locale, so this reference depends on '.' being the
        // decimal point there.
        const double expected = std::strtod(std::string(text, length).c_str(), nullptr);
        CVValue target(kCVDouble, 0);
        CVValue::ConvertTo(&target, number);
        double got = 0;
        std::memcpy(&got, target.data, sizeof got);
        // Bytes are compared because == treats 0.0 and -0.0 as equal, and the table includes zero
        // with a minus sign in front.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << digits << " as numeric(" << shape.precision << "," << shape.scale << "): text "
            << std::string(text, length) << " reads " << expected << ", converted " << got;
    };
    for (const auto& shape : shapes) {
        for (const char* value : values) {
            check(value, shape);
            check(std::string("-") + value, shape);
        }
    }
    {
        // A check that does not lean on strtod: 1234.5 is exact in binary, so the expected double
        // can be written as a literal.
        CVValue figure(kCVNumeric, cvNumericSize(28, 8));
        CVNumeric n;
        cvNumericParse("-1234.5", 7, &n, 64);
        cvNumericStore(n, figure.data, figure.StorageSize());
        CVValue target(kCVDouble, 0);
        CVValue::ConvertTo(&target, figure);
        double got = 0;
        std::memcpy(&got, target.data, sizeof got);
        EXPECT_EQ(got, -1234.5);
    }
    // Besides the table: figures of every length and magnitude, from a fixed seed.
    uint64_t state = 0xF16E;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, and the remainders taken
        // below would inherit that. Dropping 11 bits leaves the better 53.
        return state >> 11;
    };
    for (int i = 0; i < 3000; ++i) {
        // Up to 12 digits followed by up to 5 give at most 17, around the limit of what a double's
        // mantissa can hold.
        std::string digits = std::to_string(next() % 1000000000000ull) + std::to_string(next() % 100000);
        // The length becomes 1 up to the full size, so the string is not empty and the remainders
        // taken from it do not divide by zero.
        digits.resize(1 + next() % digits.size());
        // The point may land at either end: "1234" can become ".1234" or "1234.".
        const size_t point = next() % (digits.size() + 1);
        digits.insert(point, ".");
        // About a third become tiny values whose digits start at the eighth decimal. At scale 8,
        // 0.000000015 has room for its first digit and not for its second, so the loss of digits
        // in storage is exercised.
        if (next() % 3 == 0) {
            digits = "0.0000000" + std::to_string(next() % 1000);
        }
        // The shapes are taken in turn, which gives each of the six 500 of the 3000 figures.
        check((i % 2 ? "-" : "") + digits, shapes[i % std::size(shapes)]);
    }
}

TEST_F(ValuesConvertTest, TimeIsPlacedOnTodayAndTimestampsTakeTheLocalOffset) {
    // The clock has to be replaced before the first conversion, since a TIME has no date of its
    // own and takes the current local day. The offset is in seconds.
    CVFixedTimeSource zone(kTestNowMicros, -3 * 3600);
    cvSetTimeSource(&zone);
    CVValue time(kCVTime, 0);
    time.SetCString("08:15");
    CVValue ts(kCVTimestampType, 0);
    CVValue::ConvertTo(&ts, time);
    EXPECT_EQ(Render(ts), "2024-01-05 08:15:00.000");  // 14:07 UTC is 11:07 on the 5th at -03:00
    CVValue tz(kCVTimestampTz, 0);
    // Continues from the converted timestamp: the wall-clock time stays 08:15 and the local offset
    // is attached, with no shift of the hours.
    CVValue::ConvertTo(&tz, ts);
    EXPECT_EQ(Render(tz), "2024-01-05 08:15:00.000-03:00");
    EXPECT_EQ(Code(), 0);
}

}  // namespace
