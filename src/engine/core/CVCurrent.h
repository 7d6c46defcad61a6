// The record of the request being served (CVCurrent) and the process-wide engine state (CVEngineGlobals).
//
// One engine-wide recursive mutex serialises all engine work in the process. Every public entry brackets
// its work with cvEngineEnter / cvEngineLeave; only the outermost entry makes its context current and
// clears the request's error state. CVCurrent is meaningful only while the engine mutex is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/core/CVCollation.h"
#include "engine/core/CVError.h"
#include "engine/core/CVLocks.h"

struct CVDatabase;  // the database object (database core); it derives from CVDbState
struct CVStatement;
struct CVStatementListEntry;
class CVStreamRegistry;

// What the core needs of a database: its failure state and its text settings. The database object of the
// database core derives from this record, so the current database of CVCurrent is reached as a CVDbState
// everywhere in the core.
struct CVDbState {
    const CVCollation* collation = nullptr;  // null: "1252LATIN1"
    uint8_t utf8 = 0;                        // text is stored as UTF-8
    uint8_t caseSensitive = 0;               // the "case" creation parameter was "respect"

    uint16_t recoveryDepth = 0;   // raised around work that must not fail half-way (the error-keeping bracket)
    uint8_t damaged = 0;          // set whenever a storage or I/O failure is reported
    uint8_t failureRecorded = 0;  // once set, the database is failed until it is stopped
    CVError firstFailure;         // the recorded failure, reported by every later request

    [[nodiscard]] bool InRecoveryOrDamaged() const { return recoveryDepth != 0 || damaged != 0; }
};

constexpr uint8_t kCVNoTransactionSlot = 15;
constexpr uint8_t kCVSystemTransactionSlot = 14;
constexpr int kCVConnectionSlots = 16;
constexpr int kCVDatabaseSlots = 8;

struct CVCurrent {
    CVContext* context = nullptr;
    uint8_t connectionSlot = kCVNoConnectionSlot;
    uint8_t errorPosted = 0;    // an error was posted during this request
    uint8_t failurePosted = 0;  // the error posted last recorded the database's failure
    uint8_t errorCount = 0;     // errors posted during this request (wraps)
    uint8_t savedFlag = 0;
    CVError savedError;
    uint8_t transactionSlot = kCVNoTransactionSlot;
    CVDbState* database = nullptr;  // none when the transaction slot is 15
    uint8_t nestingCount = 0;       // depth of cvEngineEnter on the owning thread
    uint32_t workCounter = 0;       // record pins and scanned pages since the last yield
    CVError previousError;          // what the context held before the most recent error was posted
};

// A connection slot as far as the core needs it; registration and connections fill it.
struct CVConnectionSlot {
    CVContext* context = nullptr;
    uint8_t transactionSlot = kCVNoTransactionSlot;
    CVDbState* database = nullptr;
};

// Entry points installed by optional features. Each may be null; the callers define the empty behaviour.
using CVStatementDropFn = void (*)(CVStatement* statement);
// The publication row filter as the core uses it (the SQL layer builds it): Prepare compiles the filter of the
// selected publications' article conditions for one table; IsRowSelected answers for one row of that table
// (false also when the evaluation failed).
class CVRowFilter {
  public:
    virtual ~CVRowFilter() = default;
    [[nodiscard]] virtual bool Prepare(struct CVTableDescriptor* table) = 0;
    [[nodiscard]] virtual bool IsRowSelected(const class CVRowBuffer& row) = 0;
};
// A filter over the publications whose bits are set in publicationMask; null when none could be made.
using CVRowFilterFactoryFn = std::unique_ptr<CVRowFilter> (*)(uint64_t publicationMask);
using CVSyncShutdownHookFn = void (*)(struct CVEngineGlobals* globals);
using CVSyncHookReleaseFn = void (*)(CVDatabase* database);
using CVSyncObserverFn = int (*)(void* observerData, const void* status);
// Runs one synchronisation; failures are posted in the error block. optionLength all ones = NUL-terminated.
using CVRunSyncProfileFn = void (*)(CVContext* connection, const char* profileName, const char* optionText,
                                    uint32_t optionLength, CVSyncObserverFn observer, void* observerData);
// Returns non-zero when it produced a result and then sets *length to the result's length.
using CVServerNotificationFn = int (*)(const char* parameterText, const char* firstArgument, const char* thirdArgument,
                                       char* result, uint32_t* length);
using CVProviderReleaseFn = void (*)();

struct CVEngineGlobals {
    CVContext* registeredContexts = nullptr;  // head of the list kept by registration
    CVConnectionSlot connections[kCVConnectionSlots];
    CVDbState* databases[kCVDatabaseSlots] = {};
    CVStatementListEntry* statementList = nullptr;
    CVStatementListEntry* lastFoundStatement = nullptr;  // in statementList; cleared when it leaves
    CVStatementDropFn statementDrop = nullptr;
    CVRowFilterFactoryFn rowFilterFactory = nullptr;
    CVSyncShutdownHookFn syncShutdownHook = nullptr;
    CVSyncHookReleaseFn syncHookRelease = nullptr;
    CVRunSyncProfileFn runSyncProfile = nullptr;
    CVServerNotificationFn serverNotification = nullptr;
    CVProviderReleaseFn releaseEncryptionProviders = nullptr;
    CVStreamRegistry* streamRegistry = nullptr;
    uint8_t registrationCount KOLVAET_GUARDED_BY(gCVSpinLock) = 0;
    uint8_t engineCounter = 0;  // raised and lowered by the programming interface; no effect in the engine
    std::unique_ptr<CVSharedMutex> engineMutex;
};

// The process-wide records. Touch them only with the engine mutex held (the registration count and the
// engine mutex slot only under the spin lock). Inline because every request and most engine calls reach
// them: CVCurrent is constant-initialised and trivially destructible, so its accessor is a plain address.
inline CVCurrent& cvCurrent() {
    static CVCurrent current;
    return current;
}
inline CVEngineGlobals& cvEngineGlobals() {
    static CVEngineGlobals globals;
    return globals;
}

// Requests to stop the statement a connection is running, by connection slot. Set from any thread or from a
// signal handler (a lock-free store), seen by the statement's next row or record it reads; the caller clears
// the request before it starts a statement.
extern std::atomic<uint8_t> gCVInterruptRequests[256];
static_assert(std::atomic<uint8_t>::is_always_lock_free, "an interrupt request is set from a signal handler");
inline void cvRequestInterrupt(uint8_t connectionSlot) {
    gCVInterruptRequests[connectionSlot].store(1, std::memory_order_relaxed);
}
inline void cvClearInterrupt(uint8_t connectionSlot) {
    gCVInterruptRequests[connectionSlot].store(0, std::memory_order_relaxed);
}
// Posts -299 and clears the request (the statement then fails and its changes are undone).
bool cvTakeInterrupt();
// True, with -299 posted, when the running request's connection was asked to stop.
inline bool cvInterruptPosted() {
    if (gCVInterruptRequests[cvCurrent().connectionSlot].load(std::memory_order_relaxed) == 0)
        return false;
    return cvTakeInterrupt();
}

// Registers a use of the engine mutex: under the spin lock creates the shared engine mutex if needed and
// adds one to the registration count, then locks the engine mutex. Returns 1 with the mutex held; on lack
// of memory writes -78 into ctx's sqlcode and returns 0.
[[nodiscard]] int cvEngineInitMutex(CVContext* ctx) KOLVAET_TRY_ACQUIRE(1, gCVEngineMutex);
// Unlocks the engine mutex taken by cvEngineInitMutex (no request entered).
void cvEngineMutexUnlock() KOLVAET_RELEASE(gCVEngineMutex);
// Ends the caller's engine entry (nesting count - 1) and unlocks the engine mutex once, then under the spin
// lock drops one registration; the last one runs the
// synchronisation shutdown hook and the provider release when installed, destroys the engine mutex and
// clears CVEngineGlobals.
void cvUnregisterContext() KOLVAET_RELEASE(gCVEngineMutex);

// Locks the engine mutex (recursively). The outermost entry makes ctx current, clears its error and the
// error-posted flag and takes the connection slot from result word 5 (254: no transaction slot, no database).
// The engine mutex must exist (a context was registered).
// How many times a thread has taken the engine (an outermost entry, or a resumption after a suspension), counted
// under its mutex; read without it, a copy of engine state taken at count n is still what the engine holds while
// the count is n.
extern std::atomic<uint64_t> gCVEngineEntries;
inline uint64_t cvEngineEntries() {
    return gCVEngineEntries.load(std::memory_order_relaxed);
}
void cvEngineEnter(CVContext* ctx) KOLVAET_ACQUIRE(gCVEngineMutex);
void cvEngineLeave() KOLVAET_RELEASE(gCVEngineMutex);

// cvEngineEnter for the life of the object, cvEngineLeave on every way out of its scope.
class KOLVAET_SCOPED_CAPABILITY CVEngineRequest {
  public:
    explicit CVEngineRequest(CVContext* ctx) KOLVAET_ACQUIRE(gCVEngineMutex) { cvEngineEnter(ctx); }
    ~CVEngineRequest() KOLVAET_RELEASE() { cvEngineLeave(); }
    CVEngineRequest(const CVEngineRequest&) = delete;
    CVEngineRequest& operator=(const CVEngineRequest&) = delete;
};

// Save area of cvEngineSuspend / cvEngineResume: the whole CVCurrent.
struct CVEngineSaveArea {
    CVCurrent saved;
};
// Hooks of the page cache that suspend and resume use for a scan position; installed by the page cache.
using CVScanUnpinFn = void (*)(void* scanPosition);
using CVScanRepinFn = void (*)(void* scanPosition);  // marks the position lost when its page is gone
void cvSetScanPinHooks(CVScanUnpinFn unpin, CVScanRepinFn repin);
// Releases the engine mutex around a network wait or a progress callback, saving CVCurrent. With
// yieldWanted and more than 200 units of work counted, the counter is reset and the processor yielded.
// The pair leaves the engine mutex as it found it; the analysis does not follow the gap between them.
void cvEngineSuspend(CVEngineSaveArea* save, bool yieldWanted, void* scanPosition);
void cvEngineResume(const CVEngineSaveArea* save, void* scanPosition);

// Raise and lower the process-wide counter of the programming interface.
void cvEngineCounterIncrement();
void cvEngineCounterDecrement();
