// The start-up of the application delegate over recording package links and a scripted middleware: which road a
// start takes (split view at once, start screen waiting, first start), what the first start records and sends,
// the version rule, and the delegate's services.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "FakeLinks.h"
#include "ShellFixture.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InitializingView.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/process/ProcessExit.h"
#include "platform/time/Clock.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/NetworkStatus.h"

namespace app::testing {
namespace {

struct ExitCalled {
    int status;
};

class StartupTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        platform::MainQueue::setMainThread();
        AppContext::current().clock = &clock_;
        AppContext::current().timeZone = platform::TimeZone::named("GMT+01:00");
        AppContext::current().network = &network_;
        writeSettings(R"({"zyrservername": "127.0.0.1", "zyrserverport": "5001", "zyrfarmid": "0",
                          "zyrusername": "JGARCIA", "activationcode": "4711", "ldap_user": "jgarcia",
                          "syncTemp_user": "jgarcia"})");
        links_ = std::make_unique<ScopedPackageLinks>(PackageLinks{&kolva_, &cmkt_});
        observe({u"ControllerSync", u"SYNC_KZ01_COMPLETED", u"XoDailySincError", u"initChargeInit",
                 u"ZYRMODELERRORVERSION", u"EXITAPP"});
    }
    void TearDown() override {
        delegate_.reset();
        platform::MainQueue::runUntilIdle();
        observers_.clear();
        links_.reset();
        ShellTest::TearDown();
    }
    void observe(std::initializer_list<const char16_t*> names) {
        auto& center = AppContext::current().notificationCenter();
        for (const char16_t* name : names) {
            observers_.emplace_back(center, center.addObserver(std::u16string(name), nullptr,
                                                               [this](const platform::Notification& n) {
                                                                   posted_.push_back(platform::u8(n.name));
                                                               }));
        }
    }
    BALMORID_NONAMEAppDelegate& makeDelegate() {
        BALMORID_NONAMEAppDelegate::Hooks hooks;
        hooks.installSplitView = [this] { splitAt_ = static_cast<int>(log_.calls().size()); };
        hooks.sleep = [this](double seconds) {
            sleeps_.push_back(seconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        hooks.frontPageSynchronize = [this] { ++frontPageSyncs_; };
        delegate_ = std::make_unique<BALMORID_NONAMEAppDelegate>(middleware_, start_, std::move(hooks));
        return *delegate_;
    }
    // A device that completed its first start earlier: databases, the recorded full synchronisation, the same
    // user, server and version as now.
    void completedEarlierStart() {
        kolva_.exists = true;
        cmkt_.exists = true;
        middleware_.messagingDb = true;
        middleware_.registered = true;
        defaults().setDouble(clock_.now().timeIntervalSince1970() - 3600, constants::kLastAllSync);
        XoSettingController::saveUpperCaseSyncUserFromLdapUser();
        XoSettingController::saveUpperCaseServerName();
        (void)XoSettingController::haCambiadoVersion();
    }
    int indexOf(const std::string& call) const {
        const auto calls = log_.calls();
        const auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    }
    bool posted(const std::string& name) const {
        return std::find(posted_.begin(), posted_.end(), name) != posted_.end();
    }

    platform::ManualClock clock_{platform::Date::fromTimeIntervalSince1970(1434794400)};  // 20 June 2015 10:00 GMT
    ui::FixedNetworkStatus network_{ui::NetworkKind::wifi};
    CallLog log_;
    RecordingLink kolva_{PackageId::kolva, log_};
    RecordingLink cmkt_{PackageId::cmkt, log_};
    FakeMiddleware middleware_{log_};
    std::unique_ptr<ScopedPackageLinks> links_;
    std::shared_ptr<InitializingView> start_ = std::make_shared<InitializingView>();
    std::unique_ptr<BALMORID_NONAMEAppDelegate> delegate_;
    std::vector<platform::ScopedObserver> observers_;
    std::vector<std::string> posted_;
    std::vector<double> sleeps_;
    int splitAt_ = -1;
    int frontPageSyncs_ = 0;
};

TEST_F(StartupTest, ALaterStartShowsTheSplitViewRightAfterTheDatabaseCheck) {
    completedEarlierStart();
    observe({constants::kStoredPackagesOpen});
    auto& d = makeDelegate();
    d.runStartup();
    pump(0.05);
    ASSERT_GE(splitAt_, 0);
    // The front page came up before the packages were open: it is told to read its lists again.
    EXPECT_TRUE(posted("XoStoredPackagesOpen"));
    // Before the connection is started (registration and connection come after the check).
    EXPECT_LT(splitAt_, indexOf("app.startConnection 0"));
    EXPECT_LT(splitAt_, indexOf("kolva.synchronize test"));
    EXPECT_TRUE(d.existDB());
    EXPECT_FALSE(d.errorSincronizacion());
    EXPECT_EQ(kolva_.exists.load(), true) << "no database was re-created";
    EXPECT_EQ(log_.count("kolva.createDatabase"), 0);
    EXPECT_TRUE(log_.with("kolva.synchronize").size() == 1) << "only the test group";
    EXPECT_EQ(XoSettingController::navViewControllers()->size(), 1u);
}

TEST_F(StartupTest, ARegisteredDeviceWithoutFullSynchronisationWaitsOnTheStartScreen) {
    kolva_.exists = true;
    middleware_.messagingDb = true;
    middleware_.registered = true;
    middleware_.connects = false;  // the server does not answer
    middleware_.status = 102;
    auto& d = makeDelegate();
    d.launch();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (sleeps_.size() < 3 && std::chrono::steady_clock::now() < end)
        pump(0.01);
    ASSERT_GE(sleeps_.size(), 3u);
    EXPECT_EQ(sleeps_.front(), 10);  // 10-second steps while waiting for the connection
    EXPECT_EQ(splitAt_, -1);
    EXPECT_FALSE(d.splitViewInstalled());
    EXPECT_EQ(log_.count("kolva.deleteDatabase"), 1) << "the database without a full synchronisation is re-created";
    EXPECT_EQ(log_.count("kolva.subscribe"), 0);
    delegate_.reset();  // ends the waiting start-up thread
}

TEST_F(StartupTest, WithoutNetworkAfterTheConnectionTheStartScreenStays) {
    kolva_.exists = true;
    middleware_.messagingDb = true;
    middleware_.registered = true;
    network_ = ui::FixedNetworkStatus(ui::NetworkKind::none);
    auto& d = makeDelegate();
    d.runStartup();
    pump(0.05);
    EXPECT_EQ(splitAt_, -1);
    EXPECT_EQ(log_.count("cmkt.subscribe"), 0);
    EXPECT_FALSE(d.errorLoginActivo());
}

TEST_F(StartupTest, TheFirstStartRecordsEverythingAndShowsTheSplitView) {
    auto& d = makeDelegate();
    d.runStartup();
    pump(0.05);
    EXPECT_FALSE(d.errorSincronizacion());
    ASSERT_GE(splitAt_, 0);
    // Registration with the activation values, then the configuration of both packages.
    EXPECT_GE(indexOf("app.properties 127.0.0.1:5001 JGARCIA"), 0);
    EXPECT_GE(indexOf("app.register 240"), 0);
    EXPECT_EQ(log_.count("vault.create"), 1);
    EXPECT_GE(indexOf("kolva.configureSynchronization JGARCIA url_suffix=/qvt_relay_server/client/rs_client.dll/0"),
              0);
    // The sequence of the first start in its order.
    const std::vector<std::string> order{
        "cmkt.subscribe",           "kolva.subscribe",        "kolva.personalization JGARCIA",
        "cmkt.personalization JGARCIA", "kolva.async off",    "kolva.synchronize",
        "cmkt.synchronize",         "kolva.sis SyncGrpActiveActvtLoadCtrl 5", "cmkt.sis SyncEvalData 5",
        "cmkt.resets JGARCIA",      "kolva.resets JGARCIA",   "kolva.async on"};
    int last = -1;
    for (const auto& step : order) {
        const auto calls = log_.calls();
        const auto it = std::find(calls.begin() + (last + 1), calls.end(), step);
        ASSERT_NE(it, calls.end()) << step << " after step " << last;
        last = static_cast<int>(it - calls.begin());
    }
    EXPECT_LT(last, splitAt_);
    EXPECT_EQ(log_.with("kolva.sis").size(), 10u);
    EXPECT_EQ(log_.with("cmkt.sis").size(), 3u);
    EXPECT_EQ(log_.with("cmkt.syncUser").size(), 5u);
    // Completion recorded.
    EXPECT_GT(defaults().doubleForKey(constants::kLastAllSync), 0);
    EXPECT_GT(defaults().doubleForKey(constants::kLastActSync), 0);
    EXPECT_EQ(defaults().stringForKey(u"old_syn_user"), u"JGARCIA");
    EXPECT_EQ(defaults().stringForKey(u"syncStatus"), u"finalizada");
    EXPECT_TRUE(posted("SYNC_KZ01_COMPLETED"));
    EXPECT_TRUE(posted("ControllerSync"));
    EXPECT_TRUE(posted("initChargeInit"));
    EXPECT_FALSE(posted("XoDailySincError"));
    const auto c = d.controller();
    EXPECT_TRUE(c->getIsResetKZ01() && c->getIsCompletedKZ01() && c->getIsSubscribedCMKT() && c->getIsLoggedCMKT());
}

// A server notice (the end of a replay, as "alerta" on the demo back end sends it) that arrives while the start-up
// subscribes starts no synchronisation beside the subscriptions: the package runs one at a time, and both
// subscriptions failed with -1305. Its groups are synchronised once the start-up has ended; a notice after the
// start-up goes its usual way.
TEST_F(StartupTest, AServerNoticeDuringTheSubscriptionsWaitsForTheStartUp) {
    auto& d = makeDelegate();
    std::vector<int32_t> answers;
    const auto notice = [&d] {
        return d.callbackHandler()->synchronizationStatus(7, std::nullopt, {u"SyncGrpAlertActive"},
                                                          {{u"SyncGrpAlertActive", u"K_KOLVAET_DB"}});
    };
    cmkt_.duringSubscribe = [&] { answers.push_back(notice()); };
    kolva_.duringSubscribe = [&] { answers.push_back(notice()); };
    d.runStartup();
    pump(0.05);
    EXPECT_FALSE(d.errorSincronizacion());
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0})) << "no synchronisation of its own during the subscriptions";
    // Once, for both notices, after every synchronisation of the start-up.
    EXPECT_EQ(log_.count("kolva.synchronize SyncGrpAlertActive"), 1);
    EXPECT_EQ(log_.with("cmkt.synchronize").size(), 2u) << "the first start's two, none for the notice";
    const auto calls = log_.calls();
    const auto noticeSync = indexOf("kolva.synchronize SyncGrpAlertActive");
    for (int i = noticeSync + 1; i < static_cast<int>(calls.size()); ++i)
        EXPECT_EQ(calls[static_cast<size_t>(i)].find("synchronize"), std::string::npos) << calls[static_cast<size_t>(i)];
    EXPECT_GT(noticeSync, indexOf("kolva.resets JGARCIA"));
    EXPECT_EQ(notice(), 1) << "after the start-up the notice starts its synchronisation";
    EXPECT_EQ(log_.count("kolva.synchronize SyncGrpAlertActive"), 1);
}

// The application quits while the first start's full synchronisation waits for a server that stopped answering:
// the delegate switches synchronisations off, so the synchronisation ends and the start-up thread is joined, and
// switches them on again afterwards.
TEST_F(StartupTest, QuittingDuringAHangingSynchronisationEndsTheStartUp) {
    kolva_.holdSynchronize = true;
    BALMORID_NONAMEAppDelegate::setActivities(true);
    makeDelegate().launch();
    EXPECT_FALSE(BALMORID_NONAMEAppDelegate::activities()) << "the launch clears the activities flag";
    for (int i = 0; i < 2000 && log_.count("kolva.synchronize") == 0; ++i)
        pump(0.01);
    ASSERT_EQ(log_.count("kolva.synchronize"), 1) << "the full synchronisation is running";
    delegate_.reset();  // returns: the thread is joined
    const int off = indexOf("kolva.allowSync off");
    ASSERT_GE(off, 0);
    EXPECT_GE(indexOf("cmkt.allowSync off"), 0);
    EXPECT_GT(indexOf("kolva.allowSync on"), off);
}

TEST_F(StartupTest, AFailingFullSynchronisationStillSendsTheResetsAndRecordsNoCompletion) {
    log_.failOn("kolva.synchronize", 1);  // the first full synchronisation
    auto& d = makeDelegate();
    d.runStartup();
    pump(0.05);
    EXPECT_TRUE(d.errorSincronizacion());
    EXPECT_EQ(log_.count("cmkt.resets JGARCIA"), 1);
    EXPECT_EQ(log_.count("kolva.resets JGARCIA"), 1);
    EXPECT_EQ(log_.count("kolva.synchronize"), 2) << "the failed full one and the reset one";
    EXPECT_EQ(defaults().doubleForKey(constants::kLastAllSync), 0);
    EXPECT_TRUE(posted("XoDailySincError"));
    EXPECT_FALSE(posted("SYNC_KZ01_COMPLETED"));
    EXPECT_EQ(splitAt_, -1);
}

TEST_F(StartupTest, IncompleteSettingsShowTheMessageAndStop) {
    writeSettings(R"({"zyrservername": "127.0.0.1"})");
    auto& d = makeDelegate();
    d.runStartup();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Mensaje");
    EXPECT_EQ(alerts_.shown()[0].spec.message, BALMORID_NONAMEAppDelegate::kSettingsMissing);
    EXPECT_TRUE(log_.with("app.").empty());
    EXPECT_TRUE(log_.with("vault.").empty());
    // Its button ends the application, "EXITAPP" first.
    platform::ScopedProcessExitHandler exit([](int status) { throw ExitCalled{status}; });
    EXPECT_THROW(alerts_.answer(0), ExitCalled);
    EXPECT_TRUE(posted("EXITAPP"));
}

TEST_F(StartupTest, ASecondDatabaseFailureStopsBeforeRegistration) {
    log_.failOn("kolva.createDatabase");
    auto& d = makeDelegate();
    d.runStartup();
    pump(0.05);
    EXPECT_EQ(log_.count("kolva.createDatabase"), 2);
    EXPECT_TRUE(d.errorSincronizacion());
    EXPECT_EQ(indexOf("app.register 240"), -1);
    ASSERT_FALSE(alerts_.shown().empty());
    EXPECT_EQ(alerts_.shown().back().spec.message, BALMORID_NONAMEAppDelegate::kDatabaseError);
    EXPECT_EQ(start_->statusText(), u"Se ha cerrado la conexión. El servidor no puede continuar con la sincronización.");
}

// A device that completed its start, whose KOLVA database file is gone, starts as a first start; its creation of
// the KOLVA database fails while the CMKT database (holding a change not yet sent) is there: only a file the
// failed creation made goes before the second attempt; the CMKT database stays.
TEST_F(StartupTest, AFailedDatabaseCreationRemovesOnlyTheFileItMade) {
    for (const bool failedAfterWritingItsFile : {false, true}) {
        SCOPED_TRACE(failedAfterWritingItsFile ? "the failed creation wrote its file" : "it wrote nothing");
        delegate_.reset();
        log_.clear();
        install(BuildVariant::ofThisBuild());
        AppContext::current().clock = &clock_;
        AppContext::current().network = &network_;
        writeSettings(R"({"zyrservername": "127.0.0.1", "zyrserverport": "5001", "zyrfarmid": "0",
                          "zyrusername": "JGARCIA", "activationcode": "4711", "ldap_user": "jgarcia",
                          "syncTemp_user": "jgarcia"})");
        completedEarlierStart();
        const auto docs = platform::ApplicationHome::documents();
        fs::create_directories(docs);
        writeFile(docs / "CMKT1_0.cvl", "rows");
        kolva_.exists = false;
        cmkt_.pending = true;
        std::vector<bool> kolvaFileAtCreation;
        kolva_.duringCreate = [&] {
            kolvaFileAtCreation.push_back(fs::exists(docs / "KOLVA1_0.cvl"));
            if (failedAfterWritingItsFile && kolvaFileAtCreation.size() == 1)
                writeFile(docs / "KOLVA1_0.cvl", "");
        };
        log_.failOn("kolva.createDatabase", 1);

        auto& d = makeDelegate();
        d.runStartup();
        pump(0.05);
        kolva_.duringCreate = nullptr;

        EXPECT_EQ(readFile(docs / "CMKT1_0.cvl"), "rows") << "another package's database is never deleted";
        EXPECT_EQ(kolvaFileAtCreation, (std::vector<bool>{false, false})) << "the second attempt starts clean";
        EXPECT_EQ(log_.count("cmkt.deleteDatabase"), 0);
        EXPECT_FALSE(d.errorSincronizacion());
        for (const auto& alert : alerts_.shown())
            EXPECT_NE(alert.spec.message, BALMORID_NONAMEAppDelegate::kDatabaseError);
    }
}

// A device that completed a start, now with another server name: a change not yet sent keeps the databases and
// the record of the completed start, the user is told in a sentence and the start goes on over them.
TEST_F(StartupTest, ANewServerWithChangesNotYetSentKeepsTheDatabasesAndSaysSo) {
    completedEarlierStart();
    const auto docs = platform::ApplicationHome::documents();
    fs::create_directories(docs);
    writeFile(docs / "KOLVA1_0.cvl", "rows");
    writeSettings(R"({"zyrservername": "10.0.0.9", "zyrserverport": "5001", "zyrfarmid": "0",
                      "zyrusername": "JGARCIA", "activationcode": "4711", "ldap_user": "jgarcia",
                      "syncTemp_user": "jgarcia"})");
    cmkt_.pending = true;
    auto& d = makeDelegate();
    d.runStartup();
    pump(0.05);
    EXPECT_EQ(readFile(docs / "KOLVA1_0.cvl"), "rows");
    EXPECT_GT(defaults().doubleForKey(constants::kLastAllSync), 0);
    EXPECT_EQ(log_.count("kolva.deleteDatabase"), 0);
    EXPECT_EQ(log_.count("kolva.createDatabase"), 0);
    EXPECT_GE(splitAt_, 0);
    ASSERT_FALSE(alerts_.shown().empty());
    EXPECT_EQ(alerts_.shown().front().spec.message, BALMORID_NONAMEAppDelegate::kStartOverWaitsForPending);
}

TEST_F(StartupTest, TheVersionRuleComparesDottedNumbers) {
    struct Case {
        std::optional<std::u16string> installed, required;
        bool alert;
    };
    const Case cases[] = {
        {u"1.9", u"1.10", true}, {u"1.2", u"1.3", true},  {u"1.9", u"2.0", true},  {u"2.0", u"1.9", false},
        {u"1.0", u"1.0", false}, {std::nullopt, u"1.3", false}, {u"1.2", std::nullopt, false},
        {u"1.2", u"v1.3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BALMORID_NONAMEAppDelegate::installedVersionIsLower(c.installed, c.required), c.alert)
            << platform::u8(c.installed.value_or(u"-")) << " / " << platform::u8(c.required.value_or(u"-"));
    }
}

TEST_F(StartupTest, ANewerRequiredVersionStopsTheStartWithTheUpdateAlert) {
    completedEarlierStart();
    middleware_.setCustom3(u"99.0");
    auto& d = makeDelegate();
    d.runStartup();
    pump(0.05);
    EXPECT_TRUE(d.errorSincronizacion());
    EXPECT_TRUE(posted("ZYRMODELERRORVERSION"));
    ASSERT_FALSE(alerts_.shown().empty());
    EXPECT_EQ(alerts_.shown().back().spec.title, u"Error");
    EXPECT_NE(alerts_.shown().back().spec.message.find(u"Nueva Versión: 99.0"), std::u16string::npos);
    EXPECT_EQ(log_.count("kolva.subscribe"), 0);
}

TEST_F(StartupTest, NecesitaSuscribirWithoutAnErrorDoesNothing) {
    completedEarlierStart();
    auto& d = makeDelegate();
    d.runStartup();
    ASSERT_FALSE(d.errorSincronizacion());
    d.necesitaSuscribir();
    d.join();
    EXPECT_EQ(d.startupRuns(), 1);
}

TEST_F(StartupTest, TheDailyQuestionAndItsAnswers) {
    completedEarlierStart();
    auto& d = makeDelegate();
    d.runStartup();
    alerts_.clear();
    // Nothing due: nothing asked, and it may be asked later.
    d.controller()->sincronizacionCompletada();
    d.askForSync();
    EXPECT_TRUE(alerts_.shown().empty());
    EXPECT_FALSE(d.estaMostrando());
    // Due (yesterday's synchronisation): asked once.
    defaults().setDouble(clock_.now().timeIntervalSince1970() - 86400, constants::kLastAllSync);
    d.askForSync();
    d.askForSync();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Sincronización Diaria");
    EXPECT_EQ(alerts_.shown()[0].spec.tag, BALMORID_NONAMEAppDelegate::kAskTag);
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, (std::vector<std::u16string>{u"No", u"Si"}));
    // "No" stores the time of the answer.
    clock_.advance(5);
    ASSERT_TRUE(alerts_.answer(0));
    EXPECT_EQ(defaults().doubleForKey(constants::kLastAsk), clock_.now().timeIntervalSince1970());
    EXPECT_EQ(frontPageSyncs_, 0);
    // "Si" asks the front page to synchronise.
    d.askForSync();
    ASSERT_TRUE(alerts_.answer(1));
    EXPECT_EQ(frontPageSyncs_, 1);
    EXPECT_FALSE(d.estaMostrando());
}

// The pending question: the check of the package's pending rows answers after askForSync has returned (off the
// main thread), and the question follows the answer.
TEST_F(StartupTest, ThePendingQuestionFollowsTheAnswerOfTheCheck) {
    completedEarlierStart();
    auto& d = makeDelegate();
    d.runStartup();
    alerts_.clear();
    d.controller()->sincronizacionCompletada();  // no daily question
    const auto answered = [&] {
        for (int i = 0; i < 20000 && d.checkingPending(); ++i)
            pump(0.001);
        return !d.checkingPending();
    };
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "pending rows" : "nothing pending");
        kolva_.pending = pending;
        d.askForSync();
        EXPECT_TRUE(alerts_.shown().empty()) << "nothing is asked before the check answers";
        EXPECT_TRUE(d.checkingPending());
        d.askForSync();  // a second call while the check runs
        ASSERT_TRUE(answered());
        pump(0.01);
        if (!pending) {
            EXPECT_TRUE(alerts_.shown().empty());
            EXPECT_FALSE(d.estaMostrando());
            continue;
        }
        ASSERT_EQ(alerts_.shown().size(), 1u) << "asked once";
        EXPECT_EQ(alerts_.shown()[0].spec.title, u"Sincronización");
        EXPECT_EQ(alerts_.shown()[0].spec.message, u"Existen operaciones pendientes, ¿Quieres sincronizar?.");
        EXPECT_EQ(alerts_.shown()[0].spec.buttons, (std::vector<std::u16string>{u"No", u"Si"}));
        EXPECT_TRUE(d.estaMostrando());
        // While it is shown, no second question.
        d.askForSync();
        EXPECT_FALSE(d.checkingPending());
        ASSERT_TRUE(alerts_.answer(1));
        EXPECT_EQ(frontPageSyncs_, 1);
    }
}

// A delegate that goes while its check reads drops the answer.
TEST_F(StartupTest, ADelegateGoneWhileItsCheckReadsAsksNothing) {
    completedEarlierStart();
    auto& d = makeDelegate();
    d.runStartup();
    alerts_.clear();
    d.controller()->sincronizacionCompletada();
    kolva_.pending = true;
    d.askForSync();
    delegate_.reset();
    pump(0.01);
    EXPECT_TRUE(alerts_.shown().empty());
}

TEST_F(StartupTest, LoginFailedIsShownOncePerRun) {
    auto& d = makeDelegate();
    d.showLoginFailed();
    d.showLoginFailed();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, BALMORID_NONAMEAppDelegate::kLoginFailed);
    EXPECT_TRUE(d.errorLoginActivo());
}

TEST_F(StartupTest, BackgroundPostsExitAppAndStopsOnlyARunningConnection) {
    auto& d = makeDelegate();
    middleware_.status = 105;
    d.applicationDidEnterBackground();
    EXPECT_TRUE(posted("EXITAPP"));
    EXPECT_EQ(log_.with("app.stopConnection").size(), 0u);
    middleware_.status = 103;
    d.applicationDidEnterBackground();
    EXPECT_EQ(log_.count("app.stopConnection 60"), 1);
}

// The application's end while the registration waits for a server that never completes it: the delegate's stop
// ends the wait by stopping the connection, the start-up thread is joined at once, and no "cannot register"
// alert (which ends the program) is shown for it.
TEST_F(StartupTest, QuittingDuringTheRegistrationEndsItsWait) {
    middleware_.holdRegistration = true;
    makeDelegate().launch();
    for (int i = 0; i < 20000 && log_.count("app.register 240") == 0; ++i)
        pump(0.001);
    ASSERT_EQ(log_.count("app.register 240"), 1);
    delegate_.reset();  // returns: the thread is joined
    EXPECT_GT(indexOf("app.stopConnection 0"), indexOf("app.register 240"));
    EXPECT_TRUE(alerts_.shown().empty());
}

// A first start on a device with too little room for the download: the registration's wait says so on screen, once,
// and goes on; once room was freed and the registration completed, the first start carries on to its end.
TEST_F(StartupTest, AFirstStartWithoutRoomForTheDownloadSaysSoOnceAndGoesOn) {
    std::atomic<uint64_t> room{uint64_t{1} << 20};
    middleware_.registers = false;
    int waits = 0;
    BALMORID_NONAMEAppDelegate::Hooks hooks;
    hooks.sleep = [&](double) {
        if (++waits == 3) {
            room = uint64_t{1} << 30;
            middleware_.registered = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    hooks.freeRoom = [&room] { return room.load(); };
    hooks.installSplitView = [this] { splitAt_ = static_cast<int>(log_.calls().size()); };
    delegate_ = std::make_unique<BALMORID_NONAMEAppDelegate>(middleware_, start_, std::move(hooks));
    delegate_->launch();
    delegate_->join();
    pump(0.05);
    size_t said = 0;
    for (const auto& shown : alerts_.shown())
        said += shown.spec.message == BALMORID_NONAMEAppDelegate::kNoRoomForDownload ? 1 : 0;
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(alerts_.shown().size(), 1u);
    EXPECT_GE(waits, 3);
    EXPECT_GE(splitAt_, 0) << "the first start went on to the split view";
}

// A registration that fails says why where the person can mend it: no network or no server, a user the server
// refused, an activation code it refused. The failures come as the application object raises them: its
// registration error (3103) caused by the messaging layer's exception with the code, or its own credential refusal
// (14814).
TEST_F(StartupTest, ARefusedRegistrationSaysWhetherTheNetworkTheUserOrTheActivationCodeFailed) {
    using objectlayer::MessagingClientException;
    using objectlayer::ZYRApplicationRuntimeException;
    const auto refusedWith = [](int32_t code) {
        return std::make_exception_ptr(
            ZYRApplicationRuntimeException(3103, u"error @ registerApplication", std::nullopt,
                                           std::make_exception_ptr(MessagingClientException(code, u""))));
    };
    struct Case {
        const char* what;
        std::exception_ptr failure;
        ui::NetworkKind network;
        const char16_t* message;
    };
    const Case cases[] = {
        {"server not running (503)", refusedWith(503), ui::NetworkKind::wifi,
         BALMORID_NONAMEAppDelegate::kRegisterNoNetwork},
        {"connection lost (516)", refusedWith(516), ui::NetworkKind::wifi,
         BALMORID_NONAMEAppDelegate::kRegisterNoNetwork},
        {"no network: the registration's wait ran out",
         std::make_exception_ptr(objectlayer::ZYRApplicationTimeoutException::getInstance()), ui::NetworkKind::none,
         BALMORID_NONAMEAppDelegate::kRegisterNoNetwork},
        {"user or password refused (563)", refusedWith(563), ui::NetworkKind::wifi,
         BALMORID_NONAMEAppDelegate::kRegisterUserRefused},
        {"credential challenge refused (14814)",
         std::make_exception_ptr(ZYRApplicationRuntimeException(14814, u"server authentication failure")),
         ui::NetworkKind::wifi, BALMORID_NONAMEAppDelegate::kRegisterUserRefused},
        {"activation code refused (580)", refusedWith(580), ui::NetworkKind::wifi,
         BALMORID_NONAMEAppDelegate::kRegisterCodeRefused},
        {"activation code of another device (579)", refusedWith(579), ui::NetworkKind::wifi,
         BALMORID_NONAMEAppDelegate::kRegisterCodeRefused},
        {"another failure (template not found, 14850)", refusedWith(14850), ui::NetworkKind::wifi,
         BALMORID_NONAMEAppDelegate::kRegisterError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        network_.setKind(c.network);
        middleware_.registrationFailure = c.failure;
        makeDelegate().launch();
        for (int i = 0; i < 20000 && alerts_.shown().empty(); ++i)
            pump(0.001);
        ASSERT_EQ(alerts_.shown().size(), 1u);
        EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
        EXPECT_EQ(alerts_.shown()[0].spec.message, c.message);
        delegate_.reset();  // the start waits for a registration that never comes: the end stops it
    }
}

// The program's end stops the messaging connection in every state: connected, it waits for the disconnection;
// in any other state (failed, connecting, disconnecting, disconnected) it stops at once, which still ends the
// messaging engine thread.
TEST_F(StartupTest, TheProgramsEndStopsTheConnectionInEveryState) {
    struct Case {
        int status;
        const char* call;
    };
    const Case cases[] = {{103, "app.stopConnection 60"}, {101, "app.stopConnection 0"},
                          {102, "app.stopConnection 0"},  {104, "app.stopConnection 0"},
                          {105, "app.stopConnection 0"}};
    for (const auto& c : cases) {
        log_.clear();
        middleware_.status = c.status;
        BALMORID_NONAMEAppDelegate::endConnection(middleware_);
        EXPECT_EQ(log_.calls(), std::vector<std::string>{c.call}) << c.status;
    }
}

// A settings or defaults file that cannot be read is not a change of user: the start keeps every stored file,
// says which file it cannot read and offers the settings sheet. A damaged defaults file (moved aside at its
// reading) keeps every stored file too, but the start goes on with restored values and says so once. A readable
// file of another user still starts over.
TEST_F(StartupTest, AnUnreadableSettingsOrDefaultsFileKeepsEveryStoredRow) {
    enum class Then { stops, goesOn, startsOver };
    struct Case {
        const char* name;
        std::function<void()> damage;
        Then then;
        const char* file;  // the file the stop's alert names
    };
    const Case cases[] = {
        {"settings.json damaged", [this] { writeSettings("{\"zyrservername\": "); }, Then::stops, "settings.json"},
        {"settings.json missing", [this] { fs::remove(dir_ / "settings.json"); }, Then::stops, "settings.json"},
        {"defaults.json unreadable",
         [this] {
             (void)defaults().synchronize();
             fs::remove(dir_ / "defaults.json");
             fs::create_directories(dir_ / "defaults.json");  // a folder where the file should be
             install(BuildVariant::ofThisBuild(), true);      // a new process reads it
         },
         Then::stops, "defaults.json"},
        {"defaults.json damaged",
         [this] {
             (void)defaults().synchronize();
             writeFile(dir_ / "defaults.json", "{\"kLastAllSync\": ");
             install(BuildVariant::ofThisBuild(), true);
         },
         Then::goesOn, nullptr},
        {"defaults.json moved aside at an earlier start that ended then",
         [this] {
             (void)defaults().synchronize();
             fs::rename(dir_ / "defaults.json", dir_ / "defaults.json.corrupt");
             install(BuildVariant::ofThisBuild(), true);
         },
         Then::goesOn, nullptr},
        {"another user's readable settings",
         [this] {
             writeSettings(R"({"zyrservername": "127.0.0.1", "zyrserverport": "5001", "zyrfarmid": "0",
                                 "zyrusername": "PLOPEZ", "activationcode": "4711", "ldap_user": "plopez",
                                 "syncTemp_user": "plopez"})");
         },
         Then::startsOver, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate_.reset();
        log_.clear();
        alerts_.clear();
        install(BuildVariant::ofThisBuild());
        AppContext::current().clock = &clock_;
        AppContext::current().network = &network_;
        writeSettings(R"({"zyrservername": "127.0.0.1", "zyrserverport": "5001", "zyrfarmid": "0",
                          "zyrusername": "JGARCIA", "activationcode": "4711", "ldap_user": "jgarcia",
                          "syncTemp_user": "jgarcia"})");
        completedEarlierStart();
        const fs::path kept = platform::ApplicationHome::documents() / "KOLVA1_0.cvl";
        writeFile(kept, "rows");
        c.damage();
        AppContext::current().clock = &clock_;
        AppContext::current().network = &network_;

        makeDelegate().launch();
        delegate_->join();
        pump(0.05);
        if (c.then == Then::startsOver) {
            EXPECT_FALSE(fs::exists(kept)) << "a change of user starts over";
            continue;
        }
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_EQ(log_.count("kolva.deleteDatabase"), 0);
        if (c.then == Then::goesOn) {
            int restored = 0;
            for (const auto& shown : alerts_.shown()) {
                EXPECT_NE(shown.spec.message.find(u"No se puede leer"), 0u) << platform::u8(shown.spec.message);
                restored += shown.spec.message == BALMORID_NONAMEAppDelegate::kPreferencesRestored;
            }
            EXPECT_EQ(restored, 1);
            EXPECT_EQ(XoSettingController::upperCaseOldSyncUser(), u"JGARCIA");
            EXPECT_NE(defaults().doubleForKey(constants::kLastAllSync), 0);
            EXPECT_GE(log_.with("app.register").size() + log_.with("app.startConnection").size(), 1u)
                << "the start went on";
            // The next start reads the restored file and says nothing of it.
            delegate_.reset();
            (void)defaults().synchronize();
            alerts_.clear();
            install(BuildVariant::ofThisBuild(), true);
            AppContext::current().clock = &clock_;
            AppContext::current().network = &network_;
            makeDelegate().launch();
            delegate_->join();
            pump(0.05);
            EXPECT_TRUE(fs::exists(kept));
            for (const auto& shown : alerts_.shown())
                EXPECT_NE(shown.spec.message, BALMORID_NONAMEAppDelegate::kPreferencesRestored);
            continue;
        }
        EXPECT_EQ(log_.with("app.register").size(), 0u);
        ASSERT_EQ(alerts_.shown().size(), 1u);
        const std::u16string message = alerts_.shown()[0].spec.message;
        EXPECT_NE(message.find(platform::u16((dir_ / c.file).string())), std::u16string::npos)
            << platform::u8(message);
        EXPECT_NE(message.find(u"No se ha borrado"), std::u16string::npos);
        ASSERT_TRUE(alerts_.answer(0));
        ASSERT_FALSE(navigator_.modals().empty());
        EXPECT_EQ(navigator_.modals().back()->className(), u"SettingsSheet");
    }
}

// A real change of user (a previous user recorded with a completed synchronisation, another user in readable
// settings) deletes the previous user's rows only once nothing of theirs waits to be sent, or once the user agreed
// to lose it: pending rows and queued messages are first sent under the previous user's name; what cannot be sent
// is asked about ("Cancelar" keeps everything and the previous user). After sending, the deletion ends the
// application, so that the new user's first start opens none of the deleted files.
TEST_F(StartupTest, AChangeOfUserDeletesOnlyWhatWasSentOrGivenUp) {
    struct Case {
        const char* name;
        bool pendingRows;
        bool queuedMessages;
        bool sendFails;
        int answer;     // the button pressed on the confirmation; -1: no confirmation may be shown
        bool deleted;   // the previous user's files are gone
        bool restarts;  // the run ends with the restart message
    };
    const Case cases[] = {
        {"nothing pending", false, false, false, -1, true, false},
        {"pending rows sent", true, false, false, -1, true, true},
        {"queued messages sent", false, true, false, -1, true, true},
        {"pending rows unsent, loss confirmed", true, false, true, 1, true, true},
        {"pending rows unsent, cancelled", true, false, true, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate_.reset();
        log_.clear();
        install(BuildVariant::ofThisBuild());
        alerts_.clear();
        AppContext::current().clock = &clock_;
        AppContext::current().network = &network_;
        writeSettings(R"({"zyrservername": "127.0.0.1", "zyrserverport": "5001", "zyrfarmid": "0",
                          "zyrusername": "JGARCIA", "activationcode": "4711", "ldap_user": "jgarcia",
                          "syncTemp_user": "jgarcia"})");
        completedEarlierStart();
        middleware_.status = 105;
        const fs::path kept = platform::ApplicationHome::documents() / "KOLVA1_0.cvl";
        writeFile(kept, "rows");
        writeSettings(R"({"zyrservername": "127.0.0.1", "zyrserverport": "5001", "zyrfarmid": "0",
                          "zyrusername": "PLOPEZ", "activationcode": "4711", "ldap_user": "plopez",
                          "syncTemp_user": "plopez"})");
        kolva_.pending = c.pendingRows;
        cmkt_.pending = false;
        middleware_.queued = c.queuedMessages;
        if (c.sendFails)
            log_.failOn("kolva.synchronize", 1);

        auto& d = makeDelegate();
        std::atomic<bool> done{false};
        std::thread startup([&] {
            d.runStartup();
            done = true;
        });
        const auto waitFor = [&](const std::function<bool()>& condition) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!condition() && std::chrono::steady_clock::now() < end)
                pump(0.01);
        };
        waitFor([&] { return done.load() || alerts_.pending() != nullptr; });
        const bool confirmation = alerts_.pending() && alerts_.pending()->title == u"Importante";
        EXPECT_EQ(confirmation, c.answer >= 0);
        if (confirmation) {
            const auto& message = alerts_.pending()->message;
            EXPECT_NE(message.find(u"JGARCIA"), std::u16string::npos) << platform::u8(message);
            EXPECT_NE(message.find(u"PLOPEZ"), std::u16string::npos) << platform::u8(message);
            EXPECT_NE(message.find(u"se perderán"), std::u16string::npos) << platform::u8(message);
            EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"Cancelar", u"Aceptar"}));
            EXPECT_TRUE(fs::exists(kept)) << "nothing deleted before the answer";
            ASSERT_TRUE(alerts_.answer(c.answer));
        }
        waitFor([&] { return done.load(); });
        startup.join();
        pump(0.05);

        EXPECT_EQ(fs::exists(kept), !c.deleted);
        if (c.pendingRows || c.queuedMessages) {
            // Sent under the previous user's name, before anything was deleted.
            EXPECT_EQ(log_.with("kolva.configureSynchronization JGARCIA ").size(), 1u);
            EXPECT_GE(indexOf("kolva.synchronize"), 0);
            EXPECT_GE(indexOf("cmkt.closeConnections"), 0);
        } else {
            EXPECT_EQ(log_.with("kolva.configureSynchronization JGARCIA ").size(), 0u);
        }
        if (!c.deleted) {
            EXPECT_EQ(defaults().stringForKey(u"old_syn_user"), u"JGARCIA") << "the previous user stays";
            EXPECT_GT(defaults().doubleForKey(constants::kLastAllSync), 0);
            EXPECT_EQ(log_.count("kolva.deleteDatabase"), 0);
            EXPECT_EQ(log_.with("app.register").size(), 0u);
            ASSERT_NE(alerts_.pending(), nullptr);
            EXPECT_NE(alerts_.pending()->message.find(u"No se ha borrado ningún dato del usuario JGARCIA"),
                      std::u16string::npos);
            ASSERT_TRUE(alerts_.answer(0));
            ASSERT_FALSE(navigator_.modals().empty());
            EXPECT_EQ(navigator_.modals().back()->className(), u"SettingsSheet");
            continue;
        }
        if (!c.restarts) {
            // The new user's first start in the same run.
            EXPECT_EQ(alerts_.pending(), nullptr);
            EXPECT_GE(indexOf("kolva.subscribe"), 0);
            EXPECT_EQ(defaults().stringForKey(u"old_syn_user"), u"PLOPEZ");
            continue;
        }
        EXPECT_FALSE(defaults().stringForKey(u"old_syn_user").has_value());
        ASSERT_NE(alerts_.pending(), nullptr);
        EXPECT_NE(alerts_.pending()->message.find(u"KolvaEt se cerrará"), std::u16string::npos);
        EXPECT_NE(alerts_.pending()->message.find(u"PLOPEZ"), std::u16string::npos);
        EXPECT_EQ(log_.with("app.register").size(), 0u) << "the new user registers at the next start";
        platform::ScopedProcessExitHandler exit([](int status) { throw ExitCalled{status}; });
        EXPECT_THROW(alerts_.answer(0), ExitCalled);
    }
}

// A stored package database that cannot be read: the start tells the user which one and, when the engine calls it
// damaged, offers the support screen's restart (which restores it from the server); a database that another
// program holds open is not damaged, and nothing that would delete it is offered. It neither subscribes nor
// synchronises over it.
TEST_F(StartupTest, AnUnreadablePackageDatabaseIsToldAndTheRestartOfferedOnlyForDamage) {
    struct Case {
        PackageId unreadable;
        const char16_t* file;
        int32_t engineCode;
        const char* problem;
        const char16_t* says;
        bool restartOffered;
    };
    // The engine's texts carry the system's words in the process's language: the code decides, in any of them.
    const Case cases[] = {
        {PackageId::kolva, u"KOLVA1_0.cvl", -1006, "-1006", u"dañada", true},
        {PackageId::cmkt, u"CMKT1_0.cvl", -1006, "-1006", u"dañada", true},
        {PackageId::kolva, u"KOLVA1_0.cvl", -305,
         "ZYRPersistenceException: -305 (ERROR) %1:200019 [Input/output error,4096,4096]", u"dañada", true},
        {PackageId::kolva, u"KOLVA1_0.cvl", -305,
         "ZYRPersistenceException: -305 (ERROR) %1:200019 [Error de entrada/salida,4096,4096]", u"dañada", true},
        {PackageId::kolva, u"KOLVA1_0.cvl", -816, "ZYRPersistenceException: -816 (ERROR)", u"abierta en otro programa",
         false},
        // A full disk: the temporary file's creation, or a write of the file itself.
        {PackageId::kolva, u"KOLVA1_0.cvl", -604, "ZYRPersistenceException: -604 (ERROR) %1:No space left on device",
         u"No queda espacio en el dispositivo", false},
        {PackageId::cmkt, u"CMKT1_0.cvl", -604,
         "ZYRPersistenceException: -604 (ERROR) %1:200020 [No queda espacio en el dispositivo,0,4096]",
         u"No queda espacio en el dispositivo", false},
        {PackageId::kolva, u"KOLVA1_0.cvl", -603, "ZYRPersistenceException: -603 (ERROR) %1:Permission denied",
         u"No hay permiso", false},
        {PackageId::kolva, u"KOLVA1_0.cvl", -603,
         "ZYRPersistenceException: -603 (ERROR) %1:200020 [Permiso denegado,0,4096]", u"No hay permiso", false},
        {PackageId::kolva, u"KOLVA1_0.cvl", -934, "ZYRPersistenceException: -934 (ERROR)", u"-934", false},
        {PackageId::kolva, u"KOLVA1_0.cvl", -840, "ZYRPersistenceException: -840 (ERROR)", u"No se puede abrir", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::u8(c.file) + " " + c.problem);
        delegate_.reset();
        log_.clear();
        alerts_.clear();
        completedEarlierStart();
        kolva_.problem = std::nullopt;
        cmkt_.problem = std::nullopt;
        (c.unreadable == PackageId::kolva ? kolva_ : cmkt_).problem = KeptFailure{c.engineCode, c.problem};
        int restarts = 0;
        BALMORID_NONAMEAppDelegate::Hooks hooks;
        hooks.sleep = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
        hooks.restartWithReset = [&restarts] { ++restarts; };
        delegate_ = std::make_unique<BALMORID_NONAMEAppDelegate>(middleware_, start_, std::move(hooks));
        observe({constants::kStoredPackagesOpen});
        posted_.clear();
        delegate_->launch();
        delegate_->join();
        pump(0.05);
        ASSERT_EQ(alerts_.shown().size(), 1u);
        const auto& spec = alerts_.shown()[0].spec;
        EXPECT_NE(spec.message.find(c.file), std::u16string::npos) << platform::u8(spec.message);
        EXPECT_NE(spec.message.find(c.says), std::u16string::npos) << platform::u8(spec.message);
        EXPECT_EQ(log_.count("kolva.subscribe") + log_.count("cmkt.subscribe"), 0);
        EXPECT_EQ(log_.with("app.startConnection").size(), 0u);
        EXPECT_FALSE(posted("XoStoredPackagesOpen"));
        EXPECT_EQ(restarts, 0);
        if (c.restartOffered) {
            ASSERT_TRUE(alerts_.answer(1));  // "Reiniciar"
            EXPECT_EQ(restarts, 1);
        } else {
            EXPECT_EQ(spec.buttons, (std::vector<std::u16string>{u"Aceptar"}));
            EXPECT_NE(spec.message.find(u"No se ha borrado ningún dato guardado"), std::u16string::npos);
            // The sentence asks for KolvaEt to be opened again: its "Aceptar" ends the application.
            platform::ScopedProcessExitHandler exit([](int status) { throw ExitCalled{status}; });
            EXPECT_THROW(alerts_.answer(0), ExitCalled);
            EXPECT_EQ(restarts, 0);
        }
    }
}

TEST_F(StartupTest, SalesFrontFailureTextsByTheObjectGiven) {
    auto& d = makeDelegate();
    d.changeFailure(platform::Notification{u"PDVCHangeFrenteFailure", std::make_shared<platform::StringBox>(u"Texto"), nullptr});
    d.changeFailure(platform::Notification{u"PDVCHangeFrenteFailure", std::make_shared<platform::DictionaryBox>(), nullptr});
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Texto");
    EXPECT_EQ(alerts_.shown()[1].spec.message, u"Se ha producido un error al realizar el cambio de Frente del PdV");
}

// A front change asked for once is told once: the results of other head rows replayed later (a merge's, a second
// synchronisation's) show no further alert, whether they succeed or fail.
TEST_F(StartupTest, TheFrontChangeIsToldOnceWhateverResultsFollow) {
    auto& d = makeDelegate();
    d.addObserverForCambioFrente();
    auto& center = AppContext::current().notificationCenter();
    const auto named = [](const char16_t* name) {
        auto info = std::make_shared<platform::DictionaryBox>();
        info->set(u"NAME", std::make_shared<platform::StringBox>(name));
        return info;
    };
    center.post(u"PDVChangeFrenteSuccess", std::make_shared<platform::StringBox>(u"0000100011"),
                named(u"Cafetería Central"));
    center.post(u"PDVChangeFrenteSuccess", std::make_shared<platform::StringBox>(u"0000100003"), named(u""));
    center.post(u"PDVCHangeFrenteFailure", std::make_shared<platform::StringBox>(u"Texto"), nullptr);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message,
              u"Se ha actualizado el Frente de Ventas del PdV 'Cafetería Central' correctamente");
    // The next change asked for is told again; a row without a name names no point of sale ''.
    d.addObserverForCambioFrente();
    center.post(u"PDVChangeFrenteSuccess", std::make_shared<platform::StringBox>(u"0000100003"), named(u""));
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown()[1].spec.message, u"Se ha actualizado el Frente de Ventas");
}

TEST_F(StartupTest, ThePendingCreationListHasNoDuplicates) {
    completedEarlierStart();
    auto& d = makeDelegate();
    d.runStartup();
    d.pendienteCrear(u"A1");
    d.pendienteCrear(u"A1");
    d.pendienteCrear(u"A2");
    EXPECT_EQ(d.pendientesCrear(), (std::vector<std::u16string>{u"A1", u"A2"}));
    d.eliminarPendienteCrear(u"A1");
    EXPECT_FALSE(d.estaPendienteCrear(u"A1"));
    EXPECT_TRUE(d.estaPendienteCrear(u"A2"));
}

}  // namespace
}  // namespace app::testing
