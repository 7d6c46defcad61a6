/*
 * Runs the messaging engine on one dedicated thread and steers it with atomic flags that both
 * sides poll. A start opens the store and creates the thread. The thread then loops on
 * keepThreadRunning_, and a stop clears that flag until the thread reports its end through
 * isItDeadYet_. Restarts run under the front end's instance lock on a thread of their own when a
 * QDCA queue thread asks for them, since the engine stop joins those queue threads.
 */
#include "objectlayer/mbs/frontend/ZYREngine.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/common/Assert.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/KeyVault.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/Paths.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/ClientEngineStartAndStop.h"
#include "messaging/pim/store/MessageStore.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/QDIPAssertionHandler.h"
#include "objectlayer/vault/DataVault.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr auto kLoopSlice = std::chrono::milliseconds(10);   // the engine thread's polling step
constexpr auto kStopSlice = std::chrono::milliseconds(100);  // the stop's run-loop slice
constexpr size_t kRestartLogLimit = 256;

}  // namespace

ZYREngine& ZYREngine::getZYREngine() {
    static ZYREngine engine;
    return engine;
}

int32_t ZYREngine::BRNFNstartEngine() {
    MLog::log("ZYREngine -startEngine");
    // Also while a thread just started has not reached its device client yet: one engine thread at a time.
    if (engineRunning_.load() || !isItDeadYet_.load())
        return 0;
    // The store is opened before any flag changes or a thread exists, so a failure here leaves the
    // engine as it was and a later start can try again.
    const ETINT32 opened = PrepareMsgDbToStartEngine();
    if (opened == kStoreNoKey)
        return kStoreKeyMissing;
    if (opened != kStoreSuccess)
        return kStoreOpenFailed;
    // Each trace setting is applied only when its read answers 0; otherwise the log keeps the
    // value it has.
    if (CqdCALog* log = CqdCALog::global()) {
        I32 size = 0;
        if (GetQdcaTraceSize(&size) == 0)
            log->SetMaxSizeKB(static_cast<UI32>(size));
        I32 level = 0;
        if (GetQdcaTraceLevel(&level) == 0)
            log->SetLogLevel(static_cast<CqdCALog::eQDCALogLevel>(level));
    }
    // From here on markDeviceActive() passes wake-ups to the engine; before this, it drops them.
    waitForStartFlag_.store(false);
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (thread_.joinable())
        thread_.join();  // a thread whose device client failed to start has ended by itself
    // The thread counts as alive from here, so that a stop right after this start waits for it.
    isItDeadYet_.store(false);
    // Assigning over a joinable std::thread would terminate the process, which is why the ended
    // thread is joined first.
    thread_ = std::thread([this] { myThreadMethod(); });
    return 0;
}

void ZYREngine::myThreadMethod() {
    isItDeadYet_.store(false);
    engineRunning_.store(false);
    MLog::log("ZYREngine - Before StartClientEngine.");
    keepThreadRunning_.store(false);
    const I32 started = StartClientEngine();
    MLog::log("ZYREngine - StartClientEngine returned " + std::to_string(started) + ".");
    if (started == 0)
        keepThreadRunning_.store(true);
    // Set after a failed start too, so that waitForStartToSettle() returns. In that case
    // keepThreadRunning_ is still false, the loop is skipped and the thread goes straight to its
    // cleanup.
    engineRunning_.store(true);
    while (keepThreadRunning_.load()) {
        if (theDeviceWokeUp_.load()) {
            const I32 woke = NotifyDeviceWokeUp();
            if (woke != 0)
                MLog::log("Error notifying backend that the device woke up: " + std::to_string(woke));
            // Cleared whether or not the notification succeeded, so a failure is logged once and
            // not repeated every 10 ms.
            theDeviceWokeUp_.store(false);
        }
        std::this_thread::sleep_for(kLoopSlice);
    }
    MLog::log("ZYREngine - Exited keepThreadRunning loop.");
    (void)CleanupClientEngine();
    MLog::log("ZYREngine - returned from performSelectorOnMainThread.");
    FreeLastErr();
    // This must stay the last step: the stop takes it as leave to run the wipe check and close the
    // message store, which must not happen while the cleanup is still at work.
    isItDeadYet_.store(true);
}

void ZYREngine::waitForStartToSettle() {
    // Both flags are false only between a start's creation of the thread and the answer of
    // StartClientEngine, so with no start under way the loop ends at once.
    while (!engineRunning_.load() && !isItDeadYet_.load())
        platform::RunLoop::current().runFor(kLoopSlice);
}

int32_t ZYREngine::BRNFNstopEngine() {
    MLog::log("ZYREngine -stopEngine");
    while (!isItDeadYet_.load()) {
        // Repeated in every slice because the thread sets this flag to true itself once
        // StartClientEngine succeeds. A single store made during the start would be overwritten,
        // and the wait would not end.
        keepThreadRunning_.store(false);
        platform::RunLoop::current().runFor(kStopSlice);
    }
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (thread_.joinable())
            thread_.join();
    }
    MLog::log("ZYREngine -stopEngine - Engine Stopped");
    CheckForWipe();
    CloseMessageStoreUnlessKeptOpen();
    // Together with engineRunning_ false, the dead flag set below lets the next BRNFNstartEngine
    // get past its first check.
    waitForStartFlag_.store(true);
    isItDeadYet_.store(true);
    keepThreadRunning_.store(false);
    engineRunning_.store(false);
    return 0;
}

bool ZYREngine::isMessagingDBExist() {
    for (auto folder : {&GetDocumentsDirectory, &GetCachesDirectory}) {
        // A folder whose path cannot be had is skipped, so false can also mean that neither folder
        // could be looked at.
        ECString path;
        if (folder(path) != RETCODE_Success)
            continue;
        const std::string file = std::string(path.GetString()) + "/" + kMessageStoreFileName;
        if (EFileExists(file.c_str()))
            return true;
    }
    return false;
}

void ZYREngine::resetMessagingState() {
    WipeMessagingDatabase(false, false);
    const std::u16string vault = platform::u16(dataVaultMessagingVaultName());
    try {
        if (DataVault::vaultExists(vault))
            DataVault::deleteVault(vault);
    } catch (const std::exception&) {
        // The store is wiped either way; a vault that cannot be deleted is left.
    }
    ZYRKeyVault::resetVault(keyVaultDefaultId());
}

void ZYREngine::setAssertionState(bool state) {
    SetQdAssertionState(state);
}

// ---- restarts ----------------------------------------------------------------------------------------------

namespace {

// Ended threads stay in the list until joinEngineRestarters() takes them out. Destroying a
// joinable std::thread terminates the process, so the list has to be emptied before this static
// goes away.
struct Restarters {
    std::mutex mutex;
    std::vector<std::thread> threads;  // guarded by mutex
};

Restarters& restarters() {
    static Restarters r;
    return r;
}

}  // namespace

void MCLEngineRestarter::restartEngine() {
    Restarters& r = restarters();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.emplace_back(&MCLEngineRestarter::threadSafeRestart);
}

void MCLEngineRestarter::joinEngineRestarters() {
    // Repeats until a pass finds the list empty, which also catches restarts requested while
    // earlier ones were being joined.
    for (;;) {
        std::vector<std::thread> threads;
        {
            Restarters& r = restarters();
            std::lock_guard<std::mutex> lock(r.mutex);
            // The list is taken out under the lock but joined without it, so a thread being waited
            // for can still call restartEngine().
            threads.swap(r.threads);
        }
        if (threads.empty())
            return;
        for (std::thread& thread : threads)
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
                thread.join();
            else if (thread.joinable())
                thread.detach();  // the caller itself: it ends on its own
    }
}

// Both handlers are needed because an exception leaving a thread's function would terminate the
// process.
void MCLEngineRestarter::threadSafeRestart() {
    try {
        auto frontEnd = MessagingClientFrontEnd::getInstance();
        std::lock_guard<std::recursive_mutex> lock(frontEnd->instanceMutex());
        // The client may have been shut down while this request waited for the lock: a restart then would start
        // it again behind the caller of the shutdown.
        if (MessagingClientFrontEnd::clientState() != MessagingClientFrontEnd::kStarted) {
            (void)QdLog("threadSafeRestart: the client is no longer started; restart dropped", CqdCALog::eLevel1);
            return;
        }
        mclRestartEngine();
    } catch (const MessagingClientException& e) {
        const auto reason = e.reason();
        // snprintf cuts a longer message to 255 characters and the closing zero.
        char line[kRestartLogLimit] = {};
        std::snprintf(line, sizeof line, "threadSafeRestart: startEngine failed in QDCA thread.  Error: %ld, Message:%s",
                      static_cast<long>(e.userInfoErrorCode()), reason ? platform::u8(*reason).c_str() : "<none>");
        // getInstance() is not used here, as its own exception may be the one being handled.
        if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
            frontEnd->log(platform::u16(line), CqdCALog::eLevel1);
    } catch (const std::exception& e) {
        // Nothing above this thread could take it.
        (void)QdLogf(CqdCALog::eLevel1, "threadSafeRestart: restart failed: %s", e.what());
    }
    FreeLastErr();
}

void mclRequestEngineRestartNow() {
    CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient();
    // A direct restart on a queue thread would make the stop wait for the thread it runs on. On
    // other threads mclRestartEngine runs in the call, so its exceptions reach the caller and are
    // not just logged.
    if (client != nullptr && client->IsQDCAThread(std::this_thread::get_id()))
        MCLEngineRestarter::restartEngine();
    else
        mclRestartEngine();
}

}  // namespace objectlayer
