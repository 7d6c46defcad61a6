/*
 * Keeps one process-wide hook, created on first use, and calls it through what get() returned, so
 * that a missing hook simply answers false.
 */
#include "messaging/device/AmpProvisioning.h"

#include <utility>

#include "messaging/common/InstalledFunction.h"

namespace {

InstalledFunction<ClientInitHook>& clientInitHook() {
    static InstalledFunction<ClientInitHook> slot;
    return slot;
}

}  // namespace

void SetClientInitHook(ClientInitHook hook) {
    clientInitHook().set(std::move(hook));
}

bool CallClientInitHook(const char* workflowPath) {
    if (auto hook = clientInitHook().get())
        return (*hook)(workflowPath);
    return false;
}
