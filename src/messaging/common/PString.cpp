/*
 * Keeps a zero-terminated text and the byte size of its buffer together in a PSTRING. PStrInit,
 * PStrFormat and PStrAttach give the structure a buffer; PStrFree and PStrDetach leave it as an
 * empty PSTRING{}. The text length is not stored but measured with strlen when needed, so the
 * buffer may be edited in place as long as a terminator stays within size. The left and right
 * forms reduce to PStrMid, which hands out a separate copy.
 */
#include "messaging/common/PString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"

namespace {

constexpr STINT32 kFirstFormatSize = 128;  // bytes of the first buffer PStrFormat allocates

// The buffer has one byte more than the text and comes zeroed, so the terminator needs no write of
// its own. With n = 0 the result is an allocated empty text, which callers can tell from the null
// of a failed allocation.
TCHAR* copyOf(const TCHAR* text, size_t n) {
    auto* out = static_cast<TCHAR*>(TryCalloc(n + 1, 1));
    if (out != nullptr && n > 0)
        std::memcpy(out, text, n);
    return out;
}

}  // namespace

// Overwrites the structure without releasing a buffer it may hold, so a string in use goes through
// PStrFree first. For "abc" and a minimumSize of 10 the buffer has 10 bytes; with a minimumSize of
// 2 it has 4.
STINT32 PStrInit(PSTRING* string, const TCHAR* text, STINT32 minimumSize) {
    if (!QDAssertFunc(string != nullptr))
        return -1;
    size_t length = text ? std::strlen(text) : 0;
    // Keeps length + 1 within STINT32 for the size computed next.
    if (length >= static_cast<size_t>(std::numeric_limits<STINT32>::max()))
        return -2;
    STINT32 size = text ? static_cast<STINT32>(length) + 1 : 0;
    if (minimumSize > size)
        size = minimumSize;
    *string = PSTRING{};
    if (size < 1)
        return 0;
    auto* buffer = static_cast<TCHAR*>(TryCalloc(static_cast<size_t>(size), 1));
    if (buffer == nullptr) {
        qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return -2;
    }
    if (text != nullptr)
        std::memcpy(buffer, text, length);
    string->pszStr = buffer;
    string->size = size;
    return 0;
}

void PStrFree(PSTRING* string) {
    if (!qdipAssert(string != nullptr, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return;
    std::free(string->pszStr);
    *string = PSTRING{};
}

STINT32 PStrGetLength(const PSTRING* string) {
    if (!qdipAssert(string != nullptr, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return 0;
    return string->pszStr ? static_cast<STINT32>(std::strlen(string->pszStr)) : 0;
}

TCHAR* PStrGetBuffer(const PSTRING* string) {
    if (!qdipAssert(string != nullptr, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return nullptr;
    return string->pszStr;
}

bool PStrIsEmpty(const PSTRING* string) {
    if (!qdipAssert(string != nullptr, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return true;
    return string->pszStr == nullptr || string->pszStr[0] == '\0';
}

STINT32 PStrFormat(PSTRING* string, const TCHAR* format, ...) {
    if (!qdipAssert(string != nullptr && format != nullptr, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return -1;
    // Each round formats and, if the text does not fit, continues with a larger buffer. A 300-byte
    // text starting without a buffer goes through 128 and 256 bytes and fits at 512. As the old
    // buffer is freed between rounds, no argument may point into the string's own text.
    for (;;) {
        if (string->pszStr != nullptr) {
            va_list args;
            // vsnprintf uses up the argument list, so it is started afresh in each round.
            va_start(args, format);
            int needed = std::vsnprintf(string->pszStr, static_cast<size_t>(string->size), format, args);
            va_end(args);
            if (needed < 0)
                return -1;  // the formatter refuses the format: a larger buffer would not help
            // The count returned leaves out the terminator: 127 characters fit a 128-byte buffer,
            // 128 do not.
            if (needed < string->size)
                return 0;
        }
        // The size is saved because the reset below clears it, and the next buffer is computed
        // from it.
        STINT32 size = string->size;
        std::free(string->pszStr);
        *string = PSTRING{};
        // Refuses a size whose doubling would overflow STINT32.
        if (size > std::numeric_limits<STINT32>::max() / 2) {
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return -2;
        }
        size = size * 2 < kFirstFormatSize ? kFirstFormatSize : size * 2;
        auto* buffer = static_cast<TCHAR*>(TryCalloc(static_cast<size_t>(size), 1));
        if (buffer == nullptr) {
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return -2;
        }
        string->pszStr = buffer;
        string->size = size;
    }
}

TCHAR* PStrMid(const PSTRING* string, STINT32 first, STINT32 count) {
    // Both assertions are evaluated before either result is used. A negative count then goes on as
    // 0 and yields an empty text, while a negative first ends the call.
    const bool ok = allHold({QDAssertFunc(first >= 0), QDAssertFunc(count >= 0)});
    if (!ok && first < 0)
        return nullptr;
    if (count < 0)
        count = 0;
    if (string == nullptr || string->pszStr == nullptr)
        return nullptr;
    STINT32 length = PStrGetLength(string);
    if (first > length)
        return nullptr;
    // Comparing with length - first avoids the overflow that first + count could bring. For
    // "hello", first 3 and count 10 give n = 2 and the copy "lo".
    STINT32 n = count < length - first ? count : length - first;
    return copyOf(string->pszStr + first, static_cast<size_t>(n));
}

TCHAR* PStrLeft(const PSTRING* string, STINT32 count) {
    return PStrMid(string, 0, count);
}

TCHAR* PStrRight(const PSTRING* string, STINT32 count) {
    if (string == nullptr || string->pszStr == nullptr)
        return nullptr;
    STINT32 length = PStrGetLength(string);
    // For "hello" and count 2 the copy starts at 3; a count of 5 or more starts at 0 and gives the
    // whole text.
    return PStrMid(string, count >= length ? 0 : length - count, count);
}

STINT32 PStrFind(const PSTRING* string, const TCHAR* search, STINT32 start) {
    QDAssertFunc(search != nullptr);
    QDAssertFunc(start >= 0);
    if (string == nullptr || search == nullptr) {
        qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return -1;
    }
    if (string->pszStr == nullptr || start < 0 || start >= PStrGetLength(string))
        return -1;
    // The search begins at start, but the position counts from the beginning of the text: "b" in
    // "abcb" from 2 gives 3. An empty search matches at start itself.
    const TCHAR* at = std::strstr(string->pszStr + start, search);
    return at ? static_cast<STINT32>(at - string->pszStr) : -1;
}

STINT32 PStrCompare(const PSTRING* string, const TCHAR* text) {
    QDAssertFunc(text != nullptr);
    if (string == nullptr || !QDAssertFunc(string->pszStr != nullptr))
        return -1;
    if (text == nullptr)
        return 1;
    return std::strcmp(string->pszStr, text);
}

STINT32 PStrAttach(PSTRING* string, TCHAR* text) {
    if (!QDAssertFunc(text != nullptr) || string == nullptr)
        return -1;
    // The old buffer goes first, so text must not be the string's own present buffer.
    std::free(string->pszStr);
    string->pszStr = text;
    string->size = static_cast<STINT32>(std::strlen(text)) + 1;
    return 0;
}

TCHAR* PStrDetach(PSTRING* string) {
    if (string == nullptr)
        return nullptr;
    TCHAR* text = string->pszStr;
    *string = PSTRING{};
    return text;
}
