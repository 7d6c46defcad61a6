/*
 * Checks the byte-array helpers: hexadecimal text in both directions, equality of optional arrays,
 * and conversion from a list of boxed numbers. Absent and empty arrays count as different values
 * throughout, and some helpers refuse one of them by throwing.
 */
#include "objectlayer/util/ZYRBinaryUtil.h"

#include <gtest/gtest.h>

#include "objectlayer/util/ZYRArrayList.h"
#include "platform/core/Exception.h"

namespace objectlayer {
namespace {

using Binary = std::vector<uint8_t>;

TEST(ZYRBinaryUtilTest, Base16BothWays) {
    EXPECT_EQ(ZYRBinaryUtil::toStringBase16(Binary{0x0a, 0xff}), u"0aff");
    EXPECT_EQ(ZYRBinaryUtil::toStringBase16(Binary{}), u"");
    EXPECT_EQ(ZYRBinaryUtil::toStringBase16(std::optional<Binary>()), std::nullopt);

    struct Case {
        std::u16string in;
        Binary out;
    };
    // Text is read two characters at a time and each pair is parsed up to its first character that
    // is not a digit. "0z" therefore gives 0, "z0" also gives 0 because parsing stops at once, and
    // "f?" gives 0x0f, not 0xf0. Bad digits do not raise an error.
    const Case cases[] = {
        {u"0AfF", {0x0a, 0xff}},
        {u"0aff1", {0x0a, 0xff}},  // an odd last character is ignored
        {u"", {}},
        {u"0z", {0x00}},  // only the leading hexadecimal digits count
        {u"z0", {0x00}},
        {u"f?", {0x0f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZYRBinaryUtil::fromStringBase16(c.in), c.out);
    EXPECT_EQ(ZYRBinaryUtil::getNullableBinary_s(std::nullopt), std::nullopt);
}

TEST(ZYRBinaryUtilTest, EqualityTreatsAbsentAsItsOwnValue) {
    const std::optional<Binary> none;
    const std::optional<Binary> empty = Binary{};
    EXPECT_TRUE(ZYRBinaryUtil::equal(none, none));
    EXPECT_FALSE(ZYRBinaryUtil::notEqual(none, none));
    EXPECT_TRUE(ZYRBinaryUtil::notEqual(none, empty));
    // Absent differs from empty whichever side it stands on.
    EXPECT_FALSE(ZYRBinaryUtil::equal(empty, none));
    EXPECT_TRUE(ZYRBinaryUtil::equal(Binary{1, 2}, Binary{1, 2}));
    EXPECT_FALSE(ZYRBinaryUtil::equal(Binary{1, 2}, Binary{1, 3}));
}

TEST(ZYRBinaryUtilTest, GetBinaryOfAbsentThrowsNullArgument) {
    try {
        ZYRBinaryUtil::getBinary(std::nullopt);
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), u"NullArgumentException");
        EXPECT_EQ(e.reason(), u"");
    }
    // Here an empty array is refused, unlike in toStringBase16, which returns an empty text for
    // it.
    EXPECT_THROW(ZYRBinaryUtil::toStringBase64(Binary{}), platform::Exception);
}

TEST(ZYRBinaryUtilTest, FromBytesKeepsTheLow8Bits) {
    ZYRArrayList list;
    list.addObject(platform::box(-1));
    list.addObject(platform::box(127));
    list.addObject(platform::box(300));
    list.addObject(nullptr);
    // -1 becomes 255, 300 becomes 300 - 256 = 44, and an absent item counts as 0.
    EXPECT_EQ(ZYRBinaryUtil::fromBytes(list), (Binary{255, 127, 44, 0}));
}

}  // namespace
}  // namespace objectlayer
