// The synchronisation controller, the synchronisation helpers and the change observer over recording package
// links: the daily rule, the activity lists, the debounced group queue, the subscription, the change groups and
// the synchronisation users.
#include <gtest/gtest.h>

#include <thread>

#include "FakeLinks.h"
#include "ShellFixture.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoChangeController.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "app/shell/XoSyncParameter.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app::testing {
namespace {

// Both recording links write into the one log_, so a test can check the order of calls across the
// two packages as well as within one. log_ is declared before the links that hold it, and links_
// comes last, so it is destroyed before the fakes it points to.
class SyncControlTest : public ShellTest {
  protected:
    // The base set-up runs first, so the clock and zone assigned here are the ones the tests see.
    // The context keeps a pointer to clock_, which is why a later setNow on the member takes
    // effect without assigning it again.
    void SetUp() override {
        ShellTest::SetUp();
        platform::MainQueue::setMainThread();
        AppContext::current().clock = &clock_;
        AppContext::current().timeZone = zone_;
        links_ = std::make_unique<ScopedPackageLinks>(PackageLinks{&kolva_, &cmkt_});
    }
    // Runs in the reverse order of SetUp: the links are released while both fakes and the context
    // still exist.
    void TearDown() override {
        links_.reset();
        ShellTest::TearDown();
    }
    // Builds an instant from wall time in zone_: 10:00 on 20 June 2015 here is 08:00 UTC. The
    // result is dereferenced directly, so the arguments must name a real date.
    platform::Date at(int y, int mo, int d, int h, int mi) {
        return *platform::Calendar(zone_).date(y, mo, d, h, mi);
    }
    // Reads the stored group queue past the controller. nullopt means that the key is absent,
    // which is different from a stored empty list. The items must be StringBox objects, since the
    // cast result is used at once.
    std::optional<std::vector<std::u16string>> readList() {
        std::vector<std::u16string> out;
        const auto a = defaults().arrayForKey(constants::kGruposGuardados);
        if (!a)
            return std::nullopt;
        for (const auto& i : a->items())
            out.push_back(std::dynamic_pointer_cast<platform::StringBox>(i)->value());
        return out;
    }
    // The stamp is stored as seconds since 1970 in a double, the form the daily rule reads back.
    void lastAllSyncAt(platform::Date d) { defaults().setDouble(d.timeIntervalSince1970(), constants::kLastAllSync); }

    platform::TimeZone zone_ = *platform::TimeZone::named("GMT+02:00");
    platform::ManualClock clock_;
    CallLog log_;
    RecordingLink kolva_{PackageId::kolva, log_};
    RecordingLink cmkt_{PackageId::cmkt, log_};
    std::unique_ptr<ScopedPackageLinks> links_;
};

// With nothing stored, both the initial and the daily synchronisation are due. Completion clears
// both answers on the same controller and leaves its mark in the defaults.
TEST_F(SyncControlTest, TheDailyRuleOnAFreshDeviceAndAfterCompletion) {
    clock_.setNow(at(2015, 6, 20, 10, 0));
    XoSyncController c;
    EXPECT_TRUE(c.realizandoSincronizacionInicial());
    EXPECT_TRUE(c.sincronizacionDiaria());
    c.sincronizacionCompletada();
    EXPECT_FALSE(c.sincronizacionDiaria());
    EXPECT_FALSE(c.realizandoSincronizacionInicial());
    EXPECT_EQ(defaults().stringForKey(u"syncStatus"), u"finalizada");
}

// What counts is the date, not the hours elapsed: two minutes across midnight make it due, while
// 23 h 58 min within one day do not. The cases also tell the zone from UTC, where the first pair
// falls on one day (21:59 and 22:01 on the 19th) and the second pair on two.
TEST_F(SyncControlTest, TheFullSynchronisationIsDueByTheCalendarDayOfTheZone) {
    struct Case {
        platform::Date stored, now;
        bool due;
    };
    const Case cases[] = {
        {at(2015, 6, 19, 23, 59), at(2015, 6, 20, 0, 1), true},
        {at(2015, 6, 20, 0, 1), at(2015, 6, 20, 23, 59), false},
    };
    for (const auto& k : cases) {
        lastAllSyncAt(k.stored);
        clock_.setNow(k.now);
        EXPECT_EQ(XoSyncParameter::necesitaSincronizarCDM(), k.due);
    }
    // Without a stamp there is no day to compare, and the synchronisation counts as due.
    defaults().removeObjectForKey(constants::kLastAllSync);
    EXPECT_TRUE(XoSyncParameter::necesitaSincronizarCDM());
}

// Uniqueness holds within a list, not across the two: A1 may wait for creation and for closing at
// once. Entries come back in the order they were added, and removing A1 from one list leaves the
// other untouched.
TEST_F(SyncControlTest, TheActivityListsKeepOneEntryPerActivity) {
    XoSyncController c;
    c.anadirACTVT_CREATE_PENDING(u"A1");
    c.anadirACTVT_CREATE_PENDING(u"A1");
    c.anadirACTVT_CLOSED_PENDING(u"A1");  // in the other list too
    c.anadirACTVT_CREATE_PENDING(u"A2");
    EXPECT_EQ(c.obtenerACTVT_CREATE_PENDING(), (std::vector<std::u16string>{u"A1", u"A2"}));
    EXPECT_EQ(c.obtenerACTVT_CLOSED_PENDING(), (std::vector<std::u16string>{u"A1"}));
    c.borrarACTVT_CREATE_PENDING(u"A1");
    EXPECT_FALSE(c.estaPendienteCrear(u"A1"));
    EXPECT_TRUE(c.estaPendienteCerrar(u"A1"));
}

TEST_F(SyncControlTest, TheListsLoseNoEntryUnderConcurrentChanges) {
    XoSyncController c;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t * 100 + i gives the ranges 0-24, 100-124, 200-224 and 300-324, so no two ids collide
        // and the one-entry rule drops none. A count below 100 would therefore mean that one
        // thread's write replaced another's.
        threads.emplace_back([&c, t] {
            for (int i = 0; i < 25; ++i)
                c.anadirACTVT_CLOSED_PENDING(platform::u16(std::to_string(t * 100 + i)));
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(c.obtenerACTVT_CLOSED_PENDING().size(), 100u);
}

// One requested group pulls in its related ones, and the company mode decides how many: three
// names for ZOLT, a fourth for VOQ. Two requests for the same group still end in a single call
// with no name repeated.
TEST_F(SyncControlTest, TheGroupQueueSynchronisesOnceWithTheRelatedGroups) {
    struct Case {
        const char16_t* mode;
        std::string kolva;
    };
    const Case cases[] = {
        {u"ZOLT", "kolva.synchronize SyncGrpPdvLoadCtrl,SyncGrpPdvData,SyncGrpPdvDistrDW"},
        {u"VOQ", "kolva.synchronize SyncGrpPdvLoadCtrl,SyncGrpPdvData,SyncGrpPdvDistrDW,SyncGrpPdvVOQDW"},
    };
    for (const auto& k : cases) {
        AppContext::current().variant.companyMode = k.mode;
        // The cases share the fixture's log, so the calls of the previous mode must go first.
        log_.clear();
        XoSyncController c(platform::Interval(0.05));
        // The second request comes within the wait (the main loop does not run in between, so the first wait
        // cannot end however slow the machine) and restarts it.
        c.nuevaPeticion(std::u16string(constants::kSyncGrpPdvLoadCtrl));
        c.nuevaPeticion(std::u16string(constants::kSyncGrpPdvLoadCtrl));
        EXPECT_TRUE(c.queueTimerRunning());
        // Stops as soon as the timer ends. The limit of 600 rounds of 0.05, 30 in total, keeps a
        // timer that never ends from hanging the test.
        for (int i = 0; i < 600 && c.queueTimerRunning(); ++i)
            pump(0.05);
        // Four times the controller's wait, so that a wrongly scheduled second synchronisation
        // would have time to reach the log.
        pump(0.2);
        EXPECT_EQ(log_.calls(), (std::vector<std::string>{k.kolva})) << platform::u8(k.mode);
        EXPECT_FALSE(c.queueTimerRunning());
        // Once its groups are sent, the key itself is gone; no empty list stays behind.
        EXPECT_FALSE(defaults().arrayForKey(constants::kGruposGuardados));
    }
}

// Queueing a group also queues its related ones: the closed-activity control group brings
// SyncGrpActvtClosed, and the alert control group brings SyncGrpAlertActive. Names leave the queue
// per package, after that package's synchronisation succeeds.
TEST_F(SyncControlTest, QueuedGroupsOfEachPackageAndTheAlertGroupsThatStay) {
    XoSyncController c;
    c.guardarGrupoSincronizacion(constants::kSyncGrpLead);
    c.guardarGrupoSincronizacion(constants::kSyncGrpActiveAlertsLoadCtrl);
    c.guardarGrupoSincronizacion(constants::kSyncGrpClosedActvtLoadCtrl);
    // The count of 1 makes just the first such call fail, so the second round below can succeed
    // with the names that were kept.
    log_.failOn("cmkt.synchronize SyncGrpLead", 1);
    c.tieneSincronizacionesPendientes();
    // A failing CMKT synchronisation keeps its names; KOLVA still goes.
    EXPECT_EQ(log_.calls(), (std::vector<std::string>{"cmkt.synchronize SyncGrpLead",
                                                      "kolva.synchronize SyncGrpClosedActvtLoadCtrl,SyncGrpActvtClosed"}));
    EXPECT_EQ(*readList(),
              (std::vector<std::u16string>{u"SyncGrpLead", u"SyncGrpActiveAlertsLoadCtrl", u"SyncGrpAlertActive"}));
    log_.clear();
    c.tieneSincronizacionesPendientes();
    // KOLVA is not called again, because its two names left the queue in the first round.
    EXPECT_EQ(log_.calls(), (std::vector<std::string>{"cmkt.synchronize SyncGrpLead"}));
    // The alert groups belong to neither package's list: they stay queued.
    EXPECT_EQ(*readList(), (std::vector<std::u16string>{u"SyncGrpActiveAlertsLoadCtrl", u"SyncGrpAlertActive"}));
    log_.clear();
    // The queue is not empty here, yet nothing is sent: what remains is the two alert names.
    c.finTimerPeticiones();
    EXPECT_TRUE(log_.calls().empty());
}

// An empty name and a missing one are both ignored: neither starts the timer, and running the
// queue handlers with nothing stored makes no call.
TEST_F(SyncControlTest, AnEmptyQueueSynchronisesNothing) {
    XoSyncController c;
    c.finTimerPeticiones();
    c.tieneSincronizacionesPendientes();
    c.nuevaPeticion(std::u16string());
    c.nuevaPeticion(std::nullopt);
    EXPECT_FALSE(c.queueTimerRunning());
    EXPECT_TRUE(log_.calls().empty());
}

// The result tells of a failure, not of success: true when the CMKT subscription failed, false on
// the next call, where nothing fails. The CMKT failure does not stop the KOLVA call that follows
// it.
TEST_F(SyncControlTest, AFailingCmktSubscriptionStillSubscribesKolva) {
    XoSyncController c;
    log_.failOn("cmkt.subscribe", 1);
    EXPECT_TRUE(c.suscripcion());
    EXPECT_EQ(log_.calls(), (std::vector<std::string>{"cmkt.subscribe", "kolva.subscribe"}));
    EXPECT_FALSE(c.suscripcion());
}

// Two refusals and the attempt that succeeds make three KOLVA entries, since the log also records
// refused calls. Retrying does not repeat the CMKT subscription, and a refusal overcome in this
// way is not reported as a failure.
TEST_F(SyncControlTest, ASubscriptionRefusedWhileAnotherThreadsCallbackRunsIsMadeOnceItEnds) {
    XoSyncController c;
    log_.refuseInsideCallbackOn("kolva.subscribe", 2);
    EXPECT_FALSE(c.suscripcion());
    EXPECT_EQ(log_.calls(), (std::vector<std::string>{"cmkt.subscribe", "kolva.subscribe", "kolva.subscribe",
                                                      "kolva.subscribe"}));
}

// The kept groups are reached through static calls, so they outlast any controller. They are
// merged per database key into one comma-separated string: the second call adds SyncGrpTaskData
// after SyncGrpPdvData, which is not repeated.
TEST_F(SyncControlTest, GroupsOfRunningSynchronisationsAreKeptOnce) {
    XoSyncController::guardarGruposSincronizacionEnCierre({{u"SyncGrpPdvData", u"K_KOLVAET_DB"}});
    XoSyncController::guardarGruposSincronizacionEnCierre(
        {{u"SyncGrpPdvData", u"K_KOLVAET_DB"}, {u"SyncGrpLead", u"K_CMKT_DB"}, {u"SyncGrpTaskData", u"K_KOLVAET_DB"}});
    EXPECT_TRUE(XoSyncController::existenGruposPendientes());
    const auto kept = XoSyncController::gruposSincronizacionEnCierre();
    EXPECT_EQ(kept.at(u"K_KOLVAET_DB"), u"SyncGrpPdvData,SyncGrpTaskData");
    EXPECT_EQ(kept.at(u"K_CMKT_DB"), u"SyncGrpLead");
    XoSyncController::eliminarGruposSincronizacion();
    EXPECT_FALSE(XoSyncController::existenGruposPendientes());
}

TEST_F(SyncControlTest, TheChangeGroupsAndTheAddedOne) {
    // SyncGrpActvtActive stands first and fifth. This list is sent as it is, repeats included, so
    // order and duplicates are part of the expected call.
    const std::string fourteen =
        "SyncGrpActvtActive,SyncGrpClosedActvtLoadCtrl,SyncGrpActiveActvtLoadCtrl,SyncGrpActvtClosed,"
        "SyncGrpActvtActive,SyncGrpPdvData,SyncGrpTaskData,SyncGrpNotifData,SyncGrpAlertActive,SyncGrpTaskLoadCtrl,"
        "SyncGrpNotifLoadCtrl,SyncGrpResellerData,SyncGrpActiveAlertsLoadCtrl,SyncGrpPdvLoadCtrl";
    XoSyncParameter::sincronizarCambios();
    XoSyncParameter::sincronizarCambios(constants::kSyncGrpPdvHdExtSearch);
    EXPECT_EQ(log_.calls(),
              (std::vector<std::string>{"kolva.async on", "cmkt.async on", "kolva.synchronize " + fourteen,
                                        "kolva.async on", "cmkt.async on",
                                        "kolva.synchronize " + fourteen + ",SyncGrpPdvHdExtSearch"}));
    // A failing KOLVA synchronisation must not escape to the caller.
    log_.failOn("kolva.synchronize " + fourteen);
    EXPECT_NO_THROW(XoSyncParameter::sincronizarCambios());
}

TEST_F(SyncControlTest, SynchronisationUsersOfTheClassesCmktFirstEmptyUserIncluded) {
    writeSettings(R"({"ldap_user": "", "syncTemp_user": ""})");
    const auto skipped = XoSyncParameter::implementSyncParameter();
    EXPECT_TRUE(skipped.empty());
    const auto calls = log_.calls();
    // Must stop the test on a mismatch, because calls[0] and calls[55] are read further down.
    ASSERT_EQ(calls.size(), 56u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // rfind with position 0 is a prefix test. The first 5 calls go to CMKT and the other 51 to
        // KOLVA.
        EXPECT_EQ(calls[i].rfind(i < 5 ? "cmkt.syncUser ZYR_CMKT" : "kolva.syncUser ZYR_KOLVA", 0), 0u) << calls[i];
        EXPECT_EQ(calls[i].substr(calls[i].size() - 3), " ''") << calls[i];
    }
    EXPECT_EQ(calls[0], "cmkt.syncUser ZYR_CMKTLEAD_LDCTRL ''");
    EXPECT_EQ(calls[55], "kolva.syncUser ZYR_KOLVANOTIFICATION ''");
}

// The lower-case user from the settings reaches both packages in capitals. KOLVA is configured
// before CMKT, the opposite of the subscription order.
TEST_F(SyncControlTest, TheSynchronisationProfileOfBothPackages) {
    writeSettings(R"({"ldap_user": "jgarcia", "zyrfarmid": "MBS_MBSFARM", "zyrservername": "kolvaet.example.com",
                      "zyrserverport": "5001"})");
    XoSyncController c;
    c.configuracionSincronizacion();
    EXPECT_EQ(log_.calls(),
              (std::vector<std::string>{
                  "kolva.configureSynchronization JGARCIA url_suffix=/qvt_relay_server/client/rs_client.dll/RBS_RBSFARM",
                  "cmkt.configureSynchronization JGARCIA url_suffix=/qvt_relay_server/client/rs_client.dll/RBS_RBSFARM"}));
}

// Turns each callback into a short text in arrival order. For errors it keeps the notification's
// name, so a test can tell which one was delivered.
class RecordingDelegate : public XoChangeControllerDelegate {
  public:
    void receiveOnSyncSuccess(const platform::ObjectPtr&) override { seen.push_back("sync"); }
    void receiveOnSyncError(const platform::Notification& n) override { seen.push_back(platform::u8(n.name)); }
    void receiveOnRemoveView(const platform::ObjectPtr& o) override {
        seen.push_back("remove " + (o ? platform::u8(o->description()) : std::string("-")));
    }
    std::vector<std::string> seen;
};

// Registering twice must not double the deliveries: three posts give three entries. The observer
// is declared after the delegate, so it is destroyed first and its pointer to d stays valid
// throughout.
TEST_F(SyncControlTest, TheChangeObserverDeliversOnceAndNothingAfterRemoval) {
    auto& center = AppContext::current().notificationCenter();
    RecordingDelegate d;
    XoChangeController observer;
    center.post(std::u16string(u"ControllerSync"));  // no delegate yet: dropped
    observer.setDelegate(&d);
    observer.addAllobservers();
    observer.addAllobservers();
    center.post(std::u16string(u"ControllerSync"));
    center.post(std::u16string(u"kSyncError"));
    center.post(std::u16string(u"kRemoveView"), std::make_shared<platform::StringBox>(u"v"));
    EXPECT_EQ(d.seen, (std::vector<std::string>{"sync", "kSyncError", "remove v"}));
    observer.removeAllObservers();
    center.post(std::u16string(u"ControllerSync"));
    EXPECT_EQ(d.seen.size(), 3u);
}

}  // namespace
}  // namespace app::testing
