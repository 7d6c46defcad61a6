// The list over the demo data set's points of sale at field size (--scale 250: over 10,000 heads): its sections,
// and the counts of a name search and a channel filter, checked against the data set's own rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "DemoPdvRows.h"
#include "PdvFixture.h"
#include "platform/text/TextOps.h"

namespace app {
namespace {

constexpr int kScale = 250;

class DemoScaleList : public testing::PdvListTest {
  protected:
    static void SetUpTestSuite() { rows_ = new std::vector<PdvRow>(testing::demoPdvRows(kScale)); }
    static void TearDownTestSuite() {
        delete rows_;
        rows_ = nullptr;
    }
    static inline std::vector<PdvRow>* rows_ = nullptr;
};

TEST_F(DemoScaleList, SectionsAndCountsAtTenThousand) {
    ASSERT_GE(rows_->size(), 10000u);
    store_->rows = *rows_;
    auto& list = open();
    // The demo user (GC) lists the fronts FA, FC and RF; the data set's own count of them.
    const auto own = std::count_if(rows_->begin(), rows_->end(), [](const PdvRow& r) {
        return r.frenteCod == u"FA" || r.frenteCod == u"FC" || r.frenteCod == u"RF";
    });
    EXPECT_EQ(list.dataSource().size(), static_cast<std::size_t>(own));
    EXPECT_EQ(list.sectionTitles(),
              (std::vector<std::u16string>{u"Sin nombre", u"B", u"C", u"H", u"M", u"P", u"R", u"T", u"Á"}));
    int listed = 0;
    for (int s = 0; s < list.numberOfSections(); ++s)
        listed += list.numberOfRows(s);
    EXPECT_EQ(listed, own);
    // The last section's last row is one of the data set's "Ático Café" copies.
    const int last = list.numberOfSections() - 1;
    EXPECT_TRUE(list.rowAt({last, list.numberOfRows(last) - 1})->name.starts_with(u"Ático Café"));

    list.textChanged(PVRootView::kSearchField, u"sol");
    settle();
    const auto sol = std::count_if(list.dataSource().begin(), list.dataSource().end(), [](const PdvRow& r) {
        return platform::toLower(r.name).find(u"sol") != std::u16string::npos;
    });
    EXPECT_GT(sol, 0);
    EXPECT_EQ(list.rows().size(), static_cast<std::size_t>(sol));

    PdvFilterRequest bars;
    bars.horeca = std::vector<PdvChannel>{{u"03", u"Bar"}};
    list.textChanged(PVRootView::kSearchField, u"");
    list.startSearch(bars);
    settle();
    const auto barCount =
        std::count_if(rows_->begin(), rows_->end(), [](const PdvRow& r) { return r.horecaCod == u"03"; });
    EXPECT_EQ(list.dataSource().size(), static_cast<std::size_t>(barCount));
    EXPECT_EQ(list.filterButtonTitle(), u" Filtros: " + platform::u16(std::to_string(barCount).c_str()) + u" PdVs");
}

}  // namespace
}  // namespace app
