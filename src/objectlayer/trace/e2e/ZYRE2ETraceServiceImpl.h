// The end-to-end trace service: what the application uses to trace one business transaction of the device through
// the back end.
//
//     auto service = ZYRE2ETraceServiceImpl::getInstance();
//     service->setTraceLevel(2);
//     service->startTrace();                     // a new transaction with one step
//     ... each package synchronisation: createNewTraceMessage(), fill it, addMessage() ...
//     std::vector<uint8_t> xml = service->stopTrace();
//     service->uploadTrace(xml);                 // over the messaging connection
//
// startTrace() while a trace runs throws ZYRE2ETraceIllegalStateException 40001, stopTrace() without one 40002,
// addMessage() of a message without request record 40003. uploadTrace() throws ZYRE2ETraceUploadException: 40004
// without bytes, 21012 when the upload handler fails (its exception is the cause), 40005 when the answer does not
// contain "200 OK".
//
// Threads: every operation may be called from any thread. The trace state is guarded by the service's mutex, held
// across the document changes of start and stop and of createNewTraceMessage (so two synchronisations starting at
// once get distinct requests), but never while the upload handler or the messaging client runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/trace/e2e/ZYRE2ETraceController.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceExceptions.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceMessage.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class ZYRE2ETraceService {
  public:
    virtual ~ZYRE2ETraceService() = default;
    virtual bool isTraceEnabled() = 0;
    // The end-to-end level (0 none, 1 low, 2 medium, 3 high) for the next start; not checked.
    virtual void setTraceLevel(int32_t level) = 0;
    virtual void startTrace() = 0;
    // The trace's XML document in UTF-8.
    virtual std::vector<uint8_t> stopTrace() = 0;
    // True on success; otherwise throws.
    virtual bool uploadTrace(const std::optional<std::vector<uint8_t>>& xml) = 0;
};

class ZYRE2ETraceServiceImpl : public platform::Object, public ZYRE2ETraceService {
  public:
    static constexpr const char16_t* kDefaultTransactionName = u"Tarvik Mobile SDK iOS Client";

    // The process's service, created on first use.
    static std::shared_ptr<ZYRE2ETraceServiceImpl> getInstance();

    bool isTraceEnabled() override;
    bool isTraceStopped();
    void setTraceLevel(int32_t level) override;
    int32_t traceLevel();
    void startTrace() override;
    std::vector<uint8_t> stopTrace() override;
    bool uploadTrace(const std::optional<std::vector<uint8_t>>& xml) override;

    // A new message holding a new request record of the running trace's step. Called only while a trace runs;
    // before this service has started any trace the message has no request record (addMessage then throws 40003).
    std::shared_ptr<ZYRE2ETraceMessage> createNewTraceMessage();
    // Writes the message into its request record and ends that request.
    void addMessage(ZYRE2ETraceMessage& message);

    // The running trace's transaction and step, or nullptr.
    std::shared_ptr<ZYRE2ETraceTransaction> transaction();
    std::shared_ptr<ZYRE2ETraceStep> step();

    // Back to idle: not started, not stopped, level 0. For tests.
    void resetForTesting();

    ZYRE2ETraceServiceImpl() = default;

  private:
    platform::Mutex mutex_;
    bool started_ KOLVAET_GUARDED_BY(mutex_) = false;
    bool stopped_ KOLVAET_GUARDED_BY(mutex_) = false;
    int32_t traceLevel_ KOLVAET_GUARDED_BY(mutex_) = 0;
    ZYRE2ETraceController* controller_ KOLVAET_GUARDED_BY(mutex_) = nullptr;
    std::shared_ptr<ZYRE2ETraceTransaction> transaction_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<ZYRE2ETraceStep> step_ KOLVAET_GUARDED_BY(mutex_);
};

}  // namespace objectlayer
