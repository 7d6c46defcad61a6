// ZYRSynchronizationGroupImpl: the group object of one publication of a package. Its server-initiated
// synchronisation settings live in the package's subscription table and are written by save().
//
// Threads: made for one request; not shared.
#pragma once

#include <memory>
#include <string>

#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"

namespace objectlayer {

class ZYRDatabaseDelegate;

class ZYRSynchronizationGroupImpl final : public platform::Object, public ZYRSynchronizationGroup {
  public:
    static std::shared_ptr<ZYRSynchronizationGroupImpl> getInstance(std::u16string name,
                                                                   std::shared_ptr<ZYRDatabaseDelegate> delegate);
    ZYRSynchronizationGroupImpl(std::u16string name, std::shared_ptr<ZYRDatabaseDelegate> delegate);

    std::u16string name() const override { return name_; }
    bool adminLock() const override { return adminLock_; }
    bool enableSIS() const override { return enable_; }
    void setEnableSIS(bool enable) override { enable_ = enable; }
    int32_t interval() const override { return interval_; }
    void setInterval(int32_t interval) override { interval_ = interval; }
    void save() override;
    // The names of the group's entities, in metadata order.
    std::shared_ptr<ZYRStringList> getEntityNames() const override;
    const std::shared_ptr<ZYRDatabaseDelegate>& delegate() const { return delegate_; }

  private:
    std::u16string name_;
    std::shared_ptr<ZYRDatabaseDelegate> delegate_;
    bool adminLock_ = false;
    bool enable_ = false;
    int32_t interval_ = 0;
};

}  // namespace objectlayer
