#include "messaging/device/FrontEndCallbacks.h"

#include <memory>
#include <mutex>
#include <utility>

namespace {

// A receiver slot: callers take a shared snapshot under the mutex and call it outside.
template <typename F>
class Slot {
  public:
    void set(F function) {
        auto next = function ? std::make_shared<const F>(std::move(function)) : nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        current_.swap(next);
    }
    std::shared_ptr<const F> get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<const F> current_;
};

Slot<ConnectionStateReceiver>& connectionState() {
    static Slot<ConnectionStateReceiver> slot;
    return slot;
}
Slot<EngineRestartReceiver>& engineRestart() {
    static Slot<EngineRestartReceiver> slot;
    return slot;
}
Slot<ClientInitializeReceiver>& clientInitialize() {
    static Slot<ClientInitializeReceiver> slot;
    return slot;
}

}  // namespace

void SetConnectionStateReceiver(ConnectionStateReceiver receiver) {
    connectionState().set(std::move(receiver));
}
void SetEngineRestartReceiver(EngineRestartReceiver receiver) {
    engineRestart().set(std::move(receiver));
}
void SetClientInitializeReceiver(ClientInitializeReceiver receiver) {
    clientInitialize().set(std::move(receiver));
}

void mclOnConnectionStateChanged(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage) {
    if (auto receiver = connectionState().get())
        (*receiver)(status, connectionType, errorCode, errorMessage);
}

void mclRequestEngineRestart() {
    if (auto receiver = engineRestart().get())
        (*receiver)();
}

void mclOnClientInitialize() {
    if (auto receiver = clientInitialize().get())
        (*receiver)();
}
