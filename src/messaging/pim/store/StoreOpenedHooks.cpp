#include "messaging/pim/store/StoreOpenedHooks.h"

#include <algorithm>
#include <vector>

#include "messaging/pim/store/MessageStore.h"

namespace {

// Guarded by the store lock.
std::vector<StoreOpenedHook>& hooks() {
    static std::vector<StoreOpenedHook> list;
    return list;
}

}  // namespace

void RegisterStoreOpenedHook(StoreOpenedHook hook) {
    csLock lock(&DbCriticalSection(), "RegisterStoreOpenedHook");
    auto& list = hooks();
    if (hook != nullptr && std::find(list.begin(), list.end(), hook) == list.end())
        list.push_back(hook);
}

void RunStoreOpenedHooks() {
    csLock lock(&DbCriticalSection(), "RunStoreOpenedHooks");
    // A copy: a hook may register another one.
    const std::vector<StoreOpenedHook> list = hooks();
    for (StoreOpenedHook hook : list)
        hook();
}
