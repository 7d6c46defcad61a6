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

InstalledFunction<TokenErrorReceiver>& tokenErrors() {
    static InstalledFunction<TokenErrorReceiver> slot;
    return slot;
}
InstalledFunction<AppLogReceiver>& appLog() {
    static InstalledFunction<AppLogReceiver> slot;
    return slot;
}
InstalledFunction<ApplicationIdSource>& applicationId() {
    static InstalledFunction<ApplicationIdSource> slot;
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
void SetTokenErrorReceiver(TokenErrorReceiver receiver) {
    tokenErrors().set(std::move(receiver));
}
void SetAppLogReceiver(AppLogReceiver receiver) {
    appLog().set(std::move(receiver));
}
void SetApplicationIdSource(ApplicationIdSource source) {
    applicationId().set(std::move(source));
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

void mclOnTokenError(I32 code, const qd::CqdString& message) {
    if (auto receiver = tokenErrors().get())
        (*receiver)(code, message);
}

void mclAppLogMessage(const char* text, I32 code, I32 type) {
    if (auto receiver = appLog().get())
        (*receiver)(text, code, type);
}

std::string mclApplicationId() {
    if (auto source = applicationId().get())
        return (*source)();
    return {};
}
