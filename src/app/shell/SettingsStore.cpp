/*
 * Reads and writes the settings JSON file and keeps two secrets apart from it in the keychain.
 * Failures come back as texts, with an empty text meaning success. load() goes from the file
 * through parseObject() and textOf() to a map; save() goes the other way, starting from the old
 * object when merging, diverting the secrets and then replacing the file. An import runs the
 * checks of readImport() first and then the same save(). Values are not cached here: each call
 * reads the file or sets up the keychain again.
 */
#include "app/shell/SettingsStore.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/shell/AppContext.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainSecret.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

// The keychain items of the secrets: the login password and the activation code (a registration credential).
constexpr const char* kPasswordService = "kolvaet.settings";
// Both secrets share the service name and differ by account; with another name here, secrets
// already stored would no longer be found.
constexpr const char* kPasswordAccount = "ldap_pass";
constexpr const char* kActivationCodeAccount = "activationcode";

std::optional<std::string> readFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    // A missing file gives nullopt and leaves error empty, whereas one that cannot be opened sets
    // it; load() and readImport() tell the two apart by that.
    if (!std::filesystem::exists(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses a settings object; nullopt (with the reason) when it is not an object of texts and numbers.
std::optional<nlohmann::json> parseObject(const std::string& text, std::string& error) {
    // Checks just the outer object; the values inside are judged one by one by textOf().
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    return json;
}

// Gives a JSON value as text: 8443 becomes "8443", true becomes "1". Null, arrays and objects give
// nullopt, which load() skips and readImport() refuses.
std::optional<std::u16string> textOf(const nlohmann::json& v) {
    if (v.is_string()) {
        return platform::utf8ToUtf16(v.get<std::string>());
    }
    // Tested before is_number(), which is also true for integers: the stream below keeps six
    // significant digits, so 1234567 would come out as "1.23457e+06".
    if (v.is_number_integer()) {
        return platform::u16(std::to_string(v.get<long long>()));
    }
    if (v.is_number()) {
        std::ostringstream s;
        s << v.get<double>();
        return platform::u16(s.str());
    }
    if (v.is_boolean()) {
        return std::u16string(v.get<bool>() ? u"1" : u"0");
    }
    return std::nullopt;
}

std::string writeAtomically(const std::filesystem::path& path, const std::string& content) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Beside the target, so that the rename stays within one directory and does not have to cross
    // file systems.
    const auto tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << content;
        // Pushes the buffered bytes out so that a failed write shows in the check; the block then
        // closes the file before it is renamed.
        out.flush();
        if (!out) {
            return "cannot write " + tmp;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        return "cannot replace " + path.string() + ": " + ec.message();
    }
    return {};
}

}  // namespace

SettingsStore::SettingsStore()
    : SettingsStore(AppContext::current().settingsPath(), AppContext::current().keychainPath()) {}

SettingsStore::SettingsStore(std::filesystem::path settingsFile, std::filesystem::path keychainFile)
    : settingsFile_(std::move(settingsFile)), keychainFile_(std::move(keychainFile)) {}

SettingsStore::Loaded SettingsStore::load() const {
    Loaded loaded;
    auto text = readFile(settingsFile_, loaded.error);
    if (!text) {
        return loaded;
    }
    auto json = parseObject(*text, loaded.error);
    if (!json) {
        loaded.error = settingsFile_.filename().string() + ": " + loaded.error;
        return loaded;
    }
    for (const auto& [key, v] : json->items()) {
        auto k = platform::utf8ToUtf16(key);
        auto t = textOf(v);
        // The password is left out even if the file holds one. An activation code in the file is
        // passed on, which SettingsSheet::reload() relies on.
        if (k && t && *k != settings_keys::kLdapPass) {
            loaded.values[*k] = *t;
        }
    }
    return loaded;
}

std::optional<std::u16string> SettingsStore::value(std::u16string_view key) const {
    auto loaded = load();
    auto it = loaded.values.find(std::u16string(key));
    if (it == loaded.values.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string SettingsStore::save(const Values& values, bool merge) {
    nlohmann::json json = nlohmann::json::object();
    if (merge) {
        // An old file that cannot be read or parsed counts as empty, so its keys are not carried
        // over.
        std::string ignored;
        if (auto text = readFile(settingsFile_, ignored)) {
            if (auto old = parseObject(*text, ignored)) {
                json = *old;
            }
        }
    }
    json.erase("ldap_pass");  // a password typed into the file by hand leaves it too
    // An activation code that an earlier version kept in the file moves to the keychain (unless one is given now).
    if (const auto old = json.find("activationcode"); old != json.end()) {
        // A code given in `values`, even an empty one, wins over the old one.
        if (old->is_string() && values.count(settings_keys::kActivationCode) == 0) {
            if (auto error = setActivationCode(platform::u16(old->get<std::string>())); !error.empty()) {
                return error;
            }
        }
        json.erase("activationcode");
    }
    // An early return from this loop leaves the settings file as it was, but a secret already
    // stored stays stored.
    for (const auto& [key, value] : values) {
        if (key == settings_keys::kLdapPass || key == settings_keys::kActivationCode) {
            const auto error = key == settings_keys::kLdapPass ? setPassword(value) : setActivationCode(value);
            if (!error.empty()) {
                return error;
            }
            continue;
        }
        if (key == settings_keys::kServerPort && !value.empty() && !isValidPort(value)) {
            return "zyrserverport: not a port number";
        }
        json[platform::u8(key)] = platform::u8(value);
    }
    if (auto error = writeAtomically(settingsFile_, json.dump(2) + "\n"); !error.empty()) {
        return error;
    }
    // The open defaults read the settings file at open; tell them it changed.
    (void)AppContext::current().userDefaults().reloadSettings();
    return {};
}

std::string SettingsStore::readImport(const std::filesystem::path& file, Values& values) {
    std::string error;
    auto text = readFile(file, error);
    if (!text) {
        return file.string() + ": " + (error.empty() ? std::string("no such file") : error);
    }
    auto json = parseObject(*text, error);
    if (!json) {
        return file.string() + ": " + error;
    }
    // Unlike load(), this keeps ldap_pass in the map, so that save() can take it to the keychain.
    // After an error the map may be partly filled.
    values.clear();
    for (const auto& [key, v] : json->items()) {
        auto k = platform::utf8ToUtf16(key);
        auto t = textOf(v);
        if (!k || !t) {
            return file.string() + ": the value of \"" + key + "\" is not a text or a number";
        }
        values[*k] = *t;
    }
    // The back end's certificate authority is read at every HTTPS request: a file that is not there would only
    // show later as refused connections.
    if (const auto ca = values.find(settings_keys::kBackendCaFile); ca != values.end() && !ca->second.empty()) {
        // A relative path is looked up from the process's working directory.
        const std::filesystem::path caFile(platform::u8(ca->second));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(caFile, ec)) {
            return file.string() + ": backend_ca_file names no file: " + caFile.string();
        }
    }
    return {};
}

std::string SettingsStore::importFile(const std::filesystem::path& file) {
    Values values;
    if (auto error = readImport(file, values); !error.empty()) {
        return error;
    }
    if (auto saveError = save(values, true); !saveError.empty()) {
        return file.string() + ": " + saveError;
    }
    return {};
}

std::u16string SettingsStore::readSecret(const char* account) const {
    platform::Keychain keychain(keychainFile_);
    return platform::readSecretText(keychain, kPasswordService, account);
}

// Any status but Success becomes an error text, which makes save() stop before it writes the file.
std::string SettingsStore::writeSecret(const char* account, std::u16string_view secret) {
    platform::Keychain keychain(keychainFile_);
    const auto status = platform::writeSecretText(keychain, kPasswordService, account, secret);
    if (status != platform::KeychainStatus::Success) {
        return "keychain: " + std::string(platform::keychainStatusText(status));
    }
    return {};
}

std::u16string SettingsStore::password() const {
    return readSecret(kPasswordAccount);
}

std::string SettingsStore::setPassword(std::u16string_view password) {
    return writeSecret(kPasswordAccount, password);
}

std::u16string SettingsStore::activationCode() const {
    return readSecret(kActivationCodeAccount);
}

std::string SettingsStore::setActivationCode(std::u16string_view code) {
    return writeSecret(kActivationCodeAccount, code);
}

bool SettingsStore::isValidPort(std::u16string_view text) {
    // Five digits keep the number at 99999 or less, so the sum below cannot overflow. Leading
    // zeros and "0" itself pass.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    long value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
        // "443" runs 4, 44, 443; "65536" is all digits but fails the limit below.
        value = value * 10 + (c - u'0');
    }
    return value <= 65535;
}

}  // namespace app
