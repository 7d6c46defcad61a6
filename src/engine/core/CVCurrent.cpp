#include "engine/core/CVCurrent.h"

#include <cassert>
#include <thread>

#include "engine/core/CVErrorPost.h"

namespace {
CVScanUnpinFn gScanUnpin = nullptr;
CVScanRepinFn gScanRepin = nullptr;
constexpr uint32_t kYieldWork = 200;

// The one place the engine mutex object is locked and unlocked: the analysis tracks gCVEngineMutex instead.
void lockEngineMutex(CVSharedMutex* mutex) KOLVAET_ACQUIRE(gCVEngineMutex) KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
    mutex->mutex.lock();
}
void unlockEngineMutex(CVSharedMutex* mutex) KOLVAET_RELEASE(gCVEngineMutex) KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
    mutex->mutex.unlock();
}
}  // namespace

std::atomic<uint64_t> gCVEngineEntries{0};

namespace {
// The mutex is held: no other thread changes the count.
void countEngineEntry() {
    gCVEngineEntries.store(gCVEngineEntries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
}  // namespace

int cvEngineInitMutex(CVContext* ctx) {
    CVEngineGlobals& globals = cvEngineGlobals();
    int32_t error = 0;
    cvSpinLock();
    if (!cvMutexAcquireShared(globals.engineMutex, &error)) {
        cvSpinUnlock();
        ctx->sqlcode = error;
        return 0;
    }
    ++globals.registrationCount;
    CVSharedMutex* mutex = globals.engineMutex.get();
    cvSpinUnlock();
    lockEngineMutex(mutex);
    countEngineEntry();
    return 1;
}

void cvEngineMutexUnlock() {
    unlockEngineMutex(cvEngineGlobals().engineMutex.get());
}

void cvUnregisterContext() {
    CVEngineGlobals& globals = cvEngineGlobals();
    CVCurrent& current = cvCurrent();
    if (current.nestingCount > 0) {
        --current.nestingCount;
    }
    unlockEngineMutex(globals.engineMutex.get());
    cvSpinLock();
    if (globals.registrationCount > 0) {
        --globals.registrationCount;
    }
    if (globals.registrationCount == 0) {
        if (globals.syncShutdownHook) {
            globals.syncShutdownHook(&globals);
        }
        if (globals.releaseEncryptionProviders) {
            globals.releaseEncryptionProviders();
        }
        cvMutexReleaseShared(globals.engineMutex);
        globals = CVEngineGlobals{};
    } else {
        cvMutexReleaseShared(globals.engineMutex);
    }
    cvSpinUnlock();
}

void cvEngineEnter(CVContext* ctx) {
    CVEngineGlobals& globals = cvEngineGlobals();
    CVCurrent& current = cvCurrent();
    lockEngineMutex(globals.engineMutex.get());
    if (++current.nestingCount != 1) {
        return;
    }
    countEngineEntry();
    current.context = ctx;
    current.errorPosted = 0;
    current.failurePosted = 0;
    ctx->ClearError();
    uint8_t slot = ctx->ConnectionSlot();
    current.connectionSlot = slot;
    if (slot < kCVConnectionSlots) {
        current.transactionSlot = globals.connections[slot].transactionSlot;
        current.database = globals.connections[slot].database;
    } else {
        current.transactionSlot = kCVNoTransactionSlot;
        current.database = nullptr;
    }
}

void cvEngineLeave() {
    CVCurrent& current = cvCurrent();
    assert(current.nestingCount > 0);  // every leave ends an enter of this thread
    if (current.nestingCount > 0 && --current.nestingCount == 0) {
        // Outside a request there is no current context: an error posted after the caller's context is gone
        // must find nothing to write into.
        current.context = nullptr;
        current.database = nullptr;
    }
    unlockEngineMutex(cvEngineGlobals().engineMutex.get());
}

void cvSetScanPinHooks(CVScanUnpinFn unpin, CVScanRepinFn repin) {
    gScanUnpin = unpin;
    gScanRepin = repin;
}

void cvEngineSuspend(CVEngineSaveArea* save, bool yieldWanted, void* scanPosition) KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
    CVCurrent& current = cvCurrent();
    bool yield = false;
    if (yieldWanted && current.workCounter > kYieldWork) {
        current.workCounter = 0;
        yield = true;
    }
    save->saved = current;
    if (scanPosition && gScanUnpin) {
        gScanUnpin(scanPosition);
    }
    cvEngineLeave();
    if (yield) {
        std::this_thread::yield();
    }
}

void cvEngineResume(const CVEngineSaveArea* save, void* scanPosition) KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
    lockEngineMutex(cvEngineGlobals().engineMutex.get());
    countEngineEntry();
    cvCurrent() = save->saved;
    if (scanPosition && gScanRepin) {
        gScanRepin(scanPosition);
    }
}

std::atomic<uint8_t> gCVInterruptRequests[256] = {};

bool cvTakeInterrupt() {
    gCVInterruptRequests[cvCurrent().connectionSlot].store(0, std::memory_order_relaxed);
    cvSetError(kCVErrInterrupted);
    return true;
}

void cvEngineCounterIncrement() {
    ++cvEngineGlobals().engineCounter;
}
void cvEngineCounterDecrement() {
    --cvEngineGlobals().engineCounter;
}
