// Connections, database start and stop, users and the commit-flush policies.
#include <gtest/gtest.h>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVUsers.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"

namespace {

// Drives the engine through connection strings and locked calls, then checks the returned slot,
// the sqlcode left on the context and sometimes the file on disk. A slot below 16 means connected,
// while kCVNoConnectionSlot means refused with the reason in sqlcode, so the code is read before
// another call can replace it. Work on a database's internals runs inside on(), where
// cvCurrentDatabase() gives the database. The flush tests build on the same fixture and detect a
// flush by comparing the checkpoint counter before and after a commit.
class DbConnectionTest : public DbKitTest {
  protected:
    // Reads property 21 as text and parses it. std::stoul throws on empty text, so a property that
    // yields nothing fails the test instead of counting as zero.
    uint32_t checkpoints(CVContext* ctx) {
        char text[32] = {};
        on(ctx, [&] { cvDbPropertyValue(cvCurrentDatabase(), 21, text, sizeof text); });
        return static_cast<uint32_t>(std::stoul(text));
    }
};

TEST_F(DbConnectionTest, ConnectionNamesAreUniquePerContext) {
    createDb(ctx_, "names.db", "CON=first");
    EXPECT_EQ(kCVNoConnectionSlot, connect(ctx_, "names.db", "CON=first"));
    EXPECT_EQ(kCVErrConnectionNameInUse, ctx_->sqlcode);
    EXPECT_LT(connect(ctx_, "names.db", "CON=second"), 16) << errorText(ctx_);
    uint8_t slot = 0;
    EXPECT_TRUE(cvGetConnectionSlot(ctx_, "first", &slot));
    // The refused duplicate took no slot: only "first" and "second" are counted.
    EXPECT_EQ(2, cvCountConnections(ctx_));
}

// Two limits meet here: c0 to c13 are the fourteen that one database takes, and b0 and b1 bring
// the context to sixteen.
TEST_F(DbConnectionTest, SixteenConnectionsAndFourteenPerDatabase) {
    createDb(ctx_, "a.db", "CON=c0");
    for (int i = 1; i < 14; ++i) {
        ASSERT_LT(connect(ctx_, "a.db", "CON=c" + std::to_string(i)), 16) << i << errorText(ctx_);
    }
    EXPECT_EQ(kCVNoConnectionSlot, connect(ctx_, "a.db", "CON=c14"));
    EXPECT_EQ(kCVErrTooManyConnections, ctx_->sqlcode);
    createDb(ctx_, "b.db", "CON=b0");
    EXPECT_LT(connect(ctx_, "b.db", "CON=b1"), 16) << errorText(ctx_);
    // b.db holds just two connections, so this refusal comes from the total of 14 + 2, though it
    // reports the same code as the limit per database.
    EXPECT_EQ(kCVNoConnectionSlot, connect(ctx_, "b.db", "CON=b2"));
    EXPECT_EQ(kCVErrTooManyConnections, ctx_->sqlcode);
}

TEST_F(DbConnectionTest, NinthDatabaseCannotStart) {
    for (int i = 0; i < 8; ++i) {
        createDb(ctx_, "d" + std::to_string(i) + ".db", "CON=x" + std::to_string(i));
    }
    bool created = true;
    EXPECT_FALSE(cvCreateDatabase(ctx_, dbf("d8.db", "CON=x8").c_str(), nullptr, &created));
    EXPECT_EQ(kCVErrResourceLimit, ctx_->sqlcode);
    EXPECT_NE(std::string::npos, errorText(ctx_).find("START DATABASE"));
    // The refusal must leave nothing on disk, or a later attempt would meet a stray file.
    EXPECT_FALSE(std::filesystem::exists(path("d8.db")));
}

TEST_F(DbConnectionTest, LastDisconnectStopsTheDatabase) {
    const uint8_t a = createDb(ctx_, "stop.db", "CON=a");
    const uint8_t b = connect(ctx_, "stop.db", "CON=b");
    ASSERT_LT(b, 16);
    cvDisconnect(ctx_, a);
    EXPECT_EQ(2, fileState("stop.db"));
    cvDisconnect(ctx_, b);
    EXPECT_EQ(1, fileState("stop.db"));
    // The slot is already free, so a repeated disconnect reports an error instead of passing
    // silently.
    cvDisconnect(ctx_, b);
    EXPECT_EQ(kCVErrConnectionNotFound, ctx_->sqlcode);
    bool created = false;
    EXPECT_FALSE(cvCreateDatabase(ctx_, dbf("stop.db").c_str(), nullptr, &created));
    EXPECT_NE(0, ctx_->sqlcode);
}

TEST_F(DbConnectionTest, FindingADatabaseByNameOrFile) {
    EXPECT_EQ(kCVNoConnectionSlot, cvConnect(ctx_, "DBN=nothing", nullptr, nullptr, nullptr));
    EXPECT_EQ(kCVErrNoDatabase, ctx_->sqlcode);
    createDb(ctx_, "one.db", "CON=1");
    EXPECT_LT(cvConnect(ctx_, "DBN=one;CON=2", nullptr, nullptr, nullptr), 16) << errorText(ctx_);
    // Without a database name the connection goes to the one running database. Once two.db runs
    // too, the same kind of string is ambiguous and fails with the code used for an unknown name.
    EXPECT_LT(cvConnect(ctx_, "CON=3", nullptr, nullptr, nullptr), 16) << errorText(ctx_);
    createDb(ctx_, "two.db", "CON=4");
    EXPECT_EQ(kCVNoConnectionSlot, cvConnect(ctx_, "CON=5", nullptr, nullptr, nullptr));
    EXPECT_EQ(kCVErrNoDatabase, ctx_->sqlcode);
    bool created = false;
    EXPECT_FALSE(cvCreateDatabase(ctx_, dbf("two.db", "CON=6").c_str(), nullptr, &created));
    EXPECT_EQ(kCVErrDatabaseRunning, ctx_->sqlcode);
    EXPECT_EQ(kCVNoConnectionSlot, connect(ctx_, "missing.db", "CON=7"));
    EXPECT_EQ(kCVErrDatabaseNotFound, ctx_->sqlcode);
}

TEST_F(DbConnectionTest, CreationParameters) {
    bool created = false;
    EXPECT_FALSE(cvCreateDatabase(ctx_, dbf("p.db").c_str(), "page_size=3000", &created));
    EXPECT_EQ(kCVErrBadPageSize, ctx_->sqlcode);
    EXPECT_FALSE(std::filesystem::exists(path("p.db")));
    const uint8_t slot =
        createDb(ctx_, "p.db", "DBN=abcdefghijklmnopqrstuvwxyz0123456789;DLOG=x;START=y", "collation=utf8bin");
    CVDatabase* db = cvDatabaseOfSlot(slot);
    ASSERT_NE(nullptr, db);
    // The name is cut, not refused: 26 letters plus the digits 0 to 5 make 32 characters.
    EXPECT_EQ(std::string("abcdefghijklmnopqrstuvwxyz012345"), db->name);
    EXPECT_TRUE(db->dbFlags & 0x08);
    char text[64];
    on(ctx_, [&] { cvDbPropertyValue(db, 16, text, sizeof text); });
    // No page size was given for this creation, so 4096 is the default.
    EXPECT_STREQ("4096", text);
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
}

TEST_F(DbConnectionTest, AConnectionStringMayCarryCreationParameters) {
    const uint8_t first = createDb(ctx_, "c.db", "CON=first");
    // Read on connect (so not unknown), used only when a database is created.
    const uint8_t second = connect(ctx_, "c.db", "CON=second;page_size=8192;case=respect");
    EXPECT_NE(kCVNoConnectionSlot, second) << errorText(ctx_);
    // Zero or a positive code passes here; the unknown parameter below gives a negative one and no
    // slot.
    EXPECT_GE(ctx_->sqlcode, 0) << errorText(ctx_);
    CVDatabase* db = cvDatabaseOfSlot(second);
    ASSERT_NE(nullptr, db);
    char text[64];
    on(ctx_, [&] { cvDbPropertyValue(db, 16, text, sizeof text); });
    EXPECT_STREQ("4096", text) << "the existing database keeps its page size";
    EXPECT_EQ(kCVNoConnectionSlot, connect(ctx_, "c.db", "CON=third;no_such_parameter=1"));
    EXPECT_EQ(-1002, ctx_->sqlcode);
    cvDisconnect(ctx_, second);
    cvDisconnect(ctx_, first);
}

// A user name without a password is refused. The name matches in either case, but the password
// must match in its exact case.
TEST_F(DbConnectionTest, DefaultAccountAndPasswords) {
    createDb(ctx_, "u.db", "CON=a");
    EXPECT_EQ(kCVNoConnectionSlot, cvConnect(ctx_, dbf("u.db", "CON=b;UID=DBA").c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(kCVErrBadLogin, ctx_->sqlcode);
    EXPECT_LT(cvConnect(ctx_, dbf("u.db", "CON=c;UID=dba;PWD=kbz").c_str(), nullptr, nullptr, nullptr), 16)
        << errorText(ctx_);
    EXPECT_EQ(kCVNoConnectionSlot,
              cvConnect(ctx_, dbf("u.db", "CON=d;UID=dba;PWD=KBZ").c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(kCVErrBadLogin, ctx_->sqlcode);
}

TEST_F(DbConnectionTest, AccountsAreLimitedAndCaseInsensitive) {
    createDb(ctx_, "acc.db");
    // A new database already has one account, so three more fill the four places and u4 is refused
    // until U3 is deleted.
    for (const char* name : {"u1", "u2", "u3"}) {
        EXPECT_TRUE(cvUserSetLocked(ctx_, name, "pw")) << errorText(ctx_);
    }
    EXPECT_FALSE(cvUserSetLocked(ctx_, "u4", "pw"));
    EXPECT_EQ(kCVErrNoRoomForUser, ctx_->sqlcode);
    EXPECT_TRUE(cvUserDeleteLocked(ctx_, "U3")) << errorText(ctx_);
    EXPECT_TRUE(cvUserSetLocked(ctx_, "u4", "pw"));
    // Changing the password of an existing account needs no free place, so it works with all four
    // taken.
    EXPECT_TRUE(cvUserSetLocked(ctx_, "dba", "secret"));
    on(ctx_, [] { EXPECT_EQ(4, cvUserCount(cvCurrentDatabase())); });
    EXPECT_EQ(kCVNoConnectionSlot,
              cvConnect(ctx_, dbf("acc.db", "CON=x;UID=DBA;PWD=kbz").c_str(), nullptr, nullptr, nullptr));
    EXPECT_LT(cvConnect(ctx_, dbf("acc.db", "CON=y;UID=DBA;PWD=secret").c_str(), nullptr, nullptr, nullptr), 16);
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        // The last argument sets what is expected of the name: 2 refuses one that exists, and 1
        // refuses one that does not.
        EXPECT_FALSE(cvUserSet(db, "u1", -1, "pw", -1, 2));
    });
    EXPECT_EQ(kCVErrUserExists, ctx_->sqlcode);
    on(ctx_, [] { cvUserSet(cvCurrentDatabase(), "nobody", -1, "pw", -1, 1); });
    EXPECT_EQ(kCVErrNoSuchUser, ctx_->sqlcode);
    // The four places are still taken, yet the error is about the name, so its form is checked
    // before the room for it.
    on(ctx_, [] { cvUserSet(cvCurrentDatabase(), "bad;name", -1, "pw", -1, 0); });
    EXPECT_EQ(kCVErrNotPlain, ctx_->sqlcode);
    // This name has 33 characters, too long for an identifier.
    on(ctx_, [] { cvUserSet(cvCurrentDatabase(), "a23456789012345678901234567890123", -1, "pw", -1, 0); });
    EXPECT_EQ(kCVErrIdentifierTooLong, ctx_->sqlcode);
}

TEST_F(DbConnectionTest, EveryPasswordSetDrawsAFreshSalt) {
    createDb(ctx_, "salt.db");
    std::vector<uint8_t> first, second;
    auto snapshot = [&](std::vector<uint8_t>* out) {
        on(ctx_, [&] {
            CVDatabase* db = cvCurrentDatabase();
            CVRecordHandle h;
            const uint8_t* p = cvPagePinRead(db->store.get(), cvRootSlotGet(db, 0), &h);
            // The bytes are copied while the page is pinned, since the pointer must not be used
            // after the release.
            out->assign(p + 16, p + 16 + 68);
            cvPageRelease(db->store.get(), &h);
        });
    };
    ASSERT_TRUE(cvUserSetLocked(ctx_, "DBA", "same"));
    snapshot(&first);
    // Account and password are the same both times, so a difference between the snapshots can only
    // come from what is drawn anew at each set.
    ASSERT_TRUE(cvUserSetLocked(ctx_, "DBA", "same"));
    snapshot(&second);
    EXPECT_NE(first, second);
}

// The new database has just this account, and deleting it would leave nobody able to log in.
TEST_F(DbConnectionTest, DeletingTheLastAccountIsRefused) {
    createDb(ctx_, "last.db");
    EXPECT_FALSE(cvUserDeleteLocked(ctx_, "DBA"));
    EXPECT_EQ(kCVErrNotPermitted, ctx_->sqlcode);
}

struct FlushCase {
    const char* mode;
    // Set as option 4: the number of commits that the grouped and delayed cases wait for.
    uint32_t count;
    uint32_t timeout;
    std::vector<int> flushedAt;  // commits (1-based) that wrote a checkpoint
};

// WithParamInterface adds GetParam() to a fixture that already has its own base, which TEST_P
// needs.
class DbFlushTest : public DbConnectionTest, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(DbFlushTest, CommitFlushPolicy) {
    const FlushCase& c = GetParam();
    createDb(ctx_, "flush.db", std::string("commit_flush=") + c.mode);
    on(ctx_, [&] {
        kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
        cvCommitNoEvent(false);
        cvDbSetOption(cvCurrentDatabase(), 4, std::to_string(c.count).c_str(), 0xFFFF);
        cvDbSetOption(cvCurrentDatabase(), 3, std::to_string(c.timeout).c_str(), 0xFFFF);
    });
    // Start counting from a checkpoint.
    on(ctx_, [] {
        cvCheckpoint(cvCurrentDatabase());
        // Commits counted during the setup would shift the results: with one left over, the
        // grouped case would flush at commit 9 instead of 10.
        cvCurrentDatabase()->commitsSinceFlush = 0;
    });
    std::vector<int> flushed;
    for (int i = 1; i <= 12; ++i) {
        const uint32_t before = checkpoints(ctx_);
        on(ctx_, [&] {
            // Each commit carries a new row, so that there is something to write.
            kitInsert("t", {int64_t{i}});
            cvCommit();
        });
        if (checkpoints(ctx_) != before) {
            flushed.push_back(i);
        }
    }
    EXPECT_EQ(c.flushedAt, flushed);
}

// With twelve commits, grouped at 10 flushes once, as the next would be the 20th, and delayed at 3
// flushes four times. Immediate ignores its count of 10, and on_checkpoint does not flush at
// commits even when that count is reached. The timeout is 0 in all rows, so only mode and count
// tell them apart.
INSTANTIATE_TEST_SUITE_P(Policies, DbFlushTest,
                         ::testing::Values(FlushCase{"immediate", 10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                                           FlushCase{"grouped", 10, 0, {10}}, FlushCase{"delayed", 3, 0, {3, 6, 9, 12}},
                                           FlushCase{"on_checkpoint", 10, 0, {}}));

}  // namespace
