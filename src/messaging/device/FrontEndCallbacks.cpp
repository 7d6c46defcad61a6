#include "messaging/device/FrontEndCallbacks.h"

#include <utility>

#include "messaging/common/InstalledFunction.h"

namespace {

InstalledFunction<ConnectionStateReceiver>& connectionState() {
    static InstalledFunction<ConnectionStateReceiver> slot;
    return slot;
}
InstalledFunction<EngineRestartReceiver>& engineRestart() {
    static InstalledFunction<EngineRestartReceiver> slot;
    return slot;
}
InstalledFunction<ClientInitializeReceiver>& clientInitialize() {
    static InstalledFunction<ClientInitializeReceiver> slot;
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
