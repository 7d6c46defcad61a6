/*
 * Turns a failed assertion into a logged message and, when the assertion switch is off and a
 * presenter is installed, into a question that holds the failing thread until it is answered. Both
 * handler entry points differ only in the first message line; they share askAboutFailure, and its
 * true result ends the process. The presenter sits behind a mutex, and a busy flag lets one
 * failing thread through at a time.
 */
#include "objectlayer/mbs/frontend/QDIPAssertionHandler.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "messaging/common/Assert.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/process/ProcessExit.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr auto kAnswerSlice = std::chrono::milliseconds(10);

std::mutex g_presenterMutex;
std::shared_ptr<const AssertionAlertPresenter> g_presenter;  // guarded by g_presenterMutex
std::atomic<bool> g_alertBusy{false};  // one alert at a time

// Returns a shared copy, so a presenter replaced meanwhile stays alive while the alert still uses
// it.
std::shared_ptr<const AssertionAlertPresenter> presenter() {
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    return g_presenter;
}

// Steps 1 to 8 of a failure whose first message line is `first`. True: the user chose "Abort".
bool askAboutFailure(const std::string& first, const std::string& file, long line, const std::string& description) {
    bool expected = false;
    while (!g_alertBusy.compare_exchange_weak(expected, true)) {
        // A failed exchange writes the flag's current value, true, into `expected`. Without this
        // reset the next attempt would match true against true and let a second thread in.
        expected = false;
        std::this_thread::yield();
    }
    // Frees the flag on every way out, the early returns and exceptions included, so that waiting
    // threads can go on.
    struct BusyGuard {
        ~BusyGuard() { g_alertBusy.store(false); }
    } busy;

    const std::string location = "File: " + file + "; Line: " + std::to_string(line);
    const std::string message = first + "\n" + location + "\n\nAssertion: " + description;
    MLog::log("Assertion Failure!");
    MLog::log(message);
    if (GetQdAssertionState())
        return false;
    auto show = presenter();
    if (!show)
        return false;

    // Shared with the presenter's callback, which may still be finishing its last store when the
    // waiting thread returns. Button 1 is "Ignore".
    struct Answer {
        std::atomic<bool> finished{false};
        std::atomic<int> button{1};
    };
    auto answer = std::make_shared<Answer>();
    AssertionAlert alert{u"Assertion Failure!", platform::u16(message), u"Abort", u"Ignore"};
    platform::performOnMainThread(
        [show, alert, answer] {
            (*show)(alert, [answer](int index) {
                // The index is stored before `finished`, so a waiter that sees `finished` set
                // reads the chosen button and not the initial 1.
                answer->button.store(index);
                answer->finished.store(true);
            });
        },
        false);
    // Turns the run loop instead of sleeping: when the failing thread is the main thread, the
    // posted block that shows the alert could not run otherwise.
    while (!answer->finished.load())
        platform::RunLoop::current().runFor(kAnswerSlice);
    return answer->button.load() == 0;
}

}  // namespace

void setAssertionAlertPresenter(AssertionAlertPresenter presenter) {
    auto next = presenter ? std::make_shared<const AssertionAlertPresenter>(std::move(presenter)) : nullptr;
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    // The swap leaves the former presenter in `next`, which is declared before the lock and so
    // destroyed after it: releasing the old callable does not run under the mutex.
    g_presenter.swap(next);
}

void NSQDIPAssertionHandler::handleFailureInFunction(const std::string& function, const std::string& file,
                                                     long line, const std::string& description) {
    if (askAboutFailure(function, file, line, description))
        platform::exitProcess(kExitStatusOnAbort);
}

void NSQDIPAssertionHandler::handleFailureInMethod(const std::string& method, const std::string& className,
                                                   const std::string& file, long line,
                                                   const std::string& description) {
    if (askAboutFailure("[" + className + " " + method + "]", file, line, description))
        platform::exitProcess(kExitStatusOnAbort);
}

void installAssertionHandler() {
    setAssertionHandler([](const AssertionFailure& failure) {
        NSQDIPAssertionHandler::handleFailureInFunction(std::string(failure.function), std::string(failure.file),
                                                        failure.line, std::string(failure.expression));
    });
}

void uninstallAssertionHandler() {
    setAssertionHandler({});
}

void MLog::log(const std::string&) {}

}  // namespace objectlayer
