#include "messaging/pim/store/apps/ApplicationMigrations.h"

#include <memory>
#include <mutex>

#include "messaging/common/Assert.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/StoreOpenedHooks.h"
#include "messaging/pim/store/apps/ApplicationFileMigrations.h"
#include "messaging/pim/store/apps/UpgradeSpinner.h"
#include "messaging/pim/store/apps/WidgetRecords.h"

namespace {

struct RoutineSlot {
    std::mutex mutex;
    ApplicationMigrationRoutines routines;
};

RoutineSlot& slot() {
    static RoutineSlot s;
    return s;
}

void runPendingOnOpen() {
    RunPendingApplicationMigrations();
}

}  // namespace

void SetApplicationMigrationRoutines(ApplicationMigrationRoutines routines) {
    {
        std::lock_guard<std::mutex> guard(slot().mutex);
        slot().routines = std::move(routines);
    }
    RegisterStoreOpenedHook(&runPendingOnOpen);
}

void RunPendingApplicationMigrations() {
    QDAssertFunc(DbCriticalSection().lockCount() > 0);
    ApplicationMigrationRoutines routines;
    {
        std::lock_guard<std::mutex> guard(slot().mutex);
        routines = slot().routines;
    }
    std::unique_ptr<UpgradeSpinner> spinner;
    bool shown = false;
    auto showOnce = [&] {
        if (!shown)
            spinner = ShowUpgradeSpinner();
        shown = true;
    };
    if (IsJSMigrationPending()) {
        if (!HasAnyModules()) {
            SetJSMigrationDone(false);
        } else if (routines.migrateScripts) {
            showOnce();
            routines.migrateScripts();
        }
    }
    if (IsFileNameMigrationPending()) {
        if (!HasInstalledModules()) {
            SetFileNameMigrationDone(false);
        } else if (routines.migrateFileNames) {
            showOnce();
            routines.migrateFileNames();
        }
    }
    HideUpgradeSpinner(std::move(spinner));
}
