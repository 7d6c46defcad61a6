// AlertServices: what the alert screens ask of the application around them, installed once by the program's
// wiring (tests install their own): the connection status, the background runner, and the activity creation that
// the detail's "Agendar Visita" opens.
//
// Threads: installed on the main thread before the screens are made; read from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Screen.h"

namespace app {

struct AlertServices {
    // +[ZYRApplication connectionStatus] (103: connected); the process's application object when empty.
    std::function<int()> connectionStatus;
    // Runs a task on a background thread (platform::performInBackground when empty).
    std::function<void(std::function<void()>)> runInBackground;
    // Opens the activity creation for a business partner (role "P" a point of sale, "D" a distributor) in a
    // popover pointing at `anchorRect` of `anchor`'s view, from the "Agendar Visita" item; `created` runs on the
    // main thread after a creation. Empty: the item does nothing.
    std::function<void(const std::u16string& bpNumber, const std::u16string& role, ui::ScreenPtr anchor,
                       ui::Rect anchorRect, std::function<void()> created)>
        openActivityCreation;

    // The installed services; a caller on another thread keeps the copy it got while it works.
    static std::shared_ptr<const AlertServices> current();
    static void install(AlertServices services);

    int status() const;
    void background(std::function<void()> task) const;
};

}  // namespace app
