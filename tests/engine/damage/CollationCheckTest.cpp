// The check of files keyed on text, as the packages' databases are: the key prefixes of their indexes are
// built with the collation the file was created with, so the check must rebuild them with the same one. A
// sound file passes under every collation and a file whose key text was changed under its index fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/damage/DamageKit.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

constexpr int32_t kPrefixMismatch = -1185;
constexpr int kKeyedRows = 300;  // several leaves of each index

struct CollationCase {
    const char* name;
    const char* creation;
};

const CollationCase kCollations[] = {
    {"utf8bin", "page_size=4096;collation=UTF8BIN"},
    {"utf8bin_respect", "page_size=4096;collation=UTF8BIN;case=respect"},
    {"latin1_default", "page_size=4096"},
    {"latin1_binary", "page_size=4096;collation=ISO_BINENG"},
    {"japanese", "page_size=4096;collation=932JPN"},
};

// The key of row i: a fixed-width text that never compares equal to another row's in any collation.
std::string packageKey(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "PDV%05d", i);
    return buffer;
}

class CollationCheckTest : public ::testing::TestWithParam<CollationCase> {
  protected:
    void SetUp() override {
        static int counter = 0;
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("damage-coll-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SqlKitOpen o;
        o.creation = GetParam().creation;
        SqlKit kit(dir_.string(), o);
        ASSERT_TRUE(kit.ok()) << kit.errorText();
        // A package table: a text key, a text column with its own index, accented values.
        ASSERT_EQ(kit.exec("CREATE TABLE pdv (id VARCHAR(36) PRIMARY KEY, nombre VARCHAR(60) NOT NULL, "
                           "visitas INTEGER)"),
                  0)
            << kit.errorText();
        ASSERT_EQ(kit.exec("CREATE INDEX pdv_nombre ON pdv (nombre)"), 0) << kit.errorText();
        for (int i = 1; i <= kKeyedRows; ++i) {
            const std::string name = (i % 2 ? "Bodega Ávila Ñandú " : "bar cañada ") + std::to_string(i);
            ASSERT_EQ(
                kit.exec("INSERT INTO pdv VALUES ('" + packageKey(i) + "', '" + name + "', " + std::to_string(i) + ")"),
                0)
                << kit.errorText();
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file() const { return (dir_ / "kit.db").string(); }

    std::filesystem::path dir_;
};

TEST_P(CollationCheckTest, ASoundFileIsSound) {
    std::string text;
    EXPECT_EQ(damageCheck(file(), "", &text), 0) << text;
    SqlKitOpen o;
    o.existing = true;
    SqlKit kit(dir_.string(), o);
    ASSERT_TRUE(kit.ok()) << kit.errorText();
    EXPECT_EQ(kit.query("SELECT COUNT(*) FROM pdv WHERE id >= 'PDV00001'"), SqlKit::Rows{{std::to_string(kKeyedRows)}});
}

TEST_P(CollationCheckTest, AKeyChangedUnderItsIndexIsFound) {
    // The row's key text changes from PDV00150 to ZDV00150; its index entries still hold the old prefix.
    const std::string victim = packageKey(kKeyedRows / 2);
    int changed = 0;
    ASSERT_TRUE(damageRecords(file(), "", [&](uint32_t, uint8_t* data, uint16_t length) {
        const void* hit = length >= victim.size() ? memmem(data, length, victim.data(), victim.size()) : nullptr;
        if (!hit) {
            return false;
        }
        *static_cast<uint8_t*>(const_cast<void*>(hit)) = 'Z';
        ++changed;
        return true;
    }));
    ASSERT_EQ(changed, 1);
    std::string text;
    EXPECT_EQ(damageCheck(file(), "", &text), kPrefixMismatch) << text;
}

INSTANTIATE_TEST_SUITE_P(Collations, CollationCheckTest, ::testing::ValuesIn(kCollations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
