// XoSettingController: the one place through which the application reads the user's settings (server, port,
// farm, URL prefix, activation user and code, login user and password, test synchronisation user) and keeps its
// small persistent state in the user defaults (previous user and server, version marks, navigation status,
// breadcrumb). Class operations only; any thread.
//
// Three sources, in order: the user's settings file (SettingsStore: the application preferences), the user
// defaults, and the settings bundle's defaults (copied into the user defaults by retrieveFromUserDefaults, never
// for the credentials and activation values). The password is read from the keychain only.
//
// The breadcrumb ("bread") keeps class names and keys of the screens passed through, never live objects; the
// first entry is the home screen's navigation stack. Its changes reach the file by the user defaults' background
// write (whole, by an atomic replace), never by a disk sync on the calling thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Screen;
}

namespace app {

struct BreadEntry {
    std::u16string className;
    std::u16string key;
    bool operator==(const BreadEntry&) const = default;
};

namespace screen_classes {
// The home screen's navigation stack: the breadcrumb's first entry.
inline constexpr char16_t kNavigationController[] = u"UINavigationController";
inline constexpr char16_t kActivityDetail[] = u"XoActivityDetail";
inline constexpr char16_t kPdvController[] = u"PVController";
}  // namespace screen_classes

class XoSettingController {
  public:
    // Users, passwords and server.
    static std::u16string upperCaseSyncUser();
    static std::u16string upperCaseOldSyncUser();
    static void saveUpperCaseSyncUserFromLdapUser();
    static bool syncUserChange();
    static bool syncUserChangeForSyncTemp();
    static std::u16string upperCaseLoginUser();
    static std::u16string syncPass();
    static void guardarUsuarioSincronizacionTemporal(std::u16string_view user);
    static std::optional<std::u16string> upperCaseServerName();
    static bool serverNameChange();
    static void saveUpperCaseServerName();
    static std::optional<std::u16string> portNumber();
    static std::optional<std::u16string> urlSuffix();
    static std::optional<std::u16string> activationCode();
    static std::optional<std::u16string> activationUser();
    static std::optional<std::u16string> farmId();
    static std::optional<std::u16string> retrieveFromUserDefaults(std::u16string_view key);
    static void registerDefaultsFromSettingsBundle();
    static bool isProvisioning();
    static void cleanSettings();

    // The asynchronous operation replay of both package databases' synchronisation profiles, KOLVA first.
    static void activarAsync();
    static void desactivarAsync();
    // The package's synchronisation profile: replay not asynchronous, the login user, password and server.
    static void configureKOLVADB();
    static void configureCMKTDB();

    // Versions.
    static std::u16string obtenerZYRVersion();
    static void grabarZYRVersion(const std::optional<std::u16string>& version);
    static void eliminarZYRVERSION();
    static bool haCambiadoVersion();

    // Navigation.
    static void changeStatusNav(std::u16string_view status);
    static std::optional<std::u16string> statusNav();
    static std::optional<std::vector<BreadEntry>> navViewControllers();
    // Also remembers the heading the screen shows (its title), for the breadcrumb's row once it has gone.
    static void addController(const ui::Screen& screen);
    static void addController(const BreadEntry& entry);
    static void removeToController(std::u16string_view className);
    static void removeLastController();
    static void removeNoRootControllers();
    static void removeAllObjects();
    // The heading last seen on the listed screen of that class and key, kept in memory only while the breadcrumb
    // lists it; empty when none was seen.
    static std::u16string rememberedHeading(const BreadEntry& entry);
    static void rememberHeading(const BreadEntry& entry, std::u16string heading);

    // Operating system: v = major * 10000 + minor * 100 of the version text ("7.1"). The no-argument forms answer
    // for the newest system the screens know.
    static bool isIOS6(std::u16string_view systemVersion);
    static bool isIOS7(std::u16string_view systemVersion);
    static bool isIOS6();
    static bool isIOS7();
    static constexpr char16_t kSystemVersion[] = u"7.1";
};

}  // namespace app
