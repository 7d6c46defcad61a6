// ZYRSynchronizationGroup: one synchronisation group (publication) of a package as the application sees it: its
// name, the entities in it, and whether and how often the server may start its synchronisation by itself.
//
// Threads: a group object is made for one request and is not shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRDatabaseDelegate;

class ZYRSynchronizationGroup {
  public:
    virtual ~ZYRSynchronizationGroup() = default;
    virtual std::u16string name() const = 0;
    virtual bool adminLock() const = 0;
    virtual bool enableSIS() const = 0;
    virtual void setEnableSIS(bool enable) = 0;
    virtual int32_t interval() const = 0;
    virtual void setInterval(int32_t interval) = 0;
    virtual void save() = 0;
    virtual std::shared_ptr<ZYRStringList> getEntityNames() const = 0;
};

}  // namespace objectlayer
