/*
 * Counts the reading threads of all dashboards together and turns a failed reading into an alert.
 * The count goes up on the thread that starts a reading and down on the reading thread itself, and
 * waitForReadings sleeps until it reaches zero or the time runs out.
 */
#include "app/dashboards/DashboardScreen.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/dashboards/Texts.h"
#include "app/shell/AppContext.h"
#include "app/shell/NoRoom.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

struct Readings {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;  // guarded by mutex
};

Readings& readings() {
    static Readings r;
    return r;
}

}  // namespace

void DashboardScreen::runInBackground(std::function<void()> body) {
    {
        std::lock_guard<std::mutex> lock(readings().mutex);
        // Counted before the thread starts, so a wait that begins straight afterwards cannot find
        // zero while the body has yet to run.
        ++readings().running;
    }
    platform::performInBackground(std::move(body), "dashboard");
}

// startReading calls this after queueing the result, so a count of zero means the results are
// queued, not that the main thread has handled them.
void DashboardScreen::readingEnded() {
    auto& r = readings();
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.running;
    r.ended.notify_all();
}

int DashboardScreen::readingsInProgress() {
    std::lock_guard<std::mutex> lock(readings().mutex);
    return readings().running;
}

bool DashboardScreen::waitForReadings(double seconds) {
    auto& r = readings();
    std::unique_lock<std::mutex> lock(r.mutex);
    // Returns at once when nothing is running; at the deadline the result is the condition's value
    // at that moment.
    return r.ended.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return r.running == 0; });
}

void DashboardScreen::showError(const std::exception_ptr& error) {
    std::u16string message;
    try {
        // Needs a non-null error; startReading calls showError only when it has caught one.
        std::rethrow_exception(error);
    } catch (const objectlayer::ZYRBaseException& e) {
        // The package's own failure: its sentence, never the engine's text.
        sayCannotRead(className(), e);
        return;
    } catch (const std::exception& e) {
        // Text that is not valid UTF-8 leaves the message empty, and the alert still appears.
        message = platform::utf8ToUtf16(e.what()).value_or(u"");
    } catch (...) {  // whatever the reading threw, the user is told it failed
    }
    MBO_LOG(2, u"%@: %@", className(), message);
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({dashboard_texts::kError, message, {dashboard_texts::kAceptar}, 0}, {});
}

void DashboardScreen::dismissSelf() {
    auto* nav = navigator() ? navigator() : AppContext::current().navigator;
    if (nav)
        nav->dismiss(shared_from_this());
}

}  // namespace app
