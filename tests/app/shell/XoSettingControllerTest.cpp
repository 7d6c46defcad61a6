/*
 * Checks how settings are looked up, how the breadcrumb list grows and shrinks, and where the
 * settings store puts each value. A lookup tries the preferences first, then the user defaults,
 * then the bundle, and the tests plant different values at these levels to see which one answers.
 * The accessors are static, so state passes from call to call through the stores: a save writes an
 * "old_" key, and a later change check compares against it. The breadcrumb lives in the user
 * defaults and reaches the disk from another thread. The password and the activation code go to
 * the keychain, other values to settings.json.
 */
#include "app/shell/XoSettingController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/shell/SettingsStore.h"
#include "app/shell/ShellFixture.h"
#include "messaging/common/DataVaultBridge.h"
#include "objectlayer/vault/DataVault.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Utf.h"
#include "platform/ui/Screen.h"

namespace app::testing {
namespace {

using S = XoSettingController;

class SettingsAccessorTest : public ShellTest {};

// Absence has two forms that callers must keep apart: the user and password accessors turn it into
// an empty string, while activationUser gives nullopt.
TEST_F(SettingsAccessorTest, NothingEnteredGivesEmptyUsersAndNoProvisioning) {
    EXPECT_EQ(S::upperCaseSyncUser(), u"");
    EXPECT_EQ(S::upperCaseLoginUser(), u"");
    EXPECT_EQ(S::syncPass(), u"");
    // The bundle gives a server and a farm, never an activation user, so the device is not provisioned.
    EXPECT_FALSE(S::isProvisioning());
    EXPECT_EQ(S::upperCaseServerName(), u"127.0.0.1");
    EXPECT_EQ(S::farmId(), u"0");
    EXPECT_EQ(S::activationUser(), std::nullopt);
}

TEST_F(SettingsAccessorTest, PreferenceWinsOverDefaultsAndBundle) {
    // urlprefix is planted in the defaults and in the preferences, so the answer "pref" shows
    // which one wins. The port is in the defaults alone and is found there.
    defaults().setString(u"from-defaults", u"urlprefix");
    defaults().setString(u"9999", u"zyrserverport");
    writeSettings(R"({"urlprefix": "pref", "zyrservername": "Server.Example", "zyrusername": "act",
                      "zyrfarmid": "7"})");
    EXPECT_EQ(S::urlSuffix(), u"pref");
    EXPECT_EQ(S::portNumber(), u"9999");                     // no preference: the user defaults
    EXPECT_EQ(S::upperCaseServerName(), u"Server.Example");  // case kept
    // The activation user makes the difference: a server and a farm without one did not count as
    // provisioned in the test above.
    EXPECT_TRUE(S::isProvisioning());
}

TEST_F(SettingsAccessorTest, ServerNameChangeComparesUpperCased) {
    struct Case {
        std::optional<std::u16string> old;
        std::u16string current;
        bool changed;
    };
    // Both sides are upper-cased before they are compared. "srv.example" and "Srv.Example" both
    // become SRV.EXAMPLE, which is no change.
    const Case cases[] = {
        {std::nullopt, u"srv", true},  // never stored: a change
        {u"SRV.EXAMPLE", u"srv.example", false},
        {u"srv.example", u"Srv.Example", false},
        {u"OTHER", u"srv.example", true},
    };
    for (const auto& c : cases) {
        install(BuildVariant::ofThisBuild());
        if (c.old) {
            // Stored after install, so that the old name belongs to the defaults this case reads.
            // The first case leaves the key out altogether.
            defaults().setString(*c.old, u"old_zyrservername");
        }
        writeSettings("{\"zyrservername\": \"" + platform::u8(c.current) + "\"}");
        EXPECT_EQ(S::upperCaseServerName(), c.current);  // also written to the user defaults
        EXPECT_EQ(S::serverNameChange(), c.changed) << platform::u8(c.current);
    }
    // Continues from the last case, where the old name was "OTHER" and the current one
    // "srv.example". Saving replaces the old name with the upper-cased current one, so the next
    // check finds them equal.
    S::saveUpperCaseServerName();
    EXPECT_EQ(defaults().stringForKey(u"old_zyrservername"), u"SRV.EXAMPLE");
    EXPECT_FALSE(S::serverNameChange());
}

TEST_F(SettingsAccessorTest, SyncUserSourceFollowsTheEnvironment) {
    struct Case {
        std::u16string environment;
        std::u16string expected;
    };
    // The preferences hold both users each time, so only the environment can decide: DEBUG takes
    // syncTemp_user and PROD takes ldap_user, and both come back upper-cased.
    for (const auto& c : {Case{u"DEBUG", u"TEMPUSER"}, Case{u"PROD", u"LDAPUSER"}}) {
        // A new install for each environment gives fresh defaults, so the user saved in the first
        // pass does not count as the old user in the second.
        install(variantWith(u"ZOLT", c.environment));
        writeSettings(R"({"ldap_user": "ldapUser", "syncTemp_user": "tempUser"})");
        EXPECT_EQ(S::upperCaseSyncUser(), c.expected);
        EXPECT_TRUE(S::syncUserChange());  // "old_syn_user" never stored
        // In DEBUG this stores TEMPUSER, not the ldap user: the save follows the same choice by
        // environment as upperCaseSyncUser.
        S::saveUpperCaseSyncUserFromLdapUser();
        EXPECT_EQ(S::upperCaseOldSyncUser(), c.expected);
        EXPECT_FALSE(S::syncUserChange());
    }
}

TEST_F(SettingsAccessorTest, SyncUserChangeForSyncTempAndLoginUserWriteBack) {
    // With neither a temporary user nor an old one stored, the answer is a change. Once both are
    // there, "jgarcia" and "JGARCIA" count as the same user.
    EXPECT_TRUE(S::syncUserChangeForSyncTemp());
    S::guardarUsuarioSincronizacionTemporal(u"jgarcia");
    defaults().setString(u"JGARCIA", u"old_syn_user");
    EXPECT_FALSE(S::syncUserChangeForSyncTemp());
    writeSettings(R"({"ldap_user": "jgarcia"})");
    EXPECT_EQ(S::upperCaseLoginUser(), u"JGARCIA");
    // The read has a side effect: it puts the upper-cased user into the defaults, so a later
    // reader of the raw key finds JGARCIA there.
    EXPECT_EQ(defaults().stringForKey(u"ldap_user"), u"JGARCIA");
}

TEST_F(SettingsAccessorTest, BundleNeverGivesCredentialsAndAMissingBundleIsLogged) {
    // The bundle offers a value for all four keys, so the two empty answers come from a rule about
    // the key and not from missing data. The prefix and the farm pass through as usual.
    bundle_ = R"({"PreferenceSpecifiers": [
        {"Key": "zyrusername", "DefaultValue": "bundled"}, {"Key": "ldap_pass", "DefaultValue": "secret"},
        {"Key": "urlprefix", "DefaultValue": "/pre"}, {"Key": "zyrfarmid", "DefaultValue": "3"}]})";
    // The bundle text is changed first and then installed; the accessors read the new text after
    // that.
    install(BuildVariant::ofThisBuild());
    EXPECT_EQ(S::retrieveFromUserDefaults(u"zyrusername"), std::nullopt);
    EXPECT_EQ(S::retrieveFromUserDefaults(u"ldap_pass"), std::nullopt);
    EXPECT_EQ(S::urlSuffix(), u"/pre");
    EXPECT_EQ(S::farmId(), u"3");

    bundleMissing_ = true;
    install(BuildVariant::ofThisBuild());
    S::registerDefaultsFromSettingsBundle();  // logs, changes nothing
    // Without a bundle the last level of the lookup is gone, and a key that no other level holds
    // gives nullopt instead of raising an error.
    EXPECT_EQ(S::retrieveFromUserDefaults(u"zyrservername"), std::nullopt);
}

TEST_F(SettingsAccessorTest, VersionMarksOnlyChangeForModelBuilds) {
    install(variantWith(u"ZOLT", u"DEBUG", u"UI"));
    defaults().setString(u"KolvaEt V.0.1", u"version_num");
    defaults().setString(u"KolvaEt V.0.1", u"version_New");
    // The marks differ from the current version, yet a UI build reports no change. The call still
    // brings version_New up to date, so it is more than a query.
    EXPECT_FALSE(S::haCambiadoVersion());
    const std::u16string current = u"KolvaEt V." + S::obtenerZYRVersion();
    EXPECT_EQ(defaults().stringForKey(u"version_New"), current);

    install(variantWith(u"ZOLT", u"DEBUG", u"MODEL"));
    EXPECT_FALSE(S::haCambiadoVersion());  // first run: marks stored
    defaults().setString(u"KolvaEt V.0.1", u"version_New");
    // The call that reports the change also stores the current mark, which is why the next one
    // gives false. A caller that needs the answer twice must keep it.
    EXPECT_TRUE(S::haCambiadoVersion());
    EXPECT_FALSE(S::haCambiadoVersion());  // once
    EXPECT_EQ(defaults().stringForKey(u"version_num"), current);
}

TEST_F(SettingsAccessorTest, ZyrVersionAndCleanSettings) {
    // An absent version leaves the key unset instead of storing an empty string.
    S::grabarZYRVersion(std::nullopt);
    EXPECT_EQ(defaults().stringForKey(u"ZYR_VERSION"), std::nullopt);
    S::grabarZYRVersion(u"1.5");
    EXPECT_EQ(defaults().stringForKey(u"ZYR_VERSION"), u"1.5");
    // Keys that cleanSettings must remove. ZYR_VERSION is missing here because grabarZYRVersion
    // has just stored it; the check further down includes it.
    for (auto key : {u"old_syn_user", u"old_zyrservername", u"kLastAllSync", u"kLastActSync", u"ACTVTCloPending",
                     u"navStatus", u"keyprioridadesenaccionguid", u"keyprioridadesenacciontext"}) {
        defaults().setString(u"x", key);
    }
    // A key outside the list, to show that the clean-up removes chosen keys and does not empty the
    // defaults.
    defaults().setString(u"kept", u"kLastAsk");
    const std::u16string vault = platform::u16(dataVaultMessagingVaultName());
    objectlayer::DataVault::createVault(vault, u"Vault-pass-1", u"salt");
    // Makes sure that the vault exists beforehand; otherwise its absence after cleanSettings would
    // prove nothing.
    ASSERT_TRUE(objectlayer::DataVault::vaultExists(vault));
    S::cleanSettings();
    EXPECT_FALSE(objectlayer::DataVault::vaultExists(vault));
    S::cleanSettings();  // no vault: nothing to delete, nothing raised
    for (auto key : {u"old_syn_user", u"old_zyrservername", u"kLastAllSync", u"kLastActSync", u"ACTVTCloPending",
                     u"navStatus", u"ZYR_VERSION", u"keyprioridadesenaccionguid", u"keyprioridadesenacciontext"}) {
        // Asks for the object and not the string, so a key left behind with a value of another
        // type would be noticed too.
        EXPECT_EQ(defaults().objectForKey(key), nullptr) << platform::u8(key);
    }
    EXPECT_EQ(defaults().stringForKey(u"kLastAsk"), u"kept");
}

TEST_F(SettingsAccessorTest, SystemVersionTests) {
    struct Case {
        const char16_t* version;
        bool ios6;
        bool ios7;
    };
    // The tests accept particular versions and not a whole major number: 7.0 and 7.1 count as iOS
    // 7, but 7.2 does not. Code that relies on isIOS7 for "7 or later" would get false for 8.0.
    for (const auto& c : {Case{u"6.1", true, false}, Case{u"7.0", false, true}, Case{u"7.1", false, true},
                          Case{u"7.2", false, false}, Case{u"8.0", false, false}}) {
        EXPECT_EQ(S::isIOS6(c.version), c.ios6) << platform::u8(c.version);
        EXPECT_EQ(S::isIOS7(c.version), c.ios7) << platform::u8(c.version);
    }
    // Without an argument the answer is true, so code that asks this way takes the iOS 7 branch.
    EXPECT_TRUE(S::isIOS7());
    S::changeStatusNav(u"mando");
    EXPECT_EQ(S::statusNav(), u"mando");
}

// The breadcrumb keeps class names and keys.
class BreadcrumbListTest : public ShellTest {
  protected:
    // Registers the class names that the entries use, each with its parent's name, and then
    // empties the list so that each test starts from no entries. The base SetUp runs first because
    // the list lives in the defaults it prepares.
    void SetUp() override {
        ShellTest::SetUp();
        ui::ScreenClasses::registerClass(u"XoActivityDetail", u"XoPDVGeneric");
        ui::ScreenClasses::registerClass(u"PVController", u"UIViewController");
        ui::ScreenClasses::registerClass(u"XoWeekCalendar", u"UIViewController");
        S::removeAllObjects();
    }
    // Gives just the class names, in list order. An absent list and an empty one both come out as
    // an empty vector, so a test that cares about the difference asks navViewControllers directly.
    static std::vector<std::u16string> classes() {
        std::vector<std::u16string> out;
        for (const auto& e : S::navViewControllers().value_or(std::vector<BreadEntry>{})) {
            out.push_back(e.className);
        }
        return out;
    }
    using V = std::vector<std::u16string>;
};

TEST_F(BreadcrumbListTest, AddRules) {
    S::addController(BreadEntry{u"UINavigationController", u""});
    S::addController(BreadEntry{u"XoWeekCalendar", u""});
    S::addController(BreadEntry{u"XoActivityDetail", u"A1"});
    S::addController(BreadEntry{u"XoActivityDetail", u"A2"});  // after an activity detail: not added
    EXPECT_EQ(classes(), (V{u"UINavigationController", u"XoWeekCalendar", u"XoActivityDetail"}));
    S::addController(BreadEntry{u"UINavigationController", u""});  // its class is listed
    // A listed class is not added a second time even with a different key; the entry keeps its
    // place and its first key.
    S::addController(BreadEntry{u"XoWeekCalendar", u"again"});
    EXPECT_EQ(classes(), (V{u"UINavigationController", u"XoWeekCalendar", u"XoActivityDetail"}));
    S::addController(BreadEntry{u"PVController", u"0000100001"});
    S::addController(BreadEntry{u"XoActivityDetail", u"A3"});  // after a point-of-sale container: not added
    // Compares the whole entry, so the key must have been stored along with the class.
    EXPECT_EQ(S::navViewControllers()->back(), (BreadEntry{u"PVController", u"0000100001"}));
}

TEST_F(BreadcrumbListTest, RemoveRules) {
    for (auto cls : {u"UINavigationController", u"PVController", u"XoWeekCalendar"}) {
        S::addController(BreadEntry{cls, u""});
    }
    // Cuts the list after the named class and keeps that class as the last entry: of three
    // entries, the calendar goes.
    S::removeToController(u"PVController");
    EXPECT_EQ(classes(), (V{u"UINavigationController", u"PVController"}));
    S::removeLastController();
    S::removeLastController();  // the home entry stays
    EXPECT_EQ(classes(), (V{u"UINavigationController"}));
    S::addController(BreadEntry{u"PVController", u""});
    // A class that is not listed empties the whole list, the home entry included.
    // removeLastController and removeNoRootControllers, by contrast, leave the home entry in
    // place.
    S::removeToController(u"NotListed");
    EXPECT_EQ(classes(), V{});
    for (auto cls : {u"UINavigationController", u"PVController"}) {
        S::addController(BreadEntry{cls, u""});
    }
    S::removeNoRootControllers();
    EXPECT_EQ(classes(), (V{u"UINavigationController"}));
}

TEST_F(BreadcrumbListTest, AbsentListAndForeignArchiveEntries) {
    // Removing the key is different from emptying the list: the result is nullopt, and
    // removeToController must not create a list where there was none.
    defaults().removeObjectForKey(u"bread");
    EXPECT_EQ(S::navViewControllers(), std::nullopt);
    S::removeToController(u"PVController");  // absent key: unchanged
    EXPECT_EQ(S::navViewControllers(), std::nullopt);
    // An archive holding something else than our entries reads as what it can, never as objects.
    auto array = std::make_shared<platform::ArrayBox>();
    // The array mixes a bare string with a dictionary that has a class but no key. The string is
    // skipped, and the dictionary still gives an entry, so one bad item does not cost the rest of
    // the list.
    array->push_back(std::make_shared<platform::StringBox>(u"rm -rf"));
    auto entry = std::make_shared<platform::DictionaryBox>();
    entry->set(u"class", std::make_shared<platform::StringBox>(u"PVController"));
    array->push_back(entry);
    defaults().setObject(array, u"bread");
    EXPECT_EQ(classes(), (V{u"PVController"}));
}

// The breadcrumb changes as each screen opens or closes, on the main thread: its writes are the store's
// background writer's (a disk sync on a loaded disk takes hundreds of ms), and the file gets each list whole.
class WritesByThread : public platform::FileSystemWrapper {
  public:
    WritesByThread() : FileSystemWrapper(platform::FileSystem::real()) {}
    // Counts a write made on the thread that built this object and then passes it on unchanged, so
    // the file gets its content whichever thread calls.
    std::error_code writeAtomically(const fs::path& path, std::string_view bytes,
                                    const platform::AtomicWriteOptions& options) override {
        if (std::this_thread::get_id() == caller)
            ++onCaller;
        return FileSystemWrapper::writeAtomically(path, bytes, options);
    }
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onCaller{0};
};

class BreadcrumbWriteTest : public BreadcrumbListTest {
  protected:
    // Set in the constructor because googletest runs SetUp afterwards, so the base set-up already
    // finds the counting file system in files_.
    BreadcrumbWriteTest() { files_ = &writes_; }
    // The classes the file holds, as another start would read them.
    V onDisk() {
        V out;
        // Opens a second UserDefaults over the same file. Asking the fixture's own object would
        // show the list in memory and say nothing about the disk.
        auto array = platform::UserDefaults(dir_ / "defaults.json").arrayForKey(u"bread");
        for (const auto& item : array ? array->items() : std::vector<platform::ObjectPtr>{}) {
            auto dict = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
            auto cls = dict ? std::dynamic_pointer_cast<platform::StringBox>(dict->get(u"class")) : nullptr;
            // An item without a readable class becomes "?" instead of being dropped, so a damaged
            // list cannot pass for a shorter correct one.
            out.push_back(cls ? cls->value() : u"?");
        }
        return out;
    }
    // The write happens in the background, so the file is read every 5 ms until it matches. The 60
    // s limit is generous because a slow disk is not a failure; it is used up only when the
    // expected list does not arrive.
    bool reachesTheDisk(const V& expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (onDisk() != expected) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    WritesByThread writes_;
};

TEST_F(BreadcrumbWriteTest, EachChangeReachesTheFileWithoutAWriteOnTheCallingThread) {
    struct Step {
        const char* what;
        // A plain function pointer is enough: the lambdas capture nothing and change the list
        // through static calls.
        void (*change)();
        V expected;
    };
    // The steps build on one another, each expected list being the result of all the changes so
    // far, so they cannot be reordered or run alone. Together they cover adding and each way of
    // removing.
    const Step steps[] = {
        {"the home entry", [] { S::addController(BreadEntry{u"UINavigationController", u""}); },
         V{u"UINavigationController"}},
        {"a screen opened", [] { S::addController(BreadEntry{u"XoWeekCalendar", u""}); },
         V{u"UINavigationController", u"XoWeekCalendar"}},
        {"a detail opened", [] { S::addController(BreadEntry{u"PVController", u"0000100001"}); },
         V{u"UINavigationController", u"XoWeekCalendar", u"PVController"}},
        {"its way back", [] { S::removeLastController(); }, V{u"UINavigationController", u"XoWeekCalendar"}},
        {"back to a listed class", [] { S::removeToController(u"UINavigationController"); },
         V{u"UINavigationController"}},
        {"a screen opened again", [] { S::addController(BreadEntry{u"PVController", u""}); },
         V{u"UINavigationController", u"PVController"}},
        {"back to the home", [] { S::removeNoRootControllers(); }, V{u"UINavigationController"}},
        {"all taken away", [] { S::removeAllObjects(); }, V{}},
    };
    for (const auto& step : steps) {
        step.change();
        // The new list must be readable in memory before it is on disk, since the next screen may
        // ask for it straight away.
        EXPECT_EQ(classes(), step.expected) << step.what << ": read back at once";
        EXPECT_TRUE(reachesTheDisk(step.expected)) << step.what << ": the file still holds " << onDisk().size();
    }
    // Checked after the last step, so the count covers the writes of all steps. The disk checks
    // above show that writes did take place, which gives the zero its meaning.
    EXPECT_EQ(writes_.onCaller.load(), 0) << "the breadcrumb was written on the calling thread";
}

// The user's settings store: the password only in the keychain.
class SettingsStoreTest : public ShellTest {};

TEST_F(SettingsStoreTest, PasswordGoesToTheKeychainNeverToTheFile) {
    SettingsStore store;
    // save returns an error text, and an empty one means success.
    ASSERT_EQ(store.save({{u"zyrservername", u"srv"}, {u"ldap_user", u"jgarcia"}, {u"ldap_pass", u"s3cr3t"}}), "");
    const std::string json = readFile(dir_ / "settings.json");
    // Finding the server name proves that the file was written, so the missing password below is
    // not just the result of an empty file.
    EXPECT_NE(json.find("srv"), std::string::npos);
    EXPECT_EQ(json.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(json.find("ldap_pass"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "keychain.kc").find("s3cr3t"), std::string::npos);  // encrypted
    // The accessor still gives the password, though neither the settings file nor the defaults
    // hold it.
    EXPECT_EQ(S::syncPass(), u"s3cr3t");
    EXPECT_EQ(defaults().stringForKey(u"ldap_pass"), std::nullopt);
    EXPECT_EQ(S::upperCaseServerName(), u"srv");
}

TEST_F(SettingsStoreTest, ImportMovesAPasswordOutOfTheFileAndRefusesBadInput) {
    // The port is a JSON number here and is read back as the text "5001". The key "custom" has no
    // meaning to the store and must survive the import all the same.
    writeFile(dir_ / "in.json", R"({"zyrservername": "127.0.0.1", "zyrserverport": 5001, "ldap_pass": "pw",
                                    "syncTemp_user": "JGARCIA", "custom": "kept"})");
    SettingsStore store;
    ASSERT_EQ(store.importFile(dir_ / "in.json"), "");
    EXPECT_EQ(S::portNumber(), u"5001");
    EXPECT_EQ(S::syncPass(), u"pw");
    // The search text includes the quotes, so it matches the password as a JSON value and not the
    // same two letters inside another word.
    EXPECT_EQ(readFile(dir_ / "settings.json").find("\"pw\""), std::string::npos);
    EXPECT_EQ(store.value(u"custom"), u"kept");

    struct Case {
        std::string text;
        std::string errorPart;
    };
    // Covers the ways an import can be refused: text that is not JSON, JSON that is not an object,
    // a port with a letter in it, and a nested value, for which the error names the key.
    for (const auto& c : {Case{"not json", "not a JSON object"}, Case{"[1,2]", "not a JSON object"},
                          Case{R"({"zyrserverport": "50a1"})", "not a port"},
                          Case{R"({"zyrservername": {"nested": 1}})", "zyrservername"}}) {
        writeFile(dir_ / "bad.json", c.text);
        const auto error = store.importFile(dir_ / "bad.json");
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << " -> " << error;
    }
    // A file that cannot be read gives an error that names it, instead of counting as an empty
    // import.
    EXPECT_NE(store.importFile(dir_ / "missing.json").find("missing.json"), std::string::npos);
    EXPECT_EQ(S::portNumber(), u"5001");  // nothing refused was stored
}

// The activation code is a registration credential: like the password it lives only in the keychain, from the
// sheet's save, from an import and from a file that an earlier version wrote.
TEST_F(SettingsStoreTest, TheActivationCodeGoesToTheKeychainNeverToTheFile) {
    SettingsStore store;
    ASSERT_EQ(store.save({{u"zyrservername", u"srv"}, {u"activationcode", u"4711"}}), "");
    EXPECT_EQ(readFile(dir_ / "settings.json").find("4711"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "settings.json").find("activationcode"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "keychain.kc").find("4711"), std::string::npos);  // encrypted
    EXPECT_EQ(S::activationCode(), u"4711");

    writeFile(dir_ / "in.json", R"({"zyrservername": "127.0.0.1", "activationcode": "9876"})");
    ASSERT_EQ(store.importFile(dir_ / "in.json"), "");
    EXPECT_EQ(readFile(dir_ / "settings.json").find("9876"), std::string::npos);
    EXPECT_EQ(S::activationCode(), u"9876");

    // A file of an earlier version: the code moves out of it when it is read, or at the next save.
    ASSERT_EQ(store.setActivationCode(u""), "");
    writeSettings(R"({"zyrservername": "127.0.0.1", "activationcode": "5555"})");
    EXPECT_EQ(S::activationCode(), u"5555");
    // The save concerns another key altogether, yet afterwards the code must be gone from the file
    // and kept in the keychain.
    ASSERT_EQ(store.save({{u"ldap_user", u"jgarcia"}}), "");
    EXPECT_EQ(readFile(dir_ / "settings.json").find("5555"), std::string::npos);
    // Asks the store and the accessor separately, because both must find the code in its new
    // place.
    EXPECT_EQ(store.activationCode(), u"5555");
    EXPECT_EQ(S::activationCode(), u"5555");

    // The user defaults of an earlier version held it too: read once, it is in neither file any more.
    ASSERT_EQ(store.setActivationCode(u""), "");
    defaults().setString(u"6666", u"activationcode");
    // Forces the defaults to disk so that the code really stands in the file, which the next line
    // confirms. Without this the later search would pass even if nothing had been moved.
    ASSERT_FALSE(defaults().synchronize());
    ASSERT_NE(readFile(dir_ / "defaults.json").find("6666"), std::string::npos);
    // This read does the move: it finds the code in the defaults, hands it to the keychain and
    // takes it out of the defaults.
    EXPECT_EQ(S::activationCode(), u"6666");
    // The removal happens in memory first, so the defaults are flushed again before their file is
    // searched.
    EXPECT_FALSE(defaults().synchronize());
    EXPECT_EQ(readFile(dir_ / "defaults.json").find("6666"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "settings.json").find("6666"), std::string::npos);
    EXPECT_EQ(store.activationCode(), u"6666");
    EXPECT_EQ(S::activationCode(), u"6666");
}

TEST_F(SettingsStoreTest, PortValidation) {
    struct Case {
        const char16_t* text;
        bool valid;
    };
    // The limits are 0 and 65535, both accepted, and 65536 is the first value refused. The text
    // must consist of digits throughout: "50a1" is refused rather than read as 50, and an empty
    // text or a minus sign is refused as well.
    for (const auto& c : {Case{u"5001", true}, Case{u"0", true}, Case{u"65535", true}, Case{u"65536", false},
                          Case{u"50a1", false}, Case{u"", false}, Case{u"-1", false}, Case{u"123456", false}}) {
        EXPECT_EQ(SettingsStore::isValidPort(c.text), c.valid) << platform::u8(c.text);
    }
}

}  // namespace
}  // namespace app::testing
