/*
 * Turns failed conversions, overflows and bad arguments into posted error codes with quoted
 * parameters. Raw storage is wrapped in a CVValue reference, the value is rendered into a stack
 * buffer by cvValueQuoteText, and the text goes with its length to the error setters. Posting does
 * not interrupt the caller, which has to stop by itself or ask cvValueErrorPending.
 */
#include "engine/core/values/CVValueErrors.h"

#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValueInternal.h"
#include "engine/core/values/CVValueOptions.h"

namespace {

constexpr size_t kQuoteBytes = 50;

// Caps a quote: 12 bytes stay 12, 200 become 50.
int QuoteLength(size_t length) {
    return static_cast<int>(length < kQuoteBytes ? length : kQuoteBytes);
}

}  // namespace

// Without a current context no error can be held, so the code is read only after that test. Zero
// and positive codes do not count.
bool cvValueErrorPending() {
    return cvCurrent().context != nullptr && cvCurrentSqlCode() < 0;
}

void cvReportCannotConvert(unsigned target, unsigned sourceType) {
    cvSetErrorText2(kCVErrNotConvertible, cvTypeName(sourceType), cvTypeName(target));
}

void cvReportValueNotConvertible(unsigned target, const CVValue& value) {
    unsigned source = value.Type();
    // A quote needs the value as text, which is the very conversion in question for a varchar
    // target. Type() is masked already; target is masked here.
    if ((target & kCVTypeMask) == kCVVarchar || source == kCVBinary) {
        cvReportCannotConvert(target, source);
        return;
    }
    // The extra byte is for the NUL, so 50 bytes of text remain.
    char text[kQuoteBytes + 1];
    size_t length = cvValueQuoteText(value, text, sizeof text);
    cvSetErrorCounted2(kCVErrNotConvertible, text, static_cast<int>(length), cvTypeName(target), -1);
}

void cvReportTextNotConvertible(unsigned target, unsigned sourceType, const uint8_t* counted) {
    CVValue reference;
    // The cast only satisfies Set. The reference owns no heap, so its destructor leaves the
    // caller's bytes alone.
    reference.Set(kCVNoTempTable, const_cast<uint8_t*>(counted), sourceType, cvCountedLength(counted));
    cvReportValueNotConvertible(target, reference);
}

void cvReportBytesNotConvertible(unsigned target, const char* bytes, size_t length) {
    cvSetErrorCounted2(kCVErrNotConvertible, bytes, QuoteLength(length), cvTypeName(target), -1);
}

void cvReportNotConvertibleToText(unsigned sourceType) {
    cvSetErrorText2(kCVErrNotConvertible, cvTypeName(sourceType), "varchar");
}

void cvReportTextNotVarchar(const char* text, size_t length) {
    cvSetErrorCounted2(kCVErrNotConvertible, text, QuoteLength(length), "varchar", -1);
}

void cvReportValueOverflow(const CVValue& value) {
    char text[kQuoteBytes + 1];
    size_t length = cvValueQuoteText(value, text, sizeof text);
    cvSetErrorCounted(kCVErrOutOfRange, text, static_cast<int>(length));
}

void cvReportNumericOverflow(const CVNumeric& value) {
    const CVValueOptions& options = cvValueOptions();
    CVNumeric shown = value;
    cvNumericRound(&shown, static_cast<int>(options.precision), static_cast<int>(options.scale),
                   static_cast<int>(options.precision));
    // Rounding to the options can itself overflow and leave an invalid number, which would hide
    // the digits at fault.
    if (cvNumericIsInvalid(shown)) {
        shown = value;  // quote what the value holds when it does not fit the options either
    }
    char text[kQuoteBytes];
    size_t length = cvNumericToText(shown, text, sizeof text, static_cast<int>(options.scale));
    cvSetErrorCounted(kCVErrOutOfRange, text, static_cast<int>(length));
}

void cvReportTypedOverflow(unsigned type, const void* data) {
    if (data == nullptr) {
        cvSetErrorText(kCVErrOutOfRange, cvTypeName(type));
        return;
    }
    CVValue reference;
    uint16_t size = 0;
    // NUMERIC storage depends on the declared size, so the widest precision is declared here; the
    // other types go with 0.
    if ((type & kCVTypeMask) == kCVNumeric) {
        size = cvNumericSize(127, 0);
    }
    reference.Set(kCVNoTempTable, const_cast<void*>(data), type, size);
    cvReportValueOverflow(reference);
}

void cvReportDivisionByZero() {
    cvSetError(kCVErrDivisionByZero);
}

void cvReportInvalidArgument() {
    cvSetError(kCVErrInvalidArgument);
}

void cvReportOutOfMemory() {
    cvSetError(kCVErrOutOfMemory);
}

void cvReportColumnNotFound(int column) {
    cvSetErrorInt(kCVErrColumnNotFound, column);
}
