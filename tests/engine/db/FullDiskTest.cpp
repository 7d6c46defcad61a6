// A disk that fills under a running database: a commit whose write, extension or flush finds no room answers
// the no-room error (-604) with the system's text, never the damage code, and is rolled back; the rows stored
// before stay, and the connection commits again once there is room.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVDml.h"
#include "engine/sqlkit/SqlKit.h"
#include "support/faultfile/FaultDbFile.h"
#include "support/faultfile/FillingDiskFile.h"

namespace {

class FullDiskTest : public DbKitTest {
  protected:
    void TearDown() override {
        cvDbSetTestFileWrapper(nullptr);
        DbKitTest::TearDown();
    }

    // A database with table t and its row 1, and table l (with a long column) and its row 1, committed, its file
    // behind a fault file with the plan.
    uint8_t makeDatabase(FaultPlan plan) {
        std::filesystem::remove(path("full.db"));
        counters_ = std::make_shared<FaultCounters>();
        cvDbSetTestFileWrapper(faultWrapper(plan, counters_));
        const uint8_t slot = createDb(ctx_, "full.db");
        EXPECT_EQ(on(ctx_,
                     [] {
                         kitCreateTable("t", {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
                         kitCreateTable("l", {{"id", kCVInteger}, {"body", kCVLongVarchar, 0, true}}, {{{0}}});
                         cvCommit();
                         kitInsert("t", {int64_t{1}, std::string("uno")});
                         kitInsert("l", {int64_t{1}, std::monostate{}});
                         cvCommit();
                     }),
                  0)
            << errorText(ctx_);
        return slot;
    }

    // `count` rows first.. of 200 bytes (60 extend the file), after `change` (which may touch row 1), and the
    // commit; the commit's code.
    int32_t changeAndCommit(int64_t first, void (*change)() = nullptr, int64_t count = 60) {
        int32_t commit = 0;
        on(ctx_, [&] {
            if (change) {
                change();
            }
            for (int64_t id = first; id < first + count; ++id) {
                if (!kitInsert("t", {id, std::string(200, 'n')})) {
                    return;
                }
            }
            commit = cvCommit();
        });
        return commit != 0 ? commit : ctx_->sqlcode;
    }

    // Another connection to the database, with row 500 of t inserted and not committed.
    CVContext* otherWithUncommittedRow() {
        CVContext* other = newContext();
        EXPECT_LT(connect(other, "full.db"), 16) << errorText(other);
        EXPECT_EQ(0, on(other, [] { EXPECT_TRUE(kitInsert("t", {int64_t{500}, std::string("otro")})); }))
            << errorText(other);
        return other;
    }

    // The rows of l and t: row 1 of each as committed first, the other connection's row 500, then rows
    // 1000..1059 of t when the commit after the failure is in; a row as "id note", a long note by its first
    // letter and length.
    static std::vector<std::string> storedRows(bool withOthers, bool withLater) {
        std::vector<std::string> rows{"1 null", "1 uno"};
        if (withOthers) {
            rows.push_back("500 otro");
        }
        for (int64_t id = 1000; withLater && id < 1060; ++id) {
            rows.push_back(std::to_string(id) + " n*200");
        }
        return rows;
    }

    std::vector<std::string> rowsSeenBy(CVContext* ctx) {
        std::vector<std::string> rows;
        on(ctx, [&] {
            std::vector<KitRow> scanned = kitScan("l");
            for (KitRow& r : kitScan("t")) {
                scanned.push_back(std::move(r));
            }
            for (const KitRow& r : scanned) {
                const std::string note = r[1].index() == 0 ? "null" : std::get<std::string>(r[1]);
                rows.push_back(std::to_string(std::get<int64_t>(r[0])) + " " +
                               (note.size() > 10 ? note.substr(0, 1) + "*" + std::to_string(note.size()) : note));
            }
        });
        return rows;
    }

    std::shared_ptr<FaultCounters> counters_;
};

// The transactions a full disk fails: new rows only, new rows with the committed row 1 replaced by an
// update of a column outside the key or deleted, a row of a table with long values deleted, and one statement
// alone (an autocommit).
struct FailedChange {
    const char* name;
    void (*change)();
    int64_t inserts;
};

void updateRow1() {
    EXPECT_EQ(1, kitUpdateWhere("t", int64_t{1}, {int64_t{1}, std::string("otra")}));
}

void deleteRow1() {
    EXPECT_EQ(1, kitDeleteWhere("t", int64_t{1}));
}

void deleteRowOfLongValueTable() {
    EXPECT_EQ(1, kitDeleteWhere("l", int64_t{1}));
}

const FailedChange kFailedChanges[] = {
    {"inserts", nullptr, 60},
    {"update of row 1 and inserts", updateRow1, 60},
    {"delete of row 1 and inserts", deleteRow1, 60},
    {"one insert", nullptr, 1},
    {"one update", updateRow1, 0},
    {"one delete", deleteRow1, 0},
    {"delete of a row of a table with long values, and inserts", deleteRowOfLongValueTable, 60},
};

// At each write, extension and flush of the commit in turn: the commit answers -604 with the system's text and
// is rolled back, for this connection and another, whose uncommitted row stays its own; once there is room, the
// next commits hold only their own rows, and the file reopens with the rows committed before and after, and
// passes its check.
TEST_F(FullDiskTest, ACommitThatFindsNoRoomIsRolledBackAndTheConnectionGoesOn) {
    for (const FailedChange& c : kFailedChanges) {
        SCOPED_TRACE(c.name);
        uint64_t from = 0, to = 0;
        {
            const uint8_t slot = makeDatabase(FaultPlan{});
            CVContext* other = otherWithUncommittedRow();
            from = counters_->steps;
            ASSERT_EQ(0, changeAndCommit(100, c.change, c.inserts)) << errorText(ctx_);
            to = counters_->steps;
            cvDisconnect(other, other->ConnectionSlot());
            cvDisconnect(ctx_, slot);
        }
        ASSERT_GT(to, from);
        for (uint64_t step = from + 1; step <= to && !HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const uint8_t slot = makeDatabase(FaultPlan{FaultKind::FailEnospc, step, false});
            CVContext* other = otherWithUncommittedRow();
            EXPECT_EQ(kCVErrDatabaseFull, changeAndCommit(100, c.change, c.inserts));
            ASSERT_TRUE(counters_->fired);
            EXPECT_NE(std::string::npos, errorText(ctx_).find("No space left on device")) << errorText(ctx_);
            on(ctx_, [] {
                EXPECT_FALSE(cvCurrentDatabase()->damaged);
                EXPECT_FALSE(cvCurrentDatabase()->failureRecorded);
            });
            EXPECT_EQ(storedRows(false, false), rowsSeenBy(ctx_));
            EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
            EXPECT_EQ(storedRows(true, false), rowsSeenBy(other));

            // Room again: the next commits carry their own rows only.
            EXPECT_EQ(0, changeAndCommit(1000)) << errorText(ctx_);
            EXPECT_EQ(storedRows(true, true), rowsSeenBy(other));
            EXPECT_EQ(0, on(other, [] { EXPECT_EQ(0, cvCommit()); })) << errorText(other);
            EXPECT_EQ(storedRows(true, true), rowsSeenBy(ctx_));
            cvDisconnect(other, other->ConnectionSlot());
            cvDisconnect(ctx_, slot);
            cvDbSetTestFileWrapper(nullptr);

            ASSERT_LT(connect(ctx_, "full.db"), 16) << errorText(ctx_);
            EXPECT_GE(ctx_->sqlcode, 0) << errorText(ctx_);  // closed cleanly: no recovery
            EXPECT_EQ(storedRows(true, true), rowsSeenBy(ctx_));
            on(ctx_, [] { EXPECT_TRUE(cvStoreCheckPages(cvCurrentDatabase()->store.get())); });
            cvDisconnect(ctx_, ctx_->ConnectionSlot());
            EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("full.db").c_str())) << errorText(ctx_);
        }
    }
}

// The file as a failed commit left it, opened as after the process ended there: the commit is not in it.
TEST_F(FullDiskTest, AFileLeftByACommitThatFoundNoRoomOpensWithoutIt) {
    for (const FailedChange& c : kFailedChanges) {
        SCOPED_TRACE(c.name);
        uint64_t from = 0, to = 0;
        {
            const uint8_t slot = makeDatabase(FaultPlan{});
            from = counters_->steps;
            ASSERT_EQ(0, changeAndCommit(100, c.change, c.inserts)) << errorText(ctx_);
            to = counters_->steps;
            cvDisconnect(ctx_, slot);
        }
        for (uint64_t step = from + 1; step <= to && !HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const uint8_t slot = makeDatabase(FaultPlan{FaultKind::FailEnospc, step, false});
            EXPECT_EQ(kCVErrDatabaseFull, changeAndCommit(100, c.change, c.inserts));
            std::filesystem::remove(path("left.db"));
            std::filesystem::copy_file(path("full.db"), path("left.db"));
            cvDisconnect(ctx_, slot);
            cvDbSetTestFileWrapper(nullptr);
            ASSERT_LT(connect(ctx_, "left.db"), 16) << errorText(ctx_);
            EXPECT_EQ(storedRows(false, false), rowsSeenBy(ctx_));
            cvDisconnect(ctx_, ctx_->ConnectionSlot());
            EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("left.db").c_str())) << errorText(ctx_);
        }
    }
}

// A disk that stays full: the commit answers -604 and either is undone or, when its undo finds no room either,
// leaves the database failed; stopped and opened again with room, the file holds the rows committed before.
// Only a failure of the last flush, after the new header was written, which no later write can take back
// while the disk refuses every write, may leave the whole commit, as a flush that fails may still have written.
TEST_F(FullDiskTest, ACommitOnADiskThatStaysFullLeavesTheRowsCommittedBefore) {
    for (const FailedChange& c : kFailedChanges) {
        SCOPED_TRACE(c.name);
        uint64_t from = 0, to = 0;
        std::vector<std::string> committed;
        {
            const uint8_t slot = makeDatabase(FaultPlan{});
            from = counters_->steps;
            ASSERT_EQ(0, changeAndCommit(100, c.change, c.inserts)) << errorText(ctx_);
            to = counters_->steps;
            committed = rowsSeenBy(ctx_);
            cvDisconnect(ctx_, slot);
        }
        for (uint64_t step = from + 1; step <= to && !HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const uint8_t slot = makeDatabase(FaultPlan{FaultKind::FailEnospc, step, true});
            EXPECT_EQ(kCVErrDatabaseFull, changeAndCommit(100, c.change, c.inserts));
            bool failed = false;
            on(ctx_, [&] { failed = cvCurrentDatabase()->failureRecorded != 0; });
            if (!failed) {
                EXPECT_EQ(storedRows(false, false), rowsSeenBy(ctx_));
            }
            cvDisconnect(ctx_, slot);
            cvDbSetTestFileWrapper(nullptr);
            ASSERT_LT(connect(ctx_, "full.db"), 16) << errorText(ctx_);
            const std::vector<std::string> reopened = rowsSeenBy(ctx_);
            if (step < to || reopened != committed) {
                EXPECT_EQ(storedRows(false, false), reopened);
            }
            cvDisconnect(ctx_, ctx_->ConnectionSlot());
            EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("full.db").c_str())) << errorText(ctx_);
        }
    }
}

// A commit whose writes fail from its first step on, with the process in the Spanish locale where the system has
// it: a full disk answers -604 and writes the system's words in English, as does a write that the system refuses
// (its permissions, a read-only file system), which answers -603, never the damage code; the rows committed before
// reopen whole.
TEST_F(FullDiskTest, AFailedWriteAnswersItsOwnCodeWithTheSameWordsInAnyLocale) {
    struct Case {
        FaultKind kind;
        int32_t code;
        const char* words;
    };
    const Case cases[] = {{FaultKind::FailEnospc, kCVErrDatabaseFull, "No space left on device"},
                          {FaultKind::FailEacces, kCVErrAccessRefused, "Permission denied"}};
    const std::string before = setlocale(LC_ALL, nullptr);
    (void)setlocale(LC_ALL, "es_ES.UTF-8");  // where the machine has it: the words must not change either way
    for (const Case& c : cases) {
        SCOPED_TRACE(faultKindName(c.kind));
        uint64_t from = 0;
        {
            const uint8_t slot = makeDatabase(FaultPlan{});
            from = counters_->steps;
            cvDisconnect(ctx_, slot);
        }
        const uint8_t slot = makeDatabase(FaultPlan{c.kind, from + 1, true});
        EXPECT_EQ(c.code, changeAndCommit(100));
        EXPECT_NE(std::string::npos, errorText(ctx_).find(c.words)) << errorText(ctx_);
        cvDisconnect(ctx_, slot);
        cvDbSetTestFileWrapper(nullptr);
        ASSERT_LT(connect(ctx_, "full.db"), 16) << errorText(ctx_);
        EXPECT_EQ(storedRows(false, false), rowsSeenBy(ctx_));
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
        EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("full.db").c_str())) << errorText(ctx_);
    }
    (void)setlocale(LC_ALL, before.c_str());
}

// A disk that is full from a moment on: every page write and growth fails with ENOSPC, reads go on.
std::atomic<bool> gDiskFull{false};

// A transaction that found no room, undone, leaves pages in the cache that cannot be written back while the disk
// stays full; reading tables larger than the cache must evict some of them. Every row still reads as committed
// (reads need no room); with room back the change commits, and the file reopens with every row.
TEST_F(FullDiskTest, ReadsNeedNoRoomAfterATransactionThatFoundNone) {
    constexpr int64_t kStoredRows = 2000;
    constexpr int64_t kChangedRows = 600;
    gDiskFull = false;
    cvDbSetTestFileWrapper(fillingDiskWrapper(gDiskFull));
    const uint8_t slot = createDb(ctx_, "reads.db");
    ASSERT_EQ(on(ctx_,
                 [&] {
                     kitCreateTable("r", {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
                     kitCreateTable("t", {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
                     kitCreateTable("s", {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
                     cvCommit();
                     for (int64_t id = 0; id < kStoredRows; ++id) {
                         ASSERT_TRUE(kitInsert("r", {id, std::string(200, 'r')}));
                         ASSERT_TRUE(id >= kChangedRows || kitInsert("t", {id, std::string(200, 't')}));
                         ASSERT_TRUE(kitInsert("s", {id, std::string(200, 's')}));
                     }
                     cvCommit();
                     // Free pages in the file, which the failed commit below takes without growing it.
                     for (int64_t id = 0; id < kStoredRows; ++id) {
                         ASSERT_EQ(1, kitDeleteWhere("s", id));
                     }
                     cvCommit();
                 }),
              0)
        << errorText(ctx_);
    // The rows of the table, each counted by its note's first letter ("t" for t's rows as first committed).
    const auto rowsOf = [this](const char* table) {
        std::map<char, size_t> seen;
        const int32_t code = on(ctx_, [&] {
            for (const KitRow& r : kitScan(table)) {
                ++seen[std::get<std::string>(r[1]).at(0)];
            }
        });
        EXPECT_EQ(code, 0) << table << ": " << errorText(ctx_);
        return seen;
    };
    using Seen = std::map<char, size_t>;

    gDiskFull = true;
    // Rows of t changed and added; a statement that finds no room undoes the transaction, as a failed commit does.
    const auto change = [] {
        bool done = true;
        for (int64_t id = 0; done && id < kChangedRows; ++id) {
            done = kitUpdateWhere("t", id, {id, std::string(200, 'u')}) == 1;
        }
        for (int64_t id = kStoredRows; done && id < kStoredRows + 300; ++id) {
            done = kitInsert("t", {id, std::string(200, 'n')});
        }
        if (!done) {
            cvErrorSave();
            cvRollback();
            cvErrorRestore();
            return;
        }
        (void)cvCommit();
    };
    EXPECT_EQ(kCVErrDatabaseFull, on(ctx_, change));
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(rowsOf("r"), (Seen{{'r', static_cast<size_t>(kStoredRows)}}));
        EXPECT_EQ(rowsOf("t"), (Seen{{'t', static_cast<size_t>(kChangedRows)}}));
    }

    gDiskFull = false;
    EXPECT_EQ(0, on(ctx_, change)) << errorText(ctx_);
    cvDisconnect(ctx_, slot);
    cvDbSetTestFileWrapper(nullptr);
    ASSERT_LT(connect(ctx_, "reads.db"), 16) << errorText(ctx_);
    EXPECT_EQ(rowsOf("r"), (Seen{{'r', static_cast<size_t>(kStoredRows)}}));
    EXPECT_EQ(rowsOf("t"), (Seen{{'n', 300}, {'u', static_cast<size_t>(kChangedRows)}}));
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf("reads.db").c_str())) << errorText(ctx_);
}

// A sort whose temporary table outgrows the smallest cache on a disk that refuses every write: the temporary
// pages that cannot be written stay in memory, and the query gives every row in order. With room back a commit
// goes in, and the file reopens with every row and passes its check.
TEST_F(FullDiskTest, ASortOnAFullDiskGivesEveryRow) {
    constexpr int kRows = 3000;
    gDiskFull = false;
    cvDbSetTestFileWrapper(fillingDiskWrapper(gDiskFull));
    cvInstallDmlExecutors();
    const std::string folder = path("sort");
    const SqlKitOpen smallest{";cache_size=1;cache_max_size=1", "", false};
    std::optional<SqlKit> kit(std::in_place, folder, smallest);
    ASSERT_TRUE(kit->ok()) << kit->errorText();
    // Ids stored out of order; k falls as id rises and has no index, so ORDER BY k needs a sort.
    ASSERT_EQ(0, kit->run([] {
        kitCreateTable("o", {{"id", kCVInteger}, {"k", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
        for (int i = 0; i < kRows; ++i) {
            const int64_t id = (int64_t{i} * 7919) % kRows;
            ASSERT_TRUE(kitInsert("o", {id, int64_t{kRows} - id, std::string(200, 'a' + id % 26)}));
        }
    })) << kit->errorText();
    const auto sorted = [](int rows) {
        SqlKit::Rows expected;
        for (int id = rows - 1; id >= 0; --id) {
            expected.push_back({std::to_string(id), std::string(200, static_cast<char>('a' + id % 26))});
        }
        return expected;
    };
    const char* const query = "SELECT id, note FROM o ORDER BY k";

    gDiskFull = true;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const SqlKit::Rows rows = kit->query(query);
        EXPECT_EQ(0, kit->lastCode()) << kit->errorText();
        ASSERT_EQ(sorted(kRows).size(), rows.size());
        EXPECT_TRUE(rows == sorted(kRows));
    }
    // The main file's commit still finds no room.
    EXPECT_EQ(kCVErrDatabaseFull,
              kit->run([] { ASSERT_TRUE(kitInsert("o", {int64_t{kRows}, int64_t{0}, std::string(200, 'z')})); }));

    gDiskFull = false;
    const SqlKit::Rows again = kit->query(query);
    EXPECT_EQ(0, kit->lastCode()) << kit->errorText();
    EXPECT_TRUE(again == sorted(kRows));
    ASSERT_EQ(0, kit->run([] {
        ASSERT_TRUE(kitInsert("o", {int64_t{kRows}, int64_t{0}, std::string(200, 'a' + kRows % 26)}));
    })) << kit->errorText();
    EXPECT_TRUE(kit->query(query) == sorted(kRows + 1));
    kit.reset();
    cvDbSetTestFileWrapper(nullptr);

    kit.emplace(folder, SqlKitOpen{smallest.connection, "", true});
    ASSERT_TRUE(kit->ok()) << kit->errorText();
    const SqlKit::Rows reopened = kit->query(query);
    EXPECT_EQ(0, kit->lastCode()) << kit->errorText();
    EXPECT_TRUE(reopened == sorted(kRows + 1));
    kit.reset();
    EXPECT_EQ(0, cvCheckDatabase(ctx_, ("DBF=" + folder + "/kit.db").c_str())) << errorText(ctx_);
}

// A commit made while the disk is full, of a transaction larger than the smallest cache: marking its rows reads
// row-directory leaves whose frames hold changed pages that cannot be written back, and the reads take clean
// frames instead. The commit answers -604 and is undone, and the database is not failed: it reads as committed
// before while the disk stays full (the query's own end may still find no room for its checkpoint), commits the
// same rows once there is room, and reopens with them.
TEST_F(FullDiskTest, ACommitWhoseMarkingMeetsNoRoomAnswersItAndCommitsOnceThereIsRoom) {
    constexpr int kRows = 3000;
    gDiskFull = false;
    cvDbSetTestFileWrapper(fillingDiskWrapper(gDiskFull));
    const std::string folder = path("marking");
    const SqlKitOpen smallest{";cache_size=1;cache_max_size=1", "", false};
    std::optional<SqlKit> kit(std::in_place, folder, smallest);
    ASSERT_TRUE(kit->ok()) << kit->errorText();
    const auto insertRows = [](int64_t first) {
        for (int64_t id = first; id < first + kRows; ++id) {
            ASSERT_TRUE(kitInsert("o", {id, std::string(200, 'a' + id % 26)}));
        }
    };
    ASSERT_EQ(0, kit->run([&] {
        kitCreateTable("o", {{"id", kCVInteger}, {"note", kCVVarchar, 250, true}}, {{{0}}});
        insertRows(0);
    })) << kit->errorText();
    const char* const count = "SELECT count(*) FROM o";

    EXPECT_EQ(kCVErrDatabaseFull, kit->run([&] {
        insertRows(kRows);
        gDiskFull = true;
        (void)cvCommit();
    }));
    EXPECT_NE(std::string::npos, kit->errorText().find("No space left on device")) << kit->errorText();
    bool failed = true;
    (void)kit->run([&] { failed = cvCurrentDatabase()->failureRecorded != 0; });
    EXPECT_FALSE(failed);
    EXPECT_EQ(kit->query(count), (SqlKit::Rows{{std::to_string(kRows)}}));

    gDiskFull = false;
    ASSERT_EQ(0, kit->run([&] { insertRows(kRows); })) << kit->errorText();
    EXPECT_EQ(kit->query(count), (SqlKit::Rows{{std::to_string(2 * kRows)}}));
    kit.reset();
    cvDbSetTestFileWrapper(nullptr);

    kit.emplace(folder, SqlKitOpen{smallest.connection, "", true});
    ASSERT_TRUE(kit->ok()) << kit->errorText();
    EXPECT_EQ(kit->query(count), (SqlKit::Rows{{std::to_string(2 * kRows)}}));
    kit.reset();
    EXPECT_EQ(0, cvCheckDatabase(ctx_, ("DBF=" + folder + "/kit.db").c_str())) << errorText(ctx_);
}

}  // namespace

namespace {

// The disks of the table below: one that refuses every write from a moment on, and a small file system that the
// database's files fill (they cannot grow, the bytes they hold take their writes).
SmallDisk gSmallDisk;

struct NoRoomCase {
    const char* statement;
    bool smallDisk;
    double room;  // small disk: the room left, as a share of the bytes in use (0.84: an index build fails half way)
    int64_t rowsAfter;  // rows of t once the statement is in
    int64_t sumAfter;   // sum(n) then
    bool smallestCache = false;  // a cache of one chunk: pages the undo puts back are written back and read again
};

// Table t: 4,000 rows of about 210 bytes (n = id % 97: sum 191,149), loaded in one transaction.
constexpr int64_t kLoadedRows = 4000;
constexpr int64_t kLoadedSum = 191149;

const NoRoomCase kNoRoomCases[] = {
    {"DELETE FROM t WHERE id < 1", false, 0, kLoadedRows - 1, kLoadedSum},
    {"DELETE FROM t WHERE id < 50", false, 0, kLoadedRows - 50, kLoadedSum - 1225},
    {"DELETE FROM t WHERE id < 400", false, 0, kLoadedRows - 400, kLoadedSum - 18690},
    {"DELETE FROM t WHERE id < 400", true, 0, kLoadedRows - 400, kLoadedSum - 18690},
    {"DELETE FROM t WHERE id < 400", false, 0, kLoadedRows - 400, kLoadedSum - 18690, true},
    {"UPDATE t SET n = n + 1 WHERE id < 600", false, 0, kLoadedRows, kLoadedSum + 600, true},
    {"UPDATE t SET n = n + 1 WHERE id < 600", false, 0, kLoadedRows, kLoadedSum + 600},
    {"UPDATE t SET n = n + 1 WHERE id < 600", true, 0, kLoadedRows, kLoadedSum + 600},
    {"CREATE INDEX t_n ON t (n)", false, 0, kLoadedRows, kLoadedSum},
    {"CREATE INDEX t_n ON t (n)", true, 0, kLoadedRows, kLoadedSum},
    {"CREATE INDEX t_n ON t (n)", true, 0.003, kLoadedRows, kLoadedSum},
    {"CREATE INDEX t_note ON t (note, id)", true, 0, kLoadedRows, kLoadedSum},
    {"CREATE INDEX t_note ON t (note, id)", true, 0.5, kLoadedRows, kLoadedSum},
    {"CREATE INDEX t_note ON t (note, id)", true, 0.84, kLoadedRows, kLoadedSum},
    {"CREATE UNIQUE INDEX t_unique ON t (note)", true, 0.84, kLoadedRows, kLoadedSum},
};

// A statement that finds no room (a DELETE, an UPDATE, an index build, each at points where the disk fills)
// answers -604, and the database is neither failed nor damaged: ROLLBACK and a SELECT answer (a SELECT's rows as
// committed before; while the disk stays full a request's own end may still find no room for its checkpoint),
// and once there is room an INSERT commits; the file reopens with every row and passes its check. A statement
// that found room after all is in, as it would be on any disk.
TEST_F(FullDiskTest, AStatementThatFindsNoRoomLeavesTheConnectionGoingOn) {
    cvInstallDmlExecutors();
    int number = 0;
    for (const NoRoomCase& c : kNoRoomCases) {
        SCOPED_TRACE(std::string(c.statement) +
                     (c.smallDisk ? " on a small disk, room " + std::to_string(c.room)
                                  : " on a disk that refuses every write") +
                     (c.smallestCache ? ", smallest cache" : ""));
        gDiskFull = false;
        gSmallDisk.limit = UINT64_MAX;
        cvDbSetTestFileWrapper(c.smallDisk ? smallDiskWrapper(gSmallDisk) : fillingDiskWrapper(gDiskFull));
        const std::string folder = path("noroom" + std::to_string(number++));
        const std::string cache = c.smallestCache ? ";cache_size=1;cache_max_size=1" : "";
        std::optional<SqlKit> kit(std::in_place, folder, SqlKitOpen{cache, "", false});
        ASSERT_TRUE(kit->ok()) << kit->errorText();
        ASSERT_EQ(0, kit->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, note VARCHAR(250))"))
            << kit->errorText();
        ASSERT_EQ(0, kit->run([] {
            for (int64_t id = 0; id < kLoadedRows; ++id) {
                ASSERT_TRUE(kitInsert("t", {id, id % 97, std::string(200, 'a' + id % 26) + std::to_string(id)}));
            }
        })) << kit->errorText();
        const auto rowsAndSum = [&](int64_t rows, int64_t sum) {
            return SqlKit::Rows{{std::to_string(rows), std::to_string(sum)}};
        };
        const char* const count = "SELECT count(*), sum(n) FROM t";
        const auto healthy = [&] {
            bool failed = true;
            bool damaged = true;
            (void)kit->run([&] {
                failed = cvCurrentDatabase()->failureRecorded != 0;
                damaged = cvCurrentDatabase()->damaged != 0;
            });
            EXPECT_FALSE(failed);
            EXPECT_FALSE(damaged);
        };

        gDiskFull = true;
        gSmallDisk.limit = gSmallDisk.used() + static_cast<uint64_t>(c.room * static_cast<double>(gSmallDisk.used()));
        const int32_t code = kit->exec(c.statement);
        ASSERT_TRUE(code == 0 || code == kCVErrDatabaseFull) << kit->errorText();
        if (code != 0) {
            EXPECT_NE(std::string::npos, kit->errorText().find("No space left on device")) << kit->errorText();
        }
        const SqlKit::Rows expected = code == 0 ? rowsAndSum(c.rowsAfter, c.sumAfter) : rowsAndSum(kLoadedRows, kLoadedSum);
        healthy();
        const int32_t rollback = kit->exec("ROLLBACK");
        EXPECT_TRUE(rollback == 0 || rollback == kCVErrDatabaseFull) << kit->errorText();
        EXPECT_EQ(kit->query(count), expected);
        EXPECT_TRUE(kit->lastCode() == 0 || kit->lastCode() == kCVErrDatabaseFull) << kit->errorText();
        healthy();

        gDiskFull = false;
        gSmallDisk.limit = UINT64_MAX;
        EXPECT_EQ(0, kit->exec("INSERT INTO t VALUES (100000, 3, 'otra')")) << kit->errorText();
        const SqlKit::Rows withInsert = rowsAndSum(std::stoll(expected[0][0]) + 1, std::stoll(expected[0][1]) + 3);
        EXPECT_EQ(kit->query(count), withInsert);
        EXPECT_EQ(0, kit->lastCode()) << kit->errorText();
        // The index the failed statement would have made is not there: it can be made now.
        if (code != 0 && std::string(c.statement).rfind("CREATE", 0) == 0) {
            EXPECT_EQ(0, kit->exec(c.statement)) << kit->errorText();
        }
        kit.reset();
        cvDbSetTestFileWrapper(nullptr);

        kit.emplace(folder, SqlKitOpen{cache, "", true});
        ASSERT_TRUE(kit->ok()) << kit->errorText();
        EXPECT_EQ(kit->query(count), withInsert);
        kit.reset();
        EXPECT_EQ(0, cvCheckDatabase(ctx_, ("DBF=" + folder + "/kit.db").c_str())) << errorText(ctx_);
    }
}

}  // namespace
