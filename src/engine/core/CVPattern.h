// LIKE patterns, text search and SOUNDEX over text cursors (character set and collation of the current
// database; engine mutex held).
#pragma once

#include <cstddef>
#include <cstdint>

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
// 1-based character position of the first occurrence of search in text from character start, or 0. Every
// character read must leave more than margin characters of the text at or after it.
size_t cvTextLocate(CVTextCursor* text, CVTextCursor* search, size_t start, size_t margin);
// The SOUNDEX code: letter + first code * 128 + second * 1024 + third * 8192; 0 without a letter.
uint16_t cvSoundex(CVTextCursor* text);
