// PSTRING: the transport utilities' growable text, a plain structure handled by free functions. Its text is taken
// with malloc and released with free; texts handed in (PStrAttach) or out (PStrDetach, PStrMid and its forms) pass
// ownership and are freed with free. Results: 0 success, -1 a null argument, -2 memory exhausted. One thread at a
// time.
#pragma once

#include "messaging/common/MessagingTypes.h"

struct PSTRING {
    TCHAR* pszStr = nullptr;  // zero-terminated, or null
    STINT32 size = 0;         // bytes allocated (not the text length)
};

// size = max(length of text + 1 (0 for a null text), minimumSize); below 1 no buffer, otherwise a buffer of size
// bytes holding a copy of text (all zero for a null text). 0, -1 for a null string, -2 (size 0) when the buffer
// cannot be had.
STINT32 PStrInit(PSTRING* string, const TCHAR* text, STINT32 minimumSize);
// Releases the text: no text, size 0.
void PStrFree(PSTRING* string);
STINT32 PStrGetLength(const PSTRING* string);
TCHAR* PStrGetBuffer(const PSTRING* string);
bool PStrIsEmpty(const PSTRING* string);
// printf-style into the string's buffer, which is replaced by one twice as large (at least 128 bytes) until the
// whole text fits. 0; -1 for a null string or a format the formatter refuses; -2 (no buffer, size 0) when a
// buffer cannot be had.
STINT32 PStrFormat(PSTRING* string, const TCHAR* format, ...) __attribute__((format(printf, 2, 3)));
// A new malloc'ed copy of count characters from first (cut at the end; the empty text when first is the length);
// null for a null string, no text, a first beyond the length or a negative first.
TCHAR* PStrMid(const PSTRING* string, STINT32 first, STINT32 count);
TCHAR* PStrLeft(const PSTRING* string, STINT32 count);
TCHAR* PStrRight(const PSTRING* string, STINT32 count);
// Position of search at or after start, -1 when absent (also without text or for a start at or past the end).
STINT32 PStrFind(const PSTRING* string, const TCHAR* search, STINT32 start);
// Byte-wise comparison of the text with text; -1 when the string is null or has no text (1 for a null text).
STINT32 PStrCompare(const PSTRING* string, const TCHAR* text);
// Releases the present text and takes the malloc'ed text as its own. 0 or -1.
STINT32 PStrAttach(PSTRING* string, TCHAR* text);
// The text, now the caller's (free it); the string is left without text.
TCHAR* PStrDetach(PSTRING* string);
