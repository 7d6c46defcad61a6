#include "engine/core/CVPattern.h"

#include "engine/core/CVMemory.h"
#include "engine/core/CVUtf.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Writes into the program buffer; remembers when it ran out of room.
struct ProgramWriter {
    uint8_t* program;
    size_t capacity;
    size_t used = 1;  // byte 0 is the state count
    bool full = false;

    void Put(uint8_t b) {
        if (used >= capacity) {
            full = true;
            return;
        }
        program[used++] = b;
    }
    void PutChar(const CVChar& c) {
        uint8_t bytes[4];
        size_t n = c.Encode(bytes);
        for (size_t i = 0; i < n; ++i)
            Put(bytes[i]);
    }
};

// A run of literal set members (at most 255 bytes): 0x60 + n for n below 32, else 0x60 and a length byte.
void putRun(ProgramWriter& w, const std::vector<uint8_t>& run) {
    for (size_t at = 0; at < run.size();) {
        size_t n = run.size() - at < 255 ? run.size() - at : 255;
        if (n < 32) {
            w.Put(static_cast<uint8_t>(kCVPatSet + n));
        } else {
            w.Put(kCVPatSet);
            w.Put(static_cast<uint8_t>(n));
        }
        for (size_t i = 0; i < n; ++i) {
            w.Put(run[at + i]);
        }
        at += n;
    }
}

void appendBytes(std::vector<uint8_t>& run, const CVChar& c) {
    uint8_t bytes[4];
    size_t n = c.Encode(bytes);
    run.insert(run.end(), bytes, bytes + n);
}

// Byte length of the character that starts at p (collation lead bytes or UTF-8 lead).
size_t charLength(const uint8_t* p, size_t available) {
    CVChar c;
    size_t n = c.Decode(p, available);
    return n ? n : available;
}

struct Element {
    uint8_t kind = 0;  // top three bits
    size_t at = 0;     // offset of the element byte
    size_t end = 0;    // offset after the element (after the set end for a set)
};

// Splits a program into its elements (out has room for length - 1 of them, the most a program of that
// length holds); false when it is malformed.
bool parseProgram(const uint8_t* program, size_t length, Element* out, size_t* count) {
    *count = 0;
    size_t i = 1;
    while (i < length) {
        uint8_t b = program[i];
        uint8_t kind = b & 0xE0;
        Element e{kind, i, 0};
        if (kind == kCVPatLiteral) {
            i += 1 + (b & 0x1F);
        } else if (kind == kCVPatAny || kind == kCVPatSequence) {
            i += 1;
        } else if (kind == kCVPatSet || kind == kCVPatNotSet) {
            ++i;
            while (i < length && program[i] != kCVPatSetEnd) {
                uint8_t m = program[i];
                if ((m & 0xE0) == kCVPatSet) {
                    size_t n = m & 0x1F;
                    if (n == 0) {
                        if (i + 1 >= length)
                            return false;
                        n = program[i + 1];
                        i += 2 + n;
                    } else {
                        i += 1 + n;
                    }
                } else if ((m & 0xE0) == kCVPatRange) {
                    i += 1 + (m & 0x1F);
                } else {
                    return false;
                }
            }
            if (i >= length)
                return false;
            ++i;  // the end element
        } else {
            return false;
        }
        if (i > length)
            return false;
        e.end = i;
        out[(*count)++] = e;
    }
    return true;
}

bool equalChar(const CVChar& c, const uint8_t* bytes, size_t n) {
    CVChar literal;
    literal.Decode(bytes, n);
    return c.Compare(literal) == 0;
}

bool setMatches(const uint8_t* program, const Element& e, const CVChar& c) {
    size_t i = e.at + 1;
    while (program[i] != kCVPatSetEnd) {
        uint8_t m = program[i];
        if ((m & 0xE0) == kCVPatSet) {
            size_t n = m & 0x1F;
            size_t start = i + 1;
            if (n == 0) {
                n = program[i + 1];
                start = i + 2;
            }
            for (size_t k = start; k < start + n;) {
                size_t len = charLength(program + k, start + n - k);
                if (equalChar(c, program + k, len))
                    return true;
                k += len;
            }
            i = start + n;
        } else {
            size_t n = m & 0x1F;
            size_t lowLength = charLength(program + i + 1, n);
            CVChar low;
            CVChar high;
            low.Decode(program + i + 1, lowLength);
            high.Decode(program + i + 1 + lowLength, n - lowLength);
            if (low.Compare(c) <= 0 && c.Compare(high) <= 0)
                return true;
            i += 1 + n;
        }
    }
    return false;
}

}  // namespace

int cvPatternCompile(CVTextCursor* pattern, const CVChar& escape, uint8_t* program, size_t capacity, bool skipPrefix,
                     size_t* programLength) {
    if (capacity == 0) {
        return 0;
    }
    ProgramWriter w{program, capacity};
    size_t elements = 0;
    if (skipPrefix) {
        if (pattern->CharAt(0).data == '%') {
            CVChar c;
            while (pattern->CharAt(0).data == '%')
                pattern->GetChar(&c);
        } else {
            pattern->FindPatternSpecial(escape);
        }
    }
    CVChar c;
    while (pattern->GetChar(&c)) {
        if (c.data == '%' || c.data == '_') {
            bool sequence = false;
            for (;;) {
                if (c.data == '_') {
                    w.Put(kCVPatAny);
                    ++elements;
                } else {
                    sequence = true;
                }
                CVChar next = pattern->CharAt(0);
                if (pattern->AtEnd() || (next.data != '%' && next.data != '_'))
                    break;
                pattern->GetChar(&c);
            }
            if (sequence) {
                w.Put(kCVPatSequence);
                ++elements;
            }
        } else if (escape.data != 0 && c.data == escape.data) {
            CVChar next;
            if (!pattern->GetChar(&next) ||
                (next.data != '%' && next.data != '_' && next.data != '[' && next.data != escape.data)) {
                return 0;
            }
            w.Put(static_cast<uint8_t>(kCVPatLiteral + next.ByteLength()));
            w.PutChar(next);
            ++elements;
        } else if (c.data == '[') {
            bool negated = false;
            if (!pattern->AtEnd() && pattern->CharAt(0).data == '^') {
                pattern->GetChar(&c);
                negated = true;
            }
            if (!pattern->AtEnd() && pattern->CharAt(0).data == ']') {
                // An empty set: the program stays empty and matches nothing.
                program[0] = 0;
                *programLength = 0;
                return 1;
            }
            std::vector<uint8_t> run;
            size_t memberCount = 0;
            bool closed = false;
            // Members are collected first so that a single plain member compiles as a literal.
            struct Member {
                CVChar low, high;
                bool range;
            };
            std::vector<Member> list;
            CVChar m;
            while (pattern->GetChar(&m)) {
                if (m.data == ']') {
                    closed = true;
                    break;
                }
                CVChar dash = pattern->CharAt(0);
                CVChar after = pattern->CharAt(1);
                if (dash.data == '-' && !pattern->AtEnd() && after.data != 0 && after.data != ']') {
                    pattern->GetChar(&dash);
                    CVChar high;
                    pattern->GetChar(&high);
                    list.push_back({m, high, true});
                } else {
                    list.push_back({m, m, false});
                }
                ++memberCount;
            }
            if (!closed) {
                return 0;
            }
            if (!negated && list.size() == 1 && !list[0].range) {
                w.Put(static_cast<uint8_t>(kCVPatLiteral + list[0].low.ByteLength()));
                w.PutChar(list[0].low);
                ++elements;
                continue;
            }
            w.Put(negated ? kCVPatNotSet : kCVPatSet);
            for (const Member& member : list) {
                if (!member.range) {
                    if (run.size() + member.low.ByteLength() > 255) {
                        putRun(w, run);  // runs end on character boundaries
                        run.clear();
                    }
                    appendBytes(run, member.low);
                    continue;
                }
                putRun(w, run);
                run.clear();
                w.Put(static_cast<uint8_t>(kCVPatRange + member.low.ByteLength() + member.high.ByteLength()));
                w.PutChar(member.low);
                w.PutChar(member.high);
            }
            putRun(w, run);
            w.Put(kCVPatSetEnd);
            elements += 1 + memberCount;
        } else {
            w.Put(static_cast<uint8_t>(kCVPatLiteral + c.ByteLength()));
            w.PutChar(c);
            ++elements;
        }
        if (w.full) {
            return 0;
        }
    }
    if (w.full) {
        return 0;
    }
    program[0] = static_cast<uint8_t>(elements + 1 > 255 ? 255 : elements + 1);
    *programLength = w.used;
    return 1;
}

namespace {

// Whether a program is literals and "_" only, with at most one "%" and that one last: then it matches in one
// pass over the text, with no state sets.
bool isLinear(const uint8_t* program, size_t length) {
    for (size_t i = 1; i < length;) {
        const uint8_t kind = program[i] & 0xE0;
        if (kind == kCVPatLiteral) {
            i += 1 + (program[i] & 0x1F);
        } else if (kind == kCVPatAny) {
            ++i;
        } else if (kind == kCVPatSequence) {
            return i + 1 == length;
        } else {
            return false;
        }
    }
    return true;
}

// Equality of two characters of one byte below 0x80 as CVChar::Compare decides it: by code point in a
// case-sensitive UTF8BIN database, else by the collation's weights.
struct AsciiEquality {
    const uint8_t* weights = nullptr;  // null: by code point
    bool utf8 = false;
    const CVCollation* collation = nullptr;

    explicit AsciiEquality(const CVTextEnv& env)
        : weights(env.utf8 && env.collation->IsUtf8Bin() && env.caseSensitive
                      ? nullptr
                      : env.collation->Weights(env.caseSensitive)),
          utf8(env.utf8),
          collation(env.collation) {}
    // A byte that is a whole character by itself.
    bool Single(uint8_t b) const { return b < 0x80 && (utf8 || collation->TrailBytes(b) == 0); }
    bool Equal(uint8_t a, uint8_t b) const { return weights ? weights[a] == weights[b] : a == b; }
};

// The match of a linear program: as the state-set walk below decides it. Characters of one byte below 0x80
// in both text and literal are compared by their byte, without decoding either.
int matchLinear(CVTextCursor* text, const uint8_t* program, size_t length) {
    const AsciiEquality ascii(cvTextEnv());
    for (size_t i = 1; i < length;) {
        const uint8_t b = program[i];
        if ((b & 0xE0) == kCVPatSequence) {
            return 1;  // a final "%" matches whatever remains
        }
        if (b == (kCVPatLiteral | 1) && i + 2 <= length && ascii.Single(program[i + 1]) &&
            text->offset < text->length && ascii.Single(*text->position)) {
            if (!ascii.Equal(*text->position, program[i + 1])) {
                return 0;
            }
            ++text->position;
            ++text->offset;
            i += 2;
            continue;
        }
        CVChar c;
        if (!text->GetChar(&c)) {
            return 0;
        }
        if ((b & 0xE0) == kCVPatLiteral) {
            const size_t n = b & 0x1F;
            if (i + 1 + n > length || !equalChar(c, program + i + 1, n)) {
                return 0;
            }
            i += 1 + n;
        } else {
            ++i;
        }
    }
    CVChar c;
    return text->GetChar(&c) ? 0 : 1;
}

}  // namespace

int cvPatternMatch(CVTextCursor* text, const uint8_t* program, size_t programLength) {
    if (programLength == 0 || program[0] == 0) {
        return 0;
    }
    if (isLinear(program, programLength)) {
        return matchLinear(text, program, programLength);
    }
    // The element list and the two state sets live on the stack for the usual short pattern; a long one
    // takes them from the heap.
    constexpr size_t kInlineElements = 32;
    Element inlineElements[kInlineElements];
    char inlineStates[2 * (kInlineElements + 1)];
    std::vector<Element> heapElements;
    std::vector<char> heapStates;
    Element* elements = inlineElements;
    char* states = inlineStates;
    if (programLength - 1 > kInlineElements) {
        heapElements.resize(programLength - 1);
        heapStates.resize(2 * programLength);
        elements = heapElements.data();
        states = heapStates.data();
    }
    size_t n = 0;
    if (!parseProgram(program, programLength, elements, &n)) {
        return 0;
    }
    char* active = states;
    char* next = states + n + 1;
    std::fill(active, active + n + 1, 0);
    active[0] = 1;
    bool matched = false;
    // Processes element e against character c (atEnd: past the text) into the next active set.
    auto process = [&](auto& self, size_t e, const CVChar& c, bool atEnd) -> void {
        if (e == n) {
            if (atEnd)
                matched = true;
            return;
        }
        const Element& el = elements[e];
        if (el.kind == kCVPatSequence) {
            next[e] = 1;
            if (e + 1 == n) {
                matched = true;  // a final "%" matches whatever remains
                return;
            }
            self(self, e + 1, c, atEnd);
            return;
        }
        if (atEnd) {
            return;
        }
        bool advance = false;
        if (el.kind == kCVPatAny) {
            advance = true;
        } else if (el.kind == kCVPatLiteral) {
            advance = equalChar(c, program + el.at + 1, program[el.at] & 0x1F);
        } else {
            bool member = setMatches(program, el, c);
            advance = el.kind == kCVPatSet ? member : !member;
        }
        if (advance)
            next[e + 1] = 1;
    };
    for (;;) {
        CVChar c;
        bool atEnd = !text->GetChar(&c);
        std::fill(next, next + n + 1, 0);
        bool any = false;
        for (size_t e = 0; e <= n; ++e) {
            if (active[e]) {
                any = true;
                process(process, e, c, atEnd);
            }
        }
        if (matched) {
            return 1;
        }
        if (atEnd || !any) {
            return 0;
        }
        std::swap(active, next);
    }
}

size_t cvTextLocate(CVTextCursor* text, CVTextCursor* search, size_t start, size_t margin) {
    if (search->Length() == 0) {
        return 1;
    }
    if (text->Length() < start) {
        return 0;
    }
    std::vector<CVChar> hay;
    std::vector<CVChar> needle;
    CVChar c;
    text->Rewind();
    while (text->GetChar(&c))
        hay.push_back(c);
    search->Rewind();
    while (search->GetChar(&c))
        needle.push_back(c);
    // Bytes left after skipping start characters.
    CVTextCursor skip;
    skip.CopyFrom(*text);
    skip.SkipChars(start);
    if (search->Length() > skip.Length() - skip.Offset()) {
        return 0;
    }
    const size_t total = hay.size();
    // A character may be read only while more than margin characters, itself included, remain.
    auto readable = [&](size_t k) { return k < total && total - k > margin; };
    for (size_t i = start; i < total; ++i) {
        if (!readable(i)) {
            return 0;
        }
        if (hay[i].Compare(needle[0]) != 0) {
            continue;
        }
        if (!readable(i + needle.size() - 1)) {
            return 0;
        }
        bool all = true;
        for (size_t k = 1; k < needle.size() && all; ++k) {
            all = hay[i + k].Compare(needle[k]) == 0;
        }
        if (all) {
            return i + 1;
        }
    }
    return 0;
}

uint16_t cvSoundex(CVTextCursor* text) {
    static const char kCodes[] = "01230120022455012623010202";  // a..z
    text->Rewind();
    CVChar c;
    int letter = 0;
    int previous = 0;
    int codes[3] = {0, 0, 0};
    int recorded = 0;
    while (recorded < 3 && text->GetChar(&c)) {
        if (c.ByteLength() != 1 && !(cvDbIsUtf8() && c.CodePoint() < 0x80)) {
            continue;
        }
        CVChar lowered = c;
        lowered.ToLower();
        uint32_t b = lowered.CodePoint();
        if (b < 'a' || b > 'z') {
            continue;
        }
        int code = kCodes[b - 'a'] - '0';
        if (letter == 0) {
            letter = static_cast<int>(b);
            previous = code;
            continue;
        }
        if (code == 0) {
            previous = 0;
            continue;
        }
        if (code != previous) {
            codes[recorded++] = code;
        }
        previous = code;
    }
    if (letter == 0) {
        return 0;
    }
    return static_cast<uint16_t>(letter + codes[0] * 128 + codes[1] * 1024 + codes[2] * 8192);
}

CVLikeProgram::~CVLikeProgram() {
    if (block_ != nullptr)
        cvFree(block_, 0);
}

int CVLikeProgram::Compile(const CVTextCursor& pattern, const CVChar& escape, bool skipPrefix, CVTextCursor* rest) {
    CVTextCursor p = pattern;
    if (cvPatternCompile(&p, escape, fixed_, sizeof fixed_, skipPrefix, &length_) == 1) {
        bytes_ = fixed_;
        if (rest != nullptr)
            *rest = p;
        return 1;
    }
    // Every pattern byte becomes at most two program bytes (an element byte per character, a length byte per
    // long set run); whatever fails in this room is a bad pattern, not a long one.
    size_t blockSize = pattern.length * 2 + 16;
    if (blockSize <= sizeof fixed_)
        return 0;
    block_ = static_cast<uint8_t*>(cvAllocChecked(blockSize, 0));
    if (block_ == nullptr)
        return -1;
    p = pattern;
    if (cvPatternCompile(&p, escape, block_, blockSize, skipPrefix, &length_) != 1)
        return 0;
    bytes_ = block_;
    if (rest != nullptr)
        *rest = p;
    return 1;
}

namespace {

// Each "%" takes any run of characters, so the parts may be found one after the other, each at the first
// place past the previous one: finding one later only leaves less text for the rest. A part without "%"
// before it is where the text starts, one without "%" after it where the text ends. available counts the
// text's characters; equalAt(at, from, to) tells whether the literal's characters from..to stand at at.
template <typename EqualAt>
bool matchLiteralParts(size_t available, size_t parts, const uint8_t* ends, bool led, bool ended,
                       const EqualAt& equalAt) {
    size_t at = 0;
    size_t from = 0;
    for (size_t part = 0; part < parts; ++part) {
        const size_t to = ends[part];
        const size_t length = to - from;
        if (length > available - at)
            return false;
        if (part == 0 && !led) {
            if (!equalAt(0, from, to))
                return false;
        } else if (part + 1 == parts && !ended) {
            return equalAt(available - length, from, to);
        } else {
            size_t found = at;
            while (found + length <= available && !equalAt(found, from, to))
                ++found;
            if (found + length > available)
                return false;
            at = found;
        }
        at += length;
        from = to;
    }
    return ended || at == available;
}

// Bytes of a text read as characters that are that byte alone: below 0x80 and, in a code-page database, no
// lead byte of a longer character.
bool singleByteCharacter(uint8_t b, bool utf8, const CVCollation* collation) {
    return b < 0x80 && (utf8 || collation->TrailBytes(b) == 0);
}

}  // namespace

bool CVLikeMatcher::Fits(const uint8_t* countedPattern) {
    uint16_t length = 0;
    std::memcpy(&length, countedPattern, sizeof length);
    return size_t{length} * 2 + 16 <= kCVPatternCapacity;
}

bool CVLikeMatcher::Compile(const uint8_t* countedPattern) {
    ++generation_;
    if (copies_) {
        pattern_ = nullptr;
        if (!Fits(countedPattern))
            return false;
        uint16_t length = 0;
        std::memcpy(&length, countedPattern, sizeof length);
        std::memcpy(copy_, countedPattern, sizeof length + length);
        countedPattern = copy_;
    }
    const CVTextEnv env = cvTextEnv();
    CVTextCursor pattern;
    pattern.SetCounted(countedPattern);
    pattern_ = countedPattern;
    patternLength_ = static_cast<uint16_t>(pattern.length);
    collation_ = env.collation;
    utf8_ = env.utf8;
    asciiAlone_ = true;
    for (unsigned b = 0; b < 0x80 && !utf8_; ++b)
        asciiAlone_ = asciiAlone_ && collation_->TrailBytes(static_cast<uint8_t>(b)) == 0;
    shape_ = Shape::kGeneral;
    literalLength_ = 0;
    programLength_ = 0;
    parts_ = 0;
    keyed_ = false;
    if (!Fits(countedPattern))
        return false;
    if (cvPatternCompile(&pattern, CVChar{}, program_, sizeof program_, false, &programLength_) != 1 ||
        programLength_ == 0 || program_[0] == 0) {
        shape_ = Shape::kNothing;
        return true;
    }
    CompileKeyed(env);
    Shape shape = Shape::kExact;
    size_t i = 1;
    const bool led = programLength_ > 2 && program_[1] == kCVPatSequence;  // a lone "%" is a prefix
    if (led) {
        shape = Shape::kSuffix;
        ++i;
    }
    // A "%" inside the literal ends a part ("%%" counts once: the text between them is empty).
    bool inner = false;
    while (i < programLength_) {
        const uint8_t b = program_[i];
        if (b == kCVPatSequence && i + 1 == programLength_) {
            shape = led ? Shape::kContains : Shape::kPrefix;
            break;
        }
        if (b == kCVPatSequence) {
            if (literalLength_ != 0 && (parts_ == 0 || partEnds_[parts_ - 1] != literalLength_))
                partEnds_[parts_++] = static_cast<uint8_t>(literalLength_);
            inner = true;
            ++i;
            continue;
        }
        if (b != (kCVPatLiteral | 1) || i + 1 >= programLength_ ||
            !singleByteCharacter(program_[i + 1], env.utf8, env.collation))
            return true;  // general
        literal_[literalLength_++] = program_[i + 1];
        i += 2;
    }
    if (inner) {
        if (parts_ == 0 || partEnds_[parts_ - 1] != literalLength_)
            partEnds_[parts_++] = static_cast<uint8_t>(literalLength_);
        partsLed_ = led;
        partsEnded_ = shape == Shape::kContains || shape == Shape::kPrefix;
        shape = Shape::kParts;
    }
    weights_[0] = collation_->Weights(false);
    weights_[1] = utf8_ && collation_->IsUtf8Bin() ? nullptr : collation_->Weights(true);
    for (int cs = 0; cs < 2; ++cs) {
        for (size_t k = 0; k < literalLength_; ++k)
            literalWeights_[cs][k] = weights_[cs] != nullptr ? weights_[cs][literal_[k]] : literal_[k];
    }
    shape_ = shape;
    return true;
}

bool CVLikeMatcher::AllAlone(const uint8_t* text, size_t length) const {
    if (!asciiAlone_) {
        for (size_t i = 0; i < length; ++i) {
            if (!Alone(text[i]))
                return false;
        }
        return true;
    }
    // Every byte below 0x80 is a character: a word at a time.
    uint64_t any = 0;
    size_t i = 0;
    for (; i + sizeof any <= length; i += sizeof any) {
        uint64_t word = 0;
        std::memcpy(&word, text + i, sizeof word);
        any |= word;
    }
    for (; i < length; ++i)
        any |= text[i];
    return (any & 0x8080808080808080ULL) == 0;
}

// The literal shapes: while the text's characters are single bytes, equal bytes as CVChar::Compare decides
// them for such characters (by code point in a case-sensitive UTF8BIN database, else by the collation's
// weights). A character of more bytes, or a lead byte, leaves the decision to the general matcher.
bool CVLikeMatcher::MatchesInside(const uint8_t* t, size_t available, bool caseSensitive) const {
    const size_t n = literalLength_;
    if (n == 0)
        return true;
    const uint8_t* const weights = weights_[caseSensitive ? 1 : 0];
    if (weights == nullptr) {
        const std::string_view literal(reinterpret_cast<const char*>(literal_), n);
        const std::string_view text(reinterpret_cast<const char*>(t), available);
        return shape_ == Shape::kSuffix ? text.substr(available - n) == literal : text.find(literal) != text.npos;
    }
    const uint8_t* const lit = literalWeights_[caseSensitive ? 1 : 0];
    const auto restAt = [&](size_t at) {
        for (size_t k = 1; k < n; ++k) {
            if (weights[t[at + k]] != lit[k])
                return false;
        }
        return true;
    };
    if (shape_ == Shape::kSuffix)
        return weights[t[available - n]] == lit[0] && restAt(available - n);
    const uint8_t first = lit[0];
    for (size_t at = 0; at + n <= available; ++at) {
        if (weights[t[at]] == first && restAt(at))
            return true;
    }
    return false;
}

bool CVLikeMatcher::MatchesParts(const uint8_t* t, size_t available, bool caseSensitive) const {
    const uint8_t* const weights = weights_[caseSensitive ? 1 : 0];
    const uint8_t* const lit = weights != nullptr ? literalWeights_[caseSensitive ? 1 : 0] : literal_;
    return matchLiteralParts(available, parts_, partEnds_, partsLed_, partsEnded_,
                             [&](size_t at, size_t from, size_t to) {
                                 for (size_t k = from; k < to; ++k) {
                                     const uint8_t a = t[at + k - from];
                                     if ((weights != nullptr ? weights[a] : a) != lit[k])
                                         return false;
                                 }
                                 return true;
                             });
}

bool CVLikeMatcher::MatchesLiteral(const uint8_t* t, size_t available, const CVTextEnv& env, bool* decided) const {
    *decided = true;
    if (available < literalLength_)
        return false;  // fewer characters than the literal has, whatever they are
    if (shape_ == Shape::kContains || shape_ == Shape::kSuffix || shape_ == Shape::kParts) {
        // Character positions are byte positions only when every byte is a character.
        if (!AllAlone(t, available)) {
            *decided = false;
            return false;
        }
        return shape_ == Shape::kParts ? MatchesParts(t, available, env.caseSensitive)
                                       : MatchesInside(t, available, env.caseSensitive);
    }
    // The literal's own bytes are its characters, so a text that starts with them starts with them.
    if ((literalLength_ == 0 || std::memcmp(t, literal_, literalLength_) == 0) &&
        (shape_ == Shape::kPrefix || available == literalLength_))
        return true;
    if (shape_ == Shape::kExact && available != literalLength_) {
        // More bytes: they are more characters than the literal unless some take several bytes.
        if (!AllAlone(t, available))
            *decided = false;
        return false;
    }
    const uint8_t* const weights = weights_[env.caseSensitive ? 1 : 0];
    const uint8_t* const lit = weights != nullptr ? literalWeights_[env.caseSensitive ? 1 : 0] : literal_;
    for (size_t i = 0; i < literalLength_; ++i) {
        const uint8_t b = t[i];
        if (!Alone(b)) {
            *decided = false;
            return false;
        }
        if ((weights != nullptr ? weights[b] : b) != lit[i])
            return false;
    }
    return true;
}

void CVLikeMatcher::CompileKeyed(const CVTextEnv& env) {
    keyCount_ = 0;
    keyParts_ = 0;
    keyLed_ = programLength_ > 1 && program_[1] == kCVPatSequence;
    keyEnded_ = false;
    for (size_t i = 1; i < programLength_;) {
        const uint8_t b = program_[i];
        if (b == kCVPatSequence) {
            if (keyCount_ != 0 && (keyParts_ == 0 || keyPartEnds_[keyParts_ - 1] != keyCount_))
                keyPartEnds_[keyParts_++] = static_cast<uint8_t>(keyCount_);
            keyEnded_ = true;
            ++i;
            continue;
        }
        const size_t n = b & 0x1F;
        if ((b & 0xE0) != kCVPatLiteral || n == 0 || i + 1 + n > programLength_ || keyCount_ == std::size(keys_))
            return;  // "_" or a set: the general matcher
        CVChar c;
        if (c.Decode(program_ + i + 1, n) != n)
            return;
        keys_[keyCount_++] = c.OrderKey(env);
        keyEnded_ = false;
        i += 1 + n;
    }
    if (keyCount_ != 0 && (keyParts_ == 0 || keyPartEnds_[keyParts_ - 1] != keyCount_))
        keyPartEnds_[keyParts_++] = static_cast<uint8_t>(keyCount_);
    // A byte that is a character by itself decodes to that byte.
    for (unsigned b = 0; b < std::size(byteKeys_); ++b) {
        CVChar c;
        c.SetByte(static_cast<uint8_t>(b));
        byteKeys_[b] = Alone(static_cast<uint8_t>(b)) ? c.OrderKey(env) : 0;
    }
    keyedCaseSensitive_ = env.caseSensitive;
    CompileStarts(env);
    keyed_ = true;
}

namespace {

// Byte i of a word read from memory is its bits 8i..8i+7 (the word scans below rely on it).
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr uint64_t kLowBits = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each byte of word that is b.
inline uint64_t equalBytes(uint64_t word, uint64_t b) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t x = word ^ (kLowBits * b);
    return ~(((x & kLow7) + kLow7) | x) & kHighBits;  // no carry leaves a byte
}

// The high bit of each byte of word that is one of bytes[0..count) (count at most 4), unrolled.
inline uint64_t equalBytes(uint64_t word, const uint8_t* bytes, size_t count) {
    switch (count) {
        case 0:
            return 0;
        case 1:
            return equalBytes(word, bytes[0]);
        case 2:
            return equalBytes(word, bytes[0]) | equalBytes(word, bytes[1]);
        case 3:
            return equalBytes(word, bytes[0]) | equalBytes(word, bytes[1]) | equalBytes(word, bytes[2]);
        default:
            return equalBytes(word, bytes[0]) | equalBytes(word, bytes[1]) | equalBytes(word, bytes[2]) |
                   equalBytes(word, bytes[3]);
    }
}

constexpr size_t kPageCodes = sizeof(CVCollation::codePoints) / sizeof(CVCollation::codePoints[0]);

// UTF-8: each code point below 0x10000 whose character keys as key, given the keys of the bytes below 0x80 and
// of the code page's code points: those below 0x80, those of the code page, and the one a key past the code page
// is made from (UTF8BIN: the key itself).
template <typename Each>
void forEachKeyedAs(uint32_t key, const uint32_t* byteKeys, const uint32_t* pageKeys, const CVCollation* collation,
                    const CVTextEnv& env, const Each& each) {
    for (uint32_t code = 0; code < 0x80; ++code) {
        if (byteKeys[code] == key)
            each(code);
    }
    for (size_t i = 0; i < kPageCodes; ++i) {
        if (pageKeys[i] == key && collation->codePoints[i] >= 0x80)
            each(uint32_t{collation->codePoints[i]});
    }
    for (const uint32_t code : {key, key - 256}) {
        if (code >= 0x80 && code < 0x10000 && cvCollationByteOf(collation, code) < 0) {
            CVChar c;
            c.data = code;
            if (c.OrderKey(env) == key)
                each(code);
        }
    }
}

}  // namespace

void CVLikeMatcher::CompileStarts(const CVTextEnv& env) {
    std::memset(starts_, 0, sizeof starts_);
    std::memset(asciiStartCount_, 0, sizeof asciiStartCount_);
    std::memset(pairStarts_, 0, sizeof pairStarts_);
    singleBytes_ = !utf8_;
    for (unsigned b = 0; b < 256; ++b) {
        widths_[b] = static_cast<uint8_t>(utf8_ ? cvUtf8SequenceLength(static_cast<uint8_t>(b))
                                                : 1 + collation_->TrailBytes(static_cast<uint8_t>(b)));
        singleBytes_ = singleBytes_ && widths_[b] == 1;
    }
    CVChar question;
    question.SetByte('?');
    cutKey_ = question.OrderKey(env);
    const uint8_t* const weights = collation_->Weights(env.caseSensitive);
    // UTF-8: the keys of the code page's characters.
    uint32_t pageKeys[kPageCodes] = {};
    for (size_t i = 0; utf8_ && i < kPageCodes; ++i) {
        CVChar c;
        c.data = collation_->codePoints[i];
        pageKeys[i] = c.OrderKey(env);
    }
    for (size_t part = 0; part < keyParts_; ++part) {
        const uint8_t bit = static_cast<uint8_t>(1u << std::min(part, kStartBits - 1));
        if (part >= kStartBits - 1) {
            for (uint8_t& s : starts_)
                s |= bit;
            break;
        }
        const size_t from = part == 0 ? 0 : keyPartEnds_[part - 1];
        const uint32_t key = keys_[from];
        if (keyPartEnds_[part] - from < 2)
            asciiStartCount_[part][1] = 0xFF;
        for (unsigned b = 0; b < 0x80; ++b) {
            if (!Alone(static_cast<uint8_t>(b)))
                continue;
            if (byteKeys_[b] == key)
                starts_[b] |= bit;
            for (size_t k = 0; k < 2; ++k) {
                uint8_t& count = asciiStartCount_[part][k];
                if (count == 0xFF || byteKeys_[b] != keys_[from + k])
                    continue;
                if (count < std::size(asciiStarts_[part][k]))
                    asciiStarts_[part][k][count++] = static_cast<uint8_t>(b);
                else
                    count = 0xFF;
            }
        }
        if (!utf8_) {
            // A code-page character of several bytes, or of one at or above 0x80: its lead byte's weight leads
            // its key.
            for (unsigned b = 0; b < 256; ++b) {
                if (!Alone(static_cast<uint8_t>(b)) && weights[b] == key >> 24)
                    starts_[b] |= bit;
            }
            continue;
        }
        // UTF-8: each code point that keys the same may be read from a two-byte sequence led by any byte whose
        // low five bits are its bits 6 to 10, and from a three-byte one. Four-byte sequences may start every
        // part.
        forEachKeyedAs(key, byteKeys_, pageKeys, collation_, env, [&](uint32_t code) {
            if (code < 0x800) {
                for (uint8_t high : {uint8_t{0x80}, uint8_t{0xA0}, uint8_t{0xC0}}) {
                    const auto lead = static_cast<uint8_t>(high | (code >> 6));
                    starts_[lead] |= bit;
                    if (part < kPairParts)
                        pairStarts_[part][lead - 0x80] |= uint64_t{1} << (code & 0x3F);
                }
            }
            starts_[0xE0 | (code >> 12)] |= bit;
        });
        for (unsigned b = 0xF0; b < 256; ++b)
            starts_[b] |= bit;
    }
    if (utf8_)
        CompileAnchors(env, pageKeys);
}

void CVLikeMatcher::CompileAnchors(const CVTextEnv& env, const uint32_t* pageKeys) {
    // The code points of two-byte characters (and those below 0x80) that key as key: an anchor's.
    const auto keyedAs = [&](uint32_t key, auto&& each) {
        forEachKeyedAs(key, byteKeys_, pageKeys, collation_, env, [&](uint32_t code) {
            if (code < 0x800)
                each(code);
        });
    };
    const auto asciiOf = [&](uint32_t key, uint8_t* bytes, uint8_t* count) {
        *count = 0;
        keyedAs(key, [&](uint32_t code) {
            if (code >= 0x80 || *count == 0xFF)
                return;
            if (*count < 4)
                bytes[(*count)++] = static_cast<uint8_t>(code);
            else
                *count = 0xFF;
        });
    };
    constexpr size_t kAnchorReach = 16;  // the characters of a part that may be its anchor
    for (size_t part = 0; part < std::min(keyParts_, kPairParts); ++part) {
        const size_t from = part == 0 ? 0 : keyPartEnds_[part - 1];
        const size_t length = keyPartEnds_[part] - from;
        // The fewest bytes, among characters keyed only by bytes below 0x80 (and their two-byte forms), one
        // with a character after it first.
        size_t best = 0;
        size_t bestScore = SIZE_MAX;
        for (size_t k = 0; k < std::min(length, kAnchorReach); ++k) {
            size_t ascii = 0;
            bool wide = false;
            keyedAs(keys_[from + k], [&](uint32_t code) {
                ++ascii;
                wide = wide || code >= 0x80;
            });
            if (wide || ascii == 0 || ascii > 4)
                continue;
            const size_t score = ascii * 2 + (k + 1 < length ? 0 : 1);
            if (score < bestScore) {
                best = k;
                bestScore = score;
            }
        }
        anchorAt_[part] = static_cast<uint8_t>(best);
        const uint32_t key = keys_[from + best];
        asciiOf(key, anchorBytes_[part][0], &anchorByteCount_[part][0]);
        if (best + 1 < length)
            asciiOf(keys_[from + best + 1], anchorBytes_[part][1], &anchorByteCount_[part][1]);
        else
            anchorByteCount_[part][1] = 0xFF;
        std::memset(anchorPairs_[part], 0, sizeof anchorPairs_[part]);
        uint8_t& leads = anchorLeadCount_[part];
        leads = 0;
        keyedAs(key, [&](uint32_t code) {
            const auto lead = static_cast<uint8_t>(0xC0 | code >> 6);
            if (anchorPairs_[part][lead - 0xC0] == 0 && leads != 0xFF) {
                if (leads < std::size(anchorLeads_[part]))
                    anchorLeads_[part][leads++] = lead;
                else
                    leads = 0xFF;
            }
            anchorPairs_[part][lead - 0xC0] |= uint64_t{1} << (code & 0x3F);
        });
    }
}

bool CVLikeMatcher::PairsOnly(const uint8_t* text, size_t length) {
    if (!kLittleEndian)
        return false;
    // Per word: no lead byte of a longer sequence, and the continuation bytes exactly those after a two-byte
    // lead (the one after a word's last byte is the next word's first).
    uint64_t bad = 0;
    uint64_t carry = 0;
    for (size_t i = 0; i < length; i += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, text + i, std::min(sizeof word, length - i));  // zeros past the end: bytes below 0x80
        const uint64_t high = word & kHighBits;
        const uint64_t bit6 = word << 1 & kHighBits;
        const uint64_t bit5 = word << 2 & kHighBits;
        const uint64_t leads = high & bit6 & ~bit5;
        bad |= (high & bit6 & bit5) | ((leads << 8 | carry) ^ (high & ~bit6));
        carry = leads >> 56;
    }
    return bad == 0 && carry == 0;
}

uint32_t CVLikeMatcher::KeyAt(const uint8_t* text, size_t length, size_t at, const CVTextEnv& env, size_t* next) const {
    const uint8_t b = text[at];
    if (Alone(b)) {
        *next = at + 1;
        return byteKeys_[b];
    }
    const size_t width = widths_[b];
    if (width > length - at) {
        *next = length;
        return cutKey_;
    }
    CVChar c;
    c.Decode(text + at, width);
    *next = at + width;
    return c.OrderKey(env);
}

bool CVLikeMatcher::KeysAt(const uint8_t* text, size_t length, size_t at, size_t from, size_t to, const CVTextEnv& env,
                           size_t* end) const {
    for (size_t k = from; k < to; ++k) {
        if (at >= length || KeyAt(text, length, at, env, &at) != keys_[k])
            return false;
    }
    *end = at;
    return true;
}

size_t CVLikeMatcher::FindPart(const uint8_t* text, size_t length, size_t at, size_t part, const CVTextEnv& env,
                               bool pairsOnly, size_t* end) const {
    const size_t from = part == 0 ? 0 : keyPartEnds_[part - 1];
    const size_t to = keyPartEnds_[part];
    const uint8_t bit = static_cast<uint8_t>(1u << std::min(part, kStartBits - 1));
    const size_t firsts = part < kStartBits - 1 ? asciiStartCount_[part][0] : 0xFF;
    const size_t seconds = part < kStartBits - 1 ? asciiStartCount_[part][1] : 0xFF;
    // Bytes below 0x80 are characters of their own: a word of them without a part's first character (followed
    // by its second, or by a byte at or above 0x80, which may start it) is passed at once.
    const bool byWords = kLittleEndian && asciiAlone_ && firsts <= std::size(asciiStarts_[0][0]);
    const bool pairs = utf8_ && part < kPairParts;
    if (pairsOnly && pairs && kLittleEndian && anchorByteCount_[part][0] <= 4 && anchorLeadCount_[part] <= 4) {
        // Every byte but a continuation byte starts a character: the words are searched whole for the anchor
        // (and the character after it), and the part checked where that puts its start.
        const size_t anchor = anchorAt_[part];
        const uint8_t* const bytes = anchorBytes_[part][0];
        const size_t count = anchorByteCount_[part][0];
        const uint8_t* const nextBytes = anchorBytes_[part][1];
        const size_t nextCount = anchorByteCount_[part][1];
        const size_t leads = anchorLeadCount_[part];
        const size_t origin = at;
        for (; at < length; at += sizeof(uint64_t)) {
            // The last word filled with zeros, which are not looked at.
            const size_t real = std::min(sizeof(uint64_t), length - at);
            uint64_t word = 0;
            std::memcpy(&word, text + at, real);
            const uint64_t inText = real == sizeof word ? ~uint64_t{0} : (uint64_t{1} << (8 * real)) - 1;
            uint64_t found = equalBytes(word, bytes, count);
            if (found != 0 && nextCount != 0xFF) {
                const uint64_t next = (word & kHighBits) | equalBytes(word, nextBytes, nextCount);
                found &= next >> 8 | kHighBits << 56;  // the last byte's next is in the next word
            }
            found |= equalBytes(word, anchorLeads_[part], leads);
            for (found &= inText; found != 0; found &= found - 1) {
                size_t p = at + static_cast<size_t>(std::countr_zero(found)) / 8;
                const uint8_t b = text[p];
                if (b >= 0x80 && (anchorPairs_[part][b - 0xC0] >> (text[p + 1] & 0x3F) & 1) == 0)
                    continue;
                // Back to the part's first character: a continuation byte ends a two-byte character.
                size_t back = 0;
                for (; back < anchor && p > origin; ++back)
                    p -= (text[p - 1] & 0xC0) == 0x80 ? 2 : 1;
                if (back == anchor && KeysAt(text, length, p, from, to, env, end))
                    return p;
            }
        }
        return length;
    }
    while (at < length) {
        if (byWords && length - at >= sizeof(uint64_t)) {
            uint64_t word = 0;
            std::memcpy(&word, text + at, sizeof word);
            const uint64_t high = word & kHighBits;
            // The bytes of whole characters from at: those below 0x80 before the first that is not; in UTF-8 the
            // whole word where its other bytes are two-byte sequences (but for a lead byte last); in a code page
            // of single bytes the whole word.
            size_t span = high == 0 ? sizeof word : static_cast<size_t>(std::countr_zero(high)) / 8;
            uint64_t leads = 0;
            if (high != 0 && utf8_) {
                const uint64_t bit6 = word << 1 & kHighBits;
                const uint64_t bit5 = word << 2 & kHighBits;
                const uint64_t pairLeads = high & bit6 & ~bit5;
                if ((high & bit6 & bit5) == 0 && pairLeads << 8 == (high & ~bit6)) {
                    const bool lastLeads = (pairLeads >> 56) != 0;
                    span = lastLeads ? sizeof word - 1 : sizeof word;
                    leads = lastLeads ? pairLeads & ~(kHighBits << 56) : pairLeads;
                }
            } else if (high != 0 && singleBytes_) {
                span = sizeof word;
                leads = high;
            }
            uint64_t found = equalBytes(word, asciiStarts_[part][0], firsts);
            if (found != 0 && seconds != 0xFF) {
                const uint64_t next = high | equalBytes(word, asciiStarts_[part][1], seconds);
                found &= next >> 8 | kHighBits << 56;  // the last byte's next is in the next word
            }
            // The characters of several bytes (or single ones at or above 0x80) that may begin the part.
            for (uint64_t m = leads; m != 0; m &= m - 1) {
                const size_t i = static_cast<size_t>(std::countr_zero(m)) / 8;
                const uint8_t lead = text[at + i];
                if ((starts_[lead] & bit) != 0 &&
                    (!pairs || (pairStarts_[part][lead - 0x80] >> (text[at + i + 1] & 0x3F) & 1) != 0)) {
                    found |= uint64_t{0x80} << (8 * i);
                    break;
                }
            }
            const size_t first = found == 0 ? sizeof word : static_cast<size_t>(std::countr_zero(found)) / 8;
            if (first >= span) {
                at += span;
                if (span != 0)
                    continue;
            } else {
                at += first;
            }
        }
        const uint8_t b = text[at];
        const size_t width = widths_[b];
        bool candidate = (starts_[b] & bit) != 0 || width > length - at;
        // A whole two-byte sequence is the code point of its bits: whether it begins the part is looked up.
        if (candidate && pairs && width == 2 && length - at >= 2 && b < 0xE0)
            candidate = (pairStarts_[part][b - 0x80] >> (text[at + 1] & 0x3F) & 1) != 0;
        if (candidate && KeysAt(text, length, at, from, to, env, end))
            return at;
        at += std::min(width, length - at);
    }
    return length;
}

bool CVLikeMatcher::MatchesKeyed(const uint8_t* text, size_t length, const CVTextEnv& env) const {
    if (keyParts_ == 0)
        return keyLed_ || length == 0;  // "%" (or "%%"): any text; an empty pattern: the empty text
    // As matchLiteralParts: each part at the first place past the one before, the first at the start unless
    // "%" leads, the last at the end unless "%" ends.
    const bool pairsOnly = utf8_ && (keyLed_ || keyParts_ > 1) && PairsOnly(text, length);
    size_t at = 0;
    for (size_t part = 0; part < keyParts_; ++part) {
        size_t end = 0;
        if (part == 0 && !keyLed_) {
            if (!KeysAt(text, length, 0, 0, keyPartEnds_[0], env, &end))
                return false;
        } else if (part + 1 == keyParts_ && !keyEnded_) {
            // The one place that ends with the text: the first found that does.
            for (;;) {
                const size_t found = FindPart(text, length, at, part, env, pairsOnly, &end);
                if (found == length)
                    return false;
                if (end == length)
                    return true;
                size_t next = 0;
                (void)KeyAt(text, length, found, env, &next);
                at = next;
            }
        } else if (FindPart(text, length, at, part, env, pairsOnly, &end) == length) {
            return false;
        }
        at = end;
    }
    return keyEnded_ || at == length;
}

bool CVLikeMatcher::MatchesOtherwise(const uint8_t* text, size_t length, const CVTextEnv& env) const {
    switch (shape_) {
        case Shape::kNothing:
            return false;
        case Shape::kPrefix:
        case Shape::kExact:
        case Shape::kContains:
        case Shape::kSuffix:
        case Shape::kParts: {
            bool decided = false;
            const bool match = MatchesLiteral(text, length, env, &decided);
            if (decided)
                return match;
            break;
        }
        case Shape::kGeneral:
            break;
    }
    if (keyed_ && env.caseSensitive == keyedCaseSensitive_)
        return MatchesKeyed(text, length, env);
    CVTextCursor cursor;
    cursor.Set(text, length);
    return cvPatternMatch(&cursor, program_, programLength_) == 1;
}
