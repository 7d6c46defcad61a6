// One instance of a class per package name (the key generators of each package): set by the package, or made
// by name through the class registry as "<package><suffix>". Thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "objectlayer/query/metadata/ZYRClassRegistry.h"

namespace objectlayer {

template <typename T>
class ZYRPackageInstances {
  public:
    using Ptr = std::shared_ptr<T>;

    // The instance set for the package; nullptr when none is.
    Ptr find(const std::u16string& package) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = instances_.find(package);
        return it == instances_.end() ? nullptr : it->second;
    }

    void set(const std::u16string& package, Ptr instance) {
        std::lock_guard<std::mutex> lock(mutex_);
        instances_[package] = std::move(instance);
    }

    // The instance set for the package, else a new one of the class "<package><suffix>" (nullptr when no such
    // class is registered or it is not a T). One maker at a time, so that two threads asking at once do not
    // each make one (two key generators made at once would take the same block of ids); the lock is
    // recursive because making one may ask again.
    Ptr findOrMake(const std::u16string& package, std::u16string_view suffix) {
        if (auto found = find(package))
            return found;
        std::lock_guard<std::recursive_mutex> lock(making_);
        if (auto found = find(package))
            return found;
        return std::dynamic_pointer_cast<T>(ZYRClassRegistry::newInstanceOf(package + std::u16string(suffix)));
    }

  private:
    std::mutex mutex_;
    std::recursive_mutex making_;
    std::map<std::u16string, Ptr> instances_;  // guarded by mutex_
};

}  // namespace objectlayer
