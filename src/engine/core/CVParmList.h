// Parameter strings: texts of name=value pairs separated by ";" (connection and creation parameters,
// stream, synchronisation and provider parameters), the tokenizer that splits them, the parsed list with its
// lookups and override rules, platform-qualified names ("iPhone_cache_size") and the table of the
// connection and creation parameters.
//
// Names and values may hold secrets (PWD, DBKEY and the like): every buffer that held them is overwritten
// with zeros before it is freed, and errors about a secret entry carry its name, never its value.
//
// A list is not thread-safe; one thread uses it at a time. Functions that post errors need the engine mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Splits text into tokens by seven character sets (each a NUL-terminated string).
class CVTokenizer {
  public:
    CVTokenizer(const char* skip, const char* trim, const char* terminators, const char* quoteOpeners,
                const char* quoteClosers, const char* groupOpeners, const char* groupClosers);

    enum Result { kAtTerminator = 0, kUnterminated = 1, kAtEnd = 2, kNameWithoutValue = 3 };

    // Reads one token from *text. Returns kAtTerminator (then *text points at the terminator), kAtEnd, or
    // kUnterminated for an unterminated quote or group (*start null). A quoted token is the text between
    // its quotes and its quote character is recorded in quote().
    [[nodiscard]] int NextToken(char** text, char** start, size_t* length);
    // Reads a name with nameTokenizer (its terminators extended by the value terminators) and, when the
    // name ended at one of its own terminators, a value with valueTokenizer (*value null when there is
    // none). Returns the value's NextToken result, kNameWithoutValue when the name ended at a value
    // terminator, else the name's result.
    [[nodiscard]] static int NextTokenCopy(char** text, char** name, size_t* nameLength, char** value, size_t* valueLength,
                             CVTokenizer& nameTokenizer, CVTokenizer& valueTokenizer);

    char quote() const { return quote_; }
    char groupOpener() const { return groupOpener_; }

  private:
    const char* skip_;
    const char* trim_;
    const char* terminators_;
    const char* quoteOpeners_;
    const char* quoteClosers_;
    const char* groupOpeners_;
    const char* groupClosers_;
    char quote_ = 0;
    char groupOpener_ = 0;
};

// A byte buffer that is wiped before its memory is released.
class CVSecretBuffer {
  public:
    CVSecretBuffer() = default;
    explicit CVSecretBuffer(size_t size);
    ~CVSecretBuffer();
    CVSecretBuffer(CVSecretBuffer&& other) noexcept;
    CVSecretBuffer& operator=(CVSecretBuffer&& other) noexcept;
    CVSecretBuffer(const CVSecretBuffer&) = delete;
    CVSecretBuffer& operator=(const CVSecretBuffer&) = delete;

    char* data() { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    void clear();

  private:
    std::vector<char> bytes_;
};

// Results of the entry and list readers.
enum CVParmResult {
    kCVParmOk = 0,
    kCVParmNoMemory = 1,
    kCVParmBad = 2,
    kCVParmNone = 3,
    kCVParmUnbalanced = 4,
    kCVParmUnterminated = 5
};

// Entry flags.
constexpr uint16_t kCVParmUnused = 1;      // not yet asked for by a lookup
constexpr uint16_t kCVParmOverridden = 2;  // a later (or platform-qualified) entry of the same name won
constexpr uint16_t kCVParmQuoted = 4;
constexpr uint16_t kCVParmThisPlatform = 8;    // the name carries a prefix of this platform
constexpr uint16_t kCVParmOtherPlatform = 16;  // the name carries another platform's prefix: ignored

// Lookup flags.
constexpr unsigned kCVLookupMarkUsed = 1;
constexpr unsigned kCVLookupMarkOverridden = 2;

// One entry. name and value are NUL-terminated and point into the list's text or the entry's own buffer.
class CVParm {
  public:
    char* name = nullptr;
    char* value = nullptr;
    uint16_t flags = 0;
    uint16_t prefixLength = 0;  // offset in the name after a platform prefix and its separator
    char quote = 0;             // the quote character that enclosed the value, 0 when unquoted

    // The name after its platform prefix equals the given one, ignoring ASCII case.
    [[nodiscard]] bool NameEquals(const char* other) const;
    // The name starts with prefix (ASCII case ignored) followed by ":" or "_"; records the prefix length.
    [[nodiscard]] bool HasPrefix(const char* prefix);
    const char* BaseName() const { return name + prefixLength; }
    [[nodiscard]] int GetString(const char** out) const;
    // C notation (decimal, "0x" hexadecimal, leading 0 octal); with allowSuffix one K, M or G multiplies by
    // 2^10, 2^20, 2^30. A result above 32 bits becomes 4294967295. kCVParmBad when nothing or more is left.
    [[nodiscard]] int GetUnsigned(uint32_t* out, bool allowSuffix) const;
    // "1" "y" "yes" "t" "true" "on" / "0" "n" "no" "f" "false" "off", ASCII case ignored.
    [[nodiscard]] int GetBool(bool* out) const;
    // "n" or "n-m" (a missing m gives 0).
    [[nodiscard]] int GetRange(uint32_t* low, uint32_t* high) const;
    // Splits the value at its first "(" or "{": head before it, inner part up to the matching closer. The
    // parts are kept by the entry until it is destroyed. kCVParmNone without opener, kCVParmUnbalanced.
    [[nodiscard]] int GetGroup(const char** head, const char** inner);

  private:
    friend class CVParmList;
    CVSecretBuffer owned_;  // name and value when the entry owns them
    CVSecretBuffer groupHead_;
    CVSecretBuffer groupInner_;
};

class CVParmList {
  public:
    CVParmList() = default;
    ~CVParmList();  // destroys every entry, wipes and frees the text
    CVParmList(const CVParmList&) = delete;
    CVParmList& operator=(const CVParmList&) = delete;

    // mode 1 parses a private copy of a NUL-terminated text; any other mode parses text in place (it must
    // stay alive as long as the list). A null text gives kCVParmOk with no entries; otherwise the results
    // of ParseCopy. A failed parse keeps the entries made before the failure.
    [[nodiscard]] int ParseText(char* text, int mode);
    // Copies length bytes into the list's own buffer and parses it (length 0: nothing, kCVParmOk).
    // Returns kCVParmOk, kCVParmNoMemory, kCVParmUnbalanced (4: a name without "=" or "=" without a name) or
    // kCVParmUnterminated (5: an unterminated quote or group).
    [[nodiscard]] int ParseCopy(const char* text, size_t length);
    // Where the last parse failed (null when it did not).
    const char* ErrorPosition() const { return errorPosition_; }
    // Classifies every entry whose name is not one of the exact names by the first prefix p (a leading "!"
    // removed) that the name starts with, followed by ":" or "_": flag 8, or 16 when p was listed with "!".
    void MarkPlatforms(const char* const* prefixes, size_t count, const char* const* exactNames, size_t exactCount);

    [[nodiscard]] int GetString(const char** out, const char* const* names, size_t count, unsigned lookupFlags);
    [[nodiscard]] int GetUnsigned(uint32_t* out, const char* const* names, size_t count, bool allowSuffix, unsigned lookupFlags);
    [[nodiscard]] int GetBool(bool* out, const char* const* names, size_t count, unsigned lookupFlags);
    [[nodiscard]] int GetRange(uint32_t* low, uint32_t* high, const char* const* names, size_t count, unsigned lookupFlags);
    [[nodiscard]] int GetString(const char** out, const char* name, unsigned lookupFlags) {
        return GetString(out, &name, 1, lookupFlags);
    }
    [[nodiscard]] int GetUnsigned(uint32_t* out, const char* name, bool allowSuffix, unsigned lookupFlags) {
        return GetUnsigned(out, &name, 1, allowSuffix, lookupFlags);
    }
    [[nodiscard]] int GetBool(bool* out, const char* name, unsigned lookupFlags) { return GetBool(out, &name, 1, lookupFlags); }

    // The first entry whose name (after its platform prefix) equals one of the names, ignoring ASCII case.
    CVParm* FindFirst(const char* const* names, size_t count, unsigned lookupFlags);
    // The entry that counts: the last match in list order, except that an unqualified match never replaces
    // a match qualified for this platform; entries of other platforms are skipped. With kCVLookupMarkUsed
    // every entry looked at is marked used; with kCVLookupMarkOverridden every losing match is flagged 2.
    CVParm* FindEffective(const char* const* names, size_t count, unsigned lookupFlags);
    CVParm* FindNext(const char* const* names, size_t count, const CVParm* after, unsigned lookupFlags);
    CVParm* FindFirst(const char* name, unsigned lookupFlags) { return FindFirst(&name, 1, lookupFlags); }
    CVParm* FindEffective(const char* name, unsigned lookupFlags) { return FindEffective(&name, 1, lookupFlags); }
    CVParm* FindFlagged(uint16_t mask);
    CVParm* NextFlagged(uint16_t mask, const CVParm* after);
    void SetFlag(const char* name, uint16_t flag);
    void SetFlagAll(const char* const* names, size_t count, uint16_t flag);
    void ClearFlag(const char* name, uint16_t flag);
    void ClearFlagAll(const char* const* names, size_t count, uint16_t flag);

    // Appends an entry; with copy the entry owns a copy of both texts, otherwise they must outlive the list.
    // Returns kCVParmOk or kCVParmNoMemory.
    [[nodiscard]] int Add(const char* name, const char* value, bool copy);
    // Appends a copy of another list's entry, keeping its quote and flags.
    [[nodiscard]] int AddCopy(const CVParm* entry);
    // kCVParmNone when before is not in the list.
    [[nodiscard]] int InsertBefore(const char* name, const char* value, const CVParm* before, bool copy);
    [[nodiscard]] int InsertCopyBefore(const CVParm* entry, const CVParm* before);
    void RemoveName(const char* name);
    int RemoveNames(const char* const* names, size_t count);  // kCVParmNone when there was none
    int Remove(const CVParm* entry);                          // kCVParmNone when not in the list

    // Writes name=value<separator> per entry (a quoted value with its quotes), cut to size and terminated.
    // Returns the size the whole text needs including the NUL; buffer may be null to learn it.
    size_t ToText(char* buffer, size_t size, char separator) const;

    // For every entry still flagged unused or overridden: warning 139 when overridden, else -1002, each
    // with the entry's name.
    void ReportUnused() const;

    size_t count() const { return entries_.size(); }
    CVParm* entry(size_t i) const { return i < entries_.size() ? entries_[i].get() : nullptr; }

  private:
    [[nodiscard]] int Parse(char* text);
    [[nodiscard]] int MakeEntry(const char* name, const char* value, bool copy, std::unique_ptr<CVParm>* out);
    size_t IndexOf(const CVParm* entry) const;

    std::vector<std::unique_ptr<CVParm>> entries_;
    CVSecretBuffer text_;
    const char* errorPosition_ = nullptr;
};

// An empty list (null on lack of memory). Lists are owned by the caller.
std::unique_ptr<CVParmList> cvParmListNew();
// A list parsed from a private copy of the text (length -1: NUL-terminated). On failure the list is
// destroyed and null returned, after posting -78 when memory ran out, else -95 with up to 31 characters of
// the text from the failing entry (only the entry's name when it holds a secret). Engine mutex held.
std::unique_ptr<CVParmList> cvParseParmString(const char* text, int length);
std::unique_ptr<CVParmList> cvParseParmCString(const char* text);

// The connection and creation parameters.
enum CVParmId : int {
    kCVParmDbf = 0,
    kCVParmDbn,
    kCVParmTempDir,
    kCVParmMirrorFile,
    kCVParmDbKey,
    kCVParmCacheSize,
    kCVParmCacheMinSize,
    kCVParmCacheMaxSize,
    kCVParmDisableRowCache,
    kCVParmReserveSize,
    kCVParmCommitFlush,
    kCVParmDlog,
    kCVParmUid,
    kCVParmPwd,
    kCVParmCon,
    kCVParmDbFlags,
    kCVParmEncryptionLibrary,
    kCVParmDateFormat,
    kCVParmDateOrder,
    kCVParmNearestCentury,
    kCVParmPrecision,
    kCVParmScale,
    kCVParmTimeFormat,
    kCVParmTimestampFormat,
    kCVParmTimestampTzFormat,
    kCVParmTimestampIncrement,
    kCVParmUtf8Encoding,
    kCVParmCase,
    kCVParmPageSize,
    kCVParmObfuscate,
    kCVParmFips,
    kCVParmMaxHashSize,
    kCVParmChecksumLevel,
    kCVParmClusterMode,
    kCVParmCollation,
    kCVParmKdfIterations,
    kCVParmExposeRemoteId,
    kCVParmDeployFile,
    kCVParmStart,
    kCVParmLinks,
    kCVParmSyncProfile,
    kCVParmAutostopLinger,
    kCVParmCount
};

struct CVParmDefinition {
    int id;
    const char* names[3];  // main name first, then aliases; unused slots null
    size_t nameCount;
    const char* defaultText;  // null when none
};
const CVParmDefinition& cvParmDefinition(int id);

// Readers by id: FindEffective with all names of the parameter and lookup flags 3.
// The value as unsigned (size suffix allowed), the default when absent. Returns 1 when given (a bad value
// posts -1053 with the entry's name and leaves the default in *out), 0 when absent.
[[nodiscard]] int cvParmGetUnsigned(CVParmList* list, int id, uint32_t* out);
// The value as boolean, the default when absent (false without one); a bad value posts -1053.
[[nodiscard]] bool cvParmGetBool(CVParmList* list, int id);
// The value or the default text (null without one). The text belongs to the list or the table.
const char* cvParmGetString(CVParmList* list, int id);
// As cvParmGetString; a value shorter than minimum or longer than a non-zero maximum posts -1053.
const char* cvParmGetStringChecked(CVParmList* list, int id, size_t minimum, size_t maximum);
// A value that is not an unsigned number (no suffix) or outside low..high posts -1053; returns the value
// read, the default when absent.
uint32_t cvParmGetUnsignedInRange(CVParmList* list, int id, uint32_t low, uint32_t high);
const char* cvParmGetNumericText(CVParmList* list, int id, uint32_t low, uint32_t high);
// choices: NUL-separated words ending in an empty word. The index of the word equal to the value (ASCII
// case ignored); no match posts -1053 and gives 0; absent gives 0.
[[nodiscard]] int cvParmGetChoice(CVParmList* list, int id, const char* choices);
// Every character of the value (the default when absent) must be one of letters; returns bit i for the
// letter at position i; another character posts -1053.
uint32_t cvParmGetLetters(CVParmList* list, int id, const char* letters);
// Posts -1053 with the name of the parameter's entry (its main name when absent).
void cvParmReportBad(CVParmList* list, int id);
// MarkPlatforms with this system's prefixes: "iPhone", "Device" and "ANY" apply; "NT", "CE", "Palm",
// "Mac", "Desktop" are ignored.
void cvParmMarkPlatforms(CVParmList* list);

// Whether a name holds a secret (passwords and keys): its value never goes into an error or a log.
[[nodiscard]] bool cvParmNameIsSecret(const char* name);
// 1 when the text (length -1: NUL-terminated) is not empty, does not start with a blank or a quote, does
// not end with a blank, and has no character below 32, no ";" and no brace: it can be written without quotes.
[[nodiscard]] int cvParmValueIsPlain(const char* text, int length);

// Leading decimal digits (0 when none; no sign, no overflow check).
uint32_t cvParseDecimal(const char* text);
// value as exactly digits lower-case hexadecimal digits, zero-padded (at most 8 significant), then NUL.
void cvHexFormat(char* out, unsigned digits, uint32_t value);
// 2n lower-case hexadecimal digits, high nibble first, then NUL.
void cvHexEncode(char* out, const uint8_t* bytes, size_t n);
