// A process-wide replaceable empty list slot, behind the EMPTY_LIST() class operations of the attribute and
// parameter records. Created on first use; get() and set() may be called from any thread.
#pragma once

#include <memory>
#include <mutex>

#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer::metadata_detail {

class SharedEmptyList {
  public:
    std::shared_ptr<ZYRObjectList> get() {
        std::lock_guard lock(mutex_);
        if (!list_)
            list_ = ZYRObjectList::getInstance();
        return list_;
    }
    void set(std::shared_ptr<ZYRObjectList> list) {
        std::lock_guard lock(mutex_);
        list_ = std::move(list);
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<ZYRObjectList> list_;  // guarded by mutex_
};

}  // namespace objectlayer::metadata_detail
