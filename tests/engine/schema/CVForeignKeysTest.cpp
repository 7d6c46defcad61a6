/*
 * Checks the foreign key rules by calling the check functions directly, with relations written by
 * hand into the table descriptors. Check tests an unsaved child row against its parents,
 * Referenced looks from a parent row to its children, and later tests cover cascades, keys
 * deferred to the commit and the upload count. Failures are compared as full error texts, so the
 * index and table names in the message are tested along with the code.
 */
#include "engine/core/schema/CVForeignKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/kit/DbKit.h"

namespace {

// P(id) is the parent of C(id, pid) through C's index fk_p; S(id, up) references its own key.
class ForeignKeysTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "fk.db");
        on(ctx_, [&] {
            kitCreateTable("P", {{"id", kCVInteger}}, {KitIndex{{0}}});
            kitCreateTable("C", {{"id", kCVInteger}, {"pid", kCVInteger, 0, true}},
                           {KitIndex{{0}}, KitIndex{{1}, 0, 8, "fk_p"}});
            kitCreateTable("S", {{"id", kCVInteger}, {"up", kCVInteger, 0, true}},
                           {KitIndex{{0}}, KitIndex{{1}, 0, 8, "fk_up"}});
            Link("C", "P");
            Link("S", "S");
            kitInsert("P", {int64_t{1}});
            kitInsert("C", {int64_t{10}, int64_t{1}});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    // Writes the relation on both sides: the child's index 1 names the parent's handle and primary
    // index, and the parent lists the child in referencingKeys. The parent check starts from the
    // first and the search for children from the second, so both tables must exist and neither
    // side may be left out. Link("S", "S") puts both sides on one descriptor.
    static void Link(const char* child, const char* parent) {
        CVIndexDescriptor& fk = kitTable(child)->indexes[1];
        fk.flags |= kCVIndexForeignKey;
        fk.refTable = kitTable(parent)->handle;
        fk.refIndex = 0;
        kitTable(parent)->referencingKeys.emplace_back(kitTable(child)->handle, 1);
    }

    // Checks a row of table (not stored) against its foreign keys; the error text or "ok".
    std::string Check(const char* table, const KitRow& values, unsigned flags = 0) {
        bool ok = false;
        on(ctx_, [&] {
            CVRowBuffer row(kitTable(table));
            kitSetRow(row, values);
            ok = cvCheckForeignKeys(kitTable(table), row, flags, true);
        });
        return ok ? std::string("ok") : errorText(ctx_);
    }

    // The search only hands back the child's handle and index number. The error is posted by the
    // separate report call, which is why it must follow in the same request before errorText is
    // read.
    std::string Referenced(const char* table, const KitRow& values) {
        bool found = false;
        on(ctx_, [&] {
            CVRowBuffer row(kitTable(table));
            kitSetRow(row, values);
            uint16_t childTable = 0, childIndex = 0;
            found = cvFindReferencingRows(kitTable(table), row, 0, &childTable, &childIndex);
            if (found)
                cvReportReferencedRow(childTable, childIndex, kitTable(table));
        });
        return found ? errorText(ctx_) : std::string("none");
    }
};

TEST_F(ForeignKeysTest, AChildRowMustFindItsParent) {
    EXPECT_EQ(Check("C", {int64_t{11}, int64_t{1}}), "ok");
    EXPECT_EQ(Check("C", {int64_t{12}, int64_t{5}}), "-194 (ERROR) %1:fk_p %2:C");
}

// The flag on the index decides, not the column: pid is declared nullable in both halves, yet
// without kCVIndexFkNullable a NULL key counts as a missing parent.
TEST_F(ForeignKeysTest, NullableKeysPassOnlyWhenNullable) {
    on(ctx_, [] { kitTable("C")->indexes[1].flags |= kCVIndexFkNullable; });
    EXPECT_EQ(Check("C", {int64_t{13}, std::monostate{}}), "ok");
    on(ctx_, [] { kitTable("C")->indexes[1].flags &= ~kCVIndexFkNullable; });
    EXPECT_EQ(Check("C", {int64_t{13}, std::monostate{}}), "-194 (ERROR) %1:fk_p %2:C");
}

// S is empty, so only the row itself can serve as its parent: (7, 7) matches its own key, (7, 8)
// finds nothing. The flag in the last call switches this self-match off.
TEST_F(ForeignKeysTest, ARowThatReferencesItsOwnKeyPasses) {
    EXPECT_EQ(Check("S", {int64_t{7}, int64_t{7}}), "ok");
    EXPECT_EQ(Check("S", {int64_t{7}, int64_t{8}}), "-194 (ERROR) %1:fk_up %2:S");
    EXPECT_EQ(Check("S", {int64_t{7}, int64_t{7}}, kCVFkMissingParentAlwaysFails), "-194 (ERROR) %1:fk_up %2:S");
}

TEST_F(ForeignKeysTest, CheckOnCommitKeysAreSkippedWhenAsked) {
    on(ctx_, [] { kitTable("C")->indexes[1].flags |= kCVIndexFkCheckOnCommit; });
    EXPECT_EQ(Check("C", {int64_t{12}, int64_t{5}}, kCVFkSkipCheckOnCommit), "ok");
    EXPECT_EQ(Check("C", {int64_t{12}, int64_t{5}}), "-194 (ERROR) %1:fk_p %2:C");
}

TEST_F(ForeignKeysTest, AReferencedParentIsReportedWith198) {
    EXPECT_EQ(Referenced("P", {int64_t{1}}), "-198 (ERROR) %1:P %2:fk_p %3:C");
    EXPECT_EQ(Referenced("P", {int64_t{2}}), "none");
}

TEST_F(ForeignKeysTest, CheckOnCommitKeysFailAtCommitWith194) {
    on(ctx_, [] { kitTable("C")->indexes[1].flags |= kCVIndexFkCheckOnCommit; });
    // Deleting P(1) leaves C(10, 1) without its parent. The statement passes, and only the commit
    // check finds the orphan.
    on(ctx_, [] { EXPECT_EQ(kitDeleteWhere("P", int64_t{1}), 1); });
    EXPECT_EQ(ctx_->sqlcode, 0) << "the statement itself does not check the deferred key";
    on(ctx_, [] { EXPECT_FALSE(cvCommitCheckForeignKeys()); });
    EXPECT_EQ(errorText(ctx_), "-194 (ERROR) %1:fk_p %2:C");
    // Brings P(1) back. The next request depends on it, since child 30 refers to 1 and must pass
    // before child 31, with the absent parent 9, fails.
    on(ctx_, [] { cvRollback(); });
    // An inserted child without parent fails the same way; one with a parent passes.
    on(ctx_, [] {
        kitInsert("C", {int64_t{30}, int64_t{1}});
        EXPECT_TRUE(cvCommitCheckForeignKeys());
        kitInsert("C", {int64_t{31}, int64_t{9}});
        EXPECT_FALSE(cvCommitCheckForeignKeys());
    });
    EXPECT_EQ(errorText(ctx_), "-194 (ERROR) %1:fk_p %2:C");
}

namespace {
int settle(CVRowVisit* visit) {
    cvRowDirSet(visit->table, visit->rowId, kCVOwnerCommitted, 0);
    return 0;
}
}  // namespace

TEST_F(ForeignKeysTest, CascadeWarnsAndStopsAtRowsWithPendingChanges) {
    // Cascades from P(1) to the children that refer to it, and returns the posted text, which may
    // be an error or only a warning.
    auto cascade = [&](unsigned flags) {
        on(ctx_, [&] {
            CVRowBuffer row(kitTable("P"));
            kitSetRow(row, {int64_t{1}});
            (void)cvFindReferencingRows(kitTable("P"), row, kCVRefCascade | flags, nullptr, nullptr);  // the error text is checked
        });
        return errorText(ctx_);
    };
    // The child was inserted here and not yet uploaded: with only settled rows allowed, the cascade stops.
    EXPECT_EQ(cascade(kCVRefCascadeOnlySettled), "-839 (ERROR) %1:C %2:10");
    // Clearing the flags makes the child count as settled, so the same call now goes through and
    // reports a warning instead of stopping at the row with id 10.
    on(ctx_, [] { cvForEachTableRow(kitTable("C"), settle, nullptr, 0); });
    EXPECT_EQ(cascade(kCVRefCascadeOnlySettled), "137 (WARNING) %1:P");
    on(ctx_, [] {
        // The child is deleted by the internal slot, to be committed with the download.
        struct Seen {
            int marked = 0;
        } seen;
        cvForEachTableRow(
            kitTable("C"),
            [](CVRowVisit* v) {
                if (v->ownerState == kCVOwnerInternal && (v->rowFlags & kCVRowDeleteMask) == kCVRowDeleted)
                    ++static_cast<Seen*>(v->data)->marked;
                return 0;
            },
            &seen, 0);
        EXPECT_EQ(seen.marked, 1);
    });
}

TEST_F(ForeignKeysTest, UploadCountStopsAtTheThreshold) {
    on(ctx_, [] {
        for (int i = 20; i < 25; ++i)
            kitInsert("C", {int64_t{i}, int64_t{1}});
        cvCommit();
    });
    // A threshold of 0 counts everything. Table C alone gives 6 rows, the one from SetUp (10) and
    // the five added here (20 to 24), hence the lower bound and the drop by exactly 6 once C is
    // excluded from synchronisation.
    uint32_t all = cvCountUploadRows(ctx_, "", 0);
    EXPECT_GE(all, 6u) << errorText(ctx_);
    EXPECT_EQ(cvCountUploadRows(ctx_, "", 1), 1u);
    EXPECT_EQ(cvCountUploadRows(ctx_, "", 3), 3u);
    on(ctx_, [] { kitTable("C")->flags |= kCVTableNoSync; });
    EXPECT_EQ(cvCountUploadRows(ctx_, "", 0), all - 6);
}

}  // namespace
