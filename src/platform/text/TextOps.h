// Case mapping, comparison, trimming, hashing and a few search helpers over UTF-16 text (std::u16string).
//
// Lengths and indexes count UTF-16 code units. Case operations use ICU's full Unicode mappings, so the length may
// change ("ß" upper-cases to "SS"). All functions are pure and may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Full Unicode upper/lower case mapping. An empty locale id means the locale-independent root mapping; otherwise an
// ICU locale id such as "tr" or "es_ES" (its language-specific rules apply, e.g. the Turkish dotted i).
std::u16string toUpper(std::u16string_view text, const char* localeId = "");
std::u16string toLower(std::u16string_view text, const char* localeId = "");

// Case-insensitive comparison by full default case folding; < 0, 0 or > 0.
int compareIgnoringCase(std::u16string_view a, std::u16string_view b);
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);

// Plain comparison by code unit value (no normalisation, case-sensitive); -1, 0 or 1.
int compareCodeUnits(std::u16string_view a, std::u16string_view b);

// True for Unicode white space and line ends (space, tab, CR, LF, VT, FF, U+0085, U+00A0, U+2028, U+2029, the
// Zs separators ...): ICU's White_Space property.
bool isWhiteSpaceOrLineEnd(char16_t c);

// True for the ASCII digits '0' to '9' only.
inline bool isAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The text without white space and line ends at both ends.
std::u16string trim(std::u16string_view text);

// Each word (a run between white space and line ends) with its first code unit in upper case and the rest in lower
// case, the white space kept as it stands.
std::u16string capitalizedWords(std::u16string_view text);

// Stable 32-bit hash: 32-bit FNV-1a (offset basis 2166136261, prime 16777619) over the code units, each fed as two
// octets, low octet first. Same value for the same text on every run and machine; stored hashes rely on it.
uint32_t hash32(std::u16string_view text);

// Index of the first occurrence of part at or after `from`;
// std::u16string::npos when absent.
std::size_t find(std::u16string_view text, std::u16string_view part, std::size_t from = 0);

// Replaces every non-overlapping occurrence of `from` (searched left to right); an empty `from` changes nothing.
std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);

// Splits at every occurrence of the separator; an empty separator gives the whole text as one item.
// Empty items are kept ("a,,b" gives "a", "", "b").
std::vector<std::u16string> split(std::u16string_view text, std::u16string_view separator);

// The items with the separator between each two; allocates once.
std::u16string join(const std::vector<std::u16string>& items, std::u16string_view separator);

}  // namespace platform
