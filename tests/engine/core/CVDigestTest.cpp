/*
 * Compares the CRC, SHA-256, MD5, Base64 and number routines with fixed expected results, and the
 * CRC also with a slow bitwise computation kept here. The table-driven tests call the routine once
 * per row and compare both the returned count or code and the bytes written. Those tests need no
 * engine state, except the text-to-integer one: it runs inside a request because the conversion
 * reports failures through ctx_ and cvCurrent(), and both must be reset between rows. Output
 * buffers are larger than the size passed in, or prefilled, where a write past the limit has to
 * show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/CVBase64.h"
#include "engine/core/CVDigest.h"
#include "engine/core/CVNumbers.h"
#include "engine/core/CVParmList.h"

namespace {

// Two digits per byte plus the terminator must fit in text, so n may be at most 64 (129
// characters). The digests here use 16 and 32. The returned string is built up to the terminator
// that cvHexEncode writes.
std::string hex(const uint8_t* bytes, size_t n) {
    char text[130];
    cvHexEncode(text, bytes, n);
    return text;
}

// cvCrc32 works on the raw running value: the caller supplies the all-ones start and inverts the
// final result. That is what lets a value from one call be passed straight into the next; a
// complement inside the routine would break the chaining.
TEST(CVDigestTest, Crc32CheckValueWithCallerInitAndComplement) {
    const char* text = "123456789";
    EXPECT_EQ(~cvCrc32(0xFFFFFFFFu, text, 9), 0xCBF43926u);
    // Running value: two halves give the same result as one call.
    uint32_t crc = cvCrc32(0xFFFFFFFFu, text, 4);
    EXPECT_EQ(~cvCrc32(crc, text + 4, 5), 0xCBF43926u);
    // With no input the running value comes back unchanged, so an empty piece in a chained
    // computation does no harm.
    EXPECT_EQ(cvCrc32(0x12345678u, text, 0), 0x12345678u);
}

// A bit at a time, from the polynomial's definition.
uint32_t crc32Bitwise(uint32_t crc, const uint8_t* p, size_t n) {
    // Low bit first: each byte is folded into the low end, then eight shifts follow, and the
    // polynomial is applied whenever a 1 falls out.
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    // No final complement here, so the value can be compared directly with what cvCrc32 returns
    // for the same start.
    return crc;
}

TEST(CVDigestTest, Crc32OfLongerInputsAtEveryAlignment) {
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(~cvCrc32(0xFFFFFFFFu, fox, std::strlen(fox)), 0x414FA339u);
    // The longest length, 4111, at the largest offset, 7, ends at 4118, which stays inside the
    // 4119 bytes.
    std::vector<uint8_t> bytes(4111 + 8);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // i * 131 alone repeats every 256 bytes. The shifted term breaks that: byte 0 is 0 while
        // byte 256 is 2, so reading the wrong 256-byte stretch changes the checksum.
        bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    }
    // Eight consecutive offsets cover every position relative to an 8-byte boundary, wherever the
    // vector's storage happens to start.
    for (size_t offset = 0; offset < 8; ++offset) {
        // The lengths fall just below, at and just above multiples of 8 and 16 up to a little past
        // 4096, so both whole blocks and leftover bytes are exercised, as is the empty range.
        for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{17},
                              size_t{63}, size_t{64}, size_t{79}, size_t{80}, size_t{127}, size_t{1000},
                              size_t{4092}, size_t{4096}, size_t{4111}}) {
            EXPECT_EQ(cvCrc32(0xFFFFFFFFu, bytes.data() + offset, length),
                      crc32Bitwise(0xFFFFFFFFu, bytes.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
    }
}

// The 56-byte message leaves no room in its 64-byte block for the padding byte and the 8-byte
// length, so finishing needs a second block. The empty message goes from init to final without any
// update.
TEST(CVDigestTest, Sha256StandardVectors) {
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        CVSha256Context context;
        ASSERT_TRUE(cvSha256Init(&context));
        // The message is fed in pieces of 4096 bytes. The million-byte case takes 244 full pieces
        // and a last one of 576, which std::min cuts to what remains.
        for (size_t at = 0; at < c.message.size(); at += 4096) {
            cvSha256Update(&context, c.message.data() + at, std::min<size_t>(4096, c.message.size() - at));
        }
        uint8_t out[32];
        cvSha256Final(&context, out);
        EXPECT_EQ(hex(out, 32), c.digest);
    }
}

// Each message goes in with a single update. The 80-digit one is longer than a 64-byte block, so
// the routine itself must carry the remaining 16 bytes over to the final step. The empty message
// makes an update of length 0.
TEST(CVDigestTest, Md5StandardVectors) {
    struct Case {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        CVMd5Context context;
        ASSERT_TRUE(cvMd5Init(&context));
        cvMd5Update(&context, c.message, std::strlen(c.message));
        uint8_t out[16];
        cvMd5Final(&context, out);
        EXPECT_EQ(hex(out, 16), c.digest);
    }
}

TEST(CVBase64Test, EncodeWithLines) {
    const uint8_t six[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    char out[64];
    // A line length of 4 puts CR LF after each four characters, the last line included: 4 + 2 + 4
    // + 2 = 12. The returned count, not a terminator, delimits the text.
    EXPECT_EQ(cvBase64Encode(out, six, 6, 4), 12);
    EXPECT_EQ(std::string(out, 12), "Zm9v\r\nYmFy\r\n");
    // Lines of 6 characters would cut through a four-character group, and the call returns -1.
    EXPECT_EQ(cvBase64Encode(out, six, 6, 6), -1);
    struct Case {
        const char* data;
        const char* text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
    for (const Case& c : cases) {
        // Line length 0 means no line breaks at all, so only the padding rules show: one leftover
        // byte gives two "=" and two leftover bytes give one.
        long n = cvBase64Encode(out, reinterpret_cast<const uint8_t*>(c.data), std::strlen(c.data), 0);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.text);
    }
}

// Line breaks between groups are skipped, and the result is the number of bytes decoded or -1. In
// "Zm8=Zm9v" the padded group gives 2 bytes and the next one 3, hence 5.
TEST(CVBase64Test, DecodeRules) {
    struct Case {
        const char* text;
        long result;
        const char* bytes;
    } cases[] = {
        {"Zm9v\r\nYmFy", 6, "foobar"},
        {"Zm8=Zm9v", 5, "fofoo"},  // a padded group does not end the input
        {"Zg==", 1, "f"},
        {"", 0, ""},
        {"Zm9", -1, nullptr},   // incomplete group
        {"Z===", -1, nullptr},  // "=" in the second place
        {"Zm=v", -1, nullptr},  // third-place "=" not followed by "="
        {"Zm9*", -1, nullptr},
        {"Zm9\xC3", -1, nullptr},
    };
    for (const Case& c : cases) {
        uint8_t out[16];
        long n = cvBase64Decode(out, c.text, std::strlen(c.text));
        EXPECT_EQ(n, c.result) << c.text;
        // The n >= 0 guard keeps an unexpected -1 from being cast to a huge size_t length for the
        // string.
        if (c.bytes && n >= 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.bytes);
        }
    }
}

// The size argument limits the characters written. Plain notation is used when it fits: 2.5e-7
// needs 9 characters, so size 30 gives ".00000025" but size 8 falls back to "2.5E-7". Fraction
// digits are rounded away to fit, which can carry, as 99999.99 in 6 becomes "100000". When no form
// fits, as for 999.99 in 3, the result is empty.
TEST(CVNumbersTest, DoubleToTextExamples) {
    struct Case {
        double value;
        size_t size;
        const char* text;
    } cases[] = {
        {0.5, 30, ".5"},
        {-0.05, 30, "-.05"},
        {1.0, 30, "1"},
        {100.0, 30, "100"},
        {2.5e-7, 30, ".00000025"},
        {2.5e-7, 8, "2.5E-7"},
        {1e20, 30, "100000000000000000000"},
        {1e20, 10, "1.E20"},
        {1234567.0, 5, "1.2E6"},
        {99999.99, 6, "100000"},
        {1.0 / 3.0, 8, ".3333333"},
        {0.0, 5, "0"},
        {-0.0, 5, "0"},
        {999.99, 3, ""},
        {-1.5, 30, "-1.5"},
    };
    for (const Case& c : cases) {
        char out[64];
        // The fill makes a stray write visible: out[c.size] must still be '#', which also shows
        // that no terminator is added after a text that uses the full size.
        std::memset(out, '#', sizeof out);
        size_t n = cvDoubleToText(c.value, out, c.size);
        EXPECT_EQ(std::string(out, n), c.text) << c.value << " size " << c.size;
        EXPECT_LE(n, c.size);
        EXPECT_EQ(out[c.size], '#');  // never beyond size
    }
    char out[4];
    // Infinity has no text form and gives 0 characters. So does -2.0 in one character, because the
    // sign and the digit need two.
    EXPECT_EQ(cvDoubleToText(INFINITY, out, 4), 0u);
    EXPECT_EQ(cvDoubleToText(-2.0, out, 1), 0u);
    EXPECT_EQ(cvDoubleToText(2.0, out, 0), 0u);
}

// The digits and exponents are written without the system's formatting; these texts are what that
// formatting gave, for the magnitudes, carries, subnormals and roundings where a digit could slip.
TEST(CVNumbersTest, DoubleToTextEdgeValues) {
    // Rows with a small size sit on the limits. 1e20 needs exactly 21 characters, so 21 gives
    // plain digits and 20 gives "1.E20". 0.0625 in 4 becomes ".063", rounded rather than cut, and
    // 123456789.125 in 9 loses its whole fraction.
    struct Case {
        double value;
        size_t size;
        const char* text;
    } cases[] = {
        {0.1, 32, ".1"},
        {-0.0, 32, "0"},
        {0.015, 32, ".015"},
        {2.675, 32, "2.675"},
        {1.005, 32, "1.00499999999999985"},
        {0.1 + 0.2, 32, ".30000000000000006"},
        {2.0 / 3.0, 32, ".666666666666666627"},
        {123456789.125, 32, "123456789.125"},
        {99999999.995, 32, "99999999.9950000048"},
        {999999999.9999999, 32, "999999999.999999881"},
        {4503599627370496.5, 32, "4503599627370496.99"},
        {9007199254740993.0, 32, "9007199254740993.98"},
        {99999999999999999.0, 32, "100000000000000000"},
        {12345678901234567890.0, 32, "12345678901234567200"},
        {1e22, 32, "10000000000000000000000"},
        {9.999999999999999e22, 32, "99999999999999964200000"},
        {1.7976931348623157e308, 32, "1.79769313486231625E308"},
        {-1.7976931348623157e308, 32, "-1.79769313486231625E308"},
        {1e-9, 32, ".000000001"},
        {1e-20, 32, ".00000000000000000001"},
        {-1e-20, 32, "-.00000000000000000001"},
        {1e-300, 32, "1.0000000000000003E-300"},
        {5e-324, 32, "4.94065645841246724E-324"},
        {0.994999999999, 32, ".994999999999000072"},
        {19.99, 32, "19.989999999999997"},
        {-49.995, 32, "-49.995"},
        {1e17, 32, "100000000000000000"},
        {1e-300, 12, "1.E-300"},
        {1.7976931348623157e308, 9, "1.798E308"},
        {-5e-324, 8, ""},
        {123456789.125, 9, "123456789"},
        {0.0625, 4, ".063"},
        {-2.5e-7, 7, "-2.5E-7"},
        {1e20, 21, "100000000000000000000"},
        {1e20, 20, "1.E20"},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, '#', sizeof out);
        size_t n = cvDoubleToText(c.value, out, c.size);
        EXPECT_EQ(std::string(out, n), c.text) << c.value << " size " << c.size;
        EXPECT_EQ(out[c.size], '#');
    }
}

TEST(CVNumbersTest, FormatIsBounded) {
    char buffer[4];
    // The result is the length the full text would have, 10, even though only three characters and
    // the terminator fit. A caller detects truncation by a result not below the buffer size.
    EXPECT_EQ(cvFormat(buffer, "0123456789", sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "012");
    char two[8];
    cvFormat(two, "ab", sizeof two);
    // The append result counts the text already there: 2 + 8 = 10, while the buffer keeps seven
    // characters and the terminator.
    EXPECT_EQ(cvFormatAppend(two, "cdefghij", sizeof two), 10u);
    EXPECT_STREQ(two, "abcdefg");
    CVFormatBuffer b;
    b.Init(buffer, sizeof buffer);
    b.AppendText("xy");
    b.AppendPrintf("%d", 12345);
    b.AppendChar('!');
    // length keeps counting after the buffer is full: 2 + 5 + 1 = 8, although only "xy1" was
    // stored.
    EXPECT_EQ(b.length, 8u);
    EXPECT_STREQ(buffer, "xy1");
}

TEST(CVNumbersTest, SixtyFourBitHelpers) {
    EXPECT_EQ(cvCompareInt64(-1, 1), -1);
    // Read as signed, ~0 would be -1 and compare below 1; the unsigned helper must rank it
    // highest.
    EXPECT_EQ(cvCompareUint64(~0ull, 1), 1);
    uint64_t q = 0, r = 0;
    cvDivModUint64(~0ull, 10, &q, &r);
    EXPECT_EQ(q, 1844674407370955161ull);
    EXPECT_EQ(r, 5u);
    std::atomic<uint32_t> word{3};
    uint32_t expected = 4;
    EXPECT_FALSE(cvCompareAndSwap(&word, &expected, 9));
    // A failed swap stores the value it found in expected, so the second call succeeds without
    // reloading it.
    EXPECT_EQ(expected, 3u);
    EXPECT_TRUE(cvCompareAndSwap(&word, &expected, 9));
    EXPECT_EQ(word.load(), 9u);
}

using CVTextToIntegerTest = EngineRequestTest;

// Blanks and tabs are dropped even between digits, and empty text counts as 0 without an error.
// Negative results are stored sign-extended in the 64-bit value. The code depends on the type:
// 2147483648 as an integer gives -158, while a value too large for unsigned bigint gives -157, the
// same as malformed text.
TEST_F(CVTextToIntegerTest, TextRuleAndRanges) {
    struct Case {
        const char* text;
        int type;
        int result;
        uint64_t value;
        int32_t code;
    } cases[] = {
        {" 1 2 3 ", kCVTypeInteger, 0, 123, 0},
        {"-2147483648", kCVTypeInteger, 0, static_cast<uint64_t>(-2147483648ll), 0},
        {"2147483648", kCVTypeInteger, 1, 0, -158},
        {"+\t42", kCVTypeUnsignedInt, 0, 42, 0},
        {"-1", kCVTypeUnsignedInt, 1, 0, -157},
        {"--1", kCVTypeBigint, 1, 0, -157},
        {"18446744073709551615", kCVTypeUnsignedBigint, 0, ~0ull, 0},
        {"18446744073709551616", kCVTypeUnsignedBigint, 1, 0, -157},
        {"12a", kCVTypeBigint, 1, 0, -157},
        {"", kCVTypeInteger, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A posted error is kept over later ones, so without both resets a failing row would hide
        // the code of the next failing row.
        ctx_.ClearError();
        cvCurrent().errorPosted = 0;
        // The start value 77 shows that the conversion writes 0 on failure instead of leaving the
        // caller's variable alone.
        uint64_t value = 77;
        EXPECT_EQ(cvTextToInteger(c.text, std::strlen(c.text), &value, c.type), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(ctx_.sqlcode, c.code) << c.text;
    }
    ctx_.ClearError();
    cvCurrent().errorPosted = 0;
    uint64_t value = 0;
    EXPECT_NE(0, cvTextToInteger("x", 1, &value, kCVTypeUnsignedInt));
    EXPECT_EQ(errorText(), "-157 (ERROR) %1:x %2:unsigned int");
}

}  // namespace
