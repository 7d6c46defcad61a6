// The point-of-sale list as a user meets it after the first start on an empty home: "Mis Clientes" enabled,
// the demo points of sale in their sections, the name search, a channel filter from the filter popover and the
// selection handed to the detail pane. Pictures of the list, the search and the popover are written under the
// home for people to look at.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvScreens.h"
#include "app/shell/RootViewController.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace pdv_list_end_to_end {
namespace {

namespace fs = std::filesystem;

class RecordingDetail : public ui::Screen {
  public:
    explicit RecordingDetail(std::u16string key) : key_(std::move(key)) {}
    std::u16string className() const override { return u"PVController"; }
    std::u16string key() const override { return key_; }

  private:
    std::u16string key_;
};

class PdvListEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("pdv"); }
    static bool settled(const std::shared_ptr<PVRootView>& list) {
        return ui::qt::testing::processUntil([&] { return !list->busy(); }, 60);
    }
};

TEST_F(PdvListEndToEnd, MisClientesListsSearchesFiltersAndSelects) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    std::vector<std::u16string> details;
    KolvaetApp app(AppOptions{});
    PdvScreens::registerDetail([&details](const std::u16string& key) {
        details.push_back(key);
        return std::make_shared<RecordingDetail>(key);
    });
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    auto list = openPointOfSaleList(app);
    ASSERT_TRUE(list) << "\"Mis Clientes\" did not open its list";
    testing::settle();
    picture(app, "pdv-list.png");

    // The demo user's own fronts (FA, FC, RF), with the edge names.
    const auto titles = list->sectionTitles();
    for (const char16_t* t : {u"Sin nombre", u"B", u"C", u"H", u"M", u"P", u"R", u"T", u"Á"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), std::u16string(t)), titles.end()) << platform::u8(t);
    EXPECT_EQ(titles.front(), u"Sin nombre");

    // The channel "Bar" through the filter popover.
    ASSERT_TRUE(tapNamed(app, viewShowing(app, list), QStringLiteral("filterButton")));
    auto form = std::dynamic_pointer_cast<PVFilterContent>(navigator.popover());
    ASSERT_TRUE(form);
    testing::settle();
    picture(app, "pdv-filter.png");
    const auto& channels = form->channels();
    const auto bar =
        std::find_if(channels.begin(), channels.end(), [](const PdvChannel& c) { return c.description == u"Bar"; });
    ASSERT_NE(bar, channels.end());
    // "Canal Horeca" opens the channel sheet: "Bar" ticked, then "Aceptar".
    const auto rows = form->rowKinds();
    const auto rowOf = [&rows](PVFilterContent::Row kind) {
        return static_cast<int>(std::find(rows.begin(), rows.end(), kind) - rows.begin());
    };
    ASSERT_TRUE(tapRow(app, form, {0, rowOf(PVFilterContent::Row::horeca)}));
    std::shared_ptr<PVHorecaFilter> sheet;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto modals = navigator.modals();
            sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<PVHorecaFilter>(modals.back());
            return sheet != nullptr;
        },
        10))
        << "\"Canal Horeca\" opened no channel sheet";
    ASSERT_TRUE(tapRow(app, sheet, {0, static_cast<int>(bar - channels.begin())}));
    EXPECT_TRUE(sheet->isSelected(*bar));
    ASSERT_TRUE(tap(app, viewShowing(app, sheet), QStringLiteral("Aceptar")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10))
        << "the channel sheet's \"Aceptar\" left it open";
    EXPECT_EQ(form->canalesSeleccionados(), u"1");
    const std::size_t before = list->dataSource().size();
    ASSERT_TRUE(tapRow(app, form, {0, rowOf(PVFilterContent::Row::buscar)}));
    ASSERT_TRUE(settled(list));
    EXPECT_FALSE(navigator.popover());
    ASSERT_FALSE(list->dataSource().empty());
    EXPECT_LT(list->dataSource().size(), before);
    for (const auto& r : list->dataSource())
        EXPECT_EQ(r.horecaCod, bar->code) << platform::u8(r.name);

    // "Bar Sol" (a front outside the user's own) is among the filter's bars; "sol" finds it, and selecting it
    // hands its key to the detail pane.
    ASSERT_TRUE(typeInto(viewShowing(app, list), PVRootView::kSearchField, u"sol"));
    ASSERT_TRUE(settled(list));
    std::vector<std::u16string> found;
    for (const auto& r : list->rows())
        found.push_back(r.name);
    EXPECT_NE(std::find(found.begin(), found.end(), u"Bar Sol"), found.end());
    testing::settle();
    picture(app, "pdv-search.png");
    std::optional<ui::IndexPath> barSol;
    for (int r = 0; r < list->numberOfRows(0); ++r)
        if (list->rowAt({0, r})->name == u"Bar Sol")
            barSol = ui::IndexPath{0, r};
    ASSERT_TRUE(barSol);
    ASSERT_TRUE(tapRow(app, list, *barSol));
    EXPECT_EQ(details, std::vector<std::u16string>{u"0000100001"});
    EXPECT_EQ(navigator.stack(ui::Pane::detail).back()->key(), u"0000100001");
}

}  // namespace
}  // namespace pdv_list_end_to_end
}  // namespace app
