// The de-duplication's selection screen offscreen: a card per selected point of sale, one more when the list
// adds one, and the "OK" error when fewer than two are selected.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <string>
#include <utility>

#include "app/pdv/DetailFixture.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/qt/DeduplicationViews.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/resources/AppImages.h"
#include "platform/core/Object.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

// Drives the selection screen from one card to two by posting a notification, as another part of
// the app would. SetUp stores two points of sale; the test opens the screen on the first and names
// the second in the notification's dictionary. The widget is then polled through the event loop
// until its cards match. The stored keys, the screen's argument and the posted key must agree.
class DedupWidgets : public testing::DetailTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvDetailViews();
    }
    void SetUp() override {
        DetailTest::SetUp();
        // The first element spells out its pair type because the list's element type is deduced
        // from it; the second can then be plain braces.
        for (const auto& [key, name] : {std::pair<std::u16string, std::u16string>{u"0000100001", u"Bar Sol"},
                                        {u"0000100002", u"Cafetería La Plaza"}}) {
            PdvHeadFacts h;
            h.key = key;
            h.name = name;
            h.city = u"Madrid";
            addFull(h);
        }
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        window_->navigator().showSplitView(nullptr, nullptr);
        ui::qt::testing::processFor(0.1);
    }
    void TearDown() override {
        window_.reset();
        // Lets queued work left by the window run while the bridge is still there.
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        DetailTest::TearDown();
    }
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(DedupWidgets, SelectionShowsACardPerPointOfSale) {
    auto screen = std::make_shared<PVControllerMultiSelect>(u"0000100001");
    window_->navigator().push(ui::Pane::detail, screen, false);
    pdvqt::PVControllerMultiSelectWidget* view = nullptr;
    // Waiting for exactly one card fixes the starting point, so the second card seen later can
    // only follow from the notification.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            view = dynamic_cast<pdvqt::PVControllerMultiSelectWidget*>(window_->navigator().viewFor(screen));
            return view != nullptr && view->cards().size() == 1;
        },
        10));
    auto info = std::make_shared<platform::DictionaryBox>();
    // The value is boxed as a u16string under this exact key; both the spelling and the type are
    // part of the notification's contract.
    info->set(u"idPdV", platform::box(std::u16string(u"0000100002")));
    AppContext::current().notificationCenter().post(platform::Notification{PVRootView::kAddPdV, nullptr, info});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->cards().size() == 2; }, 10));
    EXPECT_TRUE(view->cards()[1]->isVisible());
    // Once both cards are there, the waiting indicator must have gone too.
    EXPECT_FALSE(view->waiting()->isVisible());
    view->grab().save(QStringLiteral("dedup-selection.png"));
}

}  // namespace
}  // namespace app
