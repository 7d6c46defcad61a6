// ZYRCFSCTrace: the process-wide call-trace writer, and ZYRCFSCTraceWriter, the object behind it.
//
// Callers on any thread hand finished records (ZYRCFSCTraceRequest, Part of the generated finders and operations)
// to log(); a writer thread of the trace's own takes everything queued in one batch and writes the text of each
// record, oldest first, as one entry of the messaging client's debug log (MessagingClientLib::log at level 1).
// Callers only append under the queue's lock; formatting and output happen on the writer thread.
//
// Levels: 0 off (the start; callers make no records, but logError() is still written), 1 one plain record per
// traced call, 2 one detail record per traced call. The connection profile and the messaging front end set it from
// the server's trace level; nothing lowers it again.
//
// The writer thread starts exactly once, with the first log(), logError(), logAll() below level 2 or startTrace(),
// never with logDetail(), and runs until the process ends; entries still queued at the end are not written.
// Entries are dropped without a report when no messaging client is installed.
//
//     if (ZYRCFSCTrace::isEnabled()) { auto r = ZYRCFSCTraceRequest::initWithParams(...); ...; ZYRCFSCTrace::log(r); }
//     ZYRCFSCTrace::logError(u"fail in ZYRApplication--registerApplication: ...");
//
// Threads: every operation may be called from any thread; none throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/ZYRCFSCTraceRequestQueue.h"

namespace objectlayer {

// The trace levels of the header comment: one plain record, one detail record per traced call.
inline constexpr int32_t kTracePlain = 1;
inline constexpr int32_t kTraceDetail = 2;

class ZYRCFSCTraceWriter : public std::enable_shared_from_this<ZYRCFSCTraceWriter> {
  public:
    using Text = std::optional<std::u16string>;
    using Output = std::function<void(const std::shared_ptr<ZYRCFSCTraceRequest>& record)>;

    // A writer that hands each record to `output` on its thread. A detached writer's thread runs until the process
    // ends (the process-wide trace); otherwise the destructor stops and joins it (tests). Make it with
    // std::make_shared: a detached thread keeps its writer alive.
    ZYRCFSCTraceWriter(Output output, bool detached);
    ~ZYRCFSCTraceWriter();
    ZYRCFSCTraceWriter(const ZYRCFSCTraceWriter&) = delete;
    ZYRCFSCTraceWriter& operator=(const ZYRCFSCTraceWriter&) = delete;

    void setTraceLevel(int32_t level) { traceLevel_.store(level, std::memory_order_relaxed); }
    int32_t getTraceLevel() const { return traceLevel_.load(std::memory_order_relaxed); }
    bool isEnabled() const { return getTraceLevel() != 0; }
    bool traceStarted() const { return traceStarted_.load(std::memory_order_acquire); }
    // How many writer threads this writer has started (never more than 1).
    int32_t threadStarts() const { return threadStarts_.load(); }

    // Starts the writer thread unless it runs.
    void startTrace();
    // Starts the thread if needed and queues the record (nullptr is ignored). The level is not consulted.
    void log(std::shared_ptr<ZYRCFSCTraceRequest> record);
    // Starts the thread if needed and queues a plain record with the five texts, begin time now and the calling
    // thread's name. The level is not consulted.
    void log(Text mboName, Text functionName, Text key, Text syncGroup, Text message);
    // Only when the thread already runs and the level is 2 or more: queues a detail record with the texts, begin
    // time now, the flags and the SQL and parameter texts. Never starts the thread.
    void logDetail(Text mboName, Text functionName, Text key, Text syncGroup, Text message, bool isPending, bool isNew,
                   bool isUpdated, bool isDeleted, bool isCreated, Text sql, Text parameters);
    // Level 2: logDetail; level 1: the plain log with the five texts; any other level: logError(message).
    void logAll(Text mboName, Text functionName, Text key, Text syncGroup, Text message, bool isPending, bool isNew,
                bool isUpdated, bool isDeleted, bool isCreated, Text sql, Text parameters);
    // A plain record whose context is "ERROR=" and the text, whatever the level.
    void logError(const Text& text);

    const std::shared_ptr<ZYRCFSCTraceRequestQueue>& inBufQ() const { return inBufQ_; }
    const std::shared_ptr<ZYRCFSCTraceRequestQueue>& outBufQ() const { return outBufQ_; }

  private:
    // The body of the writer thread (the name is the system's).
    void dedicadedCFSCLogging();

    Output output_;
    const bool detached_;
    std::atomic<bool> traceStarted_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int32_t> threadStarts_{0};
    std::atomic<int32_t> traceLevel_{0};
    std::shared_ptr<ZYRCFSCTraceRequestQueue> outBufQ_;
    std::shared_ptr<ZYRCFSCTraceRequestQueue> inBufQ_;
    std::mutex startMutex_;
    std::thread thread_;  // joinable only for a writer that is not detached; guarded by startMutex_
};

class ZYRCFSCTrace {
  public:
    using Text = std::optional<std::u16string>;

    // The process-wide writer, made on the first call with level 0 and no thread; it also becomes the
    // ZYRErrorTraceService of the service registry, so the utilities' caught errors reach the call trace.
    static ZYRCFSCTraceWriter& getInstance();

    static void setTraceLevel(int32_t level) { getInstance().setTraceLevel(level); }
    static int32_t getTraceLevel() { return getInstance().getTraceLevel(); }
    static bool isEnabled() { return getInstance().isEnabled(); }
    static void startTrace() { getInstance().startTrace(); }
    static void log(std::shared_ptr<ZYRCFSCTraceRequest> record) { getInstance().log(std::move(record)); }
    static void log(Text mboName, Text functionName, Text key, Text syncGroup, Text message) {
        getInstance().log(std::move(mboName), std::move(functionName), std::move(key), std::move(syncGroup),
                          std::move(message));
    }
    static void logDetail(Text mboName, Text functionName, Text key, Text syncGroup, Text message, bool isPending,
                          bool isNew, bool isUpdated, bool isDeleted, bool isCreated, Text sql, Text parameters) {
        getInstance().logDetail(std::move(mboName), std::move(functionName), std::move(key), std::move(syncGroup),
                                std::move(message), isPending, isNew, isUpdated, isDeleted, isCreated, std::move(sql),
                                std::move(parameters));
    }
    static void logAll(Text mboName, Text functionName, Text key, Text syncGroup, Text message, bool isPending,
                       bool isNew, bool isUpdated, bool isDeleted, bool isCreated, Text sql, Text parameters) {
        getInstance().logAll(std::move(mboName), std::move(functionName), std::move(key), std::move(syncGroup),
                             std::move(message), isPending, isNew, isUpdated, isDeleted, isCreated, std::move(sql),
                             std::move(parameters));
    }
    static void logError(const Text& text) { getInstance().logError(text); }

    // Writes the record's text to the messaging client's log at level 1; nullptr, or no client, writes nothing.
    static void writeLog(const std::shared_ptr<ZYRCFSCTraceRequest>& record);
};

}  // namespace objectlayer
