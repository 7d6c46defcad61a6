// The publication row filter over a real database: its text, the rows it selects, and the upload count that
// goes through it.
#include <gtest/gtest.h>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"
#include "engine/sql/functions/CVPublicationFilter.h"

namespace {

class PublicationFilterTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        cvInstallBuiltinFunctions();
        createDb(ctx_, "filter.db");
        ASSERT_EQ(on(ctx_,
                     [] {
                         CVDatabase* db = cvCurrentDatabase();
                         kitCreateTable("t", {{"k", kCVInteger}, {"a", kCVInteger}, {"b", kCVInteger}}, {{{0}}});
                         const char* conditions[] = {"a = 1", "b = 2", "1 / (a - a) = 1"};
                         const char* names[] = {"p1", "p2", "broken"};
                         for (int i = 0; i < 3; ++i) {
                             CVPublication p = cvPublicationAssignId(db, names[i]);
                             p.articles.emplace_back(kitTable("t")->objectId, conditions[i]);
                             cvDbStorePublication(db, p);
                             cvCommit();
                             cvDbLoadPublications(db);  // the next id comes from the loaded list
                         }
                         for (int64_t k = 1; k <= 4; ++k)
                             kitInsert("t", {k, k == 1 || k == 4 ? int64_t{1} : int64_t{2}, k == 3 ? int64_t{3} : int64_t{2}});
                         cvCommit();
                     }),
                  0)
            << errorText(ctx_);
    }
};

constexpr uint64_t kP1 = 1u << 1, kP2 = 1u << 2, kBroken = 1u << 3;

TEST_F(PublicationFilterTest, JoinsTheConditionsAndSelectsRows) {
    on(ctx_, [] {
        // A bit beyond the database's publications is ignored.
        CVPublicationFilter filter(kP1 | kP2 | (uint64_t{1} << 40));
        ASSERT_TRUE(filter.Prepare(kitTable("t")));
        EXPECT_STREQ(filter.Text(), "SELECT * FROM \"t\" WHERE( a = 1) OR (b = 2 )");
        CVRowBuffer row(kitTable("t"));
        struct Case {
            int64_t a, b;
            bool selected;
        };
        for (const Case& c : {Case{2, 2, true}, Case{2, 3, false}, Case{1, 3, true}}) {
            kitSetRow(row, {int64_t{9}, c.a, c.b});
            EXPECT_EQ(filter.IsRowSelected(row), c.selected) << c.a << "," << c.b;
        }
        // Prepared again for one publication: the text changes, the same filter answers.
        ASSERT_TRUE(filter.Prepare(kitTable("t")));
        EXPECT_EQ(cvCurrentSqlCode(), 0);
    });
}

TEST_F(PublicationFilterTest, AnEvaluationErrorOnlyLeavesTheRowOut) {
    on(ctx_, [] {
        CVPublicationFilter filter(kBroken);
        ASSERT_TRUE(filter.Prepare(kitTable("t")));
        CVRowBuffer row(kitTable("t"));
        kitSetRow(row, {int64_t{9}, int64_t{1}, int64_t{1}});
        EXPECT_FALSE(filter.IsRowSelected(row));
        EXPECT_EQ(cvCurrentSqlCode(), 0);
        EXPECT_FALSE(filter.IsRowSelected(row));
    });
}

TEST_F(PublicationFilterTest, UploadCountsGoThroughTheFilter) {
    // Rows 1 and 4 have a = 1, rows 1, 2 and 4 b = 2; row 3 is in neither publication.
    EXPECT_EQ(cvCountUploadRows(ctx_, "p1", 0), 2u) << errorText(ctx_);
    EXPECT_EQ(cvCountUploadRows(ctx_, "p1, p2", 0), 3u) << errorText(ctx_);
    EXPECT_EQ(cvCountUploadRows(ctx_, "p1, p2", 2), 2u);
    EXPECT_EQ(cvCountUploadRows(ctx_, "broken", 0), 0u);
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

}  // namespace
