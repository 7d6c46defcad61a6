// The tables "settings" (the stored value and display mode of each client configuration property, under its path
// key) and "modsettings" (the properties changed on the device that the next settings exchange reports).
//
// A path key is the property id in decimal, optionally followed by ":" and a folder path; it is compared exactly.
// Texts handed out are malloc'd, NUL-terminated and never null (a NULL column gives ""); the caller frees them.
// On -3 and on failures the reads leave their outputs unwritten. Any thread; each call takes the store lock.
//
// Trace lines never show the value of a secret property (IsSecretSettingPath).
#pragma once

#include <cstdint>
#include <vector>

#include "messaging/common/MessagingTypes.h"

// Display mode argument of UpdateSetting meaning "none": unchanged on update, NULL on insert.
inline constexpr ETINT32 kNoDisplayMode = -1;

// True when a `settings` row has the key (false for a null key or any failure).
bool IsSettingInDB(const char* propIdPath);
// 0 with *value a copy of Value; -3 no row; an OpenDb, bind or SQLite code.
[[nodiscard]] ETINT32 ReadSettingValue(const char* propIdPath, char** value);
// 0 with *mode (NULL reads as 0); -3 no row; an OpenDb, bind or SQLite code.
[[nodiscard]] ETINT32 ReadSettingDisplayMode(const char* propIdPath, ETINT32* mode);
// Updates the key's row or inserts one (Version 1). 0; -3 when an update changed no row; -1.
[[nodiscard]] ETINT32 UpdateSetting(const char* propIdPath, const char* value, ETINT32 displayMode);
ETINT32 DeleteAllSettings();

// True when a `modsettings` row has the key, and also when the check fails; false for none or a null key.
bool IsModSettingInDB(const char* propIdPath);
[[nodiscard]] ETINT32 UpdateModSetting(const char* propIdPath, const char* value);
// 0 with a malloc'd array of the row ids (null and 0 for an empty table); -500; -1.
[[nodiscard]] ETINT32 PopulateModifiedSettings(ETINT32** ids, ETINT32* count);
// 0 with copies of the row's path key and value; -3 no row; an OpenDb, bind or SQLite code.
[[nodiscard]] ETINT32 ReadModSetting(ETINT32 settingId, char** propIdPath, char** value);
ETINT32 DeleteAllModSettings();

void FinalizeSettingStatements();

// Whether the property that the path key names holds a secret: the activation code (10002), the server
// verification key (10004), the mail passwords (1705, 1804), the server public keys (2001, 11008) and the server
// authentication key (11009).
bool IsSecretSettingPath(const char* propIdPath);
// The ids of those properties.
std::vector<int32_t> SecretSettingIds();
// True when the property is one of SecretSettingIds().
bool IsSecretSettingId(int32_t id);
