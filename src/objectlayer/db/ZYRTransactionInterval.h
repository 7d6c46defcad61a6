// ZYRTransactionInterval: the performance interval of one database step ("[transaction commit]" of type
// "Transaction", "[<class> save]" of type "PersistenceWrite" ...), started when the performance agent is on and
// stopped at the end of the scope. Measuring never fails the database work it measures: the agent's errors are
// dropped.
#pragma once

#include <memory>
#include <string>

#include "objectlayer/trace/TraceQuietly.h"
#include "objectlayer/trace/ZYRPerfAgentServiceImpl.h"

namespace objectlayer {

class ZYRTransactionInterval {
  public:
    explicit ZYRTransactionInterval(std::u16string name, const char16_t* type = u"Transaction")
        : name_(std::move(name)) {
        if (!ZYRPerfAgentServiceImpl::isEnabled())
            return;
        // Measurement never fails the database work it measures.
        traceQuietly([&] {
            auto agent = ZYRPerfAgentServiceImpl::getInstance();
            agent->startInterval(name_, type);
            agent_ = std::move(agent);
        });
    }
    ~ZYRTransactionInterval() {
        if (agent_)
            traceQuietly([&] { agent_->stopInterval(name_); });
    }
    ZYRTransactionInterval(const ZYRTransactionInterval&) = delete;
    ZYRTransactionInterval& operator=(const ZYRTransactionInterval&) = delete;

  private:
    std::u16string name_;
    std::shared_ptr<ZYRPerfAgentServiceImpl> agent_;
};

}  // namespace objectlayer
