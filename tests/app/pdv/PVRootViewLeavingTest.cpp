// What the point-of-sale list does to the panes when it leaves the screen, and the root container it pushes when
// a detail container opens a section on the master pane.
#include <gtest/gtest.h>

#include "DetailFixture.h"
#include "PdvFixture.h"

namespace app {
namespace {

using ui::Pane;

class NamedScreen : public ui::Screen {
  public:
    explicit NamedScreen(std::u16string name) : name_(std::move(name)) {}
    std::u16string className() const override { return name_; }

  private:
    std::u16string name_;
};

class PdvListLeaving : public testing::PdvListTest {
  protected:
    void SetUp() override {
        PdvListTest::SetUp();
        PdvDetailServices services;
        services.store = std::make_shared<testing::TableDetailStore>();
        services.checkNetwork = [] { return true; };
        services.connectionStatus = [] { return PVController::kConnected; };
        PdvDetailServices::install(std::move(services));
    }
    void TearDown() override {
        PdvListTest::TearDown();
        PdvDetailServices::install({});
    }
    // The list on the master pane over the menu, the detail pane holding its root and a detail container.
    PVRootView& openOver(MenuScreenRequest request, bool dashboard) {
        navigator_.showSplitView(std::make_shared<NamedScreen>(u"RootViewController"),
                                 std::make_shared<NamedScreen>(u"DetailRoot"));
        navigator_.push(Pane::detail, std::make_shared<NamedScreen>(u"PVGeneralInformation"), false);
        auto container = std::make_shared<PVController>(false, u"0000100001");
        container->setCuadroMandoValue(dashboard);
        navigator_.push(Pane::detail, container, false);
        list_ = std::make_shared<PVRootView>(std::move(request), store_);
        navigator_.push(Pane::master, list_, false);
        settle();
        return *list_;
    }
};

TEST_F(PdvListLeaving, TheLeavingRuleFirstMatchWins) {
    struct Case {
        const char* what;
        ui::Orientation orientation;
        bool fromRoot, fromBackDetail, dashboard, sectionPushed;
        std::size_t detailAfter, masterAfter;
        bool popoverList = false;  // the list handed out a list for a popover
    };
    // Before: detail = root, general information, container (3); master = menu, list (2). The list leaves by
    // being popped, or by a section's root container pushed over it.
    const Case cases[] = {
        {"plain list: the detail's top goes", ui::Orientation::landscapeLeft, false, false, false, false, 2, 1},
        {"a dashboard on the detail stays", ui::Orientation::landscapeLeft, false, true, true, false, 3, 1},
        {"a section pushed over the list", ui::Orientation::landscapeLeft, false, false, false, true, 3, 3},
        {"from the root in portrait", ui::Orientation::portrait, true, false, false, false, 3, 1},
        {"from the root in landscape: cleared first", ui::Orientation::landscapeLeft, true, false, false, false, 2,
         1},
        {"from a detail: the detail to its root", ui::Orientation::landscapeLeft, false, true, false, false, 1, 1},
        {"a popover list handed out, in portrait", ui::Orientation::portrait, false, false, false, false, 3, 1, true},
        {"a popover list handed out, in landscape: cleared first", ui::Orientation::landscapeLeft, false, false,
         false, false, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuScreenRequest request;
        request.fromRoot = c.fromRoot;
        request.fromBackDetail = c.fromBackDetail;
        auto& list = openOver(request, c.dashboard);
        list.setOrientation(c.orientation);
        if (c.popoverList)
            (void)list.getViewForPopOver();
        if (c.sectionPushed) {
            list.willNavigateWithDetailController(std::make_shared<NamedScreen>(u"PVOrigin"), {0, 4}, u"0000100001");
        } else {
            navigator_.pop(Pane::master, false);
        }
        EXPECT_EQ(navigator_.stack(Pane::detail).size(), c.detailAfter);
        EXPECT_EQ(navigator_.stack(Pane::master).size(), c.masterAfter);
        EXPECT_FALSE(list.detailPushed());
        list_.reset();
    }
}

TEST_F(PdvListLeaving, OpeningASectionPushesARootContainerWhoseDelegateIsTheList) {
    auto& list = openOver({}, false);
    EXPECT_TRUE(list.lastNavigationObject());
    auto section = std::make_shared<NamedScreen>(u"PVOrigin");
    list.willNavigateWithDetailController(section, {0, 4}, u"0000100001");
    auto root = std::dynamic_pointer_cast<PVController>(navigator_.top(Pane::master));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isRoot());
    EXPECT_EQ(root->key(), u"0000100001");
    EXPECT_EQ(root->selectedPath(), (ui::IndexPath{0, 4}));
    EXPECT_EQ(root->detailController(), section);
    // The list is covered: the detail pane kept its container.
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), 3u);
    EXPECT_FALSE(list.lastNavigationObject());
    // The container reaches the list through the link; once the list has gone the link finds none.
    ASSERT_TRUE(root->delegate());
    EXPECT_FALSE(root->delegate()->lastNavigationObject());
    root->delegate()->popLastObject();
    EXPECT_TRUE(list.lastNavigationObject());
    EXPECT_TRUE(root->delegate()->lastNavigationObject());
    list_.reset();
    navigator_.popTo(Pane::master, 0, false);
    EXPECT_FALSE(root->delegate()->lastNavigationObject());
    root->delegate()->willNavigateWithDetailController(section, {0, 4}, u"0000100001");
    EXPECT_EQ(navigator_.stack(Pane::master).size(), 1u);
}

}  // namespace
}  // namespace app
