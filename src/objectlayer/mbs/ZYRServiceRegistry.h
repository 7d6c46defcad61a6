// The process-wide registry of service implementations, keyed by the interface that each one implements.
//
// An interface is any C++ class (usually abstract); an implementation is registered under it as a
// std::shared_ptr<Interface>. The registry shares the implementations it holds: an entry stays alive until it is
// replaced or unregistered.
//
// Threads: every operation may be called from any thread; the map is guarded by one mutex that is never held while
// an implementation runs.
//
// The registry is header-only on purpose: the object layer's utilities (exception messages) look services up
// without linking objectlayer_mbs, so that objectlayer_mbs may itself build on objectlayer_util.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace objectlayer {

class ZYRServiceRegistry {
  public:
    // The one registry of the process, created empty on the first call; later calls return the same object.
    static ZYRServiceRegistry& sharedInstance() {
        static ZYRServiceRegistry registry;
        return registry;
    }

    // The implementation registered under Interface, or nullptr when there is none. Changes nothing, throws nothing.
    template <typename Interface>
    std::shared_ptr<Interface> getService() const {
        return std::static_pointer_cast<Interface>(find(typeid(Interface)));
    }

    // Stores the implementation under Interface, replacing any earlier one, and returns the one registered before
    // (nullptr when there was none). Registering nullptr removes the entry.
    template <typename Interface>
    std::shared_ptr<Interface> registerService(std::shared_ptr<Interface> implementation) {
        return std::static_pointer_cast<Interface>(store(typeid(Interface), std::move(implementation)));
    }

    // Removes the entry of Interface when there is one and returns the removed implementation, or nullptr.
    template <typename Interface>
    std::shared_ptr<Interface> unregisterService() {
        return std::static_pointer_cast<Interface>(store(typeid(Interface), nullptr));
    }

    ZYRServiceRegistry(const ZYRServiceRegistry&) = delete;
    ZYRServiceRegistry& operator=(const ZYRServiceRegistry&) = delete;

  private:
    ZYRServiceRegistry() = default;

    // Type-erased map access. The key is the interface's type, so a typed read always finds an object that was
    // stored as that interface and the static casts above are exact.
    std::shared_ptr<void> find(std::type_index interface) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = services_.find(interface);
        return it == services_.end() ? nullptr : it->second;
    }

    std::shared_ptr<void> store(std::type_index interface, std::shared_ptr<void> implementation) {
        std::shared_ptr<void> previous;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = services_.find(interface);
            if (it != services_.end()) {
                previous = std::move(it->second);
                services_.erase(it);
            }
            if (implementation)
                services_.emplace(interface, std::move(implementation));
        }
        // The previous implementation is released by the caller, outside the lock: its destructor may use the
        // registry.
        return previous;
    }

    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;  // guarded by mutex_
};

}  // namespace objectlayer
