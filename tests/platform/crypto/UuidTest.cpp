#include <gtest/gtest.h>

#include <set>

#include "platform/crypto/Uuid.h"

namespace platform::crypto {
namespace {

TEST(Uuid, RandomVersion4TextForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const auto text = randomUuidString();
        ASSERT_TRUE(text.has_value());
        ASSERT_EQ(text->size(), 36u);
        EXPECT_EQ((*text)[14], '4') << *text;
        EXPECT_NE(std::string("89ab").find((*text)[19]), std::string::npos) << *text;
        for (size_t p : {8u, 13u, 18u, 23u}) {
            EXPECT_EQ((*text)[p], '-');
        }
        EXPECT_EQ(text->find_first_not_of("0123456789abcdef-"), std::string::npos) << *text;
        const auto parsed = uuidFromString(*text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(uuidToString(*parsed), *text);
        seen.insert(*text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, ParsesPlainBracedAndUpperCaseAndRejectsTheRest) {
    const Uuid expected = {0x0a, 0x1b, 0x2c, 0x3d, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(uuidFromString("{0A1B2C3D-0000-0000-0000-000000000000}"), expected);
    EXPECT_EQ(uuidFromString("0a1b2c3d-0000-0000-0000-000000000000"), expected);
    EXPECT_EQ(uuidToString(expected), "0a1b2c3d-0000-0000-0000-000000000000");
    const Uuid ordered = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(uuidToString(ordered), "00112233-4455-6677-8899-aabbccddeeff");

    for (const char* bad : {"", "0a1b2c3d-0000-0000-0000-00000000000g", "0a1b2c3d00000-0000-0000-000000000000",
                            "0a1b2c3d-0000-0000-0000-0000000000000", "{0a1b2c3d-0000-0000-0000-000000000000",
                            "(0a1b2c3d-0000-0000-0000-000000000000)", "0a1b2c3d-0000-0000-0000+000000000000",
                            " 0a1b2c3d-0000-0000-0000-00000000000"}) {
        EXPECT_FALSE(uuidFromString(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace platform::crypto
