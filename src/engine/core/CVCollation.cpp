#include "engine/core/CVCollation.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/CVUtf.h"
#include "engine/core/CVWordLoad.h"

extern const CVCollation kCVBuiltinCollations[kCVBuiltinCollationCount];

namespace {

constexpr uint8_t kBlank = 0x20;

// The n bytes (1 to 8) at p as a little-endian word, the bytes above them zero, without reading past p + n.
[[gnu::always_inline]] inline uint64_t collationLoadWord(const uint8_t* p, size_t n) {
    if (n == sizeof(uint64_t)) {
        return cvLoadWord<uint64_t, std::endian::little>(p);
    }
    if (n >= 4) {
        // Two loads of four that overlap on the bytes they share: OR keeps each byte where it belongs.
        return static_cast<uint64_t>(cvLoadWord<uint32_t, std::endian::little>(p)) |
               static_cast<uint64_t>(cvLoadWord<uint32_t, std::endian::little>(p + n - 4)) << (8 * (n - 4));
    }
    // 1 to 3 bytes: the first, the middle and the last cover them all.
    return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[n / 2]) << (8 * (n / 2)) |
           static_cast<uint64_t>(p[n - 1]) << (8 * (n - 1));
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sort-key bytes of a code-page text, one position at a time, blanks past the end. Comparing two such
// streams position by position is what memcmp of two keys does, so compare and key always agree.
struct ByteKeyStream {
    const uint8_t* text;
    size_t length;
    const CVCollation* collation;
    const uint8_t* weights;
    size_t pos = 0;
    unsigned pendingTrail = 0;

    bool Exhausted() const { return pos >= length && pendingTrail == 0; }
    uint8_t Next() {
        if (pendingTrail > 0) {
            --pendingTrail;
            return pos < length ? text[pos++] : weights[kBlank];
        }
        if (pos >= length) {
            return weights[kBlank];
        }
        uint8_t b = text[pos++];
        pendingTrail = collation->TrailBytes(b);
        return weights[b];
    }
};

}  // namespace

size_t cvCollationEncodeUtf8Weight(uint32_t w, uint8_t bytes[4]) {
    size_t n;
    if (w <= 252) {
        bytes[0] = static_cast<uint8_t>(w);
        n = 1;
    } else if (w <= 255) {
        bytes[0] = 0xFD;
        bytes[1] = static_cast<uint8_t>(w);
        n = 2;
    } else if (w <= 65791) {
        uint32_t v = w - 256;
        bytes[0] = 0xFE;
        bytes[1] = static_cast<uint8_t>(v >> 8);
        bytes[2] = static_cast<uint8_t>(v);
        n = 3;
    } else {
        uint32_t v = w - 256;
        bytes[0] = 0xFF;
        bytes[1] = static_cast<uint8_t>(v >> 16);
        bytes[2] = static_cast<uint8_t>(v >> 8);
        bytes[3] = static_cast<uint8_t>(v);
        n = 4;
    }
    return n;
}

namespace {

void appendUtf8Key(uint32_t w, uint8_t* out, size_t* at, size_t keyLength) {
    uint8_t bytes[4];
    size_t n = cvCollationEncodeUtf8Weight(w, bytes);
    for (size_t i = 0; i < n && *at < keyLength; ++i) {
        out[(*at)++] = bytes[i];
    }
}

}  // namespace

const CVCollation* cvBuiltinCollation(size_t index) {
    return index < kCVBuiltinCollationCount ? &kCVBuiltinCollations[index] : nullptr;
}

const CVCollation* cvCollationByName(const char* name) {
    if (!name) {
        return nullptr;
    }
    for (const CVCollation& c : kCVBuiltinCollations) {
        size_t i = 0;
        while (c.name[i] && asciiLower(c.name[i]) == asciiLower(name[i])) {
            ++i;
        }
        if (c.name[i] == '\0' && name[i] == '\0') {
            return &c;
        }
    }
    return nullptr;
}

int cvCollationByteOf(const CVCollation* collation, uint32_t codePoint) {
    if (codePoint < 0x80) {
        return static_cast<int>(codePoint);
    }
    size_t low = 0;
    size_t high = 128;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (collation->codePoints[mid] < codePoint) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < 128 && collation->codePoints[low] == codePoint ? collation->codePointBytes[low] : -1;
}

uint32_t cvCollationCodePointWeight(const CVCollation* collation, uint32_t codePoint, bool caseSensitive) {
    int b = cvCollationByteOf(collation, codePoint);
    return b >= 0 ? collation->Weights(caseSensitive)[b] : codePoint + 256;
}

uint32_t cvCollationUtf8Weight(const CVCollationBinding* binding, const uint8_t* text, size_t length,
                               bool caseSensitive, size_t* consumed) {
    const CVCollation* c = binding->collation;
    if (length == 0) {
        *consumed = 0;
        return c->Weights(caseSensitive)[kBlank];
    }
    unsigned n = cvUtf8SequenceLength(text[0]);
    if (n > length) {
        n = static_cast<unsigned>(length);
    }
    uint32_t code = text[0];
    if (code >= 0x80) {
        static const uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        code &= kLeadMask[cvUtf8SequenceLength(text[0])];
        for (unsigned k = 1; k < n; ++k) {
            code = (code << 6) | (text[k] & 0x3F);
        }
    }
    *consumed = n;
    return cvCollationCodePointWeight(c, code, caseSensitive);
}

int cvCollationCompareBytes(const CVCollationBinding* binding, const uint8_t* text1, size_t length1,
                            const uint8_t* text2, size_t length2, bool caseSensitive) {
    const CVCollation* c = binding->collation;
    const uint8_t* weights = c->Weights(caseSensitive);
    ByteKeyStream a{text1, length1, c, weights};
    ByteKeyStream b{text2, length2, c, weights};
    while (!a.Exhausted() || !b.Exhausted()) {
        uint8_t x = a.Next();
        uint8_t y = b.Next();
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

int cvCollationCompareUtf8(const CVCollationBinding* binding, const uint8_t* text1, size_t length1,
                           const uint8_t* text2, size_t length2, bool caseSensitive) {
    const uint8_t* const weights = binding->collation->Weights(caseSensitive);
    // Over the length both texts have, eight bytes at a time while they are all ASCII (each byte a character
    // of its own): equal bytes weigh the same, so only the first byte that differs is weighed, and the walk
    // goes on past it when its two characters weigh the same (letters that differ only in case). Short keys
    // (month codes, ids) take one step for the whole text.
    size_t common = 0;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    for (const size_t shorter = std::min(length1, length2); common < shorter;) {
        const size_t n = std::min(shorter - common, sizeof(uint64_t));
        const uint64_t a = collationLoadWord(text1 + common, n);
        const uint64_t b = collationLoadWord(text2 + common, n);
        if (((a | b) & kHighBits) != 0) {
            break;
        }
        const uint64_t differ = a ^ b;
        if (differ == 0) {
            common += n;
            continue;
        }
        // Bytes past n are zero in both words, so the first difference lies within the n bytes.
        const size_t at = common + static_cast<size_t>(std::countr_zero(differ)) / 8;
        const uint8_t wa = weights[text1[at]];
        const uint8_t wb = weights[text2[at]];
        if (wa != wb) {
            return wa < wb ? -1 : 1;
        }
        common = at + 1;
    }
    size_t i = common;
    size_t j = common;
    while (i < length1 || j < length2) {
        if (i < length1 && j < length2 && text1[i] < 0x80 && text2[j] < 0x80) {
            // Two ASCII characters: each weighs what its byte weighs in the code page.
            const uint8_t a = weights[text1[i]];
            const uint8_t b = weights[text2[j]];
            if (a != b) {
                return a < b ? -1 : 1;
            }
            ++i;
            ++j;
            continue;
        }
        size_t n1 = 0;
        size_t n2 = 0;
        uint32_t w1 = cvCollationUtf8Weight(binding, text1 + i, length1 - i, caseSensitive, &n1);
        uint32_t w2 = cvCollationUtf8Weight(binding, text2 + j, length2 - j, caseSensitive, &n2);
        if (w1 != w2) {
            return w1 < w2 ? -1 : 1;
        }
        i += n1;
        j += n2;
    }
    return 0;
}

int cvCollationCompareChars(const CVCollationBinding* binding, uint32_t codePoint1, uint32_t codePoint2,
                            bool caseSensitive) {
    const CVCollation* c = binding->collation;
    uint32_t w1;
    uint32_t w2;
    if (binding->utf8) {
        w1 = cvCollationCodePointWeight(c, codePoint1, caseSensitive);
        w2 = cvCollationCodePointWeight(c, codePoint2, caseSensitive);
    } else {
        w1 = codePoint1 < 256 ? c->Weights(caseSensitive)[codePoint1] : codePoint1 + 256;
        w2 = codePoint2 < 256 ? c->Weights(caseSensitive)[codePoint2] : codePoint2 + 256;
    }
    return w1 < w2 ? -1 : w1 > w2 ? 1 : 0;
}

size_t cvCollationKeyBytes(const CVCollationBinding* binding, const uint8_t* text, size_t length, uint8_t* out,
                           size_t keyLength, bool caseSensitive) {
    const CVCollation* collation = binding->collation;
    const uint8_t* const weights = collation->Weights(caseSensitive);
    // Up to the first lead byte of a character of several bytes each byte is a character that weighs what the
    // code page says, and past the text's end every position weighs a blank: the stream below yields the same.
    const size_t whole = std::min(length, keyLength);
    size_t i = 0;
    while (i < whole && collation->TrailBytes(text[i]) == 0) {
        out[i] = weights[text[i]];
        ++i;
    }
    if (i == whole) {
        if (keyLength > i) {
            std::memset(out + i, weights[kBlank], keyLength - i);
        }
        return keyLength;
    }
    ByteKeyStream s{text, length, collation, weights};
    s.pos = i;
    for (; i < keyLength; ++i) {
        out[i] = s.Next();
    }
    return keyLength;
}

size_t cvCollationKeyUtf8(const CVCollationBinding* binding, const uint8_t* text, size_t length, uint8_t* out,
                          size_t keyLength, bool caseSensitive) {
    const uint8_t* const weights = binding->collation->Weights(caseSensitive);
    size_t at = 0;
    size_t i = 0;
    while (at < keyLength) {
        // An ASCII character weighs what its byte weighs in the code page, one key byte where that is at most
        // 252; past the text's end the blank's weight fills the rest of the key.
        if (i < length && text[i] < 0x80 && weights[text[i]] <= 252) {
            out[at++] = weights[text[i++]];
            continue;
        }
        if (i >= length && weights[kBlank] <= 252) {
            std::memset(out + at, weights[kBlank], keyLength - at);
            return keyLength;
        }
        size_t n = 0;
        uint32_t w = cvCollationUtf8Weight(binding, text + i, length - i, caseSensitive, &n);
        appendUtf8Key(w, out, &at, keyLength);
        i += n;
    }
    return keyLength;
}
