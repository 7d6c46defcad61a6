// The point-of-sale list and the screens around it: its loading overlay on the menu's surface while a slow read
// of the contents is out, the notifications it answers (a sales front changed, a refused multi-selection) and
// the breadcrumb it catches.
#include <gtest/gtest.h>

#include <future>

#include "PdvFixture.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/BreadcrumbLink.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ReadFailures.h"
#include "platform/notify/NotificationCenter.h"

namespace app {
namespace {

using testing::pdv;
using ui::Pane;

class StandInScreen : public ui::Screen {
  public:
    explicit StandInScreen(std::u16string name) : name_(std::move(name)) {}
    std::u16string className() const override { return name_; }

  private:
    std::u16string name_;
};

class PdvListEvents : public testing::PdvListTest {
  protected:
    void TearDown() override {
        release();
        list_.reset();
        menu_.reset();
        PdvListTest::TearDown();
    }
    // The list as the menu opens it: on the menu's surface, catching the breadcrumb.
    PVRootView& openFromMenu(bool needToCatch = true) {
        menu_ = std::make_shared<RootViewController>(surface_);
        MenuScreenRequest request;
        request.menu = menu_.get();
        request.needToCatch = needToCatch;
        list_ = std::make_shared<PVRootView>(request, store_);
        navigator_.showSplitView(menu_, std::make_shared<StandInScreen>(u"XoFrontPage"));
        navigator_.push(Pane::master, list_, false);
        return *list_;
    }
    // Holds the list's reads of the contents until release().
    void holdReads() {
        gate_ = std::make_shared<std::promise<void>>();
        auto opened = gate_->get_future().share();
        store_->beforeHeads = [opened] { opened.wait(); };
    }
    void release() {
        if (gate_) {
            gate_->set_value();
            gate_.reset();
        }
    }
    // Runs the main queue until `done` holds (a hang ends the test).
    template <typename F>
    bool pumpUntil(F done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        return done();
    }
    std::size_t overlays() const { return surface_->subviews().size(); }

    std::shared_ptr<SplitViewSurface> surface_ = std::make_shared<SplitViewSurface>();
    std::shared_ptr<RootViewController> menu_;
    std::shared_ptr<std::promise<void>> gate_;
};

TEST_F(PdvListEvents, ASlowReadIsCoveredByTheOverlayUntilItLands) {
    store_->rows = {pdv(u"0000100001", u"Bar Sol"), pdv(u"0000100002", u"Cafetería La Plaza", u"FC")};
    holdReads();
    auto& list = openFromMenu();
    ASSERT_TRUE(pumpUntil([&] { return list.loadingOverlay() != nullptr; }));
    const auto overlay = surface_->viewWithTag(707000);
    ASSERT_EQ(overlay, list.loadingOverlay());
    EXPECT_EQ(overlays(), 1u);
    EXPECT_EQ(overlay->text, u"Cargando Puntos de Venta");
    EXPECT_EQ(overlay->frame, ui::Rect(0, 0, 1024, 1024));
    EXPECT_EQ(overlay->indicatorFrame, ui::Rect(365, 380, 40, 40));
    EXPECT_EQ(overlay->labelFrame, ui::Rect(410, 355, 395, 90));
    EXPECT_TRUE(list.dataSource().empty());
    release();
    settle();
    EXPECT_EQ(overlays(), 0u);
    EXPECT_FALSE(list.loadingOverlay());
    EXPECT_EQ(list.dataSource().size(), 2u);
}

TEST_F(PdvListEvents, TheOverlayLeavesAnotherScreensOverlayAlone) {
    auto& list = openFromMenu();
    settle();
    EXPECT_EQ(overlays(), 0u);  // a read that lands early shows none, or takes its own away

    // The menu's synchronisation overlay is shown: the list adds none of its own and removes none but its own.
    auto other = std::make_shared<LoadingOverlay>();
    other->text = u"Sincronizando";
    surface_->addSubview(other);
    list.showLoadingViewWithText(u"Buscando otros Puntos de Venta");
    EXPECT_FALSE(list.loadingOverlay());
    list.hideLoadingView();
    ASSERT_EQ(overlays(), 1u);
    EXPECT_EQ(surface_->subviews().front(), other);
    surface_->removeSubview(other);

    // One at a time: a second text replaces the list's first overlay; none in portrait.
    list.showLoadingViewWithText(u"Uno");
    list.showLoadingViewWithText(u"Dos");
    ASSERT_EQ(overlays(), 1u);
    EXPECT_EQ(surface_->subviews().front()->text, u"Dos");
    list.receiveOnSyncError(platform::Notification{});
    EXPECT_EQ(overlays(), 0u);
    list.setOrientation(ui::Orientation::portrait);
    list.showLoadingViewWithText(u"Uno");
    EXPECT_EQ(overlays(), 0u);
}

TEST_F(PdvListEvents, AFrontChangeReloadsTheListUntilItFirstDisappears) {
    store_->rows = {pdv(u"0000100001", u"Bar Sol"), pdv(u"0000100002", u"Cafetería La Plaza", u"RC")};
    auto& list = openFromMenu();
    settle();
    ASSERT_EQ(list.dataSource().size(), 1u);
    store_->rows[1].frenteCod = u"FC";  // the change's replay came back
    auto& center = AppContext::current().notificationCenter();
    center.post({u"PDVChangeFrenteSuccess", platform::box(std::u16string(u"0000100002")), nullptr});
    ASSERT_TRUE(pumpUntil([&] { return list.dataSource().size() == 2u && !list.busy(); }));

    // Pushed over and back: no longer observed.
    navigator_.push(Pane::master, std::make_shared<StandInScreen>(u"PVController"), false);
    navigator_.pop(Pane::master, false);
    store_->rows[1].frenteCod = u"RC";
    center.post({u"PDVChangeFrenteSuccess", platform::box(std::u16string(u"0000100002")), nullptr});
    platform::MainQueue::runUntilIdle();
    EXPECT_FALSE(list.busy());
    EXPECT_EQ(list.dataSource().size(), 2u);
}

TEST_F(PdvListEvents, TooManyForTheDeduplicationDeselectsTheRowWithTheLimitAlert) {
    for (int i = 0; i < 3; ++i)
        store_->rows.push_back(pdv(u"000010000" + platform::u16(std::to_string(i).c_str()),
                                   u"Bar " + platform::u16(std::to_string(i).c_str())));
    auto& list = openFromMenu();
    settle();
    list.longPress({0, 0});
    list.tapRow({0, 1});
    list.tapRow({0, 2});
    ASSERT_EQ(list.selectedKeys().size(), 3u);
    auto path = std::make_shared<platform::DictionaryBox>(std::initializer_list<platform::DictionaryBox::Entry>{
        {u"section", platform::box(static_cast<int64_t>(0))}, {u"row", platform::box(static_cast<int64_t>(1))}});
    auto info = std::make_shared<platform::DictionaryBox>();
    info->set(u"indexPath", path);
    AppContext::current().notificationCenter().post({u"demasiadospdvsparadeduplicar", nullptr, info});
    ASSERT_TRUE(pumpUntil([&] { return alerts_.pending() != nullptr; }));
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message, u"No puede seleccionar más de 5 PdVs");
    EXPECT_EQ(alerts_.pending()->buttons, std::vector<std::u16string>{u"OK"});
    EXPECT_EQ(list.selectedKeys(), (std::vector<std::u16string>{u"0000100000", u"0000100002"}));
    EXPECT_FALSE(list.cell({0, 1}).selected);
    EXPECT_TRUE(list.isEditing());
}

// Heads that cannot be read leave the list as it was, take the overlay away and say so in one sentence (the want of
// room as such), never a part of the rows.
TEST_F(PdvListEvents, HeadsThatCannotBeReadLeaveTheListAsItWasAndSaySo) {
    store_->rows = {pdv(u"0000100001", u"Bar Sol"), pdv(u"0000100004", u"Cervecería El Grifo")};
    auto& list = openFromMenu();
    settle();
    const auto shown = names();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& c : testing::kReadFailures) {
        store_->beforeHeads = [reason = c.reason] { throw testing::readFailure(reason); };
        list.tapFrontSwitch();
        settle();
        ASSERT_TRUE(pumpUntil([&] { return alerts_.pending() != nullptr; })) << "the rep is told";
        EXPECT_EQ(alerts_.pending()->message, c.said);
        alerts_.answer(0);
        EXPECT_EQ(names(), shown);
        EXPECT_EQ(overlays(), 0u);
    }
}

TEST_F(PdvListEvents, TheListCatchesTheBreadcrumbWhenAsked) {
    auto crumbs = std::make_shared<XoNavViewController>();
    BreadcrumbLink::registerBreadcrumb(crumbs);
    XoSettingController::addController(BreadEntry{screen_classes::kNavigationController, u""});
    XoSettingController::addController(BreadEntry{u"PVRootView", u""});
    XoSettingController::addController(BreadEntry{u"PVController", u"0000100001"});
    const auto detailDepth = [this] { return navigator_.stack(Pane::detail).size(); };

    // Not asked to catch it: the breadcrumb's rows reach nobody.
    openFromMenu(false);
    settle();
    navigator_.push(Pane::detail, std::make_shared<StandInScreen>(u"PVController"), false);
    crumbs->tapRow({0, 0});
    EXPECT_EQ(detailDepth(), 2u);

    // Asked: row 0 goes back to both roots.
    openFromMenu(true);
    settle();
    navigator_.push(Pane::detail, std::make_shared<StandInScreen>(u"PVController"), false);
    crumbs->tapRow({0, 0});
    EXPECT_EQ(detailDepth(), 1u);
    EXPECT_EQ(navigator_.stack(Pane::master).size(), 1u);

    // A list that goes lets the breadcrumb go too.
    list_.reset();
    navigator_.push(Pane::detail, std::make_shared<StandInScreen>(u"PVController"), false);
    crumbs->tapRow({0, 0});
    EXPECT_EQ(detailDepth(), 2u);
}

}  // namespace
}  // namespace app
