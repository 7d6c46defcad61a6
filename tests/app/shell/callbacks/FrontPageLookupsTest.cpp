// The front page's own look-ups of the business partners and activities named by its lists, over a real KOLVA
// database: a row on the device opens through the menu pane, an unknown one gives the list's alert.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KolvaTestPackage.h"
#include "app/shell/AppContext.h"
#include "app/shell/DetailViewController.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/Resellers.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/fake/FakeAlertPresenter.h"
#include "platform/ui/fake/FakeNavigator.h"

namespace kolva::testing {
namespace {

// Runs the page's two look-ups against local rows and checks which of two outcomes each one has.
// SetUp installs the settings files, the fake alert presenter and the fake navigator as the
// application context, then shows a recording menu pane and the page side by side. A look-up that
// finds its row reaches the pane and adds a line of text to calls, while one that finds nothing
// leaves an alert with the presenter. The test reads both lists after the hits and again after the
// misses, so an alert on a hit or a navigation on a miss would show as well.
class MenuPane final : public ui::Screen, public app::FrontPageMenuPane {
  public:
    std::u16string className() const override { return u"RootViewController"; }
    void setFromAlertDetail(bool) override {}
    void navigateToInter(const std::u16string& number, const std::u16string& role) override {
        calls.push_back("inter " + platform::u8(number) + " " + platform::u8(role));
    }
    void navigateToActivity(const app::FrontPageActivity& activity, bool) override {
        // The cast gives null for an entity of another type, and the line then ends in "?" instead
        // of reading an id through a null pointer.
        const auto active = std::dynamic_pointer_cast<ZYR_KOLVAACTVT_ACTIVE>(activity.entity);
        calls.push_back(std::string("activity ") + (activity.closed ? "closed " : "active ") +
                        (active ? platform::u8(active->ACTVT_ID()) : std::string("?")));
    }
    void showSyncMessage() override {}
    std::vector<std::string> calls;
};

class FrontPageLookupsTest : public KolvaFixture {
  protected:
    void SetUp() override {
        KolvaFixture::SetUp();
        platform::MainQueue::setMainThread();
        // The process id keeps two test processes running at once apart; with a shared directory,
        // the TearDown of one would delete the files of the other.
        dir_ = std::filesystem::temp_directory_path() / ("shell-frontpage-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        defaults_ = std::make_unique<platform::UserDefaults>(dir_ / "defaults.json", dir_ / "settings.json");
        app::AppContext context;
        context.defaults = defaults_.get();
        context.settingsFile = dir_ / "settings.json";
        context.keychainFile = dir_ / "keychain.kc";
        context.alerts = &alerts_;
        context.navigator = &navigator_;
        scope_ = std::make_unique<app::ScopedAppContext>(std::move(context));
        app::DetailViewController::Services services;
        services.connectionStatus = [] { return 105; };
        page_ = std::make_shared<app::DetailViewController>(std::move(services));
        navigator_.showSplitView(menu_, page_);
    }
    void TearDown() override {
        // The page goes first, then the main queue runs for 0.05 seconds while the context is
        // still installed, so that work queued there does not run after the context has gone. The
        // scope is released before the defaults because the context holds a plain pointer to them.
        page_.reset();
        platform::MainQueue::runFor(platform::Interval(0.05));
        scope_.reset();
        defaults_.reset();
        std::filesystem::remove_all(dir_);
        KolvaFixture::TearDown();
    }

    std::filesystem::path dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    ui::fake::FakeAlertPresenter alerts_;
    ui::fake::FakeNavigator navigator_;
    // Declared after the defaults, the alerts and the navigator, so it is destroyed before the
    // objects its context points to.
    std::unique_ptr<app::ScopedAppContext> scope_;
    std::shared_ptr<MenuPane> menu_ = std::make_shared<MenuPane>();
    std::shared_ptr<app::DetailViewController> page_;
};

TEST_F(FrontPageLookupsTest, PartnersAndActivitiesOnTheDeviceOpenAndOthersGiveTheAlert) {
    auto head = ZYR_KOLVAPDV_HEAD::getInstance();
    head->setPDV_KEY(u"0000100001");
    head->setNAME(std::u16string(u"Bar Sol"));
    head->create();
    auto reseller = ZYR_KOLVARESELLER::getInstance();
    reseller->setRESLLER_NUM(u"0000200001");
    reseller->setNAME(std::u16string(u"Distribuciones Levante S.L."));
    reseller->create();
    auto activity = ZYR_KOLVAACTVT_ACTIVE::getInstance();
    activity->setACTVT_ID(u"1912101010000");
    activity->create();

    page_->navigateToBP(u"0000100001", u"ZCRPDV");
    page_->navigateToBP(u"0000200001", u"ZCRDIS");
    page_->dNavigateToACTVT(u"1912101010000");
    EXPECT_EQ(menu_->calls, (std::vector<std::string>{"inter 0000100001 ZCRPDV", "inter 0000200001 ZCRDIS",
                                                      "activity active 1912101010000"}));
    // Checked before the misses begin, so the three alerts counted below can come only from them.
    EXPECT_TRUE(alerts_.shown().empty());

    // A point of sale's number asked for as a distributor is not a distributor on the device.
    page_->navigateToBP(u"0000100001", u"ZCRDIS");
    page_->navigateToBP(u"0000999999", u"ZCRPDV");
    page_->dNavigateToACTVT(u"0000000000000");
    // An assertion that stops the test, because the next lines index the first three alerts.
    ASSERT_EQ(alerts_.shown().size(), 3u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"No existe datos para ese interlocutor comercial");
    EXPECT_EQ(alerts_.shown()[1].spec.message, u"No existe datos para ese interlocutor comercial");
    EXPECT_EQ(alerts_.shown()[2].spec.message, u"No existen datos para la actividad de la tarea");
    // Still the three calls of the hits: no miss reached the pane.
    EXPECT_EQ(menu_->calls.size(), 3u);
}

}  // namespace
}  // namespace kolva::testing
