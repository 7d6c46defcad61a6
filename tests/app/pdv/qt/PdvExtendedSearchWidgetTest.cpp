// The extended search's widget offscreen: the results of a search in the kit's table with the count on the filter
// button, a tapped row shown in the detail as an extended point of sale, and the filter form from the button.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PdvExtendedSearch.h"
#include "app/pdv/PdvFixture.h"
#include "app/pdv/qt/PdvExtendedSearchView.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

using testing::pdv;

// The server's answer, stored as the search's steps read it back.
class StoredResults : public PdvSearchSteps {
  public:
    explicit StoredResults(std::vector<PdvRow> rows) : rows_(std::move(rows)) {}
    void setAsyncReplay(bool) override {}
    void recordReset(const std::u16string&) override {}
    void synchronizeSearchGroup() override {}
    void recordSearch(const std::u16string&, const PdvExtSearchParameters&) override {}
    void synchronizeChanges() override {}
    std::vector<PdvRow> results() override { return rows_; }
    std::u16string bottleCode() override { return {}; }

  private:
    std::vector<PdvRow> rows_;
};

class ShownDetail : public ui::Screen, public PdvDetailTarget {
  public:
    std::u16string className() const override { return u"PVController"; }
    void addDataToDetail(const std::u16string& key, int type) override { shown.push_back({key, type}); }
    std::vector<std::pair<std::u16string, int>> shown;
};

class PdvExtendedSearchWidgetTest : public testing::PdvListTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerExtendedSearchView();
    }
    void SetUp() override {
        PdvListTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();  // the search's end comes through the main queue
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        search_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        PdvListTest::TearDown();
    }
    // The search on the master pane after one search for `name`.
    pdvqt::PdvExtendedSearchWidget* show(std::vector<PdvRow> answer) {
        PdvExtendedSearch::Options o;
        o.steps = std::make_shared<StoredResults>(std::move(answer));
        o.networkUp = [] { return true; };
        o.connectionStatus = [] { return PdvExtendedSearch::kConnected; };
        o.store = store_;
        search_ = std::make_shared<PdvExtendedSearch>(std::move(o));
        window_->navigator().showSplitView(search_, detail_);
        PdvFilterRequest request;
        request.nombre = u"Bar";
        search_->startSearch(request);
        EXPECT_TRUE(ui::qt::testing::processUntil([this] { return !search_->searching(); }, 60.0));
        ui::qt::testing::processFor(0.4);
        return dynamic_cast<pdvqt::PdvExtendedSearchWidget*>(window_->navigator().viewFor(search_));
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<ShownDetail> detail_ = std::make_shared<ShownDetail>();
    std::shared_ptr<PdvExtendedSearch> search_;
};

TEST_F(PdvExtendedSearchWidgetTest, ResultsInTheTableAndATappedRowInTheDetail) {
    auto* view = show({pdv(u"", u""), pdv(u"0000500009", u"Bar Paloma"), pdv(u"0000500001", u"Bar Alegría")});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->table()->rowCount(), 2);
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral(" Filtros: 2 PdVs"));
    view->grab().save(QStringLiteral("pdv-extended-search.png"));

    const auto rect = view->table()->rectFor({0, 1});
    ASSERT_TRUE(rect);
    QTest::mouseClick(view->table()->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !detail_->shown.empty(); }, 5.0));
    EXPECT_EQ(detail_->shown, (std::vector<std::pair<std::u16string, int>>{{u"0000500009", kPdvHeadExtended}}));
}

TEST_F(PdvExtendedSearchWidgetTest, TheFilterButtonOpensTheForm) {
    auto* view = show({});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->table()->rowCount(), 0);
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral(" Filtros: 0 PdVs"));
    QTest::mouseClick(view->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [this] { return std::dynamic_pointer_cast<PVFilterContent>(window_->navigator().popover()) != nullptr; }, 5.0));
}

}  // namespace
}  // namespace app
