/*
 * Keeps the process-wide routing function in one atomic pointer, null until a router is installed.
 */
#include "messaging/client/AsyncCallRouter.h"

#include <atomic>

namespace qd {
namespace {
std::atomic<AsyncCallRouter> g_router{nullptr};
}  // namespace

void SetAsyncCallRouter(AsyncCallRouter router) {
    g_router.store(router);
}

AsyncCallRouter GetAsyncCallRouter() {
    return g_router.load();
}

}  // namespace qd
