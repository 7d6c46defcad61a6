/*
 * Keeps migration flags in the platform's user defaults, both for the whole application and per
 * module and version, and passes backup exclusion on to the platform. Each setter that writes
 * calls synchronize afterwards and ignores its result.
 */
#include "messaging/common/PlatformGlue.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/files/BackupExclusion.h"
#include "platform/text/Utf.h"

namespace {

// These names identify stored data: under a changed key, flags saved by earlier runs would not be
// found.
constexpr char16_t kJSMigrationKey[] = u"JSMigrationKey";
constexpr char16_t kFileNameMigrationKey[] = u"FileNameMigrationKey";
constexpr const char* kPerModuleKey = "PerModuleFileNameMigrationKey";

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// Module 12 in version 3 gives "PerModuleFileNameMigrationKey_12_3", so each version has its own
// flag.
std::optional<std::u16string> perModuleKey(I32 moduleId, I32 moduleVersion) {
    char key[96];
    std::snprintf(key, sizeof key, "%s_%ld_%ld", kPerModuleKey, static_cast<long>(moduleId),
                  static_cast<long>(moduleVersion));
    return platform::utf8ToUtf16(key);
}

}  // namespace

bool ExcludeFromBackup(ECString& path) {
    if (path.IsEmpty())
        return false;
    return !platform::setExcludedFromBackup(path.str(), true);
}

bool IsJSMigrationPending() {
    return defaults().boolForKey(kJSMigrationKey);
}

void SetJSMigrationDone(bool value) {
    defaults().setBool(value, kJSMigrationKey);
    (void)defaults().synchronize();
}

bool IsFileNameMigrationPending() {
    return defaults().boolForKey(kFileNameMigrationKey);
}

void SetFileNameMigrationDone(bool value) {
    bool stored = defaults().objectForKey(kFileNameMigrationKey) != nullptr;
    // True is stored just when the key is absent, false just when the flag reads true. A stored
    // false therefore stays, and later calls with true do not bring the flag back.
    if (value ? stored : !defaults().boolForKey(kFileNameMigrationKey))
        return;
    defaults().setBool(value, kFileNameMigrationKey);
    (void)defaults().synchronize();
}


void SetModuleFileNameMigrationDone(I32 moduleId, I32 moduleVersion, bool value) {
    auto key16 = perModuleKey(moduleId, moduleVersion);
    if (!key16)
        return;
    defaults().setInteger(value ? 1 : 0, *key16);
    (void)defaults().synchronize();
}

bool IsModuleFileNameMigrationNeeded(I32 moduleId, I32 moduleVersion) {
    auto key16 = perModuleKey(moduleId, moduleVersion);
    // Without a stored entry, or without a usable key, the answer is true; a stored 0 turns it to
    // false.
    if (!key16 || defaults().objectForKey(*key16) == nullptr)
        return true;
    return defaults().boolForKey(*key16);
}
