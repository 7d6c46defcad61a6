/*
 * Replaces the schema of a populated database through a schema load and checks what becomes of its
 * rows, indexes and errors. The fixture builds tables P, T and Old with a few rows; a test then
 * opens a load with cvDbBeginSchemaLoad, creates definitions under names already in use, and
 * applies the load or discards it. Work on the database runs in lambdas passed to on(ctx_, ...),
 * and the resulting error is read from ctx_ once that call returns. Several tests run their checks
 * once on the live database and again after Reopen, so they cover the stored state as well.
 */
#include "engine/core/schema/CVSchemaLoad.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/schema/CVSchemaChange.h"
#include "engine/core/schema/CVSchemaHooks.h"
#include "engine/core/schema/CVSchemaLayout.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/kit/DbKit.h"
#include "engine/kit/KitDescriptor.h"

namespace {

CVDatabase* currentDb() {
    return cvCurrentDatabase();
}

std::unique_ptr<CVTableDescriptor> describe(const std::string& name, std::vector<KitColumn> columns,
                                            std::vector<KitIndex> indexes) {
    return kitTableDescriptor(name, columns, indexes);
}

// Row id, owner state and row flags of every row of a table.
std::vector<std::tuple<uint32_t, uint8_t, uint16_t>> rowStates(const char* table) {
    std::vector<std::tuple<uint32_t, uint8_t, uint16_t>> out;
    cvForEachTableRow(
        kitTable(table),
        [](CVRowVisit* v) {
            // The visitor captures nothing, so the result vector travels through the &out argument
            // and comes back as v->data.
            static_cast<decltype(out)*>(v->data)->emplace_back(v->rowId, v->ownerState, v->rowFlags);
            return 0;
        },
        &out, 0);
    return out;
}

class SchemaLoadTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        cvInstallSchemaHooks();
        createDb(ctx_, "load.db");
        on(ctx_, [] {
            ASSERT_NE(cvDbCreateTable(currentDb(), describe("P", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
            ASSERT_NE(cvDbCreateTable(
                          currentDb(), describe("T", {{"id", kCVInteger}, {"v", kCVVarchar, 10, true}}, {KitIndex{{0}}})),
                      kCVNoTable);
            ASSERT_NE(cvDbCreateTable(currentDb(), describe("Old", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
            kitInsert("P", {int64_t{1}});
            // The text in v consists of digits so that a later load can turn it into a number:
            // "12" becomes 12. The load tests rely on both rows being convertible.
            kitInsert("T", {int64_t{1}, std::string("12")});
            kitInsert("T", {int64_t{2}, std::string("34")});
            kitInsert("Old", {int64_t{1}});
            cvCommit();
            // Row 2 came from the server; row 1 was inserted here and was never uploaded.
            cvRowDirSet(kitTable("T"), 2, kCVOwnerCommitted, 0);
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    // Disconnects, checks the closed database file, then connects again, so that later checks see
    // what was stored. A failed ASSERT_EQ here leaves only this method, not the test that called
    // it.
    void Reopen() {
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
        EXPECT_EQ(cvCheckDatabase(ctx_, dbf("load.db").c_str()), 0) << errorText(ctx_);
        connect(ctx_, "load.db");
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    // The new schema: P again, T with v as an integer and a foreign key to P, and a new table N.
    static void StageNewSchema() {
        // Must run between cvDbBeginSchemaLoad and the apply or discard, because P and T already
        // exist. P comes before T since the foreign key below takes its handle from kitTable("P").
        ASSERT_NE(cvDbCreateTable(currentDb(), describe("P", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
        auto t = describe("T", {{"id", kCVInteger}, {"v", kCVBigint, 0, true}, {"pid", kCVInteger, 0, true}},
                          {KitIndex{{0}}});
        CVIndexDescriptor fk;
        fk.name = "fk_p";
        // Key 2 is the position of pid in the column list above. The foreign key is appended after
        // the index on id, so it becomes index 1 of T.
        fk.keys = {2};
        // The old T has no pid unless a test adds one, so converted rows get null there. The
        // nullable flag lets such rows in without a parent in P.
        fk.flags = kCVIndexForeignKey | kCVIndexFkNullable;
        fk.hashSize = 8;
        fk.refTable = kitTable("P")->handle;
        t->indexes.push_back(fk);
        ASSERT_NE(cvDbCreateTable(currentDb(), std::move(t)), kCVNoTable);
        ASSERT_NE(cvDbCreateTable(currentDb(), describe("N", {{"id", kCVInteger}}, {KitIndex{{0}}})), kCVNoTable);
    }
};

TEST_F(SchemaLoadTest, ALoadedSchemaConvertsTheRowsOfTablesItDefinesAgain) {
    uint16_t objectId = 0;
    std::vector<std::tuple<uint32_t, uint8_t, uint16_t>> states;
    on(ctx_, [&] {
        // The object id and row states are taken before the load begins, because applying it
        // replaces the definition of T that they are later compared with.
        objectId = kitTable("T")->objectId;
        states = rowStates("T");
        ASSERT_TRUE(cvDbBeginSchemaLoad(currentDb()));
        StageNewSchema();
        EXPECT_TRUE(cvDbApplyLoadedSchema(currentDb()));
        EXPECT_EQ(currentDb()->schemaLoadMode, 0);
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_) << ": no warning, no row deleted";
    Reopen();
    on(ctx_, [&] {
        EXPECT_EQ(kitTable("Old"), nullptr) << "the script no longer defines it";
        ASSERT_NE(kitTable("N"), nullptr);
        CVTableDescriptor* t = kitTable("T");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectId, objectId) << "publications still name it";
        EXPECT_EQ(t->columns[1].DataType(), kCVBigint);
        // The old text "12" and "34" arrives as the integers 12 and 34, and pid, which the old
        // table lacked, is null.
        EXPECT_EQ(kitScan("T"), (std::vector<KitRow>{{int64_t{1}, int64_t{12}, std::monostate{}},
                                                     {int64_t{2}, int64_t{34}, std::monostate{}}}));
        EXPECT_EQ(rowStates("T"), states) << "every row keeps what it has to upload";
        EXPECT_EQ(kitScan("P").size(), 1u);
        // P holds only id 1, so a pid of 9 has no parent. This insert comes last because it leaves
        // the error that is checked after the lambda.
        EXPECT_FALSE(kitInsert("T", {int64_t{3}, int64_t{1}, int64_t{9}})) << "the new foreign key holds";
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrNoParentRow);
}

// A row that cannot be converted does not disappear: the load fails with the conversion error and the
// discard leaves every table as it was.
TEST_F(SchemaLoadTest, ARowThatCannotBeConvertedFailsTheLoadAndKeepsEveryRow) {
    std::vector<std::tuple<uint32_t, uint8_t, uint16_t>> states;
    std::vector<KitRow> rows;
    on(ctx_, [&] {
        // Rows 1 and 2 would convert; "abc" alone has no integer value. The row is committed
        // before the load starts, so it belongs to the state that the discard has to bring back.
        kitInsert("T", {int64_t{3}, std::string("abc")});
        cvCommit();
        states = rowStates("T");
        rows = kitScan("T");
        ASSERT_TRUE(cvDbBeginSchemaLoad(currentDb()));
        StageNewSchema();
        EXPECT_FALSE(cvDbApplyLoadedSchema(currentDb()));
        // The failed apply is followed by an explicit discard, and the conversion error must still
        // be in ctx_ afterwards.
        cvDbDiscardLoadedSchema(currentDb());
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrNotConvertible) << errorText(ctx_);
    // Shared by the check right after the discard and the one after Reopen, so the live and the
    // stored state are held to the same result.
    const auto expectUnchanged = [&] {
        EXPECT_EQ(currentDb()->schemaLoadMode, 0);
        ASSERT_NE(kitTable("Old"), nullptr);
        EXPECT_EQ(kitTable("N"), nullptr);
        EXPECT_EQ(kitTable("T")->columns[1].DataType(), kCVVarchar);
        EXPECT_EQ(kitScan("T"), rows);
        EXPECT_EQ(rowStates("T"), states);
        EXPECT_EQ(kitScan("Old").size(), 1u);
    };
    on(ctx_, expectUnchanged);
    Reopen();
    on(ctx_, expectUnchanged);
    // "x" fits only if v is still text, so this shows that T takes writes under its old
    // definition.
    on(ctx_, [] { EXPECT_TRUE(kitInsert("T", {int64_t{4}, std::string("x")})); });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(SchemaLoadTest, ARowThatBreaksANewForeignKeyFailsTheLoad) {
    on(ctx_, [] {
        // T gets the parent column first; row 1 names a parent P does not have.
        ASSERT_TRUE(cvDbAddColumn(currentDb(), kitTable("T")->handle, [] {
            // The column has the same name as the one in the new T, so its values are carried
            // over. Without it pid would be null in the converted rows and the new foreign key
            // would have nothing to reject.
            CVColumnDescriptor c;
            c.name = "pid";
            c.type = kCVInteger | kCVColNullable;
            return c;
        }()));
        // Only row 1 gets a parent value, 5, while P holds just id 1. Row 2 keeps a null pid and
        // breaks no rule.
        kitUpdateWhere("T", int64_t{1}, {int64_t{1}, std::string("12"), int64_t{5}});
        cvCommit();
        ASSERT_TRUE(cvDbBeginSchemaLoad(currentDb()));
        StageNewSchema();
        EXPECT_FALSE(cvDbApplyLoadedSchema(currentDb()));
        cvDbDiscardLoadedSchema(currentDb());
    });
    EXPECT_EQ(errorText(ctx_), "-194 (ERROR) %1:fk_p %2:T");
    on(ctx_, [] {
        EXPECT_EQ(kitScan("T").size(), 2u);
        // One index means that only the one on id is left and fk_p went away with the discarded
        // definition.
        EXPECT_EQ(kitTable("T")->IndexCount(), 1);
    });
}

// A layout change that a script makes to a table it has just defined is part of the load: the table keeps
// its definition through the change, and the old table's rows move into the changed layout.
struct LayoutChangeCase {
    // Becomes the last part of the generated test name, so it must be unique and hold only
    // characters allowed there.
    const char* name;
    std::vector<KitColumn> columns;  // T as the script defines it
    std::vector<KitIndex> indexes;
    // Receives the handle of the newly defined T and returns whether the change succeeded.
    std::function<bool(uint16_t)> change;
    std::vector<std::string> columnsAfter;
    // Counts the index on id too: AddIndex starts with one and expects two.
    size_t indexesAfter;
    std::vector<KitRow> rowsAfter;
};

class SchemaLoadLayoutTest : public SchemaLoadTest, public ::testing::WithParamInterface<LayoutChangeCase> {};

TEST_P(SchemaLoadLayoutTest, AChangeInsideTheLoadKeepsTheTableItsIndexesAndItsRows) {
    const LayoutChangeCase& c = GetParam();
    const auto expectChanged = [&] {
        CVTableDescriptor* t = kitTable("T");
        ASSERT_NE(t, nullptr);
        std::vector<std::string> names;
        for (const auto& col : t->columns) {
            names.push_back(col.name);
        }
        EXPECT_EQ(names, c.columnsAfter);
        EXPECT_EQ(t->IndexCount(), c.indexesAfter);
        EXPECT_EQ(kitScan("T"), c.rowsAfter);
        // Starts at 1 to visit the indexes beyond the one on id. An index that missed rows during
        // the move would return fewer than rowsAfter holds; with a single index the loop does
        // nothing.
        for (uint16_t k = 1; k < t->IndexCount(); ++k) {
            EXPECT_EQ(kitScan("T", k).size(), c.rowsAfter.size()) << "index " << k << " holds every row";
        }
    };
    on(ctx_, [&] {
        ASSERT_TRUE(cvDbBeginSchemaLoad(currentDb()));
        ASSERT_NE(cvDbCreateTable(currentDb(), describe("T", c.columns, c.indexes)), kCVNoTable);
        // The change has to fall between the definition and the apply. During the load
        // kitTable("T") finds the new definition: DropColumn removes column 2, which the old T
        // does not have.
        ASSERT_TRUE(c.change(kitTable("T")->handle));
        ASSERT_EQ(kitTable("T")->name, "T");
        ASSERT_TRUE(cvDbApplyLoadedSchema(currentDb()));
        expectChanged();
    });
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    Reopen();
    on(ctx_, expectChanged);
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

CVColumnDescriptor nullableColumn(const char* name, uint8_t type, uint16_t size = 0) {
    CVColumnDescriptor c;
    c.name = name;
    // The OR promotes both operands to int, hence the cast back to the width of the type byte.
    // Being nullable matters for AddColumn, where existing rows have no value for w and receive
    // null.
    c.type = static_cast<uint8_t>(type | kCVColNullable);
    c.size = size;
    return c;
}

// kId and kV repeat the columns the fixture gave T, so a difference in the result comes from the
// change under test.
const KitColumn kId{"id", kCVInteger};
const KitColumn kV{"v", kCVVarchar, 10, true};
const KitIndex kPk{{0}};
const KitIndex kByV{{1}, 0, 8, "by_v"};
const std::vector<KitRow> kRows{{int64_t{1}, std::string("12")}, {int64_t{2}, std::string("34")}};

// AlterColumn changes v after the script defined it as text, so the old "12" must end up as 12. In
// DropColumn, x exists only in the script's T and is gone before the apply, so the expected rows
// equal kRows.
INSTANTIATE_TEST_SUITE_P(
    Changes, SchemaLoadLayoutTest,
    ::testing::Values(
        LayoutChangeCase{"AddIndex",
                         {kId, kV},
                         {kPk},
                         [](uint16_t h) {
                             return cvDbAddIndex(currentDb(), h, [] {
                                 CVIndexDescriptor x;
                                 x.name = "by_v";
                                 x.keys = {1};
                                 x.hashSize = 8;
                                 return x;
                             }());
                         },
                         {"id", "v"},
                         2,
                         kRows},
        LayoutChangeCase{"DropIndex",
                         {kId, kV},
                         {kPk, kByV},
                         [](uint16_t h) { return cvDbDropIndex(currentDb(), h, 1); },
                         {"id", "v"},
                         1,
                         kRows},
        LayoutChangeCase{
            "AddColumn",
            {kId, kV},
            {kPk},
            [](uint16_t h) { return cvDbAddColumn(currentDb(), h, nullableColumn("w", kCVInteger)); },
            {"id", "v", "w"},
            1,
            {{int64_t{1}, std::string("12"), std::monostate{}}, {int64_t{2}, std::string("34"), std::monostate{}}}},
        LayoutChangeCase{"AlterColumn",
                         {kId, kV},
                         {kPk, kByV},
                         [](uint16_t h) { return cvDbAlterColumn(currentDb(), h, 1, nullableColumn("", kCVBigint)); },
                         {"id", "v"},
                         2,
                         {{int64_t{1}, int64_t{12}}, {int64_t{2}, int64_t{34}}}},
        LayoutChangeCase{"DropColumn",
                         {kId, kV, {"x", kCVInteger, 0, true}},
                         {kPk, kByV},
                         [](uint16_t h) { return cvDbDropColumn(currentDb(), h, 2); },
                         {"id", "v"},
                         2,
                         kRows}),
    [](const ::testing::TestParamInfo<LayoutChangeCase>& info) { return std::string(info.param.name); });

TEST_F(SchemaLoadTest, ALoadIsRefusedWhileAPartialDownloadIsKept) {
    on(ctx_, [] {
        CVRestartState s;
        s.partialDownloadKept = 1;
        cvSyncStateStore(s);
        // The restart state is stored and committed before the load is attempted, since
        // cvDbBeginSchemaLoad is expected to refuse because of it.
        cvCommit();
        EXPECT_FALSE(cvDbBeginSchemaLoad(currentDb()));
        EXPECT_EQ(currentDb()->schemaLoadMode, 0);
    });
    EXPECT_EQ(ctx_->sqlcode, kCVErrSchemaChangeRefused);
    // The three tables are the fixture's P, T and Old. The refused load never began, so there is
    // nothing to discard.
    on(ctx_, [] { EXPECT_EQ(currentDb()->userTables.size(), 3u); });
}

}  // namespace
