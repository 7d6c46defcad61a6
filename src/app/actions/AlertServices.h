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

class XoCreacionActividadDelegado;

struct AlertServices {
    // +[ZYRApplication connectionStatus] (103: connected); the process's application object when empty.
    std::function<int()> connectionStatus;
    // Runs a task on a background thread (platform::performInBackground when empty).
    std::function<void(std::function<void()>)> runInBackground;
    // The activity creation for a business partner (role "P" a point of sale, "D" a distributor) whose
    // `delegado` is the given delegate; shown in a popover from the "Agendar Visita" item. Empty: the item does
    // nothing.
    std::function<ui::ScreenPtr(const std::u16string& bpNumber, const std::u16string& role,
                                XoCreacionActividadDelegado& delegado)>
        makeActivityCreation;

    // The installed services; a caller on another thread keeps the copy it got while it works.
    static std::shared_ptr<const AlertServices> current();
    static void install(AlertServices services);

    int status() const;
    void background(std::function<void()> task) const;
};

// What the activity creation tells the screen that opened it.
class XoCreacionActividadDelegado {
  public:
    virtual ~XoCreacionActividadDelegado() = default;
    virtual void refrescoDatosActividad() = 0;
};

}  // namespace app
