// Files whose index leaves were damaged: every query and the check end with an error, none loops, and the
// check never calls a file sound whose index disagrees with its rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/damage/DamageKit.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

constexpr int32_t kCheckTableError = -1185;
constexpr int kIndexRows = 1500;  // several leaves of the primary key
constexpr size_t kLeafCount = 16;
constexpr size_t kLeafEntries = 26;

struct FileKind {
    const char* name;
    const char* creation;  // creation parameters
    const char* key;       // DBKEY, or ""
};

const FileKind kKinds[] = {
    {"plain", "checksum_level=0", ""},
    {"checksum2", "checksum_level=2", ""},
    {"aes", "checksum_level=0", "Dam4gedKey"},
};

uint8_t* entryAt(uint8_t* leaf, uint32_t i) {
    return leaf + kLeafEntries + i * (leaf[18] + 3u);
}

class DamagedIndexTest : public ::testing::TestWithParam<FileKind> {
  protected:
    void SetUp() override {
        static int counter = 0;
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("damage-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SqlKit kit(dir_.string(), open(false));
        ASSERT_TRUE(kit.ok()) << kit.errorText();
        ASSERT_EQ(kit.exec("CREATE TABLE kv (k INTEGER PRIMARY KEY, v VARCHAR(20))"), 0) << kit.errorText();
        for (int i = 1; i <= kIndexRows; ++i) {
            ASSERT_EQ(kit.exec("INSERT INTO kv VALUES (" + std::to_string(i) + ", 'v" + std::to_string(i) + "')"), 0)
                << kit.errorText();
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    SqlKitOpen open(bool existing) const {
        SqlKitOpen o;
        o.creation = GetParam().creation;
        if (*GetParam().key) {
            o.connection = std::string(";DBKEY=") + GetParam().key;
        }
        o.existing = existing;
        return o;
    }
    std::string file() const { return (dir_ / "kit.db").string(); }

    void damage(const std::function<void(CVStore*, const std::vector<DamageLeaf>&)>& f) {
        ASSERT_TRUE(damageLeafChain(file(), GetParam().key, [&](CVStore* store, const std::vector<DamageLeaf>& chain) {
            ASSERT_GE(chain.size(), 3u);
            f(store, chain);
        }));
    }

    // Every query over the damaged index ends, with an error, having returned at most maxRows rows; the
    // check finds the damage.
    void expectEveryReaderFails(int32_t checkCode, size_t maxRows = kIndexRows) {
        {
            SqlKit kit(dir_.string(), open(true));
            ASSERT_TRUE(kit.ok()) << kit.errorText();
            for (const char* sql : {"SELECT k FROM kv ORDER BY k", "SELECT k FROM kv ORDER BY k DESC",
                                    "SELECT k FROM kv WHERE k >= 2 ORDER BY k", "SELECT COUNT(*) FROM kv WHERE k > 0"}) {
                const SqlKit::Rows rows = kit.query(sql);
                EXPECT_EQ(kit.lastCode(), kDamageStorageError) << sql << ": " << rows.size() << " rows";
                EXPECT_LE(rows.size(), maxRows) << sql;
            }
        }
        std::string text;
        EXPECT_EQ(damageCheck(file(), GetParam().key, &text), checkCode) << text;
    }

    std::filesystem::path dir_;
};

TEST_P(DamagedIndexTest, SoundFilePassesTheCheck) {
    std::string text;
    EXPECT_EQ(damageCheck(file(), GetParam().key, &text), 0) << text;
    SqlKit kit(dir_.string(), open(true));
    EXPECT_EQ(kit.query("SELECT k FROM kv ORDER BY k").size(), static_cast<size_t>(kIndexRows));
}

TEST_P(DamagedIndexTest, LeafPointingToItselfIsAnError) {
    damage([](CVStore* store, const std::vector<DamageLeaf>& chain) {
        EXPECT_TRUE(damagePage(store, chain[0].page, [&](uint8_t* p) { cvPutUint24(p + kDamageLeafNext, chain[0].page); }));
    });
    expectEveryReaderFails(kDamageStorageError);
}

TEST_P(DamagedIndexTest, EmptyLeafLinkedToItselfBothWaysIsAnError) {
    damage([](CVStore* store, const std::vector<DamageLeaf>& chain) {
        EXPECT_TRUE(damagePage(store, chain[1].page, [&](uint8_t* p) {
            cvPut16(p + kLeafCount, 0);
            cvPutUint24(p + kDamageLeafPrevious, chain[1].page);
            cvPutUint24(p + kDamageLeafNext, chain[1].page);
        }));
    });
    expectEveryReaderFails(kDamageStorageError);
}

// Two leaves linked to each other both ways agree on every link, so only the count of leaves walked can
// tell that the chain comes round again: a scan returns rows until it has entered more leaves than the
// file has pages. The check sees the second round as entries out of order.
TEST_P(DamagedIndexTest, LeavesLinkedInACircleAreAnError) {
    damage([](CVStore* store, const std::vector<DamageLeaf>& chain) {
        EXPECT_TRUE(damagePage(store, chain[0].page, [&](uint8_t* p) { cvPutUint24(p + kDamageLeafPrevious, chain[1].page); }));
        EXPECT_TRUE(damagePage(store, chain[1].page, [&](uint8_t* p) { cvPutUint24(p + kDamageLeafNext, chain[0].page); }));
    });
    expectEveryReaderFails(kCheckTableError, 100 * kIndexRows);
}

TEST_P(DamagedIndexTest, LinkIntoTheMiddleOfTheChainIsAnError) {
    damage([](CVStore* store, const std::vector<DamageLeaf>& chain) {
        EXPECT_TRUE(damagePage(store, chain[2].page, [&](uint8_t* p) { cvPutUint24(p + kDamageLeafNext, chain[1].page); }));
        EXPECT_TRUE(damagePage(store, chain[1].page, [&](uint8_t* p) { cvPutUint24(p + kDamageLeafPrevious, chain[2].page); }));
    });
    std::string text;
    EXPECT_EQ(damageCheck(file(), GetParam().key, &text), kDamageStorageError) << text;
    SqlKit kit(dir_.string(), open(true));
    kit.query("SELECT k FROM kv ORDER BY k");
    EXPECT_EQ(kit.lastCode(), kDamageStorageError);
}

// Entries that no longer match their rows: queries through the index would miss rows or find them twice,
// so the check must not call the file sound.
TEST_P(DamagedIndexTest, EntriesThatDisagreeWithTheirRowsFailTheCheck) {
    struct Case {
        const char* name;
        std::function<void(uint8_t* leaf)> change;
    };
    const Case cases[] = {
        {"row ids swapped",
         [](uint8_t* p) {
             uint8_t a[3], b[3];
             std::memcpy(a, entryAt(p, 3), 3);
             std::memcpy(b, entryAt(p, 4), 3);
             std::memcpy(entryAt(p, 3), b, 3);
             std::memcpy(entryAt(p, 4), a, 3);
         }},
        {"prefix changed", [](uint8_t* p) { entryAt(p, 5)[3 + p[18] - 1] ^= 0x01; }},
        {"entry copied over its neighbour", [](uint8_t* p) { std::memcpy(entryAt(p, 7), entryAt(p, 6), p[18] + 3u); }},
        {"row id of another row", [](uint8_t* p) { cvPutUint24(entryAt(p, 9), cvGetUint24(entryAt(p, 20))); }},
    };
    const std::filesystem::path sound = dir_ / "sound.db";
    std::filesystem::copy_file(file(), sound);
    for (const Case& c : cases) {
        std::filesystem::copy_file(sound, file(), std::filesystem::copy_options::overwrite_existing);
        damage([&](CVStore* store, const std::vector<DamageLeaf>& chain) {
            EXPECT_TRUE(damagePage(store, chain[1].page, c.change));
        });
        std::string text;
        EXPECT_EQ(damageCheck(file(), GetParam().key, &text), kCheckTableError) << c.name << ": " << text;
    }
}

// An entry whose row id names no row of the directory: a scan through the index that passed over it would
// answer one row short with status 0 while COUNT(*) still counts the row. Every reader reports the damage.
TEST_P(DamagedIndexTest, AnEntryNamingNoRowIsReportedByTheScan) {
    const uint32_t kMissing[] = {kIndexRows + 400, 0xFFFFF0};
    const std::filesystem::path sound = dir_ / "sound.db";
    std::filesystem::copy_file(file(), sound);
    for (const uint32_t missing : kMissing) {
        SCOPED_TRACE(missing);
        std::filesystem::copy_file(sound, file(), std::filesystem::copy_options::overwrite_existing);
        damage([&](CVStore* store, const std::vector<DamageLeaf>& chain) {
            EXPECT_TRUE(damagePage(store, chain[1].page, [&](uint8_t* p) { cvPutUint24(entryAt(p, 9), missing); }));
        });
        {
            SqlKit kit(dir_.string(), open(true));
            ASSERT_TRUE(kit.ok()) << kit.errorText();
            for (const char* sql : {"SELECT k, v FROM kv ORDER BY k", "SELECT k FROM kv ORDER BY k DESC"}) {
                const SqlKit::Rows rows = kit.query(sql);
                EXPECT_EQ(kit.lastCode(), kDamageStorageError) << sql << ": " << rows.size() << " rows";
            }
        }
        std::string text;
        EXPECT_EQ(damageCheck(file(), GetParam().key, &text), kCheckTableError) << text;
    }
}

// COUNT(*) answers from the row directory's leaf counts (and the tally it then keeps) without reading the rows:
// a leaf whose used count disagrees with its entries is reported as damage, never answered as a count.
TEST_P(DamagedIndexTest, CountOverALeafThatDisagreesWithItsEntriesReportsTheDamage) {
    struct Case {
        const char* name;
        void (*change)(uint8_t* leaf);
    };
    const Case cases[] = {
        {"used count one below its entries",
         [](uint8_t* p) { cvPut16(p + kCVLeafUsed, static_cast<uint16_t>(cvGet16(p + kCVLeafUsed) - 1)); }},
        {"an entry's row address lost", [](uint8_t* p) { cvPut32(p + kCVLeafEntries + 6 * 10, 0); }},
    };
    const std::filesystem::path sound = dir_ / "sound.db";
    std::filesystem::copy_file(file(), sound);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(sound, file(), std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(damageDirectoryLeaves(file(), GetParam().key, [&](CVStore* store, const std::vector<uint32_t>& leaves) {
            // The fullest leaf is one of the table's: the catalog's tables hold a few rows each.
            uint32_t fullest = kCVNoPage, most = 0;
            for (uint32_t page : leaves) {
                CVPageHandle ph;
                const uint8_t* p = cvPageGet(store, page, &ph);
                ASSERT_NE(p, nullptr);
                if (cvGet16(p + kCVLeafUsed) > most) {
                    most = cvGet16(p + kCVLeafUsed);
                    fullest = page;
                }
                cvPagePut(store, &ph);
            }
            ASSERT_GT(most, 100u);
            EXPECT_TRUE(damagePage(store, fullest, c.change));
        }));
        SqlKit kit(dir_.string(), open(true));
        ASSERT_TRUE(kit.ok()) << kit.errorText();
        const SqlKit::Rows rows = kit.query("SELECT COUNT(*) FROM kv");
        EXPECT_EQ(kit.lastCode(), kDamageStorageError) << (rows.empty() ? "" : rows[0][0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedIndexTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<FileKind>& info) { return std::string(info.param.name); });

}  // namespace
