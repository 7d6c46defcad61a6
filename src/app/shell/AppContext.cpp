/*
 * Keeps the process-wide context in one static object and supplies the platform's own service,
 * path or settings text wherever a member is unset. ScopedAppContext swaps that object's contents,
 * not its address, so a reference from current() stays valid but shows whichever context is
 * installed.
 */
#include "app/shell/AppContext.h"

#include "app/shell/SettingsBundleJson.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"
#include "platform/keychain/Keychain.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

AppContext& slot() {
    static AppContext context;
    return context;
}

}  // namespace

AppContext& AppContext::current() {
    return slot();
}

const platform::Clock& AppContext::clockOrSystem() const {
    return clock ? *clock : platform::Clock::system();
}

platform::UserDefaults& AppContext::userDefaults() const {
    return defaults ? *defaults : platform::UserDefaults::standard();
}

platform::NotificationCenter& AppContext::notificationCenter() const {
    return notifications ? *notifications : platform::NotificationCenter::defaultCenter();
}

std::filesystem::path AppContext::settingsPath() const {
    return settingsFile.empty() ? platform::ApplicationHome::preferences() / "settings.json" : settingsFile;
}

std::filesystem::path AppContext::keychainPath() const {
    return keychainFile.empty() ? platform::Keychain::standardPath() : keychainFile;
}

// bundleMissing is tested first, so it wins even when bundleJson is set.
std::string AppContext::bundleText() const {
    if (bundleMissing) {
        return {};
    }
    return bundleJson.empty() ? std::string(kShippedSettingsBundle) : bundleJson;
}

// The old contents are moved out before the new ones are moved in. Nested scopes must end in
// reverse order, or an older context is restored too early.
ScopedAppContext::ScopedAppContext(AppContext context) : previous_(std::make_unique<AppContext>(std::move(slot()))) {
    slot() = std::move(context);
}

ScopedAppContext::~ScopedAppContext() {
    slot() = std::move(*previous_);
}

}  // namespace app
