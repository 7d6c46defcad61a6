// SettingsStore: the user's own settings (what the device's settings application would hold), kept as one JSON
// object in the application preferences' "settings.json", plus the login password, which lives only in the
// keychain (as does the activation code). The Configuración sheet and `kolvaet-app --import-settings FILE` write through here; the settings
// accessor (XoSettingController) reads through here.
//
// The file is written atomically (temporary file, flush, rename) and the open user defaults are told to read it
// again. "ldap_pass" never lands in the file: a value given for it goes to the keychain and the key is dropped
// from what is written.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace app {

namespace settings_keys {
inline constexpr char16_t kServerName[] = u"zyrservername";
inline constexpr char16_t kServerPort[] = u"zyrserverport";
inline constexpr char16_t kFarmId[] = u"zyrfarmid";
inline constexpr char16_t kUrlPrefix[] = u"urlprefix";
inline constexpr char16_t kActivationUser[] = u"zyrusername";
inline constexpr char16_t kActivationCode[] = u"activationcode";
inline constexpr char16_t kLdapUser[] = u"ldap_user";
inline constexpr char16_t kLdapPass[] = u"ldap_pass";
inline constexpr char16_t kSyncTempUser[] = u"syncTemp_user";
inline constexpr char16_t kBackendCaFile[] = u"backend_ca_file";
}  // namespace settings_keys

class SettingsStore {
  public:
    using Values = std::map<std::u16string, std::u16string>;

    struct Loaded {
        Values values;      // the file's text and number values (numbers as their text)
        std::string error;  // empty when the file was read or does not exist
    };

    // The paths of the installed AppContext.
    SettingsStore();
    SettingsStore(std::filesystem::path settingsFile, std::filesystem::path keychainFile);

    // What the file holds now. A file that is not a JSON object gives no values and an error text.
    Loaded load() const;
    // One value of the file (nullopt: absent or not text/number).
    std::optional<std::u16string> value(std::u16string_view key) const;

    // Replaces the file's content with `values` (the password excluded; a password given here goes to the
    // keychain, an empty one removes it). Other keys already in the file are kept when `merge` is true. Returns an
    // error text, empty on success.
    std::string save(const Values& values, bool merge = true);
    // Reads a settings file (a JSON object of keys to texts or numbers; other keys kept, nested values refused)
    // and saves it as save() does. A "backend_ca_file" that names no file is refused with its path. Returns an
    // error text naming the file, empty on success.
    std::string importFile(const std::filesystem::path& file);
    // The reading and checking of importFile without the saving: nothing is written, so that a file that would be
    // refused is refused before the home is made. Returns the same error texts.
    static std::string readImport(const std::filesystem::path& file, Values& values);

    // The login password from the keychain, empty when none is stored.
    std::u16string password() const;
    std::string setPassword(std::u16string_view password);
    // The activation code, a registration credential: in the keychain as the password is, never in the file.
    std::u16string activationCode() const;
    std::string setActivationCode(std::u16string_view code);

    const std::filesystem::path& settingsFile() const { return settingsFile_; }
    const std::filesystem::path& keychainFile() const { return keychainFile_; }

    // Whether the text is a port number: decimal digits only, at most 65535.
    static bool isValidPort(std::u16string_view text);

  private:
    std::u16string readSecret(const char* account) const;
    std::string writeSecret(const char* account, std::u16string_view secret);

    std::filesystem::path settingsFile_;
    std::filesystem::path keychainFile_;
};

}  // namespace app
