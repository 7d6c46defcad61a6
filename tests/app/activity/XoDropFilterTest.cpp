/*
 * Checks the filter form of the activity list: the rows it offers, the criteria it hands on and
 * how it reopens. Typed texts and the chosen date gather in the filter until its search row is
 * selected, when the delegate receives them as one criteria object. The clear row instead asks the
 * delegate for a reset and empties the texts. A recording delegate stands in for the planner, so a
 * test can read back what was sent.
 */
#include <gtest/gtest.h>

#include "app/activity/XoDropFilter.h"

namespace app {
namespace {

struct RecordingPlanner : XoDropFilterDelegate {
    std::vector<SourceCriteria> searches;
    int resets = 0;
    void startSearch(const SourceCriteria& c) override { searches.push_back(c); }
    void resetFilters() override { ++resets; }
};

// Gives the row count when no row has this kind, so a missing row yields an index one past the
// end.
size_t rowOf(const XoDropFilter& f, XoDropFilter::RowKind kind) {
    for (size_t i = 0; i < f.rows().size(); ++i)
        if (f.rows()[i].kind == kind)
            return i;
    return f.rows().size();
}

TEST(XoDropFilterTest, RowsAndSizeByRole) {
    struct Case {
        bool ga;
        size_t rows;
        double height;
        size_t search;
    };
    // Both heights fit 40 per row plus 30: 7 rows give 310, 9 give 390. The two extra rows push
    // the search from index 5 to 7.
    for (const Case c : {Case{false, 7, 310, 5}, Case{true, 9, 390, 7}}) {
        XoDropFilter f(c.ga, {});
        EXPECT_EQ(f.rows().size(), c.rows);
        EXPECT_DOUBLE_EQ(f.contentSize().height, c.height);
        EXPECT_DOUBLE_EQ(f.contentSize().width, 350);
        EXPECT_EQ(rowOf(f, XoDropFilter::RowKind::search), c.search);
        EXPECT_EQ(f.rows()[c.search].title, u"Buscar");
        EXPECT_EQ(f.rows().back().title, u"Limpiar Filtros");
    }
    EXPECT_EQ(XoDropFilter(true, {}).rows()[5].title, u"Apellido Gestor");
}

TEST(XoDropFilterTest, SearchKeepsTextsAndClearResets) {
    RecordingPlanner planner;
    XoDropFilter empty(false, {});
    empty.setDelegate(&planner);
    EXPECT_TRUE(empty.selectRow(rowOf(empty, XoDropFilter::RowKind::search)));
    ASSERT_EQ(planner.searches.size(), 1u);
    EXPECT_FALSE(planner.searches[0].anySet());
    EXPECT_EQ(planner.searches[0].fecha, SourceDateFilter::none);

    XoDropFilter f(true, {});
    f.setDelegate(&planner);
    f.textChanged(XoDropFilter::kTagCity, u"Madrid");
    f.textChanged(XoDropFilter::kTagPostalCode, u"280");
    f.textChanged(XoDropFilter::kTagDistributor, u"Norte");
    f.textChanged(XoDropFilter::kTagManagerSurname, u"García");
    f.selectDate(1);
    // Row 0 is no action: it returns false and sends nothing, which the count of two searches
    // below confirms.
    EXPECT_FALSE(f.selectRow(0));
    EXPECT_TRUE(f.selectRow(rowOf(f, XoDropFilter::RowKind::search)));
    ASSERT_EQ(planner.searches.size(), 2u);
    // Refers into the planner's vector, so no further search may be recorded while it is in use;
    // the clear below only counts a reset.
    const SourceCriteria& sent = planner.searches[1];
    EXPECT_EQ(sent.localidad, u"Madrid");
    EXPECT_EQ(sent.cp, u"280");
    EXPECT_EQ(sent.distrib, u"Norte");
    EXPECT_EQ(sent.appGC, u"García");
    EXPECT_EQ(sent.nomPdv, std::nullopt);
    EXPECT_EQ(sent.fecha, SourceDateFilter::currentWeek);

    // Reopened with the kept criteria: the names of distributor and point of sale and the date start empty.
    XoDropFilter again(true, sent);
    EXPECT_EQ(again.text(XoDropFilter::kTagCity), u"Madrid");
    EXPECT_EQ(again.text(XoDropFilter::kTagManagerSurname), u"García");
    EXPECT_EQ(again.text(XoDropFilter::kTagDistributor), u"");
    EXPECT_EQ(again.dateFilter(), SourceDateFilter::none);

    again.setDelegate(&planner);
    EXPECT_TRUE(again.selectRow(rowOf(again, XoDropFilter::RowKind::clear)));
    EXPECT_EQ(planner.resets, 1);
    EXPECT_EQ(again.text(XoDropFilter::kTagCity), u"");
}

}  // namespace
}  // namespace app
