// Database start and stop, the catalog across close and reopen, and the row-change rules across
// connections.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"

namespace {

// Runs databases through one or two connections and checks what each sees before and after a
// commit, a rollback or a refused statement. Work is passed as a lambda to on(), which runs it for
// the given context and returns a code that the tests compare with 0 or with an error constant. A
// change stays uncommitted from one on() call to the next until a lambda commits it, which lets a
// second connection look at it in between. createDb or connect has to come first, because the kit
// calls work on the context's current database.
class DbDatabaseTest : public DbKitTest {
  protected:
    // ASSERT_EQ leaves only this helper, so a failed creation marks the test as failed but the
    // caller carries on. The commit makes the table visible to other connections and leaves no
    // table creation pending in the transaction that follows.
    void makeItems(CVContext* ctx) {
        ASSERT_EQ(0, on(ctx,
                        [] {
                            kitCreateTable("items", {{"id", kCVInteger}, {"name", kCVVarchar, 40, true}}, {{{0}}});
                            cvCommit();
                        }))
            << errorText(ctx);
    }
    // The count is what ctx may see, so it depends on its isolation and on its own uncommitted
    // changes. The code of on() is not passed on: n stays 0 when the scan does not get as far as
    // assigning it.
    size_t count(CVContext* ctx, const char* table = "items") {
        size_t n = 0;
        on(ctx, [&] { n = kitScan(table).size(); });
        return n;
    }
};

TEST_F(DbDatabaseTest, StateByteGoesFromCreatedToOpenToClosed) {
    const uint8_t slot = createDb(ctx_, "life.db");
    // The slot is used to look up the database on the next line, so the test stops unless it is a
    // real connection slot.
    ASSERT_LT(slot, 16);
    CVDatabase* db = cvDatabaseOfSlot(slot);
    EXPECT_EQ(0, db->openedFromState);
    EXPECT_EQ(2, fileState("life.db"));
    // This is the only connection, so its end closes the database and the state in the file goes
    // from 2 to 1.
    cvDisconnect(ctx_, slot);
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
    EXPECT_EQ(1, fileState("life.db"));
    const uint8_t again = connect(ctx_, "life.db");
    ASSERT_LT(again, 16) << errorText(ctx_);
    // openedFromState keeps the state the file had when it was opened: 0 for the database just
    // created, 1 here after the close above.
    EXPECT_EQ(1, cvDatabaseOfSlot(again)->openedFromState);
    // The open state reaches the file with the first checkpoint, which the first commit writes.
    makeItems(ctx_);
    EXPECT_EQ(2, fileState("life.db"));
}

TEST_F(DbDatabaseTest, CatalogRecordsSurviveCloseAndReopen) {
    const uint8_t slot = createDb(ctx_, "cat.db");
    makeItems(ctx_);
    ASSERT_EQ(0, on(ctx_,
                    [] {
                        // Two indexes: the first on column 0 (k), the second, by_v, on column 1
                        // and then column 0. The key order matters, since it is compared after the
                        // reopen.
                        kitCreateTable("other", {{"k", kCVBigint}, {"v", kCVVarchar, 10, true}},
                                       {{{0}}, {{1, 0}, 0, 8, "by_v"}});
                        kitInsert("items", {int64_t{1}, std::string("one")});
                        kitInsert("items", {int64_t{2}, std::string("two")});
                        kitInsert("other", {int64_t{7}, std::string("x")});
                        cvCommit();
                    }))
        << errorText(ctx_);
    cvDisconnect(ctx_, slot);
    ASSERT_LT(connect(ctx_, "cat.db"), 16) << errorText(ctx_);
    on(ctx_, [] {
        // The table was created as "items"; finding it as "ITEMS" shows that the lookup ignores
        // case.
        CVTableDescriptor* items = kitTable("ITEMS");
        ASSERT_NE(nullptr, items);
        // 21 is the id of the first table made in a new database and 22 that of the second. Both
        // must come back unchanged from the file.
        EXPECT_EQ(21, items->objectId);
        EXPECT_EQ(2, items->ColumnCount());
        EXPECT_EQ("name", items->columns[1].name);
        EXPECT_TRUE(items->columns[1].Nullable());
        CVTableDescriptor* other = kitTable("other");
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(22, other->objectId);
        ASSERT_EQ(2, other->IndexCount());
        EXPECT_EQ("by_v", other->indexes[1].name);
        EXPECT_EQ((std::vector<uint16_t>{1, 0}), other->indexes[1].keys);
        auto rows = kitScan("items");
        ASSERT_EQ(2u, rows.size());
        // rows[1] is the row with id 2, so this check relies on the scan giving the rows in id
        // order.
        EXPECT_EQ(KitValue(std::string("two")), rows[1][1]);
        // Reading through index 1 shows that by_v came back with its entry, and not only with its
        // definition.
        EXPECT_EQ(1u, kitScan("other", 1).size());
        EXPECT_TRUE(cvValidateIndexes(items, true));
        EXPECT_TRUE(cvValidateIndexes(other, true));
        // The list is loaded before its first element is read. The test made no publication
        // itself, so qk_default_pub comes with the new database.
        EXPECT_EQ(1, cvDbLoadPublications(cvCurrentDatabase()) ? 1 : 0);
        EXPECT_EQ("qk_default_pub", cvCurrentDatabase()->publications[0].name);
    });
}

TEST_F(DbDatabaseTest, UncommittedInsertIsSeenOnlyByReadUncommitted) {
    createDb(ctx_, "iso.db");
    makeItems(ctx_);
    CVContext* b = newContext();
    ASSERT_LT(connect(b, "iso.db"), 16) << errorText(b);
    ASSERT_EQ(0, on(ctx_, [] { kitInsert("items", {int64_t{1}, std::string("a")}); }));
    EXPECT_EQ(1u, count(ctx_));
    EXPECT_EQ(0u, count(b));
    // Option 5 is the isolation level, and its value is accepted in upper or lower case. The
    // counts of b run 0, 1, 0, 1: hidden, seen uncommitted, hidden again, then committed.
    on(b, [] { cvDbSetOption(cvCurrentDatabase(), 5, "READ_UNCOMMITTED", 0xFFFF); });
    EXPECT_EQ(1u, count(b));
    on(b, [] { cvDbSetOption(cvCurrentDatabase(), 5, "read_committed", 0xFFFF); });
    EXPECT_EQ(0u, count(b));
    on(ctx_, [] { cvCommit(); });
    EXPECT_EQ(1u, count(b));
}

TEST_F(DbDatabaseTest, UncommittedDeleteStillShowsTheRowToOthers) {
    createDb(ctx_, "del.db");
    makeItems(ctx_);
    CVContext* b = newContext();
    ASSERT_LT(connect(b, "del.db"), 16);
    on(ctx_, [] {
        kitInsert("items", {int64_t{1}, std::string("a")});
        cvCommit();
        // The deletion is left uncommitted on purpose: its own connection then counts 0 rows while
        // b still counts 1, until the commit below.
        EXPECT_EQ(1, kitDeleteWhere("items", int64_t{1}));
    });
    EXPECT_EQ(0u, count(ctx_));
    EXPECT_EQ(1u, count(b));
    on(ctx_, [] { cvCommit(); });
    EXPECT_EQ(0u, count(b));
}

TEST_F(DbDatabaseTest, ChangingAnotherConnectionsUncommittedRowIsRefused) {
    createDb(ctx_, "lock.db");
    makeItems(ctx_);
    CVContext* b = newContext();
    ASSERT_LT(connect(b, "lock.db"), 16);
    // Only two connections exist, so if entry 0 of the transaction table is not owned by ctx_, its
    // entry is 1. The error raised below must name this entry.
    const uint8_t slotA = cvDatabaseOfSlot(ctx_->ConnectionSlot())->transactions[0].owner == ctx_ ? 0 : 1;
    on(ctx_, [] { kitInsert("items", {int64_t{5}, std::string("mine")}); });
    // Under read committed b would not see row 5, and its delete would find nothing to be refused
    // on.
    on(b, [] { cvDbSetOption(cvCurrentDatabase(), 5, "read_uncommitted", 0xFFFF); });
    const int32_t code = on(b, [] { kitDeleteWhere("items", int64_t{5}); });
    EXPECT_EQ(kCVErrRowLocked, code);
    char parm[8] = {};
    CVError block;
    // The error is copied out of b before b runs anything else. Parameter 1 is the holder's
    // transaction entry as text, for example "0".
    block.CopyFromContext(b);
    cvErrorGetParameter(&block, 1, parm, sizeof parm);
    EXPECT_EQ(std::to_string(slotA), parm);
    // The refused statement left the row as it was.
    EXPECT_EQ(1u, count(ctx_));
    on(ctx_, [] { cvCommit(); });
    EXPECT_EQ(1u, count(b));
}

TEST_F(DbDatabaseTest, UpdateThatChangesNothingLogsNothing) {
    createDb(ctx_, "same.db");
    makeItems(ctx_);
    on(ctx_, [] {
        kitInsert("items", {int64_t{1}, std::string("a")});
        cvCommit();
        // The row is found and counted as updated, yet equal values add nothing to the log. The
        // commit just before matters, because the insert's own log entries would otherwise still
        // be there.
        EXPECT_EQ(1, kitUpdateWhere("items", int64_t{1}, {int64_t{1}, std::string("a")}));
        EXPECT_TRUE(cvCurrentTransactionEntry()->log.empty());
        EXPECT_EQ(1, kitUpdateWhere("items", int64_t{1}, {int64_t{1}, std::string("b")}));
        // One real change of name, from "a" to "b", adds two log entries.
        EXPECT_EQ(2u, cvCurrentTransactionEntry()->log.size());
    });
}

TEST_F(DbDatabaseTest, RollbackUndoesInsertAndUpdateInOrder) {
    createDb(ctx_, "undo.db");
    makeItems(ctx_);
    on(ctx_, [] {
        kitInsert("items", {int64_t{1}, std::string("kept")});
        cvCommit();
        kitInsert("items", {int64_t{2}, std::string("new")});
        // Both rows get more than one change in the same transaction: row 2 is inserted and then
        // updated, row 1 updated and then deleted. Undoing them has to bring row 1 back from
        // deleted through "changed" to "kept", and remove row 2 altogether.
        kitUpdateWhere("items", int64_t{2}, {int64_t{2}, std::string("newer")});
        kitUpdateWhere("items", int64_t{1}, {int64_t{1}, std::string("changed")});
        kitDeleteWhere("items", int64_t{1});
        cvRollback();
        auto rows = kitScan("items");
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(KitValue(std::string("kept")), rows[0][1]);
        EXPECT_TRUE(cvValidateIndexes(kitTable("items"), true));
        char text[32];
        qkfunc("rowcount", "items", text, sizeof text);
        // The first number counts the live rows; the second also counts a deleted row that is kept
        // for upload. "1,1" therefore shows that row 2 left nothing behind.
        EXPECT_STREQ("1,1", text);
    });
}

TEST_F(DbDatabaseTest, DuplicateKeyFailsTheStatementOnly) {
    createDb(ctx_, "dup.db");
    makeItems(ctx_);
    on(ctx_, [] {
        kitInsert("items", {int64_t{1}, std::string("a")});
        cvCommit();
    });
    EXPECT_EQ(kCVErrDuplicateKey, on(ctx_, [] { kitInsert("items", {int64_t{1}, std::string("b")}); }));
    on(ctx_, [] {
        EXPECT_EQ(1u, kitScan("items").size());
        // The refused insert must not leave an index entry without a row, which a row count alone
        // would not show.
        EXPECT_TRUE(cvValidateIndexes(kitTable("items"), true));
    });
}

// Updates that change only a column no index holds: the new version is reached through the entries of the
// version it replaces until the commit gives it that version's place.
class DbUnindexedUpdateTest : public DbKitTest {
  protected:
    // The base SetUp runs first because ctx_ is used straight after it. If the table cannot be
    // made, the fatal failure here keeps the test body from running.
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "keyed.db");
        ASSERT_EQ(0, on(ctx_, [] {
                      // Column 0 is the key of the first index and column 1 that of the unique
                      // by_k. The column note is in neither, so a change of note alone leaves
                      // every index key as it was.
                      kitCreateTable("keyed", {{"id", kCVInteger}, {"k", kCVInteger}, {"note", kCVVarchar, 20, true}},
                                     {{{0}}, {{1}, kCVIndexUnique, 8, "by_k"}});
                      kitInsert("keyed", {int64_t{1}, int64_t{10}, std::string("a")});
                      kitInsert("keyed", {int64_t{2}, int64_t{20}, std::string("b")});
                      kitInsert("keyed", {int64_t{3}, int64_t{30}, std::string("c")});
                      cvCommit();
                  }))
            << errorText(ctx_);
    }
    // The note is turned into a std::string so that the row holds the same type of value as a
    // scanned one and can be compared with it.
    static KitRow row(int64_t id, int64_t k, const char* note) { return {id, k, std::string(note)}; }
    // The rows through each index and through the row directory must be the same, and the indexes sound.
    static std::vector<KitRow> rowsSeen() {
        std::vector<KitRow> byId = kitScan("keyed", 0);
        std::vector<KitRow> byK = kitScan("keyed", 1);
        // This scan comes in k order, so it is sorted before the comparison. With k values 10, 20
        // and 5 for rows 1, 2 and 3 it gives 3, 1, 2. A KitRow starts with the id, so sorting
        // restores id order.
        std::sort(byK.begin(), byK.end());
        EXPECT_EQ(byId, byK) << "by k";
        std::vector<KitRow> direct = kitScan("keyed", 0, kCVScanDirectory);
        std::sort(direct.begin(), direct.end());
        EXPECT_EQ(byId, direct) << "row directory";
        EXPECT_TRUE(cvValidateIndexes(kitTable("keyed"), true));
        return byId;
    }
    // If the scans cannot run, the result stays empty and fails against the three rows the tests
    // expect.
    std::vector<KitRow> rowsOf(CVContext* ctx) {
        std::vector<KitRow> rows;
        on(ctx, [&] { rows = rowsSeen(); });
        return rows;
    }
};

TEST_F(DbUnindexedUpdateTest, EveryReaderSeesTheVersionItsIsolationGives) {
    CVContext* b = newContext();
    ASSERT_LT(connect(b, "keyed.db"), 16) << errorText(b);
    const std::vector<KitRow> before = {row(1, 10, "a"), row(2, 20, "b"), row(3, 30, "c")};
    const std::vector<KitRow> after = {row(1, 10, "a"), row(2, 20, "B"), row(3, 30, "c")};
    ASSERT_EQ(0, on(ctx_, [] { EXPECT_EQ(1, kitUpdateWhere("keyed", int64_t{2}, row(2, 20, "B"))); }));
    EXPECT_EQ(after, rowsOf(ctx_)) << "the updater";
    EXPECT_EQ(before, rowsOf(b)) << "read committed";
    on(b, [] { cvDbSetOption(cvCurrentDatabase(), 5, "read_uncommitted", 0xFFFF); });
    EXPECT_EQ(after, rowsOf(b)) << "read uncommitted";
    on(b, [] { cvDbSetOption(cvCurrentDatabase(), 5, "read_committed", 0xFFFF); });

    // The keys of the new version are taken, in the primary key and in the unique index alike.
    EXPECT_EQ(kCVErrDuplicateKey, on(ctx_, [] { kitInsert("keyed", row(2, 99, "x")); }));
    // Each insert clashes in one index only: (2, 99) on the id and (9, 20) on k. The two error
    // codes thus tell which index refused it.
    EXPECT_EQ(kCVErrDuplicateIndexKey, on(ctx_, [] { kitInsert("keyed", row(9, 20, "x")); }));
    // A second update of the same row, and one that changes a key.
    ASSERT_EQ(0, on(ctx_, [] {
                  EXPECT_EQ(1, kitUpdateWhere("keyed", int64_t{2}, row(2, 20, "BB")));
                  // This one changes k from 30 to 5, so by_k needs a different entry, unlike the
                  // updates of note alone.
                  EXPECT_EQ(1, kitUpdateWhere("keyed", int64_t{3}, row(3, 5, "c")));
              }));
    const std::vector<KitRow> last = {row(1, 10, "a"), row(2, 20, "BB"), row(3, 5, "c")};
    EXPECT_EQ(last, rowsOf(ctx_));
    // b is back on read committed, so it must still find row 3 with k 30, through by_k as well as
    // by id.
    EXPECT_EQ(before, rowsOf(b));
    ASSERT_EQ(0, on(ctx_, [] { cvCommit(); })) << errorText(ctx_);
    EXPECT_EQ(last, rowsOf(b));
    EXPECT_EQ(last, rowsOf(ctx_));
    on(ctx_, [] {
        char text[32];
        qkfunc("rowcount", "keyed", text, sizeof text);
        // Three updates were made to two rows, and the versions they replaced must not be counted
        // once the commit is done.
        EXPECT_STREQ("3,3", text);
    });
}

TEST_F(DbUnindexedUpdateTest, AFailingStatementAndARollbackUndoIt) {
    const std::vector<KitRow> before = {row(1, 10, "a"), row(2, 20, "b"), row(3, 30, "c")};
    // One statement: a note of row 1, then row 2 given row 1's k, which the unique index refuses at the end of
    // the statement: both changes go.
    const int32_t code = on(ctx_, [] {
        CVTableDescriptor* t = kitTable("keyed");
        CVRowBuffer r(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &r, kCVScanIndex);
        while (scan.Fetch(1)) {
            const int64_t id = std::get<int64_t>(kitGetRow(r)[0]);
            if (id == 1) {
                kitSetRow(r, row(1, 10, "A"));
                EXPECT_TRUE(scan.UpdateRow());
            } else if (id == 2) {
                kitSetRow(r, row(2, 10, "b"));
                // The update itself succeeds although k 10 now belongs to rows 1 and 2; uniqueness
                // is not judged until the statement ends.
                EXPECT_TRUE(scan.UpdateRow());
            }
        }
        scan.Close();
        // The duplicate is raised here, and the code of on() is how the test sees it. Without this
        // call the statement would not be ended inside the lambda.
        cvEndStatement();
    });
    EXPECT_EQ(kCVErrDuplicateIndexKey, code);
    EXPECT_EQ(before, rowsOf(ctx_));

    ASSERT_EQ(0, on(ctx_, [] {
                  EXPECT_EQ(1, kitUpdateWhere("keyed", int64_t{1}, row(1, 10, "A")));
                  // The second update starts from a version that is itself uncommitted, and row 3
                  // is deleted after an update. The rollback has to go back past every step to the
                  // committed rows.
                  EXPECT_EQ(1, kitUpdateWhere("keyed", int64_t{1}, row(1, 10, "AA")));
                  EXPECT_EQ(1, kitUpdateWhere("keyed", int64_t{3}, row(3, 30, "C")));
                  EXPECT_EQ(1, kitDeleteWhere("keyed", int64_t{3}));
                  cvRollback();
              }));
    EXPECT_EQ(before, rowsOf(ctx_));
    // The rows are as they were for what follows: an update and a commit.
    ASSERT_EQ(0, on(ctx_, [] {
                  EXPECT_EQ(1, kitUpdateWhere("keyed", int64_t{1}, row(1, 10, "A")));
                  cvCommit();
              }));
    EXPECT_EQ((std::vector<KitRow>{row(1, 10, "A"), row(2, 20, "b"), row(3, 30, "c")}), rowsOf(ctx_));
}

}  // namespace

namespace {

// The fixture adds no table of its own, because each test below needs its own database, and some
// need particular connection parameters.
class DbMoreDatabaseTest : public DbKitTest {};

TEST_F(DbMoreDatabaseTest, DeletesThatAreNotUploadedLeaveNoRowBehind) {
    createDb(ctx_, "nu.db");
    on(ctx_, [] {
        kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
        kitInsert("t", {int64_t{1}});
        kitInsert("t", {int64_t{2}});
        cvCommit();
        // Row 1 as the server knows it (no upload history).
        CVTableDescriptor* t = kitTable("t");
        // The flags are set to 0, which clears the mark left by the insert. Only row 1 is touched,
        // so row 2 still counts as new since the last upload.
        cvRowDirSet(t, 1, kCVOwnerCommitted, 0);
        cvCurrentTransactionEntry()->flags |= kCVTxDeletesNotUploaded;
        kitDeleteWhere("t", int64_t{1});
        EXPECT_EQ(kCVRowDeletedNoUpload, cvRowDirGetFlags(t, 1) & kCVRowDeleteMask);
        // The flag covers only the deletion of row 1. The cast is there because ~ works on an int,
        // while flags is a single byte.
        cvCurrentTransactionEntry()->flags &= static_cast<uint8_t>(~kCVTxDeletesNotUploaded);
        kitDeleteWhere("t", int64_t{2});
        cvCommit();
        char text[16];
        qkfunc("rowcount", "t", text, sizeof text);
        // Row 1 is gone; row 2 was inserted since the last upload, so its deletion has nothing to upload.
        EXPECT_STREQ("0,0", text);
        EXPECT_TRUE(cvValidateIndexes(t, true));
    });
}

TEST_F(DbMoreDatabaseTest, DeletingARowTheServerKnowsKeepsItForUpload) {
    createDb(ctx_, "up.db");
    on(ctx_, [] {
        kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
        kitInsert("t", {int64_t{1}});
        cvCommit();
        CVTableDescriptor* t = kitTable("t");
        // As the row no longer looks newly inserted, its deletion is something the server has to
        // be told about.
        cvRowDirSet(t, 1, kCVOwnerCommitted, 0);
        kitDeleteWhere("t", int64_t{1});
        cvCommit();
        char text[16];
        qkfunc("rowcount", "t", text, sizeof text);
        // No live row is left, but the deleted one is still counted because it waits for upload.
        // The delete that was not to be uploaded ends with "0,0" instead.
        EXPECT_STREQ("0,1", text);
        EXPECT_TRUE(cvRowStatusPending(cvRowDirGetFlags(t, 1)));
    });
}

TEST_F(DbMoreDatabaseTest, EncryptedDatabaseNeedsItsKeyAndErrorsNeverShowIt) {
    createDb(ctx_, "enc.db", "DBPYR=Ngh1yIffdzgLqp;CON=a");
    char text[32];
    on(ctx_, [&] { cvDbPropertyValue(cvCurrentDatabase(), 11, text, sizeof text); });
    EXPECT_STREQ("AES", text);
    // The only connection goes first, so that the attempts below open the file afresh and do not
    // join a running database.
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    EXPECT_EQ(kCVNoConnectionSlot, connect(ctx_, "enc.db", "DBKEY=wrongWrongKey"));
    EXPECT_EQ(kCVErrBadKey, ctx_->sqlcode);
    EXPECT_EQ(std::string::npos, errorText(ctx_).find("wrongWrongKey"));
    // The quote is never closed, so the parameter text itself is malformed. Its error must not
    // repeat the key either.
    EXPECT_EQ(kCVNoConnectionSlot, connect(ctx_, "enc.db", "DBKEY=\"unterminated"));
    EXPECT_EQ(std::string::npos, errorText(ctx_).find("unterminated"));
    // The refused attempts must not stop the right key from opening the file.
    EXPECT_LT(connect(ctx_, "enc.db", "DBPYR=Ngh1yIffdzgLqp"), 16) << errorText(ctx_);
}

TEST_F(DbMoreDatabaseTest, AWrongKeyCannotJoinTheRunningDatabase) {
    // ctx_ stays connected throughout, so b meets a database that is already running, and the key
    // must be checked on joining too.
    createDb(ctx_, "enc.db", "DBPYR=Ngh1yIffdzgLqp;CON=a");
    CVContext* b = newContext();
    for (const char* parameters : {"DBKEY=wrongWrongKey", ""}) {
        EXPECT_EQ(kCVNoConnectionSlot, connect(b, "enc.db", parameters)) << "with \"" << parameters << "\"";
        EXPECT_EQ(kCVErrBadKey, b->sqlcode) << parameters;
    }
    EXPECT_LT(connect(b, "enc.db", "DBPYR=Ngh1yIffdzgLqp"), 16) << errorText(b);
}

TEST_F(DbMoreDatabaseTest, TablesOfAnotherDatabaseAreSeparate) {
    createDb(ctx_, "one.db", "CON=1");
    on(ctx_, [] {
        kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
        kitInsert("t", {int64_t{1}});
        cvCommit();
    });
    CVContext* b = newContext();
    createDb(b, "two.db");
    on(b, [] {
        // one.db is open at the same time and has a table t, but names are looked up in the
        // current database of b, which has none yet.
        EXPECT_EQ(nullptr, kitTable("t"));
        // The second t has other columns than the first, so a mix-up of the two would show in the
        // rows read back below.
        kitCreateTable("t", {{"id", kCVInteger}, {"v", kCVVarchar, 8, true}}, {{{0}}});
        kitInsert("t", {int64_t{5}, std::string("five")});
        cvCommit();
    });
    on(ctx_, [] { EXPECT_EQ(1u, kitScan("t").size()); });
    on(b, [] { EXPECT_EQ((std::vector<KitRow>{{int64_t{5}, std::string("five")}}), kitScan("t")); });
}

}  // namespace
