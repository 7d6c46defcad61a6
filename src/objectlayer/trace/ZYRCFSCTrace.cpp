/*
 * Passes call-trace records from any thread to one writer thread through two queues. The log
 * methods fill a record on the caller's thread and append it to inBufQ_; the writer thread moves
 * what is waiting to outBufQ_ and hands each record to the output function. For the process-wide
 * writer that function is writeLog(), which passes the text to the messaging client. The thread is
 * started on demand by startTrace().
 */
#include "objectlayer/trace/ZYRCFSCTrace.h"

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRServiceRegistry.h"
#include "objectlayer/trace/TraceQuietly.h"
#include "objectlayer/util/ZYRErrorTraceService.h"
#include "platform/core/Date.h"
#include "platform/core/Format.h"

namespace objectlayer {

ZYRCFSCTraceWriter::ZYRCFSCTraceWriter(Output output, bool detached)
    : output_(std::move(output)),
      detached_(detached),
      outBufQ_(ZYRCFSCTraceRequestQueue::getInstance()),
      inBufQ_(ZYRCFSCTraceRequestQueue::getInstance()) {}

ZYRCFSCTraceWriter::~ZYRCFSCTraceWriter() {
    // The stop flag is set before the queue is closed, so the loop finds it set when it next tests
    // its condition after the close.
    stopping_.store(true);
    inBufQ_->close();
    std::lock_guard<std::mutex> lock(startMutex_);
    if (thread_.joinable())
        thread_.join();
}

// The first test spares later calls the mutex; the second, under the mutex, stops two first
// callers from both starting a thread.
void ZYRCFSCTraceWriter::startTrace() {
    if (traceStarted_.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(startMutex_);
    if (traceStarted_.load(std::memory_order_relaxed))
        return;
    threadStarts_.fetch_add(1);
    if (detached_) {
        // The thread keeps the writer alive, so it never runs on a destroyed object.
        std::thread([self = shared_from_this()] { self->dedicadedCFSCLogging(); }).detach();
    } else {
        // A plain this is enough here because the destructor joins the thread before the members
        // go away.
        thread_ = std::thread([this] { dedicadedCFSCLogging(); });
    }
    // Set only after the thread has been created, so a failed creation leaves the flag false and a
    // later call tries again.
    traceStarted_.store(true, std::memory_order_release);
}

void ZYRCFSCTraceWriter::log(std::shared_ptr<ZYRCFSCTraceRequest> record) {
    startTrace();
    if (record)
        inBufQ_->enqueue(std::move(record));
}

void ZYRCFSCTraceWriter::log(Text mboName, Text functionName, Text key, Text syncGroup, Text message) {
    startTrace();
    auto record = ZYRCFSCTraceRequest::getInstance();
    record->setMboName(std::move(mboName));
    record->setFunctionName(std::move(functionName));
    record->setKey(std::move(key));
    record->setSyncGroup(std::move(syncGroup));
    record->setContext(std::move(message));
    // Time and thread name must be taken here on the calling thread; the writer thread runs later
    // and under its own name.
    record->setBeginTime(platform::Date::now());
    record->setThreadName(ZYRCFSCTraceRequest::currentThreadName());
    inBufQ_->enqueue(std::move(record));
}

void ZYRCFSCTraceWriter::logDetail(Text mboName, Text functionName, Text key, Text syncGroup, Text message,
                                   bool isPending, bool isNew, bool isUpdated, bool isDeleted, bool isCreated, Text sql,
                                   Text parameters) {
    // Both tests come before the record is made, so a call that is not traced allocates no record.
    if (!traceStarted() || getTraceLevel() < 2)
        return;
    auto record = ZYRCFSCTraceDetailRequest::getInstance();
    record->setMboName(std::move(mboName));
    record->setFunctionName(std::move(functionName));
    record->setKey(std::move(key));
    record->setSyncGroup(std::move(syncGroup));
    record->setContext(std::move(message));
    record->setBeginTime(platform::Date::now());
    record->setIsPending(isPending);
    record->setIsNew(isNew);
    record->setIsUpdated(isUpdated);
    record->setIsDeleted(isDeleted);
    record->setIsCreated(isCreated);
    record->setSqlquery(std::move(sql));
    record->setParameters(std::move(parameters));
    record->setThreadName(ZYRCFSCTraceRequest::currentThreadName());
    inBufQ_->enqueue(std::move(record));
}

void ZYRCFSCTraceWriter::logAll(Text mboName, Text functionName, Text key, Text syncGroup, Text message, bool isPending,
                                bool isNew, bool isUpdated, bool isDeleted, bool isCreated, Text sql, Text parameters) {
    // The match is exact, unlike the "2 or more" in logDetail(): at level 3 this takes the default
    // branch. At level 0 the message is still queued, as "ERROR=" and its text.
    switch (getTraceLevel()) {
        case 2:
            logDetail(std::move(mboName), std::move(functionName), std::move(key), std::move(syncGroup),
                      std::move(message), isPending, isNew, isUpdated, isDeleted, isCreated, std::move(sql),
                      std::move(parameters));
            break;
        case 1:
            log(std::move(mboName), std::move(functionName), std::move(key), std::move(syncGroup), std::move(message));
            break;
        default:
            logError(message);
            break;
    }
}

// Uses the plain log(), so it starts the thread if needed; "timeout" becomes a record with the
// context "ERROR=timeout" and no other texts.
void ZYRCFSCTraceWriter::logError(const Text& text) {
    log(std::nullopt, std::nullopt, std::nullopt, std::nullopt, platform::format(u"ERROR=%@", text));
}

// Output works from outBufQ_, so callers can go on appending to inBufQ_ meanwhile. If two records
// arrive while a batch of three is being written, they form the next batch. The stop flag is
// tested between batches, so a batch already moved is written to its end.
void ZYRCFSCTraceWriter::dedicadedCFSCLogging() {
    while (!stopping_.load()) {
        if (!inBufQ_->peek())
            continue;
        while (inBufQ_->size() != 0) {
            if (auto record = inBufQ_->dequeue())
                outBufQ_->enqueue(std::move(record));
        }
        for (int32_t i = 0; i < outBufQ_->size(); ++i) {
            // The cast is unchecked, so whatever is put into inBufQ_ has to be a
            // ZYRCFSCTraceRequest or derive from it.
            auto record = std::static_pointer_cast<ZYRCFSCTraceRequest>(outBufQ_->getObject(i));
            // One entry that cannot be written must not end the trace.
            traceQuietly([&] { output_(record); });
        }
        // The batch's records are released here, before the next wait.
        outBufQ_->clear();
    }
}

namespace {

// Lets code that knows only the ZYRErrorTraceService interface write its errors to the
// process-wide trace.
class CallTraceErrorService final : public ZYRErrorTraceService {
  public:
    void logError(const std::u16string& text) override { ZYRCFSCTrace::logError(text); }
};

}  // namespace

ZYRCFSCTraceWriter& ZYRCFSCTrace::getInstance() {
    // The static initialiser runs once even when threads race for the first call. The writer is
    // held by a shared_ptr because startTrace() calls shared_from_this() for the detached thread.
    static const std::shared_ptr<ZYRCFSCTraceWriter> instance = [] {
        auto writer = std::make_shared<ZYRCFSCTraceWriter>(&ZYRCFSCTrace::writeLog, /*detached=*/true);
        // Runs inside that initialiser, so registering must not itself call ZYRCFSCTrace: entering
        // getInstance() again at this point is undefined behaviour.
        ZYRServiceRegistry::sharedInstance().registerService<ZYRErrorTraceService>(
            std::make_shared<CallTraceErrorService>());
        return writer;
    }();
    return *instance;
}

void ZYRCFSCTrace::writeLog(const std::shared_ptr<ZYRCFSCTraceRequest>& record) {
    if (!record)
        return;
    // The messaging client's log reports nothing; neither does the trace.
    traceQuietly([&] {
        // The client is looked up for each record, so one installed later receives the entries
        // written from then on.
        if (auto client = MessagingClientLib::getInstance())
            client->log(record->description(), 1);
    });
}

}  // namespace objectlayer
