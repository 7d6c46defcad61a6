/*
 * Holds one process-wide set of functions behind a mutex and hands out copies with the gaps
 * filled. current() copies the set under the lock, then fills defaults and wraps the count in the
 * copy alone; install() and the scoped class replace the shared set. A caller keeps the copy it
 * took, so a later install does not reach it.
 */
#include "app/shell/SupportServices.h"

#include <atomic>
#include <mutex>

#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"

namespace app {
namespace {

// A local static is built on first use, under the language's own thread-safe initialisation, so an
// install that runs during another file's static initialisation still finds it ready.
std::mutex& supportServicesMutex() {
    static std::mutex m;
    return m;
}

SupportServices& installedSupportServices() {
    static SupportServices s;
    return s;
}

// Logs once per process that a service the application should install is missing.
void noteMissingService(std::atomic<bool>& logged, const char16_t* name) {
    // exchange() returns the old value, so of several threads arriving together just one sees
    // false and logs. Each default passes its own flag, so one missing service does not silence
    // another.
    if (!logged.exchange(true))
        MBO_LOG(3, u"Servicio no instalado: %@", std::u16string(name));
}

// Every pending-operation count of the process, whichever screen asked: the counters cancel the pending state of
// rows that did not change, so two counts never run at once.
std::mutex& pendingCountMutex() {
    // Separate from supportServicesMutex(), so a slow count holds up other counts but not
    // current() or install().
    static std::mutex m;
    return m;
}

packages::PackageDatabase& supportDatabaseOf(PackageId id) {
    if (id == PackageId::kolva)
        return *kolva::ZYR_KOLVAKOLVADB::instance();
    return *cmkt::ZYR_CMKTCMKTDB::instance();
}

}  // namespace

SupportServices SupportServices::current() {
    SupportServices s;
    {
        std::lock_guard<std::mutex> lock(supportServicesMutex());
        s = installedSupportServices();
    }
    if (!s.obtenerOperacionesPendientes) {
        s.obtenerOperacionesPendientes = [] {
            static std::atomic<bool> logged{false};
            noteMissingService(logged, u"obtenerOperacionesPendientes");
            return 0;
        };
    }
    // Wrapped after the default is filled in, so count is never empty here. The lock is not
    // recursive: an installed count must not call a count taken from current(), and a set returned
    // by current() must not be installed again, or one thread would lock twice.
    s.obtenerOperacionesPendientes = [count = std::move(s.obtenerOperacionesPendientes)] {
        std::lock_guard<std::mutex> lock(pendingCountMutex());
        return count();
    };
    if (!s.KZ01hasPendingOperations) {
        s.KZ01hasPendingOperations = [] {
            static std::atomic<bool> logged{false};
            noteMissingService(logged, u"KZ01hasPendingOperations");
            return false;
        };
    }
    if (!s.submitPendingOperationForKZ01) {
        s.submitPendingOperationForKZ01 = [] {
            static std::atomic<bool> logged{false};
            noteMissingService(logged, u"submitPendingOperationForKZ01");
        };
    }
    if (!s.synStatus)
        s.synStatus = [] { return std::shared_ptr<XoSyncController>(); };
    if (!s.connectionStatus) {
        s.connectionStatus = [] {
            const auto application = objectlayer::ZYRApplication::getInstance();
            return application ? application->connectionStatus() : 105;
        };
    }
    if (!s.custom2) {
        // nullopt covers no application object, no settings yet and no value under the key;
        // callers cannot tell them apart.
        s.custom2 = []() -> std::optional<std::u16string> {
            const auto application = objectlayer::ZYRApplication::getInstance();
            const auto settings = application ? application->applicationSettings() : nullptr;
            return settings ? settings->getStringFromSettings(u"Custom2") : std::nullopt;
        };
    }
    if (!s.stopConnection)
        s.stopConnection = [](int seconds) { objectlayer::ZYRApplicationImpl::getInstance()->stopConnection(seconds); };
    if (!s.synchronizeWithListener) {
        s.synchronizeWithListener = [](PackageId id, const std::shared_ptr<objectlayer::ZYRSyncStatusListener>& l) {
            supportDatabaseOf(id).synchronizeWithListener(l);
        };
    }
    if (!s.unsubscribe)
        s.unsubscribe = [](PackageId id) { supportDatabaseOf(id).unsubscribe(); };
    return s;
}

void SupportServices::install(SupportServices services) {
    std::lock_guard<std::mutex> lock(supportServicesMutex());
    installedSupportServices() = std::move(services);
}

ScopedSupportServices::ScopedSupportServices(SupportServices services) {
    // Saving and replacing under one lock leaves no gap for another install. previous_ keeps the
    // raw set, with its empty functions still empty. Nested scopes must end in reverse order, or
    // an older set is put back over a newer one.
    std::lock_guard<std::mutex> lock(supportServicesMutex());
    previous_ = installedSupportServices();
    installedSupportServices() = std::move(services);
}

ScopedSupportServices::~ScopedSupportServices() {
    // Whatever install() put in place during the scope is overwritten here.
    std::lock_guard<std::mutex> lock(supportServicesMutex());
    installedSupportServices() = std::move(previous_);
}

}  // namespace app
