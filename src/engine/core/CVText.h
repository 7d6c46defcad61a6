// Characters and text cursors in the character set of the current database (a single-byte or multibyte
// code page, or UTF-8), compared by its collation and case sensitivity. The text settings come from the
// current database of CVCurrent (with none: "1252LATIN1", single-byte, case-insensitive), so these types
// are used under the engine mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/CVCollation.h"
#include "engine/core/CVCurrent.h"

// The text settings in force: the current database's, or the default ones.
struct CVTextEnv {
    const CVCollation* collation;
    CVCollationBinding binding;
    bool utf8;  // the character set is UTF-8 (also for UTF8BIN)
    bool caseSensitive;
};
// The collation of a database that names none, and of text handled outside any database.
const CVCollation* cvDefaultTextCollation();
// Inline: every character decoded, encoded or compared asks for the settings.
inline CVTextEnv cvTextEnv() {
    const CVDbState* db = cvCurrent().database;
    CVTextEnv env;
    env.collation = db != nullptr && db->collation != nullptr ? db->collation : cvDefaultTextCollation();
    env.utf8 = db != nullptr && db->utf8 != 0;
    env.caseSensitive = db != nullptr && db->caseSensitive != 0;
    cvCollationBind(&env.binding, env.collation, env.utf8);
    return env;
}
// Whether the current database's character set is UTF-8.
bool cvDbIsUtf8();

// One character: in a code-page database the 1 to 4 bytes as stored, in a UTF-8 database one UTF-16 code
// unit or a surrogate pair. All zero is the empty character.
struct CVChar {
    uint32_t data = 0;

    void Clear() { data = 0; }
    // Reads one character from at most available bytes; returns the bytes it takes, 0 when the character is
    // cut off by the end (then the character is left empty).
    size_t Decode(const uint8_t* bytes, size_t available);
    void SetByte(uint8_t b) { data = b; }
    // Byte i of the encoded form (UTF-8 in a UTF-8 database, U+0000 as C0 80), 0 past the end.
    uint8_t ByteAt(size_t i) const;
    size_t ByteLength() const;
    // Writes the encoded form (ByteLength bytes, at most 4).
    size_t Encode(uint8_t* out) const;
    // The code point in a UTF-8 database, the first byte's value otherwise.
    uint32_t CodePoint() const;
    [[nodiscard]] bool HasClass(uint8_t bits) const;
    [[nodiscard]] bool IsSpace() const { return HasClass(kCVClassBlank); }
    // "%", "_", "[", and the escape character when it is not empty.
    [[nodiscard]] bool IsPatternSpecial(const CVChar& escape) const;
    // The character for a collation index (UTF-8 database; a byte in a code-page database).
    void SetCodePoint(uint32_t index);
    // The collation index: below 0x80 itself, a code-page character its byte, otherwise code point + 0x10000.
    uint32_t CollationIndex() const;
    [[nodiscard]] int Compare(const CVChar& other) const;
    // What Compare orders characters by under env: two characters compare equal exactly when their keys are
    // equal, and in the keys' order otherwise.
    [[nodiscard]] uint32_t OrderKey(const CVTextEnv& env) const;
    bool operator==(const CVChar& other) const { return data == other.data; }
    void ToLower();
    void ToUpper();
    // The neighbouring character in sort order: 1 when one exists, else 0 and the character unchanged.
    [[nodiscard]] int Next();
    [[nodiscard]] int Prev();
};

// A read or write position in a byte buffer that moves by characters. Does not own the buffer.
struct CVTextCursor {
    uint8_t* base = nullptr;
    uint8_t* position = nullptr;
    size_t length = 0;     // buffer length in bytes: the text length or the write limit
    size_t offset = 0;     // bytes from base to position
    size_t charCount = 0;  // characters in the whole buffer, 0 until computed

    void Clear() { *this = CVTextCursor{}; }
    void Set(const void* buffer, size_t bytes);
    void Init(const void* buffer, size_t bytes) { Set(buffer, bytes); }
    // Points at a counted string value: a u16 byte length (host order) followed by the bytes.
    void SetCounted(const void* value);
    void CopyFrom(const CVTextCursor& other);
    void Rewind();

    // Reads the character at the position and advances; false at the end. A character cut off by the end
    // becomes "?" and the offset stops at the length.
    bool GetChar(CVChar* c);
    void UngetChar(const CVChar& c);
    // Writes c's bytes, stopping at the length (a character may be cut); returns the bytes written.
    size_t PutChar(const CVChar& c);
    size_t PutCString(const char* s);
    size_t PutSpaces(size_t n);
    // s with its first byte turned to upper case by the collation.
    size_t PutCapitalized(const char* s);
    // Copies min(n, room left, source bytes left) bytes and advances both; returns the count.
    size_t AppendBytes(CVTextCursor& source, size_t n);
    size_t AppendRest(CVTextCursor& source);
    // Copies n characters; returns 1 when the source ended first.
    [[nodiscard]] int CopyChars(CVTextCursor& source, size_t n);
    // Skips whitespace; 1 on the first other character, 0 at the end.
    int SkipSpaces();
    void SkipBytes(size_t n);
    void SkipChars(size_t n);
    // Characters in the whole buffer (cached); a final character cut off by the length is not counted.
    size_t CharCount();
    size_t RemainingChars() const;
    // The character n characters ahead, without moving (empty past the end).
    CVChar CharAt(size_t n) const;
    size_t Length() const { return length; }
    size_t Offset() const { return offset; }
    [[nodiscard]] bool AtEnd() const { return offset >= length; }
    // Skips leading tab, line feed and blank; in base 10 one sign; digits 0-9, and in base 16 also the
    // letters (a letter in another base, a digit beyond the base, overflow or any other character fails).
    // Returns 1 only when the end is reached; the possibly partial signed value is stored in every case.
    [[nodiscard]] int ParseInteger(int64_t* out, unsigned base);
    // Moves to the first pattern-special character; returns its byte offset (the length when none).
    size_t FindPatternSpecial(const CVChar& escape);

  private:
    size_t CharLengthAt(size_t at) const;
};

// Database text to 16-bit units (sourceLength -1: NUL-terminated). UTF-8 is decoded (an invalid sequence
// becomes "?", a 4-byte sequence a surrogate pair that needs two units of room); in a code-page database each
// byte becomes the unit of the same value. Returns the units written (without the NUL); *consumed gets the
// source bytes consumed.
size_t cvTextToWide(uint16_t* destination, size_t destinationUnits, const uint8_t* source, long sourceLength,
                    bool addNul, size_t* consumed);
// 16-bit units to database text (count -1: NUL-terminated): UTF-8 with surrogate pairs combined (a lone
// surrogate becomes "?"); in a code-page database units below 128 are copied and others become "?". Stops
// when the next character does not fit. Returns the bytes written; *consumed gets the units consumed.
size_t cvWideToText(uint8_t* destination, size_t destinationBytes, const uint16_t* source, long count, bool addNul,
                    size_t* consumed);
// Copies whole characters only, as many as fit; *truncated is set when the source did not fit.
size_t cvTextCopyTruncated(uint8_t* destination, size_t size, const uint8_t* source, long length, bool addNul,
                           bool* truncated);
// A counted string (u16 length, the bytes, a NUL) holding a copy of text, allocated with cvAlloc (free with
// cvFree(block, 0)). Out of memory posts -78 and returns null; a text longer than 65535 bytes posts -735.
uint8_t* cvStringDup(const char* text, long length);

// A file read in pieces. Not thread-safe.
class CVInputFile {
  public:
    CVInputFile() = default;
    ~CVInputFile();
    CVInputFile(const CVInputFile&) = delete;
    CVInputFile& operator=(const CVInputFile&) = delete;
    // Opens the file and takes its size. On failure posts -602 with the path and the system error number in
    // hexadecimal, and returns false.
    [[nodiscard]] bool Open(const char* path);
    // Reads up to n bytes; *more tells whether bytes remain after them.
    size_t Read(void* buffer, size_t n, bool* more);
    void Close();
    uint64_t Size() const { return size_; }

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t read_ = 0;
};
