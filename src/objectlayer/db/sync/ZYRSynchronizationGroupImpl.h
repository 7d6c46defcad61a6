// ZYRSynchronizationGroupImpl: the group object of one publication of a package. Its server-initiated
// synchronisation settings are the group's row of the package's subscription table (ZYRSISSubscription), found
// when the group is built (or made new, unsaved) and written by save(). The setters change nothing stored.
//
// Errors: building and saving pass on the failures of the subscription's find and save.
// Threads: made for one request; not shared. Two groups of the same name write the same row.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objectlayer/db/sync/ZYRSISSubscription.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"

namespace objectlayer {

class ZYRDatabaseDelegate;

class ZYRSynchronizationGroupImpl final : public platform::Object, public ZYRSynchronizationGroup {
  public:
    static std::shared_ptr<ZYRSynchronizationGroupImpl> getInstance(std::u16string name,
                                                                   std::shared_ptr<ZYRDatabaseDelegate> delegate);
    ZYRSynchronizationGroupImpl(std::u16string name, std::shared_ptr<ZYRDatabaseDelegate> delegate);

    std::u16string name() const override { return sisSubscription_->syncGroup(); }
    bool adminLock() const override { return sisSubscription_->adminLock(); }
    bool enableSIS() const override { return sisSubscription_->enable(); }
    void setEnableSIS(bool enable) override { sisSubscription_->setEnable(enable); }
    int32_t interval() const override { return sisSubscription_->interval(); }
    void setInterval(int32_t interval) override { sisSubscription_->setInterval(interval); }
    // Takes the client id again (the empty text while the key generator has none, as when the group is built),
    // sets protocol "TCN", the address and application name of the synchronisation profile ("address", none by
    // default; "appname", "zyr" by default), and saves the row: inserted when new, updated when changed.
    void save() override;
    // The names of the group's entities, in metadata order.
    std::shared_ptr<ZYRStringList> getEntityNames() const override;
    const std::shared_ptr<ZYRDatabaseDelegate>& delegate() const { return delegate_; }
    const std::shared_ptr<ZYRSISSubscription>& sisSubscription() const { return sisSubscription_; }

    // The remote id of the first row of the package's key generator that has one (not "."), or nullopt.
    static std::optional<std::u16string> getClientId(const ZYRDatabaseDelegate& delegate);

  private:
    std::shared_ptr<ZYRDatabaseDelegate> delegate_;
    std::shared_ptr<ZYRSISSubscription> sisSubscription_;
};

}  // namespace objectlayer
