// The extended search's widget offscreen: the results of a search in the kit's table with the count on the filter
// button and each row's sales front by its description, a tapped row shown in the detail as an extended point of
// sale, the filter form's popover pointing at the button, and the own-list button back to the list after a search
// that found nothing.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PdvExtendedSearch.h"
#include "app/pdv/PdvFixture.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/PdvExtendedSearchView.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TextFieldWidget.h"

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
        pdvqt::registerPdvViews();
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
        list_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        PdvListTest::TearDown();
    }
    std::shared_ptr<PdvExtendedSearch> makeSearch(std::vector<PdvRow> answer) {
        PdvExtendedSearch::Options o;
        o.steps = std::make_shared<StoredResults>(std::move(answer));
        o.networkUp = [] { return true; };
        o.connectionStatus = [] { return PdvExtendedSearch::kConnected; };
        o.store = store_;
        return std::make_shared<PdvExtendedSearch>(std::move(o));
    }
    // One search for "Bar" through the search's widget: its filter button, the form's name and "Buscar".
    void searchBar(pdvqt::PdvExtendedSearchWidget* view) {
        QTest::mouseClick(view->filterButton(), Qt::LeftButton);
        std::shared_ptr<PVFilterContent> form;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                return (form = std::dynamic_pointer_cast<PVFilterContent>(window_->navigator().popover())) != nullptr;
            },
            5.0));
        auto* formView = dynamic_cast<ui::qt::TableWidget*>(window_->navigator().viewFor(form));
        ASSERT_NE(formView, nullptr);
        auto* name = formView->canvas()->fieldFor(PVFilterContent::kFieldNombre);
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name->lineEdit(), QStringLiteral("Bar"));
        const auto buscar = formView->rectFor({0, 7});
        ASSERT_TRUE(buscar);
        QTest::mouseClick(formView->canvas(), Qt::LeftButton, {}, buscar->center().toPoint());
        ASSERT_TRUE(ui::qt::testing::processUntil([this] { return search_->lastParameters().has_value(); }, 5.0));
        ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !search_->searching(); }, 60.0));
        ui::qt::testing::processFor(0.05);
    }
    // The search on the master pane after one search for "Bar".
    pdvqt::PdvExtendedSearchWidget* show(std::vector<PdvRow> answer) {
        search_ = makeSearch(std::move(answer));
        window_->navigator().showSplitView(search_, detail_);
        ui::qt::testing::processFor(0.4);
        auto* view = dynamic_cast<pdvqt::PdvExtendedSearchWidget*>(window_->navigator().viewFor(search_));
        if (view)
            searchBar(view);
        return view;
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
    EXPECT_FALSE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral(" Filtros: 2 PdVs"));
    // The front by its description ("FA" is "Activación"), as the list names it.
    EXPECT_EQ(search_->cell({0, 0}).texts.at(3), u"Frente Activación");
    view->grab().save(QStringLiteral("pdv-extended-search.png"));

    const auto rect = view->table()->rectFor({0, 1});
    ASSERT_TRUE(rect);
    QTest::mouseClick(view->table()->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !detail_->shown.empty(); }, 5.0));
    EXPECT_EQ(detail_->shown, (std::vector<std::pair<std::u16string, int>>{{u"0000500009", kPdvHeadExtended}}));
}

TEST_F(PdvExtendedSearchWidgetTest, TheFilterFormPointsAtTheFilterButton) {
    auto* view = show({});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->table()->rowCount(), 0);
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral(" Filtros: 0 PdVs"));
    QTest::mouseClick(view->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [this] { return std::dynamic_pointer_cast<PVFilterContent>(window_->navigator().popover()) != nullptr; }, 5.0));
    // The arrow points up at the button: the popover starts at the button's bottom edge, under its middle.
    auto* root = window_->navigator().root();
    const QRect button(view->filterButton()->mapTo(root, QPoint(0, 0)), view->filterButton()->size());
    const QRect popover = window_->navigator().popoverFrame()->geometry();
    EXPECT_NEAR(popover.top(), button.bottom() + 1, 1);
    EXPECT_TRUE(popover.left() <= button.center().x() && button.center().x() <= popover.right());
}

// The list's "Otros PdV" opens the search over the list; a search that finds nothing leaves "Mis Clientes", which
// goes back to the representative's own points of sale.
TEST_F(PdvExtendedSearchWidgetTest, TheOwnListButtonGoesBackToTheList) {
    store_->rows = {pdv(u"0000100001", u"Bar Sol"), pdv(u"0000100002", u"Cafetería La Plaza", u"FC")};
    PdvScreens::registerExtendedSearch([this](PVRootView& list) -> ui::ScreenPtr {
        search_ = makeSearch({});
        if (!search_->canEnter(list.isEditing()))
            return nullptr;
        search_->enter();
        return search_;
    });
    list_ = std::make_shared<PVRootView>(MenuScreenRequest{}, store_);
    window_->navigator().showSplitView(list_, detail_);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !list_->busy(); }, 60.0));
    ui::qt::testing::processFor(0.4);
    auto* listView = window_->navigator().viewFor(list_);
    auto* otros = pdvqt::shownControl<QPushButton>(listView, QStringLiteral("Otros PdV"));
    ASSERT_NE(otros, nullptr);
    ASSERT_TRUE(otros->isEnabled());
    QTest::mouseClick(otros, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return search_ != nullptr; }, 5.0));
    ui::qt::testing::processFor(0.4);  // the push's slide
    EXPECT_TRUE(list_->isExtended());
    auto* view = dynamic_cast<pdvqt::PdvExtendedSearchWidget*>(window_->navigator().viewFor(search_));
    ASSERT_NE(view, nullptr);
    searchBar(view);
    EXPECT_EQ(view->table()->rowCount(), 0);
    EXPECT_TRUE(view->emptyLabel()->isVisible()) << "a search without results says so";
    EXPECT_EQ(view->emptyLabel()->text(), QStringLiteral("No se han encontrado PdVs"));
    EXPECT_GE(view->emptyLabel()->geometry().top(), view->filterButton()->geometry().bottom());
    view->grab().save(QStringLiteral("pdv-extended-search-empty.png"));

    auto* mine = pdvqt::shownControl<QPushButton>(view, QStringLiteral("Mis Clientes"));
    ASSERT_NE(mine, nullptr);
    QTest::mouseClick(mine, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [this] { return window_->navigator().stack(ui::Pane::master).size() == 1; }, 5.0));
    EXPECT_EQ(window_->navigator().stack(ui::Pane::master).back(), list_);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !list_->busy(); }, 60.0));
    EXPECT_FALSE(list_->isExtended());
    EXPECT_EQ(list_->dataSource().size(), 2u);
}

}  // namespace
}  // namespace app
