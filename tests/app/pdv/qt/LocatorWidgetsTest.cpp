// The locator offscreen against an in-process demo back end: the map fetches its tiles from the back end's tile
// folder over https (the imported "map_tile_url") and draws the pin at the point of sale's coordinates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <filesystem>

#include "app/pdv/XoLocalViewController.h"
#include "app/pdv/qt/LocatorViews.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app {
namespace {

namespace fs = std::filesystem;

class FixedLocator : public PdvLocatorStore {
  public:
    std::vector<LocatorAddress> addresses(const std::u16string&) override {
        return {{u"X", u"Calle del Sol", 40.425595, -3.700603}};  // Bar Sol in the demo data
    }
};

class LocatorWidgets : public testing::ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvDetailViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        folder_ = fs::temp_directory_path() / ("locator-widgets-" + std::to_string(::getpid()));
        backend_ = std::make_unique<demobackend::DemoBackend>(demobackend::demoTestOptions(folder_));
        backend_->writeSettings(dir_ / "demo-settings.json");
        ASSERT_EQ(SettingsStore().importFile(dir_ / "demo-settings.json"), "");
        (void)defaults().reloadSettings();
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
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        backend_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ShellTest::TearDown();
    }
    fs::path folder_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(LocatorWidgets, MapDrawsDemoTilesAndThePin) {
    auto locator = std::make_shared<XoLocalViewController>(u"0000100001", u"Bar Sol", std::make_shared<FixedLocator>());
    window_->navigator().showPopover(locator, XoLocalViewController::kContentSize, nullptr,
                                     ui::Rect{550, 100, 150, 35});
    pdvqt::XoLocalViewWidget* view = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            view = dynamic_cast<pdvqt::XoLocalViewWidget*>(window_->navigator().viewFor(locator));
            return view != nullptr && view->map() != nullptr;
        },
        10));
    ASSERT_EQ(locator->mapView()->tileUrlTemplate().rfind("https://127.0.0.1:", 0), 0u);
    const QColor neutral = ui::qt::MapView::kNeutralBackground;
    // A corner of the map leaves the neutral background once its tile has come.
    ASSERT_TRUE(
        ui::qt::testing::processUntil([&] { return view->map()->grab().toImage().pixelColor(20, 20) != neutral; }, 60));
    const QImage shot = view->map()->grab().toImage();
    // The pin stands with its tip on the centre: its head is red.
    const QColor head = shot.pixelColor(shot.width() / 2, shot.height() / 2 - 30);
    EXPECT_GT(head.red(), 150) << head.name().toStdString();
    EXPECT_LT(head.green(), 100) << head.name().toStdString();
    view->grab().save(QStringLiteral("locator-map.png"));
}

}  // namespace
}  // namespace app
