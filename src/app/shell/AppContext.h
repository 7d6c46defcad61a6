// AppContext: what every controller reaches through the process-wide context instead of globals: the build
// variant, the clock, the defaults and settings, the notification centre, the navigator, the alert presenter and
// the network status. The application installs one at start; each test installs its own (ScopedAppContext) with
// fakes and a temporary home.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "app/shell/BuildVariant.h"
#include "platform/time/TimeZone.h"

namespace platform {
class Clock;
class NotificationCenter;
class UserDefaults;
}  // namespace platform

namespace ui {
class AlertPresenter;
class MailComposer;
class Navigator;
class NetworkStatus;
class UrlOpener;
}  // namespace ui

namespace app {

class UrlSession;

struct AppContext {
    BuildVariant variant = BuildVariant::ofThisBuild();
    const platform::Clock* clock = nullptr;                 // the system clock when null
    std::optional<platform::TimeZone> timeZone;             // the process's current zone when empty
    platform::UserDefaults* defaults = nullptr;             // UserDefaults::standard() when null
    platform::NotificationCenter* notifications = nullptr;  // the default centre when null
    ui::Navigator* navigator = nullptr;
    ui::AlertPresenter* alerts = nullptr;
    ui::NetworkStatus* network = nullptr;
    ui::MailComposer* mail = nullptr;  // the e-mails the screens prepare
    ui::UrlOpener* urls = nullptr;     // URLs handed to other applications
    // The user's settings file (the application preferences); ApplicationHome::preferences()/"settings.json"
    // when empty.
    std::filesystem::path settingsFile;
    // The keychain that holds the login password; Keychain::standardPath() when empty.
    std::filesystem::path keychainFile;
    // The settings bundle's defaults (a JSON object with "PreferenceSpecifiers"); the one shipped with the
    // application when empty. `bundleMissing` makes the bundle absent (tests of that path).
    std::string bundleJson;
    bool bundleMissing = false;
    // The URL session of the back-end requests (the real shared one when null).
    UrlSession* urlSession = nullptr;

    // The installed context; a default one (every member null: the platform's own objects) until one is set.
    static AppContext& current();

    const platform::Clock& clockOrSystem() const;
    platform::TimeZone zone() const { return timeZone ? *timeZone : platform::TimeZone::current(); }
    platform::UserDefaults& userDefaults() const;
    platform::NotificationCenter& notificationCenter() const;
    std::filesystem::path settingsPath() const;
    std::filesystem::path keychainPath() const;
    // The bundle's JSON text, or empty when there is none.
    std::string bundleText() const;
};

// Installs a context for its lifetime, then restores the previous one.
class ScopedAppContext {
  public:
    explicit ScopedAppContext(AppContext context);
    ~ScopedAppContext();
    ScopedAppContext(const ScopedAppContext&) = delete;
    ScopedAppContext& operator=(const ScopedAppContext&) = delete;
    AppContext& context() { return AppContext::current(); }

  private:
    std::unique_ptr<AppContext> previous_;
};

}  // namespace app
