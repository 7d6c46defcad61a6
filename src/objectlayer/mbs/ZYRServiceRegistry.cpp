#include "objectlayer/mbs/ZYRServiceRegistry.h"

namespace objectlayer {

ZYRServiceRegistry& ZYRServiceRegistry::sharedInstance() {
    static ZYRServiceRegistry registry;
    return registry;
}

std::shared_ptr<void> ZYRServiceRegistry::find(std::type_index interface) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = services_.find(interface);
    return it == services_.end() ? nullptr : it->second;
}

std::shared_ptr<void> ZYRServiceRegistry::store(std::type_index interface, std::shared_ptr<void> implementation) {
    std::shared_ptr<void> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = services_.find(interface);
        if (it != services_.end()) {
            previous = std::move(it->second);
            services_.erase(it);
        }
        if (implementation) {
            services_.emplace(interface, std::move(implementation));
        }
    }
    // The previous implementation is released outside the lock: its destructor may use the registry.
    return previous;
}

}  // namespace objectlayer
