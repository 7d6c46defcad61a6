/*
 * Case mapping, case folding and the white space test come from ICU; the rest works directly on
 * UTF-16 code units. The mapping and folding calls share one pattern: write into a buffer as long
 * as the input and, when ICU reports overflow, grow it to the length ICU asked for and call once
 * more. An ICU failure is not reported to the caller, who gets the text back unmapped. Both
 * case-insensitive functions end in compareCodeUnits(), and trim() and capitalizedWords() share
 * one definition of white space.
 */
#include "platform/text/TextOps.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

namespace platform {
namespace {

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::u16string mapCase(std::u16string_view text, const char* localeId, CaseFn fn) {
    if (text.empty())
        return {};
    // One code unit can map to as many as three, so up to this size the mapped length still fits
    // ICU's int32_t lengths.
    if (text.size() > static_cast<std::size_t>(INT32_MAX / 3))
        return std::u16string(text);  // beyond ICU's range
    // ICU reads a null locale as the process's default one, so null becomes the empty id, which
    // selects the root mapping.
    const char* locale = (localeId && *localeId) ? localeId : "";
    std::u16string out(text.size(), u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t len = fn(out.data(), static_cast<int32_t>(out.size()), text.data(), static_cast<int32_t>(text.size()),
                         locale, &status);
        // On overflow len is the length needed: upper-casing "ß" starts with room for 1, learns
        // that it takes 2, and the second pass writes "SS".
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(len));
            continue;
        }
        if (U_FAILURE(status))
            return std::u16string(text);
        out.resize(static_cast<std::size_t>(len));
        return out;
    }
    return std::u16string(text);
}

}  // namespace

std::u16string toUpper(std::u16string_view text, const char* localeId) {
    return mapCase(text, localeId, u_strToUpper);
}

std::u16string toLower(std::u16string_view text, const char* localeId) {
    return mapCase(text, localeId, u_strToLower);
}

int compareIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // Compare the folded forms, which handles full foldings ("ß" vs "ss") and texts of any length.
    auto fold = [](std::u16string_view t) {
        if (t.empty())
            return std::u16string();
        std::u16string out(t.size(), u'\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t len = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), t.data(),
                                        static_cast<int32_t>(t.size()), U_FOLD_CASE_DEFAULT, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                out.resize(static_cast<std::size_t>(len));
                continue;
            }
            if (U_FAILURE(status))
                return std::u16string(t);
            out.resize(static_cast<std::size_t>(len));
            return out;
        }
        return std::u16string(t);
    };
    // The order is that of the folded code units, not the alphabetical order of a language.
    return compareCodeUnits(fold(a), fold(b));
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return compareIgnoringCase(a, b) == 0;
}

int compareCodeUnits(std::u16string_view a, std::u16string_view b) {
    // compare() promises only a sign, hence the mapping to -1, 0 or 1. Surrogates sort below
    // U+E000, so U+1F600 (D83D DE00) comes before U+FF01 although its code point is higher.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isWhiteSpaceOrLineEnd(char16_t c) {
    // One code unit is enough to decide, as no White_Space character lies above U+FFFF; half of a
    // surrogate pair gives false.
    return u_isUWhiteSpace(c);
}

std::u16string capitalizedWords(std::u16string_view text) {
    std::u16string out;
    std::u16string word;
    // The empty check matters: two spaces in a row flush an empty word, and substr(1) on that
    // would throw std::out_of_range.
    const auto flush = [&] {
        if (!word.empty())
            out += toUpper(word.substr(0, 1)) + toLower(word.substr(1));
        word.clear();
    };
    for (char16_t c : text) {
        if (isWhiteSpaceOrLineEnd(c)) {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    // A word that reaches the end of the text has no white space after it to flush it.
    flush();
    return out;
}

std::u16string trim(std::u16string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isWhiteSpaceOrLineEnd(text[begin]))
        ++begin;
    // Stopping at begin keeps the length from wrapping below zero; a text of white space only
    // gives the empty text.
    while (end > begin && isWhiteSpaceOrLineEnd(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

uint32_t hash32(std::u16string_view text) {
    uint32_t h = 2166136261u;
    for (char16_t c : text) {
        h ^= static_cast<uint32_t>(c & 0xFF);
        h *= 16777619u;
        // The high octet is fed even when it is zero, so "a" goes in as 0x61, 0x00 and hashes
        // differently from its single UTF-8 byte.
        h ^= static_cast<uint32_t>(c >> 8);
        h *= 16777619u;
    }
    return h;
}

std::size_t find(std::u16string_view text, std::u16string_view part, std::size_t from) {
    return text.find(part, from);
}

std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    if (from.empty())
        return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::u16string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search resumes behind the hit in the source, so inserted text is not searched again:
        // replacing "a" by "aa" in "aa" gives "aaaa" and ends.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<std::u16string> split(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string> items;
    if (separator.empty()) {
        items.emplace_back(text);
        return items;
    }
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(separator, pos);
        if (hit == std::u16string_view::npos)
            break;
        items.emplace_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    // What follows the last separator is an item too, even when empty: "a," gives "a" and "", and
    // an empty text gives one empty item.
    items.emplace_back(text.substr(pos));
    return items;
}

std::u16string join(const std::vector<std::u16string>& items, std::u16string_view separator) {
    // Without this return, items.size() - 1 below would wrap around for an empty list.
    if (items.empty())
        return {};
    std::size_t total = separator.size() * (items.size() - 1);
    for (const auto& item : items)
        total += item.size();
    std::u16string out;
    out.reserve(total);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out.append(separator);
        out.append(items[i]);
    }
    return out;
}

}  // namespace platform
