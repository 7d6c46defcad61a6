/*
 * Runs schema changes that alter the layout against a real database file: creating and dropping
 * tables, columns and indexes, with the rows converted or rebuilt on the way. A typical test makes
 * its change inside a request, checks the live descriptors and rows, reopens the database to see
 * what the catalog stored, and lets ExpectSound check the whole file. Page counts taken after
 * checkpoints show whether space was freed. Failed changes get the same treatment, because they
 * must leave definition and rows as they were, both in memory and on disk.
 */
#include "engine/core/schema/CVSchemaLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/events/CVEventHooks.h"
#include "engine/core/events/CVEvents.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/schema/CVSchemaChange.h"
#include "engine/core/schema/CVSchemaHooks.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/storage/CVPageMap.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/kit/DbKit.h"
#include "engine/kit/KitDescriptor.h"

namespace {

CVDatabase* db() {
    return cvCurrentDatabase();
}

// Handles are looked up again by name at each use, because dropping a table gives the tables after
// it a lower handle. A name that does not exist yields kCVNoTable.
uint16_t handleOf(const char* name) {
    CVTableDescriptor* t = kitTable(name);
    return t ? t->handle : kCVNoTable;
}

// Builds a descriptor that is not yet part of any database. The caller may still add to it, as
// MakeParentAndChild does with its foreign key, before cvDbCreateTable takes it over.
std::unique_ptr<CVTableDescriptor> describe(const std::string& name, std::initializer_list<KitColumn> columns,
                                            std::initializer_list<KitIndex> indexes) {
    return kitTableDescriptor(name, std::vector<KitColumn>(columns), std::vector<KitIndex>(indexes));
}

CVColumnDescriptor column(const char* name, uint8_t type, uint16_t size, bool nullable) {
    CVColumnDescriptor c;
    c.name = name;
    c.type = static_cast<uint8_t>(type | (nullable ? kCVColNullable : 0));
    c.size = size;
    return c;
}

// Describes an index for cvDbAddIndex or for a descriptor under construction. A foreign key needs
// refTable, the handle of a parent that exists already; refIndex keeps its default.
CVIndexDescriptor index(const char* name, std::vector<uint16_t> keys, uint16_t flags, uint16_t refTable = kCVNoTable) {
    CVIndexDescriptor x;
    x.name = name;
    x.keys = std::move(keys);
    x.flags = flags;
    x.hashSize = 8;
    x.refTable = refTable;
    return x;
}

// Reads the counter of the main file's page map. Tests take a checkpoint before comparing two
// readings, so that pages given up by a change no longer count.
uint32_t pagesInUse() {
    return db()->store->maps[0]->inUse;
}

// Pages of the main file that hold records (rows and the like), as the map's tags tell them.
uint32_t recordPagesInUse() {
    const CVPageMap& map = *db()->store->maps[0];
    uint32_t pages = 0;
    for (uint32_t logical = 1; logical < map.logicalHigh; ++logical) {
        // Logical pages that are multiples of map.e are left out, and the walk starts at 1 for the
        // same reason, as 0 is such a multiple. Of the rest, a page counts when it is in use and
        // tagged as a record page.
        if (logical % map.e != 0 && (map.Entry(logical) & kCVMapInUse) && (map.Tag(logical) & kCVTagRecordPage)) {
            ++pages;
        }
    }
    return pages;
}

class SchemaLayoutTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        cvInstallSchemaHooks();
        createDb(ctx_, "layout.db");
    }

    // Drops the connection so that descriptors and rows seen afterwards come from the file. Tests
    // use it after a change to tell stored results from those that exist only in memory.
    void Reopen() {
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
        connect(ctx_, "layout.db");
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    // The database check: every index against its row directory, every page.
    void ExpectSound() {
        // The check opens the database by its connection string, so the test gives up its own
        // connection first and connects again afterwards. Later requests therefore work on freshly
        // loaded descriptors, and table pointers from before must not be reused.
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
        EXPECT_EQ(cvCheckDatabase(ctx_, dbf("layout.db").c_str()), 0) << errorText(ctx_);
        connect(ctx_, "layout.db");
    }

    // P is created first, because the foreign key of C needs P's handle. The result is P with (1,
    // one) and (2, two), and C with (10, 1), which has fk_p as index 1. P(2) has no child, while
    // P(1) is held by one.
    void MakeParentAndChild() {
        on(ctx_, [] {
            ASSERT_NE(cvDbCreateTable(db(), describe("P", {{"id", kCVInteger}, {"name", kCVVarchar, 20, true}},
                                                     {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk_p"}})),
                      kCVNoTable);
            auto child = describe("C", {{"id", kCVInteger}, {"pid", kCVInteger, 0, true}},
                                  {KitIndex{{0}, kCVIndexUniqueKey, 8, "pk_c"}});
            child->indexes.push_back(index("fk_p", {1}, kCVIndexForeignKey, handleOf("P")));
            ASSERT_NE(cvDbCreateTable(db(), std::move(child)), kCVNoTable);
            kitInsert("P", {int64_t{1}, std::string("one")});
            kitInsert("P", {int64_t{2}, std::string("two")});
            kitInsert("C", {int64_t{10}, int64_t{1}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
};

// The relation is stored by object id, 21 for the first user table and 22 for the second, and must
// be turned back into handles when the file is opened. The refused insert proves the child's side
// of the link, the refused delete the parent's side.
TEST_F(SchemaLayoutTest, CreatedTablesWithAForeignKeySurviveAReopen) {
    MakeParentAndChild();
    Reopen();
    on(ctx_, [] {
        CVTableDescriptor* c = kitTable("C");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(kitTable("P")->objectId, 21);
        EXPECT_EQ(c->objectId, 22);
        ASSERT_EQ(c->IndexCount(), 2);
        EXPECT_EQ(c->indexes[1].refTable, handleOf("P")) << "the parent is found by object id again";
        EXPECT_EQ(kitScan("C").size(), 1u);
        EXPECT_FALSE(kitInsert("C", {int64_t{11}, int64_t{7}})) << "the foreign key is enforced";
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrNoParentRow);
    on(ctx_, [] { EXPECT_FALSE(kitDeleteWhere("P", int64_t{1})); });
    EXPECT_EQ(ctx_->sqlcode, kCVErrReferencedRow) << "the parent knows its child";
    ExpectSound();
}

TEST_F(SchemaLayoutTest, ACreationWhoseCommitFailsLeavesNothingBehind) {
    using Fn = bool (*)();
    const Fn saved = cvDbHooks().commitCheck;
    // Stands in for a commit that fails late, after the creation has done its work. The hook is
    // process-wide, so the saved one is put back right after the request, before any further
    // commit.
    cvDbHooks().commitCheck = [] {
        cvSetError(kCVErrNotPermitted);
        return false;
    };
    on(ctx_, [] {
        EXPECT_EQ(cvDbCreateTable(db(), describe("T", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
    });
    cvDbHooks().commitCheck = saved;
    EXPECT_EQ(ctx_->sqlcode, kCVErrNotPermitted);
    on(ctx_, [] {
        EXPECT_TRUE(db()->userTables.empty());
        // Object id 21 is what the table would have received. Neither the list of user tables nor
        // the catalog may show a trace of it, and the successful creation further down gets 21
        // again, so the failed attempt did not use up the id.
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(cvCatalogReadRow(db(), "tbl", "21", &bytes));
    });
    Reopen();
    on(ctx_, [] {
        EXPECT_EQ(kitTable("T"), nullptr);
        EXPECT_NE(cvDbCreateTable(db(), describe("T", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
        EXPECT_EQ(kitTable("T")->objectId, 21);
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

// The tables get handles 0, 1 and 2 and object ids 21, 22 and 23. Dropping Big moves Z from handle
// 2 to 1 but leaves its object id alone, so Z's rows must still be found under the new handle, now
// and after a reopen.
TEST_F(SchemaLayoutTest, ADroppedTableLeavesTheCatalogAndTheFileAndLaterTablesMoveDown) {
    uint32_t before = 0, filled = 0;
    on(ctx_, [&] {
        ASSERT_NE(cvDbCreateTable(db(), describe("A", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
        ASSERT_NE(cvDbCreateTable(db(), describe("Big", {{"id", kCVInteger}, {"pad", kCVVarchar, 200}},
                                                 {KitIndex{{0}}, KitIndex{{1}, 0, 16, "by_pad"}})),
                  kCVNoTable);
        ASSERT_NE(cvDbCreateTable(db(), describe("Z", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
        kitInsert("Z", {int64_t{5}});
        kitInsert("Z", {int64_t{6}});
        cvCommit();
        cvCheckpoint(db());
        before = pagesInUse();
        // 300 rows with 150 characters each put about 45,000 bytes of text into the records, and
        // the second index adds more pages. That makes the growth large enough to tell whether the
        // drop gave the pages back.
        for (int64_t i = 0; i < 300; ++i) {
            kitInsert("Big", {i, std::string(150, static_cast<char>('a' + i % 26))});
        }
        cvCommit();
        cvCheckpoint(db());
        filled = pagesInUse();
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    // Guards the later comparison: if filling had taken hardly any pages, a drop that freed
    // nothing could pass unnoticed.
    ASSERT_GT(filled, before + 10);

    on(ctx_, [] {
        EXPECT_TRUE(cvDbDropTable(db(), handleOf("Big")));
        EXPECT_EQ(handleOf("Z"), 1) << "the later table moved down";
        EXPECT_TRUE(kitInsert("Z", {int64_t{7}}));
        cvCommit();
        EXPECT_EQ(kitScan("Z").size(), 3u);
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    Reopen();
    on(ctx_, [&] {
        EXPECT_EQ(kitTable("Big"), nullptr);
        std::vector<uint8_t> bytes;
        // The key 22 is Big's object id. Once its entry is gone the id is free, and the table New
        // takes it although Z still holds the higher 23.
        EXPECT_FALSE(cvCatalogReadRow(db(), "tbl", "22", &bytes)) << "catalog entry gone";
        EXPECT_LE(pagesInUse(), before) << "rows, directory and index pages were freed";
        EXPECT_EQ(kitScan("Z").size(), 3u);
        ASSERT_NE(cvDbCreateTable(db(), describe("New", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
        EXPECT_EQ(kitTable("New")->objectId, 22) << "the lowest free object id";
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
}

// A registration is tied to a table by its handle. A has handle 0 and B has 1; dropping A moves B
// to 0, and C then receives 1. If the registration were not moved along, inserts into C would send
// B's notifications.
TEST_F(SchemaLayoutTest, EventRegistrationsFollowATableThatMovesDown) {
    cvInstallEventHooks();
    on(ctx_, [] {
        ASSERT_NE(cvDbCreateTable(db(), describe("A", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
        ASSERT_NE(cvDbCreateTable(db(), describe("B", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
    });
    ASSERT_TRUE(cvCreateEventQueue(ctx_, "Q"));
    ASSERT_TRUE(cvSubscribeQueueToEvent(ctx_, "TableModified", "B", "Q", true));
    const auto notes = [&] {
        int n = 0;
        on(ctx_, [&] { n = cvEventQueueNoteCount(db(), cvCurrent().connectionSlot, "Q"); });
        return n;
    };
    on(ctx_, [] {
        EXPECT_TRUE(cvDbDropTable(db(), handleOf("A")));
        ASSERT_NE(cvDbCreateTable(db(), describe("C", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
        EXPECT_EQ(handleOf("C"), 1) << "C takes the handle B had";
    });
    // The insert runs in a request of its own, so its effects are complete before notes() counts
    // in the next one. The insert into B afterwards proves that the registration still works.
    on(ctx_, [] { EXPECT_TRUE(kitInsert("C", {int64_t{1}})); });
    EXPECT_EQ(notes(), 0) << "B's registration did not stay with its old handle";
    on(ctx_, [] { EXPECT_TRUE(kitInsert("B", {int64_t{1}})); });
    EXPECT_EQ(notes(), 1);
}

// P cannot go while C refers to it. Dropping C also removes its entry from P's referencingKeys,
// and that is what makes the second attempt on P succeed within the same request.
TEST_F(SchemaLayoutTest, DroppingAReferencedParentIsRefused) {
    MakeParentAndChild();
    on(ctx_, [] { EXPECT_FALSE(cvDbDropTable(db(), handleOf("P"))); });
    EXPECT_EQ(errorText(ctx_), "-121 (ERROR) %1:P");
    on(ctx_, [] {
        EXPECT_TRUE(cvDbDropTable(db(), handleOf("C")));
        EXPECT_TRUE(kitTable("P")->referencingKeys.empty());
        EXPECT_TRUE(cvDbDropTable(db(), handleOf("P")));
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SchemaLayoutTest, ColumnChangesConvertTheRowsAndSurviveAReopen) {
    on(ctx_, [] {
        ASSERT_NE(
            cvDbCreateTable(
                db(), describe("T", {{"id", kCVInteger}, {"v", kCVVarchar, 10, true}, {"gone", kCVInteger, 0, true}},
                               {KitIndex{{0}}})),
            kCVNoTable);
        kitInsert("T", {int64_t{1}, std::string("12"), int64_t{7}});
        kitInsert("T", {int64_t{2}, std::monostate{}, int64_t{8}});
        cvCommit();
        // The new column does not allow NULL, so the two existing rows need a value. The constant
        // default supplies "none" for both, as the comparison after the reopen shows.
        CVColumnDescriptor added = column("note", kCVVarchar, 8, false);
        added.defaultKind = kCVDefaultConstant;
        added.defaultText = "none";
        EXPECT_TRUE(cvDbAddColumn(db(), handleOf("T"), added));
        // The empty name leaves the column's name alone: it is still "v" below. Its type changes,
        // so the text "12" becomes the number 12 and NULL stays NULL.
        EXPECT_TRUE(cvDbAlterColumn(db(), handleOf("T"), 1, column("", kCVBigint, 0, true)));
        // Column 2 is "gone". Removing it moves "note" from 3 to 2, which is why the rows compared
        // below have three values.
        EXPECT_TRUE(cvDbDropColumn(db(), handleOf("T"), 2));
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    Reopen();
    on(ctx_, [] {
        CVTableDescriptor* t = kitTable("T");
        ASSERT_EQ(t->ColumnCount(), 3);
        EXPECT_EQ(t->columns[1].name, "v");
        EXPECT_EQ(t->columns[1].DataType(), kCVBigint);
        EXPECT_EQ(t->columns[2].name, "note");
        std::vector<KitRow> rows = kitScan("T");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], (KitRow{int64_t{1}, int64_t{12}, std::string("none")}));
        EXPECT_EQ(rows[1], (KitRow{int64_t{2}, std::monostate{}, std::string("none")}));
        EXPECT_TRUE(kitInsert("T", {int64_t{3}, int64_t{30}, std::string("x")}));
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
}

// A key column that changes type gets its index rebuilt; an index behind a dropped column follows its column.
TEST_F(SchemaLayoutTest, IndexesFollowTheirColumnsThroughTypeChangesAndDroppedColumns) {
    on(ctx_, [] {
        ASSERT_NE(cvDbCreateTable(
                      db(), describe("T", {{"id", kCVInteger}, {"gone", kCVInteger, 0, true}, {"v", kCVVarchar, 10}},
                                     {KitIndex{{0}}, KitIndex{{2}, kCVIndexUnique, 8, "u_v"}})),
                  kCVNoTable);
        for (int64_t i = 1; i <= 40; ++i) {
            // Ids fall while the texts rise: i = 1 gives (40, 1, v101) and i = 40 gives (1, 40,
            // v140). The two indexes therefore list the rows in opposite orders, and one read in
            // place of the other is noticed.
            kitInsert("T", {41 - i, i, std::string("v") + std::to_string(100 + i)});
        }
        cvCommit();
        EXPECT_TRUE(cvDbAlterColumn(db(), handleOf("T"), 0, column("id", kCVBigint, 0, false)));
        EXPECT_TRUE(cvDbDropColumn(db(), handleOf("T"), 1));
        // Dropping column 1 turns v from column 2 into column 1, so the key of u_v has to be
        // renumbered. Otherwise it would point past the last column.
        EXPECT_EQ(kitTable("T")->indexes[1].KeyColumn(0), 1);
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
    on(ctx_, [] {
        std::vector<KitRow> byId = kitScan("T", 0);
        ASSERT_EQ(byId.size(), 40u);
        EXPECT_EQ(byId.front(), (KitRow{int64_t{1}, std::string("v140")}));
        std::vector<KitRow> byV = kitScan("T", 1);
        EXPECT_EQ(byV.front(), (KitRow{int64_t{40}, std::string("v101")}));
        EXPECT_FALSE(kitInsert("T", {int64_t{99}, std::string("v101")})) << "still unique";
    });
    EXPECT_LT(ctx_->sqlcode, 0);
}

// The rebuilt row takes over its long value: it reads back after a reopen, and dropping the table frees it.
TEST_F(SchemaLayoutTest, LongValuesStayWithTheirRowsThroughARebuild) {
    const std::string text(5000, 'q');
    // Stores a row with a long text the way the engine does: the stream writes its reference into
    // the row buffer, then the scan inserts the row. docColumn varies because the columns move
    // during the test. It must run inside a request, since the store comes from the current
    // database.
    const auto insertDoc = [&](const KitRow& values, uint16_t docColumn) {
        CVTableDescriptor* t = kitTable("L");
        CVRowBuffer row(t);
        row.SetAllNull(true);
        kitSetRow(row, values);
        // ref points into the row buffer, so the value created by the stream becomes the column's
        // content directly. SetAllNull marked the column as NULL, and that mark has to be lifted
        // before the insert.
        uint8_t* ref = row.ColumnData(docColumn);
        CVLongValueStream stream(db()->store.get(), ref, t->handle);
        stream.Create(-1);
        ASSERT_EQ(stream.Write(text.data(), text.size()), text.size());
        ASSERT_TRUE(stream.Finish());
        row.SetNull(docColumn, false);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        ASSERT_TRUE(scan.InsertRow());
        scan.Close();
        cvEndStatement();
        uint8_t copy[8];
        // The writer's reference is released through a copy of its 8 bytes. Without this release
        // the count would stay one too high, and the later checks that the pages are freed would
        // fail.
        std::memcpy(copy, ref, 8);
        EXPECT_TRUE(cvLongValueRelease(db()->store.get(), t->handle, copy));  // the stored row holds its own reference
        cvCommit();
    };
    // Reads the document of the first row in key order, always from column 2. An empty result
    // means that there was no row, a NULL or a value that could not be opened, so the comparison
    // with the text fails in each case.
    const auto readDoc = [] {
        CVTableDescriptor* t = kitTable("L");
        CVRowBuffer row(t);
        CVTableScan scan;
        scan.Open(t, 0, 1, &row, kCVScanIndex);
        std::string out;
        if (scan.Fetch(1) && !row.IsNull(2)) {
            uint8_t ref[8];
            std::memcpy(ref, row.ColumnData(2), 8);
            out.resize(cvLongValueLength(ref));
            CVLongValueStream stream(db()->store.get(), ref, t->handle);
            if (stream.OpenForRead(nullptr)) {
                out.resize(stream.Read(out.data(), out.size()));
                stream.Close();
            }
        }
        scan.Close();
        return out;
    };
    uint32_t before = 0;
    on(ctx_, [&] {
        ASSERT_NE(cvDbCreateTable(
                      db(), describe("L", {{"id", kCVInteger}, {"v", kCVVarchar, 5}, {"doc", kCVLongVarchar, 0, true}},
                                     {KitIndex{{0}}})),
                  kCVNoTable);
        cvCheckpoint(db());
        before = pagesInUse();
        insertDoc({int64_t{1}, std::string("7")}, 2);
        cvCheckpoint(db());
        // The 5000 characters must take at least two pages. The checks after the column and the
        // table are dropped look for the same two pages coming back.
        EXPECT_GT(pagesInUse(), before + 1);
        // Two rebuilds in a row, one converting v from "7" to 7 and one adding a column. The long
        // value is not rewritten by the test in between, so reading it back shows that the
        // reference was carried over.
        EXPECT_TRUE(cvDbAlterColumn(db(), handleOf("L"), 1, column("v", kCVInteger, 0, false)));
        EXPECT_TRUE(cvDbAddColumn(db(), handleOf("L"), column("extra", kCVInteger, 0, true)));
        EXPECT_EQ(readDoc(), text);
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
    on(ctx_, [&] {
        EXPECT_EQ(readDoc(), text);
        cvCheckpoint(db());
        const uint32_t withDoc = pagesInUse();
        // Column 2 is doc. When it goes, extra moves down to 2, so doc2, added later, becomes
        // column 3 and is passed to insertDoc under that number.
        EXPECT_TRUE(cvDbDropColumn(db(), handleOf("L"), 2));
        cvCheckpoint(db());
        EXPECT_LE(pagesInUse() + 2, withDoc) << "the long value's pages went with its column";
        EXPECT_EQ(kitScan("L").size(), 1u);
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
    on(ctx_, [&] {
        CVColumnDescriptor doc = column("doc2", kCVLongVarchar, 0, true);
        EXPECT_TRUE(cvDbAddColumn(db(), handleOf("L"), doc));
        insertDoc({int64_t{2}, int64_t{8}}, 3);
        cvCheckpoint(db());
        const uint32_t withDoc = pagesInUse();
        EXPECT_TRUE(cvDbDropTable(db(), handleOf("L")));
        cvCheckpoint(db());
        EXPECT_LE(pagesInUse() + 2, withDoc) << "the long value's pages went with the table";
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
}

// The first row converts and the second does not, so the change has already met a good row when it
// fails. The same checks run on the live table and after a reopen, since a half-done conversion
// could hide in either.
TEST_F(SchemaLayoutTest, AFailingVarcharToIntegerAlterLeavesTableAndRowsIntact) {
    on(ctx_, [] {
        ASSERT_NE(cvDbCreateTable(db(), describe("T", {{"id", kCVInteger}, {"v", kCVVarchar, 10}}, {KitIndex{{0}}})),
                  kCVNoTable);
        kitInsert("T", {int64_t{1}, std::string("12")});
        kitInsert("T", {int64_t{2}, std::string("abc")});
        cvCommit();
    });
    on(ctx_, [] { EXPECT_FALSE(cvDbAlterColumn(db(), handleOf("T"), 1, column("v", kCVInteger, 0, false))); });
    EXPECT_LT(ctx_->sqlcode, 0);
    const auto expectIntact = [] {
        CVTableDescriptor* t = kitTable("T");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->columns[1].DataType(), kCVVarchar);
        EXPECT_EQ(kitScan("T"),
                  (std::vector<KitRow>{{int64_t{1}, std::string("12")}, {int64_t{2}, std::string("abc")}}));
    };
    on(ctx_, expectIntact);
    Reopen();
    on(ctx_, expectIntact);
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SchemaLayoutTest, IndexesAreBuiltOverTheRowsAndDroppedAgain) {
    MakeParentAndChild();
    on(ctx_, [] {
        // A unique index the rows already break fails with the duplicate and changes nothing.
        kitInsert("P", {int64_t{3}, std::string("two")});
        cvCommit();
        EXPECT_FALSE(cvDbAddIndex(db(), handleOf("P"), index("u_name", {1}, kCVIndexUnique)));
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrDuplicateIndexKey);
    on(ctx_, [] {
        EXPECT_EQ(kitTable("P")->IndexCount(), 1);
        kitDeleteWhere("P", int64_t{3});
        cvCommit();
        EXPECT_TRUE(cvDbAddIndex(db(), handleOf("P"), index("by_name", {1 | kCVKeyDescending}, 0)));
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    Reopen();
    on(ctx_, [] {
        ASSERT_EQ(kitTable("P")->IndexCount(), 2);
        std::vector<KitRow> byName = kitScan("P", 1);
        ASSERT_EQ(byName.size(), 2u);
        EXPECT_EQ(byName[0][1], KitValue(std::string("two"))) << "descending name order";
        // Adding an index to P must not disturb C's foreign key, which still refers to index 0,
        // the primary key.
        EXPECT_EQ(kitTable("C")->indexes[1].refIndex, 0);
        EXPECT_TRUE(cvDbDropIndex(db(), handleOf("P"), 1));
        // Index 0 is the primary key and cannot be dropped. This refusal is the last call of the
        // request, so its error is the one checked after it, although the drop before it
        // succeeded.
        EXPECT_FALSE(cvDbDropIndex(db(), handleOf("P"), 0));
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrPrimaryKeyChange);
    Reopen();
    on(ctx_, [] { EXPECT_EQ(kitTable("P")->IndexCount(), 1); });
    ExpectSound();
}

TEST_F(SchemaLayoutTest, ANewForeignKeyThatRowsViolateFailsAndTheTableKeepsItsDefinition) {
    MakeParentAndChild();
    on(ctx_, [] {
        ASSERT_NE(cvDbCreateTable(db(), describe("D", {{"id", kCVInteger}, {"pid", kCVInteger}}, {KitIndex{{0}}})),
                  kCVNoTable);
        kitInsert("D", {int64_t{1}, int64_t{1}});
        // The parent 9 does not exist, so this row breaks the foreign key that is added next. The
        // failure must also leave P untouched: its referencingKeys keep the single entry from C.
        kitInsert("D", {int64_t{2}, int64_t{9}});
        cvCommit();
        EXPECT_FALSE(cvDbAddIndex(db(), handleOf("D"), index("fk_d", {1}, kCVIndexForeignKey, handleOf("P"))));
    });
    EXPECT_EQ(errorText(ctx_), "-194 (ERROR) %1:fk_d %2:D");
    on(ctx_, [] {
        EXPECT_EQ(kitTable("D")->IndexCount(), 1);
        EXPECT_EQ(kitTable("P")->referencingKeys.size(), 1u);
        kitDeleteWhere("D", int64_t{2});
        cvCommit();
        EXPECT_TRUE(cvDbAddIndex(db(), handleOf("D"), index("fk_d", {1}, kCVIndexForeignKey, handleOf("P"))));
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    Reopen();
    on(ctx_, [] {
        // The entries come from C and D. The list is rebuilt when the database opens, and the
        // refused insert shows that the new key is enforced from then on.
        EXPECT_EQ(kitTable("P")->referencingKeys.size(), 2u);
        EXPECT_FALSE(kitInsert("D", {int64_t{3}, int64_t{9}}));
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrNoParentRow);
}

TEST_F(SchemaLayoutTest, ARebuildKeepsEveryRowsUploadState) {
    std::vector<uint16_t> flags;
    // Collects the raw flags in the order of the row directory. Deleted rows with a pending upload
    // are included, which a scan of visible rows would hide.
    const auto rowFlags = [](const char* name) {
        std::vector<uint16_t> out;
        cvForEachTableRow(
            kitTable(name),
            [](CVRowVisit* v) {
                static_cast<std::vector<uint16_t>*>(v->data)->push_back(v->rowFlags);
                return 0;
            },
            &out, 0);
        return out;
    };
    on(ctx_, [&] {
        ASSERT_NE(cvDbCreateTable(db(), describe("T", {{"id", kCVInteger}, {"v", kCVInteger}}, {KitIndex{{0}}})),
                  kCVNoTable);
        kitInsert("T", {int64_t{1}, int64_t{1}});
        kitInsert("T", {int64_t{2}, int64_t{2}});
        cvCommit();
        cvRowDirSet(kitTable("T"), 2, kCVOwnerCommitted, 0);  // as downloaded: the server knows it
        kitDeleteWhere("T", int64_t{2});                      // so its deletion is still to upload
        cvCommit();
        flags = rowFlags("T");
        EXPECT_TRUE(cvDbAlterColumn(db(), handleOf("T"), 1, column("v", kCVBigint, 0, false)));
        // Row 1 is a new row not yet uploaded, row 2 a deletion not yet uploaded. A rebuild that
        // copied only the visible rows would lose the second entry, and the server would never
        // learn of the deletion.
        EXPECT_EQ(rowFlags("T"), flags);
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    // Two entries are required, so that the comparison after the reopen covers the deleted row as
    // well. The scan there returns only row 1.
    ASSERT_EQ(flags.size(), 2u);
    Reopen();
    on(ctx_, [&] {
        EXPECT_EQ(rowFlags("T"), flags);
        EXPECT_EQ(kitScan("T"), (std::vector<KitRow>{{int64_t{1}, int64_t{1}}}));
    });
    ExpectSound();
}

TEST_F(SchemaLayoutTest, ACatalogOnlyChangeReloadsThePublicationsOrRollsBack) {
    on(ctx_, [] {
        // A change that touches only the catalog is bracketed by these two calls. The end call
        // decides by the posted error: without one the publication is kept and reloaded, with one
        // it is rolled back.
        ASSERT_TRUE(cvDbBeginDdlAll(db()));
        cvDbStorePublication(db(), cvPublicationAssignId(db(), "pub_a"));
        cvDbEndSchemaChange(db());
        EXPECT_GT(cvFindPublication(db(), "pub_a"), 0);
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    on(ctx_, [] {
        ASSERT_TRUE(cvDbBeginDdlAll(db()));
        cvDbStorePublication(db(), cvPublicationAssignId(db(), "pub_b"));
        // The error is posted after the publication was stored, so the end call has something to
        // undo. The lookup returns a negative number for pub_b, while pub_a from the earlier
        // change stays.
        cvSetError(kCVErrNotPermitted);
        cvDbEndSchemaChange(db());
        EXPECT_LT(cvFindPublication(db(), "pub_b"), 0);
        EXPECT_GT(cvFindPublication(db(), "pub_a"), 0);
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrNotPermitted);
    Reopen();
    on(ctx_, [] {
        EXPECT_GT(cvFindPublication(db(), "pub_a"), 0);
        EXPECT_LT(cvFindPublication(db(), "pub_b"), 0);
    });
}

// Every layout-changing entry, refused with -952 while a partial download is kept and -214 while a
// statement is active or a cursor open, leaving the schema as it was.
TEST_F(SchemaLayoutTest, EveryChangeIsRefusedWhileAPartialDownloadIsKeptOrAStatementIsActive) {
    MakeParentAndChild();
    // Each entry returns true if its change was carried out. All of them would be legal on these
    // two tables, so a refusal can only come from the blocker.
    const std::vector<std::pair<const char*, std::function<bool()>>> changes = {
        {"create",
         [] {
             return cvDbCreateTable(db(), describe("X", {{"id", kCVInteger}}, {KitIndex{{0}}})) != kCVNoTable;
         }},
        {"drop", [] { return cvDbDropTable(db(), handleOf("C")); }},
        {"add column", [] { return cvDbAddColumn(db(), handleOf("P"), column("x", kCVInteger, 0, true)); }},
        {"alter column", [] { return cvDbAlterColumn(db(), handleOf("P"), 1, column("name", kCVVarchar, 40, true)); }},
        {"drop column", [] { return cvDbDropColumn(db(), handleOf("P"), 1); }},
        {"add index", [] { return cvDbAddIndex(db(), handleOf("P"), index("ix", {1}, 0)); }},
        {"drop index", [] { return cvDbDropIndex(db(), handleOf("C"), 1); }},
    };
    // Blocker 0 is a kept partial download, 1 an active statement and 2 an open cursor. The first
    // is stored once for its whole round; the other two are set up anew around each change.
    for (int blocker = 0; blocker < 3; ++blocker) {
        on(ctx_, [&] {
            if (blocker == 0) {
                CVRestartState s;
                s.partialDownloadKept = 1;
                cvSyncStateStore(s);
                cvCommit();
            } else {
                // Removes the kept download of round 0. If it stayed, the later rounds would be
                // refused for that reason and not for the statement or the cursor under test.
                cvReadSyncState(true, nullptr);
                cvCommit();
            }
        });
        for (const auto& entry : changes) {
            const char* name = entry.first;
            const auto& change = entry.second;
            on(ctx_, [&] {
                db()->activeStatements = blocker == 1 ? 1 : 0;
                CVCursor* cursor = blocker == 2 ? cvCursorCreate(0) : nullptr;
                EXPECT_FALSE(change()) << name;
                // Counter and cursor are cleared within the same request, so that the look at the
                // schema and the next change start without a leftover blocker.
                db()->activeStatements = 0;
                if (cursor) {
                    cursor->Destroy();
                }
            });
            EXPECT_EQ(ctx_->sqlcode, blocker == 0 ? kCVErrSchemaChangeRefused : kCVErrCursorsActive) << name;
            on(ctx_, [&] {
                // One count per kind of change: a created or dropped table, a column of P, an
                // index of P or C. A change that was refused but partly applied shows up in one of
                // them.
                EXPECT_EQ(db()->userTables.size(), 2u) << name;
                EXPECT_EQ(kitTable("P")->ColumnCount(), 2) << name;
                EXPECT_EQ(kitTable("P")->IndexCount(), 1) << name;
                EXPECT_EQ(kitTable("C")->IndexCount(), 2) << name;
            });
        }
    }
}

}  // namespace

namespace {

// A table whose last column gets an index: the new index moves that column before the others in storage order,
// so every row's image is laid out again. Rows hold NULLs, texts longer and shorter than an index prefix and
// repeated values.
class NewIndexOverALaterColumnTest : public SchemaLayoutTest {
  protected:
    static constexpr int64_t kRows = 600;

    // Values depend only on i, so expected rows can be computed again at any time. For i = 6, a is
    // "x6", b is 222 % 101 - 50 = -30 and c is "c194" followed by 40 dots. Every 7th row has NULL
    // in a and every 11th in b; row 77 has both.
    static KitRow rowOf(int64_t i) {
        const KitValue a = i % 7 == 0 ? KitValue{} : KitValue{std::string(i % 3 == 0 ? "x" : "a longer text ") +
                                                              std::to_string(i % 50)};
        const KitValue b = i % 11 == 0 ? KitValue{} : KitValue{int64_t{(i * 37) % 101 - 50}};
        return KitRow{i, a, b, std::string("c") + std::to_string((kRows - i) % 200) + std::string(40, '.')};
    }

    void Fill() {
        on(ctx_, [&] {
            ASSERT_NE(cvDbCreateTable(db(), describe("W",
                                                     {{"id", kCVInteger},
                                                      {"a", kCVVarchar, 30, true},
                                                      {"b", kCVInteger, 0, true},
                                                      {"c", kCVVarchar, 60}},
                                                     {KitIndex{{0}}})),
                      kCVNoTable);
            // The same rows under indexes that were there before them: entries inserted one by one. Both
            // tables are filled in turn, so that their rows share record pages.
            ASSERT_NE(cvDbCreateTable(db(), describe("R",
                                                     {{"id", kCVInteger},
                                                      {"a", kCVVarchar, 30, true},
                                                      {"b", kCVInteger, 0, true},
                                                      {"c", kCVVarchar, 60}},
                                                     {KitIndex{{0}}, KitIndex{{1}, 0, 8, "by_a"},
                                                      KitIndex{{1 | kCVKeyDescending}, 0, 8, "by_a_down"},
                                                      KitIndex{{2}, 0, 8, "by_b"},
                                                      KitIndex{{2 | kCVKeyDescending}, 0, 8, "by_b_down"},
                                                      KitIndex{{3}, 0, 8, "by_c"}})),
                      kCVNoTable);
            cvCheckpoint(db());
            // Taken after both tables exist, so the difference to filled_ is due to the rows and
            // their index entries alone. The assertion at the end makes sure that the rows take up
            // a noticeable number of pages.
            empty_ = pagesInUse();
            for (int64_t i = 1; i <= kRows; ++i) {
                ASSERT_TRUE(kitInsert("W", rowOf(i)));
                ASSERT_TRUE(kitInsert("R", rowOf(i)));
            }
            cvCommit();
            cvCheckpoint(db());
            filled_ = pagesInUse();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
        ASSERT_GT(filled_, empty_ + 10);
    }

    // Rows in the order of their ids, which is also the order of the primary key. The result can
    // therefore be compared directly with a scan of index 0.
    static std::vector<KitRow> allRows() {
        std::vector<KitRow> rows;
        for (int64_t i = 1; i <= kRows; ++i) {
            rows.push_back(rowOf(i));
        }
        return rows;
    }

    uint32_t empty_ = 0;
    uint32_t filled_ = 0;
};

TEST_F(NewIndexOverALaterColumnTest, TheRowsAreLaidOutAgainWithoutASecondCopyOfTheTable) {
    Fill();
    uint32_t highBefore = 0, highAfter = 0, recordPages = 0;
    on(ctx_, [&] {
        // Counted before the index is added, because the limit below is expressed in the record
        // pages that exist at that point. They hold the rows of W and R mixed.
        recordPages = recordPagesInUse();
        highBefore = db()->store->maps[0]->logicalHigh;
        ASSERT_TRUE(cvDbAddIndex(db(), handleOf("W"), index("by_c", {3}, 0)));
        // Before the change c is stored last, at position 3. Only the storage order changes: a
        // scan still returns the values by column number, so the rows compare equal to allRows().
        EXPECT_EQ(kitTable("W")->columns[3].storagePosition, 1) << "the indexed column now follows the key";
        cvCheckpoint(db());
        highAfter = db()->store->maps[0]->logicalHigh;
        EXPECT_EQ(kitScan("W"), allRows());
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    // Each record page the rows are rewritten on needs a new place until the checkpoint, and the new index a few
    // pages; a new record for every row would need the pages of W's rows as well (half the record pages).
    EXPECT_LE(highAfter - highBefore, recordPages + 4) << "record pages " << recordPages;
    Reopen();
    on(ctx_, [] {
        EXPECT_EQ(kitScan("W"), allRows());
        // Index 1 of W is the new by_c, and index 5 of R is the by_c that was there before the
        // rows. Equal lists mean that rows with the same key also come in the same order.
        EXPECT_EQ(kitScan("W", 1), kitScan("R", 5));
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
}

TEST_F(NewIndexOverALaterColumnTest, AUniqueIndexTheRowsBreakLeavesEveryRowInTheOldLayout) {
    Fill();
    // c repeats every 200 rows: the unique index fails after every row was laid out for it.
    on(ctx_, [] { EXPECT_FALSE(cvDbAddIndex(db(), handleOf("W"), index("u_c", {3}, kCVIndexUnique))); });
    EXPECT_EQ(ctx_->sqlcode, kCVErrDuplicateIndexKey);
    // Position 3 is the old layout. If the descriptor went back but some rows stayed in the new
    // layout, or the other way round, their values would be read from the wrong places and the
    // scan would differ.
    const auto expectIntact = [] {
        CVTableDescriptor* t = kitTable("W");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->IndexCount(), 1);
        EXPECT_EQ(t->columns[3].storagePosition, 3);
        EXPECT_EQ(kitScan("W"), allRows());
    };
    on(ctx_, expectIntact);
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    on(ctx_, [] {
        // Shows that the table still takes rows after the failed change. Row 601 is removed again,
        // because expectIntact runs once more after the reopen and expects exactly the 600 rows.
        EXPECT_TRUE(kitInsert("W", rowOf(kRows + 1)));
        cvCommit();
        EXPECT_EQ(kitScan("W").back(), rowOf(kRows + 1));
        kitDeleteWhere("W", int64_t{kRows + 1});
        cvCommit();
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    Reopen();
    on(ctx_, expectIntact);
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    ExpectSound();
}

// Non-unique indexes are built from their sorted keys: they list the rows as the same indexes filled row by row
// do, whatever the keys (NULLs, repeats, descending, texts longer than the prefix).
TEST_F(NewIndexOverALaterColumnTest, NewIndexesListTheRowsAsIndexesFilledRowByRow) {
    Fill();
    // The order differs from R on purpose of the lookup below: by_b becomes index 1 in W but is
    // index 3 in R, so both numbers are found by name. Each round adds to the indexes of the
    // earlier ones, and the rows may be laid out again.
    const char* const names[] = {"by_b", "by_b_down", "by_a", "by_a_down", "by_c"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        on(ctx_, [&] {
            CVTableDescriptor* r = kitTable("R");
            const int kr = cvFindIndexByName(r, name);
            // Index 0 is the primary key, so a result of 1 or more means that the named index was
            // found and that the scans do not compare the two primary keys by mistake.
            ASSERT_GE(kr, 1);
            ASSERT_TRUE(cvDbAddIndex(db(), handleOf("W"), index(name, r->indexes[kr].keys, 0)));
            const int k = cvFindIndexByName(kitTable("W"), name);
            ASSERT_GE(k, 1);
            EXPECT_EQ(kitScan("W", static_cast<uint16_t>(k)), kitScan("R", static_cast<uint16_t>(kr)));
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
    // After five added indexes the rows themselves must be unchanged when read through the primary
    // key.
    on(ctx_, [] { EXPECT_EQ(kitScan("W"), allRows()); });
    ExpectSound();
}

}  // namespace
