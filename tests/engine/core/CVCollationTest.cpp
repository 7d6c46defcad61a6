/*
 * Checks the built-in collations: their lookup by name, their weight, case and code point tables,
 * and the comparisons and sort keys built on them. A collation is bound together with a flag for
 * UTF-8 text, and the binding then decides whether texts are walked by bytes or by characters. The
 * helpers below hide that choice, so a test can run the same texts through both. The rule behind
 * the random tests is that comparing two texts gives the same order as comparing their key bytes
 * with memcmp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/core/CVCollation.h"

namespace {

// The pointer is good only while the string lives. Callers pass the size along with it, so no
// terminating zero is relied on.
const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The name must be a known one, since the lookup gives nullptr for others. The utf8 argument is a
// request: the binding's own flag can come out false, as it does for UTF8BIN.
CVCollationBinding bind(const char* name, bool utf8) {
    CVCollationBinding binding;
    cvCollationBind(&binding, cvCollationByName(name), utf8);
    return binding;
}

// Chooses by the binding's flag rather than by what the caller asked for, so a collation that
// compares by bytes takes the byte path even when bound for UTF-8. Only the sign of the result has
// a meaning.
int compare(const CVCollationBinding& b, const std::string& x, const std::string& y, bool caseSensitive) {
    return b.utf8 ? cvCollationCompareUtf8(&b, bytes(x), x.size(), bytes(y), y.size(), caseSensitive)
                  : cvCollationCompareBytes(&b, bytes(x), x.size(), bytes(y), y.size(), caseSensitive);
}

// Returns exactly length bytes: a longer key is cut and a shorter one is filled up with the
// blank's weight. Length 0 gives an empty vector.
std::vector<uint8_t> key(const CVCollationBinding& b, const std::string& x, size_t length, bool caseSensitive) {
    std::vector<uint8_t> out(length);
    if (b.utf8) {
        cvCollationKeyUtf8(&b, bytes(x), x.size(), out.data(), length, caseSensitive);
    } else {
        cvCollationKeyBytes(&b, bytes(x), x.size(), out.data(), length, caseSensitive);
    }
    return out;
}

// Reduces a result to -1, 0 or 1, so that values of different size from compare and memcmp can be
// checked for equality.
int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(CVCollationTest, AllBuiltinsAreFoundByNameIgnoringCase) {
    for (size_t i = 0; i < kCVBuiltinCollationCount; ++i) {
        const CVCollation* c = cvBuiltinCollation(i);
        EXPECT_EQ(cvCollationByName(c->name), c);
        EXPECT_EQ(c->zero, 0u);
        // Sorted code-point list with a consistent index.
        for (int k = 1; k < 128; ++k) {
            EXPECT_LE(c->codePoints[k - 1], c->codePoints[k]) << c->name;
        }
        // A round trip for the upper half: the byte gives a position in the sorted code point
        // list, and the byte stored at that position must be the same one. Two bytes can therefore
        // not share a position.
        for (int b = 0x80; b < 256; ++b) {
            EXPECT_EQ(c->codePointBytes[c->byteIndex[b - 0x80]], b) << c->name;
        }
    }
    // Here the case differs from the stored name, while the loop above looks names up as they are
    // spelled.
    EXPECT_STREQ(cvCollationByName("utf8bin")->name, "UTF8BIN");
    // A prefix of an existing name is not a match.
    EXPECT_EQ(cvCollationByName("1252LATIN"), nullptr);
    EXPECT_EQ(cvCollationByName("nonesuch"), nullptr);
    EXPECT_EQ(cvCollationByName("1252LATIN1")->charset, 1252u);
    // The charset number need not be the digits the name starts with.
    EXPECT_EQ(cvCollationByName("950ZHO_HK")->charset, 47u);
}

// Without case, a letter, its capital and their accented forms share one weight: a, A, à and À are
// all 130. With case, the capital forms weigh one more, 131, which puts them right after the small
// ones and still before e at 138.
TEST(CVCollationTest, Latin1TellingWeights) {
    const CVCollation* c = cvCollationByName("1252LATIN1");
    struct Row {
        uint8_t byte;
        int noCase, withCase;
    } rows[] = {
        {' ', 37, 37},   {'_', 38, 38},    {'0', 117, 117},  {'9', 129, 129},  {'a', 130, 130},
        {'A', 130, 131}, {0xE0, 130, 130}, {0xC0, 130, 131}, {'e', 138, 138},  {0xE9, 138, 138},
        {'z', 180, 180}, {'Z', 180, 181},  {0xF1, 156, 156}, {0xD1, 156, 157}, {0xDF, 166, 166},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(c->weightNoCase[r.byte], r.noCase) << std::hex << int(r.byte);
        EXPECT_EQ(c->weightCase[r.byte], r.withCase) << std::hex << int(r.byte);
    }
    EXPECT_EQ(c->lower[static_cast<unsigned char>('A')], 'a');
    EXPECT_EQ(c->upper[0xE9], 0xC9);
    EXPECT_EQ(c->upper[0xFF], 0x9F);  // ÿ -> Ÿ
    EXPECT_EQ(c->charClass[static_cast<unsigned char>('\t')], kCVClassBlank);
    EXPECT_EQ(c->charClass[static_cast<unsigned char>('7')], kCVClassDigit);
    // Tested as a bit, unlike the two equalities above, so other class bits may be set along with
    // it.
    EXPECT_TRUE(c->charClass[0xE9] & kCVClassLetter);
    // The way back from code point to byte, for a character whose code point, U+20AC, is far from
    // its byte value.
    EXPECT_EQ(cvCollationByteOf(c, 0x20AC), 0x80);  // the euro sign
}

TEST(CVCollationTest, Latin1CompareRules) {
    CVCollationBinding b = bind("1252LATIN1", false);
    EXPECT_EQ(compare(b, "abc", "ABC  ", false), 0);
    // The literal is split because a hex escape takes in all hex digits that follow; written as
    // one, b and c would become part of the escape.
    EXPECT_EQ(compare(b, "abc",
                      "\xC0"
                      "bc",
                      false),
              0);
    // With case, a weighs 130 and A 131, so the small letter comes first.
    EXPECT_LT(compare(b, "abc", "Abc", true), 0);
    EXPECT_EQ(compare(b, "abc   ", "abc", true), 0);  // trailing blanks never decide
    // The shorter text is compared as if blanks followed it, and the blank's weight, 37, is below
    // that of c. The same rule makes an empty text equal to one of blanks.
    EXPECT_LT(compare(b, "ab", "abc", false), 0);
    // The underscore weighs 38, between the blank and the digits, which start at 117.
    EXPECT_LT(compare(b, "a_b", "a0b", false), 0);
    EXPECT_EQ(compare(b, "", "   ", true), 0);
}

TEST(CVCollationTest, TailoredAndBinaryCollations) {
    CVCollationBinding spa = bind("1252SPA", false);
    EXPECT_LT(compare(spa, "nz",
                      "\xF1"
                      "a",
                      false),
              0);  // ñ is a letter of its own after n
    CVCollationBinding latin = bind("1252LATIN1", false);
    // Here ñ has the weight of n when case is ignored, so the pair is equal; under 1252SPA the ñ
    // alone would already decide.
    EXPECT_EQ(compare(latin, "na",
                      "\xF1"
                      "a",
                      false),
              0);
    CVCollationBinding turkish = bind("1254TRK", false);
    const CVCollation* trk = turkish.collation;
    EXPECT_EQ(trk->upper[static_cast<unsigned char>('i')], 0xDD);  // i -> İ
    EXPECT_EQ(trk->lower[static_cast<unsigned char>('I')], 0xFD);  // I -> ı
    // Dotless ı (0xFD) sorts before dotted i, as two letters and not as one letter in two cases.
    EXPECT_LT(compare(turkish, "\xFD", "i", false), 0);
    const CVCollation* bin = cvCollationByName("ISO_BINENG");
    // With case, a binary collation's weight is the byte itself. Without case, capitals take the
    // weight of their small letters, É (0xC9) included.
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(bin->weightCase[x], x);
    }
    EXPECT_EQ(bin->weightNoCase[static_cast<unsigned char>('A')], 'a');
    EXPECT_EQ(bin->weightNoCase[0xC9], 0xE9);
    const CVCollation* u = cvCollationByName("UTF8BIN");
    EXPECT_EQ(u->weightNoCase[static_cast<unsigned char>('Q')], 'q');
    // UTF8BIN folds only ASCII here: in UTF-8 text 0xC9 is a lead byte and not É, so it keeps its
    // own weight.
    EXPECT_EQ(u->weightNoCase[0xC9], 0xC9);
    // The count follows from the UTF-8 lead byte: 0xC3 starts two bytes, 0xE2 three and 0xF0 four.
    // 0xA9 is itself a trail byte and leads nothing.
    EXPECT_EQ(u->TrailBytes(0xC3), 1u);
    EXPECT_EQ(u->TrailBytes(0xE2), 2u);
    EXPECT_EQ(u->TrailBytes(0xF0), 3u);
    EXPECT_EQ(u->TrailBytes(0xA9), 0u);
    CVCollationBinding latin1 = bind("1252LATIN1", true);
    // The arguments are code points, not bytes of UTF-8. Those the code page holds take its
    // weights, so à equals A without case and precedes it with case.
    EXPECT_EQ(cvCollationCompareChars(&latin1, 0xE0, 'A', false), 0);
    EXPECT_LT(cvCollationCompareChars(&latin1, 0xE0, 'A', true), 0);
    // U+0416 is not in code page 1252 and weighs its code point plus 256, here 1302, far above the
    // 180 of z.
    EXPECT_GT(cvCollationCompareChars(&latin1, 0x0416, 'z', true), 0);
    CVCollationBinding utf8bin = bind("UTF8BIN", true);
    EXPECT_FALSE(utf8bin.utf8);  // compared by bytes
}

TEST(CVCollationTest, MultibyteTrailBytes) {
    const CVCollation* jpn = cvCollationByName("932JPN");
    EXPECT_EQ(jpn->TrailBytes(0x82), 1u);
    EXPECT_EQ(jpn->TrailBytes(0xE0), 1u);
    EXPECT_EQ(jpn->TrailBytes('A'), 0u);
    EXPECT_EQ(jpn->TrailBytes(0xB1), 0u);  // half-width katakana are single bytes
    // byteIndex covers only the upper half, hence the offset of 0x80. Byte 0xB1 stands for the
    // single character U+FF71.
    EXPECT_EQ(jpn->codePoints[jpn->byteIndex[0xB1 - 0x80]], 0xFF71);
    CVCollationBinding b = bind("932JPN", false);
    // Same lead byte: the trail bytes decide, by byte value.
    EXPECT_LT(compare(b, "\x82\xA0", "\x82\xA2", false), 0);
    EXPECT_GT(compare(b, "\x82\xA2z", "\x82\xA0z", false), 0);
    // Different lead bytes: the leads decide.
    EXPECT_LT(compare(b, "\x82\xFC", "\x83\x40", false), 0);
    for (const char* name : {"936ZHO", "949KOR", "950ZHO_TW", "EUC_JAPAN", "EUC_KOREA", "EUC_CHINA", "EUC_TAIWAN"}) {
        const CVCollation* c = cvCollationByName(name);
        EXPECT_EQ(c->TrailBytes(0xB0), 1u) << name;
        EXPECT_EQ(c->TrailBytes('a'), 0u) << name;
    }
    // No ASCII byte leads a multibyte character in any of them (a text comparison relies on it where the bytes
    // before a difference are all ASCII).
    for (size_t i = 0; i < kCVBuiltinCollationCount; ++i) {
        const CVCollation* c = cvBuiltinCollation(i);
        for (int x = 0; x < 0x80; ++x)
            EXPECT_EQ(c->TrailBytes(static_cast<uint8_t>(x)), 0u) << c->name << " byte " << x;
    }
    // Every lead byte has a weight of its own, so leads never compare equal by accident.
    std::vector<int> leadWeights;
    // Collects the weights of the lead bytes only. After sorting, equal weights would be
    // neighbours, so a search for equal neighbours that reaches the end proves them all distinct.
    for (int x = 0x80; x < 256; ++x) {
        if (jpn->TrailBytes(static_cast<uint8_t>(x)))
            leadWeights.push_back(jpn->weightCase[x]);
    }
    std::sort(leadWeights.begin(), leadWeights.end());
    EXPECT_EQ(std::adjacent_find(leadWeights.begin(), leadWeights.end()), leadWeights.end());
}

TEST(CVCollationTest, Utf8DatabaseThroughTheCodePage) {
    CVCollationBinding b = bind("1252LATIN1", true);
    ASSERT_TRUE(b.utf8);
    // The two bytes decode to U+00E9, which the code page holds as byte 0xE9, and that byte has
    // the weight of e, 138.
    EXPECT_EQ(compare(b, "\xC3\xA9", "e", false), 0);         // é equals e case-insensitively
    EXPECT_LT(compare(b, "\xC3\xBF", "\xD0\x96", false), 0);  // Ж is outside 1252: after ÿ
    EXPECT_GT(compare(b, "\xD0\x96", "zzz", true), 0);
    // U+012C lies outside 1252: weight 0x12C + 256 = 556, key FE 01 2C.
    EXPECT_EQ(key(b, "\xC4\xAC", 3, true), (std::vector<uint8_t>{0xFE, 0x01, 0x2C}));
}

// Small weights take one byte. From 256 on, the examples store the weight less 256 behind a
// marker: 300 gives FE and 44 (00 2C), 65791 gives FE FF FF, and 65792 no longer fits two bytes
// and gives FF and 01 00 00. The first byte never falls as the weight grows, so memcmp on keys
// keeps the order of the weights.
TEST(CVCollationTest, Utf8KeyEncodingOfWeights) {
    struct Case {
        uint32_t weight;
        std::vector<uint8_t> encoded;
    } cases[] = {{300, {0xFE, 0x00, 0x2C}},
                 {252, {0xFC}},
                 {253, {0xFD, 0xFD}},
                 {65791, {0xFE, 0xFF, 0xFF}},
                 {65792, {0xFF, 0x01, 0x00, 0x00}}};
    for (const Case& c : cases) {
        uint8_t out[4];
        size_t n = cvCollationEncodeUtf8Weight(c.weight, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.encoded) << c.weight;
    }
    const CVCollation* c = cvCollationByName("1252LATIN1");
    EXPECT_EQ(cvCollationCodePointWeight(c, 0x0410, true), 0x0410u + 256);
    CVCollationBinding b = bind("1252LATIN1", true);
    // U+0100 (Ā) lies outside code page 1252: weight 0x100 + 256 = 512 -> FE 01 00.
    EXPECT_EQ(key(b, "\xC4\x80", 3, true), (std::vector<uint8_t>{0xFE, 0x01, 0x00}));
    // An empty text is filled with the blank's weight.
    EXPECT_EQ(key(b, "", 2, true), (std::vector<uint8_t>{37, 37}));
}

TEST(CVCollationTest, CompareAlwaysAgreesWithTheSortKey) {
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    // The entries from "\xC3" on are lone bytes that are not valid UTF-8, so compare and key must
    // also agree on broken text. The 17 in the index expressions below is the length of this list
    // and must change with it.
    const char* alphabet[] = {"a",
                              "A",
                              "\xC3\xA0",
                              "e",
                              "\xC3\xA9",
                              " ",
                              "_",
                              "0",
                              "9",
                              "z",
                              "\xC4\x80",
                              "\xE2\x82\xAC",
                              "\xF0\x9F\x98\x80",
                              "\xC3",
                              "\x82",
                              "\xA0",
                              "\xFF"};
    for (size_t ci = 0; ci < kCVBuiltinCollationCount; ++ci) {
        const CVCollation* c = cvBuiltinCollation(ci);
        for (bool utf8 : {false, true}) {
            CVCollationBinding b;
            cvCollationBind(&b, c, utf8);
            for (int round = 0; round < 300; ++round) {
                std::string x, y;
                int lx = random() % 6, ly = random() % 6;
                for (int i = 0; i < lx; ++i)
                    x += alphabet[random() % 17];
                for (int i = 0; i < ly; ++i)
                    y += alphabet[random() % 17];
                // Independent random texts are seldom equal, so a quarter of the pairs is made
                // equal up to trailing blanks.
                if (random() % 4 == 0)
                    y = x + "  ";
                // Keys that share their first digits, a shared run that ends inside a character.
                if (random() % 3 == 0) {
                    std::string shared;
                    // Up to 19 pieces, mostly "0" and "9" (entries 7 and 8), with about one in
                    // eight drawn from the whole list. Both texts get the same run in front, so
                    // pairs made equal above stay equal.
                    for (int i = 0, n = random() % 20; i < n; ++i)
                        shared += random() % 8 == 0 ? alphabet[random() % 17] : alphabet[7 + random() % 2];
                    x = shared + x;
                    y = shared + y;
                }
                bool cs = random() % 2;
                // A character takes at most four key bytes, so both keys hold their whole text and
                // some filling after it. Texts of 3 and 5 bytes get keys of 40. A shorter length
                // could cut off the deciding difference.
                size_t length = 4 * (x.size() + y.size()) + 8;
                int byCompare = sign(compare(b, x, y, cs));
                int byKey = sign(std::memcmp(key(b, x, length, cs).data(), key(b, y, length, cs).data(), length));
                ASSERT_EQ(byCompare, byKey) << c->name << " utf8=" << utf8 << " cs=" << cs;
                // Swapping the texts must turn the sign round, and equal texts must stay equal.
                ASSERT_EQ(sign(compare(b, y, x, cs)), -byCompare);
                // A key cut short (an index prefix) is the first bytes of the whole key, also where the cut
                // falls inside a character's weight or before the text ends.
                const std::vector<uint8_t> whole = key(b, x, length, cs);
                // Runs from 0 to two past the text's size in bytes, which stays below length, so
                // the range taken from the whole key is within it.
                const size_t cut = random() % (x.size() + 3);
                ASSERT_EQ(key(b, x, cut, cs), std::vector<uint8_t>(whole.begin(), whole.begin() + cut))
                    << c->name << " utf8=" << utf8 << " cut=" << cut;
            }
        }
    }
}

// ASCII texts of every length from 0 to 19 (the word-wise walk's short, whole and longer steps), pairs that
// first differ at each position, in case only (which the walk passes over) or in weight, with blanks after
// them: the compare's order is the sort key's.
TEST(CVCollationTest, AsciiTextsOfEveryLengthAgreeWithTheSortKey) {
    std::mt19937 random(20261230);
    const char alphabet[] = "aAbBzZ09 _~";
    for (size_t ci = 0; ci < kCVBuiltinCollationCount; ++ci) {
        const CVCollation* c = cvBuiltinCollation(ci);
        CVCollationBinding b;
        cvCollationBind(&b, c, true);
        for (size_t length = 0; length < 20; ++length) {
            for (int round = 0; round < 40; ++round) {
                std::string x;
                for (size_t i = 0; i < length; ++i)
                    x += alphabet[random() % (sizeof alphabet - 1)];
                std::string y = x;
                // An empty text has no position to change, and a remainder by zero would be
                // undefined.
                if (length != 0) {
                    // A change at one position, and sometimes another one after it.
                    const size_t at = random() % length;
                    // The drawn character may be the one already there, so some pairs stay equal.
                    y[at] = alphabet[random() % (sizeof alphabet - 1)];
                    // length - at is at least 1, so the second position lies between at and the
                    // last character.
                    if (random() % 3 == 0)
                        y[at + (random() % (length - at))] = alphabet[random() % (sizeof alphabet - 1)];
                }
                if (random() % 4 == 0)
                    y += random() % 2 ? "  " : "a";
                // Can shorten y below x, or take back one of the characters just added.
                if (random() % 5 == 0 && !y.empty())
                    y.pop_back();
                for (bool cs : {false, true}) {
                    const size_t keyLength = 4 * (x.size() + y.size()) + 8;
                    const int byKey =
                        sign(std::memcmp(key(b, x, keyLength, cs).data(), key(b, y, keyLength, cs).data(), keyLength));
                    ASSERT_EQ(sign(compare(b, x, y, cs)), byKey)
                        << c->name << " cs=" << cs << " '" << x << "' '" << y << "'";
                    ASSERT_EQ(sign(compare(b, y, x, cs)), -byKey) << c->name << " cs=" << cs;
                }
            }
        }
    }
    // Case only, in the first and the last byte of a word and past it; a non-ASCII character after an ASCII run.
    CVCollationBinding latin = bind("1252LATIN1", true);
    // Eight letters that all differ in case, then a ninth letter alone: the fold has to hold
    // inside a whole word and in the rest after it.
    EXPECT_EQ(compare(latin, "abcdefgh", "ABCDEFGH", false), 0);
    EXPECT_EQ(compare(latin, "abcdefghi", "abcdefghI", false), 0);
    EXPECT_NE(compare(latin, "abcdefghi", "abcdefghI", true), 0);
    EXPECT_EQ(compare(latin, "202410", "202410 ", false), 0);
    EXPECT_LT(compare(latin, "202401", "202410", false), 0);
    // The last 0 is set against the blank that stands for the missing character, and 117 is above
    // 37.
    EXPECT_GT(compare(latin, "202410", "20241", false), 0);
    // é takes two bytes against one for E, so the texts are 10 and 9 bytes long and the characters
    // after it no longer stand at equal offsets.
    EXPECT_EQ(compare(latin, "caf\xC3\xA9 real", "CAFE REAL", false), 0);
}

}  // namespace
