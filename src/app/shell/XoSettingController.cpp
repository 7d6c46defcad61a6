/*
 * Answers what the app is configured with and remembers the marks that show a change since the
 * last start. A setting is looked up in the SettingsStore preference first, then in the user
 * defaults, and for some getters in the defaults shipped with the settings bundle, which are
 * copied into the user defaults on the way. Several getters therefore write as they read. The
 * change checks compare the entered value with an upper-cased copy saved earlier under its own
 * key. The same user defaults hold the breadcrumb of open screens, while the screens' headings
 * live in memory only.
 */
#include "app/shell/XoSettingController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/PackageLink.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/ShellConstants.h"
#include "messaging/common/DataVaultBridge.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/vault/DataVault.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/ui/Screen.h"

namespace app {
namespace {

namespace k = settings_keys;

// The two old_ keys hold the upper-cased user and server last saved by the saveUpperCase methods.
// A missing mark reads as a change.
constexpr char16_t kOldSynUser[] = u"old_syn_user";
constexpr char16_t kOldServerName[] = u"old_zyrservername";
// haCambiadoVersion writes both version keys together. It uses version_num to tell a first run and
// compares against version_New.
constexpr char16_t kVersionNum[] = u"version_num";
constexpr char16_t kVersionNew[] = u"version_New";
constexpr char16_t kNavStatus[] = u"navStatus";
// The breadcrumb is an array of dictionaries, oldest screen first, each with a class and a key
// text.
constexpr char16_t kBread[] = u"bread";
constexpr char16_t kBreadClass[] = u"class";
constexpr char16_t kBreadKey[] = u"key";

platform::UserDefaults& defaults() {
    return AppContext::current().userDefaults();
}

// Each write of a setting is followed by a synchronisation of the store, as its callers expect the file to hold
// what they just wrote; the breadcrumb's are not (see writeBread).
void sync() {
    (void)defaults().synchronize();
}

std::optional<std::u16string> preference(std::u16string_view key) {
    return SettingsStore().value(key);
}

std::optional<std::u16string> defaultsText(std::u16string_view key) {
    return defaults().stringForKey(key);
}

// A setting as the user entered it: the preference, else what the user defaults hold.
std::optional<std::u16string> entered(std::u16string_view key) {
    if (auto p = preference(key)) {
        return p;
    }
    return defaultsText(key);
}

std::u16string upper(std::u16string_view text) {
    return platform::toUpper(text);
}

// The production variant synchronises with the LDAP user, the others with the temporary user, so
// the same call can read a different setting in each variant.
std::u16string syncUserKey() {
    return AppContext::current().variant.isProd() ? k::kLdapUser : k::kSyncTempUser;
}

// Compares without regard to case. With nothing saved the answer is true whatever the current
// value is; a saved "USER1" against an entered "user1" gives false.
bool differsUpper(const std::optional<std::u16string>& old, const std::optional<std::u16string>& current) {
    if (!old) {
        return true;
    }
    return upper(*old) != upper(current.value_or(u""));
}

// With writeBack a preference is mirrored into the user defaults, which matters to code that reads
// the defaults alone, such as saveUpperCaseServerName. Without a preference the lookup goes on to
// retrieveFromUserDefaults, which may copy bundle values.
std::optional<std::u16string> preferenceOrDefaults(std::u16string_view key, bool writeBack) {
    if (auto p = preference(key)) {
        if (writeBack) {
            defaults().setString(*p, key);
            sync();
        }
        return p;
    }
    return XoSettingController::retrieveFromUserDefaults(key);
}

// The bundle's (key, default) pairs; nullopt when there is no bundle.
std::optional<std::vector<std::pair<std::u16string, std::u16string>>> bundleSpecifiers() {
    const std::string text = AppContext::current().bundleText();
    if (text.empty()) {
        return std::nullopt;
    }
    // The last argument turns parse exceptions off: malformed text yields a discarded value, which
    // the next test catches.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("PreferenceSpecifiers") ||
        !json["PreferenceSpecifiers"].is_array()) {
        return std::nullopt;
    }
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const auto& spec : json["PreferenceSpecifiers"]) {
        if (!spec.is_object() || !spec.contains("Key") || !spec.contains("DefaultValue") || !spec["Key"].is_string() ||
            !spec["DefaultValue"].is_string()) {
            continue;
        }
        auto key = platform::utf8ToUtf16(spec["Key"].get<std::string>());
        auto value = platform::utf8ToUtf16(spec["DefaultValue"].get<std::string>());
        if (key && value) {
            out.emplace_back(*key, *value);
        }
    }
    return out;
}

// Keys that the bundle copy in retrieveFromUserDefaults leaves alone. The server name and the farm
// id are on the list but are still copied there while they have no preference.
bool isNeverCopied(std::u16string_view key) {
    return key == k::kActivationUser || key == k::kActivationCode || key == k::kLdapUser || key == k::kLdapPass ||
           key == k::kSyncTempUser || key == k::kServerName || key == k::kFarmId;
}

std::vector<BreadEntry> readBread() {
    std::vector<BreadEntry> out;
    auto array = defaults().arrayForKey(kBread);
    if (!array) {
        return out;
    }
    for (const auto& item : array->items()) {
        auto dict = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
        if (!dict) {
            continue;  // not one of ours: skipped, never interpreted
        }
        // A dictionary lacking its class or key still gives an entry, with an empty text in that
        // place, so the positions in the breadcrumb are kept.
        auto cls = std::dynamic_pointer_cast<platform::StringBox>(dict->get(kBreadClass));
        auto key = std::dynamic_pointer_cast<platform::StringBox>(dict->get(kBreadKey));
        out.push_back({cls ? cls->value() : u"", key ? key->value() : u""});
    }
    return out;
}

void writeBread(const std::vector<BreadEntry>& entries) {
    auto array = std::make_shared<platform::ArrayBox>();
    for (const auto& e : entries) {
        auto dict = std::make_shared<platform::DictionaryBox>();
        dict->set(kBreadClass, std::make_shared<platform::StringBox>(e.className));
        dict->set(kBreadKey, std::make_shared<platform::StringBox>(e.key));
        array->push_back(dict);
    }
    // Left to the store's own queue, which replaces the file atomically: every screen opened or closed changes the
    // breadcrumb, and a write at once syncs the disk on the tapping thread (hundreds of ms on a loaded one).
    defaults().setObject(array, kBread);
}

bool isKind(const std::u16string& cls, std::u16string_view base) {
    return ui::ScreenClasses::isKindOf(cls, base);
}

// Turns a version into major * 10000 + minor * 100: "7.1.2" gives 70100 and "6.1" gives 60100. The
// third part is ignored, and reading stops at the first character that is neither a digit nor a
// dot. A missing minor counts as 0.
int systemVersionValue(std::u16string_view version) {
    int parts[2] = {0, 0};
    int index = 0;
    for (char16_t c : version) {
        if (c == u'.') {
            // Leaving at the second dot also keeps index within the two elements of parts.
            if (++index >= 2) {
                break;
            }
            continue;
        }
        if (c < u'0' || c > u'9') {
            break;
        }
        parts[index] = parts[index] * 10 + (c - u'0');
    }
    return parts[0] * 10000 + parts[1] * 100;
}

}  // namespace

std::u16string XoSettingController::upperCaseSyncUser() {
    return upper(entered(syncUserKey()).value_or(u""));
}

std::u16string XoSettingController::upperCaseOldSyncUser() {
    return upper(defaultsText(kOldSynUser).value_or(u""));
}

// Makes the present user the reference for the next syncUserChange. With no user the mark is
// removed rather than stored empty, so that check then answers true.
void XoSettingController::saveUpperCaseSyncUserFromLdapUser() {
    if (auto source = entered(syncUserKey())) {
        defaults().setString(upper(*source), kOldSynUser);
    } else {
        defaults().removeObjectForKey(kOldSynUser);
    }
    sync();
}

bool XoSettingController::syncUserChange() {
    return differsUpper(defaultsText(kOldSynUser), entered(syncUserKey()));
}

// Uses the same saved mark as syncUserChange but reads the temporary user in every variant. The
// two can differ only in production, where the other one reads the LDAP user.
bool XoSettingController::syncUserChangeForSyncTemp() {
    return differsUpper(defaultsText(kOldSynUser), entered(k::kSyncTempUser));
}

// Also stores the upper-cased user in the user defaults. The preference is left as entered and
// still takes precedence at the next read, so upper case is applied again each time.
std::u16string XoSettingController::upperCaseLoginUser() {
    const std::u16string user = upper(entered(k::kLdapUser).value_or(u""));
    defaults().setString(user, k::kLdapUser);
    sync();
    return user;
}

std::u16string XoSettingController::syncPass() {
    return SettingsStore().password();
}

void XoSettingController::guardarUsuarioSincronizacionTemporal(std::u16string_view user) {
    defaults().setString(std::u16string(user), k::kSyncTempUser);
    sync();
}

// The text is returned in the case it was entered; differsUpper and saveUpperCaseServerName do the
// upper-casing. The call also refreshes the user defaults' copy from the preference.
std::optional<std::u16string> XoSettingController::upperCaseServerName() {
    return preferenceOrDefaults(k::kServerName, true);
}

bool XoSettingController::serverNameChange() {
    // The server as entered (the settings sheet writes the preference; the defaults' copy follows later in the
    // start), so that a change is seen at the first start after it.
    return differsUpper(defaultsText(kOldServerName), entered(k::kServerName));
}

void XoSettingController::saveUpperCaseServerName() {
    // Reads the copy in the user defaults, not the preference. upperCaseServerName has to run
    // first after a change of server, or the mark would be taken from the previous one.
    defaults().setString(upper(defaultsText(k::kServerName).value_or(u"")), kOldServerName);
    sync();
}

std::optional<std::u16string> XoSettingController::portNumber() {
    return preferenceOrDefaults(k::kServerPort, false);
}

std::optional<std::u16string> XoSettingController::urlSuffix() {
    return preferenceOrDefaults(k::kUrlPrefix, false);
}

std::optional<std::u16string> XoSettingController::activationCode() {
    SettingsStore store;
    if (auto code = store.activationCode(); !code.empty())
        return code;
    // A settings or defaults file of an earlier version that still holds the code in clear gives it up to the
    // keychain (both files keep it when the keychain cannot take it, so that nothing is lost).
    const auto old = preferenceOrDefaults(k::kActivationCode, false);
    // An empty result from setActivationCode is taken as success. The clear copies are touched
    // only after that, so a failed move leaves them in place, and the code is returned either way.
    if (old && !old->empty() && store.setActivationCode(*old).empty()) {
        defaults().removeObjectForKey(k::kActivationCode);
        sync();
        if (preference(k::kActivationCode))
            (void)store.save({});  // a save moves the code out of the settings file
    }
    return old;
}

std::optional<std::u16string> XoSettingController::activationUser() {
    return preferenceOrDefaults(k::kActivationUser, false);
}

std::optional<std::u16string> XoSettingController::farmId() {
    return preferenceOrDefaults(k::kFarmId, true);
}

// A stored value ends the lookup. Otherwise the eligible bundle defaults are copied, not just the
// one for the requested key, and the requested one is returned if it was among them.
std::optional<std::u16string> XoSettingController::retrieveFromUserDefaults(std::u16string_view key) {
    if (auto stored = defaultsText(key)) {
        return stored;
    }
    std::optional<std::u16string> result;
    if (auto specifiers = bundleSpecifiers()) {
        for (const auto& [specKey, value] : *specifiers) {
            // Server and farm are copied only while no preference exists. The port, not being on
            // the list, is copied regardless; the LDAP user and the activation code are not
            // copied, so asking for one of them ends in nullopt.
            const bool unsetPreference =
                (specKey == k::kServerName || specKey == k::kFarmId) && !preference(specKey).has_value();
            if (unsetPreference || !isNeverCopied(specKey)) {
                defaults().setString(value, specKey);
                if (specKey == key) {
                    result = value;
                }
            }
        }
    }
    sync();
    return result;
}

// Registers the bundle's pairs without the filter of retrieveFromUserDefaults, as registered
// defaults and not as stored values.
void XoSettingController::registerDefaultsFromSettingsBundle() {
    auto specifiers = bundleSpecifiers();
    if (!specifiers) {
        MBO_LOG(2, u"Could not find Settings.bundle");
        return;
    }
    platform::DictionaryBox registered;
    for (const auto& [key, value] : *specifiers) {
        registered.set(key, std::make_shared<platform::StringBox>(value));
    }
    defaults().registerDefaults(registered);
}

// True when server, activation user and farm id are present and not empty. The port is logged but
// not required. Asking has side effects: the getters mirror server and farm into the user defaults
// and may bring in bundle values.
bool XoSettingController::isProvisioning() {
    const auto server = upperCaseServerName();
    const auto port = portNumber();
    const auto activation = activationUser();
    const auto farm = farmId();
    const auto line = std::u16string(u"-----------------------------------------------------------");
    MBO_LOG(4, u"%@", line);
    MBO_LOG(4, u"Datos de configuración de la aplicación ");
    MBO_LOG(4, u"Servidor              %@", server.value_or(u""));
    MBO_LOG(4, u"Puerto                %@", port.value_or(u""));
    MBO_LOG(4, u"Usr Activación        %@", activation.value_or(u""));
    MBO_LOG(4, u"Usr Sincronización    %@", upperCaseSyncUser());
    MBO_LOG(4, u"Usr LDAP              %@", entered(k::kLdapUser).value_or(u""));
    MBO_LOG(4, u"%@", line);
    auto present = [](const std::optional<std::u16string>& v) { return v && !v->empty(); };
    return present(server) && present(activation) && present(farm);
}

void XoSettingController::cleanSettings() {
    MBO_LOG(4, u"Borrando valores de configuración anterior");
    // With both old_ marks gone, syncUserChange and serverNameChange answer true until the marks
    // are saved again. The version_num and version_New keys and the breadcrumb are not on this
    // list and survive the clean-up.
    for (const char16_t* key :
         {kOldSynUser, kOldServerName, constants::kLastAllSync, constants::kLastActSync, constants::kActvtCloPending,
          kNavStatus, constants::kZyrVersion, u"keyprioridadesenaccionguid", u"keyprioridadesenacciontext"}) {
        defaults().removeObjectForKey(key);
    }
    XoActivityControl::reinicarListaPendientesCierre();
    // The web-site cookies are cleared by their owner, the process-wide cookie store.
    try {
        const std::u16string vault = platform::u16(dataVaultMessagingVaultName());
        // The vault is deleted only if it exists. A failure in here is caught so that the
        // synchronisation below still writes the removals above.
        if (objectlayer::DataVault::vaultExists(vault)) {
            objectlayer::DataVault::deleteVault(vault);
        }
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", platform::u16(e.what()));  // logged and ignored: the clean-up goes on
    }
    sync();
}

// Both packages are switched together, here and in desactivarAsync, so that they replay in the
// same mode.
void XoSettingController::activarAsync() {
    const auto links = packageLinks();
    links.kolva->setAsyncReplay(true);
    links.cmkt->setAsyncReplay(true);
}

void XoSettingController::desactivarAsync() {
    const auto links = packageLinks();
    links.kolva->setAsyncReplay(false);
    links.cmkt->setAsyncReplay(false);
}

namespace {
// Uses the login user, not the synchronisation user, and marks the profile as login only. Building
// it writes to the user defaults through upperCaseLoginUser and upperCaseServerName. The server
// name may be absent.
SyncProfileValues loginProfileValues() {
    SyncProfileValues v;
    v.user = XoSettingController::upperCaseLoginUser();
    v.password = XoSettingController::syncPass();
    v.serverName = XoSettingController::upperCaseServerName();
    v.loginOnly = true;
    return v;
}
}  // namespace

void XoSettingController::configureKOLVADB() { packageLinks().kolva->configureSynchronization(loginProfileValues()); }
void XoSettingController::configureCMKTDB() { packageLinks().cmkt->configureSynchronization(loginProfileValues()); }

std::u16string XoSettingController::obtenerZYRVersion() {
    return AppContext::current().variant.bundleVersion;
}

void XoSettingController::grabarZYRVersion(const std::optional<std::u16string>& version) {
    if (!version) {
        return;
    }
    defaults().setString(*version, constants::kZyrVersion);
    sync();
}

void XoSettingController::eliminarZYRVERSION() {
    defaults().removeObjectForKey(constants::kZyrVersion);
    sync();
}

// Answering also records the running version, so a change is reported once: with 1.2 stored and
// 1.3 running the first call gives true and the next false. A first run has nothing to compare
// with and gives false. Variants that do not track the model version always get false.
bool XoSettingController::haCambiadoVersion() {
    const std::u16string current = u"KolvaEt V." + obtenerZYRVersion();
    if (!AppContext::current().variant.tracksModelVersion()) {
        defaults().setString(current, kVersionNum);
        defaults().setString(current, kVersionNew);
        sync();
        return false;
    }
    bool changed = false;
    const auto num = defaultsText(kVersionNum);
    if (!num || num->empty()) {
        defaults().setString(current, kVersionNum);
        defaults().setString(current, kVersionNew);
    } else {
        const auto stored = defaultsText(kVersionNew);
        // The comparison has to come before the two writes below, which replace the stored text
        // with the current one.
        changed = !stored || *stored != current;
        defaults().setString(current, kVersionNew);
        defaults().setString(current, kVersionNum);
    }
    // Copies the temporary user, preference first, into the user defaults in upper case. This
    // happens on the tracking variants only, whether or not the version changed.
    defaults().setString(upper(entered(k::kSyncTempUser).value_or(u"")), k::kSyncTempUser);
    sync();
    return changed;
}

void XoSettingController::changeStatusNav(std::u16string_view status) {
    defaults().setString(std::u16string(status), kNavStatus);
    sync();
}

std::optional<std::u16string> XoSettingController::statusNav() {
    return defaultsText(kNavStatus);
}

// nullopt means that no breadcrumb was ever stored; an emptied one comes back as an empty list.
std::optional<std::vector<BreadEntry>> XoSettingController::navViewControllers() {
    if (!defaults().arrayForKey(kBread)) {
        return std::nullopt;
    }
    return readBread();
}

void XoSettingController::addController(const ui::Screen& screen) {
    BreadEntry entry{screen.className(), screen.key()};
    // The entry goes in before its heading, because rememberHeading keeps headings only for
    // screens already on the list.
    addController(entry);
    rememberHeading(entry, screen.title());
}

void XoSettingController::addController(const BreadEntry& entry) {
    auto list = readBread();
    if (isKind(entry.className, screen_classes::kActivityDetail)) {
        // Activity details may appear several times in the breadcrumb, but not directly after
        // another detail or after a point-of-sale screen; in those cases the list is not even
        // rewritten.
        if (!list.empty() && (isKind(list.back().className, screen_classes::kActivityDetail) ||
                              isKind(list.back().className, screen_classes::kPdvController))) {
            return;
        }
        list.push_back(entry);
        writeBread(list);
        return;
    }
    for (const auto& e : list) {
        // A screen is refused when its class is, or derives from, a class already listed. The
        // direction matters: a base class of a listed screen is still added.
        if (isKind(entry.className, e.className)) {
            writeBread(list);  // unchanged, but stored as the operation always does
            return;
        }
    }
    list.push_back(entry);
    writeBread(list);
}

void XoSettingController::removeToController(std::u16string_view className) {
    if (!defaults().arrayForKey(kBread)) {
        return;
    }
    auto list = readBread();
    // The matching screen itself stays: from A, B, C, going back to B leaves A, B. If no entry
    // matches, the list ends up empty and is stored that way.
    while (!list.empty() && !isKind(list.back().className, className)) {
        list.pop_back();
    }
    writeBread(list);
}

void XoSettingController::removeLastController() {
    auto list = readBread();
    // The navigation controller at the root is not removed by this method. The list is written
    // even when nothing was taken off.
    if (!list.empty() && !isKind(list.back().className, screen_classes::kNavigationController)) {
        list.pop_back();
    }
    writeBread(list);
}

void XoSettingController::removeNoRootControllers() {
    auto list = readBread();
    // Nothing to take away, nothing written.
    if (list.size() <= 1) {
        return;
    }
    // The size test above guarantees at least two entries, so this only shortens the list to its
    // first one.
    list.resize(1);
    writeBread(list);
}

void XoSettingController::removeAllObjects() {
    writeBread({});
}

namespace {
// Headings last as long as the process, while the breadcrumb is stored, so after a restart a
// listed screen has no heading until it is added again. Nothing locks this list: calls must not
// overlap on different threads.
std::vector<std::pair<BreadEntry, std::u16string>>& headings() {
    static std::vector<std::pair<BreadEntry, std::u16string>> remembered;
    return remembered;
}
}  // namespace

std::u16string XoSettingController::rememberedHeading(const BreadEntry& entry) {
    for (const auto& [e, heading] : headings())
        if (e == entry)
            return heading;
    return {};
}

void XoSettingController::rememberHeading(const BreadEntry& entry, std::u16string heading) {
    auto& remembered = headings();
    // Only the screens still listed are kept (the list holds a handful).
    const auto list = readBread();
    const bool listed = std::find(list.begin(), list.end(), entry) != list.end();
    // Drops the headings of screens that have left the breadcrumb, and the entry's former heading
    // if a new one is given. An empty heading thus leaves the remembered one in place, and an
    // entry never has two.
    std::erase_if(remembered, [&](const auto& r) {
        return (r.first == entry && !heading.empty()) || std::find(list.begin(), list.end(), r.first) == list.end();
    });
    // The move comes last because the erase condition above still reads heading.
    if (listed && !heading.empty())
        remembered.emplace_back(entry, std::move(heading));
}

// Covers the whole of major version 6: "6.0" gives 60000 and "6.1.3" gives 60100, both inside;
// "7.0" gives 70000 and is outside.
bool XoSettingController::isIOS6(std::u16string_view systemVersion) {
    const int v = systemVersionValue(systemVersion);
    return v >= 60000 && v < 70000;
}

// The upper bound is inclusive and stops at 7.1. Because the third part is dropped, "7.1.2" gives
// 70100 and passes, while "7.2" gives 70200 and does not.
bool XoSettingController::isIOS7(std::u16string_view systemVersion) {
    const int v = systemVersionValue(systemVersion);
    return v >= 70000 && v <= 70100;
}

bool XoSettingController::isIOS6() {
    return isIOS6(kSystemVersion);
}

bool XoSettingController::isIOS7() {
    return isIOS7(kSystemVersion);
}

}  // namespace app
