// The front page's rules over fakes: the banner for each trigger, network and connection status, the status
// panel's connection codes, the two phases of the connection handling, the statistics panel, the end of a manual
// synchronisation, the restart with data reset, the right pane's details and the opening of business partners
// and activities named by the lists.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/DetailViewController.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoStatusConnect.h"
#include "platform/core/Object.h"
#include "platform/files/ApplicationHome.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/process/ProcessExit.h"
#include "platform/text/Utf.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/NetworkStatus.h"

namespace app::testing {
namespace {

using Style = DetailViewController::BannerStyle;

// Keeps one list of calls for the page's services, the fake status panel and the fake menu, so a
// test can compare the order across all three. The entries are guarded by a mutex, and readers get
// a copy. It only records; a service that has to fail raises by itself after adding its entry.
class Recorder {
  public:
    void add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls())
            n += c == call ? 1 : 0;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Stands in for the panel inside the statistics container. It records what the page tells it, and
// the test plays the panel's own state through the two public fields.
class FakePanel final : public FrontPageStatusPanel {
  public:
    explicit FakePanel(Recorder& log) : log_(log) {}
    ui::ScreenPtr view() override { return nullptr; }
    void setOperacionesPendientes(std::int32_t count) override {
        log_.add("panel.setOperacionesPendientes " + std::to_string(count));
    }
    void getPendingObjects() override { log_.add("panel.getPendingObjects"); }
    void sincronizacionCompletada(bool error) override {
        log_.add(std::string("panel.sincronizacionCompletada ") + (error ? "YES" : "NO"));
    }
    std::u16string syncButtonTitle() const override { return title; }
    void setSyncButtonEnabled(bool on) override { enabled = on; }

    // The page reads this through syncButtonTitle(); a test changes it to imitate a running
    // synchronisation.
    std::u16string title = u"Sincronizar";
    // Empty until the page first sets the button, which tells "never touched" from "disabled".
    std::optional<bool> enabled;

  private:
    Recorder& log_;
};

// Stands in for the menu pane on the left. The alert-detail flag is written into an entry only if
// it is set at the moment of the call, so one entry proves that the page set the flag before it
// navigated; fromAlertDetail() then shows whether it was taken back.
class FakeMenu final : public ui::Screen, public FrontPageMenuPane {
  public:
    explicit FakeMenu(Recorder& log) : log_(log) {}
    std::u16string className() const override { return u"RootViewController"; }
    void setFromAlertDetail(bool value) override { fromAlertDetail_ = value; }
    void navigateToInter(const std::u16string& number, const std::u16string& role) override {
        log_.add("menu.navigateToInter " + platform::u8(number) + " " + platform::u8(role) +
                 (fromAlertDetail_ ? " fromAlertDetail" : ""));
    }
    void navigateToActivity(const FrontPageActivity& activity, bool fromActivities) override {
        // An entry reads "menu.navigateToActivity closed C1 NO fromAlertDetail": the kind, the
        // row's description, the fromActivities argument and the flag.
        log_.add(std::string("menu.navigateToActivity ") + (activity.closed ? "closed " : "active ") +
                 platform::u8(activity.entity->description()) + (fromActivities ? " YES" : " NO") +
                 (fromAlertDetail_ ? " fromAlertDetail" : ""));
    }
    void showSyncMessage() override { log_.add("menu.showSyncMessage"); }
    bool fromAlertDetail() const { return fromAlertDetail_; }

  private:
    Recorder& log_;
    bool fromAlertDetail_ = false;
};

// A screen that is nothing but a class name and a key, enough to tell which detail was pushed and
// for which number.
class NamedScreen final : public ui::Screen {
  public:
    NamedScreen(std::u16string name, std::u16string key) : name_(std::move(name)), key_(std::move(key)) {}
    std::u16string className() const override { return name_; }
    std::u16string key() const override { return key_; }

  private:
    std::u16string name_, key_;
};

// Thrown by the test's exit handler in place of ending the process. It unwinds the background task
// at the point where the application would have stopped, so the test can go on and look at the
// results.
struct Exited {
    int status;
};

// Builds the page over services that record instead of acting. Time, background work and the
// connection status are in the test's hands: sleeps return at once, background tasks wait in a
// list until the test runs them, and the status is a number the test sets.
class FrontPageTest : public ShellTest {
  public:
    void SetUp() override {
        ShellTest::SetUp();
        // Set after the base has prepared the context and before any page is made, since the page
        // judges the network when it appears.
        AppContext::current().network = &network_;
        menu_ = std::make_shared<FakeMenu>(log_);
    }
    void TearDown() override {
        // The page and the menu are let go first, and the pump gives work that is already queued a
        // chance to run before the base takes the shell down.
        page_.reset();
        menu_.reset();
        pump(0.05);
        ShellTest::TearDown();
    }

    // Returns a fresh set each time, so a test can replace or add single services before it moves
    // the set into a page. The lambdas refer to the fixture, apart from the counting one, which
    // shares ownership of its counter.
    DetailViewController::Services services() {
        DetailViewController::Services s;
        // Read at each question, so a change of status_ takes effect without a new page.
        s.connectionStatus = [this] { return status_.load(); };
        s.unsubscribeKolva = [this] {
            log_.add("unsubscribe KOLVA");
            // Raised after the entry is added: the log shows the attempt even when it fails.
            if (failUnsubscribe_)
                throw std::runtime_error("no server");
        };
        s.unsubscribeCmkt = [this] { log_.add("unsubscribe CMKT"); };
        s.stopConnection = [this](int seconds) {
            log_.add("stopConnection " + std::to_string(seconds));
            if (failStop_)
                throw std::runtime_error("no connection");
        };
        // Records the wait without waiting; the fraction is cut off, so 3.0 gives "sleep 3".
        s.sleep = [this](double seconds) { log_.add("sleep " + std::to_string(static_cast<int>(seconds))); };
        // Nothing runs here. The test calls the stored task itself, which lets it check the state
        // before and after.
        s.runInBackground = [this](std::function<void()> task) { background_.push_back(std::move(task)); };
        // The synchronisation runs on a queue of its own, which may outlive the test's last look at it.
        s.sincronizacionAAN = [aan = aan_] { ++*aan; };
        s.askForSync = [this] { log_.add("askForSync"); };
        s.makeStatusPanel = [this](DetailViewController&) {
            log_.add("makeStatusPanel");
            // Kept in the fixture too, so the test can reach the panel that the page was given. It
            // stays null until a container has finished opening.
            panel_ = std::make_shared<FakePanel>(log_);
            return panel_;
        };
        s.makePointOfSaleDetail = [] { return std::make_shared<NamedScreen>(u"PVController", u""); };
        s.makePointOfSaleDetailFor = [](const std::u16string& n) {
            return std::make_shared<NamedScreen>(u"PVController", n);
        };
        s.makeDistributorDetail = [](const std::optional<std::u16string>& key) {
            return std::make_shared<NamedScreen>(u"DSTRBDetail", key.value_or(u""));
        };
        s.makeActionDetail = [] { return std::make_shared<NamedScreen>(u"XoAccionDetalle", u""); };
        s.pdvHeadExists = [this](const std::u16string& n) {
            log_.add("find PDV_HEAD " + platform::u8(n));
            // The only point of sale on the device; the reseller below has a number of its own, so
            // a lookup in the wrong table finds nothing.
            return n == u"0000100001";
        };
        s.resellerExists = [this](const std::u16string& n) {
            log_.add("find RESELLER " + platform::u8(n));
            return n == u"0000200001";
        };
        // The rows stand for themselves by their id.
        s.findClosedActivity = [this](const std::u16string& id) -> platform::ObjectPtr {
            log_.add("find ACTVT_CLOSED " + platform::u8(id));
            return id == u"C1" ? std::make_shared<platform::StringBox>(id) : nullptr;
        };
        s.findActiveActivity = [this](const std::u16string& id) -> platform::ObjectPtr {
            log_.add("find ACTVT_ACTIVE " + platform::u8(id));
            return id == u"A1" ? std::make_shared<platform::StringBox>(id) : nullptr;
        };
        return s;
    }

    // The split view with the menu pane and a new front page, as the start-up installs it.
    DetailViewController& show() {
        // Each call makes a new page and puts it in place of the last one, so loops over cases
        // start from a page without history. Network and status must be set before, because the
        // appearance already uses them.
        page_ = std::make_shared<DetailViewController>(services());
        navigator_.showSplitView(menu_, page_);
        return *page_;
    }
    DetailViewController& page() { return *page_; }
    // The tests check the page straight after posting, without a pump.
    void post(const char16_t* name) { platform::NotificationCenter::defaultCenter().post(std::u16string(name)); }
    // Opens the statistics panel and lets its animation end.
    void openStats() {
        page().showStats();
        // Longer than the opening animation, at whose end the page asks for the status panel.
        // Tests that need panel_ go through here.
        pump(0.6);
    }

    Recorder log_;
    ui::FixedNetworkStatus network_{ui::NetworkKind::wifi};
    // 103 is connected; the cases below also use 102 while connecting and 105 when disconnected.
    std::atomic<int> status_{103};
    // Shared with the service, so a late run on another thread still has a live counter after the
    // fixture is gone.
    std::shared_ptr<std::atomic<int>> aan_ = std::make_shared<std::atomic<int>>(0);
    bool failUnsubscribe_ = false;
    bool failStop_ = false;
    std::vector<std::function<void()>> background_;
    std::shared_ptr<FakeMenu> menu_;
    std::shared_ptr<FakePanel> panel_;
    std::shared_ptr<DetailViewController> page_;
};

// Banner ------------------------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, BannerFollowsEachTriggerTheNetworkAndTheConnection) {
    // One situation and the banner it must end in: the network and status at the appearance, then
    // an optional trigger.
    struct Case {
        const char* name;
        ui::NetworkKind network;
        int status;
        std::function<void(FrontPageTest&)> trigger;  // after the first appearance; empty: the appearance itself
        Style style;
        std::u16string text;
    };
    using K = ui::NetworkKind;
    // The rows for "subscribed" and "SUBS_KZ01_OK" show that these set the connected text whatever
    // the status says, while a plain appearance depends on both network and status.
    const std::vector<Case> cases = {
        {"appear without network, connected", K::none, 103, {}, Style::error, u"Sin conexión, no tiene red 3G/Wifi"},
        {"appear on Wi-Fi, connecting", K::wifi, 102, {}, Style::warning, u"Estableciendo conexión con el servidor"},
        {"appear on 3G, disconnected", K::mobile, 105, {}, Style::warning, u"Estableciendo conexión con el servidor"},
        {"appear on Wi-Fi, connected", K::wifi, 103, {}, Style::information, u"Conectado con servidor OnLine"},
        {"login error", K::wifi, 103, [](FrontPageTest& t) { t.page().showErrorInLogin(); }, Style::error,
         u"Usuario/Contraseña incorrecto"},
        {"ERROR_IN_LOGIN", K::wifi, 103, [](FrontPageTest& t) { t.post(u"ERROR_IN_LOGIN"); }, Style::error,
         u"Usuario/Contraseña incorrecto"},
        {"WAITING_FOR_LOGIN", K::wifi, 102, [](FrontPageTest& t) { t.post(u"WAITING_FOR_LOGIN"); }, Style::information,
         u"Autenticado, realizando suscripción"},
        {"SUBS_KZ01_OK", K::wifi, 102, [](FrontPageTest& t) { t.post(u"SUBS_KZ01_OK"); }, Style::information,
         u"Conectado con servidor OnLine"},
        {"subscribed", K::none, 105, [](FrontPageTest& t) { t.page().showSuscribed(); }, Style::information,
         u"Conectado con servidor OnLine"},
        {"INITIALIZING_DAILY_SYNC", K::wifi, 103, [](FrontPageTest& t) { t.post(u"INITIALIZING_DAILY_SYNC"); },
         Style::warning, u"Iniciando sincronización diaria"},
        {"ZYRMODELERRORVERSION", K::wifi, 103, [](FrontPageTest& t) { t.post(u"ZYRMODELERRORVERSION"); }, Style::error,
         u"Es necesario actualizar KolvaEt"},
        {"failure after subscribed, network up", K::wifi, 105,
         [](FrontPageTest& t) {
             // A connection failure touches the banner only once the page is subscribed, so this
             // has to come first. Without it the failure leaves the banner alone, as the row
             // "failure before subscribed" shows.
             t.page().showSuscribed();
             t.post(u"ZYRConnectFailure");
         },
         Style::error, u"Desconectado"},
        {"failure after subscribed, no network", K::wifi, 105,
         [](FrontPageTest& t) {
             t.page().showSuscribed();
             // The network goes after the appearance and before the failure: the same notification
             // then reports the missing network instead of "Desconectado".
             t.network_.setKind(ui::NetworkKind::none);
             t.post(u"ZYRConnectFailure");
         },
         Style::error, u"Sin conexión, no tiene red 3G/Wifi"},
        {"failure before subscribed leaves the banner", K::wifi, 102,
         [](FrontPageTest& t) { t.post(u"ZYRConnectFailure"); }, Style::warning,
         u"Estableciendo conexión con el servidor"},
        {"appear while the connection is down, then it is back", K::wifi, 105,
         [](FrontPageTest& t) {
             // The status is changed before the notification, as the page has already appeared
             // with the connection down.
             t.status_ = 103;
             t.post(u"ZYRConnectSuccess");
         },
         Style::information, u"Conectado con servidor OnLine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        network_.setKind(c.network);
        status_ = c.status;
        // A new page for each row; otherwise a row that subscribed would change how later rows
        // react to a failure.
        show();
        if (c.trigger)
            c.trigger(*this);
        EXPECT_EQ(page().bannerStyle(), c.style);
        // Compared as UTF-8, so a mismatch prints readable text.
        EXPECT_EQ(platform::u8(page().bannerText()), platform::u8(c.text));
    }
}

// The image follows the style: error, warning, then information. It is read after a pump of 0.3 s
// for the fade, while the style and the text in the test above are there at once.
TEST_F(FrontPageTest, BannerTakesTheLookOfTheChosenStyle) {
    // Without a network the first appearance gives the error style, which saves a trigger for it.
    network_.setKind(ui::NetworkKind::none);
    show();
    ASSERT_TRUE(page().statusConnect());
    EXPECT_EQ(page().statusConnect()->viewFrame(), (ui::Rect{90, 650, 520, 48}));
    pump(0.3);
    EXPECT_EQ(page().statusConnect()->background().name, u"error-alert-info.png");
    page().showInitDailySync();
    pump(0.3);
    EXPECT_EQ(page().statusConnect()->background().name, u"alert.png");
    page().showLogged();
    pump(0.3);
    EXPECT_EQ(page().statusConnect()->background().name, u"alert-info.png");
}

// The codes are compared exactly. "S" sets the connected text, but "s" and "SCX" change nothing,
// and neither does an empty code.
TEST_F(FrontPageTest, StatusPanelCodesSetTheBannerAndOthersLeaveIt) {
    struct Case {
        std::u16string code;
        Style style;
        std::u16string text;
    };
    // The text in place before each code. Its style is a warning too, so for "C" and "N" it is the
    // text that proves the change.
    const std::u16string kept = u"Iniciando sincronización diaria";
    const std::vector<Case> cases = {
        {u"C", Style::warning, u"Estableciendo conexión con el servidor"},
        {u"N", Style::warning, u"Estableciendo conexión con el servidor"},
        {u"S", Style::information, u"Conectado con servidor OnLine"},
        {u"SC", Style::error, u"Sin conexión, no tiene red 3G/Wifi"},
        {u"W", Style::warning, kept},
        {u"", Style::warning, kept},
        {u"s", Style::warning, kept},
        {u"SCX", Style::warning, kept},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.code));
        // Puts the known banner back, since the previous row may have replaced it.
        page().showInitDailySync();
        // Taken after the reset, which may fade the banner itself. A known code must then add
        // exactly one fade and an unknown one none: from 4 fades, "SC" leads to 5 and "W" stays at
        // 4.
        const int fades = page().statusConnect()->fades();
        page().updateConnectionStatus(c.code);
        EXPECT_EQ(page().bannerStyle(), c.style);
        EXPECT_EQ(platform::u8(page().bannerText()), platform::u8(c.text));
        EXPECT_EQ(page().statusConnect()->fades(), fades + (c.text == kept ? 0 : 1));
    }
}

// The label is separate from the banner and takes its text from two notifications of its own.
TEST_F(FrontPageTest, ConnectionLabelTakesTheTwoConnectionTexts) {
    show();
    post(u"CONNECTION_TIMEOUT");
    EXPECT_EQ(platform::u8(page().connectionLabel()), "Conexión Timeout");
    post(u"ON_CONNECT_SUCCESS");
    EXPECT_EQ(platform::u8(page().connectionLabel()), "Conexión establecida");
}

// Connection handling -----------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, BeforeSubscribedConnectionNotificationsOnlyKeepTheFlagAndTheButton) {
    show();
    // The button belongs to the status panel, which does not exist until the statistics panel has
    // opened.
    openStats();
    ASSERT_TRUE(panel_);
    EXPECT_FALSE(page().existeConexion());
    post(u"ZYRConnectSuccess");
    EXPECT_TRUE(page().existeConexion());
    EXPECT_EQ(panel_->enabled, std::optional<bool>(true));
    // A connection before the subscription does not ask for a synchronisation; the next test shows
    // that it does so afterwards.
    EXPECT_EQ(log_.count("askForSync"), 0);
    post(u"ZYRConnectFailure");
    EXPECT_FALSE(page().existeConexion());
    EXPECT_EQ(panel_->enabled, std::optional<bool>(false));
    // A button that shows the running title is not enabled by the connection.
    panel_->title = u"Sincronización en curso";
    // The connection is back but the button stays off, because its title says that a
    // synchronisation is still running.
    post(u"ZYRConnectSuccess");
    EXPECT_TRUE(page().existeConexion());
    EXPECT_EQ(panel_->enabled, std::optional<bool>(false));
}

TEST_F(FrontPageTest, RepeatedSubscribedKeepsOneObservationPerName) {
    show();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Counted after the page has appeared, so its first observations are included and only
    // additions would show.
    const auto before = center.observerCount();
    page().showSuscribed();
    page().showSuscribed();
    page().showSuscribed();
    EXPECT_EQ(center.observerCount(), before);
    // Drops whatever the three calls above recorded, so the counts below come from the posts
    // alone.
    log_.clear();
    // The callback handler posts the connection twice at 103: each runs the whole subscribed handling once.
    post(u"ZYRConnectSuccess");
    // If every showSuscribed() had added an observer, this one post would have asked more than
    // once.
    EXPECT_EQ(log_.count("askForSync"), 1);
    post(u"ZYRConnectSuccess");
    EXPECT_EQ(log_.count("askForSync"), 2);
    EXPECT_TRUE(page().existeConexion());
}

TEST_F(FrontPageTest, SynchronisationNotificationsTrackTheRunAndCountAgainAtItsEnd) {
    show();
    openStats();
    post(u"kINICIO_SINCRONIZACION");
    EXPECT_TRUE(page().estaSincronizando());
    // The start only sets the flag; counting the pending objects is left for the end.
    EXPECT_TRUE(background_.empty());
    post(u"kFIN_SINCRONIZACION");
    EXPECT_FALSE(page().estaSincronizando());
    ASSERT_EQ(background_.size(), 1u);  // the count goes to a thread of its own
    // Queued but not yet run: the page must not count on the thread that delivered the
    // notification.
    EXPECT_EQ(log_.count("panel.getPendingObjects"), 0);
    // The test plays the background thread here, and only now is the panel asked.
    background_.front()();
    EXPECT_EQ(log_.count("panel.getPendingObjects"), 1);
}

// Statistics panel ----------------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, StatisticsPanelOpenedTwiceQuicklyMakesOneContainer) {
    show();
    // The second swipe and the direct call arrive while the first opening is still running and
    // must not add a container.
    page().swipe(ui::SwipeDirection::down);
    page().swipe(ui::SwipeDirection::down);
    page().showStats();
    ASSERT_EQ(page().statsContainers().size(), 1u);
    const auto& c = page().statsContainers().front();
    EXPECT_EQ(c.tag, 75000005);
    // The opening grows the height from 0 to 475 with the upper left corner and the width
    // unchanged. The target frame is set at once, before the animation has ended.
    EXPECT_EQ(c.startFrame, (ui::Rect{5, -140, 683, 0}));
    EXPECT_EQ(c.frame, (ui::Rect{5, -140, 683, 475}));
    EXPECT_TRUE(page().inAnimation());
    EXPECT_TRUE(page().estaMostrando());
    EXPECT_EQ(log_.count("makeStatusPanel"), 0);  // made when the opening ends
    pump(0.6);
    ASSERT_EQ(page().statsContainers().size(), 1u);
    EXPECT_FALSE(page().inAnimation());
    // The table gets its frame only when the opening ends, together with the status panel.
    EXPECT_EQ(page().statsContainers().front().tableFrame, std::optional<ui::Rect>(ui::Rect{2, 120, 678, 350}));
    EXPECT_EQ(log_.count("makeStatusPanel"), 1);
}

// The page's own close at a synchronisation's end leaves swipes free during its animation: a pull down then
// opens a panel that stays, and the closed one goes.
TEST_F(FrontPageTest, StatisticsPanelPulledDownWhileTheSynchronisationsEndClosesItStays) {
    show();
    openStats();
    // Starts the page's own close. A swipe up would not do here, because this test needs the close
    // that leaves swipes free.
    page().actualizarElementosPortada();
    page().swipe(ui::SwipeDirection::down);
    pump(0.6);
    // One container is left, the new one. The checks below tell it from the closed one: its
    // contents are visible and it has a table.
    ASSERT_EQ(page().statsContainers().size(), 1u);
    EXPECT_FALSE(page().statsContainers().front().contentsHidden);
    EXPECT_TRUE(page().statsContainers().front().tableFrame.has_value());
    EXPECT_TRUE(page().estaMostrando());
    EXPECT_FALSE(page().inAnimation());
    // The panel that stayed must still close like any other.
    page().swipe(ui::SwipeDirection::up);
    pump(0.6);
    EXPECT_TRUE(page().statsContainers().empty());
    EXPECT_FALSE(page().estaMostrando());
}

TEST_F(FrontPageTest, StatisticsPanelClosesAndIsReusedWhenOpenedAgain) {
    show();
    openStats();
    page().swipe(ui::SwipeDirection::up);
    // The page counts as not showing as soon as the close begins, though the container stays in
    // the list until the animation ends.
    EXPECT_FALSE(page().estaMostrando());
    ASSERT_EQ(page().statsContainers().size(), 1u);
    EXPECT_TRUE(page().statsContainers().front().contentsHidden);
    EXPECT_EQ(page().statsContainers().front().frame, (ui::Rect{10, -150, 683, 0}));
    pump(0.6);
    EXPECT_TRUE(page().statsContainers().empty());
    // Closing sends -1 to the panel exactly once.
    EXPECT_EQ(log_.count("panel.setOperacionesPendientes -1"), 1);
    openStats();
    EXPECT_EQ(page().statsContainers().size(), 1u);
    // The container is new but the panel is not: the page keeps the one it got at the first
    // opening.
    EXPECT_EQ(log_.count("makeStatusPanel"), 1);
}

TEST_F(FrontPageTest, ClosingWhileOpeningLeavesThePanelUntilTheNextClose) {
    show();
    page().showStats();
    page().hideStats();
    // A close during the opening clears only the flag; the opening runs to its end and the
    // container stays with its contents.
    EXPECT_FALSE(page().estaMostrando());
    pump(0.6);
    ASSERT_EQ(page().statsContainers().size(), 1u);
    EXPECT_FALSE(page().statsContainers().front().contentsHidden);
    // With the animation over, the second call really closes, even though the flag is already
    // cleared.
    page().hideStats();
    pump(0.6);
    EXPECT_TRUE(page().statsContainers().empty());
}

TEST_F(FrontPageTest, SwipesBeforeTheFirstAppearanceDoNothing) {
    page_ = std::make_shared<DetailViewController>(services());
    // Called directly and not through the navigator, so the page is loaded but has never appeared.
    // Swipes are installed with the appearance.
    page_->viewDidLoad();
    page_->swipe(ui::SwipeDirection::down);
    EXPECT_TRUE(page_->statsContainers().empty());
    EXPECT_FALSE(page_->swipesInstalled());
}

// Manual synchronisation ----------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, SynchronisationCompletedTellsThePanelAndOnSuccessTheMenu) {
    struct Case {
        bool error;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {true, {"panel.sincronizacionCompletada YES"}},
        {false, {"panel.sincronizacionCompletada NO", "menu.showSyncMessage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        show();
        openStats();
        // Opening the panel has recorded entries of its own, and the lists below are compared
        // whole.
        log_.clear();
        page().sincronizacionCompletada(c.error);
        // The panel is told of both results and comes first; the menu shows its message only after
        // a success.
        EXPECT_EQ(log_.calls(), c.calls);
    }
}

TEST_F(FrontPageTest, SynchronisationAndSupportScreensArePresentedWithThePageAsDelegate) {
    DetailViewController* syncOwner = nullptr;
    DetailViewController* supportOwner = nullptr;
    auto s = services();
    // The factories must be in place before the set is moved into the page. Each keeps the address
    // of the page it is given, to be compared with page_ below.
    s.makeSynchronizationScreen = [&](DetailViewController& owner) {
        syncOwner = &owner;
        return std::make_shared<NamedScreen>(u"XoSincronizacion", u"");
    };
    s.makeSupportScreen = [&](DetailViewController& owner) {
        supportOwner = &owner;
        return std::make_shared<NamedScreen>(u"XoSoporte", u"");
    };
    page_ = std::make_shared<DetailViewController>(std::move(s));
    navigator_.showSplitView(menu_, page_);
    page_->realizarSincronizacion();
    page_->mostrarVentanaSoporte();
    // Neither screen replaces the other in the records: the first stays in front of the second, in
    // the order of the calls.
    ASSERT_EQ(navigator_.modalRecords().size(), 2u);
    EXPECT_EQ(navigator_.modalRecords()[0].screen->className(), u"XoSincronizacion");
    EXPECT_EQ(navigator_.modalRecords()[0].presentation.style, ui::ModalStyle::formSheet);
    EXPECT_EQ(navigator_.modalRecords()[1].screen->className(), u"XoSoporte");
    EXPECT_EQ(navigator_.modalRecords()[1].presentation.style, ui::ModalStyle::formSheet);
    EXPECT_EQ(syncOwner, page_.get());
    EXPECT_EQ(supportOwner, page_.get());
}

TEST_F(FrontPageTest, LeavingThePageWhileConnectedSynchronisesAlertsTasksAndNotices) {
    struct Case {
        int status;
        ui::NetworkKind network;
        // Expected runs after leaving the page: one only with status 103 and a network, so a lack
        // of either is enough to prevent it.
        int runs;
    };
    for (const auto& c : std::vector<Case>{
             {103, ui::NetworkKind::wifi, 1}, {105, ui::NetworkKind::wifi, 0}, {103, ui::NetworkKind::none, 0}}) {
        SCOPED_TRACE(c.status);
        *aan_ = 0;
        status_ = c.status;
        network_.setKind(c.network);
        // Made after the counter, the status and the network are set, so the row starts clean.
        show();
        page().pushViewController(DetailViewController::kTagActions);
        // Waits up to 200 steps of 0.01 s, about two seconds, for a run on another thread. Where
        // none is expected the loop ends at once, as 0 is not below 0.
        for (int i = 0; i < 200 && aan_->load() < c.runs; ++i)
            pump(0.01);
        // Gives a run that should not happen, or a second one, time to show in the counter.
        pump(0.05);
        EXPECT_EQ(aan_->load(), c.runs);
        EXPECT_EQ(platform::u8(page().title()), "Atrás");
    }
}

// Restart -------------------------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, RestartKeepsSqliteFilesRemovesTheRestAndEndsThroughTheExit) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        int status;
        bool failUnsubscribe;
        bool failStop;
        std::vector<std::string> calls;
    };
    // The full order of the restart. Unsubscribing is left out when disconnected. When
    // unsubscribing KOLVA raises, CMKT is skipped, but stopping the connection, the notification
    // and the exit still follow.
    const std::vector<Case> cases = {
        {"connected",
         103,
         false,
         false,
         {"sleep 3", "unsubscribe KOLVA", "unsubscribe CMKT", "stopConnection 10", "EXITAPP", "exit 0"}},
        {"disconnected", 105, false, false, {"sleep 3", "stopConnection 10", "EXITAPP", "exit 0"}},
        {"every step fails",
         103,
         true,
         true,
         {"sleep 3", "unsubscribe KOLVA", "stopConnection 10", "EXITAPP", "exit 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        status_ = c.status;
        failUnsubscribe_ = c.failUnsubscribe;
        failStop_ = c.failStop;
        const fs::path docs = platform::ApplicationHome::documents();
        // The tree mixes files to keep and files to remove on several levels, with one empty
        // directory and one directory that has ".sqlite" in its own name.
        fs::create_directories(docs / "sub" / "deeper");
        fs::create_directories(docs / "store.sqlite-dir");
        fs::create_directories(docs / "empty");
        for (const char* f : {"KOLVA1_0.cvl", "CMKT1_0.cvl", "notes.txt", "sub/deeper/trace.log", "msgstore.sqlite",
                              "msgstore.sqlite-journal", "sub/cache.sqlite", "store.sqlite-dir/inside.txt"})
            writeFile(docs / f, "x");
        // Two settings the restart has to clean. They are written to disk first, so the check of
        // the file at the end would find them if they had stayed.
        defaults().setString(u"JGARCIA", u"old_syn_user");
        defaults().setDouble(1000, u"kLastAllSync");
        (void)defaults().synchronize();
        show();
        // Records the notification in the same log as the services, which fixes its place before
        // the exit. The observer goes at the end of each round.
        platform::ScopedObserver exitObserver(
            platform::NotificationCenter::defaultCenter(),
            platform::NotificationCenter::defaultCenter().addObserver(
                std::u16string(u"EXITAPP"), nullptr, [this](const platform::Notification&) { log_.add("EXITAPP"); }));
        // Must be installed before the task runs, or the restart would end the test process
        // itself.
        platform::ScopedProcessExitHandler exit([this](int status) {
            log_.add("exit " + std::to_string(status));
            throw Exited{status};
        });

        page().mostrarPantallaReinicio();
        ASSERT_EQ(navigator_.modalRecords().size(), 1u);
        EXPECT_EQ(navigator_.modalRecords()[0].screen->className(), u"XoRestartCover");
        EXPECT_EQ(navigator_.modalRecords()[0].presentation.style, ui::ModalStyle::fullScreen);
        // The call only presents the cover and queues one task; all the steps that take time are
        // inside it.
        ASSERT_EQ(background_.size(), 1u);
        EXPECT_TRUE(log_.calls().empty());  // nothing runs on the main thread
        // The alert counted below must come from the task and not from anything before it.
        alerts_.clear();
        // Runs the whole restart on this thread, up to the exception from the exit handler.
        EXPECT_THROW(background_.front()(), Exited);
        // The next round expects exactly one task again.
        background_.clear();
        // The person was told that the application has ended and must be opened again.
        ASSERT_EQ(alerts_.shown().size(), 1u);
        EXPECT_EQ(alerts_.shown().front().spec.message, support_screen::kRestartEnded);
        // Takes the cover away, so the next round finds its own as the only modal screen.
        navigator_.dismiss(navigator_.modalRecords()[0].screen);

        EXPECT_EQ(log_.calls(), c.calls);
        std::vector<std::string> left;
        // Collects every remaining path relative to the documents directory. The order of the walk
        // is unspecified, hence the sort before the comparison.
        for (auto it = fs::recursive_directory_iterator(docs); it != fs::recursive_directory_iterator(); ++it)
            left.push_back(fs::relative(it->path(), docs).string());
        std::sort(left.begin(), left.end());
        // "msgstore.sqlite-journal" stays although the name does not end in ".sqlite", and
        // "store.sqlite-dir" stays with its content. "sub" stays because it still holds a kept
        // file, while "sub/deeper" and "empty" are gone.
        EXPECT_EQ(left, (std::vector<std::string>{"msgstore.sqlite", "msgstore.sqlite-journal", "store.sqlite-dir",
                                                  "store.sqlite-dir/inside.txt", "sub", "sub/cache.sqlite"}));
        // The settings were cleaned and are on disk.
        const std::string stored = readFile(dir_ / "defaults.json");
        EXPECT_EQ(stored.find("old_syn_user"), std::string::npos) << stored;
        EXPECT_EQ(stored.find("kLastAllSync"), std::string::npos) << stored;
        // The kept files would otherwise still be there in the next round.
        fs::remove_all(docs);
    }
}

// Right pane ----------------------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, MenuButtonsOpenTheirDetailContainersInTheRightPane) {
    struct Case {
        int tag;
        std::u16string pushed;  // empty: nothing
        bool breadcrumb;
    };
    const std::vector<Case> cases = {
        {9000, u"PVController", true},
        {9200, u"DSTRBDetail", true},
        {9300, u"XoAccionDetalle", false},
        {9100, u"", false},
        {9400, u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        XoSettingController::removeAllObjects();
        // One entry to begin with, so the size at the end is 2 when the button added its own and 1
        // when it did not.
        XoSettingController::addController(BreadEntry{u"UINavigationController", u""});
        show();
        // Puts the menu up as a popover, which each button has to close.
        navigator_.showPopover(std::make_shared<NamedScreen>(u"RootViewController", u""), {320, 700}, nullptr, {});
        page().pushViewController(c.tag);
        EXPECT_EQ(navigator_.popover(), nullptr);
        const auto stack = navigator_.stack(ui::Pane::detail);
        // The front page is the first entry of the stack; a pushed detail makes it two.
        ASSERT_EQ(stack.size(), c.pushed.empty() ? 1u : 2u);
        EXPECT_EQ(stack.back()->className(), c.pushed.empty() ? u"DetailViewController" : c.pushed);
        EXPECT_EQ(XoSettingController::navViewControllers()->size(), c.breadcrumb ? 2u : 1u);
    }
}

// Differs from the buttons above in its fallback: 9100 still opens nothing, but a tag like 77
// opens the distributor detail.
TEST_F(FrontPageTest, DetailsForABusinessPartnerNumber) {
    struct Case {
        int tag;
        std::u16string pushed;  // empty: nothing
    };
    for (const auto& c :
         std::vector<Case>{{9100, u""}, {9000, u"PVController"}, {9200, u"DSTRBDetail"}, {77, u"DSTRBDetail"}}) {
        SCOPED_TRACE(c.tag);
        XoSettingController::removeAllObjects();
        show();
        page().pushViewControllerWithTag(c.tag, u"0000100001");
        const auto top = navigator_.top(ui::Pane::detail);
        if (c.pushed.empty()) {
            // Compared by identity, so it is the same front page and not another screen of that
            // class.
            EXPECT_EQ(top, page_);
            continue;
        }
        EXPECT_EQ(top->className(), c.pushed);
        EXPECT_EQ(top->key(), u"0000100001");
        const auto bread = XoSettingController::navViewControllers();
        ASSERT_TRUE(bread && !bread->empty());
        // The breadcrumb entry holds the class name and the number, matching the screen that was
        // pushed.
        EXPECT_EQ(bread->back(), (BreadEntry{c.pushed, u"0000100001"}));
    }
}

// Opening from the lists ----------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, BusinessPartnerFromTheListsIsLookedUpByRole) {
    struct Case {
        std::optional<std::u16string> number;
        std::optional<std::u16string> role;
        std::vector<std::string> calls;
        bool alert;
    };
    // Only the exact role "ZCRPDV" goes to the points of sale. "zcrpdv" is looked up among the
    // resellers, where 0000100001 is unknown, and so ends in the alert. Without a number or a role
    // nothing is looked up and no alert appears.
    const std::vector<Case> cases = {
        {u"0000100001",
         u"ZCRPDV",
         {"find PDV_HEAD 0000100001", "menu.navigateToInter 0000100001 ZCRPDV fromAlertDetail"},
         false},
        {u"0000999999", u"ZCRPDV", {"find PDV_HEAD 0000999999"}, true},
        {u"0000200001",
         u"ZCRDIS",
         {"find RESELLER 0000200001", "menu.navigateToInter 0000200001 ZCRDIS fromAlertDetail"},
         false},
        {u"0000100001", u"zcrpdv", {"find RESELLER 0000100001"}, true},
        {std::nullopt, u"ZCRPDV", {}, false},
        {u"0000100001", std::nullopt, {}, false},
    };
    // One page serves all rows; the log and the alerts are cleared for each row instead.
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.number.value_or(u"nil")) + " " + platform::u8(c.role.value_or(u"nil")));
        log_.clear();
        alerts_.clear();
        page().dNavigateToBP(c.number, c.role);
        EXPECT_EQ(log_.calls(), c.calls);
        // The flag was set while the menu navigated, as the entry shows, and must be taken back or
        // a later navigation from the menu would carry it.
        EXPECT_FALSE(menu_->fromAlertDetail());
        ASSERT_EQ(alerts_.shown().size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
            EXPECT_EQ(alerts_.shown()[0].spec.message, u"No existe datos para ese interlocutor comercial");
            EXPECT_EQ(alerts_.shown()[0].spec.buttons, (std::vector<std::u16string>{u"Aceptar"}));
        }
    }
}

TEST_F(FrontPageTest, ActivityFromTheListsIsLookedUpClosedFirst) {
    struct Case {
        std::optional<std::u16string> id;
        std::vector<std::string> calls;
        bool alert;
    };
    // An id found among the closed activities ends the search, so "C1" never asks for the active
    // ones. "X9" is in neither and brings the alert after both lookups; a missing id does nothing.
    const std::vector<Case> cases = {
        {u"C1", {"find ACTVT_CLOSED C1", "menu.navigateToActivity closed C1 NO fromAlertDetail"}, false},
        {u"A1",
         {"find ACTVT_CLOSED A1", "find ACTVT_ACTIVE A1", "menu.navigateToActivity active A1 NO fromAlertDetail"},
         false},
        {u"X9", {"find ACTVT_CLOSED X9", "find ACTVT_ACTIVE X9"}, true},
        {std::nullopt, {}, false},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.id.value_or(u"nil")));
        log_.clear();
        alerts_.clear();
        page().dNavigateToACTVT(c.id);
        EXPECT_EQ(log_.calls(), c.calls);
        // The flag must be down after each row, including those where nothing was found.
        EXPECT_FALSE(menu_->fromAlertDetail());
        ASSERT_EQ(alerts_.shown().size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
            EXPECT_EQ(alerts_.shown()[0].spec.message, u"No existen datos para la actividad de la tarea");
        }
    }
}

// An exception from the lookup stays inside navigateToBP() and counts as "not found", with the
// same alert as for an unknown number.
TEST_F(FrontPageTest, LookupThatRaisesIsReportedAsNotOnTheDevice) {
    auto s = services();
    // Replaced before the page takes the services; the number itself is one the usual lookup
    // knows, so the alert can only come from the exception.
    s.pdvHeadExists = [](const std::u16string&) -> bool { throw std::runtime_error("database closed"); };
    page_ = std::make_shared<DetailViewController>(std::move(s));
    navigator_.showSplitView(menu_, page_);
    page_->navigateToBP(u"0000100001", u"ZCRPDV");
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"No existe datos para ese interlocutor comercial");
}

// Titles
// ----------------------------------------------------------------------------------------------------------------

TEST_F(FrontPageTest, TitleFollowsTheEditionAndBecomesBackWhenCovered) {
    struct Case {
        std::u16string mode;
        std::string title;
        bool logo;
    };
    // The two known editions have a title each and only ZOLT has the logo. The unknown mode has
    // neither, which leaves the title empty at first.
    for (const auto& c : std::vector<Case>{{u"ZOLT", "KolvaEt", true}, {u"VOQ", "VOQ+", false}, {u"XYZ", "", false}}) {
        SCOPED_TRACE(platform::u8(c.mode));
        // The edition has to be installed before the page is made, as the first appearance sets
        // the title.
        install(variantWith(c.mode));
        // Set again after the install, so the page made next uses this fixture's network whatever
        // the context held.
        AppContext::current().network = &network_;
        show();
        EXPECT_EQ(platform::u8(page().title()), c.title);
        EXPECT_EQ(page().titleImage().has_value(), c.logo);
        if (c.logo) {
            EXPECT_EQ(page().titleImage()->name, u"Logo_Kolvaet_50px.png");
        }
        EXPECT_EQ(page().navigationBarTint(), std::optional<ui::Color>(XoColor::greenBalmorid()));
        // Pins the actual colour for the logo edition; the line above only shows that bar and
        // colour table agree.
        if (c.logo) {
            EXPECT_EQ(page().navigationBarTint(), std::optional<ui::Color>(ui::Color::rgb(32, 85, 39)));
        }
        page().pushViewController(DetailViewController::kTagActions);
        EXPECT_EQ(platform::u8(page().title()), "Atrás");
        // Makes the page appear again, which is when the edition's title replaces the back title.
        navigator_.pop(ui::Pane::detail);
        // An edition without a title of its own keeps the back title.
        EXPECT_EQ(platform::u8(page().title()), c.title.empty() ? "Atrás" : c.title);
        // Lets work that was started by leaving the page settle before the next edition is
        // installed.
        pump(0.05);
    }
}

TEST_F(FrontPageTest, StartBackgroundChangesOnceAfterFifteenSecondsOrEarlierOnRequest) {
    std::vector<PatternColor> backgrounds;
    int clearBack = 0;
    auto s = services();
    // These two services are the only traces of the change, so counting their calls shows how
    // often it happened.
    s.setSplitViewBackground = [&](const PatternColor& p) { backgrounds.push_back(p); };
    s.setClearBack = [&] { ++clearBack; };
    page_ = std::make_shared<DetailViewController>(std::move(s));
    navigator_.showSplitView(menu_, page_);
    EXPECT_FALSE(page_->changed());
    page_->changeBack();
    // The repeated request must do nothing: one background and one call of setClearBack in all.
    page_->changeBack();
    EXPECT_TRUE(page_->changed());
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(backgrounds[0], XoColorSelector::backgroundColorImage());
    EXPECT_EQ(clearBack, 1);
}

// The button exists only while the menu pane is hidden; it offers the way to a menu that is
// otherwise in view.
TEST_F(FrontPageTest, HiddenMenuPaneGivesTheMenuButton) {
    show();
    page().willHideMasterPane();
    EXPECT_EQ(page().rightButtonTitle(), std::optional<std::u16string>(u"Menú"));
    page().willShowMasterPane();
    EXPECT_EQ(page().rightButtonTitle(), std::nullopt);
}

TEST_F(FrontPageTest, SyncViewGoesToTheSplitViewAndIsRemovedByItsTag) {
    std::vector<std::string> calls;
    auto s = services();
    s.addToSplitView = [&](const ui::ScreenPtr& v) { calls.push_back("add " + platform::u8(v->className())); };
    s.removeFromSplitView = [&](std::int64_t tag) { calls.push_back("remove " + std::to_string(tag)); };
    s.clearInitSync = [&] { calls.push_back("initSync NO"); };
    // The page is not put into the navigator here: adding and removing the overlay goes through
    // the services alone.
    page_ = std::make_shared<DetailViewController>(std::move(s));
    page_->addSyncView(std::make_shared<NamedScreen>(u"Overlay", u""));
    page_->removeSyncView();
    // The view is removed by its tag, without a reference to the screen that was added, and the
    // initial synchronisation flag is cleared after the removal.
    EXPECT_EQ(calls, (std::vector<std::string>{"add Overlay", "remove 707000", "initSync NO"}));
}

}  // namespace
}  // namespace app::testing
