// Bounded formatting, 64-bit helpers, integer parsing and the engine's text form of doubles.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Copies as much of text as fits and always terminates within capacity (capacity 0 writes nothing).
// Returns the length of text.
size_t cvFormat(char* buffer, const char* text, size_t capacity);
// Appends after the text already in the buffer (its length counted up to capacity). Returns the total
// length asked for.
size_t cvFormatAppend(char* buffer, const char* text, size_t capacity);

// A bounded buffer whose length counts everything asked for, even what did not fit.
struct CVFormatBuffer {
    char* buffer = nullptr;
    size_t capacity = 0;
    size_t length = 0;

    void Init(char* target, size_t size);
    void AppendText(const char* text);
    void AppendBytes(const char* bytes, size_t n);
    void AppendChar(char c);
    // printf-style through the system's formatting into the remaining room.
    void AppendPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Full-barrier compare-and-swap: true when *word held *expected and now holds desired; otherwise false and
// *expected receives the current value.
[[nodiscard]] bool cvCompareAndSwap(std::atomic<uint32_t>* word, uint32_t* expected, uint32_t desired);
int cvCompareInt64(int64_t a, int64_t b);
int cvCompareUint64(uint64_t a, uint64_t b);
// b must not be 0.
void cvDivModUint64(uint64_t a, uint64_t b, uint64_t* quotient, uint64_t* remainder);

// SQL type codes used as targets of cvTextToInteger.
constexpr int kCVTypeInteger = 2;
constexpr int kCVTypeBigint = 20;
constexpr int kCVTypeUnsignedInt = 21;
constexpr int kCVTypeUnsignedBigint = 23;

// Reads an integer of the target type from text: blanks and the control characters 9..13 are skipped
// wherever they stand; one sign before the digits ("-" only for integer and bigint). Returns 0 with the value
// (a signed value as its two's-complement bit pattern) or 1 with value 0 after posting -157 (text, type
// name) for a bad text or 64-bit overflow, or -158 (text) when out of the target's range. An empty text
// gives 0 without an error. Posting needs the engine mutex.
[[nodiscard]] int cvTextToInteger(const char* text, size_t length, uint64_t* value, int targetType);

// The engine's text form of a double in at most size characters (no NUL): fixed notation without a
// leading zero (".5", "100") or exponent notation ("2.5E-7", "1.E20"), whichever shows more digits.
// Returns the characters written, or 0 when nothing fits (also for infinities and NaN).
size_t cvDoubleToText(double value, char* out, size_t size);
// The digits that text shows: value = 0.d1 d2 ... dn x 10^exponent (no digits for zero), the first digit
// not 0; exponentForm when the text is in exponent notation. False when the text would be empty.
struct CVDoubleDigits {
    bool negative = false;
    bool exponentForm = false;
    char digits[20] = {};
    size_t count = 0;
    int exponent = 0;
};
bool cvDoubleTextDigits(double value, size_t size, CVDoubleDigits* shown);
