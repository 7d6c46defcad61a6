// The on-demand download of one point of sale over scripted package steps: the group lists it synchronises, how
// each outcome is reported (the detail, the alerts, the withdrawn pending rows), the time-out on the application
// clock that comes before a late success, and an owner that goes while a synchronisation is still running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "app/pdv/PdvDownload.h"
#include "app/shell/AppContext.h"
#include "app/shell/ShellFixture.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

// Package steps that answer from a script; the synchronisation can be held until released.
class DownloadScript : public PdvDownloadSteps {
  public:
    // The answer delivery() gives once nothing is held.
    PdvDelivery delivered = PdvDelivery::delivered;
    bool failCreation = false;
    bool failSync = false;

    void setAsyncReplay(bool on) override { asyncOn = on; }
    // Key and user are noted before the failure is thrown, so a test can check them even when the
    // creation fails.
    void createKolvaRows(const std::u16string& key, const std::u16string& user) override {
        createdFor = key;
        createdBy = user;
        if (failCreation)
            throw std::runtime_error("no se pudo crear");
    }
    void createCmktRows(const std::u16string&, const std::u16string&) override {}
    // Tells the test it has started, then blocks until the hold is lifted; without a hold it runs
    // straight through. The failure is decided only after the wait, so a held synchronisation can
    // still end in an error, as a late failure does.
    void synchronize(const std::u16string& cmkt, const std::u16string& kolva) override {
        cmktGroups = cmkt;
        kolvaGroups = kolva;
        std::unique_lock<std::mutex> lock(mutex_);
        syncing_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !hold_; });
        syncing_ = false;
        if (failSync)
            throw std::runtime_error("conexión perdida");
    }
    // While the synchronisation is held the rows cannot have come, so the point of sale still
    // counts as a pending creation, whatever answer is scripted for later.
    PdvDelivery delivery(const std::u16string&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return hold_ ? PdvDelivery::stillPending : delivered;
    }
    void cancelPending(const std::u16string&) override { ++cancels; }
    // Forbidding synchronisations lifts the hold, so a thread blocked in synchronize() can end and
    // be joined. The stopped flag stays set even if synchronisations are allowed again.
    void allowSynchronizations(bool on) override {
        if (!on)
            release();
        stopped = stopped || !on;
    }

    // Call this before the download starts, or the synchronisation may already have passed its
    // wait.
    void holdSync() {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = true;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    // Needs a hold to be reliable: without one, syncing_ may be true only for a moment and be
    // missed. Returns false after 60 seconds, so a download that never starts fails the test and
    // does not hang it.
    bool waitUntilSyncing() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return syncing_; });
    }

    // Atomic because the download's thread may change these while the test is reading them.
    std::atomic<bool> asyncOn{true};
    std::atomic<int> cancels{0};
    std::atomic<bool> stopped{false};
    std::u16string createdFor, createdBy, cmktGroups, kolvaGroups;  // read after the thread has ended

  private:
    // Guards hold_ and syncing_. One condition variable serves both directions, the test waiting
    // for the start and the thread for the release, which is why both sides use notify_all.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool syncing_ = false;
};

class PdvDownloadTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Time for the download now moves only when a test calls advance(), so two minutes pass
        // without waiting.
        AppContext::current().clock = &clock_;
        auto& center = AppContext::current().notificationCenter();
        deliveredObserver_ = platform::ScopedObserver(
            center, center.addObserver(std::u16string(PdvDownload::kDelivered), nullptr,
                                       [this](const platform::Notification& n) {
                                           const auto key = std::dynamic_pointer_cast<platform::StringBox>(n.object);
                                           // An announcement without a key is noted as "?", so it
                                           // shows up as a wrong entry and is not silently lost.
                                           delivered_.push_back(key ? key->value() : u"?");
                                       }));
    }
    void TearDown() override {
        // The observer's function writes into this fixture, so it is removed before the base class
        // takes down its part.
        deliveredObserver_.reset();
        ShellTest::TearDown();
    }
    std::unique_ptr<PdvDownload> make() {
        PdvDownload::Options o;
        // The script is shared, so a test can still question it after the download has been
        // destroyed.
        o.steps = steps_;
        o.showLoading = [this](const std::u16string& text) { overlay_.push_back(u"show " + text); };
        o.hideLoading = [this] { overlay_.push_back(u"hide"); };
        // The check runs in real time, so a short interval lets the time-out be noticed soon after
        // clock_ is moved.
        o.checkSeconds = 0.01;
        return std::make_unique<PdvDownload>(std::move(o));
    }
    // Counts the reports as well as keeping the last outcome, so a second report with the same
    // outcome would still be seen.
    void start(PdvDownload& d, const std::u16string& key = u"0000500001") {
        d.descargarPdV(key, [this](PdvDownloadOutcome o) {
            ++reports_;
            outcome_ = o;
        });
    }
    // Runs the main queue until `done` holds (a hang ends the test).
    template <class Done>
    bool pumpUntil(Done done) {
        // Measured on the real clock: clock_ stands still while the queue runs, so a limit taken
        // from it would never be reached.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        // Asked once more, so a condition met in the very last run counts as success.
        return done();
    }
    std::vector<std::pair<std::u16string, std::u16string>> alerts() const {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        for (const auto& s : alerts_.shown())
            out.emplace_back(s.spec.title, s.spec.message);
        return out;
    }

    platform::ManualClock clock_;
    std::shared_ptr<DownloadScript> steps_ = std::make_shared<DownloadScript>();
    std::vector<std::u16string> overlay_;
    int reports_ = 0;
    std::optional<PdvDownloadOutcome> outcome_;
    // The keys announced as downloaded.
    std::vector<std::u16string> delivered_;
    // Declared after the list it fills, so it is destroyed first, even where TearDown has not
    // reset it.
    platform::ScopedObserver deliveredObserver_;
};

TEST(PdvDownloadGroups, ListsOfBothPackagesByCompanyMode) {
    EXPECT_EQ(cmktDownloadGroups(), u"SyncGrpLeadLoadCtrl,SyncGrpLead");
    const std::u16string zolt =
        u"SyncGrpPdvLoadCtrl,SyncGrpPdvData,SyncGrpPdvDistrDW,SyncGrpActvtActive,SyncGrpClosedActvtLoadCtrl,"
        u"SyncGrpActiveActvtLoadCtrl,SyncGrpActvtClosed,SyncGrpActvtActive,SyncGrpPdvData,SyncGrpTaskData,"
        u"SyncGrpNotifData,SyncGrpAlertActive,SyncGrpTaskLoadCtrl,SyncGrpNotifLoadCtrl,SyncGrpResellerData,"
        u"SyncGrpActiveAlertsLoadCtrl";
    struct Case {
        std::u16string mode, groups;
    };
    // The second mode gets the same list with one more group at its end.
    for (const auto& c : std::vector<Case>{{u"ZOLT", zolt}, {u"VOQ", zolt + u",SyncGrpPdvVOQDW"}}) {
        SCOPED_TRACE(platform::u8(c.mode));
        const std::u16string groups = kolvaDownloadGroups(c.mode);
        EXPECT_EQ(groups, c.groups);
        const auto names = platform::split(groups, u",");
        // Two groups are listed twice, and the repeats belong to the expected text: a list with
        // duplicates removed would fail.
        EXPECT_EQ(std::count(names.begin(), names.end(), u"SyncGrpActvtActive"), 2);
        EXPECT_EQ(std::count(names.begin(), names.end(), u"SyncGrpPdvData"), 2);
    }
}

TEST_F(PdvDownloadTest, OutcomesOfADownloadThatEndsBeforeTheTimeOut) {
    namespace dt = pdv_texts::download;
    struct Case {
        const char* what;
        PdvDelivery delivery;
        bool failCreation, failSync;
        PdvDownloadOutcome outcome;
        std::vector<std::pair<std::u16string, std::u16string>> alerts;
        int cancels;
    };
    // A pending creation is withdrawn only when the server did not know the point of sale; an
    // absent row has nothing to withdraw. In the last two cases the script would answer
    // "delivered", which shows that an error in an earlier step decides the outcome.
    const std::vector<Case> cases = {
        {"delivered: the detail opens", PdvDelivery::delivered, false, false, PdvDownloadOutcome::delivered, {}, 0},
        {"unknown to the server: still a pending creation",
         PdvDelivery::stillPending,
         false,
         false,
         PdvDownloadOutcome::notDelivered,
         {{u"Error", dt::kConexionPerdida}},
         1},
        {"no row after the synchronisation",
         PdvDelivery::absent,
         false,
         false,
         PdvDownloadOutcome::notDelivered,
         {{u"Error", dt::kPdvNoDescargado}},
         0},
        {"the rows could not be made",
         PdvDelivery::delivered,
         true,
         false,
         PdvDownloadOutcome::notDelivered,
         {{u"Error", dt::kConexionPerdida}},
         0},
        {"the synchronisation failed",
         PdvDelivery::delivered,
         false,
         true,
         PdvDownloadOutcome::notDelivered,
         {{u"Error", dt::kConexionPerdida}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the script and everything recorded are renewed before
        // each of them.
        steps_ = std::make_shared<DownloadScript>();
        steps_->delivered = c.delivery;
        steps_->failCreation = c.failCreation;
        steps_->failSync = c.failSync;
        alerts_.clear();
        overlay_.clear();
        reports_ = 0;
        outcome_.reset();
        delivered_.clear();
        auto d = make();
        start(*d);
        // Waits for the report and for the end of the thread, since the plain strings in the
        // script may be read only after that.
        ASSERT_TRUE(pumpUntil([&] { return reports_ > 0 && d->running() == 0; }));
        // Runs whatever is still queued, so a second report or a late alert would be counted
        // below.
        platform::MainQueue::runUntilIdle();
        EXPECT_EQ(outcome_, c.outcome);
        EXPECT_EQ(reports_, 1);
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(steps_->cancels.load(), c.cancels);
        // In every outcome the overlay is shown once and hidden once, errors included.
        EXPECT_EQ(overlay_,
                  (std::vector<std::u16string>{u"show Descargando los datos  completos del Punto de Venta", u"hide"}));
        EXPECT_TRUE(steps_->asyncOn.load()) << "asynchronous replay is on again";
        EXPECT_EQ(steps_->createdFor, u"0000500001");
        // The announcement is made for a delivery only; the failures must not let the lists show
        // the point of sale as downloaded.
        EXPECT_EQ(delivered_, c.outcome == PdvDownloadOutcome::delivered ? std::vector<std::u16string>{u"0000500001"}
                                                                         : std::vector<std::u16string>{});
    }
}

TEST_F(PdvDownloadTest, TimeOutComesFirstAndTheLateSuccessOpensNothing) {
    // Set before the start, so the thread is certain to stop inside the synchronisation.
    steps_->holdSync();
    auto d = make();
    start(*d);
    ASSERT_TRUE(steps_->waitUntilSyncing());
    // Just short of the limit nothing happens.
    clock_.advance(119);
    platform::MainQueue::runFor(platform::Interval(0.1));
    EXPECT_EQ(reports_, 0);
    EXPECT_TRUE(alerts().empty());

    clock_.advance(2);
    ASSERT_TRUE(pumpUntil([&] { return reports_ > 0; }));
    EXPECT_EQ(outcome_, PdvDownloadOutcome::timedOut);
    EXPECT_EQ(
        alerts(),
        (std::vector<std::pair<std::u16string, std::u16string>>{{u"Mensaje", pdv_texts::download::kTiempoAgotado}}));
    EXPECT_EQ(steps_->cancels.load(), 1) << "the pending creation is withdrawn at the time-out";
    EXPECT_EQ(overlay_.back(), u"hide");

    // The synchronisation then succeeds: no detail, no further alert.
    steps_->release();
    // The time-out reports without waiting for the thread, which is still running until the
    // release above lets it finish.
    ASSERT_TRUE(pumpUntil([&] { return d->running() == 0; }));
    // Gives a late report or alert the time to arrive before they are counted.
    platform::MainQueue::runFor(platform::Interval(0.1));
    EXPECT_EQ(reports_, 1);
    EXPECT_EQ(outcome_, PdvDownloadOutcome::timedOut);
    EXPECT_EQ(alerts().size(), 1u);
    // The rows did come: lists show the point of sale as downloaded.
    EXPECT_EQ(delivered_, std::vector<std::u16string>{u"0000500001"});
}

TEST_F(PdvDownloadTest, TimeOutThenFailureStillTellsTheLostConnection) {
    steps_->holdSync();
    // Takes effect only after the release, so the error is certain to come after the time-out.
    steps_->failSync = true;
    auto d = make();
    start(*d);
    ASSERT_TRUE(steps_->waitUntilSyncing());
    clock_.advance(121);
    ASSERT_TRUE(pumpUntil([&] { return reports_ > 0; }));
    steps_->release();
    // Waits for the second alert as well as for the thread. The first is the time-out's own, and
    // the lost connection must come after it.
    ASSERT_TRUE(pumpUntil([&] { return d->running() == 0 && alerts().size() == 2; }));
    EXPECT_EQ(alerts().back(),
              (std::pair<std::u16string, std::u16string>{u"Error", pdv_texts::download::kConexionPerdida}));
    // The late failure adds an alert but no second report: the owner hears one outcome for each
    // download.
    EXPECT_EQ(reports_, 1);
}

TEST_F(PdvDownloadTest, OwnerGoingDuringTheSynchronisationStopsItAndDropsTheResult) {
    // Keeps the thread inside synchronize(), so the owner goes at the hardest moment.
    steps_->holdSync();
    auto d = make();
    start(*d);
    ASSERT_TRUE(steps_->waitUntilSyncing());
    // Destroying the download forbids further synchronisations, which makes the script lift its
    // hold. Without that step the join would wait for ever.
    d.reset();  // returns: the synchronisation was stopped, the thread joined
    EXPECT_TRUE(steps_->stopped.load());
    // Anything the thread left in the main queue would run here. It must neither call the report
    // function nor show an alert, as the download it belongs to is gone.
    platform::MainQueue::runFor(platform::Interval(0.1));
    EXPECT_EQ(reports_, 0);
    EXPECT_TRUE(alerts().empty());
}

}  // namespace
}  // namespace app
