// LIKE patterns, text search and SOUNDEX over text cursors (character set and collation of the current
// database; engine mutex held).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/CVText.h"

// Element bytes of a compiled pattern (top three bits the kind, low five bits a length).
constexpr uint8_t kCVPatLiteral = 0x00;
constexpr uint8_t kCVPatAny = 0x20;       // "_"
constexpr uint8_t kCVPatSequence = 0x40;  // "%"
constexpr uint8_t kCVPatSet = 0x60;       // start of a set; inside a set 0x60 + n is a run of n bytes
constexpr uint8_t kCVPatNotSet = 0x80;
constexpr uint8_t kCVPatRange = 0xA0;
constexpr uint8_t kCVPatSetEnd = 0xC0;
constexpr size_t kCVPatternCapacity = 256;

// Compiles the pattern into program (byte 0: the state count, then the elements). escape may be empty.
// skipPrefix (for patindex): leading "%" are skipped, or else the literal prefix up to the first special
// character. Returns 1 on success with *programLength set, 0 for a bad pattern or when it does not fit.
[[nodiscard]] int cvPatternCompile(CVTextCursor* pattern, const CVChar& escape, uint8_t* program, size_t capacity, bool skipPrefix,
                     size_t* programLength);
// 1 when the whole text matches the program.
[[nodiscard]] int cvPatternMatch(CVTextCursor* text, const uint8_t* program, size_t programLength);

// A compiled pattern of any length: in the fixed area when it fits, else in a block sized from the pattern,
// so a long pattern is matched rather than refused. Only the long case allocates.
class CVLikeProgram {
public:
    CVLikeProgram() = default;
    CVLikeProgram(const CVLikeProgram&) = delete;
    CVLikeProgram& operator=(const CVLikeProgram&) = delete;
    ~CVLikeProgram();

    // 1 compiled, 0 bad pattern, -1 out of memory (posted). rest (may be null) receives the pattern cursor
    // after compilation, which with skipPrefix stands past the skipped prefix.
    [[nodiscard]] int Compile(const CVTextCursor& pattern, const CVChar& escape, bool skipPrefix, CVTextCursor* rest);
    // After a successful Compile: 1 when the whole text matches.
    [[nodiscard]] bool Matches(CVTextCursor text) const { return cvPatternMatch(&text, bytes_, length_) == 1; }

private:
    uint8_t fixed_[kCVPatternCapacity];
    uint8_t* block_ = nullptr;
    const uint8_t* bytes_ = nullptr;
    size_t length_ = 0;
};

// A LIKE pattern compiled once for a statement, kept in its pool (it owns nothing to destroy). Patterns of
// literal characters of one byte below 0x80, alone or after or between "%" (a prefix, the whole text, a
// part, an end), are matched by comparing bytes while the text's characters are such bytes too. Other
// patterns of literals and "%" (characters of several bytes, accented letters), and other texts of such
// patterns, are matched on the characters' order keys, however long the text: the text is passed over a word
// at a time where its bytes are characters of their own, and a character is decoded only where a part may
// start or goes on; the rest goes to cvPatternMatch on the stored program. A program depends on how the
// character set splits bytes into characters, so it is used only under the collation and character set it
// was compiled for.
class CVLikeMatcher {
  public:
    // Whether the program of the counted pattern always fits the fixed area (every pattern byte becomes at
    // most two program bytes).
    [[nodiscard]] static bool Fits(const uint8_t* countedPattern);
    // Compiles the counted pattern (which must stay in place, unless the matcher keeps copies) under the current
    // text settings; false when it does not fit. A bad pattern compiles to one that matches nothing, as the
    // general path decides.
    [[nodiscard]] bool Compile(const uint8_t* countedPattern);
    // Whether the settings are the ones the pattern was compiled under.
    [[nodiscard]] bool CompiledFor(const CVTextEnv& env) const {
        return env.collation == collation_ && env.utf8 == utf8_;
    }
    // A matcher of a pattern whose value changes between uses (a parameter's): Compile keeps a copy of the
    // pattern in the matcher, and Holds compares a pattern's bytes with that copy.
    void KeepCopies() { copies_ = true; }
    [[nodiscard]] bool KeepsCopies() const { return copies_; }
    // Counts the compilations: a caller that keeps the matcher for many texts sees that it still matches the
    // pattern it was had for.
    [[nodiscard]] uint32_t Generation() const { return generation_; }
    // Whether countedPattern holds the pattern compiled (the same address and length; with copies the same bytes).
    [[nodiscard]] bool Holds(const uint8_t* countedPattern) const {
        uint16_t length = 0;
        std::memcpy(&length, countedPattern, sizeof length);
        if (!copies_)
            return countedPattern == pattern_ && length == patternLength_;
        return pattern_ != nullptr && length == patternLength_ &&
               std::memcmp(countedPattern + sizeof length, copy_ + sizeof length, length) == 0;
    }
    // A bad pattern, or one with an empty set: no text matches, so none needs reading.
    [[nodiscard]] bool MatchesNothing() const { return shape_ == Shape::kNothing; }
    // After CompiledFor(env): true when the whole text matches, as cvPatternMatch on the program decides.
    // Inline for the usual answer: a text that starts with a prefix's own bytes (which are its characters).
    [[nodiscard]] bool Matches(const uint8_t* text, size_t length, const CVTextEnv& env) const {
        if (shape_ == Shape::kPrefix && length >= literalLength_) {
            size_t i = 0;
            while (i < literalLength_ && text[i] == literal_[i])
                ++i;
            if (i == literalLength_)
                return true;
        }
        return MatchesOtherwise(text, length, env);
    }

  private:
    enum class Shape : uint8_t {
        kGeneral,   // cvPatternMatch on the program
        kNothing,   // a bad pattern or an empty set
        kPrefix,    // literal bytes, then a final "%"
        kExact,     // literal bytes only
        kContains,  // "%", literal bytes, "%"
        kSuffix,    // "%", then literal bytes
        kParts,     // literal bytes in several parts between "%" (led and ended by "%" or not)
    };
    // The "%"-led shapes over a text whose every byte is a character by itself.
    [[nodiscard]] bool MatchesInside(const uint8_t* text, size_t length, bool caseSensitive) const;
    [[nodiscard]] bool MatchesParts(const uint8_t* text, size_t length, bool caseSensitive) const;
    [[nodiscard]] bool MatchesOtherwise(const uint8_t* text, size_t length, const CVTextEnv& env) const;
    [[nodiscard]] bool MatchesLiteral(const uint8_t* text, size_t length, const CVTextEnv& env, bool* decided) const;
    // The literal-and-"%" program on the text's order keys, read as a cursor reads the text's characters but
    // only where a part may start, however long the text.
    [[nodiscard]] bool MatchesKeyed(const uint8_t* text, size_t length, const CVTextEnv& env) const;
    // The order key of the character at byte at, and where the next one starts (*next).
    [[nodiscard]] uint32_t KeyAt(const uint8_t* text, size_t length, size_t at, const CVTextEnv& env,
                                 size_t* next) const;
    // Whether keys from..to of the literal stand at byte at; *end past them.
    [[nodiscard]] bool KeysAt(const uint8_t* text, size_t length, size_t at, size_t from, size_t to,
                              const CVTextEnv& env, size_t* end) const;
    // The first character start at or after at where keyed part `part` stands (its bytes at..*end), or length.
    // pairsOnly: the text is UTF-8 of single bytes and whole two-byte sequences (PairsOnly).
    [[nodiscard]] size_t FindPart(const uint8_t* text, size_t length, size_t at, size_t part, const CVTextEnv& env,
                                  bool pairsOnly, size_t* end) const;
    // Whether every byte of the text is below 0x80 or in a whole two-byte sequence (a lead byte 0xC0-0xDF and
    // one continuation byte): then every byte but a continuation byte starts a character.
    [[nodiscard]] static bool PairsOnly(const uint8_t* text, size_t length);
    void CompileKeyed(const CVTextEnv& env);
    void CompileStarts(const CVTextEnv& env);
    void CompileAnchors(const CVTextEnv& env, const uint32_t* pageKeys);
    // Whether the text byte is a character by itself (below 0x80, no lead byte).
    [[nodiscard]] bool Alone(uint8_t b) const { return b < 0x80 && (asciiAlone_ || collation_->TrailBytes(b) == 0); }
    // Whether every byte of the text is (so that character positions are byte positions).
    [[nodiscard]] bool AllAlone(const uint8_t* text, size_t length) const;

    uint8_t program_[kCVPatternCapacity] = {};
    uint8_t literal_[kCVPatternCapacity] = {};
    size_t programLength_ = 0;
    size_t literalLength_ = 0;
    // The literal shapes compare bytes as CVChar::Compare compares such characters: by the collation's weights
    // (index 0 case-insensitive, 1 case-sensitive), or by code point where the weights are null (a case-sensitive
    // UTF8BIN database); the literal's bytes so weighed.
    const uint8_t* weights_[2] = {};
    uint8_t literalWeights_[2][kCVPatternCapacity] = {};
    // kParts: where each part ends in literal_ (the last part ends at literalLength_), and whether the
    // pattern starts and ends with "%".
    uint8_t partEnds_[kCVPatternCapacity / 2] = {};
    size_t parts_ = 0;
    bool partsLed_ = false;
    bool partsEnded_ = false;
    const uint8_t* pattern_ = nullptr;
    uint16_t patternLength_ = 0;
    bool copies_ = false;
    uint32_t generation_ = 0;
    uint8_t copy_[kCVPatternCapacity / 2] = {};  // with copies: the counted pattern compiled (Fits: at most 120 bytes)
    Shape shape_ = Shape::kGeneral;
    const CVCollation* collation_ = nullptr;
    bool utf8_ = false;
    bool asciiAlone_ = false;  // every byte below 0x80 is a character by itself
    // Keyed matching: the literal characters' order keys under the case sensitivity compiled for, where
    // each part ends among them, whether "%" leads and ends the pattern, and the keys of the single bytes.
    uint32_t keys_[kCVPatternCapacity / 2] = {};
    uint8_t keyPartEnds_[kCVPatternCapacity / 2] = {};
    uint32_t byteKeys_[0x80] = {};
    // The bytes a character that a keyed part begins with may start with: bit p for part p (the last bit for
    // the parts from kStartBits - 1 on, set for every byte), and the characters' byte lengths by their first
    // byte. asciiStarts_: for the first parts, the bytes below 0x80 that are a part's first character, and
    // those that are its second (a count of 0xFF: more than four, or for the second, a part of one character),
    // so that runs of such bytes are passed over a word at a time.
    static constexpr size_t kStartBits = 8;
    static constexpr size_t kPairParts = 2;
    uint8_t starts_[256] = {};
    uint8_t widths_[256] = {};
    uint8_t asciiStarts_[kStartBits - 1][2][4] = {};
    uint8_t asciiStartCount_[kStartBits - 1][2] = {};
    // UTF-8 texts of single bytes and two-byte sequences, the first parts: each is searched for by one of its
    // characters (its anchor, at anchorAt_; one whose keys only bytes below 0x80 have, of as few bytes as there
    // are, else its first): the bytes below 0x80 that are the anchor and those that are the character after
    // it (a count of 0xFF: more than four, or none after it), the lead bytes 0xC0-0xDF of the two-byte
    // sequences that are the anchor (0xFF: more than four; no word search then) and, for each lead byte, the
    // low six bits of their second bytes.
    uint8_t anchorAt_[kPairParts] = {};
    uint8_t anchorBytes_[kPairParts][2][4] = {};
    uint8_t anchorByteCount_[kPairParts][2] = {};
    uint8_t anchorLeads_[kPairParts][4] = {};
    uint8_t anchorLeadCount_[kPairParts] = {};
    uint64_t anchorPairs_[kPairParts][0x20] = {};
    // UTF-8, the first parts: for each byte 0x80-0xDF that leads a two-byte sequence, the low six bits of the
    // second bytes that make it a character a part begins with.
    uint64_t pairStarts_[kPairParts][0x60] = {};
    uint32_t cutKey_ = 0;       // a character cut off by the text's end reads as "?"
    bool singleBytes_ = false;  // a code page whose every character is one byte
    size_t keyCount_ = 0;
    size_t keyParts_ = 0;
    bool keyed_ = false;
    bool keyedCaseSensitive_ = false;
    bool keyLed_ = false;
    bool keyEnded_ = false;
};

// 1-based character position of the first occurrence of search in text from character start, or 0. Every
// character read must leave more than margin characters of the text at or after it.
size_t cvTextLocate(CVTextCursor* text, CVTextCursor* search, size_t start, size_t margin);
// The SOUNDEX code: letter + first code * 128 + second * 1024 + third * 8192; 0 without a letter.
uint16_t cvSoundex(CVTextCursor* text);
