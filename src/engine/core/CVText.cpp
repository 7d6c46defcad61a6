/*
 * Decodes, encodes, orders and converts text in the current database's character set, and reads
 * files in pieces. A character is packed into 32 bits, either as stored code-page bytes or as
 * UTF-16 units, and nearly every operation asks cvTextEnv again which of the two applies. A value
 * decoded under one database must therefore not be used under another. Cursors move over memory
 * they do not own by decoding and encoding such characters, keeping position equal to base plus
 * offset. The wide conversions work on whole buffers and report how much source they used, so a
 * caller can go on from there.
 */
#include "engine/core/CVText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVUtf.h"

namespace {

constexpr uint16_t kQuestion = '?';

// Decodes a UTF-8 sequence of n bytes (no checks) into a code point.
uint32_t decodeUtf8(const uint8_t* p, unsigned n) {
    // The mask is picked by sequence length and strips the length marker from the lead byte: C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    static const uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t code = p[0] & kLeadMask[n];
    for (unsigned k = 1; k < n; ++k) {
        code = (code << 6) | (p[k] & 0x3F);
    }
    return code;
}

bool isHighSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The first UTF-16 unit sits in the low half and the second in the high half. 0xDE00D83D is the
// pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
uint32_t unitsToCodePoint(uint32_t data) {
    uint32_t u0 = data & 0xFFFF;
    uint32_t u1 = data >> 16;
    if (isHighSurrogate(u0) && u1) {
        return 0x10000 + ((u0 - 0xD800) << 10) + (u1 - 0xDC00);
    }
    return u0;
}

// Inverse of unitsToCodePoint: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D make D83D and
// whose lower ten bits 0x200 make DE00. A high half of zero marks a single unit.
uint32_t codePointToUnits(uint32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        return (0xD800 + (code >> 10)) | ((0xDC00 + (code & 0x3FF)) << 16);
    }
    return code & 0xFFFF;
}

// The caller provides room for 4 bytes. The ranges are tested in rising order, so each code takes
// the shortest form except NUL.
size_t encodeCodePoint(uint32_t code, uint8_t* out) {
    if (code == 0) {  // NUL takes the two-byte form
        out[0] = 0xC0;
        out[1] = 0x80;
        return 2;
    }
    if (code < 0x80) {
        out[0] = static_cast<uint8_t>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (code >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (code >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (code >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
    return 4;
}

// Single-byte step of Next (up) and Prev (down): the code with the nearest greater (smaller) weight, the
// first in code order on a tie. 0 when there is none.
int searchNeighbourByte(const uint8_t* weights, uint8_t current, bool up) {
    int w = weights[current];
    int best = -1;
    int bestWeight = 0;
    for (int code = 0; code < 256; ++code) {
        int cw = weights[code];
        bool beyond = up ? cw > w : cw < w;
        if (!beyond) {
            continue;
        }
        if (best < 0 || (up ? cw < bestWeight : cw > bestWeight)) {
            best = code;
            bestWeight = cw;
            // No weight can lie nearer than one step away, and the scan rises through the codes,
            // so this is already the first and best match.
            if (cw == (up ? w + 1 : w - 1)) {
                break;
            }
        }
    }
    // Code 0 as the best match gives the same result as no match, so callers treat 0 as "no
    // neighbour".
    return best <= 0 ? 0 : best;
}

// searchNeighbourByte remembered per thread for the weights last asked about: a case-insensitive table has
// no code one weight away from a letter, so each search looks at every code, and a LIKE prefix range asks
// for two neighbours at each execution. The weights are compared whole (a database's collation is a copy
// that may move), which costs a small part of one search.
int neighbourByte(const uint8_t* weights, uint8_t current, bool up) {
    // next[0] holds the downward answers and next[1] the upward ones. -1 means not searched yet;
    // it has to differ from 0, which is a real answer, hence the signed 16-bit type.
    struct Memo {
        uint8_t weights[256];
        int16_t next[2][256];
        bool valid = false;
    };
    thread_local Memo memo;
    // Other weights make every remembered answer void, so both directions are reset together with
    // the copy.
    if (!memo.valid || std::memcmp(memo.weights, weights, sizeof memo.weights) != 0) {
        std::memcpy(memo.weights, weights, sizeof memo.weights);
        std::fill(&memo.next[0][0], &memo.next[0][0] + 2 * 256, int16_t{-1});
        memo.valid = true;
    }
    int16_t& known = memo.next[up ? 1 : 0][current];
    if (known < 0)
        known = static_cast<int16_t>(searchNeighbourByte(weights, current, up));
    return known;
}

}  // namespace

const CVCollation* cvDefaultTextCollation() {
    static const CVCollation* fallback = cvCollationByName("1252LATIN1");
    return fallback;
}

bool cvDbIsUtf8() {
    return cvTextEnv().utf8;
}

// ---- CVChar ----

size_t CVChar::Decode(const uint8_t* bytes, size_t available) {
    data = 0;
    if (available == 0) {
        return 0;
    }
    CVTextEnv env = cvTextEnv();
    if (env.utf8) {
        unsigned n = cvUtf8SequenceLength(bytes[0]);
        // data was zeroed above, so a character cut off by the end leaves the empty character
        // behind.
        if (n > available) {
            return 0;
        }
        data = codePointToUnits(decodeUtf8(bytes, n));
        return n;
    }
    size_t n = 1 + env.collation->TrailBytes(bytes[0]);
    if (n > available) {
        return 0;
    }
    // The first byte lands in the low 8 bits: a two-byte character 81 40 becomes 0x4081. Encode,
    // OrderKey and stepChar rely on this layout.
    for (size_t i = 0; i < n; ++i) {
        data |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return n;
}

uint32_t CVChar::CodePoint() const {
    return cvTextEnv().utf8 ? unitsToCodePoint(data) : (data & 0xFF);
}

size_t CVChar::Encode(uint8_t* out) const {
    CVTextEnv env = cvTextEnv();
    if (env.utf8) {
        return encodeCodePoint(unitsToCodePoint(data), out);
    }
    // The length is not stored; it is worked out again from the lead byte in the low 8 bits.
    size_t n = 1 + env.collation->TrailBytes(static_cast<uint8_t>(data));
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(data >> (8 * i));
    }
    return n;
}

size_t CVChar::ByteLength() const {
    uint8_t scratch[4];
    return Encode(scratch);
}

uint8_t CVChar::ByteAt(size_t i) const {
    uint8_t bytes[4];
    size_t n = Encode(bytes);
    return i < n ? bytes[i] : 0;
}

// In UTF-8 the index ranges do not overlap: ASCII stays below 0x80, characters with a code-page
// byte take that byte, and the rest start above 0x10000. U+1F600 gives 0x2F600, so an index from
// 0x20000 on means a surrogate pair. For a UTF8BIN collation everything beyond ASCII uses the
// shifted form.
uint32_t CVChar::CollationIndex() const {
    CVTextEnv env = cvTextEnv();
    if (!env.utf8) {
        return data & 0xFF;
    }
    uint32_t code = unitsToCodePoint(data);
    if (code < 0x80) {
        return code;
    }
    int b = cvCollationByteOf(env.collation, code);
    return b >= 0 && !env.collation->IsUtf8Bin() ? static_cast<uint32_t>(b) : code + 0x10000;
}

bool CVChar::HasClass(uint8_t bits) const {
    CVTextEnv env = cvTextEnv();
    uint32_t index = env.utf8 ? CollationIndex() : (data & 0xFF);
    // The class table has 256 entries; a character without a code-page byte has a larger index and
    // belongs to no class.
    return index < 256 && (env.collation->charClass[index] & bits) != 0;
}

bool CVChar::IsPatternSpecial(const CVChar& escape) const {
    if (data == '%' || data == '_' || data == '[') {
        return true;
    }
    // An empty escape is all zero, so without the first test a NUL character would match it.
    return escape.data != 0 && data == escape.data;
}

// Turns a CollationIndex value back into a character. In UTF-8 the shifted forms lose their
// 0x10000 again: 0x2F600 becomes the pair for U+1F600, and a shifted index below 0x20000 is simply
// masked to its low 16 bits.
void CVChar::SetCodePoint(uint32_t index) {
    CVTextEnv env = cvTextEnv();
    if (!env.utf8) {
        data = index & 0xFF;
        return;
    }
    if (index >= 0x80 && index < 0x100) {
        const CVCollation* c = env.collation;
        data = c->codePoints[c->byteIndex[index - 0x80]];
    } else if (index >= 0x20000) {
        data = codePointToUnits(index - 0x10000);
    } else {
        data = index & 0xFFFF;
    }
}

// The key puts the lead byte's weight on top and the trail bytes below it in stored order. For
// bytes 81 40 that is weight(81) << 24 | 0x40 << 16, so the first differing byte decides although
// data holds the bytes the other way round.
uint32_t CVChar::OrderKey(const CVTextEnv& env) const {
    const uint8_t* weights = env.collation->Weights(env.caseSensitive);
    if (env.utf8) {
        const uint32_t code = unitsToCodePoint(data);
        if (env.collation->IsUtf8Bin())  // by code point; case folded on ASCII
            return !env.caseSensitive && code < 0x80 ? weights[code] : code;
        return cvCollationCodePointWeight(env.collation, code, env.caseSensitive);
    }
    // The lead byte's weight, then the trail bytes by byte value.
    return static_cast<uint32_t>(weights[data & 0xFF]) << 24 | (data >> 8 & 0xFF) << 16 | (data >> 16 & 0xFF) << 8 |
           (data >> 24 & 0xFF);
}

int CVChar::Compare(const CVChar& other) const {
    // Both keys are built from one copy of the settings, as keys made under different settings
    // cannot be compared.
    const CVTextEnv env = cvTextEnv();
    const uint32_t a = OrderKey(env);
    const uint32_t b = other.OrderKey(env);
    return a < b ? -1 : a > b ? 1 : 0;
}

void CVChar::ToLower() {
    CVTextEnv env = cvTextEnv();
    if (!env.utf8) {
        // The case table maps single bytes, so a multibyte character is left as it is.
        if (env.collation->TrailBytes(static_cast<uint8_t>(data)) == 0) {
            data = env.collation->lower[data & 0xFF];
        }
        return;
    }
    // Case is changed through the 256-entry table, so a character whose index lies above it keeps
    // its case.
    uint32_t index = CollationIndex();
    if (index < 256) {
        SetCodePoint(index < 0x80 ? env.collation->lower[index] : env.collation->lower[index]);
    }
}

void CVChar::ToUpper() {
    CVTextEnv env = cvTextEnv();
    if (!env.utf8) {
        if (env.collation->TrailBytes(static_cast<uint8_t>(data)) == 0) {
            data = env.collation->upper[data & 0xFF];
        }
        return;
    }
    uint32_t index = CollationIndex();
    if (index < 256) {
        SetCodePoint(env.collation->upper[index]);
    }
}

namespace {

// Moves c to its neighbour in sort order and returns 1, or returns 0 with c unchanged. Multibyte
// characters step through their trail bytes, single bytes and code-page characters through the
// weights, and other Unicode characters by code point.
int stepChar(CVChar* c, bool up) {
    CVTextEnv env = cvTextEnv();
    const uint8_t* weights = env.collation->Weights(env.caseSensitive);
    uint32_t lead;
    if (!env.utf8) {
        size_t n = 1 + env.collation->TrailBytes(static_cast<uint8_t>(c->data));
        if (n > 1) {
            uint8_t b[4];
            for (size_t i = 0; i < 4; ++i)
                b[i] = static_cast<uint8_t>(c->data >> (8 * i));
            // Works like a carry from the last byte: 81 40 FF going up turns FF into 00 and 40
            // into 41. If no trail byte can move, the lead byte steps by weight below and the
            // result is that single byte.
            for (size_t i = n - 1; i >= 1; --i) {
                if (up ? b[i] < 255 : b[i] > 0) {
                    b[i] = static_cast<uint8_t>(up ? b[i] + 1 : b[i] - 1);
                    c->data = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
                    return 1;
                }
                if (i >= 2)
                    b[i] = up ? 0 : 255;  // trailing bytes from the third on start over
            }
        }
        lead = c->data & 0xFF;
        int next = neighbourByte(weights, static_cast<uint8_t>(lead), up);
        if (next == 0) {
            return 0;
        }
        c->data = static_cast<uint32_t>(next);
        return 1;
    }
    uint32_t index = c->CollationIndex();
    if (index >= 0x20000) {
        uint32_t code = index - 0x10000;
        // Stepping stays within U+10000 to U+10FFFF and never crosses into the single-unit
        // characters.
        if (up ? code >= 0x10FFFF : code <= 0x10000) {
            return 0;
        }
        c->SetCodePoint(up ? index + 1 : index - 1);
        return 1;
    }
    if (index >= 256) {
        for (uint32_t unit = (index & 0xFFFF);;) {
            if (up ? unit >= 0xFFFF : unit <= 0x80) {
                return 0;
            }
            unit = up ? unit + 1 : unit - 1;
            // Surrogates are no characters by themselves, so the walk passes over them.
            if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                continue;
            }
            // Characters that have a code-page byte are stepped by weight elsewhere, so they are
            // passed over here; under UTF8BIN none is.
            if (cvCollationByteOf(env.collation, unit) < 0 || env.collation->IsUtf8Bin()) {
                c->data = unit;
                return 1;
            }
        }
    }
    int next = neighbourByte(weights, static_cast<uint8_t>(index), up);
    if (next == 0) {
        return 0;
    }
    c->SetCodePoint(static_cast<uint32_t>(next));
    return 1;
}

}  // namespace

int CVChar::Next() {
    return stepChar(this, true);
}
int CVChar::Prev() {
    return stepChar(this, false);
}

// ---- CVTextCursor ----

void CVTextCursor::Set(const void* buffer, size_t bytes) {
    base = position = static_cast<uint8_t*>(const_cast<void*>(buffer));
    length = bytes;
    offset = 0;
    charCount = 0;
}

void CVTextCursor::SetCounted(const void* value) {
    // The count is copied out bytewise because the value may start at an odd address.
    uint16_t n;
    std::memcpy(&n, value, sizeof n);
    Set(static_cast<const uint8_t*>(value) + 2, n);
}

// Starts at the beginning of the other cursor's buffer, not at its position. The cached character
// count stays valid because base and length are the same.
void CVTextCursor::CopyFrom(const CVTextCursor& other) {
    base = position = other.base;
    length = other.length;
    offset = 0;
    charCount = other.charCount;
}

void CVTextCursor::Rewind() {
    position = base;
    offset = 0;
}

size_t CVTextCursor::CharLengthAt(size_t at) const {
    CVTextEnv env = cvTextEnv();
    uint8_t lead = base[at];
    return env.utf8 ? cvUtf8SequenceLength(lead) : 1 + env.collation->TrailBytes(lead);
}

bool CVTextCursor::GetChar(CVChar* c) {
    if (offset >= length) {
        c->Clear();
        return false;
    }
    size_t n = c->Decode(position, length - offset);
    // The rest of the buffer is used up, so a reading loop sees one "?" and then ends instead of
    // meeting the same bytes again.
    if (n == 0) {  // cut off by the end
        c->SetByte(kQuestion);
        position = base + length;
        offset = length;
        return true;
    }
    position += n;
    offset += n;
    return true;
}

// Goes back by the length of c as encoded now, and never before base. It expects the character
// that was read last.
void CVTextCursor::UngetChar(const CVChar& c) {
    size_t n = c.ByteLength();
    n = n > offset ? offset : n;
    position -= n;
    offset -= n;
}

size_t CVTextCursor::PutChar(const CVChar& c) {
    uint8_t bytes[4];
    size_t n = c.Encode(bytes);
    size_t room = length - offset;
    // Clipping to the room keeps offset from passing length, which the unsigned subtraction in the
    // next write depends on.
    n = n < room ? n : room;
    std::memcpy(position, bytes, n);
    position += n;
    offset += n;
    return n;
}

size_t CVTextCursor::PutCString(const char* s) {
    size_t n = std::strlen(s);
    size_t room = length - offset;
    n = n < room ? n : room;
    std::memcpy(position, s, n);
    position += n;
    offset += n;
    return n;
}

size_t CVTextCursor::PutSpaces(size_t n) {
    size_t room = length - offset;
    n = n < room ? n : room;
    std::memset(position, ' ', n);
    position += n;
    offset += n;
    return n;
}

size_t CVTextCursor::PutCapitalized(const char* s) {
    size_t start = offset;
    size_t written = PutCString(s);
    // With no room or an empty s nothing was written, and base[start] might lie past the buffer.
    if (written > 0) {
        base[start] = cvTextEnv().collation->upper[base[start]];
    }
    return written;
}

size_t CVTextCursor::AppendBytes(CVTextCursor& source, size_t n) {
    size_t room = length - offset;
    size_t left = source.length - source.offset;
    n = n < room ? n : room;
    n = n < left ? n : left;
    // memmove allows both cursors to lie in one buffer with overlapping ranges.
    std::memmove(position, source.position, n);
    position += n;
    offset += n;
    source.position += n;
    source.offset += n;
    return n;
}

size_t CVTextCursor::AppendRest(CVTextCursor& source) {
    return AppendBytes(source, source.length - source.offset);
}

// The result speaks only of the source. Once the destination is full, PutChar writes nothing more
// while the source still advances.
int CVTextCursor::CopyChars(CVTextCursor& source, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        CVChar c;
        if (!source.GetChar(&c)) {
            return 1;
        }
        PutChar(c);
    }
    return 0;
}

int CVTextCursor::SkipSpaces() {
    while (offset < length) {
        CVChar c;
        size_t before = offset;
        GetChar(&c);
        if (!c.IsSpace()) {
            // Returning to the saved offset is exact even for a cut-off character, whose "?" is
            // shorter than the bytes it may have used up.
            position = base + before;
            offset = before;
            return 1;
        }
    }
    return 0;
}

void CVTextCursor::SkipBytes(size_t n) {
    size_t room = length - offset;
    n = n < room ? n : room;
    position += n;
    offset += n;
}

void CVTextCursor::SkipChars(size_t n) {
    CVChar c;
    for (size_t i = 0; i < n && GetChar(&c); ++i) {
    }
}

size_t CVTextCursor::CharCount() {
    // 0 doubles as "not computed", so a buffer without a whole character is counted anew at each
    // call. The writing methods do not reset the cached count; Set does.
    if (charCount == 0 && length > 0) {
        size_t count = 0;
        for (size_t at = 0; at < length;) {
            size_t n = CharLengthAt(at);
            if (at + n > length) {
                break;  // a final character cut off by the length does not count
            }
            at += n;
            ++count;
        }
        charCount = count;
    }
    return charCount;
}

// Unlike CharCount, this includes a final character cut off by the end, just as GetChar delivers
// one "?" for it.
size_t CVTextCursor::RemainingChars() const {
    size_t count = 0;
    for (size_t at = offset; at < length;) {
        at += CharLengthAt(at);
        ++count;
    }
    return count;
}

CVChar CVTextCursor::CharAt(size_t n) const {
    // Reading from a copy leaves this cursor in place. n = 0 gives the next character, hence the
    // loop up to and including n.
    CVTextCursor copy = *this;
    CVChar c;
    for (size_t i = 0; i <= n; ++i) {
        if (!copy.GetChar(&c)) {
            c.Clear();
            break;
        }
    }
    return c;
}

int CVTextCursor::ParseInteger(int64_t* out, unsigned base) {
    *out = 0;
    if (base < 2 || base > 36) {
        return 0;
    }
    while (offset < length && (*position == '\t' || *position == '\n' || *position == ' ')) {
        ++position;
        ++offset;
    }
    bool negative = false;
    // In any other base a sign is left for the digit loop, where it fails.
    if (base == 10 && offset < length && (*position == '+' || *position == '-')) {
        negative = *position == '-';
        ++position;
        ++offset;
    }
    uint64_t value = 0;
    // Text that ends before any digit counts as success with the value 0.
    int ok = 1;
    while (offset < length) {
        uint8_t ch = *position;
        unsigned digit;
        if (ch >= '0' && ch <= '9') {
            digit = ch - '0';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            if (base != 16) {
                // A failure leaves the cursor on the offending character, and the digits before it
                // still make up the stored value.
                ok = 0;
                break;
            }
            // Setting bit 0x20 folds upper case to lower: "C" (0x43) becomes 0x63, which gives 12.
            // Letters past F are caught by the comparison with the base.
            digit = (ch | 0x20) - 'a' + 10;
        } else {
            ok = 0;
            break;
        }
        if (digit >= base) {
            ok = 0;
            break;
        }
        uint64_t next = value * base + digit;
        // If the product wrapped, dividing back no longer gives the old value. The test covers 64
        // unsigned bits, so sixteen hexadecimal F digits pass and are stored as -1.
        if ((base == 16 ? next >> 4 : next / base) != value) {
            ok = 0;
            break;
        }
        value = next;
        ++position;
        ++offset;
    }
    *out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return ok;
}

// The cursor is left in front of the special character so that the caller can read it, or at the
// end when there is none.
size_t CVTextCursor::FindPatternSpecial(const CVChar& escape) {
    while (offset < length) {
        size_t before = offset;
        CVChar c;
        GetChar(&c);
        if (c.IsPatternSpecial(escape)) {
            position = base + before;
            offset = before;
            return before;
        }
    }
    return length;
}

// ---- conversions ----

size_t cvTextToWide(uint16_t* destination, size_t destinationUnits, const uint8_t* source, long sourceLength,
                    bool addNul, size_t* consumed) {
    size_t length =
        sourceLength < 0 ? std::strlen(reinterpret_cast<const char*>(source)) : static_cast<size_t>(sourceLength);
    // The terminator's place is set aside before anything is written. A destination of size 0 gets
    // nothing at all, not even the NUL.
    size_t room = destinationUnits;
    if (addNul) {
        if (room == 0) {
            *consumed = 0;
            return 0;
        }
        --room;
    }
    bool utf8 = cvDbIsUtf8();
    size_t written = 0;
    size_t i = 0;
    while (i < length) {
        if (!utf8) {
            if (written >= room)
                break;
            destination[written++] = source[i++];
            continue;
        }
        unsigned n = cvUtf8SequenceLength(source[i]);
        // The length is tested first so that the validity check does not look past the end. Only
        // one byte is used up, so decoding can pick up again at the next one.
        if (n > length - i || !cvUtf8SequenceValid(source + i, n)) {
            if (written >= room)
                break;
            destination[written++] = kQuestion;
            ++i;
            continue;
        }
        uint32_t code = decodeUtf8(source + i, n);
        if (code >= 0x10000) {
            // A pair is never split: with one unit left the loop stops before the sequence, and
            // *consumed points at its first byte.
            if (room - written < 2)
                break;
            uint32_t units = codePointToUnits(code);
            destination[written++] = static_cast<uint16_t>(units & 0xFFFF);
            destination[written++] = static_cast<uint16_t>(units >> 16);
        } else {
            if (written >= room)
                break;
            destination[written++] = static_cast<uint16_t>(code);
        }
        i += n;
    }
    if (addNul) {
        destination[written] = 0;
    }
    *consumed = i;
    return written;
}

size_t cvWideToText(uint8_t* destination, size_t destinationBytes, const uint16_t* source, long count, bool addNul,
                    size_t* consumed) {
    size_t units = 0;
    if (count < 0) {
        while (source[units])
            ++units;
    } else {
        units = static_cast<size_t>(count);
    }
    size_t room = destinationBytes;
    if (addNul) {
        if (room == 0) {
            *consumed = 0;
            return 0;
        }
        --room;
    }
    bool utf8 = cvDbIsUtf8();
    size_t written = 0;
    size_t i = 0;
    while (i < units) {
        uint32_t u = source[i];
        size_t take = 1;
        uint8_t bytes[4];
        size_t n;
        if (!utf8) {
            bytes[0] = u < 128 ? static_cast<uint8_t>(u) : '?';
            n = 1;
        } else {
            uint32_t code = u;
            // The second unit is looked at only when it exists, so a high surrogate at the end of
            // the source counts as a lone one.
            if (isHighSurrogate(u) && i + 1 < units && isLowSurrogate(source[i + 1])) {
                code = 0x10000 + ((u - 0xD800) << 10) + (source[i + 1] - 0xDC00u);
                take = 2;
            } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
                code = '?';
            }
            // A zero unit becomes a plain 0 byte here, not the C0 80 that encodeCodePoint would
            // write.
            if (code == 0) {
                bytes[0] = 0;
                n = 1;
            } else {
                n = encodeCodePoint(code, bytes);
            }
        }
        // A character is written whole or not at all, and i still points at the one that did not
        // fit.
        if (room - written < n)
            break;
        std::memcpy(destination + written, bytes, n);
        written += n;
        i += take;
    }
    if (addNul) {
        destination[written] = 0;
    }
    *consumed = i;
    return written;
}

size_t cvTextCopyTruncated(uint8_t* destination, size_t size, const uint8_t* source, long length, bool addNul,
                           bool* truncated) {
    size_t n = length < 0 ? std::strlen(reinterpret_cast<const char*>(source)) : static_cast<size_t>(length);
    size_t room = size;
    *truncated = false;
    if (addNul) {
        if (room == 0) {
            *truncated = n > 0;
            return 0;
        }
        --room;
    }
    CVTextEnv env = cvTextEnv();
    size_t at = 0;
    while (at < n) {
        size_t len = env.utf8 ? cvUtf8SequenceLength(source[at]) : 1 + env.collation->TrailBytes(source[at]);
        // A last character that the source itself cuts off is copied with the bytes it has.
        if (at + len > n) {
            len = n - at;
        }
        // This loop only measures; at stays on a character boundary, and the bytes are copied in
        // one go afterwards.
        if (at + len > room) {
            *truncated = true;
            break;
        }
        at += len;
    }
    std::memcpy(destination, source, at);
    if (addNul) {
        destination[at] = 0;
    }
    return at;
}

uint8_t* cvStringDup(const char* text, long length) {
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // The count must fit in 16 bits, so a longer text is refused rather than cut.
    if (n > 0xFFFF) {
        cvSetError(kCVErrInvalidArgument);
        return nullptr;
    }
    // Two bytes for the count and one for the NUL: "abc" takes 6 bytes with a count of 3, as the
    // NUL is not counted.
    auto* block = static_cast<uint8_t*>(cvAllocChecked(n + 3, 0));
    if (!block) {
        return nullptr;
    }
    uint16_t count = static_cast<uint16_t>(n);
    std::memcpy(block, &count, 2);
    std::memcpy(block + 2, text, n);
    block[n + 2] = 0;
    return block;
}

// ---- CVInputFile ----

CVInputFile::~CVInputFile() {
    Close();
}

bool CVInputFile::Open(const char* path) {
    // An object can be reused: a file still open is closed first, so its descriptor is not lost.
    Close();
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    off_t end = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_END) : -1;
    if (fd_ < 0 || end < 0 || ::lseek(fd_, 0, SEEK_SET) < 0) {
        // errno is saved before Close, because closing may overwrite it.
        int error = errno;
        Close();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(error));
        cvSetErrorText2(kCVErrFileRead, path, hex);
        return false;
    }
    // The size is taken once here, so Read judges what remains by it even if the file grows later.
    size_ = static_cast<uint64_t>(end);
    read_ = 0;
    return true;
}

size_t CVInputFile::Read(void* buffer, size_t n, bool* more) {
    size_t done = 0;
    // Repeats short reads until n bytes are there, the file ends or an error occurs. With no file
    // open it returns 0.
    while (fd_ >= 0 && done < n) {
        ssize_t got = ::read(fd_, static_cast<char*>(buffer) + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    // After an error the total stays below the size, so *more remains true although fewer bytes
    // than asked for came back.
    read_ += done;
    if (more) {
        *more = read_ < size_;
    }
    return done;
}

void CVInputFile::Close() {
    // Resetting to -1 makes a second call harmless, which the destructor needs after an explicit
    // Close.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
