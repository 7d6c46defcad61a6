// SupportServices: what the status panel, the support screen and the manual synchronisation screen ask of the
// application around them, as one process-wide set of functions:
//   - the pending-operation counters and the check and submit of the main package (XoOperaciones and
//     XoMBOController own them; the application installs them here);
//   - the application delegate's synchronisation controller;
//   - the middleware: connection status, stopping the messaging connection;
//   - the package databases: a synchronisation with a progress listener, unsubscribing.
//
// A function left empty takes its default: the counters answer 0 and "nothing pending" and the submit does
// nothing (each logged once, so an application that forgot to install them shows it); no synchronisation
// controller; the middleware and the package databases are the process's own (ZYRApplication, ZYR_KOLVAKOLVADB,
// ZYR_CMKTCMKTDB). Tests install fakes for the duration of a test with ScopedSupportServices.
//
// Counts never overlap: current()'s count function takes one process-wide lock around the installed one, so the
// status panel's and the support screen's counting threads run one after the other.
//
// Threads: the functions are called from the screens' background threads and from the main thread; what is
// installed must allow that. Install before the screens are made, on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/PackageLink.h"

namespace objectlayer {
class ZYRSyncStatusListener;
}

namespace app {

class XoSyncController;

struct SupportServices {
    // XoOperaciones::obtenerOperacionesPendientes: how many operations of both packages wait to be sent.
    std::function<int()> obtenerOperacionesPendientes;
    // XoMBOController::KZ01hasPendingOperations and submitPendingOperationForKZ01 (raises on failure).
    std::function<bool()> KZ01hasPendingOperations;
    std::function<void()> submitPendingOperationForKZ01;
    // The application delegate's synchronisation controller (synStatus); may answer nullptr.
    std::function<std::shared_ptr<XoSyncController>()> synStatus;
    // +[ZYRApplication connectionStatus] (101 ... 106).
    std::function<int()> connectionStatus;
    // Custom value 2 of the server-pushed application settings (+[ZYRApplication applicationSettings]).
    std::function<std::optional<std::u16string>()> custom2;
    // +[ZYRApplication stopConnection:] with the time-out in seconds; raises on failure.
    std::function<void(int seconds)> stopConnection;
    // synchronizeWithListener: on the package database; returns when the synchronisation is over, raises on failure.
    std::function<void(PackageId, const std::shared_ptr<objectlayer::ZYRSyncStatusListener>&)> synchronizeWithListener;
    // +[... unsubscribe] of the package database; raises on failure.
    std::function<void(PackageId)> unsubscribe;

    // The installed set with every empty function replaced by its default.
    static SupportServices current();
    // Installs the set for the process (the application at start). Main thread.
    static void install(SupportServices services);
};

// Installs a set for its lifetime, then restores the previous one (tests).
class ScopedSupportServices {
  public:
    explicit ScopedSupportServices(SupportServices services);
    ~ScopedSupportServices();
    ScopedSupportServices(const ScopedSupportServices&) = delete;
    ScopedSupportServices& operator=(const ScopedSupportServices&) = delete;

  private:
    SupportServices previous_;
};

}  // namespace app
