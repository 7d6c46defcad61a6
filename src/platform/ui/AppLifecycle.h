// AppLifecycle: the application going to the background (the window minimised or hidden) and ending (the window
// closed, or an alert that ends the application).
//
// terminate(): posts "EXITAPP" synchronously on the default notification centre so that screens save their edits,
// runs the registered stop hooks (flush the defaults, stop the connection), then ends the process through
// platform::exitProcess (injectable in tests). background(): posts "EXITAPP" and runs the background hooks.
#pragma once

#include <functional>
#include <string>

#include "platform/notify/NotificationCenter.h"

namespace ui {

class AppLifecycle {
  public:
    using Hook = std::function<void()>;

    static constexpr char16_t kExitNotification[] = u"EXITAPP";

    // Hooks run in the order added; main thread.
    static void addTerminateHook(Hook hook);
    static void addBackgroundHook(Hook hook);
    static void clearHooks();  // tests

    // While the returned observer lives, each "EXITAPP" posted on center calls onExit (on the posting thread, the
    // main thread): a screen stores its edits there.
    [[nodiscard]] static platform::ScopedObserver observeExit(platform::NotificationCenter& center, Hook onExit);

    static void background();
    // Everything terminate() does before ending the process; for an event loop that then returns from main.
    static void prepareToTerminate();
    [[noreturn]] static void terminate(int status = 0);
};

}  // namespace ui
