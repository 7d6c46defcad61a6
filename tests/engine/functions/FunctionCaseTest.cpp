// Every built-in function as rows of one table: function id, result holder, arguments, expected result
// (its text form, "NULL" for no result, "ERR <code>" for a posted error), driven straight over value holders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVDateText.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"
#include "engine/sql/functions/CVSpatial.h"
#include "engine/values/ValueTestSupport.h"

namespace {

// A value spec: "<kind>:<text>". Kinds: i integer, h smallint, l bigint, d double, n numeric(30,10),
// s varchar, x binary (hex), t timestamp, D date, T time, z timestamp with zone ("<ts>@<offset minutes>"),
// p point ("x,y,srid"), null (no value; a NULL argument).
// A result spec: i h l d U(unsigned int) bit s<N> x<N> t D T z g n<p>,<s> u.
struct Case {
    // Appears in the failure message and has no effect on the call, so it should be distinct
    // enough to find the row again.
    const char* label;
    // Handed unchanged to cvCallBuiltin, so the number and not the label decides which function
    // runs.
    unsigned id;
    // Its first letter picks the type of the result holder and the digits after it give the
    // length: "s5" is a varchar of declared length 5, "n30,2" a numeric with precision 30 and
    // scale 2. The length is part of the case, since text functions are expected to stop at it.
    const char* result;
    // In the order the function takes them. A row can have at most 8, the size of the null flag
    // array in Run.
    std::vector<const char*> args;
    // Compared as exact text with what render prints, so scale, trailing zeros and blanks count. A
    // leading "~" switches to a numeric comparison with a tolerance.
    const char* expected;
};

// Reads "y-m-d h:m:s" into a timestamp. The clock fields are taken as local time and are not
// shifted by the offset: 10:00 at offset 60 stays 10:00 and carries 60 beside it, which is why
// switchoffset to +03:00 turns it into 12:00.
CVTimestamp parseTs(const std::string& text, int16_t offset) {
    // The zeros are needed because sscanf leaves a variable alone when its field is missing:
    // "2024-01-07" sets three of them and the time stays midnight.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    // A double, so that the seconds can carry a fraction such as 9.120.
    double s = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s);
    CVDateParts p;
    p.year = static_cast<uint16_t>(y);
    // Months count from 0 in CVDateParts, so "01" is stored as 0 and "12" as 11, while days keep
    // their written number.
    p.month = static_cast<uint8_t>(mo - 1);
    p.day = static_cast<uint8_t>(d);
    p.hour = static_cast<uint8_t>(h);
    p.minute = static_cast<uint8_t>(mi);
    p.second = static_cast<uint8_t>(s);
    // Rounded and not truncated, because a decimal fraction is rarely exact in binary: 9.120 - 9
    // comes out slightly below 0.12, and cutting it would give 119999 microseconds where 120000 is
    // meant.
    p.micro = static_cast<uint32_t>(std::lround((s - std::floor(s)) * 1e6));
    CVTimestamp t;
    CVDateParts::ToTimestamp(p, &t);
    // Set after ToTimestamp has filled t from the parts, which carry no offset here, so that the
    // caller's value is the one that remains.
    t.offset = offset;
    return t;
}

// Turns pairs of hex digits into bytes, "0102ff" into 01 02 ff. An empty text gives an empty
// vector, a single digit left at the end is ignored, and a pair that does not begin with a hex
// digit makes std::stoi throw.
std::vector<uint8_t> unhex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // text.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Builds the empty holder that receives the result, typed by the first letter of the spec.
// Ownership goes to the caller, and a pointer is returned even for a bad spec, so Run need not
// check for null.
std::unique_ptr<CVValue> holder(const std::string& spec) {
    // For types whose declared length is written in the spec: "x32" becomes a binary of length 32.
    // A letter without digits makes std::stoi throw.
    auto sized = [&](unsigned type) {
        return std::make_unique<CVValue>(type, static_cast<uint16_t>(std::stoi(spec.substr(1))));
    };
    // Upper and lower case mean different types here: 'd' is a double and 'D' a date, 't' a
    // timestamp and 'T' a time. Just the first letter is looked at, so "bit" is recognised by its
    // 'b'.
    switch (spec[0]) {
        case 'i':
            return std::make_unique<CVValue>(kCVInteger, 0);
        case 'h':
            return std::make_unique<CVValue>(kCVSmallint, 0);
        case 'l':
            return std::make_unique<CVValue>(kCVBigint, 0);
        case 'U':
            return std::make_unique<CVValue>(kCVUnsignedInt, 0);
        case 'd':
            return std::make_unique<CVValue>(kCVDouble, 0);
        case 'b':
            return std::make_unique<CVValue>(kCVBit, 0);
        case 's':
            return sized(kCVVarchar);
        case 'x':
            return sized(kCVBinary);
        case 't':
            return std::make_unique<CVValue>(kCVTimestampType, 0);
        case 'D':
            return std::make_unique<CVValue>(kCVDate, 0);
        case 'T':
            return std::make_unique<CVValue>(kCVTime, 0);
        case 'z':
            return std::make_unique<CVValue>(kCVTimestampTz, 0);
        case 'g':
            // The same declared length as the point arguments get, so points on both sides of a
            // call are held alike.
            return std::make_unique<CVValue>(kCVGeometry, 32767);
        case 'u':
            return std::make_unique<CVValue>(kCVUniqueIdentifier, 16);
        // Precision and scale are packed into the one size value. render takes the scale back out
        // of it, which is why a result spec of "n30,1" prints 2.5 rounded to 0 places as "3.0".
        case 'n': {
            unsigned p = 0, s = 0;
            std::sscanf(spec.c_str() + 1, "%u,%u", &p, &s);
            return std::make_unique<CVValue>(kCVNumeric, cvNumericSize(p, s));
        }
    }
    // Reached when no case matched. The failure is recorded without stopping the test, and the
    // integer holder below lets the row run on.
    ADD_FAILURE() << "bad result spec " << spec;
    return std::make_unique<CVValue>(kCVInteger, 0);
}

// Builds a filled holder from "<kind>:<text>" and reports through isNull whether the spec stands
// for NULL. The caller owns the holder. The flag is written on each call, so it needs no value
// beforehand.
std::unique_ptr<CVValue> argument(const std::string& spec, bool* isNull) {
    *isNull = spec == "null";
    // Has to come before the kind is read, since "null" begins with the letter of a numeric. A
    // holder is still returned because Run sets a reference from it; the NULL itself travels in
    // the flag.
    if (*isNull)
        return std::make_unique<CVValue>(kCVInteger, 0);
    char kind = spec[0];
    // Skips the letter and the colon: "i:-7" leaves "-7", and "s:" leaves the empty text. A spec
    // shorter than two characters makes substr throw.
    std::string text = spec.substr(2);
    std::unique_ptr<CVValue> v;
    switch (kind) {
        case 'i':
            v = std::make_unique<CVValue>(kCVInteger, 0);
            // The smallint, integer and bigint kinds all go in through this setter; the type the
            // holder was made with is what tells them apart.
            v->SetBigint(std::stoll(text));
            break;
        case 'h':
            v = std::make_unique<CVValue>(kCVSmallint, 0);
            v->SetBigint(std::stoll(text));
            break;
        case 'l':
            v = std::make_unique<CVValue>(kCVBigint, 0);
            v->SetBigint(std::stoll(text));
            break;
        case 'd':
            v = std::make_unique<CVValue>(kCVDouble, 0);
            v->SetDouble(std::stod(text));
            break;
        case 'n': {
            // Numeric arguments have precision 30 and scale 10 whatever the text says, so 2.5
            // arrives with ten decimals. The scale seen in the expected text therefore comes from
            // the result spec and not from the argument.
            v = std::make_unique<CVValue>(kCVNumeric, cvNumericSize(30, 10));
            CVNumeric n;
            // 0 means the text was converted. A text that cannot be converted is reported together
            // with its spelling, and the test goes on.
            EXPECT_EQ(0, cvTextToNumeric(30, 10, &n, text.c_str(), text.size())) << text;
            cvNumericStore(n, v->data, v->StorageSize());
            break;
        }
        case 's':
            // The spare character keeps the declared length at 1 or more for an empty text, while
            // SetText is given the true length, so "s:" is an empty value and not NULL.
            v = std::make_unique<CVValue>(kCVVarchar, static_cast<uint16_t>(text.size() + 1));
            v->SetText(text.c_str(), text.size());
            break;
        case 'x': {
            std::vector<uint8_t> bytes = unhex(text);
            // Same rule as for text: declared one byte longer, filled with the exact count, so the
            // spare byte does not belong to the value.
            v = std::make_unique<CVValue>(kCVBinary, static_cast<uint16_t>(bytes.size() + 1));
            v->SetBinary(bytes.data(), bytes.size());
            break;
        }
        case 't':
        case 'D':
        case 'T':
        case 'z': {
            // The four kinds share one storage form, a CVTimestamp copied into the holder, and
            // differ in the type number alone. That is why one branch can serve them.
            unsigned type = kind == 't'   ? kCVTimestampType
                            : kind == 'D' ? kCVDate
                            : kind == 'T' ? kCVTime
                                          : kCVTimestampTz;
            v = std::make_unique<CVValue>(type, 0);
            int16_t offset = 0;
            // The offset follows an '@' and is in minutes, so "2024-01-05 14:07:00@-330" means
            // five and a half hours behind. Without an '@' the offset stays 0.
            size_t at = text.find('@');
            if (at != std::string::npos) {
                // Read before the text is shortened on the next line, which throws the part after
                // the '@' away.
                offset = static_cast<int16_t>(std::stoi(text.substr(at + 1)));
                text = text.substr(0, at);
            }
            // parseTs expects a date in front, so a plain time such as "23:00:00" is given a
            // placeholder date first.
            CVTimestamp t = parseTs(kind == 'T' ? "0-0-0 " + text : text, offset);
            // Keeps just the minute of the day for a time value, which drops what the placeholder
            // date put into the minutes. Seconds and fraction are held apart from the minutes and
            // stay as they were.
            if (kind == 'T')
                t.minutes = cvTimestampMinuteOfDay(t.minutes);
            // The holder's data is a plain byte area, so the struct is copied in as bytes; render
            // copies it out the same way.
            std::memcpy(v->data, &t, sizeof t);
            break;
        }
        case 'p': {
            v = std::make_unique<CVValue>(kCVGeometry, 32767);
            double x = 0, y = 0;
            int srid = 0;
            // The order is x, y, SRID, so "1.5,-2,4326" has x 1.5 and y -2. Parts that are left
            // out stay 0.
            std::sscanf(text.c_str(), "%lf,%lf,%d", &x, &y, &srid);
            CVPointWriter w;
            // The writer has to be pointed at the holder's data before cvPointMake, which builds
            // the point through it.
            w.Init(v->data);
            // 1 means the point was made. Point arguments must be valid ones; rows about rejected
            // coordinates pass numbers or text to the function under test.
            EXPECT_EQ(cvPointMake(&w, x, y, srid), 1) << spec;
            break;
        }
        default:
            // As with a bad result spec, the failure is noted and an integer stands in, so that
            // the caller never gets a null pointer.
            ADD_FAILURE() << "bad argument spec " << spec;
            v = std::make_unique<CVValue>(kCVInteger, 0);
    }
    return v;
}

// Turns a result holder into the text that a row's expected field is written in. The type of the
// holder decides the form, so the same value can print differently under another result spec.
std::string render(const CVValue& v) {
    char buffer[256];
    switch (v.Type()) {
        // The whole-number types print as plain decimals, a bit as 0 or 1. An unsigned int is read
        // through the wider 64-bit getter as well.
        case kCVSmallint:
        case kCVInteger:
        case kCVBigint:
        case kCVBit:
        case kCVUnsignedInt:
            return std::to_string(v.GetBigint());
        case kCVDouble:
            // Fifteen significant digits hide the noise in the last places of a double. Radians of
            // 180 prints as 3.14159265358979, and degrees of that angle print as a plain 180.
            std::snprintf(buffer, sizeof buffer, "%.15g", v.GetDouble());
            return buffer;
        case kCVVarchar:
            // Built from the stored length and not up to a zero byte, so leading and trailing
            // blanks survive for the trim and space rows. It also bypasses buffer, so a long text
            // is not cut at 256.
            return std::string(reinterpret_cast<const char*>(cvCountedBytes(v.data)), cvCountedLength(v.data));
        case kCVBinary:
        case kCVUniqueIdentifier: {
            std::string out;
            // Two lower-case digits per byte, starting behind the two-byte length, so the bytes 02
            // 03 print as "0203". Expected values have to be in lower case too.
            for (size_t i = 0; i < cvCountedLength(v.data); ++i) {
                std::snprintf(buffer, sizeof buffer, "%02x", v.data[2 + i]);
                out += buffer;
            }
            return out;
        }
        case kCVNumeric: {
            // The number of decimals comes from the declared size of the holder. A scale of 4
            // prints 1200 as "1200.0000", so the expected text has to carry the zeros.
            size_t n = cvNumericToText(cvNumericLoad(v.data), buffer, sizeof buffer,
                                       static_cast<int>(cvNumericSizeScale(v.size)));
            return std::string(buffer, n);
        }
        case kCVGeometry: {
            size_t n = 0;
            // The extended text carries the SRID in front, as in "SRID=0;Point( 1 2 )", so a row
            // checks the SRID along with the coordinates. A point that cannot be printed gives a
            // marker that no row expects.
            if (cvPointToExtText(v.data, buffer, sizeof buffer, &n) != 1)
                return "<bad point>";
            return std::string(buffer, n);
        }
        case kCVDate:
        case kCVTime:
        case kCVTimestampType:
        case kCVTimestampTz: {
            CVTimestamp t;
            std::memcpy(&t, v.data, sizeof t);
            CVDateParts p;
            CVDateParts::FromTimestamp(t, &p);
            // A date prints without its time and a time without its date. The zone type alone
            // appends the offset, so -330 shows as -05:30; for the others a stray offset would not
            // be seen.
            const char* format = v.Type() == kCVDate          ? "YYYY-MM-DD"
                                 : v.Type() == kCVTime        ? "HH:NN:SS.SSSSSS"
                                 : v.Type() == kCVTimestampTz ? "YYYY-MM-DD HH:NN:SS.SSSSSS+HH:NN"
                                                              : "YYYY-MM-DD HH:NN:SS.SSSSSS";
            size_t n = cvDateTimeFormatParts(p, buffer, sizeof buffer, format, t.offset);
            return std::string(buffer, n);
        }
    }
    // A type without a case above prints its number, so a mismatch names the type that has to be
    // added.
    return "<type " + std::to_string(v.Type()) + ">";
}

// Drives one table row through the builtin call without a database: the base fixture supplies the
// error state behind Clear and Code, and Run adds the holders.
class FunctionCaseTest : public ValueTest {
  protected:
    void SetUp() override {
        ValueTest::SetUp();
        // Installed after the base setup. Besides the functions it sets the point codec, which a
        // test further down checks.
        cvInstallBuiltinFunctions();
    }
    // Builds holders from the specs, calls the function and reduces the outcome to one text: an
    // error, no result or the printed value. Nothing of a row is kept in the fixture except the
    // posted error code.
    std::string Run(const Case& c) {
        // All rows run in one test, so the code left by an earlier row has to go first; otherwise
        // the row after "mod by zero" would still read as ERR -628.
        Clear();
        std::vector<std::unique_ptr<CVValue>> owned;
        // Sized once before the loop and not grown, so refs.data() stays valid as the argument
        // array. owned keeps the storage behind it until Run returns.
        std::vector<CVValue> refs(c.args.size());
        // One flag for each argument position, false unless the spec is "null". The index is not
        // checked against 8, so that is the limit for a row.
        bool nulls[8] = {};
        for (size_t i = 0; i < c.args.size(); ++i) {
            owned.push_back(argument(c.args[i], &nulls[i]));
            refs[i].Set(0xFFFF, owned.back()->data, owned.back()->type, owned.back()->size);
        }
        std::unique_ptr<CVValue> result = holder(c.result);
        int answer =
            cvCallBuiltin(c.id, result.get(), CVFnArgs{refs.data(), nulls, static_cast<uint16_t>(refs.size())});
        // Looked at before the answer, so a posted error wins even when the function also gave a
        // result: an unknown qkfunc request reads as ERR -148. A code above 0 does not count as an
        // error here.
        if (Code() < 0)
            return "ERR " + std::to_string(Code());
        // A function with no result leaves the holder's content without meaning, so it is not
        // rendered.
        if (answer == kCVFnNoResult)
            return "NULL";
        return render(*result);
    }
};

// "~value" expects a double within 0.01.
void expectResult(const Case& c, const std::string& got) {
    std::string want = c.expected;
    // The test for empty comes first because rows such as "left 0" expect an empty text.
    if (!want.empty() && want[0] == '~') {
        double w = std::stod(want.substr(1));
        // The tolerance is absolute, which suits angles in radians and distances in metres alike.
        // A result of "NULL" or "ERR" parses as 0 and still fails, because the "~" values in the
        // table lie farther than 0.01 from 0; a new one should too.
        EXPECT_NEAR(std::strtod(got.c_str(), nullptr), w, 0.01) << c.label;
        // Leaves before the exact comparison, which the text with its "~" could not meet.
        return;
    }
    EXPECT_EQ(got, want) << c.label;
}

// The rows do not depend on each other. Declared lengths matter: "str" of 99.96 in width 4 with
// one decimal rounds to 100.0, five characters, and gives "****", while 9.96 in width 5 fits as "
// 10.0". The date counts rest on one day number: 719469 for 1970-01-01, divided by 7, gives 102781
// weeks, and 719469 * 86400 + 1 gives the 62162121601 seconds of the row at 1.5 seconds past
// midnight, where the half is dropped.
const Case kCases[] = {
    // Mathematics on doubles.
    {"abs integer", 1, "i", {"i:-7"}, "7"},
    {"abs double", 3, "d", {"d:-2.5"}, "2.5"},
    {"abs numeric", 4, "n30,2", {"n:-12.25"}, "12.25"},
    {"acos in range", 5, "d", {"d:1"}, "0"},
    {"acos out of range", 5, "d", {"d:1.5"}, "NULL"},
    {"asin out of range", 8, "d", {"d:-1.01"}, "NULL"},
    {"atan2", 10, "d", {"d:1", "d:1"}, "~0.785398"},
    {"atan2 origin", 10, "d", {"d:0", "d:0"}, "NULL"},
    {"ceiling", 16, "d", {"d:-1.5"}, "-1"},
    {"cot of 0", 26, "d", {"d:0"}, "NULL"},
    {"degrees", 42, "d", {"d:3.141592653589793"}, "180"},
    {"exp overflow", 45, "d", {"d:1000"}, "NULL"},
    {"floor", 47, "d", {"d:-1.5"}, "-2"},
    {"log of 0", 65, "d", {"d:0"}, "NULL"},
    {"log10", 66, "d", {"d:1000"}, "3"},
    {"power 0 0", 88, "d", {"d:0", "d:0"}, "1"},
    {"power 0 negative", 88, "d", {"d:0", "d:-1"}, "NULL"},
    {"power negative base, fraction", 88, "d", {"d:-8", "d:0.3333333333333333"}, "NULL"},
    {"power negative base, whole", 88, "d", {"d:-2", "d:3"}, "-8"},
    {"radians", 90, "d", {"d:180"}, "3.14159265358979"},
    {"sign double", 101, "h", {"d:-0.5"}, "-1"},
    {"sign integer", 102, "h", {"i:0"}, "0"},
    {"sign numeric", 103, "h", {"n:3.5"}, "1"},
    {"sqrt negative", 108, "d", {"d:-1"}, "NULL"},
    {"round half up", 94, "d", {"d:2.5", "i:0"}, "3"},
    {"round half away from zero", 94, "d", {"d:-2.5", "i:0"}, "-3"},
    {"round to hundreds", 94, "d", {"d:1234.5678", "i:-2"}, "1200"},
    {"round to two places", 94, "d", {"d:1.005", "i:2"}, "1"},
    {"truncate negative", 137, "d", {"d:-2.7", "i:0"}, "-2"},
    {"truncate to tens", 137, "d", {"d:1299", "i:-1"}, "1290"},
    // NUMERIC and integers.
    {"round numeric 2.5", 95, "n30,1", {"n:2.5", "i:0"}, "3.0"},
    {"round numeric -2.5", 95, "n30,1", {"n:-2.5", "i:0"}, "-3.0"},
    {"round numeric 2.45 to 1", 95, "n30,2", {"n:2.45", "i:1"}, "2.50"},
    {"round numeric hundreds", 95, "n31,4", {"n:1234.5678", "i:-2"}, "1200.0000"},
    {"round numeric scale already below", 95, "n30,1", {"n:2.5", "i:3"}, "2.5"},
    {"truncate numeric", 138, "n30,3", {"n:123.456", "i:2"}, "123.450"},
    {"truncate numeric tens", 138, "n30,0", {"n:-129", "i:-1"}, "-120"},
    {"mod negative dividend", 76, "i", {"i:-7", "i:3"}, "-1"},
    {"mod by zero", 76, "i", {"i:7", "i:0"}, "ERR -628"},
    {"mod smallest by -1", 76, "i", {"i:-2147483648", "i:-1"}, "0"},
    {"mod numeric", 77, "n30,1", {"n:7.5", "n:2"}, "1.5"},
    {"mod numeric negative", 77, "n30,1", {"n:-7.5", "n:2"}, "-1.5"},
    {"mod numeric by zero", 77, "n30,1", {"n:7.5", "n:0"}, "ERR -628"},
    // Text.
    {"ascii", 7, "h", {"s:A"}, "65"},
    {"ascii of empty", 7, "h", {"s:"}, "NULL"},
    {"char", 17, "s1", {"h:66"}, "B"},
    {"char out of range", 17, "s1", {"h:256"}, "NULL"},
    {"char_length", 18, "i", {"s:banana"}, "6"},
    {"byte length of binary", 19, "i", {"x:0102ff"}, "3"},
    {"charindex", 22, "i", {"s:nan", "s:banana"}, "3"},
    {"insertstr", 56, "s20", {"i:2", "s:abcd", "s:XY"}, "abXYcd"},
    {"insertstr negative", 56, "s20", {"i:-1", "s:abcd", "s:XY"}, "XYabcd"},
    {"lower", 60, "s20", {"s:AbC"}, "abc"},
    {"upper", 139, "s20", {"s:AbC"}, "ABC"},
    {"upper cut at the declared length", 139, "s2", {"s:abc"}, "AB"},
    {"left", 61, "s20", {"s:banana", "i:3"}, "ban"},
    {"left 0", 61, "s20", {"s:banana", "i:0"}, ""},
    {"right", 93, "s20", {"s:banana", "i:2"}, "na"},
    {"right -1", 93, "s20", {"s:banana", "i:-1"}, ""},
    {"right of a shorter text", 93, "s20", {"s:ab", "i:5"}, "ab"},
    {"locate", 64, "i", {"s:banana", "s:ana", "i:0"}, "2"},
    {"locate from 3", 64, "i", {"s:banana", "s:ana", "i:3"}, "4"},
    {"locate negative margin", 64, "i", {"s:banana", "s:ana", "i:-3"}, "0"},
    {"locate negative margin keeps the first", 64, "i", {"s:banana", "s:ana", "i:-2"}, "2"},
    {"locate empty search", 64, "i", {"s:banana", "s:", "i:0"}, "1"},
    {"ltrim", 67, "s20", {"s:  a b  "}, "a b  "},
    {"rtrim", 96, "s20", {"s:  a b  "}, "  a b"},
    {"trim", 136, "s20", {"s:  a b  "}, "a b"},
    {"repeat", 91, "s20", {"s:ab", "i:3"}, "ababab"},
    {"repeat stops at the declared length", 91, "s5", {"s:ab", "i:2000000000"}, "ababa"},
    {"repeat none", 91, "s20", {"s:ab", "i:0"}, ""},
    {"replace", 92, "s20", {"s:banana", "s:an", "s:AN"}, "bANANa"},
    {"replace without overlap", 92, "s20", {"s:aaaa", "s:aa", "s:b"}, "bb"},
    {"replace empty search", 92, "s20", {"s:abc", "s:", "s:x"}, "abc"},
    {"replace cut at the declared length", 92, "s4", {"s:abab", "s:b", "s:xyz"}, "axyz"},
    {"space", 107, "s20", {"i:3"}, "   "},
    {"space stops at the declared length", 107, "s4", {"i:2000000000"}, "    "},
    {"space negative", 107, "s4", {"i:-2"}, ""},
    {"stuff", 125, "s20", {"s:abcdef", "i:2", "i:3", "s:XY"}, "aXYef"},
    {"stuff with NULL insert", 125, "s20", {"s:abcdef", "i:2", "i:3", "null"}, "aef"},
    {"stuff start 0", 125, "s20", {"s:abcdef", "i:0", "i:3", "s:XY"}, "NULL"},
    {"stuff start past the end", 125, "s20", {"s:ab", "i:4", "i:0", "s:XY"}, "NULL"},
    {"stuff NULL text", 125, "s20", {"null", "i:1", "i:0", "s:XY"}, "NULL"},
    {"substr", 126, "s20", {"s:banana", "i:2", "i:3"}, "ana"},
    {"substr start 0", 126, "s20", {"s:banana", "i:0", "i:2"}, "b"},
    {"substr negative count", 126, "s20", {"s:banana", "i:2", "i:-1"}, "ERR -158"},
    {"substr to the end", 126, "s20", {"s:banana", "i:4", "i:65535"}, "ana"},
    {"byte_substr last byte", 14, "x10", {"x:010203", "i:-1", "i:1"}, "03"},
    {"byte_substr from the front", 14, "x10", {"x:010203", "i:2", "i:5"}, "0203"},
    {"byte_substr start 0", 14, "x10", {"x:010203", "i:0", "i:2"}, "0102"},
    {"byte_substr negative count", 14, "x10", {"x:01020304", "i:3", "i:-2"}, "0203"},
    {"byte_substr before the front", 14, "x10", {"x:010203", "i:-5", "i:3"}, "01"},
    {"byte_substr beyond the end", 14, "x10", {"x:010203", "i:9", "i:1"}, ""},
    {"varchar byte_substr start 0", 15, "s10", {"s:abc", "i:0", "i:2"}, "ab"},
    {"varchar byte_substr start 0 backwards", 15, "s10", {"s:abc", "i:0", "i:-2"}, "bc"},
    {"varchar byte_substr range before the front", 15, "s10", {"s:abcdef", "i:2", "i:-5"}, "ab"},
    {"hextoint", 50, "i", {"s:  ff"}, "255"},
    {"hextoint all ones", 50, "i", {"s:ffffffff"}, "-1"},
    {"hextoint bad", 50, "i", {"s:0x1"}, "ERR -735"},
    {"hextoint empty", 50, "i", {"s:"}, "ERR -735"},
    {"inttohex", 57, "s8", {"i:255"}, "000000ff"},
    {"inttohex negative", 57, "s8", {"i:-1"}, "ffffffff"},
    {"inttohex 64", 58, "s16", {"l:4294967296"}, "0000000100000000"},
    {"str", 122, "s128", {"d:123.456", "i:6", "i:1"}, " 123.5"},
    {"str too wide", 122, "s128", {"d:123456", "i:5", "i:0"}, "*****"},
    {"str below 1", 122, "s128", {"d:0.25", "i:5", "i:2"}, " 0.25"},
    {"str negative", 122, "s128", {"d:-1.5", "i:6", "i:0"}, "    -2"},
    {"str carry that no longer fits", 122, "s128", {"d:99.96", "i:4", "i:1"}, "****"},
    {"str carry", 122, "s128", {"d:9.96", "i:5", "i:1"}, " 10.0"},
    {"str decimals that do not fit", 122, "s128", {"d:3.14159", "i:4", "i:9"}, "3.14"},
    {"str negative decimals", 122, "s128", {"d:2.5", "i:6", "i:-1"}, "2.5000"},
    {"str longer than 128", 122, "s200", {"d:1", "i:129", "i:0"}, "NULL"},
    {"str longer than the result", 122, "s4", {"d:1", "i:5", "i:0"}, "NULL"},
    // Patterns and similarity.
    {"patindex", 86, "i", {"s:%na%", "s:banana"}, "3"},
    {"patindex no match", 86, "i", {"s:%x%", "s:banana"}, "0"},
    {"patindex prefix", 86, "i", {"s:ban%", "s:banana"}, "1"},
    {"patindex prefix differs", 86, "i", {"s:bx%", "s:banana"}, "0"},
    {"patindex set", 86, "i", {"s:[a-c]anana", "s:banana"}, "1"},
    {"patindex bad pattern", 86, "i", {"s:%[ab", "s:banana"}, "0"},
    {"similar equal", 104, "h", {"s:abc", "s:abc"}, "100"},
    {"similar disjoint", 104, "h", {"s:abc", "s:xyz"}, "0"},
    {"similar empty", 104, "h", {"s:", "s:"}, "100"},
    {"similar one character apart", 104, "h", {"s:abcd", "s:abxd"}, "75"},
    {"similar long texts",
     104,
     "h",
     {"s:the quick brown fox jumps over the lazy dog and keeps running past the farm, the river, the old mill, "
      "the church and the market square until the evening bells ring and the shadows grow long across the "
      "fields where the harvest waits for the morning and the workers who will come with the first light",
      "s:the quick brown fox jumps over the lazy dog and keeps running past the farm, the river, the old mill, "
      "the church and the market square until the evening bells ring and the shadows grow long across the "
      "fields where the harvest waits for the morning and the workers who will come with the first light"},
     "100"},
    {"soundex", 106, "h", {"s:Robert"}, "30962"},  // r + 1 * 128 + 6 * 1024 + 3 * 8192
    {"difference same code", 43, "h", {"s:Robert", "s:Rupert"}, "4"},
    // Dates and times (now is 2024-01-05 14:07:09.120 at offset 0).
    {"months of January 2000", 80, "i", {"t:2000-01-15 10:00:00"}, "23999"},
    {"months add", 81, "t", {"t:2024-01-31 10:00:00", "h:1"}, "2024-02-29 10:00:00.000000"},
    {"months between", 82, "i", {"t:2023-12-31 00:00:00", "t:2024-01-01 00:00:00"}, "1"},
    {"days", 38, "i", {"t:1970-01-01 00:00:00"}, "719469"},
    {"days add", 39, "t", {"t:2024-12-31 12:00:00", "i:1"}, "2025-01-01 12:00:00.000000"},
    {"days between", 40, "i", {"t:2024-01-01 00:00:00", "t:2024-03-01 00:00:00"}, "60"},
    {"hours", 52, "i", {"t:0001-01-01 05:00:00"}, "7373"},
    {"hours add", 53, "t", {"t:2024-01-05 10:30:00", "i:-11"}, "2024-01-04 23:30:00.000000"},
    {"hours add to a time wraps", 53, "T", {"T:23:00:00", "i:2"}, "01:00:00.000000"},
    {"hours between", 54, "i", {"t:2024-01-05 10:00:00", "t:2024-01-05 13:59:00"}, "3"},
    {"minutes", 71, "i", {"t:0001-01-01 00:10:00"}, "442090"},
    {"minutes add", 72, "t", {"t:2024-01-05 23:59:00", "i:2"}, "2024-01-06 00:01:00.000000"},
    {"minutes between", 73, "i", {"t:2024-01-05 10:00:00", "t:2024-01-05 09:00:00"}, "-60"},
    {"seconds", 98, "l", {"t:1970-01-01 00:00:01.5"}, "62162121601"},
    {"seconds add", 99, "t", {"t:2024-01-05 10:00:59.5", "i:1"}, "2024-01-05 10:01:00.500000"},
    {"seconds between", 100, "l", {"t:2024-01-05 10:00:00", "t:2024-01-05 10:01:30"}, "90"},
    {"weeks", 143, "U", {"t:1970-01-01 00:00:00"}, "102781"},
    {"weeks add", 144, "t", {"t:2024-01-05 10:00:00", "i:2"}, "2024-01-19 10:00:00.000000"},
    {"weeks between", 145, "i", {"t:2024-01-01 00:00:00", "t:2024-01-20 00:00:00"}, "2"},
    {"year", 146, "h", {"t:2024-01-05 10:00:00"}, "2024"},
    {"years add on 29 February", 147, "t", {"t:2024-02-29 10:00:00", "h:1"}, "2025-02-28 10:00:00.000000"},
    {"years between", 148, "h", {"t:2023-12-31 00:00:00", "t:2024-01-01 00:00:00"}, "1"},
    {"month", 78, "h", {"t:2024-03-05 10:00:00"}, "3"},
    {"monthname", 79, "s20", {"t:2024-03-05 10:00:00"}, "March"},
    {"dayname", 37, "s20", {"t:2024-01-05 10:00:00"}, "Friday"},
    {"dow", 44, "h", {"D:2024-01-07"}, "1"},
    {"day", 36, "h", {"D:2024-01-07"}, "7"},
    {"quarter", 89, "i", {"t:2024-08-05 10:00:00"}, "3"},
    {"hour minute second", 97, "h", {"t:2024-01-05 10:11:12"}, "12"},
    {"date", 29, "D", {"D:2024-01-07"}, "2024-01-07"},
    {"ymd", 149, "D", {"h:2024", "h:13", "h:1"}, "2025-01-01"},
    {"dateadd", 30, "t", {"h:2", "i:1", "t:2023-01-31 08:00:00"}, "2023-02-28 08:00:00.000000"},
    {"dateadd with zone out of range", 30, "z", {"h:1", "i:9000", "z:2024-01-05 10:00:00@60"}, "ERR -158"},
    {"datediff across zones", 31, "i", {"h:4", "z:2024-01-05 10:00:00@60", "z:2024-01-05 10:00:00@0"}, "1"},
    {"datediff weeks", 31, "i", {"h:9", "t:2024-01-06 00:00:00", "t:2024-01-07 00:00:00"}, "1"},
    {"dateformat", 32, "s40", {"t:2024-01-05 14:07:09.120", "s:Mmm dd yyyy hh:nnAA"}, "Jan 05 2024 02:07PM"},
    {"dateformat with zone", 32, "s40", {"z:2024-01-05 14:07:00@-330", "s:HH:NN+HH:NN"}, "14:07-05:30"},
    {"datename tzoffset", 33, "s20", {"h:16", "z:2024-01-05 14:07:00@-330"}, "-05:30"},
    {"datename weekday", 33, "s20", {"h:7", "t:2024-01-05 14:07:00"}, "Friday"},
    {"datename month", 33, "s20", {"h:2", "t:2024-01-05 14:07:00"}, "January"},
    {"datename year", 33, "s20", {"h:1", "t:2024-01-05 14:07:00"}, "2024"},
    {"datepart tzoffset", 34, "i", {"h:16", "z:2024-01-05 14:07:00@-330"}, "-330"},
    {"datepart calweekofyear", 34, "i", {"h:13", "t:2021-01-03 00:00:00"}, "53"},
    {"isdate", 59, "i", {"s:2024-01-31"}, "1"},
    {"isdate not a date", 59, "i", {"s:2024-13-31"}, "0"},
    {"isdate NULL", 59, "i", {"null"}, "0"},
    {"today", 135, "D", {}, "2024-01-05"},
    {"now", 48, "t", {}, "2024-01-05 14:07:09.120000"},
    {"now_utc", 84, "z", {}, "2024-01-05 14:07:09.120000+00:00"},
    {"todatetimeoffset text", 133, "z", {"t:2024-01-05 10:00:00", "s:-05:30"}, "2024-01-05 10:00:00.000000-05:30"},
    {"todatetimeoffset bad text", 133, "z", {"t:2024-01-05 10:00:00", "s:05:30"}, "ERR -735"},
    {"todatetimeoffset minutes", 134, "z", {"t:2024-01-05 10:00:00", "h:899"}, "2024-01-05 10:00:00.000000+14:59"},
    {"todatetimeoffset outside 899", 134, "z", {"t:2024-01-05 10:00:00", "h:900"}, "ERR -735"},
    {"todatetimeoffset below -899", 134, "z", {"t:2024-01-05 10:00:00", "h:-900"}, "ERR -735"},
    {"switchoffset", 128, "z", {"z:2024-01-05 10:00:00@60", "s:+03:00"}, "2024-01-05 12:00:00.000000+03:00"},
    {"switchoffset minutes out of range", 129, "z", {"z:2024-01-05 10:00:00@60", "h:1000"}, "ERR -735"},
    // CONVERT with a style.
    {"convert date to text, style 101", 24, "s20", {"D:2024-01-31", "i:101"}, "01/31/2024"},
    {"convert timestamp, no style format", 24, "s30", {"t:2024-01-31 10:20:30", "i:7777"}, "2024-01-31 10:20:30.000"},
    {"convert text by style 101", 24, "D", {"s:01.31.2024", "i:101"}, "2024-01-31"},
    {"convert text by date order", 24, "t", {"s:2024/1/31 10:00", "i:-1"}, "2024-01-31 10:00:00.000000"},
    {"convert unparsable text", 24, "t", {"s:not a date", "i:-1"}, "ERR -157"},
    {"convert unparsable by style", 24, "D", {"s:2024-31-01", "i:23"}, "ERR -157"},
    // Spatial points.
    {"st_point out of range", 115, "g", {"d:181", "d:0", "i:4326"}, "NULL"},
    {"st_point SRID 0", 115, "g", {"d:181", "d:0", "i:0"}, "SRID=0;Point( 181 0 )"},
    {"st_point negative SRID", 115, "g", {"d:1", "d:2", "i:-1"}, "ERR -1409"},
    {"st_pointfromtext spacing and case", 117, "g", {"s:point(1 2)", "i:0"}, "SRID=0;Point( 1 2 )"},
    {"st_pointfromtext blanks", 117, "g", {"s:  PoInT (  -1.5e1\t2.5 )  ", "i:4326"}, "SRID=4326;Point( -15 2.5 )"},
    {"st_pointfromtext trailing junk", 117, "g", {"s:point(1 2) x", "i:0"}, "ERR -735"},
    {"st_pointfromtext out of range", 117, "g", {"s:point(1 91)", "i:4326"}, "ERR -735"},
    {"st_pointfromtext negative SRID", 117, "g", {"s:point(1 2)", "i:-3"}, "ERR -1409"},
    {"st_pointfromtext broken number", 117, "g", {"s:point(1-2 3)", "i:0"}, "ERR -735"},
    {"st_pointfromexttext", 116, "g", {"s:srid = 4326 ; point(2 3)"}, "SRID=4326;Point( 2 3 )"},
    {"st_pointfromexttext too short", 116, "g", {"s:SRID=1;POINT(1 2"}, "ERR -735"},
    {"st_pointfromexttext SRID too large", 116, "g", {"s:SRID=3000000000;POINT(1 2)"}, "ERR -735"},
    {"st_pointfromwkb big-endian",
     118,
     "g",
     {"x:00000000013ff00000000000004000000000000000", "i:0"},
     "SRID=0;Point( 1 2 )"},
    {"st_pointfromwkb bad type", 118, "g", {"x:00000000023ff00000000000004000000000000000", "i:0"}, "ERR -735"},
    {"st_pointfromwkb short", 118, "g", {"x:0000000001", "i:0"}, "ERR -735"},
    {"st_asbinary", 109, "x32", {"p:1,2,0"}, "0101000000000000000000f03f0000000000000040"},
    {"st_asbinary no room", 109, "x20", {"p:1,2,0"}, "NULL"},
    {"st_astext", 111, "s40", {"p:1.5,-2,4326"}, "Point( 1.5 -2 )"},
    {"st_astext no room", 111, "s10", {"p:1.5,-2,4326"}, "NULL"},
    {"st_asexttext", 110, "s40", {"p:1,2,0"}, "SRID=0;Point( 1 2 )"},
    {"st_distance one degree on the equator", 112, "d", {"p:0,0,4326", "p:1,0,4326"}, "~111319.49"},
    {"st_distance identical points", 112, "d", {"p:10,20,4326", "p:10,20,4326"}, "0"},
    {"st_distance planar", 112, "d", {"p:0,0,0", "p:3,4,0"}, "5"},
    {"st_distance antipodal on the equator", 112, "d", {"p:0,0,4326", "p:180,0,4326"}, "~20003931.46"},
    {"st_equals", 113, "b", {"p:1,2,0", "p:1,2,0"}, "1"},
    {"st_equals other SRID", 113, "b", {"p:1,2,0", "p:1,2,4326"}, "0"},
    {"st_intersectsrect inside", 114, "b", {"p:1,1,0", "p:0,0,0", "p:2,2,0"}, "1"},
    {"st_intersectsrect outside", 114, "b", {"p:3,1,0", "p:0,0,0", "p:2,2,0"}, "0"},
    {"st_intersectsrect other SRID", 114, "b", {"p:1,1,0", "p:0,0,4326", "p:2,2,4326"}, "0"},
    {"st_srid", 119, "i", {"p:1,2,4326"}, "4326"},
    {"st_x", 120, "d", {"p:1.25,2,0"}, "1.25"},
    {"st_y", 121, "d", {"p:1.25,2,0"}, "2"},
    // The plan text needs the statement layer and has no body here.
    {"explanation", 46, "s20", {"s:select 1"}, "dummy"},
    // The system functions outside a database (their database cases are in DatabaseFunctionTest).
    {"db_property without a database", 41, "s20", {"s:Name"}, "NULL"},
    {"qkfunc ver", 141, "s20", {"s:VER", "s:"}, "16.0.0.2087"},
    {"qkfunc ver cut at the result length", 141, "s5", {"s:ver", "s:"}, "16.0."},
    {"qkfunc unittest", 141, "s20", {"s:unittest", "s:"}, "?"},
    {"qkfunc upload_unknown without a database", 141, "s20", {"s:upload_unknown", "s:"}, "0"},
    {"qkfunc unknown request", 141, "s20", {"s:bogus", "s:"}, "ERR -148"},
    {"qkevent without a database", 140, "s20", {"s:send", "s:q", "s:e"}, "ERR -108"},
    {"count_upload_rows without a database", 28, "i", {"s:", "i:0"}, "0"},
    {"sync_profile_parm without a database", 131, "s20", {"s:p", "i:0"}, "NULL"},
    {"SQLCODE (sync_profile_parm without arguments)", 131, "s11", {}, "0"},
    {"sync_profile_option_value without a database", 130, "s20", {"s:p", "s:u"}, "NULL"},
};

// One test walks the whole table on one fixture, so SetUp runs once and Run has to clear the error
// state itself.
TEST_F(FunctionCaseTest, EveryCase) {
    // The comparisons are of the kind that records a failure and continues, so one run reports
    // each wrong row by its label. An exception from a malformed spec would end the loop instead.
    for (const Case& c : kCases)
        expectResult(c, Run(c));
}

}  // namespace

namespace {

// The series settles for ordinary points; nearly antipodal ones take the fall-backs.
TEST(GeodesicDistanceTest, FallBacksWhenTheIterationDoesNotSettle) {
    // Half the ellipse through the poles. Between opposite points of the equator this is the
    // shorter way: about 20003931 m, against about 20037508 m along the equator.
    double halfTurn = cvEllipsePerimeter(kCVWgs84A, kCVWgs84B) / 2;
    // Pins the perimeter to a known figure first, because the next check uses halfTurn as its
    // expected value and would not notice if both were wrong together.
    EXPECT_NEAR(halfTurn, 20003931.4586, 0.001);
    // The arguments are longitude, latitude, longitude, latitude and the two radii. The exact
    // antipode has to give the half perimeter itself, so no tolerance in metres is allowed.
    EXPECT_DOUBLE_EQ(cvGeodesicDistance(0, 0, 180, 0, kCVWgs84A, kCVWgs84B), halfTurn);
    // On the equator just short of half a turn: the equatorial arc of radius a.
    EXPECT_NEAR(cvGeodesicDistance(0, 0, 179.9, 0, kCVWgs84A, kCVWgs84B), kCVWgs84A * 179.9 * M_PI / 180, 1e-6);
    // Off the equator and nearly antipodal: the spherical arc, never 0.
    double far = cvGeodesicDistance(0, 0.5, 179.5, -0.5, kCVWgs84A, kCVWgs84B);
    // Both results should come from the same spherical formula with radius a, so they have to
    // agree to a micrometre.
    EXPECT_NEAR(far, cvGreatCircleDistance(0, 0.5, 179.5, -0.5, kCVWgs84A), 1e-6);
    // A check that does not lean on the great circle function: the points are about 179.5 degrees
    // apart, some 19.98 million metres at radius a, so the bound lies just below, and a result of
    // 0 fails.
    EXPECT_GT(far, 1.99e7);
    // A hair short of 180 degrees the equatorial arc is still expected, about 20037507 m. The half
    // perimeter is some 33 km shorter, so the two fall-backs cannot be mistaken for each other.
    EXPECT_NEAR(cvGeodesicDistance(0, 0, 179.99999, 0, kCVWgs84A, kCVWgs84B), kCVWgs84A * 179.99999 * M_PI / 180, 1e-6);
    // A sphere takes the great circle directly.
    EXPECT_NEAR(cvGeodesicDistance(0, 0, 90, 0, 1000, 1000), 1000 * M_PI / 2, 1e-9);
    // An ordinary pair converges: Madrid to Paris, about 1,053.8 km on WGS 84.
    EXPECT_NEAR(cvGeodesicDistance(-3.7038, 40.4168, 2.3522, 48.8566, kCVWgs84A, kCVWgs84B), 1053.8e3, 1e3);
}

// Adds nothing of its own; it gives the tests below the setup and the error code of ValueTest
// under a separate suite name.
class LikeMatchTest : public ValueTest {};

// A pattern whose program outgrows the 256-byte area is still matched, not taken as FALSE.
TEST_F(LikeMatchTest, LongPatternsMatchAndBadPatternsAreReported) {
    // Longer than the 300 letters of the pattern, so the closing "%" has 100 characters left to
    // cover.
    std::string text(400, 'a');
    std::string pattern = std::string(300, 'a') + "%";
    CVTextCursor t, p;
    t.Set(text.data(), text.size());
    p.Set(pattern.data(), pattern.size());
    // Left unset and passed as the escape character where the pattern uses none.
    CVChar none;
    // The answer has three values: 1 for a match, 0 for no match and -1 for a pattern that cannot
    // be used.
    EXPECT_EQ(cvLikeMatch(&t, &p, none), 1);
    // The same long prefix followed by a letter the text does not have at that place. It shows
    // that the end of a long pattern is still compared and not simply accepted.
    std::string other = std::string(300, 'a') + "b%";
    p.Set(other.data(), other.size());
    EXPECT_EQ(cvLikeMatch(&t, &p, none), 0);
    std::string sets;
    // A hundred sets make a pattern of 500 bytes in which each set stands for one character.
    for (int i = 0; i < 100; ++i)
        sets += "[a-c]";
    p.Set(sets.data(), sets.size());
    // Cut to 100 characters because the pattern has no "%" and must cover the text exactly; with
    // all 400 it would not match.
    t.Set(text.data(), 100);
    EXPECT_EQ(cvLikeMatch(&t, &p, none), 1);
    // The set is never closed, which makes the pattern unusable. The expected -1 keeps that apart
    // from an ordinary mismatch.
    std::string bad = "ab[cd";
    p.Set(bad.data(), bad.size());
    EXPECT_EQ(cvLikeMatch(&t, &p, none), -1);
    std::string escaped = "5!%";
    std::string five = "5%";
    CVChar bang;
    // With '!' as escape the "%" behind it is a plain character, so "5!%" matches the text "5%"
    // and the '!' itself matches nothing.
    bang.SetByte('!');
    p.Set(escaped.data(), escaped.size());
    t.Set(five.data(), five.size());
    EXPECT_EQ(cvLikeMatch(&t, &p, bang), 1);
    // No error is posted by any of the calls above, the bad pattern included, so a caller learns
    // of it from the -1 alone.
    EXPECT_EQ(Code(), 0);
}

TEST_F(LikeMatchTest, InstallSetsThePointCodec) {
    cvInstallBuiltinFunctions();
    // Stops the test when the codec is not set, since the checks below call through the pointer.
    ASSERT_NE(cvPointCodec(), nullptr);
    // The values library now converts point texts through the codec.
    CVValue text(kCVVarchar, 40), point(kCVGeometry, 32767);
    text.SetCString("SRID=4326;POINT(1 2)");
    // The destination comes first and its type decides the conversion: varchar to geometry goes by
    // way of the codec.
    CVValue::ConvertTo(&point, text);
    EXPECT_EQ(Code(), 0);
    EXPECT_EQ(cvPointCodec()->Srid(point.data), 4326);
    // The second number of the point text is y, so a swap of the coordinates would show as 1.
    EXPECT_EQ(cvPointCodec()->Y(point.data), 2);
    uint8_t wkb[32];
    // Returns the number of bytes written. A point in well-known binary takes 1 byte for the byte
    // order, 4 for the type and 8 for each coordinate, 21 in all, which fits the 32 given here and
    // is what the 42 hex digits of the st_asbinary row show.
    EXPECT_EQ(cvPointCodec()->ToWkb(point.data, wkb, sizeof wkb), kCVWkbPointLength);
    // Not initialised, so the zeros checked below have to come from MakeZero. The buffer needs the
    // full kCVPointStorage bytes.
    uint8_t zero[kCVPointStorage];
    cvPointCodec()->MakeZero(zero);
    EXPECT_EQ(cvPointCodec()->X(zero), 0);
    // Read with the library function and not through the codec, so both ways of reading a stored
    // point are used on the same bytes.
    EXPECT_EQ(cvPointSrid(zero), 0);
}

}  // namespace
