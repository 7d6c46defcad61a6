#include "messaging/client/ConfigChange.h"

#include <memory>
#include <mutex>

namespace {

std::mutex& listenerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Shared so that a listener being replaced stays alive until the announcement that already holds it returns.
std::shared_ptr<ConfigurationChangeListener>& listenerSlot() {
    static std::shared_ptr<ConfigurationChangeListener> slot;
    return slot;
}

}  // namespace

void SetConfigurationChangeListener(ConfigurationChangeListener listener) {
    auto next = listener ? std::make_shared<ConfigurationChangeListener>(std::move(listener)) : nullptr;
    std::lock_guard<std::mutex> lock(listenerMutex());
    listenerSlot() = std::move(next);
}

void mclOnConfigurationChange(int propId, const qd::CqdString& value) {
    std::shared_ptr<ConfigurationChangeListener> listener;
    {
        std::lock_guard<std::mutex> lock(listenerMutex());
        listener = listenerSlot();
    }
    if (listener)
        (*listener)(propId, value);
}
