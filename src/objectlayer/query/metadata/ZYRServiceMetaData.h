// ZYRServiceMetaData: the plain class record of a service class, with the two switches rpc and sms (both false
// by default). Threads: the two switches are atomic; everything else as ZYRClassMetaData.
#pragma once

#include <atomic>
#include <memory>

#include "objectlayer/query/metadata/ZYRClassMetaData.h"

namespace objectlayer {

class ZYRServiceMetaData : public ZYRClassMetaData {
  public:
    using Ptr = std::shared_ptr<ZYRServiceMetaData>;

    static Ptr getInstance() { return std::make_shared<ZYRServiceMetaData>(); }

    bool isService() const override { return true; }
    bool rpc() const { return rpc_.load(); }
    void setRpc(bool value) { rpc_.store(value); }
    bool sms() const { return sms_.load(); }
    void setSms(bool value) { sms_.store(value); }

  private:
    std::atomic<bool> rpc_{false};
    std::atomic<bool> sms_{false};
};

}  // namespace objectlayer
