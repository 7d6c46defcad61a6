/*
 * These tests check when opening the store runs pending migrations and how the upgrade alert is
 * shown meanwhile. Counting stubs stand in for the migration routines, and a recording presenter
 * notes each show and hide with the thread it came on. A test marks migrations pending while the
 * store is closed, opens it, then compares run counts, flags and events. Alert calls arrive
 * through the main queue, so an open on another thread shows its events after that queue is
 * pumped.
 */
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppsFixture.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/store/apps/ApplicationStore.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"

namespace {

// Records what the alert was asked to do, and on which thread.
class RecordingPresenter : public UpgradeSpinnerPresenter {
  public:
    void showUpgradeSpinner(const char* title) override { record(std::string("show:") + title); }
    void hideUpgradeSpinner() override { record("hide"); }

    std::vector<std::string> events() {
        std::lock_guard<std::mutex> guard(mutex_);
        return events_;
    }
    bool allOnMainThread() {
        std::lock_guard<std::mutex> guard(mutex_);
        return allOnMain_;
    }

  private:
    void record(std::string event) {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(std::move(event));
        // One call off the main thread turns this false for good, so a single check at the end of
        // a test covers all earlier events.
        allOnMain_ = allOnMain_ && platform::MainQueue::isMainThread();
    }
    std::mutex mutex_;
    std::vector<std::string> events_;
    bool allOnMain_ = true;
};

const std::string kShow = std::string("show:") + kUpgradeSpinnerTitle;

class MigrationsTest : public AppsTest {
  protected:
    void SetUp() override {
        AppsTest::SetUp();
        // The test's thread takes the role of the main thread; both the presenter's check and the
        // off-thread test depend on it.
        platform::MainQueue::setMainThread();
        presenter_ = std::make_shared<RecordingPresenter>();
        SetUpgradeSpinnerPresenter(presenter_);
        // Each stub clears its own pending flag, as passing false does. Without that the flag
        // would still be set after the run.
        SetApplicationMigrationRoutines({[this] {
                                             ++scriptRuns_;
                                             SetJSMigrationDone(false);
                                         },
                                         [this] {
                                             ++fileNameRuns_;
                                             SetFileNameMigrationDone(false);
                                         }});
    }
    void TearDown() override {
        // The stubs capture this fixture, so they are removed before it ends. The queue is then
        // drained, so no alert call left by this test runs in the next one.
        SetApplicationMigrationRoutines({});
        SetUpgradeSpinnerPresenter(nullptr);
        (void)platform::MainQueue::runUntilIdle();
        AppsTest::TearDown();
    }
    // Closes the store, marks the migrations pending as an upgrade would, and opens it again.
    void reopenWithPending(bool scripts, bool fileNames) {
        // An open store would not run the migrations again, so it is closed before the flags are
        // set.
        CloseDb();
        SetJSMigrationDone(scripts);
        // Set directly: the setter asks for the file-name migration only once per installation.
        platform::UserDefaults::standard().setBool(fileNames, u"FileNameMigrationKey");
        ASSERT_EQ(PrepareMsgDbToStartEngine(), 0);
    }

    std::shared_ptr<RecordingPresenter> presenter_;
    int scriptRuns_ = 0;
    int fileNameRuns_ = 0;
};

}  // namespace

TEST_F(MigrationsTest, PendingMigrationsRunOnOpenOnlyWhenThereIsSomethingToMigrate) {
    struct Case {
        const char* name = nullptr;
        const char* status = nullptr;  // of the one application row; null: none
        bool scripts = false;
        bool fileNames = false;
        int scriptRuns = 0;
        int fileNameRuns = 0;
        bool spinner = false;
    };
    // Scripts need an application in any state, file names an installed one. When that is lacking,
    // the flag is cleared without a run, as in the "Queued" file-name case. Two migrations in one
    // open share one show and one hide.
    const Case cases[] = {
        {"nothing pending", "Installed", false, false, 0, 0, false},
        {"scripts, no application", nullptr, true, false, 0, 0, false},
        {"scripts", "Queued", true, false, 1, 0, true},
        {"file names, none installed", "Queued", false, true, 0, 0, false},
        {"both, one alert", "Installed", true, true, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM widgets");
        if (c.status)
            addWidget(5, 1, c.status);
        scriptRuns_ = fileNameRuns_ = 0;
        // The presenter keeps its events across cases, so each case compares those added since
        // this mark. The last case starts at 2, after the pair from the "scripts" case.
        const size_t before = presenter_->events().size();
        reopenWithPending(c.scripts, c.fileNames);
        EXPECT_EQ(scriptRuns_, c.scriptRuns);
        EXPECT_EQ(fileNameRuns_, c.fileNameRuns);
        EXPECT_FALSE(IsJSMigrationPending());  // done, or nothing to do
        EXPECT_FALSE(IsFileNameMigrationPending());
        const auto events = presenter_->events();
        const std::vector<std::string> shown(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
        const std::vector<std::string> expected =
            c.spinner ? std::vector<std::string>{kShow, "hide"} : std::vector<std::string>{};
        EXPECT_EQ(shown, expected);
    }
    EXPECT_TRUE(presenter_->allOnMainThread());
}

// Having no routines differs from having no applications: the work is still due, so the flags
// survive for a later open and no alert appears.
TEST_F(MigrationsTest, WithoutRoutinesPendingMigrationsStayPending) {
    addWidget(5, 1, "Installed");
    SetApplicationMigrationRoutines({});
    reopenWithPending(true, true);
    EXPECT_TRUE(IsJSMigrationPending());
    EXPECT_TRUE(IsFileNameMigrationPending());
    EXPECT_TRUE(presenter_->events().empty());
}

TEST_F(MigrationsTest, OpeningOffTheMainThreadNeverWaitsForIt) {
    addWidget(5, 1, "Installed");
    CloseDb();
    SetJSMigrationDone(true);
    // The main thread does not pump its queue until the opening thread has finished: an alert that waited to be
    // shown would never let the open return.
    int opened = -1;
    std::thread opener([&opened] { opened = PrepareMsgDbToStartEngine(); });
    // The join also makes it safe to read opened and scriptRuns_ here without a lock.
    opener.join();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(scriptRuns_, 1);
    // The migration has already run, but its alert calls are still queued. Pumping the queue
    // delivers both, in the order they were posted.
    EXPECT_TRUE(presenter_->events().empty());
    (void)platform::MainQueue::runUntilIdle();
    EXPECT_EQ(presenter_->events(), (std::vector<std::string>{kShow, "hide"}));
    EXPECT_TRUE(presenter_->allOnMainThread());
}
