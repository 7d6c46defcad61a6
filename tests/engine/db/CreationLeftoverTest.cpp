// What a creation cut short by a crash leaves beside the database's name ("<file>.<16 hex>.tmp") is
// removed by the next create or open of that name; anything else, and a creation still in progress
// elsewhere, is left alone.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/storage/CVDbFile.h"
#include "engine/kit/DbKit.h"

namespace {

class DbCreationLeftoverTest : public DbKitTest {
  protected:
    // Leftovers of both kinds a crash can leave (an empty name, a database not finished), names that only
    // look alike, and a file that a creation in progress holds locked.
    void makeLeftovers(const std::string& db) {
        const uint8_t slot = createDb(ctx_, "model.db");
        ASSERT_LT(slot, 16);
        cvDisconnect(ctx_, slot);
        std::filesystem::copy_file(path("model.db"), path(db + ".0123456789abcdef.tmp"));
        std::ofstream(path(db + ".fedcba9876543210.tmp")).flush();
        for (const char* other : {".0123456789abcdeg.tmp", ".0123.tmp", ".0123456789abcdef.tmp.keep"}) {
            std::filesystem::copy_file(path("model.db"), path(db + other));
        }
        std::filesystem::copy_file(path("model.db"), path(db + ".00000000000000aa.tmp"));
        busy_ = ::open(path(db + ".00000000000000aa.tmp").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(busy_, 0);
        ASSERT_EQ(flock(busy_, LOCK_EX | LOCK_NB), 0);
    }
    void TearDown() override {
        if (busy_ >= 0) {
            ::close(busy_);
        }
        DbKitTest::TearDown();
    }
    void expectOnlyTheOthersLeft(const std::string& db) {
        EXPECT_FALSE(std::filesystem::exists(path(db + ".0123456789abcdef.tmp")));
        EXPECT_FALSE(std::filesystem::exists(path(db + ".fedcba9876543210.tmp")));
        for (const char* other : {".0123456789abcdeg.tmp", ".0123.tmp", ".0123456789abcdef.tmp.keep",
                                  ".00000000000000aa.tmp"}) {
            EXPECT_TRUE(std::filesystem::exists(path(db + other))) << other;
        }
    }

    int busy_ = -1;
};

TEST_F(DbCreationLeftoverTest, CreateRemovesWhatAnInterruptedCreationLeft) {
    makeLeftovers("fresh.db");
    const uint8_t slot = createDb(ctx_, "fresh.db");
    ASSERT_LT(slot, 16);
    expectOnlyTheOthersLeft("fresh.db");
}

TEST_F(DbCreationLeftoverTest, OpenRemovesWhatAnInterruptedCreationLeft) {
    const uint8_t first = createDb(ctx_, "kept.db");
    ASSERT_LT(first, 16);
    cvDisconnect(ctx_, first);
    makeLeftovers("kept.db");
    const uint8_t slot = connect(ctx_, "kept.db");
    ASSERT_LT(slot, 16) << errorText(ctx_);
    expectOnlyTheOthersLeft("kept.db");
}

// The temporary file beside the database ("<name>~"), left empty by a kill before its header was written: the
// next create or open takes it over and removes it at the close, as it does a stale one; a file of that name
// that is neither empty nor a database is left alone.
TEST_F(DbCreationLeftoverTest, AnEmptyTemporaryFileLeftBesideTheDatabaseGoesAtTheNextUse) {
    struct Case {
        const char* name;
        bool create;
    } const cases[] = {{"made.db", true}, {"opened.db", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.create) {
            const uint8_t first = createDb(ctx_, c.name);
            ASSERT_LT(first, 16) << errorText(ctx_);
            cvDisconnect(ctx_, first);
        }
        const std::string temporary = cvTempFileName(path(c.name), "");
        ASSERT_NE(temporary, path(c.name));
        std::ofstream(temporary).flush();
        ASSERT_TRUE(std::filesystem::exists(temporary));
        const uint8_t slot = c.create ? createDb(ctx_, c.name) : connect(ctx_, c.name);
        ASSERT_LT(slot, 16) << errorText(ctx_);
        cvDisconnect(ctx_, slot);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        for (const auto& entry : std::filesystem::directory_iterator(path(""))) {
            EXPECT_EQ(entry.path().filename().string().find(std::filesystem::path(temporary).filename().string()),
                      std::string::npos)
                << entry.path();
        }
    }
    // Something else under the name stays.
    const std::string temporary = cvTempFileName(path("other.db"), "");
    std::ofstream(temporary) << "notes";
    const uint8_t slot = createDb(ctx_, "other.db");
    ASSERT_LT(slot, 16) << errorText(ctx_);
    cvDisconnect(ctx_, slot);
    EXPECT_TRUE(std::filesystem::exists(temporary));
}

}  // namespace
