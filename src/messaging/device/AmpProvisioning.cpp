#include "messaging/device/AmpProvisioning.h"

#include <utility>

#include "messaging/common/InstalledFunction.h"

namespace {

InstalledFunction<AmpProvisioningFactory>& provisioningFactory() {
    static InstalledFunction<AmpProvisioningFactory> slot;
    return slot;
}

InstalledFunction<ClientInitHook>& clientInitHook() {
    static InstalledFunction<ClientInitHook> slot;
    return slot;
}

}  // namespace

void SetAmpProvisioningFactory(AmpProvisioningFactory factory) {
    provisioningFactory().set(std::move(factory));
}

bool IsAmpProvisioningAvailable() {
    return provisioningFactory().get() != nullptr;
}

std::unique_ptr<IAmpProvisioningObjects> CreateAmpProvisioningObjects(qd::CqdConnection* connection, bool hwaSupport) {
    if (auto factory = provisioningFactory().get())
        return (*factory)(connection, hwaSupport);
    return nullptr;
}

void SetClientInitHook(ClientInitHook hook) {
    clientInitHook().set(std::move(hook));
}

bool CallClientInitHook(const char* workflowPath) {
    if (auto hook = clientInitHook().get())
        return (*hook)(workflowPath);
    return false;
}
