/*
 * Turns an exception from a screen's read into a log entry and, unless one is already up, an
 * alert. ScreenLoad tells its first package failure and only logs the next ones; other exceptions
 * are rethrown on the main thread or queued there for sayEscapedFailure, which picks by type an
 * alert that lets the program go on or one that ends it. The record of the unanswered alert is
 * shared without a lock, so it is touched on the main thread only.
 */
#include "app/shell/ScreenRead.h"

#include <atomic>
#include <functional>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/AppDelegate.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

namespace {

// The last line's alert while it is unanswered: its presenter, and whether it ends the program.
struct LastLineAlert {
    const ui::AlertPresenter* shownBy = nullptr;
    bool ends = false;
};
LastLineAlert& lastLineAlert() {
    static LastLineAlert shown;
    return shown;
}

// Shows the last line's alert, unless one shows already (a failure in each repaint) that ends the program or, for
// one that does not, any; `answered` runs after its "Aceptar".
void showOnce(ui::AlertPresenter& alerts, const char16_t* sentence, bool ends, std::function<void()> answered) {
    auto& shown = lastLineAlert();
    // With a read alert up, a second read failure stops here, while an ending one passes and takes
    // over the record; while an ending alert is recorded, nothing more for this presenter passes.
    if (shown.shownBy == &alerts && (shown.ends || !ends))
        return;
    shown = {&alerts, ends};
    alerts.show({u"Error", sentence, {u"Aceptar"}, 0}, [presenter = &alerts, answered = std::move(answered)](int) {
        // Forgotten before `answered` runs, so a failure raised from there can show its own alert.
        if (lastLineAlert().shownBy == presenter)
            lastLineAlert() = {};
        if (answered)
            answered();
    });
}

void logEscaped(int level, const std::u16string& description) {
    MBO_LOG(level, u"%@", BALMORID_NONAMEAppDelegate::exceptionReport(description, u""));
}

}  // namespace

void ScreenLoad::failed(const std::u16string& what, const std::exception& e) {
    if (failed_) {
        logCannotRead(what, e);
        return;
    }
    failed_ = true;
    sayCannotRead(what, e);
}

bool ScreenLoad::handedToTheLastLine(std::exception_ptr error) {
    // Set even when the caller rethrows, so a later package failure in this load is only logged.
    failed_ = true;
    if (platform::MainQueue::isMainThread())
        return false;
    platform::MainQueue::async([error = std::move(error)] { sayEscapedFailure(error); });
    return true;
}

void passToTheLastLine(std::exception_ptr error) {
    if (platform::MainQueue::isMainThread())
        std::rethrow_exception(error);
    platform::MainQueue::async([error = std::move(error)] { sayEscapedFailure(error); });
}

bool packageNotOpenYet(const std::exception& e) {
    const auto* persistence = dynamic_cast<const objectlayer::ZYRPersistenceException*>(&e);
    return persistence && persistence->errorCode() == objectlayer::ZYRGeneratedPackage::kErrNoPackage;
}

namespace {
std::atomic<int>& startupsRunning() {
    // A count, not a flag: if two start-ups overlap, the end of one leaves 1 and now() stays true.
    static std::atomic<int> running{0};
    return running;
}
}  // namespace

StartupRunning::StartupRunning() {
    ++startupsRunning();
}
StartupRunning::~StartupRunning() {
    --startupsRunning();
}
bool StartupRunning::now() {
    return startupsRunning().load() > 0;
}

bool leftToTheStartup(const std::exception& e) {
    return packageNotOpenYet(e) || StartupRunning::now();
}

void sayEscapedFailure(std::exception_ptr error) {
    auto* alerts = AppContext::current().alerts;
    try {
        // Rethrown to sort it by type; the object layer's catch comes first because its exceptions
        // are std::exceptions too.
        std::rethrow_exception(error);
    } catch (const objectlayer::ZYRBaseException& e) {
        logEscaped(2, platform::u16(e.what()));
        if (alerts)
            showOnce(*alerts, saysNoRoom(e) ? kNoRoomToRead : kCannotRead, false, nullptr);
        return;
    } catch (const std::exception& e) {
        logEscaped(1, platform::u16(e.what()));
    } catch (...) {
        logEscaped(1, u"(sin descripción)");
    }
    // With no presenter nobody can answer, so the program ends at once.
    if (!alerts)
        ui::AppLifecycle::terminate(1);
    showOnce(*alerts, kUnexpectedFailure, true, [] { ui::AppLifecycle::terminate(1); });
}

}  // namespace app
