// The installed-base dashboard offscreen: the overlays cover the four tables until the background read hands the
// lists back, then the tables show their rows and the title names the point of sale.
#include <gtest/gtest.h>

#include <QtWidgets/QPushButton>

#include "app/pdv/IBViewController.h"
#include "app/pdv/qt/InstalledBaseViews.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

class GatedIBStore : public PdvInstalledBaseStore {
  public:
    std::optional<IBHeadFacts> head(const std::u16string&) override { return IBHeadFacts{u"Bar Sol", u"RC"}; }
    std::vector<IBInstallationRow> installations(const std::u16string&) override {
        return {{u"IB01", u"Enfriador", u"Columna", u"Aurora", u"2"}};
    }
    std::vector<IBAssetRow> assets(const std::u16string&) override { return {{u"Nevera", u"1"}}; }
    std::vector<IBVisitRow> visits(const std::u16string&, const std::u16string&) override {
        return {{platform::Date(8677 * 86400.0 + 43200), u"Columna", u"Aurora", u"Revisada"}};
    }
    std::vector<IBReasonRow> reasons() override { return {{u"M1", u"Ampliación", u"1"}}; }
    std::vector<IBFrontRow> fronts() override { return {{u"M1", u"RC"}}; }
};

class IBWidgets : public testing::ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvDetailViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        window_->show();
        window_->navigator().showSplitView(nullptr, nullptr);
        ui::qt::testing::processFor(0.1);
    }
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(IBWidgets, TablesFillBehindTheirOverlays) {
    auto screen = std::make_shared<IBViewController>(u"0000100001", std::make_shared<GatedIBStore>());
    window_->navigator().present(screen, ui::Presentation::fullScreen());
    pdvqt::IBViewWidget* view = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return (view = dynamic_cast<pdvqt::IBViewWidget*>(window_->navigator().viewFor(screen))) != nullptr; },
        10));
    screen->viewDidAppear();  // as each appearance does: overlays first
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(view->overlay(t)->isVisible()) << t;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->loading(); }, 10));
    ui::qt::testing::processFor(0.05);
    for (int t = 0; t < 4; ++t)
        EXPECT_FALSE(view->overlay(t)->isVisible()) << t;
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Información IdB: Bar Sol"));
    EXPECT_EQ(screen->vista().rows(IBView::kHVP), 1);
    EXPECT_TRUE(view->orderButton()->isVisible());
    view->grab().save(QStringLiteral("installed-base.png"));
}

}  // namespace
}  // namespace app
