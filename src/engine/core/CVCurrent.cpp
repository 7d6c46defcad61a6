#include "engine/core/CVCurrent.h"

#include <thread>

namespace {
CVScanUnpinFn gScanUnpin = nullptr;
CVScanRepinFn gScanRepin = nullptr;
constexpr uint32_t kYieldWork = 200;
}  // namespace

CVCurrent& cvCurrent() {
    static CVCurrent current;
    return current;
}

CVEngineGlobals& cvEngineGlobals() {
    static CVEngineGlobals globals;
    return globals;
}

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
    mutex->mutex.lock();
    return 1;
}

void cvEngineMutexUnlock() {
    cvEngineGlobals().engineMutex->mutex.unlock();
}

void cvUnregisterContext() {
    CVEngineGlobals& globals = cvEngineGlobals();
    CVCurrent& current = cvCurrent();
    if (current.nestingCount > 0) {
        --current.nestingCount;
    }
    globals.engineMutex->mutex.unlock();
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
    globals.engineMutex->mutex.lock();
    if (++current.nestingCount != 1) {
        return;
    }
    current.context = ctx;
    current.errorPosted = 0;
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
    if (current.nestingCount > 0 && --current.nestingCount == 0) {
        // Outside a request there is no current context: an error posted after the caller's context is gone
        // must find nothing to write into.
        current.context = nullptr;
        current.database = nullptr;
    }
    cvEngineGlobals().engineMutex->mutex.unlock();
}

void cvSetScanPinHooks(CVScanUnpinFn unpin, CVScanRepinFn repin) {
    gScanUnpin = unpin;
    gScanRepin = repin;
}

void cvEngineSuspend(CVEngineSaveArea* save, bool yieldWanted, void* scanPosition) {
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

void cvEngineResume(const CVEngineSaveArea* save, void* scanPosition) {
    cvEngineGlobals().engineMutex->mutex.lock();
    cvCurrent() = save->saved;
    if (scanPosition && gScanRepin) {
        gScanRepin(scanPosition);
    }
}

void cvEngineCounterIncrement() {
    ++cvEngineGlobals().engineCounter;
}
void cvEngineCounterDecrement() {
    --cvEngineGlobals().engineCounter;
}
