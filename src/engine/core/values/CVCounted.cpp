#include "engine/core/values/CVCounted.h"

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVText.h"
#include "engine/core/CVUtf.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/core/values/CVValueOptions.h"

namespace {

uint8_t FoldAscii(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c;
}

// Blank-padded byte comparison: the fallback when no collation is installed.
int ComparePadded(const uint8_t* a, size_t la, const uint8_t* b, size_t lb, bool caseSensitive) {
    size_t n = la > lb ? la : lb;
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = i < la ? a[i] : ' ';
        uint8_t y = i < lb ? b[i] : ' ';
        if (!caseSensitive) {
            x = FoldAscii(x);
            y = FoldAscii(y);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace

void cvCountedSet(uint16_t length, uint8_t* counted, const void* bytes) {
    cvCountedSetLength(counted, length);
    if (length != 0) {
        std::memmove(counted + 2, bytes, length);
    }
}

void cvCountedCopyN(uint16_t capacity, uint8_t* destination, const uint8_t* source) {
    uint16_t length = cvCountedLength(source);
    if (length > capacity) {
        length = capacity;
    }
    cvCountedSet(length, destination, source + 2);
}

size_t cvTextCutLength(const uint8_t* text, size_t length, size_t limit) {
    if (length <= limit) {
        return length;
    }
    size_t cut = 0;
    while (cut < limit) {
        size_t n = cvUtf8SequenceLength(text[cut]);
        if (text[cut] >= 0x80 && text[cut] < 0xC0) {
            n = 1;  // a stray continuation byte counts as one character
        }
        if (cut + n > limit) {
            break;
        }
        cut += n;
    }
    return cut;
}

uint16_t cvCountedFromCString(uint16_t capacity, uint8_t* counted, const char* text) {
    size_t length = std::strlen(text);
    size_t cut = cvTextCutLength(reinterpret_cast<const uint8_t*>(text), length, capacity);
    cvCountedSet(static_cast<uint16_t>(cut), counted, text);
    return static_cast<uint16_t>(cut);
}

int cvCountedFromCStringChecked(uint16_t capacity, uint8_t* counted, const char* text) {
    size_t length = std::strlen(text);
    if (length > capacity) {
        cvReportTextNotVarchar(text, length);
        return 1;
    }
    cvCountedFromCString(capacity, counted, text);
    return 0;
}

size_t cvUintToTextSized(size_t size, char* buffer, uint32_t value, unsigned base) {
    if (size == 0) {
        return 0;
    }
    if (base < 2 || base > 16) {
        base = 10;
    }
    char digits[40];
    size_t n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    size_t keep = n < size - 1 ? n : size - 1;
    for (size_t i = 0; i < keep; ++i) {
        buffer[i] = digits[n - 1 - i];
    }
    buffer[keep] = '\0';
    return keep;
}

size_t cvIntToTextN(size_t size, char* buffer, int32_t value, unsigned base) {
    if (value >= 0) {
        return cvUintToTextSized(size, buffer, static_cast<uint32_t>(value), base);
    }
    if (size < 2) {
        if (size == 1) {
            buffer[0] = '\0';
        }
        return 0;
    }
    buffer[0] = '-';
    return 1 + cvUintToTextSized(size - 1, buffer + 1, 0u - static_cast<uint32_t>(value), base);
}

void cvIntToBinary(uint16_t capacity, uint8_t* counted, uint32_t low, uint32_t high, unsigned width) {
    uint64_t v = (static_cast<uint64_t>(high) << 32) | low;
    unsigned n = capacity < width ? capacity : width;
    for (unsigned i = 0; i < n; ++i) {
        counted[2 + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
    }
    cvCountedSetLength(counted, static_cast<uint16_t>(n));
}

void cvBinaryToInt(unsigned width, void* result, const uint8_t* counted) {
    unsigned length = cvCountedLength(counted);
    unsigned n = length < width ? length : width;
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        v = (v << 8) | counted[2 + i];
    }
    if (width == 4) {
        int32_t x = static_cast<int32_t>(static_cast<uint32_t>(v));
        std::memcpy(result, &x, 4);
    } else {
        int64_t x = static_cast<int64_t>(v);
        std::memcpy(result, &x, 8);
    }
}

int64_t cvParseDecimalInt(const char* text) {
    bool neg = false;
    if (*text == '+' || *text == '-') {
        neg = *text == '-';
        ++text;
    }
    uint64_t v = 0;
    for (; *text != '\0'; ++text) {
        v = v * 10 + static_cast<uint64_t>(static_cast<uint8_t>(*text) - '0');
    }
    return static_cast<int64_t>(neg ? 0 - v : v);
}

namespace {

// The first position where two texts of n bytes differ, n when they are equal: eight bytes at a time, the
// difference inside a word found from its lowest differing bit, and the last bytes of a text of eight or more
// compared as the word that ends it. *ascii tells whether every byte before it is an ASCII character.
size_t firstDifference(const uint8_t* a, const uint8_t* b, size_t n, bool* ascii) {
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    constexpr size_t kWord = sizeof(uint64_t);
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= kWord) {
            uint64_t seen = 0;
            // Words at i, then the one that ends the text (overlapping bytes already found equal).
            for (size_t i = 0;; i += kWord) {
                const size_t at = i + kWord <= n ? i : n - kWord;
                uint64_t x = 0;
                uint64_t y = 0;
                std::memcpy(&x, a + at, sizeof x);
                std::memcpy(&y, b + at, sizeof y);
                if (x != y) {
                    const auto bit = static_cast<unsigned>(std::countr_zero(x ^ y)) & ~7u;
                    seen |= bit == 0 ? 0 : x & ((uint64_t{1} << bit) - 1);
                    *ascii = (seen & kHighBits) == 0;
                    return at + bit / 8;
                }
                seen |= x;
                if (at + kWord >= n) {
                    *ascii = (seen & kHighBits) == 0;
                    return n;
                }
            }
        }
    }
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + kWord <= n; i += kWord) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y) {
            break;
        }
        seen |= x;
    }
    for (; i < n && a[i] == b[i]; ++i) {
        seen |= a[i];
    }
    *ascii = (seen & kHighBits) == 0;
    return i;
}

// Two texts of one length under the binding, equal before byte `at` and different there: -1 or 1 where those
// bytes decide the collation's walk, 0 where the walk must go on. In UTF-8 text whose equal bytes are all ASCII
// the walk weighs them one by one and decides at two ASCII characters that weigh differently. Code-page bytes
// (or UTF8BIN's) walk as a stream of the weights of the characters' first bytes and the values of their trail
// bytes: equal bytes leave both streams in one state, so trail bytes decide by value, and first bytes that
// weigh differently decide.
int decidedAtDifference(const CVCollationBinding& binding, const uint8_t* a, const uint8_t* b, size_t at,
                        bool ascii, bool caseSensitive) {
    const CVCollation* collation = binding.collation;
    if (binding.utf8) {
        if (!ascii || a[at] >= 0x80 || b[at] >= 0x80) {
            return 0;
        }
    } else if (!ascii) {
        // No ASCII byte leads a multibyte character: only a prefix with other bytes can end inside one.
        size_t head = 0;
        while (head < at) {
            head += 1 + collation->TrailBytes(a[head]);
        }
        if (head > at) {
            return a[at] < b[at] ? -1 : 1;
        }
    }
    const uint8_t* const weights = collation->Weights(caseSensitive);
    return weights[a[at]] == weights[b[at]] ? 0 : weights[a[at]] < weights[b[at]] ? -1 : 1;
}

}  // namespace

int cvCompareText(const uint8_t* a, const uint8_t* b, size_t lengthA, size_t lengthB, bool caseSensitive) {
    // Texts of one length, the usual keys and codes: equal bytes weigh the same under every collation and
    // case rule, and the first differing bytes often decide (decidedAtDifference). Anything else is left to
    // the collation's walk.
    std::optional<size_t> at;
    bool ascii = false;
    if (lengthA == lengthB) {
        at = firstDifference(a, b, lengthA, &ascii);
        if (*at == lengthA) {
            return 0;
        }
    }
    // A database's texts compare by its own collation and character set: the order its index keys are
    // built in. The options' compare serves work outside any database.
    if (cvCurrent().database != nullptr) {
        const CVTextEnv env = cvTextEnv();
        if (at) {
            if (const int decided = decidedAtDifference(env.binding, a, b, *at, ascii, caseSensitive)) {
                return decided;
            }
        }
        return cvCompareWithBinding(&env.binding, a, lengthA, b, lengthB, caseSensitive);
    }
    const CVValueOptions& options = cvValueOptions();
    if (options.compareText != nullptr) {
        return options.compareText(options.collationBinding, a, lengthA, b, lengthB, caseSensitive);
    }
    return ComparePadded(a, lengthA, b, lengthB, caseSensitive);
}

int cvCompareBytesDb(const uint8_t* a, const uint8_t* b, size_t lengthA, size_t lengthB) {
    const CVDbState* db = cvCurrent().database;
    const bool caseSensitive = db != nullptr ? db->caseSensitive != 0 : cvValueOptions().caseSensitive;
    return cvCompareText(a, b, lengthA, lengthB, caseSensitive);
}

namespace {

uint64_t HashBytes(uint64_t h, const uint8_t* bytes, size_t length) {
    // FNV-1a, 64 bits.
    for (size_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

constexpr uint64_t kHashSeed = 0xCBF29CE484222325ull;

}  // namespace

uint64_t cvHashTextDb(const uint8_t* text, size_t length) {
    CVCollationBinding binding;
    bool caseSensitive = false;
    if (cvCurrent().database != nullptr) {
        const CVTextEnv env = cvTextEnv();
        binding = env.binding;
        caseSensitive = cvCurrent().database->caseSensitive != 0;
    } else {
        const CVValueOptions& options = cvValueOptions();
        if (options.compareText != cvCompareWithBinding || options.collationBinding == nullptr) {
            // Outside a database without a collation: one hash for every text is still consistent with the
            // padded comparison, and no statement runs here.
            return kHashSeed;
        }
        binding = *static_cast<const CVCollationBinding*>(options.collationBinding);
        caseSensitive = options.caseSensitive;
    }
    if (binding.collation == nullptr)
        return kHashSeed;
    // A sort key long enough for every character's weight (at most four bytes each), then filled with the
    // blank's weight: equal texts give equal keys once those trailing blank weights are dropped, whatever
    // their lengths.
    auto key = [&](const uint8_t* t, size_t n, uint8_t* out, size_t keyLength) {
        return binding.utf8 ? cvCollationKeyUtf8(&binding, t, n, out, keyLength, caseSensitive)
                            : cvCollationKeyBytes(&binding, t, n, out, keyLength, caseSensitive);
    };
    uint8_t blank = 0;
    key(text, 0, &blank, 1);
    const size_t keyLength = length * 4 + 4;
    uint8_t small[256];
    std::vector<uint8_t> large;
    uint8_t* out = small;
    if (keyLength > sizeof small) {
        large.resize(keyLength);
        out = large.data();
    }
    size_t n = key(text, length, out, keyLength);
    while (n > 0 && out[n - 1] == blank)
        --n;
    return HashBytes(kHashSeed, out, n);
}

uint64_t cvHashBinaryPadded(const uint8_t* counted) {
    size_t n = cvCountedLength(counted);
    while (n > 0 && counted[2 + n - 1] == 0)
        --n;
    return HashBytes(kHashSeed, counted + 2, n);
}

int cvNameCompare(const uint8_t* a, const uint8_t* b, size_t lengthA, size_t lengthB) {
    return cvCompareText(a, b, lengthA, lengthB, false);
}

bool cvCountedEqualsCString(const char* text, const uint8_t* counted) {
    size_t length = std::strlen(text);
    if (length != cvCountedLength(counted)) {
        return false;
    }
    return cvNameCompare(reinterpret_cast<const uint8_t*>(text), counted + 2, length, length) == 0;
}

int cvCompareBinaryPadded(const uint8_t* a, const uint8_t* b) {
    size_t la = cvCountedLength(a), lb = cvCountedLength(b);
    const uint8_t* x = a + 2;
    const uint8_t* y = b + 2;
    size_t n = la < lb ? la : lb;
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
    }
    const uint8_t* rest = la > lb ? x : y;
    for (size_t i = n; i < (la > lb ? la : lb); ++i) {
        if (rest[i] != 0) {
            return la > lb ? 1 : -1;
        }
    }
    return 0;
}
