// The status panel, the manual synchronisation screen and the support screen without a window, over recorded
// support services and package links: the interval rule, the status rows and the banner codes, the counting
// threads, the synchronisation button, the manual run (send, daily resets, CMKT then KOLVA, outcome), the
// progress listener, the support pages and confirmation, and the restart with data reset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "FakeLinks.h"
#include "ShellFixture.h"
#include "SupportFixture.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoStatusControlView.h"
#include "app/shell/XoSyncController.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/process/ProcessExit.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// Thrown by the exit handler in place of ending the process, so that the restart does not continue
// past its exit and the test can go on checking.
struct SupportExitCalled {
    int status;
};

// Base of the fixtures below. It puts the fake network, clock, package links and support services
// in place of the real ones and takes them away again in an order that lets background runs finish
// first.
class SupportScreensTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The test's own thread plays the main thread, so work queued for the main thread runs
        // only when the test pumps.
        platform::MainQueue::setMainThread();
        AppContext::current().clock = &clock_;
        AppContext::current().timeZone = zone_;
        AppContext::current().network = &network_;
        // The user is in lower case here, while the daily resets are expected in the log with
        // "JGARCIA".
        writeSettings(R"({"ldap_user": "jgarcia", "syncTemp_user": "jgarcia"})");
        // Saturday's date matters less than the hour: the cases below place the last
        // synchronisation before or after midnight relative to this 10:00, and the clock stands
        // still unless a test moves it.
        clock_.setNow(at(2015, 6, 20, 10, 0));
        links_ = std::make_unique<ScopedPackageLinks>(PackageLinks{&kolva_, &cmkt_});
        services_ = std::make_unique<ScopedSupportServices>(backend_.services());
    }
    void TearDown() override {
        // The gates open before the wait below, otherwise a held run would sit in pass() until its
        // ten seconds were over.
        backend_.countGate.open();
        backend_.syncGate.open();
        // A run left behind (a sheet closed while it ran) ends before the next test's services are installed.
        EXPECT_TRUE(XoSincronizacion::waitForRuns(120));
        // Gives work left on the main queue its turn while the fakes are still installed.
        pump(0.05);
        backend_.controller.reset();
        services_.reset();
        links_.reset();
        ShellTest::TearDown();
    }
    // The result is dereferenced unchecked, so only dates that exist may be passed.
    platform::Date at(int y, int mo, int d, int h, int mi) { return *platform::Calendar(zone_).date(y, mo, d, h, mi); }
    // Pumps between checks, because many conditions come true only through work on the main queue.
    // The condition is tested before the deadline, so one that already holds returns at once; a
    // timeout gives false and leaves the failure to the caller.
    bool waitFor(const std::function<bool()>& done, double seconds = 120.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pump(0.005);
        }
        return true;
    }
    std::vector<std::string> backendCalls() {
        std::vector<std::string> out;
        // The package links log with a "kolva." or "cmkt." prefix and are left out. The test is
        // for the start of the entry, so "sync kolva" and "unsubscribe cmkt" stay.
        for (const auto& c : log_.calls())
            if (c.rfind("kolva.", 0) != 0 && c.rfind("cmkt.", 0) != 0)
                out.push_back(c);
        return out;
    }
    // Gives the first position of the call. A missing call gives -1, which is smaller than any
    // real position, so an order check also needs proof that the earlier call took place.
    int indexOf(const std::string& call) {
        const auto calls = log_.calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call)
                return static_cast<int>(i);
        return -1;
    }
    // Creating the panel starts a count of its own. Waiting for its end lets a test begin with no
    // count in progress.
    std::shared_ptr<XoStatusControlView> makePanel() {
        auto panel = XoStatusControlView::create(&front_);
        EXPECT_TRUE(waitFor([&] { return !panel->contando(); }));
        return panel;
    }

    platform::TimeZone zone_ = *platform::TimeZone::named("GMT+01:00");
    platform::ManualClock clock_;
    SignalNetwork network_;
    // Declared before the links and the backend, which keep a reference to it and so must be
    // destroyed first.
    CallLog log_;
    RecordingLink kolva_{PackageId::kolva, log_};
    RecordingLink cmkt_{PackageId::cmkt, log_};
    FakeSupportBackend backend_{log_};
    RecordingFrontPage front_;
    std::unique_ptr<ScopedPackageLinks> links_;
    std::unique_ptr<ScopedSupportServices> services_;
};

// Status panel ----------------------------------------------------------------------------------------------------

TEST_F(SupportScreensTest, TheIntervalIsThreeHoursOrCustomTwo) {
    struct Case {
        std::optional<std::u16string> custom2;
        double interval;
    };
    // Without a usable number the interval is three hours, 3 × 3600 = 10800 seconds. A missing,
    // empty or non-numeric value falls back to it, while "600" is taken as seconds.
    const Case cases[] = {{std::nullopt, 10800}, {u"", 10800}, {u"600", 600}, {u"no es un número", 10800}};
    for (const auto& c : cases) {
        backend_.setCustom2(c.custom2);
        EXPECT_EQ(XoStatusControlView::planificacionEntreSincronizaciones(), c.interval)
            << platform::u8(c.custom2.value_or(u"(none)"));
    }
    // The interval itself is not enough: strictly more is needed, for the question and the synchronisation alike.
    const double now = clock_.now().timeIntervalSince1970();
    struct Boundary {
        std::optional<std::u16string> custom2;
        double ago;
        bool allowed;
    };
    const Boundary boundaries[] = {
        {std::nullopt, 10800, false}, {std::nullopt, 10801, true}, {u"600", 600, false}, {u"600", 601, true}};
    for (const auto& b : boundaries) {
        backend_.setCustom2(b.custom2);
        // Both times get the same age, so the two rules face the same boundary: with "600", an age
        // of 600 seconds is refused and 601 is allowed.
        defaults().setDouble(now - b.ago, constants::kLastAllSync);
        defaults().setDouble(now - b.ago, constants::kLastAsk);
        EXPECT_EQ(XoStatusControlView::puedeSincronizarCadaTresHoras(), b.allowed) << b.ago;
        EXPECT_EQ(XoStatusControlView::puedePreguntarCadaTresHoras(), b.allowed) << b.ago;
    }
}

TEST_F(SupportScreensTest, WithoutAFullSynchronisationThePanelShows1970AndBothRulesAllow) {
    backend_.pendingCount = 3;
    auto panel = makePanel();
    // Asks the panel for the cell anew at each use, so a later call shows what the settings hold
    // by then.
    const auto rows = [&](int r) { return panel->cell({0, r}).texts; };
    // With no time stored the date falls on second zero of 1970, which the GMT+01:00 zone shows as
    // one in the morning. That lies far more than three hours back, so both rules allow.
    EXPECT_EQ(rows(4), (std::vector<std::u16string>{u"Última sincronización", u"01/01/1970 01:00:00"}));
    EXPECT_TRUE(XoStatusControlView::puedeSincronizarCadaTresHoras());
    EXPECT_TRUE(XoStatusControlView::puedePreguntarCadaTresHoras());
    EXPECT_EQ(rows(2), (std::vector<std::u16string>{u"Operaciones pendientes", u"3"}));
    EXPECT_EQ(rows(3)[1], AppContext::current().variant.companyMode);
    EXPECT_EQ(rows(5)[0], u"Versión");
    EXPECT_EQ(panel->cell({0, 6}).height, 50);
    EXPECT_EQ(panel->cell({0, 0}).height, 40);
    // No reload follows: the row takes the stored time whenever its cell is asked for.
    defaults().setDouble(at(2015, 6, 19, 18, 30).timeIntervalSince1970(), constants::kLastAllSync);
    EXPECT_EQ(rows(4)[1], u"19/06/2015 18:30:00");
}

TEST_F(SupportScreensTest, EveryReloadReportsTheConnectionStateToTheFrontPage) {
    struct Case {
        ui::NetworkKind kind;
        int status;
        std::u16string network, text;
        std::vector<std::string> reported;
    };
    // Without a network both rows say so and "SC" is reported, although the status is still 103.
    // With a network the text follows the status, and only 103, 105 and 14861 are reported to the
    // front page; the passing states and the error report nothing.
    const Case cases[] = {
        {ui::NetworkKind::none, 103, u"Sin conexión", u"Sin conexión", {"status SC"}},
        {ui::NetworkKind::wifi, 101, u"Conexión Wifi", u"Se ha producido un error en la conexión", {}},
        {ui::NetworkKind::wifi, 102, u"Conexión Wifi", u"Conectando ...", {}},
        {ui::NetworkKind::wifi, 103, u"Conexión Wifi", u"Conectado", {"status S"}},
        {ui::NetworkKind::mobile, 104, u"Conexión 3G", u"Desconectando ...", {}},
        {ui::NetworkKind::wifi, 105, u"Conexión Wifi", u"Desconectado", {"status N"}},
        {ui::NetworkKind::wifi, 106, u"Conexión Wifi", u"Esperando notificación", {}},
        {ui::NetworkKind::wifi, 14861, u"Conexión Wifi", u"Esperando conexión", {"status W"}},
    };
    auto panel = makePanel();
    for (const auto& c : cases) {
        network_.kind_ = c.kind;
        backend_.status = c.status;
        // Creating the panel and the earlier cases may have left reports, and the comparison below
        // is with the exact list of this reload.
        front_.calls.clear();
        panel->reloadData();
        EXPECT_EQ(panel->cell({0, 0}).texts[1], c.network) << c.status;
        EXPECT_EQ(panel->cell({0, 1}).texts[1], c.text) << c.status;
        EXPECT_EQ(front_.calls, c.reported) << c.status;
    }
}

TEST_F(SupportScreensTest, OnlyOneCountRunsAndALateRequestCountsAgainAfterIt) {
    // Closed before the panel exists, so that its first count is held and the "Obteniendo" text
    // can be seen.
    backend_.countGate.close();
    backend_.pendingCount = 7;
    auto panel = XoStatusControlView::create(&front_);
    panel->setTable();
    ASSERT_TRUE(waitFor([&] { return log_.count("count") == 1; }));
    EXPECT_EQ(panel->cell({0, 2}).texts[1], u"Obteniendo operaciones pendientes");
    // A tap and a reload during a count are dropped. The log still shows one count after the gate
    // opens, so they are not made up for later either, unlike the direct request further down.
    panel->tapRow({0, 2});
    panel->reloadData();
    pump(0.05);
    EXPECT_EQ(log_.count("count"), 1);
    backend_.countGate.open();
    ASSERT_TRUE(waitFor([&] { return !panel->contando(); }));
    EXPECT_EQ(panel->cell({0, 2}).texts[1], u"7");
    EXPECT_EQ(log_.count("count"), 1);

    // The front page's count at the end of a synchronisation, while the panel's own one runs: it is not run
    // beside it, the running one counts once more.
    backend_.countGate.close();
    panel->tapRow({0, 2});
    ASSERT_TRUE(waitFor([&] { return log_.count("count") == 2; }));
    // The held count reads its number after the gate, so it would return 2 as well. The row's text
    // therefore proves no repeat; the third "count" in the log does.
    backend_.pendingCount = 2;
    // The gate is still closed when this thread is joined, so the request must return without
    // waiting for the count in progress.
    std::thread frontPage([&] { panel->getPendingObjects(); });
    frontPage.join();
    EXPECT_EQ(log_.count("count"), 2);
    backend_.countGate.open();
    ASSERT_TRUE(waitFor([&] { return !panel->contando(); }));
    EXPECT_EQ(log_.count("count"), 3);
    EXPECT_EQ(panel->cell({0, 2}).texts[1], u"2");
}

TEST_F(SupportScreensTest, ThePanelsAndTheSupportScreensCountsNeverOverlap) {
    backend_.countGate.close();
    auto panel = XoStatusControlView::create(&front_);
    ASSERT_TRUE(waitFor([&] { return log_.count("count") == 1; }));
    auto support = std::make_shared<XoSoporte>();
    navigator_.present(support, ui::Presentation::formSheet(XoSoporte::kSheetSize));
    // Time for the screen's count to start, if it were going to run beside the panel's.
    pump(0.1);
    EXPECT_EQ(log_.count("count"), 1);  // the support screen's count waits for the panel's
    // Set while the panel's count is held, so both counts return 6. Two entries in the log at the
    // end mean one for each screen and no repeat.
    backend_.pendingCount = 6;
    backend_.countGate.open();
    ASSERT_TRUE(waitFor([&] { return support->operacionesPendientes() == 6 && !panel->contando(); }));
    EXPECT_EQ(log_.count("count"), 2);
}

TEST_F(SupportScreensTest, TheSynchronisationButtonFollowsTheNotificationsAndTheFrontPage) {
    auto panel = makePanel();
    panel->setTable();
    // Title, enabled state and opacity are compared together, so a change that updates only one of
    // them is noticed.
    const auto button = [&] {
        return std::make_tuple(platform::u8(panel->botonSincronizacion().title()), panel->botonSincronizacionEnabled(),
                               panel->botonSincronizacionAlpha());
    };
    using B = std::tuple<std::string, bool, double>;
    EXPECT_EQ(button(), (B{"Sincronizar", true, 1.0}));
    auto& center = AppContext::current().notificationCenter();
    const auto observers = center.observerCount();
    panel->reloadData();
    panel->reloadData();
    EXPECT_EQ(center.observerCount(), observers);  // rebuilding row 6 keeps one observation per name

    center.post(u"kINICIO_SINCRONIZACION");
    EXPECT_EQ(button(), (B{"Sincronización en curso", false, 0.5}));
    panel->notificacionConectado();  // only a button titled "Sincronizar" is enabled by the connection
    EXPECT_EQ(button(), (B{"Sincronización en curso", false, 0.5}));
    center.post(u"kFIN_SINCRONIZACION");
    EXPECT_EQ(button(), (B{"Sincronizar", true, 1.0}));
    // The lost connection disables the button, and the end of a synchronisation enables it again,
    // even one that ended with an error.
    panel->notificacionNoConectado();
    EXPECT_FALSE(panel->botonSincronizacionEnabled());
    panel->sincronizacionCompletada(true);
    EXPECT_EQ(button(), (B{"Sincronizar", true, 1.0}));

    front_.sincronizando = true;
    panel->reloadData();
    EXPECT_EQ(button(), (B{"Sincronización en curso", false, 0.5}));
    front_.sincronizando = false;
    // Without a connection the button keeps its title and full opacity and is only disabled. The
    // half opacity belongs to a synchronisation in progress.
    front_.conectado = false;
    panel->reloadData();
    EXPECT_EQ(button(), (B{"Sincronizar", false, 1.0}));

    const auto buttons = panel->rowButtons({0, 6});
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].title, u"Soporte");
    EXPECT_EQ(buttons[0].frame, (ui::Rect{110, 10, 230, 30}));
    EXPECT_EQ(buttons[1].frame, (ui::Rect{370, 10, 230, 30}));
    EXPECT_TRUE(panel->rowButtons({0, 5}).empty());
    front_.calls.clear();
    panel->pressRowButton(buttons[1].id);  // disabled: nothing
    panel->pressRowButton(buttons[0].id);
    front_.conectado = true;
    // The button takes up the connection only when the row is rebuilt. That reload also reports
    // the connection state, so the list is cleared once more before the press.
    panel->reloadData();
    front_.calls.clear();
    panel->pressRowButton(buttons[1].id);
    EXPECT_EQ(front_.calls, (std::vector<std::string>{"realizarSincronizacion"}));

    // A completed synchronisation counts again while the panel is shown.
    ASSERT_TRUE(waitFor([&] { return !panel->contando(); }));  // the count of the completion above
    // Counts are compared with this starting number, since the steps above have already caused
    // several.
    const int counts = log_.count("count");
    panel->sincronizacionCompletada(false);
    ASSERT_TRUE(waitFor([&] { return log_.count("count") == counts + 1 && !panel->contando(); }));
    // With the front page no longer shown, a completed synchronisation asks for no count. The pump
    // gives an unwanted one time to appear.
    front_.mostrando = false;
    panel->sincronizacionCompletada(false);
    pump(0.05);
    EXPECT_EQ(log_.count("count"), counts + 1);
}

// Manual synchronisation ------------------------------------------------------------------------------------------

class ManualSyncTest : public SupportScreensTest {
  protected:
    void SetUp() override {
        SupportScreensTest::SetUp();
        // The base fixture leaves the controller null. The manual run needs one for the queued
        // groups, and TearDown releases it after the runs have ended.
        backend_.controller = std::make_shared<XoSyncController>();
    }
    // Builds, watches and shows a sheet without starting its run. `statuses_` and `notifications_`
    // go on growing over all the sheets of one test, while the observation belongs to the latest
    // sheet only.
    std::shared_ptr<XoSincronizacion> present() {
        auto s = std::make_shared<XoSincronizacion>();
        s->setDelegado(&front_);
        // Pauses this short keep the tests quick and still leave the sheet open for a moment after
        // a success, long enough to be checked.
        s->setPauses({0.0, 0.05});
        // The raw pointer keeps the observer from owning the sheet. A text is stored only when it
        // differs from the last one, so the list holds the changes of status and not each
        // notification.
        observation_ = s->observeChanges([this, raw = s.get()] {
            ++notifications_;
            if (statuses_.empty() || statuses_.back() != raw->statusText())
                statuses_.push_back(raw->statusText());
        });
        navigator_.present(s, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
        return s;
    }
    // A run to its end, its thread's too: the next sheet's run starts only once no run is in progress.
    void run(const std::shared_ptr<XoSincronizacion>& s) {
        s->realizarSincronizacion();
        // The sheet's own flag is not enough, because its thread may still be finishing. A timeout
        // ends only this helper, as a fatal assertion does, and the calling test goes on.
        ASSERT_TRUE(waitFor([&] { return !s->running() && XoSincronizacion::runsInProgress() == 0; }));
    }
    bool shown(const std::shared_ptr<XoSincronizacion>& s) {
        for (const auto& m : navigator_.modals())
            if (m == s)
                return true;
        return false;
    }
    // Finds a text that was seen at any change, even if another has replaced it since.
    bool sawStatus(const std::u16string& text) {
        return std::find(statuses_.begin(), statuses_.end(), text) != statuses_.end();
    }
    std::vector<std::u16string> statuses_;
    int notifications_ = 0;
    ui::ChangeObservation observation_;
};

TEST_F(ManualSyncTest, PendingOperationsAreSentOnlyWhenConnectedThenCmktAndKolvaSynchronise) {
    struct Case {
        int status;
        ui::NetworkKind network;
        bool pending;
        std::vector<std::string> calls;
        bool queueSynchronised;  // the queued groups went up instead of the pending rows
        bool queueKept;
    };
    // When disconnected or without a network nothing is asked or sent and the queued group stays.
    // When connected, pending rows are submitted and the queue is emptied without a
    // synchronisation of its own; with no pending rows the queued group is synchronised through
    // the KOLVA link. CMKT and KOLVA follow in each case.
    const Case cases[] = {
        {105, ui::NetworkKind::wifi, true, {"sync cmkt", "sync kolva"}, false, true},
        {103, ui::NetworkKind::none, true, {"sync cmkt", "sync kolva"}, false, true},
        {103, ui::NetworkKind::wifi, true, {"hasPending", "submit", "sync cmkt", "sync kolva"}, false, false},
        {103, ui::NetworkKind::mobile, false, {"hasPending", "sync cmkt", "sync kolva"}, true, false},
    };
    for (const auto& c : cases) {
        // Earlier on the same day, so the daily resets do not take part in these cases.
        defaults().setDouble(at(2015, 6, 20, 8, 0).timeIntervalSince1970(), constants::kLastAllSync);
        backend_.controller->guardarGrupoSincronizacion(u"SyncGrpTaskData");
        backend_.status = c.status;
        network_.kind_ = c.network;
        backend_.hasPending = c.pending;
        log_.clear();
        auto s = present();
        run(s);
        EXPECT_EQ(backendCalls(), c.calls) << c.status << " " << c.pending;
        EXPECT_EQ(log_.with("kolva.synchronize").size(), c.queueSynchronised ? 1u : 0u) << c.status;
        EXPECT_EQ(!backend_.controller->obtenerGruposSincronizacionKOLVA().empty(), c.queueKept) << c.status;
        EXPECT_EQ(log_.count("kolva.async off"), 1);
        EXPECT_EQ(log_.count("cmkt.async off"), 1);
        EXPECT_FALSE(defaults().boolForKey(XoSyncController::kEstaSincronizando));
        // The first two cases leave their group in the queue. It is removed so that each case
        // starts with exactly the one it adds.
        XoSyncController::reiniciarGruposPendientes();
    }
}

TEST_F(ManualSyncTest, AFailedSendIsShownAndThePackagesStillSynchronise) {
    backend_.hasPending = true;
    // The error is raised inside the submit call, after it was logged, and must not end the run:
    // both packages still follow and the outcome is a success.
    log_.failOn("submit");
    auto s = present();
    run(s);
    EXPECT_TRUE(sawStatus(u"No se han podido enviar las operaciones pendientes ..."));
    EXPECT_EQ(backendCalls(), (std::vector<std::string>{"hasPending", "submit", "sync cmkt", "sync kolva"}));
    EXPECT_EQ(s->statusText(), u"Sincronización Completada");
}

TEST_F(ManualSyncTest, TheDailyResetsAreRecordedOnlyWhenTheLastFullSynchronisationWasNotToday) {
    struct Case {
        platform::Date last;
        bool resets;
    };
    // The calendar day decides, not the time elapsed: at 10:00, a synchronisation at 00:05 is 9 h
    // 55 min old and needs no reset, while one at 23:55 the evening before is only ten minutes
    // older and does.
    const Case cases[] = {{at(2015, 6, 20, 0, 5), false}, {at(2015, 6, 19, 23, 55), true}};
    for (const auto& c : cases) {
        defaults().setDouble(c.last.timeIntervalSince1970(), constants::kLastAllSync);
        log_.clear();
        auto s = present();
        run(s);
        EXPECT_EQ(log_.count("cmkt.resets JGARCIA"), c.resets ? 1 : 0);
        EXPECT_EQ(log_.count("kolva.resets JGARCIA"), c.resets ? 1 : 0);
        if (c.resets) {
            // Each package's reset comes just before its own synchronisation, so KOLVA's is
            // recorded only after CMKT has finished. The counts above have shown that the resets
            // exist, which these comparisons rely on.
            EXPECT_LT(indexOf("cmkt.resets JGARCIA"), indexOf("sync cmkt"));
            EXPECT_LT(indexOf("sync cmkt"), indexOf("kolva.resets JGARCIA"));
            EXPECT_LT(indexOf("kolva.resets JGARCIA"), indexOf("sync kolva"));
        }
    }
}

TEST_F(ManualSyncTest, ACmktFailureSkipsKolvaReportsFailureAndKeepsTheLastFullSynchronisation) {
    // A time on the day before, so a value overwritten by the failed run would show up, and the
    // daily resets are due in both parts of this test.
    const double before = at(2015, 6, 19, 9, 0).timeIntervalSince1970();
    defaults().setDouble(before, constants::kLastAllSync);
    log_.failOn("sync cmkt");
    auto s = present();
    run(s);
    EXPECT_EQ(log_.count("sync kolva"), 0);
    // The full list also shows what is absent: a failed run does not ask the front page to refresh
    // its elements.
    EXPECT_EQ(front_.calls,
              (std::vector<std::string>{"actualizarEstadoBotonSincronizacion", "sincronizacionCompletada YES"}));
    EXPECT_EQ(defaults().doubleForKey(constants::kLastAllSync), before);
    EXPECT_EQ(s->statusText(), u"Se ha producido un error al sincronizar");
    EXPECT_EQ(s->buttonAlpha(), 0.0);
    EXPECT_FALSE(s->spinning());
    // Longer than both pauses given to the sheet, so a close like the one after a success would
    // have happened by now.
    pump(0.15);
    EXPECT_TRUE(shown(s));  // a failed run stays open
    // A reset that cannot be recorded fails the run the same way.
    log_.clear();
    front_.calls.clear();
    // KOLVA's reset lies between the two synchronisations, which is why CMKT is expected once in
    // the log and KOLVA not at all.
    log_.failOn("kolva.resets JGARCIA");
    auto again = present();
    run(again);
    EXPECT_EQ(log_.count("sync cmkt"), 1);
    EXPECT_EQ(log_.count("sync kolva"), 0);
    EXPECT_TRUE(front_.has("sincronizacionCompletada YES"));
    EXPECT_EQ(defaults().doubleForKey(constants::kLastAllSync), before);
}

TEST_F(ManualSyncTest, ASuccessStoresTheTimeTellsTheOwnerAndClosesAfterThePause) {
    auto s = present();
    run(s);
    // The manual clock does not move during the run, so the stored time can be compared exactly.
    EXPECT_EQ(defaults().doubleForKey(constants::kLastAllSync), clock_.now().timeIntervalSince1970());
    EXPECT_EQ(front_.calls, (std::vector<std::string>{"sincronizacionCompletada NO", "actualizarElementosPortada"}));
    EXPECT_EQ(s->statusText(), u"Sincronización Completada");
    // The run has ended but the pause has not, so the sheet is still there; the wait below then
    // sees it close by itself.
    EXPECT_TRUE(shown(s));
    ASSERT_TRUE(waitFor([&] { return !shown(s); }));
    EXPECT_FALSE(s->refreshing());
}

// "Cerrar" closes the sheet while its run is on; the run goes on behind it (a second sheet's "Sincronizar" starts
// none beside it) and says its failure in an alert. A failure to reach the server (the engine's communication code
// that the synchronisation's failure carries) is said as such, on the sheet or in that alert; any other failure as before.
TEST_F(ManualSyncTest, CerrarClosesTheSheetWhileTheRunGoesOnAndAServerNotReachedIsSaid) {
    // The sentence depends on the kind of failure, the place where it appears on whether the sheet
    // was closed. The loop checks both for each case.
    struct Case {
        const char* name;
        bool communication;  // else another failure
        bool closed;         // "Cerrar" tapped while the run is on
        std::u16string sentence;
    };
    const Case cases[] = {
        {"not reached, closed", true, true, manual_sync::kServidorNoResponde},
        {"not reached, open", true, false, manual_sync::kServidorNoResponde},
        {"another failure, closed", false, true, manual_sync::kErrorSincronizar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        alerts_.clear();
        // Holds the run inside its CMKT synchronisation, so the sheet can be closed or pressed
        // again while it is certainly in progress.
        backend_.syncGate.close();
        // Called on the run's thread once the gate opens; what it throws leaves the service as the
        // synchronisation's failure. The flag is captured by value, so the function does not
        // depend on the loop's variables.
        backend_.feed = [communication = c.communication](PackageId, objectlayer::ZYRSyncStatusListener&) {
            if (!communication)
                throw std::runtime_error("a scripted failure");
            objectlayer::ZYRSynchronizeException failure(3218, u"Sync failed: -1305");
            // The code is set on the exception as well as written in its text, so it can be
            // recognised without reading the message.
            failure.setEngineCode(-1305);
            throw failure;
        };
        auto s = present();
        s->realizarSincronizacion();
        // "sync cmkt" is logged before the gate, so this wait can end although the gate is closed.
        ASSERT_TRUE(waitFor([&] { return log_.count("sync cmkt") == 1; }));
        ASSERT_TRUE(waitFor([&] { return s->sincronizando(); }));
        if (c.closed) {
            s->cerrarVista();
            EXPECT_FALSE(shown(s));
            EXPECT_TRUE(s->running());
            // The second sheet only says that a synchronisation is in progress and starts none. It
            // is closed again so that it does not stay among the modals.
            auto again = present();
            again->realizarSincronizacion();
            EXPECT_EQ(again->statusText(), manual_sync::kEnCurso);
            EXPECT_FALSE(again->running());
            again->cerrarVista();
        } else {
            s->realizarSincronizacion();  // a second press while it runs starts nothing
        }
        backend_.syncGate.open();
        ASSERT_TRUE(waitFor([&] { return !s->running() && XoSincronizacion::runsInProgress() == 0; }));
        // Time for an alert queued by the run's end to be shown, or, with the sheet open, for an
        // unwanted one to appear.
        pump(0.05);
        // One entry in all shows that neither the second sheet nor the second press started
        // another synchronisation.
        EXPECT_EQ(log_.count("sync cmkt"), 1);
        EXPECT_EQ(s->statusText(), c.sentence);
        // Each failure is told in one place: in an alert if the sheet was closed, otherwise on the
        // sheet, which stays open until "Cerrar".
        if (c.closed) {
            ASSERT_EQ(alerts_.shown().size(), 1u);
            EXPECT_EQ(alerts_.shown()[0].spec.message, c.sentence);
        } else {
            EXPECT_TRUE(alerts_.shown().empty());
            EXPECT_TRUE(shown(s));
            s->cerrarVista();
        }
        EXPECT_FALSE(shown(s));
        backend_.feed = nullptr;
    }
}

// A synchronisation that a screen runs on its own thread counts among the runs that the program's end waits for,
// from before its thread starts until its work ends.
TEST_F(ManualSyncTest, TheEndWaitsForAScreensOwnSynchronisationThread) {
    // The test works with the difference from this number and does not assume that it is zero.
    const int before = XoSincronizacion::runsInProgress();
    // Counted from its construction, before any thread exists, so the program's end cannot slip in
    // between the decision to synchronise and the start of the thread.
    auto run = std::make_shared<XoSincronizacion::BackgroundRun>();
    EXPECT_EQ(XoSincronizacion::runsInProgress(), before + 1);
    // With a run in progress the wait gives up after its time and says so with false.
    EXPECT_FALSE(XoSincronizacion::waitForRuns(0.05));
    std::atomic<bool> release{false};
    // The run is moved into the thread, which becomes its only owner; a copy kept by the test
    // would hold the count up after the work ended. The reset needs the lambda to be mutable.
    std::thread worker([run = std::move(run), &release]() mutable {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.reset();
    });
    release = true;
    EXPECT_TRUE(XoSincronizacion::waitForRuns(600));
    EXPECT_EQ(XoSincronizacion::runsInProgress(), before);
    worker.join();
}

TEST_F(ManualSyncTest, TheSignalStrengthIsZeroWhenDisconnectedOrWithoutNetwork) {
    struct Case {
        int status;
        ui::NetworkKind kind;
        int strength;
    };
    // The strength of 73 passes through unless the status is 105 or there is no network. A
    // connection still being made, 102, already shows it.
    const Case cases[] = {{105, ui::NetworkKind::mobile, 0},
                          {103, ui::NetworkKind::none, 0},
                          {103, ui::NetworkKind::mobile, 73},
                          {102, ui::NetworkKind::wifi, 73}};
    for (const auto& c : cases) {
        backend_.status = c.status;
        network_.kind_ = c.kind;
        EXPECT_EQ(XoSincronizacion::obtenerFuerza(), c.strength) << c.status;
    }
    backend_.status = 105;
    auto s = present();
    EXPECT_EQ(s->cell({0, 1}).texts, (std::vector<std::u16string>{u"Fuerza de señal", u"0 %"}));
    EXPECT_TRUE(s->refreshing());
    // The label does not have to wait for its own refresh: a direct call reads the status again
    // and goes from 0 % to 73 %.
    backend_.status = 103;
    s->actualizarLabelSenyal();
    EXPECT_EQ(s->labelSenyal(), u"73 %");
}

TEST_F(ManualSyncTest, TheListenerShowsTheEntityAndTheBytesOfBothPackages) {
    // Figures are running totals within a package and are added across the two. Sent: CMKT ends at
    // 250, not 100 + 250, and KOLVA at 40, which makes 290. Received: 300 + 60 = 360.
    backend_.feed = [](PackageId id, objectlayer::ZYRSyncStatusListener& l) {
        if (id == PackageId::cmkt) {
            l.onGetSyncStatusChange(syncStep(5, u"ACTION", 0, 100));
            // This entity must not reach the user: the sheet shows "Sincronizando ..." in place of
            // its name.
            l.onGetSyncStatusChange(syncStep(9, u"ChangeLogImpl", 300, 250));
        } else {
            l.onGetSyncStatusChange(syncStep(5, u"PDV_HEAD", 0, 40));
            // The last report carries no entity, which the listener has to accept while still
            // taking its figures.
            l.onGetSyncStatusChange(syncStep(13, std::nullopt, 60, 40));
        }
    };
    auto s = present();
    EXPECT_EQ(s->statusText(), u"Última Sincronización 01/01/1970 01:00:00");
    run(s);
    pump(0.02);
    EXPECT_TRUE(sawStatus(u"ACTION"));
    EXPECT_TRUE(sawStatus(u"Sincronizando ..."));
    EXPECT_FALSE(sawStatus(u"ChangeLogImpl"));
    EXPECT_TRUE(sawStatus(u"PDV_HEAD"));
    EXPECT_EQ(s->enviados(), 290);
    EXPECT_EQ(s->recibidos(), 360);
    EXPECT_EQ(s->cell({1, 0}).texts, (std::vector<std::u16string>{u"Bytes Enviados", u"290 B"}));
    EXPECT_EQ(s->cell({1, 1}).texts, (std::vector<std::u16string>{u"Bytes Recibidos", u"360 B"}));

    struct Name {
        int32_t state;
        const char16_t* name;
    };
    // Values outside the known states, negative ones included, give "DEFAULT" instead of failing.
    const Name names[] = {{0, u"SYNC_STATE_NONE"},  {7, u"SYNC_STATE_RECEIVING_UPLOAD_ACK"},
                          {13, u"SYNC_STATE_DONE"}, {14, u"DEFAULT"},
                          {999, u"DEFAULT"},        {-1, u"DEFAULT"}};
    for (const auto& n : names)
        EXPECT_EQ(XoSincListener::stateName(n.state), n.name) << n.state;
}

// The engine reports a synchronisation's progress while it holds its database lock. The report must not wait for
// the main thread there: the main thread's next database call (and the window's close, which closes the
// connections) would wait for that lock while the report waits for the main thread.
TEST_F(ManualSyncTest, AProgressReportLeavesTheEngineLockWithoutWaitingForTheMainThread) {
    // A timed mutex lets the check below fail with a message after twenty seconds where a plain
    // lock would hang for good.
    std::timed_mutex engineLock;
    std::atomic<bool> locked{false};
    std::atomic<bool> report{false};
    backend_.feed = [&](PackageId id, objectlayer::ZYRSyncStatusListener& l) {
        if (id != PackageId::cmkt)
            return;
        std::lock_guard<std::timed_mutex> held(engineLock);
        locked = true;
        // Keeps the lock held until the main thread is about to ask for it, so the reports are
        // sent while the main queue stands still.
        while (!report.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        l.onGetSyncStatusChange(syncStep(5, u"ACTION", 0, 100));
        l.onGetSyncStatusChange(syncStep(9, u"ChangeLogImpl", 300, 250));
    };
    auto s = present();
    s->realizarSincronizacion();
    ASSERT_TRUE(waitFor([&] { return locked.load(); }));
    report = true;
    // The main thread's database call, without running the main queue: it gets the lock once the reports are in.
    const bool got = engineLock.try_lock_for(std::chrono::seconds(20));
    // Released at once: the run is still going, and only the question whether the lock could be
    // had matters.
    if (got)
        engineLock.unlock();
    EXPECT_TRUE(got) << "the progress report held the engine lock waiting for the main thread";
    // The reports were only left for the main thread. From here the queue runs again, and the
    // texts and bytes must still arrive.
    ASSERT_TRUE(waitFor([&] { return !s->running(); }, 30.0));
    EXPECT_TRUE(sawStatus(u"ACTION"));
    EXPECT_TRUE(sawStatus(u"Sincronizando ..."));
    EXPECT_EQ(s->recibidos(), 300);
}

// A synchronisation reports its progress thousands of times while the main thread is busy: the sheet takes in every
// report, and is told of each new status text but not once a report.
TEST_F(ManualSyncTest, ABurstOfProgressReportsIsTakenInWholeWithoutARedrawForEachReport) {
    constexpr int kReports = 1000;
    std::atomic<bool> started{false};
    std::atomic<bool> go{false};
    std::atomic<bool> sent{false};
    backend_.feed = [&](PackageId id, objectlayer::ZYRSyncStatusListener& l) {
        // Only the CMKT part sends the burst, so the total below is that of one package.
        if (id != PackageId::cmkt)
            return;
        started = true;
        while (!go.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The received bytes are a running total, so the last report, 10 × 1000 = 10000, is the
        // expected figure and not the sum of the reports. The entity changes once, after report
        // 500.
        for (int i = 1; i <= kReports; ++i)
            l.onGetSyncStatusChange(syncStep(5, i <= kReports / 2 ? u"ACTION" : u"PDV_HEAD", 10 * i, 0));
        sent = true;
    };
    auto s = present();
    s->realizarSincronizacion();
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    // From here the main thread does not run its queue until the reports are in.
    go = true;
    // Sleeps without pumping, so the whole burst comes in while the main thread is busy. If a
    // report waited for the main thread, this loop would not end.
    while (!sent.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitFor([&] { return !s->running(); }));
    EXPECT_EQ(s->recibidos(), 10 * kReports);
    // "ACTION" had already been replaced by "PDV_HEAD" before the main queue ran again, and must
    // still have been shown.
    EXPECT_TRUE(sawStatus(u"ACTION"));
    EXPECT_TRUE(sawStatus(u"PDV_HEAD"));
    // A wide margin: the sheet also notifies for other changes of a run, but one notification per
    // report would give at least 1000.
    EXPECT_LT(notifications_, 100) << "the sheet was told of each report";
}

TEST_F(ManualSyncTest, AReplayResultMovesTheProgressBar) {
    auto s = present();
    EXPECT_EQ(s->progressAlpha(), 0.0);
    AppContext::current().notificationCenter().post(u"UPDATE_PROGRESS_BAR");
    // The bar moves through the main queue's work, so the test lets it run before reading the
    // value.
    pump(0.02);
    EXPECT_DOUBLE_EQ(s->progress(), 0.45);
}

// Support screen --------------------------------------------------------------------------------------------------

class SupportScreenTest : public SupportScreensTest {
  protected:
    // The default is the application's own switch value. Tests of the operations page pass "YES",
    // since that row is missing otherwise.
    std::shared_ptr<XoSoporte> present(std::u16string procedureSwitch = XoSoporte::kProcedimientoOperaciones) {
        auto s = std::make_shared<XoSoporte>();
        s->setDelegado(&front_);
        s->setProcedureSwitch(std::move(procedureSwitch));
        navigator_.present(s, ui::Presentation::formSheet(XoSoporte::kSheetSize));
        return s;
    }
    bool shown(const std::shared_ptr<XoSoporte>& s) {
        for (const auto& m : navigator_.modals())
            if (m == s)
                return true;
        return false;
    }
};

TEST_F(SupportScreenTest, TheRestartPageShowsCalculandoUntilTheCountArrives) {
    // Held so that both pages can be read before the count arrives. Each page has its own waiting
    // text.
    backend_.countGate.close();
    backend_.pendingCount = 4;
    auto s = present(u"YES");
    s->tapRow({0, 0});
    EXPECT_EQ(s->vista(), XoSoporte::Vista::reinicio);
    EXPECT_EQ(s->title(), u"Soporte - Reinicio Aplicación");
    EXPECT_EQ(s->cell({0, 1}).texts, (std::vector<std::u16string>{u"Operaciones pendientes:", u"Calculando ..."}));
    s->accionAtras();
    s->tapRow({0, 1});
    EXPECT_EQ(s->title(), u"Soporte - Las operaciones pendientes no disminuyen");
    EXPECT_EQ(s->cell({0, 1}).texts[1], u" Calculando operaciones pendientes");
    EXPECT_EQ(s->cell({0, 0}).texts[1], u" Calculando operaciones extraídas");
    backend_.countGate.open();
    ASSERT_TRUE(waitFor([&] { return s->operacionesPendientes() == 4; }));
    EXPECT_EQ(s->cell({0, 1}).texts[1], u"4");
    // The restart page had shown "Calculando ..." before. On entering it again it must show the
    // number already counted.
    s->accionAtras();
    s->tapRow({0, 0});
    EXPECT_EQ(s->cell({0, 1}).texts[1], u"4");
}

TEST_F(SupportScreenTest, TheProcedureSwitchDecidesTheMenu) {
    struct Case {
        std::u16string value;
        std::vector<std::u16string> rows;
    };
    const Case cases[] = {
        {u"NO", {u" Reinicio Aplicación"}},
        {u"YES", {u" Reinicio Aplicación", u" El número de operaciones pendientes nunca disminuye"}},
    };
    // Fixes the shipped value too, so switching the second procedure on by default is noticed
    // here.
    EXPECT_EQ(std::u16string(XoSoporte::kProcedimientoOperaciones), u"NO");
    for (const auto& c : cases) {
        auto s = present(c.value);
        EXPECT_EQ(s->title(), u"Soporte");
        std::vector<std::u16string> rows;
        for (int r = 0; r < s->numberOfRows(0); ++r)
            rows.push_back(s->cell({0, r}).texts[0]);
        EXPECT_EQ(rows, c.rows) << platform::u8(c.value);
        EXPECT_EQ(s->cell({0, 0}).height, 70);
        // With "NO" there is no second row, and a tap on its position must leave the menu in
        // place.
        s->tapRow({0, 1});
        EXPECT_EQ(s->vista() == XoSoporte::Vista::operaciones, c.value == u"YES");
        EXPECT_EQ(s->labelCIS(), std::u16string(u"Recordamos que ... \n ... Si tienes dudas sobre el uso \n de esta "
                                                u"pantalla, contacta con el CIS \n en el habitual ") +
                                     support_screen::kTelefonoSoporte + u".");
    }
}

TEST_F(SupportScreenTest, CancelarKeepsEverythingAceptarRestartsAndCloses) {
    auto s = present();
    s->tapRow({0, 0});
    ASSERT_EQ(s->rowButtons({0, 2}).size(), 1u);
    EXPECT_EQ(s->rowButtons({0, 2})[0].title, u"Reinicio");
    s->tapRow({0, 2});  // the button's row does what the button does
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Importante");
    EXPECT_EQ(alerts_.pending()->message,
              u"Este proceso reiniciara los datos de la aplicación, si tiene operaciones pendientes se perderán. "
              u"\n¿Estás seguro de que quiere realizar esta operación?\n Al finalizar el proceso se cerrará la "
              u"aplicación");
    EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"Cancelar", u"Aceptar"}));
    // The index is the button's position, 0 for "Cancelar". Nothing is asked of the front page and
    // the sheet stays on the restart page.
    ASSERT_TRUE(alerts_.answer(0));
    EXPECT_FALSE(front_.has("reiniciarAplicacion"));
    EXPECT_TRUE(shown(s));
    EXPECT_EQ(s->vista(), XoSoporte::Vista::reinicio);

    s->pressRowButton(s->rowButtons({0, 2})[0].id);
    // "Aceptar" hands the restart to the front page and closes the sheet; the data reset itself is
    // not run here.
    ASSERT_TRUE(alerts_.answer(1));
    EXPECT_EQ(front_.calls, (std::vector<std::string>{"reiniciarAplicacion"}));
    EXPECT_FALSE(shown(s));
}

TEST_F(SupportScreenTest, RecoveringOperationsNeedsTheConnection) {
    backend_.status = 105;
    auto s = present(u"YES");
    s->tapRow({0, 1});
    ASSERT_EQ(s->rowButtons({3, 1}).size(), 1u);
    s->tapRow({3, 1});
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message, u"No tiene conexión con el servidor");
    EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"Aceptar"}));
    EXPECT_FALSE(s->lanzandoOperaciones());
    // Answers the error so that no alert is pending; otherwise the last check of this test would
    // find this one.
    alerts_.answer(0);
    backend_.status = 103;
    s->tapRow({3, 1});
    EXPECT_TRUE(s->lanzandoOperaciones());
    EXPECT_EQ(s->cell({3, 1}).texts[0], u"... Recuperando operaciones");
    // The button is gone while the recovery is on, so it cannot be started twice from the row.
    EXPECT_TRUE(s->rowButtons({3, 1}).empty());
    EXPECT_EQ(alerts_.pending(), nullptr);
}

// The restart with data reset -------------------------------------------------------------------------------------

class SupportRestartTest : public SupportScreensTest {
  protected:
    // The tree mixes files to delete with names that hold ".sqlite" at several levels: a database,
    // its "-wal" companion, one in a subfolder and a folder that merely has it in its name.
    void SetUp() override {
        SupportScreensTest::SetUp();
        docs_ = platform::ApplicationHome::documents();
        fs::create_directories(docs_ / "sub" / "deeper");
        fs::create_directories(docs_ / "db.sqlite.d");
        for (const char* f : {"KOLVA1_0.cvl", "notes.txt", "app.sqlite", "app.sqlite-wal", "sub/old.log",
                              "sub/deeper/x.bin", "sub/keep.sqlite", "db.sqlite.d/inside.txt"})
            writeFile(docs_ / f, "x");
        // Two settings that the restart has to clean. They are written to the file now, so finding
        // them gone there later proves that the cleaned state was saved.
        defaults().setDouble(12345, constants::kLastAllSync);
        defaults().setString(u"JGARCIA", u"old_syn_user");
        (void)defaults().synchronize();
    }
    std::vector<std::string> remaining() {
        std::vector<std::string> out;
        for (auto it = fs::recursive_directory_iterator(docs_); it != fs::recursive_directory_iterator(); ++it)
            out.push_back(fs::relative(it->path(), docs_).generic_string());
        // A directory iteration has no fixed order, so the paths are sorted before they are
        // compared with a list.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Runs the restart to its end; the order of "EXITAPP" and the exit is recorded in `events_`.
    void restart() {
        platform::ScopedObserver exitApp(platform::NotificationCenter::defaultCenter(),
                                         platform::NotificationCenter::defaultCenter().addObserver(
                                             std::u16string(u"EXITAPP"), nullptr,
                                             [this](const platform::Notification&) {
                                                 // The alerts already shown are copied at the moment
                                                 // of "EXITAPP". A "told" entry therefore proves that
                                                 // the message came before the notification.
                                                 for (const auto& shown : alerts_.shown())
                                                     events_.push_back("told: " + platform::u8(shown.spec.message));
                                                 events_.push_back("EXITAPP");
                                             }));
        platform::ScopedProcessExitHandler exit([this](int status) {
            events_.push_back("exit " + std::to_string(status));
            // The exception stands in for the end of the process and leaves reinicio() through the
            // EXPECT_THROW below. Both scoped handlers are removed when this helper returns.
            throw SupportExitCalled{status};
        });
        std::vector<double> sleeps;
        // The pause is passed in as a function, so the three seconds are recorded and not slept.
        EXPECT_THROW(XoSoporte::reinicio([&](double s) { sleeps.push_back(s); }), SupportExitCalled);
        EXPECT_EQ(sleeps, (std::vector<double>{3.0}));
    }
    fs::path docs_;
    std::vector<std::string> events_;
};

TEST_F(SupportRestartTest, KeepsSqliteFilesCleansTheSettingsAndEndsThroughTheExit) {
    backend_.status = 103;
    restart();
    // "sub/deeper" goes because nothing in it is kept, while "sub" stays for its database.
    // "inside.txt" survives although its own name has no ".sqlite": it lies in a folder whose name
    // does.
    EXPECT_EQ(remaining(), (std::vector<std::string>{"app.sqlite", "app.sqlite-wal", "db.sqlite.d",
                                                     "db.sqlite.d/inside.txt", "sub", "sub/keep.sqlite"}));
    // While connected, both packages are unsubscribed before the connection is stopped, which they
    // need for it.
    EXPECT_EQ(backendCalls(), (std::vector<std::string>{"unsubscribe kolva", "unsubscribe cmkt", "stopConnection 10"}));
    // Before the application closes, it says that it has ended and must be opened again.
    EXPECT_EQ(events_, (std::vector<std::string>{"told: Se han borrado los datos del dispositivo y KolvaEt se ha "
                                                 "cerrado. Vuelva a abrir KolvaEt para recuperar los datos del servidor.",
                                                 "EXITAPP", "exit 0"}));
    // The cleaned settings reached the file before the end.
    platform::UserDefaults reread(dir_ / "defaults.json", dir_ / "settings.json");
    EXPECT_EQ(reread.objectForKey(constants::kLastAllSync), nullptr);
    EXPECT_EQ(reread.objectForKey(u"old_syn_user"), nullptr);
}

TEST_F(SupportRestartTest, FailuresOfTheFirstStepsDoNotStopTheRestart) {
    struct Case {
        int status;
        std::string failing;
        std::vector<std::string> calls;
    };
    // Without a connection the unsubscriptions are left out. If the first one fails the second is
    // skipped, but the connection is still stopped; if stopping fails, the deletion and the
    // cleaning still follow.
    const Case cases[] = {
        {105, "", {"stopConnection 10"}},
        {103, "unsubscribe kolva", {"unsubscribe kolva", "stopConnection 10"}},
        {103, "stopConnection 10", {"unsubscribe kolva", "unsubscribe cmkt", "stopConnection 10"}},
    };
    for (const auto& c : cases) {
        // The previous case deleted this file and cleaned the setting, so both are put back. The
        // database has survived and needs no new copy.
        writeFile(docs_ / "notes.txt", "x");
        defaults().setDouble(12345, constants::kLastAllSync);
        log_.clear();
        events_.clear();
        alerts_.clear();
        backend_.status = c.status;
        if (!c.failing.empty())
            log_.failOn(c.failing, 1);
        restart();
        EXPECT_EQ(backendCalls(), c.calls) << c.failing;
        EXPECT_FALSE(fs::exists(docs_ / "notes.txt")) << c.failing;
        EXPECT_TRUE(fs::exists(docs_ / "app.sqlite")) << c.failing;
        EXPECT_EQ(defaults().objectForKey(constants::kLastAllSync), nullptr) << c.failing;
        // The message, "EXITAPP" and the exit come exactly once each, whichever step failed.
        ASSERT_EQ(events_.size(), 3u) << c.failing;
        EXPECT_EQ(events_[0].rfind("told: Se han borrado los datos del dispositivo", 0), 0u) << c.failing;
        EXPECT_EQ(events_[1], "EXITAPP") << c.failing;
    }
}

}  // namespace
}  // namespace app::testing
