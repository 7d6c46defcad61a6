// ZYRE2ETraceStep: one step of an end-to-end trace transaction, holding the requests recorded during it; and
// ZYRE2ETraceTransaction, the business transaction that holds the steps and writes the trace XML.
//
// XML (no indentation, CR LF line ends, attributes in the order they were set, every value escaped):
//   <?xml version="1.0" encoding="utf-8"?><BusinessTransaction name=".." time=".." id=".." ...>
//   <TransactionStep name="Step-1" id="<root>-1" time=".." traceflags="0A89" reqType="http">
//   <Message dsrGuid=".." id="1" name="" protocol="http"> ... </Message>
//   <click_leftButton_timestamps>..</click_leftButton_timestamps>   (when user actions were recorded)
//   </TransactionStep>
//   </BusinessTransaction>
// A step without requests writes nothing.
//
// Threads: steps and transactions guard their lists and attributes with their own mutex; the user-action times
// are process-wide and guarded by one mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/trace/PerformanceCounter.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceRequest.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceSupport.h"
#include "platform/core/Object.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class ZYRE2ETraceStep : public platform::Object {
  public:
    // A new step numbered with the settings' current step count (attributes "name" "Step-<n>", "id"
    // "<root context hex>-<n>", "time", "traceflags"); clears the user-action times.
    static std::shared_ptr<ZYRE2ETraceStep> createStep();
    ZYRE2ETraceStep();

    // The step's element, or the empty text (and a system-log line) when it holds no request.
    std::u16string getXML();
    bool endStep() { return true; }
    // Appends the current time and a blank to the user-action times.
    static void addUIAction();
    // The user-action times, or nullopt when none were recorded since the last step was created.
    static std::optional<std::u16string> userActionTimes();

    ZYRE2EAttributes StepAttributes() const;
    void setStepAttributes(ZYRE2EAttributes attributes);
    std::vector<std::shared_ptr<ZYRE2ETraceRequest>> Messages() const;
    void addMessage(std::shared_ptr<ZYRE2ETraceRequest> request);
    // Always empty.
    std::vector<platform::ObjectPtr> Events() const { return {}; }
    std::shared_ptr<PerformanceCounter> perfCounter() const;
    void setPerfCounter(std::shared_ptr<PerformanceCounter> counter);
    // The step's counter, created on first use.
    std::shared_ptr<PerformanceCounter> perfmCounter();

  private:
    mutable platform::Mutex mutex_;
    ZYRE2EAttributes attributes_ KOLVAET_GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<ZYRE2ETraceRequest>> messages_ KOLVAET_GUARDED_BY(mutex_);
    std::shared_ptr<PerformanceCounter> counter_ KOLVAET_GUARDED_BY(mutex_);
};

class ZYRE2ETraceTransaction : public platform::Object {
  public:
    static constexpr const char16_t* kDefaultName = u"MobileTraceTransaction";
    static constexpr const char16_t* kDefaultClientHost = u"DEMO-Client";

    // A new transaction with a new root context id (stored in the settings, whose request and step counts are
    // reset): name "MobileTraceTransaction", status 1, attributes "name", "time", "id", "clientHost"
    // ("DEMO-Client"), "xmlVersion" ("7.1.05"), "clientType" ("Mobile").
    static std::shared_ptr<ZYRE2ETraceTransaction> createTransaction();
    // The same; a given non-empty name or client host replaces the default.
    static std::shared_ptr<ZYRE2ETraceTransaction> createTransactionWithName(
        const std::optional<std::u16string>& name, const std::optional<std::u16string>& clientHost);

    std::u16string getXML() const;
    // Clears id, name, steps and attributes. Always true.
    bool endTransaction();

    std::optional<std::u16string> TrName() const;
    void setTrName(std::optional<std::u16string> name);
    std::optional<std::u16string> TrId() const;
    void setTrId(std::optional<std::u16string> id);
    uint32_t TrStatus() const;
    void setTrStatus(uint32_t status);
    ZYRE2EAttributes TrAttributes() const;
    void setTrAttributes(ZYRE2EAttributes attributes);
    // Sets one attribute; an absent value removes it.
    void setTrAttribute(const std::u16string& name, const std::optional<std::u16string>& value);
    std::vector<std::shared_ptr<ZYRE2ETraceStep>> TrSteps() const;
    void setTrSteps(std::vector<std::shared_ptr<ZYRE2ETraceStep>> steps);
    void addStep(std::shared_ptr<ZYRE2ETraceStep> step);
    // The last step, or nullptr.
    std::shared_ptr<ZYRE2ETraceStep> lastStep() const;

  private:
    mutable platform::Mutex mutex_;
    std::optional<std::u16string> name_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<std::u16string> id_ KOLVAET_GUARDED_BY(mutex_);
    uint32_t status_ KOLVAET_GUARDED_BY(mutex_) = 0;
    ZYRE2EAttributes attributes_ KOLVAET_GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<ZYRE2ETraceStep>> steps_ KOLVAET_GUARDED_BY(mutex_);
};

}  // namespace objectlayer
