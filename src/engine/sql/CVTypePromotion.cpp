/*
 * Decides which type two SQL expressions meet in and what length the result carries.
 * cvTypeWidensTo reads a fixed table of lossless widenings. cvCommonType builds on it, first with
 * special pairs, then by type family, and at last by climbing inside one family.
 * cvCommonTypeAndLength adds the length, asking the precision functions for NUMERIC and
 * cvDisplayWidth for text. The precision cut and the text widths read cvValueOptions, so the same
 * two types can give another length under other database options.
 */
#include "engine/sql/CVTypePromotion.h"

#include "engine/core/CVError.h"
#include "engine/core/values/CVValueOptions.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVExprNode.h"

namespace {

// The type must be below 32, or the shift is undefined; cvTypeWidensTo masks its arguments to five
// bits before it comes here.
constexpr uint32_t bit(unsigned type) {
    return 1u << type;
}

// Per type code, the set of codes it widens to (bit 0, the NULL literal's type, is in every set).
constexpr uint32_t kWidens[32] = {
    /* 0 */ 0,
    /* 1 smallint */ bit(1) | bit(2) | bit(3) | bit(20),
    /* 2 integer */ bit(2) | bit(3) | bit(20),
    /* 3 numeric */ bit(3),
    /* 4 float */ bit(4) | bit(5),
    /* 5 double */ bit(5),
    /* 6 date */ bit(6) | bit(13),
    0,
    0,
    /* 9 varchar */ bit(9) | bit(10),
    /* 10 long varchar */ bit(10),
    /* 11 binary */ bit(11) | bit(12),
    /* 12 long binary */ bit(12),
    /* 13 timestamp */ bit(13),
    /* 14 time */ bit(14) | bit(13),
    0,
    /* 16 st_geometry */ bit(16),
    0,
    0,
    /* 19 tinyint */ bit(19) | bit(3) | bit(21) | bit(22) | bit(23),
    /* 20 bigint */ bit(20) | bit(3),
    /* 21 unsigned int */ bit(21) | bit(3) | bit(23),
    /* 22 unsigned smallint */ bit(22) | bit(3) | bit(21) | bit(23),
    /* 23 unsigned bigint */ bit(23) | bit(3),
    /* 24 bit */ bit(24) | bit(3) | bit(19) | bit(21) | bit(22) | bit(23),
    0,
    /* 26 timestamp with time zone */ bit(26),
    0,
    0,
    /* 29 uniqueidentifier */ bit(29),
    0,
    0,
};

// Groups type codes so that cvCommonType can treat exact numbers (3), floating types (5) and dates
// (13) as one each. A group is named by the code its members can climb to. A type outside the
// groups is its own family, so two different types of that sort land in different families.
unsigned family(unsigned type, bool second) {
    switch (type) {
        case kCVSmallint:
        case kCVInteger:
        case kCVNumeric:
        case kCVTinyint:
        case kCVBigint:
        case kCVUnsignedInt:
        case kCVUnsignedSmallint:
        case kCVUnsignedBigint:
        case kCVBit:
            return 3;
        case kCVFloat:
        case kCVDouble:
            return 5;
        case kCVDate:
        case kCVTimestampType:
            return 13;
        case kCVTime:
            return second ? 13 : kCVTime;
        default:
            return type;
    }
}

// One step up inside a family. The unsigned line runs bit, tinyint, unsigned smallint, unsigned
// int, unsigned bigint, NUMERIC; the signed line goes from smallint to integer, and from integer
// or bigint straight to NUMERIC. A type that returns itself ends the climb. A new entry must not
// form a cycle, or the loop in cvCommonType would not end.
unsigned climb(unsigned type) {
    switch (type) {
        case kCVSmallint:
            return kCVInteger;
        case kCVInteger:
        case kCVNumeric:
        case kCVBigint:
        case kCVUnsignedBigint:
            return kCVNumeric;
        case kCVFloat:
        case kCVDouble:
            return kCVDouble;
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
            return kCVTimestampType;
        case kCVTinyint:
            return kCVUnsignedSmallint;
        case kCVUnsignedSmallint:
            return kCVUnsignedInt;
        case kCVUnsignedInt:
            return kCVUnsignedBigint;
        case kCVBit:
            return kCVTinyint;
        default:
            return type;
    }
}

}  // namespace

bool cvTypeWidensTo(unsigned target, unsigned source) {
    // The mask drops any bits a caller keeps above the type code and holds the index inside the 32
    // entries of kWidens.
    target &= 0x1F;
    source &= 0x1F;
    if (target == 0)
        return true;
    // The row of source 0 is empty, so an untyped NULL widens to nothing but 0; cvCommonType
    // settles NULL before it asks.
    return (kWidens[source] & bit(target)) != 0;
}

bool cvTypesStraddle(unsigned a, unsigned b, unsigned x, unsigned y) {
    return (cvTypeWidensTo(x, a) && cvTypeWidensTo(y, b)) || (cvTypeWidensTo(x, b) && cvTypeWidensTo(y, a));
}

unsigned cvCommonType(unsigned a, unsigned b) {
    a &= 0x1F;
    b &= 0x1F;
    // An untyped NULL takes the other side's type, and two of them give 0.
    if (a == b || b == 0)
        return a;
    if (a == 0)
        return b;
    if (a == kCVTime || b == kCVTime)
        return kCVTime;
    // The three straddle tests pair a signed with an unsigned type, narrowest result first.
    // Tinyint with smallint gives smallint; unsigned smallint with smallint fails this test and
    // gives integer in the next; unsigned int with integer gives bigint. Tinyint with smallint
    // would pass the later tests too, so the order matters. Without these tests such pairs would
    // climb to NUMERIC.
    if (cvTypesStraddle(a, b, kCVTinyint, kCVSmallint))
        return kCVSmallint;
    if (cvTypesStraddle(a, b, kCVUnsignedSmallint, kCVInteger))
        return kCVInteger;
    if (cvTypesStraddle(a, b, kCVUnsignedInt, kCVBigint))
        return kCVBigint;
    // A short and a long form of text (or of binary) meet in the long form: the family rule alone would send
    // them to NUMERIC and try to read text as a number.
    if ((a == kCVVarchar && b == kCVLongVarchar) || (a == kCVLongVarchar && b == kCVVarchar))
        return kCVLongVarchar;
    if ((a == kCVBinary && b == kCVLongBinary) || (a == kCVLongBinary && b == kCVBinary))
        return kCVLongBinary;
    unsigned fa = family(a, false), fb = family(b, true);
    // The first rule that fits wins. A date or timestamp is asked first, so varchar with date
    // gives timestamp; integer with float gives double. A pair that no rule names, such as integer
    // with varchar, ends in NUMERIC.
    if (fa != fb) {
        if (fa == 13 || fb == 13)
            return kCVTimestampType;
        if (fa == kCVTimestampTz || fb == kCVTimestampTz)
            return kCVTimestampTz;
        if (fa == kCVGeometry || fb == kCVGeometry)
            return kCVGeometry;
        if (fa == kCVUniqueIdentifier || fb == kCVUniqueIdentifier)
            return kCVUniqueIdentifier;
        if ((fa == kCVLongVarchar && fb == kCVLongBinary) || (fa == kCVLongBinary && fb == kCVLongVarchar))
            return kCVLongBinary;
        if ((fa == 3 && fb == 5) || (fa == 5 && fb == 3))
            return kCVDouble;
        return kCVNumeric;
    }
    // Same family, different types. Integer with bigint returns here; bigint with integer is
    // settled by the first turn of the loop below.
    if (cvTypeWidensTo(b, a))
        return b;
    // Climb from a to the first type that b widens to; the climbing order ends at a fixed point.
    for (unsigned t = a;;) {
        // With a as integer and b as unsigned bigint, b does not widen to integer; one climb gives
        // NUMERIC, to which it does.
        if (cvTypeWidensTo(t, b))
            return t;
        unsigned next = climb(t);
        if (next == t)
            return t;
        t = next;
    }
}

// What outLength means follows the returned type: packed precision and scale for NUMERIC, the
// longer side for varchar and binary, a fixed value for types without a case here. The position
// serves the errors of the helpers.
unsigned cvCommonTypeAndLength(CVStatement* statement, unsigned a, unsigned b, uint16_t lengthA, uint16_t lengthB,
                               uint16_t* outLength, uint16_t position) {
    unsigned type = cvCommonType(a, b);
    switch (type) {
        // cvNumericPrecisionOf ends the compile for type 0, so the NULL side must be left out, not
        // measured. Integer with unsigned bigint needs 10 and 20 digits and gets 20 with scale 0,
        // if the database maximum allows it.
        case kCVNumeric:
            // An untyped NULL (the NULL literal) takes the other side's type, its precision and scale too.
            if ((a & 0x1F) == 0 || (b & 0x1F) == 0)
                *outLength = (a & 0x1F) == 0 ? cvNumericPrecisionOf(statement, b, lengthB, position)
                                             : cvNumericPrecisionOf(statement, a, lengthA, position);
            else
                *outLength = cvNumericUnionPrecision(cvNumericPrecisionOf(statement, a, lengthA, position),
                                                     cvNumericPrecisionOf(statement, b, lengthB, position));
            break;
        case kCVVarchar:
        case kCVBinary: {
            // cvCommonType yields varchar or binary just for two equal types or for one of them
            // with a NULL, so a side of another type is the NULL here and counts 0.
            auto side = [&](unsigned t, uint16_t length) -> uint16_t {
                if ((t & 0x1F) == type)
                    return length;
                return type == kCVVarchar ? cvDisplayWidth(statement, t, length, position) : 0;
            };
            uint16_t la = side(a, lengthA), lb = side(b, lengthB);
            *outLength = la > lb ? la : lb;
            break;
        }
        case kCVGeometry:
            *outLength = lengthA == lengthB ? lengthA : 32767;
            break;
        default:
            *outLength = cvDefaultLength(type);
            break;
    }
    return type;
}

uint16_t cvFitNumeric(uint16_t precisionScale) {
    const CVValueOptions& options = cvValueOptions();
    unsigned p = cvNumericSizePrecision(precisionScale), s = cvNumericSizeScale(precisionScale);
    unsigned maxP = options.precision, maxS = options.scale;
    // A precision within the maximum returns the size untouched, even when its scale is above the
    // scale option.
    if (p <= maxP)
        return precisionScale;
    unsigned scale = s;
    // Excess digits come off the scale first, but not below the scale option. With maximums 30 and
    // 6, precision 32 and scale 10 become 30 and 8, which keeps all 22 integer digits; 38 and 10
    // stop at 30 and 6, which leaves room for 24 of 28. A scale at or below the option is kept
    // whole.
    if (s > maxS) {
        // The values are unsigned: with scale 10 and an excess of 20 the subtraction would wrap,
        // so the result is held at 0.
        unsigned reduced = s > (p - maxP) ? s - (p - maxP) : 0;
        scale = maxS > reduced ? maxS : reduced;
    }
    return cvNumericSize(maxP, scale);
}

// Takes the larger count of integer digits and the larger scale separately. Precision 10 with
// scale 2 and precision 10 with scale 0 need 10 integer digits and 2 decimals, so 12 and 2 before
// the fit; the larger precision alone would lose two integer digits.
uint16_t cvNumericUnionPrecision(uint16_t a, uint16_t b) {
    int pa = static_cast<int>(cvNumericSizePrecision(a)), sa = static_cast<int>(cvNumericSizeScale(a));
    int pb = static_cast<int>(cvNumericSizePrecision(b)), sb = static_cast<int>(cvNumericSizeScale(b));
    int integerDigits = pa - sa > pb - sb ? pa - sa : pb - sb;
    // Negative when both scales exceed their precisions; such values have no integer digits.
    if (integerDigits < 0)
        integerDigits = 0;
    int scale = sa > sb ? sa : sb;
    int precision = integerDigits + scale;
    // Precision is the low byte of a packed size, so 250 integer digits with scale 10 must not go
    // in as 260.
    if (precision > 255)
        precision = 255;
    return cvFitNumeric(cvNumericSize(static_cast<unsigned>(precision), static_cast<unsigned>(scale)));
}

// A plain number returned here is a precision with scale byte 0. For the integer types it counts
// the digits of the longest value: 65535 has 5, 4294967295 has 10, 18446744073709551615 has 20.
uint16_t cvNumericPrecisionOf(CVStatement* statement, unsigned type, uint16_t length, uint16_t position) {
    switch (type & 0x1F) {
        case kCVSmallint:
        case kCVUnsignedSmallint:
            return 5;
        case kCVInteger:
        case kCVUnsignedInt:
            return 10;
        case kCVNumeric:
        case kCVGeometry:
            return length;
        // The type does not tell how many digits such a value has, so it gets the full size of the
        // options.
        case kCVFloat:
        case kCVDouble:
        case kCVVarchar: {
            const CVValueOptions& options = cvValueOptions();
            return cvNumericSize(options.precision, options.scale);
        }
        case kCVDate:
        case kCVBinary:
        case kCVBigint:
        case kCVUnsignedBigint:
            return 20;
        case kCVTinyint:
            return 3;
        case kCVBit:
            return 1;
        case kCVLongVarchar:
        case kCVLongBinary:
            cvCompileFail(statement, kCVErrNotSupported, position);
        // Times, timestamps, uniqueidentifier and type 0 end here: the report names the type and
        // the target, then the exception leaves the compile.
        default: {
            const char* name = cvTypeName(type & 0x1F);
            cvCompileReport(statement, kCVErrNotConvertible, position, name, __builtin_strlen(name), "numeric", 7);
            throw CVCompileAbort{};
        }
    }
}

// Integer widths fit the longest text with its sign: -32768 takes 6 characters, -2147483648 takes
// 11, and the lowest bigint takes 20, as many as the highest unsigned bigint has digits.
uint16_t cvDisplayWidth(CVStatement* statement, unsigned type, uint16_t length, uint16_t position) {
    const CVValueOptions& options = cvValueOptions();
    switch (type & 0x1F) {
        case 0:
            return 0;
        case kCVSmallint:
            return 6;
        case kCVInteger:
            return 11;
        // Two more than the precision, for the sign and the decimal point: precision 10 gives 12.
        // The scale does not matter.
        case kCVNumeric:
            return static_cast<uint16_t>(cvNumericSizePrecision(length) + 2);
        case kCVFloat:
        case kCVDouble:
            return 12;
        case kCVDate:
            return static_cast<uint16_t>(options.dateFormat.size());
        case kCVVarchar:
        case kCVBinary:
            return length;
        case kCVLongVarchar:
            return 2000;
        case kCVLongBinary:
            cvCompileFail(statement, kCVErrNotSupported, position);
        case kCVTimestampType:
            return static_cast<uint16_t>(options.timestampFormat.size() + 5);
        case kCVTime:
            return static_cast<uint16_t>(options.timeFormat.size() + 5);
        case kCVTimestampTz:
            return static_cast<uint16_t>(options.timestampTzFormat.size() + 5);
        case kCVGeometry:
            return 75;
        case kCVTinyint:
            return 3;
        case kCVBigint:
        case kCVUnsignedBigint:
            return 20;
        case kCVUnsignedInt:
            return 10;
        case kCVUnsignedSmallint:
            return 5;
        case kCVBit:
            return 1;
        // 32 hexadecimal digits and four hyphens.
        case kCVUniqueIdentifier:
            return 36;
        default:
            return 256;
    }
}

uint16_t cvDisplayWidthOf(CVStatement* statement, const CVExprNode* node) {
    return cvDisplayWidth(statement, node->type, node->length, node->position);
}

// The two fields must move together, since the type decides how the length is read.
void cvCopyTypeAndLength(const CVExprNode* from, CVExprNode* to) {
    to->type = from->type;
    to->length = from->length;
}

// Takes the bare type code: unlike the functions above it does not mask, so a code with higher
// bits set would get 256.
uint16_t cvDefaultLength(unsigned type) {
    switch (type) {
        case 0:
        case kCVGeometry:
            return 32767;
        case kCVSmallint:
        case kCVUnsignedSmallint:
            return 2;
        case kCVInteger:
        case kCVFloat:
        case kCVUnsignedInt:
            return 4;
        case kCVNumeric:
            return cvNumericSize(30, 6);
        case kCVDouble:
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
        case kCVBigint:
        case kCVUnsignedBigint:
            return 8;
        case kCVTinyint:
        case kCVBit:
            return 1;
        case kCVTimestampTz:
            return 10;
        case kCVUniqueIdentifier:
            return 16;
        default:
            return 256;
    }
}

// This test and the three after it compare the bare code; a type that still carries higher bits
// tests false.
bool cvIsLongType(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

bool cvIsIntegerType(unsigned type) {
    switch (type) {
        case kCVSmallint:
        case kCVInteger:
        case kCVTinyint:
        case kCVBigint:
        case kCVUnsignedInt:
        case kCVUnsignedSmallint:
        case kCVUnsignedBigint:
        case kCVBit:
            return true;
        default:
            return false;
    }
}

bool cvIsDateTimeType(unsigned type) {
    return type == kCVDate || type == kCVTimestampType || type == kCVTime || type == kCVTimestampTz;
}

// These are the types whose length says something that the code alone does not, such as precision
// and scale for NUMERIC.
bool cvIsSizedType(unsigned type) {
    return type == kCVNumeric || type == kCVVarchar || type == kCVLongVarchar || type == kCVBinary ||
           type == kCVLongBinary || type == kCVGeometry;
}
