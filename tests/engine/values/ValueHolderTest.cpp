#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueInternal.h"
#include "engine/values/ValueTestSupport.h"

namespace {

std::string Counted(const uint8_t* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 2), cvCountedLength(counted));
}

void* FailingAlloc(size_t) {
    return nullptr;
}

using ValueHolderTest = ValueTest;

TEST_F(ValueHolderTest, InlineAndHeapStorage) {
    CVValue numeric(kCVNumeric, cvNumericSize(30, 6));
    EXPECT_EQ(numeric.StorageSize(), 18u);
    EXPECT_EQ(numeric.heap, nullptr);
    EXPECT_EQ(numeric.data, numeric.inlineStorage);
    EXPECT_EQ(numeric.data[1], kCVNumericZero);

    CVValue text(kCVVarchar, 100);
    EXPECT_EQ(text.StorageSize(), 102u);
    ASSERT_NE(text.heap, nullptr);
    EXPECT_EQ(text.data, text.heap);
    text.SetCString(std::string(150, 'x').c_str());
    EXPECT_EQ(cvCountedLength(text.data), 100);  // cut at the declared size
    EXPECT_EQ(Code(), 0);
}

TEST_F(ValueHolderTest, HeapFailureShrinksTheDeclaredSizeAndPostsOutOfMemory) {
    CVValueHeapAllocFn previous = cvSetValueHeapAllocator(FailingAlloc);
    CVValue text(kCVVarchar, 100);
    EXPECT_EQ(Code(), kCVErrOutOfMemory);
    EXPECT_EQ(text.heap, nullptr);
    EXPECT_EQ(text.data, text.inlineStorage);
    EXPECT_EQ(text.size, 62);
    text.SetCString(std::string(100, 'y').c_str());
    EXPECT_EQ(cvCountedLength(text.data), 62);  // fits the inline storage

    Clear();
    CVValue wide(kCVNumeric, cvNumericSize(127, 2));
    EXPECT_EQ(Code(), kCVErrOutOfMemory);
    EXPECT_EQ(wide.size, cvNumericSize(10, 0));
    cvSetValueHeapAllocator(previous);
}

TEST_F(ValueHolderTest, SettersStoreOrConvert) {
    CVValue integer(kCVInteger, 0);
    integer.SetInteger(42);
    EXPECT_EQ(integer.GetInteger(), 42);
    integer.SetDouble(-7.9);
    EXPECT_EQ(integer.GetInteger(), -7);

    CVValue text(kCVVarchar, 3);
    text.SetCString("ab");
    text.SetInteger(12345);
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"12345", "varchar"}));
    EXPECT_EQ(Counted(text.data), "ab");  // the previous text stays

    Clear();
    CVValue fromText(kCVVarchar, 20);
    fromText.SetCString(" 42 ");
    EXPECT_EQ(fromText.GetSmallint(), 42);
    EXPECT_EQ(fromText.GetUnsignedBigint(), 42u);
    EXPECT_DOUBLE_EQ(fromText.GetDouble(), 42.0);
    EXPECT_EQ(Code(), 0);

    CVValue bit(kCVBit, 0);
    bit.SetBigint(1);
    EXPECT_EQ(bit.GetBit(), 1);
    bit.SetBigint(2);
    EXPECT_EQ(Code(), kCVErrOutOfRange);
}

TEST_F(ValueHolderTest, DatePartsAreChecked) {
    CVValue ts(kCVTimestampType, 0);
    CVDateParts parts;
    parts.year = 2023;
    parts.month = 1;
    parts.day = 29;
    ts.SetFromDateParts(parts);
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"date\\time\\timestamp", "date\\time\\timestamp"}));

    Clear();
    parts.year = 2024;
    parts.hour = 23;
    parts.micro = 999999;
    ts.SetFromDateParts(parts);
    EXPECT_EQ(Code(), 0);
    CVDateParts back;
    ts.GetDateParts(&back);
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 1);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.weekday, 4);  // Thursday
    EXPECT_EQ(back.micro, 999999u);

    options_.timestampIncrement = 1000;
    CVTimestamp record{0, 1234567, 0, 0};
    ts.SetTimestamp(&record);
    EXPECT_EQ(record.micros, 1234000u);  // rounded in the caller's record too
}

TEST_F(ValueHolderTest, NumericPackedDecimalInAndOut) {
    CVValue numeric(kCVNumeric, cvNumericSize(5, 2));
    const uint8_t packed[] = {0x01, 0x23, 0x4D};  // -12.34 at (5, 2)
    numeric.SetNumeric(packed, 5, 2);
    EXPECT_EQ(Code(), 0);
    char text[32];
    EXPECT_EQ(std::string(text, cvValueQuoteText(numeric, text, sizeof text)), "-12.34");
    uint8_t out[2];
    numeric.GetNumeric(out, 3, 1);  // -12.3, digits beyond the scale dropped
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x3D);
    numeric.GetNumeric(out, 2, 1);
    EXPECT_EQ(Code(), kCVErrOutOfRange);

    Clear();
    const uint8_t bad[] = {0x12, 0x3A};
    numeric.SetNumeric(bad, 3, 1);
    EXPECT_EQ(Code(), kCVErrOutOfRange);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"numeric"}));

    Clear();
    CVValue integer(kCVInteger, 0);
    const uint8_t big[] = {0x99, 0x99, 0x99, 0x99, 0x9C};  // 999999999 at (9, 0)
    integer.SetNumeric(big, 9, 0);
    EXPECT_EQ(integer.GetInteger(), 999999999);
}

// What a holder of the type reads back: its quoted text, or "error <code>: <parms>" when the set failed.
struct HolderOutcome {
    std::string shown;
    int32_t code;
    std::vector<std::string> parms;
    bool operator==(const HolderOutcome& o) const { return shown == o.shown && code == o.code && parms == o.parms; }
};

// Texts and 64-bit integers into DATE, NUMERIC and INTEGER holders (how prepared parameters receive them) read as
// the same value converted from a varchar or a bigint holder: the value, the cut of a long text, the error and
// its parameters.
class ValueSettersMatchTheConversionTest : public ValueTest {
  protected:
    HolderOutcome Outcome(const CVValue& v) {
        HolderOutcome o{"", Code(), Parms()};
        if (o.code >= 0) {
            char text[200];
            o.shown = std::string(text, cvValueQuoteText(v, text, sizeof text));
        }
        Clear();
        return o;
    }
    HolderOutcome ByText(unsigned type, uint16_t size, const std::string& text) {
        CVValue v(type, size);
        v.SetText(text.data(), text.size());
        return Outcome(v);
    }
    HolderOutcome ByVarchar(unsigned type, uint16_t size, const std::string& text) {
        CVValue from(kCVVarchar, cvTypeTextLength(type));
        from.SetText(text.data(), text.size());
        CVValue v(type, size);
        CVValue::ConvertTo(&v, from);
        return Outcome(v);
    }
    HolderOutcome ByBigint(unsigned type, int64_t x) {
        CVValue v(type, 0);
        v.SetBigint(x);
        return Outcome(v);
    }
    HolderOutcome ByBigintHolder(unsigned type, int64_t x) {
        CVValue from(kCVBigint, 0);
        std::memcpy(from.data, &x, sizeof x);
        CVValue v(type, 0);
        CVValue::ConvertTo(&v, from);
        return Outcome(v);
    }
};

TEST_F(ValueSettersMatchTheConversionTest, TextsIntoDateAndNumericHolders) {
    constexpr int32_t kFails = 1;
    const uint16_t money = cvNumericSize(12, 2);
    struct Case {
        unsigned type;
        uint16_t size;
        std::string text;
        const char* shown;  // null: a failure
        int32_t code;       // kFails: any error
    } cases[] = {
        {kCVDate, 0, "1995-09-01", "1995-09-01", 0},
        {kCVDate, 0, "2024-02-29", "2024-02-29", 0},
        {kCVDate, 0, "2023-02-29", nullptr, kCVErrNotConvertible},
        {kCVDate, 0, "2024-13-01", nullptr, kCVErrNotConvertible},
        {kCVDate, 0, "0000-01-01", nullptr, kCVErrNotConvertible},
        {kCVDate, 0, "9999-12-31", "9999-12-31", 0},
        {kCVDate, 0, "1995-9-1", "1995-09-01", 0},
        {kCVDate, 0, "  1995-09-01  ", "1995-09-01", 0},
        {kCVDate, 0, "1995-09-01x", nullptr, kCVErrNotConvertible},
        {kCVDate, 0, "12:30", "2024-01-05", 0},                                        // no date: today's
        {kCVDate, 0, "1995-09-01" + std::string(120, ' ') + "junk", "1995-09-01", 0},  // read up to 99 bytes
        {kCVNumeric, money, "1234.5", "1234.50", 0},
        {kCVNumeric, money, "-1234.567", "-1234.57", 0},
        {kCVNumeric, money, "9999999999.99", "9999999999.99", 0},
        {kCVNumeric, money, "99999999999.99", nullptr, kFails},
        {kCVNumeric, money, "12a", nullptr, kCVErrNotConvertible},
        {kCVNumeric, money, "7" + std::string(130, ' ') + "x", "7.00", 0},  // cut at 128 bytes before reading
        {kCVInteger, 0, "2147483647", "2147483647", 0},
        {kCVInteger, 0, "2147483648", nullptr, kFails},
    };
    for (const Case& c : cases) {
        const HolderOutcome text = ByText(c.type, c.size, c.text);
        EXPECT_EQ(text, ByVarchar(c.type, c.size, c.text)) << c.text;
        if (c.code == kFails) {
            EXPECT_LT(text.code, 0) << c.text;
        } else {
            EXPECT_EQ(text.code, c.code) << c.text;
        }
        if (c.shown != nullptr) {
            EXPECT_EQ(text.shown, c.shown) << c.text;
        }
    }
}

TEST_F(ValueSettersMatchTheConversionTest, BigintsIntoIntegerHolders) {
    const int64_t values[] = {0, -1, 2147483647, -2147483648, 2147483648, -2147483649, INT64_MAX, INT64_MIN};
    for (const unsigned type : {kCVInteger, kCVSmallint, kCVBigint}) {
        for (const int64_t x : values) {
            const HolderOutcome direct = ByBigint(type, x);
            EXPECT_EQ(direct, ByBigintHolder(type, x)) << type << " " << x;
            const bool fits = type == kCVBigint || (type == kCVInteger && x >= INT32_MIN && x <= INT32_MAX) ||
                              (type == kCVSmallint && x >= INT16_MIN && x <= INT16_MAX);
            EXPECT_EQ(direct.code, fits ? 0 : kCVErrOutOfRange) << type << " " << x;
            if (fits) {
                EXPECT_EQ(direct.shown, std::to_string(x));
            }
        }
    }
}

TEST_F(ValueHolderTest, TextLengthsAndReads) {
    CVValue uuid(kCVUniqueIdentifier, 16);
    EXPECT_EQ(uuid.TextLength(false), 36u);
    CVValue numeric(kCVNumeric, cvNumericSize(30, 6));
    EXPECT_EQ(numeric.ByteLength(), 8u);
    CVValue integer(kCVInteger, 0);
    integer.SetInteger(-123);
    EXPECT_EQ(integer.TextLength(false), 4u);
    EXPECT_EQ(integer.ByteLength(), 4u);

    CVValue text(kCVVarchar, 20);
    text.SetCString("ab");
    char padded[5];
    text.GetTextBlankPadded(padded, 5);
    EXPECT_EQ(std::string(padded, 5), "ab   ");

    text.SetCString("h\xC3\xA9llo\xF0\x9F\x98\x80");  // é and an emoji
    EXPECT_EQ(text.TextLength(false), 10u);
    EXPECT_EQ(text.TextLength(true), 7u);  // the emoji counts 2
    char small[3];
    size_t length = 0;
    text.ToText(small, sizeof small, &length, true);
    EXPECT_EQ(std::string(small), "h");  // é does not fit whole before the NUL

    CVLongPosition position;
    std::string pieces;
    bool more = true;
    while (more) {
        char piece[4];
        text.ReadTextPart(piece, sizeof piece, &length, false, &more, &position);
        ASSERT_GT(length, 0u);
        pieces.append(piece, length);
    }
    EXPECT_EQ(pieces, "h\xC3\xA9llo\xF0\x9F\x98\x80");
    // Moving back restarts from the start and reaches the same bytes as a fresh read.
    ASSERT_EQ(text.ReadLongPart(5, true, &position), 1);
    CVLongPosition fresh;
    ASSERT_EQ(text.ReadLongPart(5, true, &fresh), 1);
    EXPECT_EQ(position.bytePosition, fresh.bytePosition);
    EXPECT_EQ(position.bytePosition, 6u);

    // UTF-16 pieces never split the surrogate pair of the emoji.
    CVLongPosition wide;
    std::u16string units;
    do {
        uint16_t piece[3];
        text.ReadWideTextPart(piece, 3, &length, true, &more, &wide);
        ASSERT_GT(length, 0u);
        units.append(reinterpret_cast<char16_t*>(piece), length);
    } while (more);
    EXPECT_EQ(units, u"h\u00e9llo\U0001F600");

    CVValue built(kCVVarchar, 20);
    const char16_t source[] = u"\u00e9t\U0001F600";
    built.AppendWideText(reinterpret_cast<const uint16_t*>(source), 4, nullptr);
    EXPECT_EQ(Counted(built.data), "\xC3\xA9t\xF0\x9F\x98\x80");

    text.SetCString("abc");
    text.AppendText("defghij", 7, nullptr);
    text.AppendBytes(reinterpret_cast<const uint8_t*>("0123456789abcdef"), 16, nullptr);
    EXPECT_EQ(Counted(text.data), "abcdefghij0123456789");
    CVValue target(kCVInteger, 0);
    target.AppendText("1", 1, nullptr);
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_TRUE(Parms().empty());
}

TEST_F(ValueHolderTest, TypeNamesAndUuidSetter) {
    EXPECT_STREQ(cvTypeName(31), "?");
    EXPECT_STREQ(cvTypeName(7), "?");
    EXPECT_STREQ(cvTypeName(13), "date\\time\\timestamp");
    EXPECT_STREQ(cvTypeName(13 | 0x80), "date\\time\\timestamp");

    uint8_t counted[2 + 16];
    cvCountedSet(15, counted, "0123456789abcde");
    CVValue uuid(kCVUniqueIdentifier, 16);
    uuid.SetUuid(counted);
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"binary", "uniqueidentifier"}));
    Clear();
    cvCountedSet(16, counted, "0123456789abcdef");
    CVValue text(kCVVarchar, 40);
    text.SetUuid(counted);
    EXPECT_EQ(Counted(text.data), "30313233-3435-3637-3839-616263646566");
}

// ---- ordering ----

template <class T>
void Put(CVValue& v, T x) {
    std::memcpy(v.data, &x, sizeof x);
}

TEST_F(ValueHolderTest, OrderingOfEachType) {
    CVValue a(kCVBinary, 8), b(kCVBinary, 8);
    cvCountedSet(3, a.data, "ab\0");
    cvCountedSet(2, b.data, "ab");
    EXPECT_EQ(cvCompareValues(a, b), 0);  // trailing zero bytes are ignored
    cvCountedSet(3, a.data, "ab\x01");
    EXPECT_EQ(cvCompareValues(a, b), 1);
    EXPECT_EQ(cvCompareValues(b, a), -1);

    CVValue x(kCVTimestampTz, 0), y(kCVTimestampTz, 0);
    Put(x, CVTimestamp{cvDateToMinuteWord(1, 5, 2024) + 600, 0, 120, 0});  // 10:00 at +02:00
    Put(y, CVTimestamp{cvDateToMinuteWord(1, 5, 2024) + 480, 0, 0, 0});    // 08:00 at +00:00
    EXPECT_EQ(cvCompareValues(x, y), 0);

    CVValue late(kCVDate, 0), early(kCVTimestampType, 0);
    Put(late, CVTimestamp{cvDateToMinuteWord(1, 1, 8000), 0, 0, 0});
    Put(early, CVTimestamp{cvDateToMinuteWord(12, 31, 7000) + 1439, 59999999, 0, 0});
    EXPECT_EQ(cvCompareValues(late, early), 1);

    CVValue u(kCVUnsignedBigint, 0), v(kCVUnsignedBigint, 0);
    Put(u, UINT64_MAX);
    Put(v, uint64_t{1});
    EXPECT_EQ(cvCompareValues(u, v), 1);

    CVValue s(kCVVarchar, 10), t(kCVVarchar, 10);
    s.SetCString("abc");
    t.SetCString("ABC  ");
    EXPECT_EQ(cvCompareValues(s, t), 0);  // the default collation ignores case and trailing blanks
    t.SetCString("abd");
    EXPECT_EQ(cvCompareValues(s, t), -1);
    options_.caseSensitive = true;
    t.SetCString("Abc");
    EXPECT_EQ(cvCompareValues(s, t), -1);  // case-sensitively lower case sorts first

    CVValue m(kCVNumeric, cvNumericSize(10, 2)), n(kCVNumeric, cvNumericSize(10, 2));
    m.SetCString("-1.5");
    n.SetCString("-1.25");
    EXPECT_EQ(cvCompareValues(m, n), -1);

    EXPECT_EQ(cvCompareNulls(false, true), 1);
    EXPECT_EQ(cvCompareNulls(true, false), -1);
    EXPECT_EQ(cvCompareNulls(true, true), 0);
}

TEST_F(ValueHolderTest, DoublesAreTotallyOrderedWithNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {3.0, nan, -inf, 1.0, nan, inf, -2.5, 0.0};
    auto compare = [](double p, double q) {
        CVValue a(kCVDouble, 0), b(kCVDouble, 0);
        Put(a, p);
        Put(b, q);
        return cvCompareValues(a, b);
    };
    EXPECT_EQ(compare(nan, nan), 0);
    EXPECT_EQ(compare(nan, inf), 1);
    EXPECT_EQ(compare(1.0, nan), -1);
    std::sort(values.begin(), values.end(), [&](double p, double q) { return compare(p, q) < 0; });
    EXPECT_EQ(values[0], -inf);
    EXPECT_EQ(values[5], inf);
    EXPECT_TRUE(std::isnan(values[6]) && std::isnan(values[7]));
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        EXPECT_LE(compare(values[i], values[i + 1]), 0);
        EXPECT_EQ(compare(values[i], values[i + 1]), -compare(values[i + 1], values[i]));
    }
    CVValue f(kCVFloat, 0), g(kCVFloat, 0);
    Put(f, std::numeric_limits<float>::quiet_NaN());
    Put(g, 1.0f);
    EXPECT_EQ(cvCompareValues(f, g), 1);
}

}  // namespace
