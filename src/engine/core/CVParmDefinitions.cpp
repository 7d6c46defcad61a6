// The connection and creation parameters and the readers by id.
#include <cctype>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVParmList.h"

namespace {

// cvParmDefinition uses the id as an index into this table, so the rows must stand in the order of
// the id values. A row holds the id, the accepted names, their number and the default text; the
// first name is the one shown in errors when the list has no entry.
const CVParmDefinition kDefinitions[kCVParmCount] = {
    {kCVParmDbf, {"DBF", "file_name", "file"}, 3, nullptr},
    {kCVParmDbn, {"DBN"}, 1, nullptr},
    {kCVParmTempDir, {"temp_dir"}, 1, nullptr},
    {kCVParmMirrorFile, {"mirror_file"}, 1, nullptr},
    {kCVParmDbKey, {"DBKEY", "key"}, 2, nullptr},
    {kCVParmCacheSize, {"cache_size"}, 1, nullptr},
    {kCVParmCacheMinSize, {"cache_min_size"}, 1, nullptr},
    {kCVParmCacheMaxSize, {"cache_max_size"}, 1, nullptr},
    {kCVParmDisableRowCache, {"disable_row_cache"}, 1, nullptr},
    {kCVParmReserveSize, {"reserve_size"}, 1, nullptr},
    {kCVParmCommitFlush, {"commit_flush"}, 1, nullptr},
    {kCVParmDlog, {"DLOG"}, 1, nullptr},
    {kCVParmUid, {"UID"}, 1, nullptr},
    {kCVParmPwd, {"PWD"}, 1, nullptr},
    {kCVParmCon, {"CON"}, 1, nullptr},
    {kCVParmDbFlags, {"db_flags"}, 1, nullptr},
    {kCVParmEncryptionLibrary, {"encryption_library"}, 1, nullptr},
    {kCVParmDateFormat, {"date_format"}, 1, "YYYY-MM-DD"},
    {kCVParmDateOrder, {"date_order"}, 1, "YMD"},
    {kCVParmNearestCentury, {"nearest_century"}, 1, "50"},
    {kCVParmPrecision, {"precision"}, 1, "30"},
    {kCVParmScale, {"scale"}, 1, "6"},
    {kCVParmTimeFormat, {"time_format"}, 1, "HH:NN:SS.SSS"},
    {kCVParmTimestampFormat, {"timestamp_format"}, 1, "YYYY-MM-DD HH:NN:SS.SSS"},
    {kCVParmTimestampTzFormat, {"timestamp_with_time_zone_format"}, 1, "YYYY-MM-DD HH:NN:SS.SSS+HH:NN"},
    {kCVParmTimestampIncrement, {"timestamp_increment"}, 1, "1"},
    {kCVParmUtf8Encoding, {"utf8_encoding"}, 1, "1"},
    {kCVParmCase, {"case"}, 1, nullptr},
    {kCVParmPageSize, {"page_size"}, 1, nullptr},
    {kCVParmObfuscate, {"obfuscate"}, 1, nullptr},
    {kCVParmFips, {"fips"}, 1, nullptr},
    {kCVParmMaxHashSize, {"max_hash_size"}, 1, "4"},
    {kCVParmChecksumLevel, {"checksum_level"}, 1, nullptr},
    {kCVParmClusterMode, {"cluster_mode"}, 1, "rbs"},
    {kCVParmCollation, {"collation"}, 1, "1252LATIN1"},
    {kCVParmKdfIterations, {"kdf_iterations"}, 1, "5"},
    {kCVParmExposeRemoteId, {"expose_qz_remote_id"}, 1, nullptr},
    {kCVParmDeployFile, {"deploy_file"}, 1, nullptr},
    {kCVParmStart, {"START", "STARTLINE"}, 2, nullptr},
    {kCVParmLinks, {"LINKS", "COMMLINKS"}, 2, nullptr},
    {kCVParmSyncProfile, {"sync_profile"}, 1, nullptr},
    {kCVParmAutostopLinger, {"engine_autostop_linger_interval"}, 1, nullptr},
};

// Reading a parameter by id counts as using it and marks the entries that lose to another, which
// CVParmList::ReportUnused evaluates later.
constexpr unsigned kIdLookup = kCVLookupMarkUsed | kCVLookupMarkOverridden;

CVParm* effective(CVParmList* list, int id) {
    const CVParmDefinition& d = cvParmDefinition(id);
    // A null list behaves like a list without the entry, so the readers fall back to the default
    // text.
    return list ? list->FindEffective(d.names, d.nameCount, kIdLookup) : nullptr;
}

// A parameter without a default text reads as 0.
uint32_t defaultUnsigned(int id) {
    const char* text = cvParmDefinition(id).defaultText;
    return text ? cvParseDecimal(text) : 0;
}

bool equalsIgnoreCase(const char* a, const char* b) {
    // If b is the shorter text, its terminator differs from the character in a and ends the loop.
    while (*a && std::tolower(static_cast<unsigned char>(*a)) == std::tolower(static_cast<unsigned char>(*b))) {
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

void reportBadEntry(const CVParm* entry, int id) {
    cvSetErrorText(kCVErrBadParmValue, entry ? entry->name : cvParmDefinition(id).names[0]);
}

}  // namespace

const CVParmDefinition& cvParmDefinition(int id) {
    // An id outside the table selects the first row instead of reading past the array.
    return kDefinitions[id >= 0 && id < kCVParmCount ? id : 0];
}

// Returns whether an entry exists, not whether it was good: a malformed value posts an error,
// leaves the default in *out and still gives 1. Suffixes are accepted, so "4k" gives 4096.
int cvParmGetUnsigned(CVParmList* list, int id, uint32_t* out) {
    *out = defaultUnsigned(id);
    CVParm* entry = effective(list, id);
    if (!entry) {
        return 0;
    }
    uint32_t value = 0;
    if (entry->GetUnsigned(&value, true) != kCVParmOk) {
        reportBadEntry(entry, id);
    } else {
        *out = value;
    }
    return 1;
}

// The fallback is true just for the default text "1". It also stands in for a value that is no
// known boolean word, after the error is posted.
bool cvParmGetBool(CVParmList* list, int id) {
    const char* text = cvParmDefinition(id).defaultText;
    bool fallback = text && std::strcmp(text, "1") == 0;
    CVParm* entry = effective(list, id);
    if (!entry) {
        return fallback;
    }
    bool value = false;
    if (entry->GetBool(&value) != kCVParmOk) {
        reportBadEntry(entry, id);
        return fallback;
    }
    return value;
}

// The result may point into the entry and then lasts no longer than the entry does. It is null
// when neither an entry nor a default exists.
const char* cvParmGetString(CVParmList* list, int id) {
    CVParm* entry = effective(list, id);
    return entry ? entry->value : cvParmDefinition(id).defaultText;
}

// A length outside the limits posts an error, yet the value is returned all the same, so the error
// state is the caller's signal. maximum 0 means no upper limit.
const char* cvParmGetStringChecked(CVParmList* list, int id, size_t minimum, size_t maximum) {
    CVParm* entry = effective(list, id);
    if (!entry) {
        return cvParmDefinition(id).defaultText;
    }
    size_t length = std::strlen(entry->value);
    if (length < minimum || (maximum != 0 && length > maximum)) {
        reportBadEntry(entry, id);
    }
    return entry->value;
}

uint32_t cvParmGetUnsignedInRange(CVParmList* list, int id, uint32_t low, uint32_t high) {
    CVParm* entry = effective(list, id);
    if (!entry) {
        return defaultUnsigned(id);
    }
    uint32_t value = 0;
    // Suffixes are refused here. Unreadable text returns 0 and an out-of-range number returns as
    // read, both with an error posted.
    if (entry->GetUnsigned(&value, false) != kCVParmOk || value < low || value > high) {
        reportBadEntry(entry, id);
    }
    return value;
}

// Applies the same test as cvParmGetUnsignedInRange but returns the text as written, so "0x10"
// stays "0x10".
const char* cvParmGetNumericText(CVParmList* list, int id, uint32_t low, uint32_t high) {
    CVParm* entry = effective(list, id);
    if (!entry) {
        return cvParmDefinition(id).defaultText;
    }
    uint32_t value = 0;
    if (entry->GetUnsigned(&value, false) != kCVParmOk || value < low || value > high) {
        reportBadEntry(entry, id);
    }
    return entry->value;
}

// choices is a run of NUL-terminated words closed by an empty one: with "off", "on" and the empty
// word, the value "ON" gives 1. A missing entry and an unknown word both give 0, the latter with
// an error.
int cvParmGetChoice(CVParmList* list, int id, const char* choices) {
    CVParm* entry = effective(list, id);
    if (!entry) {
        return 0;
    }
    int index = 0;
    for (const char* word = choices; *word; word += std::strlen(word) + 1, ++index) {
        if (equalsIgnoreCase(entry->value, word)) {
            return index;
        }
    }
    reportBadEntry(entry, id);
    return 0;
}

uint32_t cvParmGetLetters(CVParmList* list, int id, const char* letters) {
    CVParm* entry = effective(list, id);
    const char* text = entry ? entry->value : cvParmDefinition(id).defaultText;
    uint32_t bits = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        // The bit number is the position in letters, so with "abc" the text "ca" gives 4 | 1 = 5;
        // letters may hold at most 32 characters. Case matters, and the first unknown character
        // ends the reading with the bits found so far.
        const char* at = std::strchr(letters, *p);
        if (!at) {
            reportBadEntry(entry, id);
            return bits;
        }
        bits |= 1u << (at - letters);
    }
    return bits;
}

void cvParmReportBad(CVParmList* list, int id) {
    const CVParmDefinition& d = cvParmDefinition(id);
    // Looks up with no flags, so that reporting leaves the used and overridden marks alone.
    reportBadEntry(list ? list->FindEffective(d.names, d.nameCount, 0) : nullptr, id);
}

void cvParmMarkPlatforms(CVParmList* list) {
    // A leading "!" has entries with that prefix flagged as meant for another platform, the others
    // as meant for this one. FindEffective weighs these flags, so this must run before the
    // readers.
    static const char* const kPrefixes[] = {"!NT", "!CE", "!Palm", "iPhone", "!Mac", "!Desktop", "Device", "ANY"};
    list->MarkPlatforms(kPrefixes, sizeof kPrefixes / sizeof kPrefixes[0], nullptr, 0);
}

// The markers match anywhere in the name and in any case, so "DBKEY" counts because of "key".
bool cvParmNameIsSecret(const char* name) {
    static const char* const kMarkers[] = {"pwd", "password", "passwd", "passphrase", "key", "secret"};
    char lowered[64];
    size_t n = 0;
    for (; name[n] && n < sizeof lowered - 1; ++n) {
        lowered[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
    }
    lowered[n] = '\0';
    for (const char* marker : kMarkers) {
        if (std::strstr(lowered, marker)) {
            return true;
        }
    }
    return false;
}

int cvParmValueIsPlain(const char* text, int length) {
    size_t n = length < 0 ? (text ? std::strlen(text) : 0) : static_cast<size_t>(length);
    // The length test comes first, so text is not read when it is empty. Blanks at the ends would
    // be trimmed, and a leading quote taken as quoting, when the value is parsed again.
    if (n == 0 || text[0] == ' ' || text[0] == '\'' || text[0] == '"' || text[n - 1] == ' ') {
        return 0;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A brace would open or close a parameter list of its own ("Stream=tcpip{...}") when read back.
        if (c < 32 || c == ';' || c == '{' || c == '}') {
            return 0;
        }
    }
    return 1;
}

// Stops at the first character that is not a digit; empty text gives 0, and large numbers wrap at
// 32 bits.
uint32_t cvParseDecimal(const char* text) {
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    }
    return value;
}

void cvHexFormat(char* out, unsigned digits, uint32_t value) {
    static const char kHex[] = "0123456789abcdef";
    for (unsigned i = 0; i < digits; ++i) {
        unsigned shift = 4 * (digits - 1 - i);
        // Beyond eight digits the shift would reach 32, which is undefined for this type, so zeros
        // are written. Four digits of 0x2F give "002f"; out needs digits + 1 characters.
        out[i] = shift < 32 ? kHex[(value >> shift) & 0xF] : '0';
    }
    out[digits] = '\0';
}

// out needs 2 * n + 1 characters; the bytes 0x0A and 0xFF give "0aff".
void cvHexEncode(char* out, const uint8_t* bytes, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 0xF];
    }
    out[2 * n] = '\0';
}
