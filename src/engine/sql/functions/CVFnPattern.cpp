// LIKE with programs of any size, patindex, similar, soundex and difference.
#include "engine/core/CVMemory.h"
#include "engine/core/CVPattern.h"
#include "engine/sql/functions/CVFnSupport.h"

using Program = CVLikeProgram;

// Matches texts against compiled patterns and measures how alike two texts are. cvLikeMatch
// compiles its pattern and returns 1 for a match, 0 for none and -1 when the pattern does not
// compile. Patindex compiles once and may run the same program from successive start positions.
// Similar loads both texts into arrays and pairs their characters greedily from left to right,
// while Soundex and Difference work on the packed code from cvSoundex.
int cvLikeMatch(CVTextCursor* text, CVTextCursor* pattern, const CVChar& escape) {
    Program program;
    int compiled = program.Compile(*pattern, escape, false, nullptr);
    if (compiled != 1)
        return -1;
    return program.Matches(*text) ? 1 : 0;
}

namespace cvfn {

// Returns a 1-based character position, or 0 when nothing matches, the pattern does not compile,
// or a pattern starting with % meets an empty text.
int Patindex(CVValue* r, const CVFnArgs& a) {
    CVTextCursor pattern = In(a[0]), s = In(a[1]);
    Program program;
    CVChar none;
    CVChar first = pattern.CharAt(0);
    if (program.Compile(pattern, none, true, nullptr) != 1)
        return PutInt(r, 0);
    // Without a leading % the pattern can match only at the start of the text, so the answer is 1
    // or 0 and no search is needed.
    if (first.data != '%') {
        if (first.data == '_' || first.data == '[')
            return PutInt(r, program.Matches(s) ? 1 : 0);
        CVTextCursor prefix = pattern;
        CVChar p, c;
        while (prefix.GetChar(&p) && !p.IsPatternSpecial(none)) {
            // A mismatch or a text that ends inside the literal prefix settles the answer without
            // running the program.
            if (!s.GetChar(&c) || c.Compare(p) != 0)
                return PutInt(r, 0);
        }
        return PutInt(r, program.Matches(s) ? 1 : 0);
    }
    size_t count = s.CharCount();
    // Start positions are tried from the left, so the first hit is the leftmost. A match after two
    // skipped characters returns 3.
    for (size_t i = 0; i < count; ++i) {
        if (program.Matches(s))
            return PutInt(r, static_cast<int64_t>(i + 1));
        s.SkipChars(1);
    }
    return PutInt(r, 0);
}

namespace {

// The characters of a text, in a fixed area for short texts and an allocated one for long texts, so that
// the pair search reads any character at once.
struct CharArray {
    static constexpr size_t kFixed = 256;
    CVChar fixed[kFixed];
    // Points into the object itself while the text is short, which is why copying is deleted: a
    // copy would refer to the other object's storage.
    CVChar* chars = fixed;
    size_t count = 0;

    CharArray() = default;
    CharArray(const CharArray&) = delete;
    CharArray& operator=(const CharArray&) = delete;
    ~CharArray() {
        if (chars != fixed)
            cvFree(chars, 0);
    }
    // Meant for one call per object, since count is not reset and a second call would lose an
    // earlier allocation.
    bool Load(const CVValue& v) {
        CVTextCursor c = In(v);
        size_t n = c.CharCount();
        if (n > kFixed) {
            chars = static_cast<CVChar*>(cvAllocChecked(n * sizeof(CVChar), 0));
            if (chars == nullptr) {
                // Pointing back at the fixed area tells the destructor that there is nothing to
                // free.
                chars = fixed;
                return false;
            }
        }
        c.Rewind();
        CVChar ch;
        while (count < n && c.GetChar(&ch))
            chars[count++] = ch;
        return true;
    }
};

}  // namespace

int Similar(CVValue* r, const CVFnArgs& a) {
    CharArray x, y;
    if (!x.Load(a[0]) || !y.Load(a[1]))
        return kCVFnNoResult;
    size_t total = x.count + y.count;
    // Two empty texts count as identical; this also keeps total from being a zero divisor below.
    if (total == 0)
        return PutInt(r, 100);
    size_t px = 0, py = 0;  // characters consumed
    size_t score = 0;
    int weight = 3;
    // A pair (i, k) of equal characters, counted from the current positions, is taken when the weight is
    // high, one of them is the last character of its text, or the characters after them are equal too.
    auto accepted = [&](size_t i, size_t k) {
        size_t ix = px + i, ky = py + k;
        if (ix >= x.count || ky >= y.count || x.chars[ix].Compare(y.chars[ky]) != 0)
            return false;
        if (weight >= 4 || ix + 1 == x.count || ky + 1 == y.count)
            return true;
        return x.chars[ix + 1].Compare(y.chars[ky + 1]) == 0;
    };
    for (;;) {
        bool taken = false;
        size_t ti = 0, tk = 0;
        for (size_t d = 0; !taken; ++d) {
            // Ends when distance d lies past the end of both rests. A taken pair adds at most 4,
            // so equal texts reach 100: "abc" twice scores 12, and 12 * 50 / 6 = 100. "abc" with
            // "abd" scores 8 and gives 66.
            if (d >= x.count - px && d >= y.count - py)
                return PutInt(r, static_cast<int64_t>(score * 50 / total));
            // For each distance the pairs nearest the diagonal come first: at d = 1 the order is
            // (1,1), (1,0), (0,1). This skips as few characters as possible.
            for (size_t j = d + 1; j-- > 0 && !taken;) {
                if (accepted(d, j)) {
                    taken = true;
                    ti = d;
                    tk = j;
                } else if (accepted(j, d)) {
                    taken = true;
                    ti = j;
                    tk = d;
                }
            }
            // Each distance without a pair costs one point of weight, so a pair found after a gap
            // scores less and sooner needs an equal following character.
            if (!taken && weight > 0)
                --weight;
        }
        bool space = x.chars[px + ti].IsSpace();
        px += ti + 1;
        py += tk + 1;
        // A matched space restores the full weight, so the next word starts without the penalty of
        // earlier gaps. The weight may grow past 4 and then absorbs later misses, but the score
        // added is capped.
        weight = space ? 4 : weight + 1;
        score += static_cast<size_t>(weight < 4 ? weight : 4);
    }
}

int Soundex(CVValue* r, const CVFnArgs& a) {
    CVTextCursor s = In(a[0]);
    // The 16-bit code is read as signed, so codes with the top bit set come out negative: 0x8041
    // gives -32703.
    return PutInt(r, static_cast<int16_t>(cvSoundex(&s)));
}

int Difference(CVValue* r, const CVFnArgs& a) {
    CVTextCursor s = In(a[0]), t = In(a[1]);
    unsigned x = cvSoundex(&s), y = cvSoundex(&t);
    // Compares the low 7 bits and the three 3-bit fields above them separately and adds up the
    // equal ones, giving 0 to 4.
    int same = ((x & 0x7F) == (y & 0x7F)) + (((x >> 7) & 7) == ((y >> 7) & 7)) + (((x >> 10) & 7) == ((y >> 10) & 7)) +
               (((x >> 13) & 7) == ((y >> 13) & 7));
    return PutInt(r, same);
}

}  // namespace cvfn
