// A COMMIT that fails, fed to the shell's session as its input in this process, where the engine's file hook can
// fill the disk: the shell follows what the engine did with the transaction and says it. A commit whose writes
// find no room is rolled back whole (as SQLite's is on SQLITE_FULL), so the next BEGIN starts a new transaction;
// a commit that a foreign key checked at commit refuses stays open with its changes, to be committed again or
// rolled back. A commit the shell makes on its own leaves nothing open for the next statement's commit to carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ShellProcess.h"
#include "SqlShell.h"
#include "engine/api/CVApi.h"
#include "engine/core/db/CVDatabase.h"
#include "support/faultfile/FillingDiskFile.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// While set, the disk is full.
std::atomic<bool> gDiskFull{false};

// One session of the shell on a database of the test's folder, its output and errors kept apart per input.
class FailedCommitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gDiskFull = false;
        dir_ = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(CVDatabaseManager::Init(), 1);
        cvDbSetTestFileWrapper(fillingDiskWrapper(gDiskFull));
        CVError error;
        connection_ = CVDatabaseManager::CreateDatabase(("DBF=" + (dir_ / "t.db").string()).c_str(), nullptr, &error);
        ASSERT_NE(connection_, nullptr) << error.sqlcode;
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        ASSERT_NE(err_, nullptr);
        shell_ = std::make_unique<SqlShell>(connection_, out_, err_);
        shell_->setMode(ShellMode::list);
        shell_->setHeaders(false);
    }
    void TearDown() override {
        gDiskFull = false;
        shell_.reset();
        if (connection_ != nullptr)
            connection_->Close(nullptr);
        cvDbSetTestFileWrapper(nullptr);
        CVDatabaseManager::Fini();
        for (FILE* f : {out_, err_})
            if (f != nullptr)
                std::fclose(f);
        std::filesystem::remove_all(dir_);
    }

    struct Answer {
        std::string out, err;
    };
    // The shell's answer to input, as if typed into it from a script.
    Answer run(const std::string& input) {
        const long outAt = std::ftell(out_);
        const long errAt = std::ftell(err_);
        shell_->runText(input);
        return {readFrom(out_, outAt), readFrom(err_, errAt)};
    }
    static std::string readFrom(FILE* f, long at) {
        std::fflush(f);
        const long end = std::ftell(f);
        std::string text(static_cast<size_t>(end - at), '\0');
        std::fseek(f, at, SEEK_SET);
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fseek(f, 0, SEEK_END);
        return text;
    }
    std::string ids(const std::string& table) { return run("SELECT id FROM " + table + " ORDER BY id;\n").out; }

    std::filesystem::path dir_;
    CVConnection* connection_ = nullptr;
    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
    std::unique_ptr<SqlShell> shell_;
};

constexpr const char* kRolledBack = "The transaction was rolled back: none of its changes were stored.";
constexpr const char* kStillOpen = "The transaction is still open with its changes: COMMIT again, or ROLLBACK";
constexpr const char* kAlreadyOpen = "a transaction is already open";

TEST_F(FailedCommitTest, ACommitThatFindsNoRoomIsRolledBackAndTheNextBeginStartsAfresh) {
    ASSERT_EQ(run("CREATE TABLE t (id INTEGER PRIMARY KEY, note VARCHAR(200) NULL);\n"
                  "INSERT INTO t VALUES (1, 'uno');\n")
                  .err,
              "");
    ASSERT_EQ(run("BEGIN;\nINSERT INTO t VALUES (2, 'dos');\nUPDATE t SET note = 'otra' WHERE id = 1;\n").err, "");
    gDiskFull = true;
    Answer commit = run("COMMIT;\n");
    EXPECT_THAT(commit.err, HasSubstr("SQLCODE -604"));
    EXPECT_THAT(commit.err, HasSubstr("No space left on device"));
    EXPECT_THAT(commit.err, HasSubstr(kRolledBack));
    EXPECT_TRUE(shell_->hadError());

    // Reads need no room: what was committed before is all there is.
    EXPECT_EQ(run("SELECT id, note FROM t ORDER BY id;\n").out, "1|uno\n");
    gDiskFull = false;
    Answer again = run("BEGIN;\nINSERT INTO t VALUES (3, 'tres');\nCOMMIT;\n");
    EXPECT_THAT(again.err, Not(HasSubstr(kAlreadyOpen)));
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(ids("t"), "1\n3\n");

    // A statement committed on its own finds no room: it is undone, and said so.
    gDiskFull = true;
    Answer alone = run("INSERT INTO t VALUES (4, 'cuatro');\n");
    EXPECT_THAT(alone.err, HasSubstr("SQLCODE -604"));
    EXPECT_THAT(alone.err, HasSubstr("Nothing of the statement was stored."));
    gDiskFull = false;
    EXPECT_EQ(run("INSERT INTO t VALUES (5, 'cinco');\n").err, "");
    EXPECT_EQ(ids("t"), "1\n3\n5\n");
}

// A child row whose parent is missing, its key checked at commit: the COMMIT is refused with the transaction
// still open, and the user either adds the parent and commits again, or rolls back.
TEST_F(FailedCommitTest, ACommitThatACheckRefusesStaysOpenToCommitAgainOrRollBack) {
    ASSERT_EQ(run("CREATE TABLE parent (id INTEGER PRIMARY KEY);\n"
                  "CREATE TABLE child (id INTEGER PRIMARY KEY, p INTEGER NOT NULL, "
                  "FOREIGN KEY (p) REFERENCES parent (id) CHECK ON COMMIT);\n")
                  .err,
              "");
    struct Case {
        const char* name;
        const char* after;  // what the user does once told the transaction is still open
        const char* children;
    } cases[] = {
        {"commit again", "INSERT INTO parent VALUES (%d);\nCOMMIT;\n", "%d\n"},
        {"roll back", "ROLLBACK;\n", ""},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const auto with = [id](std::string text) {  // the case's id for each "%d"
            for (size_t at; (at = text.find("%d")) != std::string::npos;)
                text.replace(at, 2, std::to_string(id));
            return text;
        };
        ASSERT_EQ(run(with("BEGIN;\nINSERT INTO child VALUES (%d, %d);\n")).err, "");
        Answer commit = run("COMMIT;\n");
        EXPECT_THAT(commit.err, HasSubstr("SQLCODE -194"));
        EXPECT_THAT(commit.err, HasSubstr(kStillOpen));
        EXPECT_THAT(run("BEGIN;\n").err, HasSubstr(kAlreadyOpen));  // it is the same transaction
        EXPECT_EQ(run(with(c.after)).err, "");
        EXPECT_EQ(run(with("SELECT id FROM child WHERE id = %d;\n")).out, with(c.children));
    }
}

// In autocommit the shell commits each statement itself: one whose commit a check refuses is rolled back, so
// that the next statement's commit does not carry it in behind the user's back.
TEST_F(FailedCommitTest, AStatementWhoseOwnCommitIsRefusedLeavesNothingForTheNextCommit) {
    ASSERT_EQ(run("CREATE TABLE parent (id INTEGER PRIMARY KEY);\n"
                  "CREATE TABLE child (id INTEGER PRIMARY KEY, p INTEGER NOT NULL, "
                  "FOREIGN KEY (p) REFERENCES parent (id) CHECK ON COMMIT);\n")
                  .err,
              "");
    Answer orphan = run("INSERT INTO child VALUES (1, 7);\n");
    EXPECT_THAT(orphan.err, HasSubstr("SQLCODE -194"));
    EXPECT_THAT(orphan.err, HasSubstr("Nothing of the statement was stored."));
    EXPECT_EQ(run("INSERT INTO parent VALUES (7);\n").err, "");
    EXPECT_EQ(ids("parent"), "7\n");
    EXPECT_EQ(ids("child"), "");
}

}  // namespace
