// The user's settings file and the stored user defaults, read from whatever bytes the preferences folder holds
// (a file edited by hand, cut by a full disk, or written by an earlier version). Whatever the bytes:
//  - the settings that were read are written back and read again unchanged, and neither the login password nor
//    the activation code is ever left in the file;
//  - an imported file either is refused or lands in the settings file value for value;
//  - a damaged defaults file is kept byte for byte beside the emptied one, and what the defaults hold survives a
//    write and a reopen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/shell/AppContext.h"
#include "app/shell/SettingsStore.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Utf.h"
#include "support/httpserver/TempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
    static const testsupport::TempDir dir("settings-fuzz");
    return dir.path();
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path dir = folder();
    const fs::path settings = dir / "settings.json";
    const fs::path defaultsFile = dir / "defaults.json";
    const fs::path keychain = dir / "keychain";
    std::error_code ec;
    for (const char* name : {"settings.json", "defaults.json", "defaults.json.corrupt", "keychain", "import.json"})
        fs::remove(dir / name, ec);

    // The defaults over the damaged files: a file that is not a defaults document is moved aside whole.
    testsupport::writeFile(defaultsFile.string(), bytes);
    testsupport::writeFile(settings.string(), bytes);
    auto defaults = std::make_unique<platform::UserDefaults>(defaultsFile, settings);
    if (fs::exists(dir / "defaults.json.corrupt"))
        check(testsupport::readFile((dir / "defaults.json.corrupt").string()) == bytes);
    check(!defaults->synchronize());
    const auto held = defaults->dictionaryRepresentation();
    defaults.reset();
    defaults = std::make_unique<platform::UserDefaults>(defaultsFile, settings);
    check(defaults->loadError().find("defaults.json") == std::string::npos);
    check(defaults->dictionaryRepresentation()->isEqual(*held));

    app::AppContext context;
    context.defaults = defaults.get();
    context.settingsFile = settings;
    context.keychainFile = keychain;
    app::ScopedAppContext scoped(context);
    app::SettingsStore store(settings, keychain);

    // What was read is written back and read again unchanged; the secrets leave the file.
    const auto loaded = store.load();
    if (loaded.error.empty()) {
        auto values = loaded.values;
        values.erase(app::settings_keys::kActivationCode);  // kept from the file: moves to the keychain
        if (store.save(values).empty()) {
            const auto again = store.load();
            check(again.error.empty());
            check(again.values == values);
            const auto written = nlohmann::json::parse(testsupport::readFile(settings.string()), nullptr, false);
            check(written.is_object() && !written.contains("ldap_pass") && !written.contains("activationcode"));
        }
    }

    // The same bytes as a file to import: refused, or every value lands in the settings file.
    const fs::path import = dir / "import.json";
    testsupport::writeFile(import.string(), bytes);
    if (store.importFile(import).empty()) {
        const auto parsed = nlohmann::json::parse(bytes, nullptr, false);
        check(parsed.is_object());
        const auto now = store.load();
        check(now.error.empty());
        for (const auto& item : parsed.items()) {
            if (item.key() == "ldap_pass" || item.key() == "activationcode")
                continue;
            check(now.values.count(platform::u16(item.key())) == 1);
        }
        const auto written = nlohmann::json::parse(testsupport::readFile(settings.string()), nullptr, false);
        check(written.is_object() && !written.contains("ldap_pass") && !written.contains("activationcode"));
    }
    return 0;
}
