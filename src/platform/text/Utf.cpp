#include "platform/text/Utf.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The ASCII fast paths take a 64-bit word at a time: eight bytes, or eight code units read as two words.
constexpr std::size_t kWordBytes = sizeof(uint64_t);
constexpr uint64_t kHighBitOfEachByte = 0x8080808080808080ull;       // set in a byte at 0x80 and above
constexpr uint64_t kNonAsciiBitsOfEachUnit = 0xFF80FF80FF80FF80ull;  // set in a code unit above U+007F

uint64_t loadWord(const void* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// How many of the eight bytes held in `word` (as loadWord read them) are ASCII before the first that is not.
std::size_t leadingAscii(uint64_t word) {
    const uint64_t high = word & kHighBitOfEachByte;
    if (high == 0)
        return kWordBytes;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(high)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(high)) / 8;
}

// Writes the eight bytes s[0..8) widened to eight code units at d and returns how many of them lead as ASCII; the
// units from the first other byte on are meaningless and left for the caller to overwrite. The bytes are copied
// out first, so the compiler need not reload them after each store through d.
std::size_t widenAscii(const unsigned char* s, char16_t* d) {
    unsigned char bytes[kWordBytes];
    std::memcpy(bytes, s, sizeof bytes);
    char16_t units[kWordBytes];
    for (std::size_t k = 0; k < kWordBytes; ++k)
        units[k] = bytes[k];
    std::memcpy(d, units, sizeof units);
    return leadingAscii(loadWord(bytes));
}

// Writes the code units s[0..8) as eight bytes at d when all of them are ASCII; otherwise writes nothing and
// returns false.
bool narrowAscii(const char16_t* s, char* d) {
    char16_t units[kWordBytes];
    std::memcpy(units, s, sizeof units);
    if ((loadWord(units) | loadWord(units + 4)) & kNonAsciiBitsOfEachUnit)
        return false;
    char bytes[kWordBytes];
    for (std::size_t k = 0; k < kWordBytes; ++k)
        bytes[k] = static_cast<char>(units[k]);
    std::memcpy(d, bytes, sizeof bytes);
    return true;
}

// Decodes one UTF-8 sequence starting at s[i]. On success stores the code point and the length and returns true;
// on failure stores the length of the maximal ill-formed subpart (at least 1) and returns false.
bool decodeOne(const unsigned char* s, std::size_t n, std::size_t i, char32_t& cp, std::size_t& len) {
    unsigned char b0 = s[i];
    if (b0 < 0x80) {
        cp = b0;
        len = 1;
        return true;
    }
    std::size_t need;
    char32_t value;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;  // overlong
        if (b0 == 0xED)
            hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;  // overlong
        if (b0 == 0xF4)
            hi = 0x8F;  // beyond U+10FFFF
    } else {
        len = 1;
        return false;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= n) {
            len = k;
            return false;
        }
        unsigned char b = s[i + k];
        unsigned char l = k == 1 ? lo : 0x80;
        unsigned char h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            len = k;
            return false;
        }
        value = (value << 6) | (b & 0x3F);
    }
    cp = value;
    len = need + 1;
    return true;
}

// Decodes utf8 into d, which has room for utf8.size() code units (every input byte makes at most one code unit, a
// 4-byte sequence two), and gives the number written; with `lossy`, bad subparts become U+FFFD, otherwise the first
// one fails the call with std::nullopt.
std::optional<std::size_t> decodeInto(std::string_view utf8, char16_t* const out, bool lossy) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    char16_t* d = out;
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs, the common case: eight bytes at a time, keeping the ASCII that leads the word where a run
        // ends. The whole word may be written: d never passes out + i, and out has room for n units.
        while (i + kWordBytes <= n) {
            const std::size_t ascii = widenAscii(s + i, d);
            d += ascii;
            i += ascii;
            if (ascii < kWordBytes)
                break;
        }
        while (i < n && s[i] < 0x80)  // the last bytes, fewer than a word
            *d++ = s[i++];
        if (i >= n)
            break;
        char32_t cp;
        std::size_t len;
        if (decodeOne(s, n, i, cp, len)) {
            if (cp < 0x10000) {
                *d++ = static_cast<char16_t>(cp);
            } else {
                cp -= 0x10000;
                *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            }
        } else if (lossy) {
            *d++ = kReplacement;
        } else {
            return std::nullopt;
        }
        i += len;
    }
    return static_cast<std::size_t>(d - out);
}

// decodeInto() for a string of its own.
bool decode(std::string_view utf8, std::u16string& out, bool lossy) {
    out.resize(utf8.size());
    const std::optional<std::size_t> written = decodeInto(utf8, out.data(), lossy);
    if (!written) {
        out.clear();
        return false;
    }
    out.resize(*written);
    return true;
}

// Writes the code point as UTF-8 at d; returns the position after it.
char* putUtf8(char* d, char32_t cp) {
    if (cp < 0x80) {
        *d++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *d++ = static_cast<char>(0xC0 | (cp >> 6));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = static_cast<char>(0xE0 | (cp >> 12));
        *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *d++ = static_cast<char>(0xF0 | (cp >> 18));
        *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return d;
}

// Encodes through a small buffer that is appended to `out` whenever it fills, so the output grows once per block
// instead of once per byte and is never over-allocated (reserved for the ASCII case, its usual size).
bool encode(std::u16string_view utf16, std::string& out, bool lossy) {
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kMaxSequence = 4;  // bytes one code point can take
    out.clear();
    out.reserve(utf16.size());
    char block[kBlock];
    char* d = block;
    const std::size_t n = utf16.size();
    const char16_t* s = utf16.data();
    std::size_t i = 0;
    while (i < n) {
        if (d > block + kBlock - kMaxSequence) {
            out.append(block, static_cast<std::size_t>(d - block));
            d = block;
        }
        // An ASCII run, as far as the block has room, without a check of the room per unit.
        const std::size_t room = static_cast<std::size_t>(block + kBlock - d);
        const std::size_t runEnd = i + std::min(room, n - i);
        // Eight code units at a time while none is above U+007F.
        while (i + kWordBytes <= runEnd && narrowAscii(s + i, d)) {
            d += kWordBytes;
            i += kWordBytes;
        }
        while (i < runEnd && s[i] < 0x80)
            *d++ = static_cast<char>(s[i++]);
        if (i >= runEnd || d > block + kBlock - kMaxSequence)
            continue;  // the block is full, or has no room left for a longer sequence: flush it first
        char32_t c = s[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (!lossy) {
                out.clear();
                return false;
            }
            c = kReplacement;
        }
        d = putUtf8(d, c);
    }
    out.append(block, static_cast<std::size_t>(d - block));
    return true;
}

}  // namespace

std::optional<std::u16string> utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    if (!decode(utf8, out, false))
        return std::nullopt;
    return out;
}

std::optional<std::size_t> utf8ToUtf16(std::string_view utf8, char16_t* out) {
    return decodeInto(utf8, out, false);
}

std::optional<std::string> utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    if (!encode(utf16, out, false))
        return std::nullopt;
    return out;
}

bool isValidUtf8(std::string_view utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs, eight bytes at a time, as decode() takes them.
        while (i + kWordBytes <= n) {
            const std::size_t ascii = leadingAscii(loadWord(s + i));
            i += ascii;
            if (ascii < kWordBytes)
                break;
        }
        if (i >= n)
            break;
        char32_t cp;
        std::size_t len;
        if (!decodeOne(s, n, i, cp, len))
            return false;
        i += len;
    }
    return true;
}

std::u16string u16(const char* utf8) {
    return utf8 ? u16(std::string_view(utf8)) : std::u16string();
}

std::u16string u16(std::string_view utf8) {
    std::u16string out;
    decode(utf8, out, true);
    return out;
}

std::string u8(std::u16string_view utf16) {
    std::string out;
    encode(utf16, out, true);
    return out;
}

}  // namespace platform
