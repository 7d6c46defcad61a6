#include <gtest/gtest.h>
#include <unistd.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/e2e/AppHomeFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/RootViewController.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/qt/ShellViews.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/time/TimeZone.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/TestPaths.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The application over an empty home of its own, as a user's first start finds it.
class AppStartTest : public testing::AppHomeTest {
  protected:
    void SetUp() override { home_ = useNewHome(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path home_;
};

TEST_F(AppStartTest, EmptyHomeShowsTheStartScreenThenTheSplitView) {
    AppOptions options;
    options.startSeconds = 0.3;
    KolvaetApp app(options);
    app.start();
    auto start = app.startScreen();
    ASSERT_TRUE(start);
    EXPECT_EQ(app.window().navigator().stack(ui::Pane::detail).size(), 0u);
    auto* view = dynamic_cast<shellqt::InitializingViewWidget*>(app.window().navigator().viewFor(start));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Iniciando ..."));
    EXPECT_TRUE(app.window().isVisible());
    app.window().grab().save(QStringLiteral("e2e-start.png"));
    // The main queue's timer, run by Qt's loop through the bridge, replaces it by the split view.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return app.window().navigator().stack(ui::Pane::detail).size() == 1; }, 10));
    EXPECT_EQ(app.window().navigator().stack(ui::Pane::master).size(), 1u);
    EXPECT_EQ(XoSettingController::navViewControllers()->size(), 1u);  // the home entry
    EXPECT_FALSE(XoSettingController::isProvisioning());               // nothing entered yet
}

TEST_F(AppStartTest, ImportedSettingsAreReadBackOnTheNextStart) {
    std::ostringstream out, err;
    ASSERT_EQ(importSettings(testpaths::demoSettingsFile, out, err), 0) << err.str();
    const fs::path settings = home_ / "Library" / "Preferences" / "settings.json";
    const std::string json = read(settings);
    EXPECT_NE(json.find("JGARCIA"), std::string::npos);
    EXPECT_EQ(json.find("demo-clave"), std::string::npos);  // the password went to the keychain
    EXPECT_TRUE(fs::exists(home_ / "Library" / "keychain.kc"));
    resetHome();  // the program ends after the import

    AppOptions options;
    options.settings = true;  // kolvaet-app --settings
    KolvaetApp app(options);
    app.start();
    EXPECT_EQ(XoSettingController::upperCaseServerName(), u"127.0.0.1");
    EXPECT_EQ(XoSettingController::portNumber(), u"5001");
    EXPECT_EQ(XoSettingController::upperCaseSyncUser(), u"JGARCIA");
    EXPECT_EQ(XoSettingController::syncPass(), u"demo-clave");
    EXPECT_TRUE(XoSettingController::isProvisioning());
    const auto modals = app.window().navigator().modals();
    ASSERT_EQ(modals.size(), 1u);
    auto* sheet = dynamic_cast<shellqt::SettingsSheetWidget*>(app.window().navigator().viewFor(modals[0]));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->field(QStringLiteral("zyrusername"))->text(), QStringLiteral("JGARCIA"));
    EXPECT_EQ(sheet->field(QStringLiteral("ldap_pass"))->text(), QStringLiteral("demo-clave"));
    EXPECT_EQ(sheet->messageLabel()->text(), QString());
}

TEST_F(AppStartTest, ClosingTheWindowPostsExitAppFirst) {
    AppOptions options;
    options.startSeconds = 60;
    KolvaetApp app(options);
    app.start();
    int exits = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(center, center.addObserver(std::u16string(u"EXITAPP"), nullptr,
                                                                 [&](const platform::Notification&) { ++exits; }));
    // Set up, not tapped: without settings the start shows no menu, so no screen here can reach the dashboard.
    XoSettingController::changeStatusNav(u"mando");
    app.window().close();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(fs::exists(home_ / "Library" / "Preferences"));
    resetHome();  // what the next process reads
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(u"navStatus"), u"mando");
}

TEST_F(AppStartTest, WithoutSettingsTheStartUpAsksForThem) {
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(app.delegate());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.delegate()->startupRuns() == 1 && app.window().alerts().visibleCount() > 0; }, 20));
    EXPECT_EQ(app.window().navigator().stack(ui::Pane::detail).size(), 0u);
}

// kolvaet-app --variant VOQ/GA: the run is of that edition and role, whatever the build's, and the menu pane
// shows that edition's grid (without the build's "Prioridades en acción" star).
TEST_F(AppStartTest, AVariantOnTheCommandLineChoosesTheEditionOfTheRun) {
    std::vector<char*> argv{const_cast<char*>("kolvaet-app"), const_cast<char*>("--variant"),
                            const_cast<char*>("VOQ/GA")};
    AppOptions options = parseArguments(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(options.error, "");
    options.startSeconds = 0.2;
    KolvaetApp app(options);
    EXPECT_EQ(AppContext::current().variant.companyMode, u"VOQ");
    EXPECT_EQ(AppContext::current().variant.userRole, u"GA");
    EXPECT_EQ(AppContext::current().variant.environment, BuildVariant::ofThisBuild().environment);
    app.start();
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return app.window().navigator().stack(ui::Pane::master).size() == 1; }, 10));
    auto menu = std::dynamic_pointer_cast<RootViewController>(app.window().navigator().stack(ui::Pane::master)[0]);
    ASSERT_TRUE(menu);
    std::vector<std::u16string> captions;
    for (const auto& button : menu->menuButtons()) {
        if (!button.hidden)
            captions.push_back(button.caption);
    }
    EXPECT_EQ(captions,
              (std::vector<std::u16string>{u"Mis Clientes", u"Mi Agenda", u"Mis Distribuidores", u"Mis Acciones"}));
    app.window().grab().save(QStringLiteral("e2e-variant-voq-ga.png"));
}

// kolvaet-app --today DAY: the application's clock shows that day in the application's zone, and the machine's
// time of day, which runs on; without it the clock is the machine's.
TEST_F(AppStartTest, TodayOnTheCommandLineIsTheDayOfTheApplicationsClock) {
    std::vector<char*> argv{const_cast<char*>("kolvaet-app"), const_cast<char*>("--today"),
                            const_cast<char*>("2015-03-04")};
    AppOptions options = parseArguments(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(options.error, "");
    options.startSeconds = 0.2;
    const platform::Calendar calendar(AppContext::current().zone());
    {
        KolvaetApp app(options);
        const auto& clock = AppContext::current().clockOrSystem();
        ASSERT_NE(&clock, &platform::Clock::system());
        const auto machine = calendar.components(platform::Clock::system().now());
        const auto shown = calendar.components(clock.now());
        ASSERT_TRUE(machine && shown);
        EXPECT_EQ(shown->year, 2015);
        EXPECT_EQ(shown->month, 3);
        EXPECT_EQ(shown->day, 4);
        EXPECT_EQ(shown->isoWeekday(), 3) << "a Wednesday";
        // The same time of day (a minute's tolerance for a start that crosses one).
        const int machineMinute = machine->hour * 60 + machine->minute;
        const int shownMinute = shown->hour * 60 + shown->minute;
        EXPECT_LE(std::abs(shownMinute - machineMinute), 1);
        const platform::Date before = clock.now();
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return clock.now() > before; }, 10)) << "its time runs";
    }
    KolvaetApp app(AppOptions{});
    EXPECT_EQ(&AppContext::current().clockOrSystem(), &platform::Clock::system());
}

// A day with a daylight saving time change between it and the machine's day keeps the time of day.
TEST(AppClockOnDay, KeepsTheTimeOfDayAcrossAnOffsetChange) {
    const auto madrid = platform::TimeZone::named("Europe/Madrid");
    ASSERT_TRUE(madrid);
    const platform::Calendar calendar(*madrid);
    // 10:15 on a winter day; the day asked for is in summer time.
    const platform::ManualClock base(*calendar.date(2015, 1, 14, 10, 15));
    const auto clock = clockOnDay(AppOptions::Day{2015, 7, 1}, *madrid, base);
    const auto shown = calendar.components(clock->now());
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::vector<int>({shown->year, shown->month, shown->day, shown->hour, shown->minute}),
              std::vector<int>({2015, 7, 1, 10, 15}));

    // A fixed start reads that time of the day asked for, whatever the base's time of day, and runs on from it.
    const platform::ManualClock night(*calendar.date(2015, 1, 14, 1, 30));
    const auto afternoon = clockOnDay(AppOptions::Day{2015, 3, 4}, *madrid, night, 16 * 3600.0);
    const auto started = calendar.components(afternoon->now());
    ASSERT_TRUE(started);
    EXPECT_EQ(std::vector<int>({started->year, started->month, started->day, started->hour, started->minute}),
              std::vector<int>({2015, 3, 4, 16, 0}));
}

TEST_F(AppStartTest, ArgumentsAreChecked) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--settings"}, ""},
        {{"--import-settings"}, "--import-settings needs a file"},
        {{"--quit-after", "x"}, "--quit-after needs a number of seconds"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--variant", "ZOLT/GA"}, ""},
        {{"--variant", "VOQ/GC", "--quit-after", "1"}, ""},
        {{"--variant"}, "--variant needs MODE/ROLE, with MODE ZOLT or VOQ and ROLE GC or GA (as in ZOLT/GA), not \"\""},
        {{"--variant", "VOQ"},
         "--variant needs MODE/ROLE, with MODE ZOLT or VOQ and ROLE GC or GA (as in ZOLT/GA), not \"VOQ\""},
        {{"--today", "2015-03-04"}, ""},
        {{"--today", "2016-02-29", "--quit-after", "1"}, ""},
        {{"--today"}, "--today needs a day as YYYY-MM-DD, not \"\""},
        {{"--today", "2015-02-29"}, "--today needs a day as YYYY-MM-DD, not \"2015-02-29\""},
        {{"--today", "2015-13-01"}, "--today needs a day as YYYY-MM-DD, not \"2015-13-01\""},
        {{"--today", "2015-03-00"}, "--today needs a day as YYYY-MM-DD, not \"2015-03-00\""},
        {{"--today", "2015-3-4"}, "--today needs a day as YYYY-MM-DD, not \"2015-3-4\""},
        {{"--today", "04/03/2015"}, "--today needs a day as YYYY-MM-DD, not \"04/03/2015\""},
        {{"--today", "2015-03-04x"}, "--today needs a day as YYYY-MM-DD, not \"2015-03-04x\""},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("kolvaet-app")};
        for (const auto& a : c.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        const auto options = parseArguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.error, c.error);
    }
}

}  // namespace
}  // namespace app
