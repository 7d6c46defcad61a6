// Files whose long-value chains were damaged: a query that reads the value ends with -305 instead of
// looping, and the check follows every chain, so it no longer calls such a file sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/storage/CVLongValue.h"
#include "engine/damage/DamageKit.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

constexpr size_t kValueLength = 3000;  // a chain of many records
const std::string kFirst(kValueLength, 'Q');
const std::string kSecond(kValueLength, 'R');

bool holds(const uint8_t* data, uint16_t length, char c) {
    return length > 64 && std::memchr(data, c, length) != nullptr && data[length / 2] == static_cast<uint8_t>(c);
}
// A record of a chain that another record follows.
bool linked(const uint8_t* data) {
    const uint32_t link = cvGet32(data);
    return link != 0 && link != kCVLongLinkUntrimmed;
}

class DamagedLongValueTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        static int counter = 0;
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("damage-lv-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        {
            SqlKitOpen o;
            o.creation = GetParam();
            SqlKit kit(dir_.string(), o);
            ASSERT_TRUE(kit.ok()) << kit.errorText();
            ASSERT_EQ(kit.exec("CREATE TABLE lv (k INTEGER PRIMARY KEY, doc LONG VARCHAR)"), 0) << kit.errorText();
            ASSERT_EQ(kit.exec("INSERT INTO lv VALUES (1, '" + kFirst + "')"), 0) << kit.errorText();
            ASSERT_EQ(kit.exec("INSERT INTO lv VALUES (2, '" + kSecond + "')"), 0) << kit.errorText();
        }
        std::string text;
        ASSERT_EQ(damageCheck(file(), "", &text), 0) << text;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file() const { return (dir_ / "kit.db").string(); }

    // The value of row 1 is never read back other than whole: an error, or the value as written.
    void expectNoWrongValue() {
        SqlKitOpen o;
        o.existing = true;
        SqlKit kit(dir_.string(), o);
        ASSERT_TRUE(kit.ok()) << kit.errorText();
        const SqlKit::Rows rows = kit.query("SELECT doc FROM lv WHERE k = 1");
        if (kit.lastCode() >= 0 && !rows.empty()) {
            EXPECT_EQ(rows[0][0], kFirst) << "a damaged value was read without an error";
        }
    }

    std::filesystem::path dir_;
};

TEST_P(DamagedLongValueTest, RecordLinkedToItselfIsAnError) {
    bool done = false;
    ASSERT_TRUE(damageRecords(file(), "", [&](uint32_t id, uint8_t* data, uint16_t length) {
        if (done || !holds(data, length, 'Q') || !linked(data))
            return false;
        cvPut32(data, id);
        return done = true;
    }));
    ASSERT_TRUE(done);
    {
        SqlKitOpen o;
        o.existing = true;
        SqlKit kit(dir_.string(), o);
        kit.query("SELECT doc FROM lv WHERE k = 1");
        EXPECT_EQ(kit.lastCode(), kDamageStorageError);
    }
    std::string text;
    EXPECT_EQ(damageCheck(file(), "", &text), kDamageStorageError) << text;
}

TEST_P(DamagedLongValueTest, ChainCutShortFailsTheCheck) {
    bool done = false;
    ASSERT_TRUE(damageRecords(file(), "", [&](uint32_t, uint8_t* data, uint16_t length) {
        if (done || !holds(data, length, 'Q') || !linked(data))
            return false;
        cvPut32(data, 0);
        return done = true;
    }));
    ASSERT_TRUE(done);
    std::string text;
    EXPECT_EQ(damageCheck(file(), "", &text), kDamageStorageError) << text;
    expectNoWrongValue();
}

TEST_P(DamagedLongValueTest, ChainRunningIntoAnotherValueFailsTheCheck) {
    uint32_t other = 0;
    ASSERT_TRUE(damageRecords(file(), "", [&](uint32_t, uint8_t* data, uint16_t length) {
        if (!other && holds(data, length, 'R') && linked(data))
            other = cvGet32(data);  // a record inside the second value's chain
        return false;
    }));
    ASSERT_NE(other, 0u);
    bool done = false;
    ASSERT_TRUE(damageRecords(file(), "", [&](uint32_t, uint8_t* data, uint16_t length) {
        if (done || !holds(data, length, 'Q') || !linked(data))
            return false;
        cvPut32(data, other);
        return done = true;
    }));
    ASSERT_TRUE(done);
    // The lengths may agree (the rest of the other chain is as long as the rest of this one): only that the
    // records belong to two chains tells.
    std::string text;
    EXPECT_EQ(damageCheck(file(), "", &text), kDamageStorageError) << text;
}

INSTANTIATE_TEST_SUITE_P(ChecksumLevels, DamagedLongValueTest, ::testing::Values("checksum_level=0", "checksum_level=2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("level") + info.param[std::strlen(info.param) - 1];
                         });

}  // namespace
