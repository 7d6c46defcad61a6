// Build-time generator of the engine's built-in collation tables.
//
// Each collation is described by rules (its code page, whether it sorts by byte value, tailored letters,
// accent sensitivity, Turkish case maps); the byte-to-character mapping, the case maps and the character
// classes come from ICU's converters and character properties. The weight layout shared by every
// non-binary collation: NUL 0; control and unassigned bytes from 1; the blank 37; "_" 38; other symbols from
// 39; digits (with their superscript forms after each digit) from 117; then one weight per letter group
// (two when the group has both cases: lower-case w, upper-case w + 1) with accents folded onto the base
// letter; then multibyte lead bytes. When that does not fit in 256 weights the gaps are closed.
//
// Usage: engine_collation_gen <output.cpp>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Spec {
    const char* name;
    uint32_t charset;
    const char* converter;  // null for UTF8BIN
    bool multibyte;
    bool binary;           // weights are the byte values
    bool accentSensitive;  // accented letters have weights of their own
    bool turkish;          // dotted and dotless i in the case maps
    // Letters with their own group placed after the group of an ASCII letter: pairs of (letter, anchor).
    std::vector<std::pair<char32_t, char>> tailored;
};

const std::vector<Spec>& specs() {
    static const std::vector<Spec> list = {
        {"1250LATIN2", 1250, "windows-1250", false, false, false, false, {}},
        {"1250POL",
         1250,
         "windows-1250",
         false,
         false,
         false,
         false,
         {{U'ą', 'a'},
          {U'ć', 'c'},
          {U'ę', 'e'},
          {U'ł', 'l'},
          {U'ń', 'n'},
          {U'ó', 'o'},
          {U'ś', 's'},
          {U'ź', 'z'},
          {U'ż', 'z'}}},
        {"1251CYR", 1251, "windows-1251", false, false, false, false, {}},
        {"1252LATIN1", 1252, "windows-1252", false, false, false, false, {}},
        {"1252LT1ACC", 1252, "windows-1252", false, false, true, false, {}},
        {"1252NOR", 1252, "windows-1252", false, false, false, false, {{U'æ', 'z'}, {U'ø', 'z'}, {U'å', 'z'}}},
        {"1252SPA", 1252, "windows-1252", false, false, false, false, {{U'ñ', 'n'}}},
        {"1252SWEFIN", 1252, "windows-1252", false, false, false, false, {{U'å', 'z'}, {U'ä', 'z'}, {U'ö', 'z'}}},
        {"1253ELL", 1253, "windows-1253", false, false, false, false, {}},
        {"1254TRK",
         1254,
         "windows-1254",
         false,
         false,
         false,
         true,
         {{U'ç', 'c'}, {U'ğ', 'g'}, {U'ı', 'h'}, {U'ö', 'o'}, {U'ş', 's'}, {U'ü', 'u'}}},
        {"1254TRKALT",
         1254,
         "windows-1254",
         false,
         false,
         false,
         false,
         {{U'ç', 'c'}, {U'ğ', 'g'}, {U'ö', 'o'}, {U'ş', 's'}, {U'ü', 'u'}}},
        {"1255HEB", 1255, "windows-1255", false, false, false, false, {}},
        {"1256ARA", 1256, "windows-1256", false, false, false, false, {}},
        {"1257LIT", 1257, "windows-1257", false, false, false, false, {{U'č', 'c'}, {U'š', 's'}, {U'ž', 'z'}}},
        {"874THAIBIN", 33, "windows-874", false, true, false, false, {}},
        {"932JPN", 932, "windows-932", true, false, false, false, {}},
        {"936ZHO", 936, "windows-936", true, false, false, false, {}},
        {"949KOR", 949, "windows-949", true, false, false, false, {}},
        {"950ZHO_HK", 47, "windows-950", true, false, false, false, {}},
        {"950ZHO_TW", 34, "windows-950", true, false, false, false, {}},
        {"EUC_CHINA", 10, "EUC-CN", true, false, false, false, {}},
        {"EUC_JAPAN", 7, "EUC-JP", true, false, false, false, {}},
        {"EUC_KOREA", 36, "EUC-KR", true, false, false, false, {}},
        {"EUC_TAIWAN", 9, "EUC-TW", true, false, false, false, {}},
        {"ISO1LATIN1", 1, "ISO-8859-1", false, false, false, false, {}},
        {"ISO9LATIN1", 21, "ISO-8859-15", false, false, false, false, {}},
        {"ISO_1", 1, "ISO-8859-1", false, false, false, false, {}},
        {"ISO_BINENG", 1, "ISO-8859-1", false, true, false, false, {}},
        {"UTF8BIN", 0xFFFFFFFCu, nullptr, true, true, false, false, {}},
    };
    return list;
}

enum class Kind { Nul, Control, Space, Underscore, Symbol, Digit, Letter, Lead };

struct ByteInfo {
    Kind kind = Kind::Control;
    char32_t codePoint = 0;  // real code point or the placeholder (the byte value)
    bool real = false;
    unsigned trail = 0;
};

struct Table {
    uint8_t weightCase[256];
    uint8_t weightNoCase[256];
    uint8_t lower[256];
    uint8_t upper[256];
    uint8_t charClass[256];
    uint16_t codePoints[128];
    uint8_t codePointBytes[128];
    uint8_t byteIndex[128];
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "engine_collation_gen: %s\n", what.c_str());
    std::exit(1);
}

// Decodes every single byte with the converter.
std::vector<ByteInfo> readCodePage(const Spec& spec) {
    std::vector<ByteInfo> bytes(256);
    if (!spec.converter) {  // UTF-8: ASCII is real, the rest are lead or continuation bytes
        for (unsigned b = 0; b < 256; ++b) {
            bytes[b].codePoint = b;
            bytes[b].real = b < 0x80;
            if (b >= 0xC0 && b <= 0xF7) {
                bytes[b].kind = Kind::Lead;
                bytes[b].trail = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            }
        }
        return bytes;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(spec.converter, &status);
    if (U_FAILURE(status)) {
        fail(std::string("no converter ") + spec.converter);
    }
    for (unsigned b = 0; b < 256; ++b) {
        ucnv_reset(converter);
        status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        char input = static_cast<char>(b);
        UChar output[4];
        status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, output, 4, &input, 1, &status);
        bytes[b].codePoint = b;
        if (status == U_TRUNCATED_CHAR_FOUND) {
            bytes[b].kind = Kind::Lead;
            bytes[b].trail = 1;
        } else if (U_SUCCESS(status) && n == 1 && output[0] != 0xFFFD && (b == 0x1A || output[0] != 0x1A)) {
            bytes[b].codePoint = output[0];
            bytes[b].real = true;
        }
    }
    ucnv_close(converter);
    return bytes;
}

bool isDigitLike(char32_t c, int* value) {
    int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    if (type != U_NT_DECIMAL && type != U_NT_DIGIT) {
        return false;
    }
    double v = u_getNumericValue(static_cast<UChar32>(c));
    if (v < 0 || v > 9 || v != static_cast<int>(v)) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

bool isLetter(char32_t c) {
    int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER ||
           type == U_OTHER_LETTER;
}

// The letter a letter sorts with: its lower case, without accents unless accent-sensitive.
char32_t baseLetter(char32_t c, bool accentSensitive) {
    char32_t lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    if (accentSensitive) {
        return lower;
    }
    static const std::map<char32_t, char32_t> kFold = {
        {U'ß', U's'}, {U'ø', U'o'}, {U'ł', U'l'}, {U'đ', U'd'}, {U'ð', U'd'}, {U'æ', U'a'},
        {U'œ', U'o'}, {U'þ', U't'}, {U'ı', U'i'}, {U'ƒ', U'f'}, {U'ς', U'σ'},
    };
    auto fold = kFold.find(lower);
    if (fold != kFold.end()) {
        return fold->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) {
        fail("no NFKD data");
    }
    icu::UnicodeString decomposed;
    if (nfkd->getDecomposition(static_cast<UChar32>(lower), decomposed) && decomposed.length() > 0) {
        char32_t first = static_cast<char32_t>(decomposed.char32At(0));
        if (isLetter(first)) {
            return static_cast<char32_t>(u_tolower(static_cast<UChar32>(first)));
        }
    }
    return lower;
}

std::vector<ByteInfo> classify(const Spec& spec) {
    std::vector<ByteInfo> bytes = readCodePage(spec);
    for (unsigned b = 0; b < 256; ++b) {
        ByteInfo& info = bytes[b];
        if (info.kind == Kind::Lead) {
            continue;
        }
        char32_t c = info.codePoint;
        int digit;
        if (b == 0) {
            info.kind = Kind::Nul;
        } else if (!info.real || u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR) {
            info.kind = Kind::Control;
        } else if (c == U' ') {
            info.kind = Kind::Space;
        } else if (c == U'_') {
            info.kind = Kind::Underscore;
        } else if (isDigitLike(c, &digit)) {
            info.kind = Kind::Digit;
        } else if (isLetter(c)) {
            info.kind = Kind::Letter;
        } else {
            info.kind = Kind::Symbol;
        }
    }
    return bytes;
}

void buildWeights(const Spec& spec, const std::vector<ByteInfo>& bytes, Table& t) {
    if (spec.binary) {
        for (unsigned b = 0; b < 256; ++b) {
            t.weightCase[b] = static_cast<uint8_t>(b);
        }
        for (unsigned b = 0; b < 256; ++b) {
            t.weightNoCase[b] = t.lower[b];
        }
        return;
    }
    // Letter groups in sort order: a-z with the tailored letters after their anchors, then the others.
    std::vector<char32_t> groups;
    std::map<char32_t, bool> cased;
    std::map<unsigned, char32_t> groupOf;  // byte -> group key
    for (unsigned b = 0; b < 256; ++b) {
        if (bytes[b].kind != Kind::Letter) {
            continue;
        }
        char32_t c = bytes[b].codePoint;
        char32_t lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
        if (spec.turkish && (c == U'I' || c == U'ı')) {
            lower = U'ı';
        } else if (spec.turkish && (c == U'İ' || c == U'i')) {
            lower = U'i';
        }
        char32_t key = baseLetter(lower, spec.accentSensitive);
        for (const auto& [letter, anchor] : spec.tailored) {
            if (letter == lower) {
                key = letter;
            }
        }
        groupOf[b] = key;
        if (u_isupper(static_cast<UChar32>(c))) {
            cased[key] = true;
        }
    }
    std::vector<char32_t> keys;
    for (const auto& [b, key] : groupOf) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    auto isTailored = [&](char32_t key) {
        return std::any_of(spec.tailored.begin(), spec.tailored.end(), [&](const auto& p) { return p.first == key; });
    };
    // Accent-sensitive: an accented letter follows its base letter.
    auto anchorOf = [&](char32_t key) -> char32_t {
        for (const auto& [letter, anchor] : spec.tailored) {
            if (letter == key)
                return static_cast<char32_t>(anchor);
        }
        return spec.accentSensitive ? baseLetter(key, false) : key;
    };
    std::vector<char32_t> plain;
    for (char32_t key : keys) {
        if (!isTailored(key) && anchorOf(key) == key) {
            plain.push_back(key);
        }
    }
    std::sort(plain.begin(), plain.end(), [](char32_t a, char32_t b) {
        bool asciiA = a < 0x80, asciiB = b < 0x80;
        return asciiA != asciiB ? asciiA : a < b;
    });
    for (char32_t key : plain) {
        groups.push_back(key);
        std::vector<char32_t> followers;
        for (const auto& [letter, anchor] : spec.tailored) {
            if (static_cast<char32_t>(anchor) == key && std::count(keys.begin(), keys.end(), letter)) {
                followers.push_back(letter);
            }
        }
        if (spec.accentSensitive) {
            std::vector<char32_t> accented;
            for (char32_t other : keys) {
                if (other != key && anchorOf(other) == key)
                    accented.push_back(other);
            }
            std::sort(accented.begin(), accented.end());
            followers.insert(followers.end(), accented.begin(), accented.end());
        }
        groups.insert(groups.end(), followers.begin(), followers.end());
    }
    // Tailored letters whose anchor is not in the code page, and accented letters without their base.
    for (char32_t key : keys) {
        if (std::find(groups.begin(), groups.end(), key) == groups.end()) {
            groups.push_back(key);
        }
    }

    // Digits: by value, the plain digit first.
    std::vector<unsigned> digits;
    std::vector<unsigned> controls, symbols, leads;
    for (unsigned b = 0; b < 256; ++b) {
        switch (bytes[b].kind) {
            case Kind::Digit:
                digits.push_back(b);
                break;
            case Kind::Control:
                controls.push_back(b);
                break;
            case Kind::Symbol:
                symbols.push_back(b);
                break;
            case Kind::Lead:
                leads.push_back(b);
                break;
            default:
                break;
        }
    }
    std::sort(digits.begin(), digits.end(), [&](unsigned a, unsigned b) {
        int va, vb;
        isDigitLike(bytes[a].codePoint, &va);
        isDigitLike(bytes[b].codePoint, &vb);
        if (va != vb)
            return va < vb;
        return bytes[a].codePoint < bytes[b].codePoint;
    });
    std::sort(symbols.begin(), symbols.end(),
              [&](unsigned a, unsigned b) { return bytes[a].codePoint < bytes[b].codePoint; });
    size_t letterWeights = 0;
    for (char32_t g : groups) {
        letterWeights += cased[g] ? 2 : 1;
    }

    // Anchored layout when it fits, else closed gaps, else controls share one weight.
    const size_t tail = digits.size() + letterWeights + leads.size();
    bool anchored = symbols.size() <= 78 && 117 + tail <= 256;
    unsigned controlRoom = anchored ? 36 : static_cast<unsigned>(controls.size());
    if (!anchored && 1 + controls.size() + 2 + symbols.size() + tail > 256) {
        controlRoom = 1;
    }
    unsigned w = 1;
    for (unsigned b : controls) {
        t.weightCase[b] = static_cast<uint8_t>(std::min(w, controlRoom));
        ++w;
    }
    w = anchored ? 37 : std::min<unsigned>(static_cast<unsigned>(controls.size()), controlRoom) + 1;
    for (unsigned b = 0; b < 256; ++b) {
        if (bytes[b].kind == Kind::Space)
            t.weightCase[b] = static_cast<uint8_t>(w);
    }
    ++w;
    for (unsigned b = 0; b < 256; ++b) {
        if (bytes[b].kind == Kind::Underscore)
            t.weightCase[b] = static_cast<uint8_t>(w);
    }
    ++w;
    for (unsigned b : symbols) {
        t.weightCase[b] = static_cast<uint8_t>(anchored ? std::min(w, 116u) : std::min(w, 255u));
        ++w;
    }
    if (anchored) {
        w = 117;
    }
    for (unsigned b : digits) {
        t.weightCase[b] = static_cast<uint8_t>(std::min(w++, 255u));
    }
    std::map<char32_t, unsigned> groupWeight;
    for (char32_t g : groups) {
        groupWeight[g] = w;
        w += cased[g] ? 2 : 1;
    }
    for (unsigned b : leads) {
        t.weightCase[b] = static_cast<uint8_t>(std::min(w++, 255u));
    }
    if (w > 256) {
        std::fprintf(stderr, "engine_collation_gen: %s needs %u weights; the last ones are shared\n", spec.name, w);
    }
    t.weightCase[0] = 0;
    for (unsigned b = 0; b < 256; ++b) {
        t.weightNoCase[b] = t.weightCase[b];
        if (bytes[b].kind != Kind::Letter) {
            continue;
        }
        char32_t key = groupOf[b];
        unsigned base = std::min(groupWeight[key], 255u);
        bool upperCase = u_isupper(static_cast<UChar32>(bytes[b].codePoint)) && cased[key];
        t.weightNoCase[b] = static_cast<uint8_t>(base);
        t.weightCase[b] = static_cast<uint8_t>(std::min(base + (upperCase ? 1 : 0), 255u));
    }
}

Table build(const Spec& spec) {
    Table t{};
    std::vector<ByteInfo> bytes = classify(spec);
    std::map<char32_t, unsigned> byteOf;
    for (unsigned b = 0; b < 256; ++b) {
        if (bytes[b].real && !byteOf.count(bytes[b].codePoint)) {
            byteOf[bytes[b].codePoint] = b;
        }
    }
    auto mapped = [&](unsigned b, UChar32 to) -> uint8_t {
        auto found = byteOf.find(static_cast<char32_t>(to));
        return found != byteOf.end() ? static_cast<uint8_t>(found->second) : static_cast<uint8_t>(b);
    };
    for (unsigned b = 0; b < 256; ++b) {
        const ByteInfo& info = bytes[b];
        t.lower[b] = t.upper[b] = static_cast<uint8_t>(b);
        if (info.real && (spec.converter || b < 0x80)) {
            UChar32 c = static_cast<UChar32>(info.codePoint);
            UChar32 lower = u_tolower(c);
            UChar32 upper = u_toupper(c);
            if (spec.turkish) {
                if (c == U'I')
                    lower = U'ı';
                if (c == U'İ')
                    lower = U'i';
                if (c == U'i')
                    upper = U'İ';
                if (c == U'ı')
                    upper = U'I';
            }
            if (!spec.converter) {  // UTF8BIN: ASCII only
                lower = c >= 'A' && c <= 'Z' ? c + 32 : c;
                upper = c >= 'a' && c <= 'z' ? c - 32 : c;
            }
            t.lower[b] = mapped(b, lower);
            t.upper[b] = mapped(b, upper);
        }
        uint8_t cls = static_cast<uint8_t>(info.trail & 3);
        if (b == 9 || b == 10 || b == 11 || b == 12 || b == 13 || b == 32)
            cls |= 0x80;
        if (b >= '0' && b <= '9')
            cls |= 0x40;
        if (info.kind == Kind::Letter || info.kind == Kind::Lead ||
            (info.real && isLetter(info.codePoint) && (spec.converter || b < 0x80))) {
            cls |= 0x20;
        }
        t.charClass[b] = cls;
    }
    std::vector<std::pair<uint16_t, uint8_t>> upperHalf;
    for (unsigned b = 0x80; b < 256; ++b) {
        char32_t c = bytes[b].codePoint;
        upperHalf.emplace_back(static_cast<uint16_t>(c > 0xFFFF ? b : c), static_cast<uint8_t>(b));
    }
    std::sort(upperHalf.begin(), upperHalf.end());
    for (unsigned i = 0; i < 128; ++i) {
        t.codePoints[i] = upperHalf[i].first;
        t.codePointBytes[i] = upperHalf[i].second;
        t.byteIndex[upperHalf[i].second - 0x80] = static_cast<uint8_t>(i);
    }
    buildWeights(spec, bytes, t);
    return t;
}

template <typename T>
void writeArray(FILE* out, const char* field, const T* values, size_t n) {
    std::fprintf(out, "        /* %s */ {", field);
    for (size_t i = 0; i < n; ++i) {
        std::fprintf(out, "%s%u", i ? (i % 16 ? ", " : ",\n            ") : "", static_cast<unsigned>(values[i]));
    }
    std::fprintf(out, "},\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fail("usage: engine_collation_gen <output.cpp>");
    }
    std::string path = argv[1];
    std::string temporary = path + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        fail("cannot write " + temporary);
    }
    std::fprintf(out, "// Generated by engine_collation_gen. Do not edit.\n");
    std::fprintf(out, "#include \"engine/core/CVCollation.h\"\n\n");
    std::fprintf(out, "extern const CVCollation kCVBuiltinCollations[kCVBuiltinCollationCount];\n");
    std::fprintf(out, "const CVCollation kCVBuiltinCollations[kCVBuiltinCollationCount] = {\n");
    if (specs().size() != 29) {
        fail("expected 29 collations");
    }
    for (const Spec& spec : specs()) {
        Table t = build(spec);
        std::fprintf(out, "    {\n        0,\n");
        writeArray(out, "weightCase", t.weightCase, 256);
        writeArray(out, "weightNoCase", t.weightNoCase, 256);
        writeArray(out, "lower", t.lower, 256);
        writeArray(out, "upper", t.upper, 256);
        writeArray(out, "charClass", t.charClass, 256);
        writeArray(out, "codePoints", t.codePoints, 128);
        writeArray(out, "codePointBytes", t.codePointBytes, 128);
        writeArray(out, "byteIndex", t.byteIndex, 128);
        std::fprintf(out, "        %uu,\n        \"%s\",\n    },\n", spec.charset, spec.name);
    }
    std::fprintf(out, "};\n");
    if (std::fclose(out) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        fail("cannot write " + path);
    }
    u_cleanup();
    return 0;
}
