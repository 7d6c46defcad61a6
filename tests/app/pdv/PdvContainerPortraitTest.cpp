// The detail container's rules that follow the orientation: the "Menú" button and its menu popover, the back
// button and the parent's background, and the end of a detail that disappears in portrait.
#include <gtest/gtest.h>

#include "DetailFixture.h"
#include "PdvFixture.h"
#include "app/pdv/PdvScreens.h"
#include "app/shell/BaseScreens.h"

namespace app {
namespace {

using testing::DetailTest;
using testing::head;
using testing::kBarSolKey;
using ui::Orientation;
using ui::Pane;

class PortraitMenuScreen : public ui::Screen {
  public:
    std::u16string className() const override { return u"PVRootView"; }
};

// The list as the container sees it: counts what it is asked and hands out a new menu each time.
class PortraitListDelegate : public DetailListDelegate {
  public:
    int viewEnds = 0;
    int menusMade = 0;
    // Set to false, the delegate answers with no menu, as if there were no list to show.
    bool answersMenu = true;
    void viewEnd() override { ++viewEnds; }
    void willNavigateWithDetailController(const ui::ScreenPtr&, ui::IndexPath, const std::u16string&) override {}
    bool lastNavigationObject() override { return true; }
    void popLastObject() override {}
    ui::ScreenPtr viewForPopOver() override {
        if (!answersMenu)
            return nullptr;
        // Counted only when a menu is really made. As each call builds a new screen, an unchanged
        // popover pointer proves that the container kept the first one.
        ++menusMade;
        return std::make_shared<PortraitMenuScreen>();
    }
};

class ContainerPortraitTest : public DetailTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first, since the point of sale is then added to what it
        // prepared.
        DetailTest::SetUp();
        addFull(head(kBarSolKey, u"Bar Sol", u"RC"));
    }
    // All containers of a test share the one delegate, so its counts add up across them unless a
    // test resets them. The orientation is set here because the appearance calls read it.
    std::shared_ptr<PVController> container(bool isRoot, Orientation o) {
        auto c = std::make_shared<PVController>(isRoot, kBarSolKey);
        c->setDelegate(&delegate_);
        c->setOrientation(o);
        return c;
    }
    PortraitListDelegate delegate_;
};

// The menu button depends on the orientation alone. The table runs both landscape sides, both
// portrait ones and both values of isRoot to show that being a root container changes nothing.
TEST_F(ContainerPortraitTest, WillAppearAddsTheMenuButtonInPortraitOnly) {
    struct Case {
        const char* what;
        bool isRoot;
        Orientation orientation;
        std::optional<std::u16string> button;
    };
    const Case cases[] = {
        {"detail pane, landscape", false, Orientation::landscapeLeft, std::nullopt},
        {"detail pane, other landscape", false, Orientation::landscapeRight, std::nullopt},
        {"detail pane, portrait", false, Orientation::portrait, u"Menú"},
        {"detail pane, upside down", false, Orientation::portraitUpsideDown, u"Menú"},
        {"root, landscape", true, Orientation::landscapeLeft, std::nullopt},
        {"root, portrait", true, Orientation::portrait, u"Menú"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto detail = container(c.isRoot, c.orientation);
        detail->viewWillAppear();
        EXPECT_EQ(detail->rightButtonTitle(), c.button);
        EXPECT_EQ(detail->title(), u"Información PdV");
    }
    // Coming back in landscape removes the button added in portrait.
    auto detail = container(false, Orientation::portrait);
    detail->viewWillAppear();
    // The same container is used again, as a new one would have no button to remove.
    detail->setOrientation(Orientation::landscapeLeft);
    detail->viewWillAppear();
    EXPECT_FALSE(detail->rightButtonTitle());
}

// The background follows the orientation alone, but the back button is hidden only when both hold:
// landscape and not a root container. A root container keeps it in each case.
TEST_F(ContainerPortraitTest, BackButtonAndBackgroundFollowTheOrientationWhenShown) {
    struct Case {
        const char* what;
        bool isRoot;
        Orientation orientation;
        bool backHidden;
        std::optional<std::u16string> background;
    };
    const Case cases[] = {
        {"detail pane, landscape: no back, clear", false, Orientation::landscapeLeft, true, std::nullopt},
        {"root, landscape: back kept, clear", true, Orientation::landscapeLeft, false, std::nullopt},
        {"detail pane, portrait", false, Orientation::portrait, false, u"Fondo_port.png"},
        {"root, portrait", true, Orientation::portraitUpsideDown, false, u"Fondo_port.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto detail = container(c.isRoot, c.orientation);
        detail->viewDidAppear();
        EXPECT_EQ(detail->backButtonHidden(), c.backHidden);
        // Stops the case when only one side has a background, so the image name below is never
        // read from an empty optional.
        ASSERT_EQ(detail->parentBackground().has_value(), c.background.has_value());
        if (c.background) {
            EXPECT_EQ(detail->parentBackground()->image.name, *c.background);
        }
        // The same rule on demand.
        auto other = container(c.isRoot, Orientation::landscapeLeft);
        // This container is itself in landscape, so the result shows that the orientation passed
        // in counts and not the one the screen has.
        other->setInitialBackground(c.orientation);
        EXPECT_EQ(other->backButtonHidden(), c.backHidden);
        EXPECT_EQ(other->parentBackground(), detail->parentBackground());
    }
}

// Holds straight after construction, before any appearance call has applied the orientation rule.
TEST_F(ContainerPortraitTest, AContainerWithAKeyStartsWithoutBackButtonInTheDetailPaneOnly) {
    EXPECT_TRUE(PVController(false, kBarSolKey).backButtonHidden());
    EXPECT_FALSE(PVController(true, kBarSolKey).backButtonHidden());
}

TEST_F(ContainerPortraitTest, TheMenuButtonShowsTheListInAPopoverFromTheButton) {
    auto detail = container(false, Orientation::portrait);
    // The container is put on the detail pane first; it is also the screen the popover is anchored
    // to.
    navigator_.push(Pane::detail, detail, false);
    detail->showPopOver();
    const auto& shown = navigator_.popoverRecord();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->content);
    EXPECT_EQ(shown->content, detail->popoverContent());
    EXPECT_EQ(shown->content->className(), u"PVRootView");
    EXPECT_EQ(shown->size, (ui::Size{320, 500}));
    EXPECT_EQ(shown->arrows, ui::kArrowUp);
    EXPECT_EQ(shown->anchor, detail);
    EXPECT_EQ(shown->anchorRect, PortraitMenu::kButtonRect);

    // Pressed again while open: dismissed and shown again with the same list; the list is asked once.
    const auto first = navigator_.popover();
    detail->showPopOver();
    EXPECT_EQ(navigator_.popover(), first);
    EXPECT_EQ(delegate_.menusMade, 1);

    // Leaving the screen closes the menu.
    detail->viewWillDisappear();
    // The appearance ends before the screen is gone, so the popover does not stay open over
    // whatever comes next.
    EXPECT_FALSE(navigator_.popover());
}

TEST_F(ContainerPortraitTest, WithoutAListForThePopoverNothingIsShown) {
    // Two ways to have no list: a delegate that answers null, and below a container with no
    // delegate at all. Neither may open a popover.
    delegate_.answersMenu = false;
    auto detail = container(false, Orientation::portrait);
    detail->showPopOver();
    EXPECT_FALSE(navigator_.popover());
    PVController orphan(false, kBarSolKey);
    orphan.showPopOver();
    EXPECT_FALSE(navigator_.popover());
}

TEST_F(ContainerPortraitTest, LeavingInPortraitEndsTheDetailUnlessItsOwnNavigationStartedInPortrait) {
    struct Case {
        const char* what;
        // Empty when no section was opened before the container was left.
        std::optional<Orientation> navigationIn;  // the container opened a section in this orientation
        Orientation leftIn;
        int viewEnds;
    };
    const Case cases[] = {
        {"left in landscape", std::nullopt, Orientation::landscapeLeft, 0},
        {"left in portrait", std::nullopt, Orientation::portrait, 1},
        {"left in portrait for a section opened in portrait", Orientation::portrait, Orientation::portrait, 0},
        {"left in portrait for a section opened in landscape", Orientation::landscapeLeft, Orientation::portrait,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The delegate is shared by all cases, so without this the 1 of the second case would
        // still be counted in the third.
        delegate_.viewEnds = 0;
        // The container starts in the orientation its navigation is to happen in, or, without a
        // navigation, in the one it is left in. It is turned only after the row was selected, so
        // the fourth case navigates in landscape and leaves in portrait.
        auto detail = container(false, c.navigationIn.value_or(c.leftIn));
        // Segmentation is out of reach of the detail pane's collapsed menu: the navigation starts, nothing opens.
        if (c.navigationIn)
            detail->selectRowForZOLT({0, 1});
        detail->setOrientation(c.leftIn);
        // Both calls are made in the order in which a screen goes away; the count is read only
        // after the second.
        detail->viewWillDisappear();
        detail->viewDidDisappear();
        EXPECT_EQ(delegate_.viewEnds, c.viewEnds);
    }
    // The portrait start counts for one disappearance only.
    delegate_.viewEnds = 0;
    auto detail = container(false, Orientation::portrait);
    detail->selectRowForZOLT({0, 1});
    detail->viewWillDisappear();
    detail->viewDidDisappear();
    // The first disappearance used up the mark set by the selection, so this one ends the detail.
    // The total is 1: a mark that stayed would give 0, and one that was ignored would give 2.
    detail->viewWillDisappear();
    detail->viewDidDisappear();
    EXPECT_EQ(delegate_.viewEnds, 1);
}

// A section screen with the base screens' "Menú" popover.
class PortraitSectionScreen : public XoPDVGeneric {
  public:
    PortraitSectionScreen(std::u16string name, std::u16string key)
        : XoPDVGeneric(ui::TableStyle::plain, std::move(key)), name_(std::move(name)) {}
    // Returns the name given at construction, so the class can stand in for whichever section a
    // test registers it as.
    std::u16string className() const override { return name_; }

  private:
    std::u16string name_;
};

TEST_F(ContainerPortraitTest, GeneralInformationShowsItsOwnRootContainerInItsMenuPopover) {
    // The entry is made before installServices runs, so that the section is known when the row is
    // selected.
    screens_[pdv_screens::kGeneralInformation] = [](const std::u16string& key) {
        return std::make_shared<PortraitSectionScreen>(pdv_screens::kGeneralInformation, key);
    };
    installServices();
    struct Case {
        const char* what;
        bool isRoot;
        // The root case starts with another row chosen, {1, 0}, so that the path found in the menu
        // later shows whether the old or the new choice was handed on.
        std::optional<ui::IndexPath> selectedBefore;
    };
    const Case cases[] = {
        {"from the detail pane's container", false, std::nullopt},
        {"from a root container with a choice", true, ui::IndexPath{1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        navigator_.showSplitView(nullptr, nullptr);
        auto opener = container(c.isRoot, Orientation::portrait);
        opener->setSelectedPath(c.selectedBefore);
        opener->setHasDetailNavigation(c.isRoot);
        opener->reloadData();
        // A root container sits on the master pane and the other one on the detail pane. In both
        // cases the section opens on the detail pane, which is where it is looked up below.
        navigator_.push(c.isRoot ? Pane::master : Pane::detail, opener, false);
        opener->selectRowForZOLT({0, 0});
        auto screen = std::dynamic_pointer_cast<PortraitSectionScreen>(navigator_.top(Pane::detail));
        ASSERT_TRUE(screen);
        // The section brings a container of its own for its popover. It has to be a different
        // object from the opener, and a root one, but for the same point of sale.
        auto menu = std::dynamic_pointer_cast<PVController>(screen->popShowController());
        ASSERT_TRUE(menu);
        EXPECT_NE(menu, opener);
        EXPECT_TRUE(menu->isRoot());
        EXPECT_EQ(menu->key(), kBarSolKey);
        EXPECT_TRUE(menu->existePDV());
        EXPECT_TRUE(menu->agrup()) << "the menu, not the download button";
        // A root container has stored the choice before handing its selection on.
        EXPECT_EQ(menu->selectedPath(), c.isRoot ? std::optional(ui::IndexPath{0, 0}) : std::nullopt);
        // The menu is ready but not on show yet; the flag turns true only after showPopOver below.
        EXPECT_FALSE(menu->popShow());

        screen->setOrientation(Orientation::portrait);
        screen->viewWillAppear();
        EXPECT_EQ(screen->rightButtonTitle(), u"Menú");
        screen->showPopOver();
        ASSERT_TRUE(navigator_.popoverRecord());
        EXPECT_EQ(navigator_.popoverRecord()->content, menu);
        // The section's popover is 700 high, while the one the container opens for the list is
        // 500.
        EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{320, 700}));
        EXPECT_TRUE(menu->popShow());
        EXPECT_EQ(delegate_.menusMade, 0) << "the list's popover is the container's own, not the screen's";
        // Closed here so that the next case does not find this popover still open.
        navigator_.dismissPopover();
    }
}

// The container's delegate is the link to the list on the master pane: the popover's list comes from there.
class ContainerPortraitListTest : public testing::PdvListTest {};

TEST_F(ContainerPortraitListTest, TheLinkAsksTheMasterPanesListForThePopoverList) {
    // The link can be asked at any time: with nothing on the master pane it answers null, and it
    // finds the list only after the push below.
    EXPECT_FALSE(PdvScreens::listLink().viewForPopOver());  // no list on the master pane
    navigator_.showSplitView(nullptr, nullptr);
    auto list = std::make_shared<PVRootView>(MenuScreenRequest{}, store_);
    navigator_.push(Pane::master, list, false);
    // Each list reads its points of sale on a thread of its own: the test ends once both readings came back.
    const auto settled = [](const PVRootView& l) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Running the main queue in slices of 0.01 seconds, instead of sleeping, lets work posted
        // there be handled while the test waits. The limit of 60 seconds keeps a reading that
        // never returns from hanging the run.
        while (l.busy() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        // Asks once more instead of assuming success, so a wait that ran out of time is reported
        // as a failure.
        return !l.busy();
    };
    ASSERT_TRUE(settled(*list));
    const auto menu = PdvScreens::listLink().viewForPopOver();
    ASSERT_TRUE(menu);
    // The popover gets a list of its own of the same class; the one on the master pane stays where
    // it is.
    EXPECT_NE(menu, list);
    EXPECT_EQ(menu->className(), list->className());
    const auto copy = std::dynamic_pointer_cast<PVRootView>(menu);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(settled(*copy));
}

}  // namespace
}  // namespace app
