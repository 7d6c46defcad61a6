// The corrupt-file sweep: one base database, damaged on disk in seeded ways of twelve kinds, each copy opened
// and queried and checked. Every open, query and check must end (the test's time limit bounds them) with an
// answer or an error, never a crash or a sanitizer report; at checksum level 2 no damage may go unreported:
// a copy whose answers differ from the base file's, or whose queries fail, must fail the check too.
// KOLVAET_DAMAGE_COUNT sets the number of damaged copies per level (the long suite runs 300).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/damage/DamageKit.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

constexpr int kDefaultDamages = 24;  // two of each kind
constexpr size_t kPage = 4096;
constexpr int kRows = 400;

using Bytes = std::vector<char>;

enum class Damage {
    bitFlip,
    bitFlipsInOnePage,
    truncated,
    pageZeroed,
    pageCopied,
    headerByte,
    garbageAppended,
    randomRange,
    onesRun,
    pagesSwapped,
    lastPageZeroed,
    pageHeaderByte,
    count
};

const char* const kQueries[] = {
    "SELECT k, v FROM kv ORDER BY k",
    "SELECT k FROM kv ORDER BY v, k",
    "SELECT COUNT(*), SUM(k) FROM kv WHERE k > 100",
    "SELECT v FROM kv WHERE k = 77",
    "SELECT k, doc FROM lv ORDER BY k",
    "SELECT COUNT(*) FROM kv",
};
// The answers of kQueries that hold every row of kv, and the one that counts them.
constexpr size_t kWholeScans[] = {0, 1};
constexpr size_t kRowCount = 5;

int damageCount() {
    const char* text = std::getenv("KOLVAET_DAMAGE_COUNT");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : kDefaultDamages;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void apply(Damage kind, Bytes& b, std::mt19937& random) {
    auto below = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); };
    const size_t pages = b.size() / kPage;
    const size_t page = pages > 1 ? 1 + below(pages - 1) : 0;  // not the header page
    switch (kind) {
        case Damage::bitFlip:
            b[below(b.size())] ^= static_cast<char>(1 << below(8));
            break;
        case Damage::bitFlipsInOnePage:
            for (int i = 0; i < 8; ++i)
                b[page * kPage + below(kPage)] ^= static_cast<char>(1 << below(8));
            break;
        case Damage::truncated:
            b.resize(below(b.size()));
            break;
        case Damage::pageZeroed:
            std::fill_n(b.begin() + static_cast<long>(page * kPage), kPage, 0);
            break;
        case Damage::pageCopied: {
            const size_t from = pages > 1 ? 1 + below(pages - 1) : 0;
            std::copy_n(b.begin() + static_cast<long>(from * kPage), kPage, b.begin() + static_cast<long>(page * kPage));
            break;
        }
        case Damage::headerByte:
            b[below(512)] ^= static_cast<char>(1 + below(255));
            break;
        case Damage::garbageAppended:
            for (size_t i = 0, n = 1 + below(3 * kPage); i < n; ++i)
                b.push_back(static_cast<char>(random()));
            break;
        case Damage::randomRange: {
            const size_t at = below(b.size()), n = std::min<size_t>(1 + below(64), b.size() - at);
            for (size_t i = 0; i < n; ++i)
                b[at + i] = static_cast<char>(random());
            break;
        }
        case Damage::onesRun: {
            const size_t at = below(b.size()), n = std::min<size_t>(1 + below(16), b.size() - at);
            std::fill_n(b.begin() + static_cast<long>(at), n, static_cast<char>(0xFF));
            break;
        }
        case Damage::pagesSwapped: {
            const size_t other = pages > 1 ? 1 + below(pages - 1) : 0;
            std::swap_ranges(b.begin() + static_cast<long>(page * kPage),
                             b.begin() + static_cast<long>(page * kPage + kPage),
                             b.begin() + static_cast<long>(other * kPage));
            break;
        }
        case Damage::lastPageZeroed:
            if (pages > 0)
                std::fill_n(b.begin() + static_cast<long>((pages - 1) * kPage), kPage, 0);
            break;
        case Damage::pageHeaderByte:
            b[page * kPage + below(24)] ^= static_cast<char>(1 + below(255));
            break;
        case Damage::count:
            break;
    }
}

struct Outcome {
    bool opened = false;
    bool failed = false;  // a query ended with an error
    std::vector<SqlKit::Rows> answers;
};

class CorruptFileSweep : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        dir_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("sweep-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        {
            SqlKitOpen o;
            o.creation = GetParam();
            SqlKit kit(dir_.string(), o);
            ASSERT_TRUE(kit.ok()) << kit.errorText();
            ASSERT_EQ(kit.exec("CREATE TABLE kv (k INTEGER PRIMARY KEY, v VARCHAR(20))"), 0) << kit.errorText();
            ASSERT_EQ(kit.exec("CREATE INDEX kv_v ON kv (v)"), 0) << kit.errorText();
            ASSERT_EQ(kit.exec("CREATE TABLE lv (k INTEGER PRIMARY KEY, doc LONG VARCHAR)"), 0) << kit.errorText();
            for (int i = 1; i <= kRows; ++i)
                ASSERT_EQ(kit.exec("INSERT INTO kv VALUES (" + std::to_string(i) + ", 'value " +
                                   std::to_string(i * 7 % kRows) + "')"),
                          0);
            for (int i = 1; i <= 3; ++i)
                ASSERT_EQ(kit.exec("INSERT INTO lv VALUES (" + std::to_string(i) + ", '" +
                                   std::string(1500 * i, static_cast<char>('a' + i)) + "')"),
                          0);
        }
        base_ = readFile(file());
        expected_ = run();
        ASSERT_TRUE(expected_.opened && !expected_.failed);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file() const { return (dir_ / "kit.db").string(); }

    Outcome run() {
        Outcome o;
        SqlKitOpen open;
        open.existing = true;
        SqlKit kit(dir_.string(), open);
        o.opened = kit.ok();
        for (const char* sql : kQueries) {
            if (!o.opened)
                break;
            o.answers.push_back(kit.query(sql));
            o.failed = o.failed || kit.lastCode() < 0;
        }
        return o;
    }

    std::filesystem::path dir_;
    Bytes base_;
    Outcome expected_;
};

TEST_P(CorruptFileSweep, EveryDamageEndsInAnAnswerOrAnError) {
    const bool checksummed = std::string(GetParam()) == "checksum_level=2";
    std::mt19937 random(20261217);
    int unreported = 0;
    int affected = 0;  // copies whose damage showed at all
    for (int n = 0; n < damageCount(); ++n) {
        const auto kind = static_cast<Damage>(n % static_cast<int>(Damage::count));
        Bytes damaged = base_;
        apply(kind, damaged, random);
        std::filesystem::remove(dir_ / "kit.db");
        writeFile(file(), damaged);
        const Outcome got = run();
        std::string text;
        const int32_t check = damageCheck(file(), "", &text);
        const bool differs = got.opened && !got.failed && got.answers != expected_.answers;
        const bool reported = !got.opened || check < 0;
        // Whatever the level, a scan that answered without an error holds every row the table counts.
        if (got.opened && !got.failed) {
            const std::string counted = got.answers[kRowCount].empty() || got.answers[kRowCount][0].empty()
                                            ? std::string()
                                            : got.answers[kRowCount][0][0];
            for (size_t scan : kWholeScans) {
                if (std::to_string(got.answers[scan].size()) != counted) {
                    ADD_FAILURE() << "damage " << n << " (kind " << static_cast<int>(kind) << "): query " << scan
                                  << " answered " << got.answers[scan].size() << " rows of " << counted
                                  << " and the check said: " << text;
                }
            }
        }
        affected += differs || got.failed || reported;
        if (checksummed && (differs || got.failed) && !reported) {
            ++unreported;
            ADD_FAILURE() << "damage " << n << " (kind " << static_cast<int>(kind) << ")"
                          << (differs ? " changed the answers" : " failed a query") << " and the check said: " << text;
        }
    }
    EXPECT_EQ(unreported, 0);
    // Most damage lands on pages in use: a sweep whose copies all read like the base file damaged nothing. At
    // level 0, with no checksums to tell, somewhat under a third of the copies show their damage (92 of 300).
    EXPECT_GT(affected, damageCount() / 4) << affected << " of " << damageCount();
}

INSTANTIATE_TEST_SUITE_P(ChecksumLevels, CorruptFileSweep, ::testing::Values("checksum_level=0", "checksum_level=2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("level") + info.param[std::string(info.param).size() - 1];
                         });

}  // namespace
