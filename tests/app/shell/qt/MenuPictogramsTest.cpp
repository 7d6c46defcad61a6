// The menu pane draws its entries from our own pictograms in every edition and role: no entry falls back to the
// placeholder's initials. A grab of each grid goes to the build folder.
#include <gtest/gtest.h>

#include "app/resources/AppImages.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app::testing {
namespace {

// An empty detail pane; the split view needs one beside the menu under test.
class PictogramPane : public ui::Screen {
  public:
    std::u16string className() const override { return u"PictogramPane"; }
};

class MenuPictogramsTest : public ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        shellqt::registerMenuPaneViews();
    }
    void TearDown() override {
        // The menu is released before its window, and the loop then runs for a moment so that
        // events left by the closing are handled before the base fixture is taken down.
        menu_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        ShellTest::TearDown();
    }
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<RootViewController> menu_;
};

TEST_F(MenuPictogramsTest, EveryEntryOfEveryGridIsDrawnFromAPictogram) {
    const std::pair<std::u16string, std::u16string> variants[] = {
        {u"ZOLT", u"GC"}, {u"ZOLT", u"GA"}, {u"VOQ", u"GC"}, {u"VOQ", u"GA"}};
    for (const auto& [mode, role] : variants) {
        SCOPED_TRACE(platform::u8(mode + u"/" + role));
        BuildVariant v = variantWith(mode);
        v.userRole = role;
        install(v);
        // Each round closes the last window after installing the next variant and then builds a
        // fresh one, so no button of an earlier grid is counted. The context's pointers go to the
        // new window before the menu is made.
        window_.reset();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        menu_ = std::make_shared<RootViewController>(std::make_shared<SplitViewSurface>());
        window_->navigator().showSplitView(menu_, std::make_shared<PictogramPane>());
        auto* view = dynamic_cast<shellqt::RootViewControllerWidget*>(window_->navigator().viewFor(menu_));
        ASSERT_NE(view, nullptr);
        int drawn = 0;
        for (auto* button : view->buttons()) {
            const MenuButton& b = button->menuButton();
            // Only buttons that are on screen and painted from an image are counted.
            if (b.hidden || b.star)
                continue;  // the star is drawn in code
            EXPECT_FALSE(ui::qt::ImageCatalogue::isPlaceholder(b.normalImage)) << platform::u8(b.normalImage.name);
            EXPECT_FALSE(ui::qt::ImageCatalogue::isPlaceholder(b.highlightedImage))
                << platform::u8(b.highlightedImage.name);
            ++drawn;
        }
        // A grid with no buttons would pass the loop without a single check; this bound makes it
        // fail.
        EXPECT_GE(drawn, 3);
        // The name is built from the variant, such as menu-ZOLT-GC.png. The menu pane's widget
        // test uses the same names, so in a shared working folder the later run overwrites the
        // earlier pictures.
        window_->grab().save(QString::fromStdString("menu-" + platform::u8(mode) + "-" + platform::u8(role) + ".png"));
    }
}

}  // namespace
}  // namespace app::testing
