/*
 * Parses "name=value;..." texts into a list of entries and answers lookups on them.
 * CVParmList::Parse runs one tokenizer for names and one for values over a writable buffer, ends
 * the tokens in place with NULs and keeps entries that point into that buffer. Lookups go by name
 * and may change flags on the entries, so the order matters: parse, mark platforms, read, then
 * ReportUnused. Copied texts live in CVSecretBuffers, which wipe their bytes before release.
 * cvParseParmString wraps the parsing and posts its errors, while the list's parsing methods just
 * return codes.
 */
#include "engine/core/CVParmList.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVTextBuilder.h"

namespace {

// Handles A to Z alone and ignores the locale, unlike std::tolower.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(const char* a, const char* b) {
    while (*a && asciiLower(*a) == asciiLower(*b)) {
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

bool startsWithIgnoreCase(const char* text, const char* prefix) {
    while (*prefix) {
        // If text is the shorter one, its terminator differs from the prefix character, so the
        // loop ends before reading past it.
        if (asciiLower(*text++) != asciiLower(*prefix++)) {
            return false;
        }
    }
    return true;
}

bool inSet(const char* set, char c) {
    // strchr also finds the terminator of the set, so a NUL must be ruled out first or the
    // scanning loops would run past the end of the text. A null set contains nothing.
    return c != '\0' && set && std::strchr(set, c) != nullptr;
}

// The ";" belongs to the characters skipped before a name, so empty entries as in "a=1;;b=2;" are
// passed over.
const char kNameSkip[] = " ;\n\r\t";
const char kTrim[] = " \n\r\t";
const char kNameTerminators[] = "=#";
const char kValueSkip[] = " \n\r\t";
const char kValueTerminators[] = ";";
const char kQuotes[] = "\"'";
// Openers and closers are paired by their position in the two strings, so both must keep the same
// order.
const char kGroupOpeners[] = "({";
const char kGroupClosers[] = ")}";

// Reads an unsigned number in C notation from *p; false when no digit was read. Saturates at 64 bits.
bool readCNumber(const char** p, uint64_t* out) {
    const char* s = *p;
    unsigned base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        // The leading 0 is not skipped, so that "0" alone still counts as a digit. "010" gives 8,
        // while "08" stops at the 8 and the caller finds text left over.
        base = 8;
    }
    uint64_t value = 0;
    bool any = false;
    bool saturated = false;
    for (;; ++s) {
        unsigned digit;
        char c = *s;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        if (digit >= base) {
            break;
        }
        any = true;
        // After saturation the remaining digits are still consumed, so that *p ends up behind the
        // whole number and the caller can judge what follows.
        if (value > (UINT64_MAX - digit) / base) {
            saturated = true;
        } else {
            value = value * base + digit;
        }
    }
    // "0x" with no hex digit after it ends here too; *p is left where it was.
    if (!any) {
        return false;
    }
    *p = s;
    *out = saturated ? UINT64_MAX : value;
    return true;
}

uint32_t saturate32(uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

}  // namespace

// ---- CVSecretBuffer ----

CVSecretBuffer::CVSecretBuffer(size_t size) : bytes_(size, '\0') {}
CVSecretBuffer::~CVSecretBuffer() {
    clear();
}
// Moving hands over the storage itself, so no second copy of the bytes arises and pointers into
// them stay valid under the new owner.
CVSecretBuffer::CVSecretBuffer(CVSecretBuffer&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.bytes_.clear();
}
CVSecretBuffer& CVSecretBuffer::operator=(CVSecretBuffer&& other) noexcept {
    if (this != &other) {
        // The bytes held so far are wiped before the new storage replaces them; the self test
        // keeps an object from wiping what it is about to take.
        clear();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}
void CVSecretBuffer::clear() {
    cvWipe(bytes_.data(), bytes_.size());
    // Swapping with an empty vector releases the storage, where the vector's own clear would
    // merely set the size to 0.
    std::vector<char>().swap(bytes_);
}

// ---- CVTokenizer ----

CVTokenizer::CVTokenizer(const char* skip, const char* trim, const char* terminators, const char* quoteOpeners,
                         const char* quoteClosers, const char* groupOpeners, const char* groupClosers)
    : skip_(skip),
      trim_(trim),
      terminators_(terminators),
      quoteOpeners_(quoteOpeners),
      quoteClosers_(quoteClosers),
      groupOpeners_(groupOpeners),
      groupClosers_(groupClosers) {}

// Finds one token without changing the text. *text is left on the terminator, not behind it, and
// the caller steps over it; the token's start and length are returned because no NUL is written
// here.
int CVTokenizer::NextToken(char** text, char** start, size_t* length) {
    // Both describe the latest token, so they are reset before each scan and must be read before
    // the next one.
    quote_ = 0;
    groupOpener_ = 0;
    char* p = *text;
    while (inSet(skip_, *p)) {
        ++p;
    }
    if (inSet(quoteOpeners_, *p)) {
        char closer = quoteClosers_[std::strchr(quoteOpeners_, *p) - quoteOpeners_];
        // The first matching quote ends the token; a quote cannot be escaped inside.
        char* end = std::strchr(p + 1, closer);
        if (!end) {
            *text = p;
            *start = nullptr;
            *length = 0;
            return kUnterminated;
        }
        char* after = end + 1;
        while (inSet(trim_, *after)) {
            ++after;
        }
        // The quotes count only when the token ends right after them, blanks aside. In "'a' b;"
        // more text follows, so the scan below starts again at the opening quote and keeps the
        // quotes as part of the token.
        if (*after == '\0' || inSet(terminators_, *after)) {
            quote_ = *p;
            *start = p + 1;
            *length = static_cast<size_t>(end - p - 1);
            *text = after;
            return *after == '\0' ? kAtEnd : kAtTerminator;
        }
        // Text after the closing quote: the quote does not count and the token is read unquoted.
    }
    char* begin = p;
    // Depth of nesting for the bracket kind that opened the group; brackets of the other kind are
    // plain text meanwhile. Terminators count at level 0 alone, so "tcpip{host=a;port=1}" is a
    // single value.
    int level = 0;
    char opener = 0;
    char closer = 0;
    for (;; ++p) {
        char c = *p;
        if (c == '\0') {
            // The text ended inside a group: *text is put at the start of the token and no token
            // is returned.
            if (level > 0) {
                *text = p;
                *start = nullptr;
                *length = 0;
                return kUnterminated;
            }
            break;
        }
        if (level == 0) {
            if (inSet(terminators_, c)) {
                break;
            }
            if (inSet(groupOpeners_, c)) {
                opener = c;
                closer = groupClosers_[std::strchr(groupOpeners_, c) - groupOpeners_];
                groupOpener_ = c;
                level = 1;
            }
        } else if (c == opener) {
            ++level;
        } else if (c == closer) {
            --level;
        }
    }
    char* end = p;
    // Trailing blanks are cut from the token only; *text still moves to the terminator behind
    // them.
    while (end > begin && inSet(trim_, end[-1])) {
        --end;
    }
    *start = begin;
    *length = static_cast<size_t>(end - begin);
    *text = p;
    return *p == '\0' ? kAtEnd : kAtTerminator;
}

int CVTokenizer::NextTokenCopy(char** text, char** name, size_t* nameLength, char** value, size_t* valueLength,
                               CVTokenizer& nameTokenizer, CVTokenizer& valueTokenizer) {
    std::string terminators = nameTokenizer.terminators_ ? nameTokenizer.terminators_ : "";
    const char* own = nameTokenizer.terminators_;
    if (valueTokenizer.terminators_) {
        terminators += valueTokenizer.terminators_;
    }
    // The name scan must stop at the value terminators as well, or in "a;b=1" the name would run
    // on to "a;b". The pointer is put back right after the scan because the joined string ends
    // with this function.
    nameTokenizer.terminators_ = terminators.c_str();
    int result = nameTokenizer.NextToken(text, name, nameLength);
    nameTokenizer.terminators_ = own;
    *value = nullptr;
    *valueLength = 0;
    if (result != kAtTerminator) {
        return result;
    }
    // The scan stopped at a value terminator instead of a name terminator, so the name has no
    // value. *text stays on that terminator.
    if (!inSet(own, **text)) {
        return kNameWithoutValue;
    }
    // Steps over the name terminator; the value scan then begins behind it.
    ++*text;
    return valueTokenizer.NextToken(text, value, valueLength);
}

// ---- CVParm ----

bool CVParm::NameEquals(const char* other) const {
    return equalsIgnoreCase(BaseName(), other);
}

bool CVParm::HasPrefix(const char* prefix) {
    size_t n = std::strlen(prefix);
    // Reading name[n] stays within the name, since all n prefix characters have matched by then.
    // The separator is required, so a name that merely begins with the same letters has no prefix.
    if (!startsWithIgnoreCase(name, prefix) || (name[n] != ':' && name[n] != '_')) {
        return false;
    }
    // Counts the separator too: "Mac:UID" with prefix "Mac" gives 4.
    prefixLength = static_cast<uint16_t>(n + 1);
    return true;
}

int CVParm::GetString(const char** out) const {
    *out = value;
    return kCVParmOk;
}

// Writes *out on success alone. The whole value must be used up: with suffixes allowed, "4k" gives
// 4096 and "4kb" is bad.
int CVParm::GetUnsigned(uint32_t* out, bool allowSuffix) const {
    const char* p = value;
    uint64_t number = 0;
    if (!readCNumber(&p, &number)) {
        return kCVParmBad;
    }
    if (allowSuffix && *p) {
        unsigned shift = 0;
        switch (*p) {
            case 'k':
            case 'K':
                shift = 10;
                break;
            case 'm':
            case 'M':
                shift = 20;
                break;
            case 'g':
            case 'G':
                shift = 30;
                break;
            default:
                return kCVParmBad;
        }
        ++p;
        // Shifting is done in 64 bits and capped, then capped again at 32 bits below, so "4g"
        // (4294967296) gives 0xFFFFFFFF.
        number = number > (UINT64_MAX >> shift) ? UINT64_MAX : number << shift;
    }
    if (*p) {
        return kCVParmBad;
    }
    *out = saturate32(number);
    return kCVParmOk;
}

int CVParm::GetBool(bool* out) const {
    static const char* const kTrue[] = {"1", "y", "yes", "t", "true", "on"};
    static const char* const kFalse[] = {"0", "n", "no", "f", "false", "off"};
    for (const char* word : kTrue) {
        if (equalsIgnoreCase(value, word)) {
            *out = true;
            return kCVParmOk;
        }
    }
    for (const char* word : kFalse) {
        if (equalsIgnoreCase(value, word)) {
            *out = false;
            return kCVParmOk;
        }
    }
    return kCVParmBad;
}

// Accepts "5", "5-" and "5-9". The first two give high = 0, which tells the caller that no upper
// end was written; low is not compared with high.
int CVParm::GetRange(uint32_t* low, uint32_t* high) const {
    const char* p = value;
    uint64_t a = 0;
    uint64_t b = 0;
    if (!readCNumber(&p, &a)) {
        return kCVParmBad;
    }
    if (*p == '-') {
        ++p;
        if (*p && !readCNumber(&p, &b)) {
            return kCVParmBad;
        }
    }
    if (*p) {
        return kCVParmBad;
    }
    *low = saturate32(a);
    *high = saturate32(b);
    return kCVParmOk;
}

// Splits "tcpip{port=1}" into the head "tcpip" and the inner text "port=1". Both results point
// into buffers of this entry, so a further successful call on the same entry makes the earlier
// pointers invalid.
int CVParm::GetGroup(const char** head, const char** inner) {
    const char* open = std::strpbrk(value, kGroupOpeners);
    if (!open) {
        return kCVParmNone;
    }
    char opener = *open;
    char closer = opener == '(' ? ')' : '}';
    int level = 0;
    const char* p = open;
    for (; *p; ++p) {
        if (*p == opener) {
            ++level;
        } else if (*p == closer && --level == 0) {
            // The depth falls on a closer of the same kind, and the loop stops at the one matching
            // the first opener; anything after it is ignored.
            break;
        }
    }
    if (*p == '\0') {
        return kCVParmUnbalanced;
    }
    try {
        size_t headLength = static_cast<size_t>(open - value);
        size_t innerLength = static_cast<size_t>(p - open - 1);
        // One extra byte each: the buffers start zero-filled, so the copied parts end with a NUL.
        groupHead_ = CVSecretBuffer(headLength + 1);
        groupInner_ = CVSecretBuffer(innerLength + 1);
        std::memcpy(groupHead_.data(), value, headLength);
        std::memcpy(groupInner_.data(), open + 1, innerLength);
    } catch (const std::bad_alloc&) {
        return kCVParmNoMemory;
    }
    *head = groupHead_.data();
    *inner = groupInner_.data();
    return kCVParmOk;
}

// ---- CVParmList ----

CVParmList::~CVParmList() {
    // Entries go first because those made by parsing point into text_.
    entries_.clear();
    text_.clear();
}

// Mode 1 parses a private copy. Any other mode parses the caller's buffer itself, which is written
// to and must outlive the entries.
int CVParmList::ParseText(char* text, int mode) {
    if (!text) {
        return kCVParmOk;
    }
    if (mode == 1) {
        return ParseCopy(text, std::strlen(text));
    }
    return Parse(text);
}

int CVParmList::ParseCopy(const char* text, size_t length) {
    if (length == 0) {
        return kCVParmOk;
    }
    try {
        CVSecretBuffer copy(length + 1);
        std::memcpy(copy.data(), text, length);
        // The entries will point into text_, so the copy is moved there before parsing. This drops
        // the text held before, and with it whatever entries of an earlier ParseCopy point to; use
        // it on a list that has not been filled this way.
        text_ = std::move(copy);
    } catch (const std::bad_alloc&) {
        return kCVParmNoMemory;
    }
    return Parse(text_.data());
}

// Appends one entry per pair. On failure the entries read so far stay in the list, and for a
// syntax failure errorPosition_ points to the start of the failing entry.
int CVParmList::Parse(char* text) {
    errorPosition_ = nullptr;
    CVTokenizer names(kNameSkip, kTrim, kNameTerminators, "", "", "", "");
    CVTokenizer values(kValueSkip, kTrim, kValueTerminators, kQuotes, kQuotes, kGroupOpeners, kGroupClosers);
    char* p = text;
    for (;;) {
        char* entryStart = p;
        // Skips what the name scan will skip, so that a reported position starts at the entry
        // itself and not at blanks or separators before it.
        while (inSet(kNameSkip, *entryStart)) {
            ++entryStart;
        }
        char* name = nullptr;
        char* value = nullptr;
        size_t nameLength = 0;
        size_t valueLength = 0;
        int result = CVTokenizer::NextTokenCopy(&p, &name, &nameLength, &value, &valueLength, names, values);
        if (result == CVTokenizer::kUnterminated) {
            errorPosition_ = entryStart;
            return kCVParmUnterminated;
        }
        // Just blanks and separators were left, which is a normal end, as after the last ";" in
        // "a=1;".
        if (nameLength == 0 && !value && result == CVTokenizer::kAtEnd) {
            return kCVParmOk;
        }
        // Refuses "=x", which has no name, and "UID", which has no value. "UID=" passes with an
        // empty value, because the value scan then returns a start pointer with length 0.
        if (!value || nameLength == 0 || result == CVTokenizer::kNameWithoutValue) {
            errorPosition_ = entryStart;
            return kCVParmUnbalanced;
        }
        if (result == CVTokenizer::kAtTerminator) {
            ++p;  // the ";"
        }
        // The NULs overwrite what follows each token: the "=", a blank, the closing quote or the
        // ";". They are written after the checks above, so a failing entry is still whole when its
        // text goes into an error.
        name[nameLength] = '\0';
        value[valueLength] = '\0';
        std::unique_ptr<CVParm> entry;
        if (MakeEntry(name, value, false, &entry) != kCVParmOk) {
            return kCVParmNoMemory;
        }
        // Remembered so that ToText can write the value back with the same quotes.
        if (values.quote()) {
            entry->flags |= kCVParmQuoted;
            entry->quote = values.quote();
        }
        try {
            entries_.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            return kCVParmNoMemory;
        }
        // At the end p stands on the text's own terminator, so another round must not be started
        // from a position behind it.
        if (result == CVTokenizer::kAtEnd) {
            return kCVParmOk;
        }
    }
}

int CVParmList::MakeEntry(const char* name, const char* value, bool copy, std::unique_ptr<CVParm>* out) {
    try {
        auto entry = std::make_unique<CVParm>();
        if (copy) {
            size_t nameLength = std::strlen(name);
            size_t valueLength = std::strlen(value);
            // One buffer holds name, NUL, value, NUL: "UID" and "abc" take 3 + 3 + 2 = 8 bytes. It
            // starts zero-filled, so neither NUL has to be written.
            entry->owned_ = CVSecretBuffer(nameLength + valueLength + 2);
            char* buffer = entry->owned_.data();
            std::memcpy(buffer, name, nameLength);
            std::memcpy(buffer + nameLength + 1, value, valueLength);
            entry->name = buffer;
            entry->value = buffer + nameLength + 1;
        } else {
            // Without a copy the entry refers to the caller's characters, which must stay alive as
            // long as the entry.
            entry->name = const_cast<char*>(name);
            entry->value = const_cast<char*>(value);
        }
        // Names starting with "_" do not get the unused flag, so ReportUnused does not call them
        // unknown when nobody reads them.
        if (name[0] != '_') {
            entry->flags = kCVParmUnused;
        }
        *out = std::move(entry);
    } catch (const std::bad_alloc&) {
        return kCVParmNoMemory;
    }
    return kCVParmOk;
}

// Returns the number of entries when the entry is not in the list; callers use that value as "not
// found".
size_t CVParmList::IndexOf(const CVParm* entry) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].get() == entry) {
            return i;
        }
    }
    return entries_.size();
}

void CVParmList::MarkPlatforms(const char* const* prefixes, size_t count, const char* const* exactNames,
                               size_t exactCount) {
    for (auto& entry : entries_) {
        bool exact = false;
        for (size_t i = 0; i < exactCount && !exact; ++i) {
            // The whole name is compared here. This exempts names that contain "_" after a prefix
            // word but are not meant as prefixed.
            exact = equalsIgnoreCase(entry->name, exactNames[i]);
        }
        if (exact) {
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            const char* prefix = prefixes[i];
            bool other = prefix[0] == '!';
            if (entry->HasPrefix(other ? prefix + 1 : prefix)) {
                entry->flags |= other ? kCVParmOtherPlatform : kCVParmThisPlatform;
                // The first prefix that fits decides, so their order in the array matters when
                // several could match.
                break;
            }
        }
    }
}

namespace {
bool matchesAny(const CVParm* entry, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (entry->NameEquals(names[i])) {
            return true;
        }
    }
    return false;
}
}  // namespace

CVParm* CVParmList::FindFirst(const char* const* names, size_t count, unsigned lookupFlags) {
    return FindNext(names, count, nullptr, lookupFlags);
}

CVParm* CVParmList::FindNext(const char* const* names, size_t count, const CVParm* after, unsigned lookupFlags) {
    // An entry that is not in the list gives an index past the end, so the search ends with null.
    // Unlike FindEffective, this returns matches of all platforms in list order.
    size_t i = after ? IndexOf(after) + 1 : 0;
    for (; i < entries_.size(); ++i) {
        CVParm* entry = entries_[i].get();
        if (matchesAny(entry, names, count)) {
            if (lookupFlags & kCVLookupMarkUsed) {
                entry->flags &= static_cast<uint16_t>(~kCVParmUnused);
            }
            return entry;
        }
    }
    return nullptr;
}

// Picks the entry that counts among several of the same name. A later entry beats an earlier one,
// except that an entry flagged for this platform yields only to another such entry. "UID=a;UID=b"
// gives b; with the first one flagged for this platform, a stays.
CVParm* CVParmList::FindEffective(const char* const* names, size_t count, unsigned lookupFlags) {
    CVParm* candidate = nullptr;
    for (auto& owned : entries_) {
        CVParm* entry = owned.get();
        if (!matchesAny(entry, names, count)) {
            continue;
        }
        // Done before the platform test, so entries for other platforms count as used and are not
        // reported as unknown.
        if (lookupFlags & kCVLookupMarkUsed) {
            entry->flags &= static_cast<uint16_t>(~kCVParmUnused);
        }
        if (entry->flags & kCVParmOtherPlatform) {
            continue;
        }
        // The new entry is taken as the loser unless it replaces the candidate, in which case the
        // old candidate loses. For the first match the loser is null and nothing is marked.
        CVParm* loser = entry;
        if (!candidate || !(candidate->flags & kCVParmThisPlatform) || (entry->flags & kCVParmThisPlatform)) {
            loser = candidate;
            candidate = entry;
        }
        if (loser && (lookupFlags & kCVLookupMarkOverridden)) {
            loser->flags |= kCVParmOverridden;
        }
    }
    return candidate;
}

CVParm* CVParmList::FindFlagged(uint16_t mask) {
    return NextFlagged(mask, nullptr);
}

CVParm* CVParmList::NextFlagged(uint16_t mask, const CVParm* after) {
    for (size_t i = after ? IndexOf(after) + 1 : 0; i < entries_.size(); ++i) {
        // One common bit with mask is enough.
        if (entries_[i]->flags & mask) {
            return entries_[i].get();
        }
    }
    return nullptr;
}

void CVParmList::SetFlag(const char* name, uint16_t flag) {
    // The address of the single name serves as an array of one.
    SetFlagAll(&name, 1, flag);
}
void CVParmList::SetFlagAll(const char* const* names, size_t count, uint16_t flag) {
    for (auto& entry : entries_) {
        if (matchesAny(entry.get(), names, count)) {
            entry->flags |= flag;
        }
    }
}
void CVParmList::ClearFlag(const char* name, uint16_t flag) {
    ClearFlagAll(&name, 1, flag);
}
void CVParmList::ClearFlagAll(const char* const* names, size_t count, uint16_t flag) {
    for (auto& entry : entries_) {
        if (matchesAny(entry.get(), names, count)) {
            entry->flags &= static_cast<uint16_t>(~flag);
        }
    }
}

int CVParmList::GetString(const char** out, const char* const* names, size_t count, unsigned lookupFlags) {
    CVParm* entry = FindEffective(names, count, lookupFlags);
    // Without a matching entry *out is left as the caller set it; the getters below behave the
    // same way.
    return entry ? entry->GetString(out) : kCVParmNone;
}

int CVParmList::GetUnsigned(uint32_t* out, const char* const* names, size_t count, bool allowSuffix,
                            unsigned lookupFlags) {
    CVParm* entry = FindEffective(names, count, lookupFlags);
    return entry ? entry->GetUnsigned(out, allowSuffix) : kCVParmNone;
}

int CVParmList::GetBool(bool* out, const char* const* names, size_t count, unsigned lookupFlags) {
    CVParm* entry = FindEffective(names, count, lookupFlags);
    return entry ? entry->GetBool(out) : kCVParmNone;
}

int CVParmList::GetRange(uint32_t* low, uint32_t* high, const char* const* names, size_t count, unsigned lookupFlags) {
    CVParm* entry = FindEffective(names, count, lookupFlags);
    return entry ? entry->GetRange(low, high) : kCVParmNone;
}

int CVParmList::Add(const char* name, const char* value, bool copy) {
    // A null position means the end of the list.
    return InsertBefore(name, value, nullptr, copy);
}

int CVParmList::AddCopy(const CVParm* entry) {
    return InsertCopyBefore(entry, nullptr);
}

int CVParmList::InsertBefore(const char* name, const char* value, const CVParm* before, bool copy) {
    size_t at = before ? IndexOf(before) : entries_.size();
    // Checked before anything is allocated: a position that is not in this list is refused and the
    // list stays unchanged.
    if (before && at == entries_.size()) {
        return kCVParmNone;
    }
    std::unique_ptr<CVParm> entry;
    if (MakeEntry(name, value, copy, &entry) != kCVParmOk) {
        return kCVParmNoMemory;
    }
    try {
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    } catch (const std::bad_alloc&) {
        return kCVParmNoMemory;
    }
    return kCVParmOk;
}

int CVParmList::InsertCopyBefore(const CVParm* entry, const CVParm* before) {
    size_t at = before ? IndexOf(before) : entries_.size();
    if (before && at == entries_.size()) {
        return kCVParmNone;
    }
    std::unique_ptr<CVParm> copy;
    // Copies the characters as well, so the new entry does not depend on the source, which may
    // belong to another list.
    if (MakeEntry(entry->name, entry->value, true, &copy) != kCVParmOk) {
        return kCVParmNoMemory;
    }
    // Replaces the flags that MakeEntry set, so used and platform marks carry over with the quote
    // and the prefix length.
    copy->flags = entry->flags;
    copy->quote = entry->quote;
    copy->prefixLength = entry->prefixLength;
    try {
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
    } catch (const std::bad_alloc&) {
        return kCVParmNoMemory;
    }
    return kCVParmOk;
}

void CVParmList::RemoveName(const char* name) {
    RemoveNames(&name, 1);
}

int CVParmList::RemoveNames(const char* const* names, size_t count) {
    size_t before = entries_.size();
    // Destroys the matching entries, so pointers to them from earlier lookups become invalid, as
    // do pointers to their own buffers.
    std::erase_if(entries_, [&](const std::unique_ptr<CVParm>& e) { return matchesAny(e.get(), names, count); });
    return entries_.size() == before ? kCVParmNone : kCVParmOk;
}

int CVParmList::Remove(const CVParm* entry) {
    size_t at = IndexOf(entry);
    if (at == entries_.size()) {
        return kCVParmNone;
    }
    // The list owns the entry, so the caller's pointer is dead after this.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    return kCVParmOk;
}

size_t CVParmList::ToText(char* buffer, size_t size, char separator) const {
    CVTextBuilder builder;
    builder.Init(buffer, size);
    for (const auto& entry : entries_) {
        builder.AppendText(entry->name);
        builder.AppendChar('=');
        // The recorded quote goes on both sides, so a value containing ";" is read back as one
        // token.
        if (entry->quote) {
            builder.AppendChar(entry->quote);
        }
        builder.AppendText(entry->value);
        if (entry->quote) {
            builder.AppendChar(entry->quote);
        }
        // Written after the last entry too; Parse accepts such a trailing ";".
        builder.AppendChar(separator);
    }
    // The added 1 is for the terminating NUL.
    return builder.total + 1;
}

// Meaningful once all readers have run, since a lookup is what clears the unused flag.
void CVParmList::ReportUnused() const {
    for (const auto& entry : entries_) {
        // Tested first, so an entry that is both overridden and unused gets the warning rather
        // than the error.
        if (entry->flags & kCVParmOverridden) {
            cvSetErrorText(kCVWarnParmIgnored, entry->name);
        } else if (entry->flags & kCVParmUnused) {
            cvSetErrorText(kCVErrUnknownParm, entry->name);
        }
    }
}

// ---- creating lists ----

std::unique_ptr<CVParmList> cvParmListNew() {
    try {
        return std::make_unique<CVParmList>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// The text of a failing entry as it may appear in an error: up to 31 characters, or only its name for an
// entry that holds a secret or nests a parameter list (whose entries may be secrets).
void postSyntaxError(const char* at) {
    char shown[32];
    size_t n = 0;
    while (n < sizeof shown - 1 && at[n] && at[n] != ';') {  // never the entries after the failing one
        shown[n] = at[n];
        ++n;
    }
    shown[n] = '\0';
    // The name ends at the first separator, quote, bracket or blank. It has at most 31 characters,
    // like shown, so it fits name with its NUL.
    size_t nameEnd = std::strcspn(shown, "=#;'\"({ \t\r\n");
    char name[32];
    std::memcpy(name, shown, nameEnd);
    name[nameEnd] = '\0';
    // "PWD=abc" is posted as "PWD". A "{" among the shown characters has the same effect, whatever
    // the name is.
    if (cvParmNameIsSecret(name) || std::strchr(shown, '{') != nullptr) {
        size_t plain = 0;
        // Cuts the name at the first character other than a letter, digit, "_" or ":".
        while (plain < nameEnd &&
               (std::isalnum(static_cast<unsigned char>(name[plain])) || name[plain] == '_' || name[plain] == ':')) {
            ++plain;
        }
        name[plain] = '\0';
        cvSetErrorText(kCVErrParmSyntax, name);
    } else {
        cvSetErrorText(kCVErrParmSyntax, shown);
    }
    // Both arrays may hold parts of a secret, so they are zeroed before the stack space is given
    // up.
    cvWipe(shown, sizeof shown);
    cvWipe(name, sizeof name);
}

}  // namespace

std::unique_ptr<CVParmList> cvParseParmString(const char* text, int length) {
    auto list = cvParmListNew();
    if (!list) {
        cvSetError(kCVErrOutOfMemory);
        return nullptr;
    }
    if (!text) {
        return list;
    }
    // A negative length means that text is NUL-terminated. Null text was answered above with an
    // empty list, which is a success.
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    int result = list->ParseCopy(text, n);
    if (result == kCVParmOk) {
        return list;
    }
    if (result == kCVParmNoMemory) {
        cvSetError(kCVErrOutOfMemory);
    } else {
        // The position points into the list's own copy of the text, so the error must be posted
        // while list still exists. Entries parsed before the failure are dropped with it.
        postSyntaxError(list->ErrorPosition() ? list->ErrorPosition() : "");
    }
    return nullptr;
}

std::unique_ptr<CVParmList> cvParseParmCString(const char* text) {
    return cvParseParmString(text, -1);
}
