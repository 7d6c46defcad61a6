// The message store's records of server-delivered applications: one `widgets` row per application version, keyed
// by module id and module version, and one `widgetcredentials` row per set of credentials kept on the device.
//
// Records are plain structs. A record from the store is made with NewWidgetItem (or read) and released with
// FreeWidgetItemRecord; its texts are malloc'd NUL-terminated texts that the record owns. A record read from the
// table has every text set ("" for NULL); one built by a caller may leave texts null (written as NULL).
//
// Results: 0 success, -1 failure, -3 no such row, -500 no memory; some operations pass the store opening's, a
// binding's or the engine's code on, as each says. Every operation takes the store lock itself; any thread may
// call. Returned records and arrays belong to the caller.
//
// Credentials: a password is never kept in the clear. It is sealed (AES-256-GCM, bound to its credentials key)
// under a key of the keychain before it is written, and only GetWidgetCredentialsForKey opens it again.
#pragma once

#include <cstdint>

#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/StoreSqlite.h"

// Status texts of a `widgets` row.
inline constexpr const char* kWidgetStatusQueued = "Queued";
inline constexpr const char* kWidgetStatusInstalled = "Installed";
inline constexpr const char* kWidgetStatusMarkedForDelete = "MarkedForDelete";
// The application type whose install leaves the status empty and asks for its file names to be migrated.
inline constexpr I32 kWidgetAppTypeNoStatus = 4;

struct WidgetItem {
    I32 WidgetId = 0;
    I32 ModuleId = 0;
    I32 ModuleVersion = 0;
    char* ModuleName = nullptr;
    I32 IconIndex = 0;
    char* Status = nullptr;
    I32 AppType = 0;
    char* XMLWidget = nullptr;
    char* custom_icon = nullptr;
    char* clientvariables = nullptr;
    char* DisplayName = nullptr;
    I32 RequestHandle = 0;
    I32 ExpiryDate = 0;
    bool UserInvocable = false;
    bool DelMsgAfterProcessing = false;
    bool MarkMsgAsProcessed = false;
    bool SaveResponseInSentItems = false;
    char* AlreadyProcessedForm = nullptr;
    bool SupportCredentialsCache = false;
    bool support_shared_storage = false;
    char* CredentialsKey = nullptr;
    char* shared_storage_key = nullptr;
    char* CredentialsScreen = nullptr;
    I32 WidgetCredentialId = 0;
    bool RequiresActivation = false;
    bool Activated = false;
    char* ActivationForm = nullptr;
    char* ActivationKey = nullptr;
    bool IsDefault = false;
    bool IsPackaged = false;
    char* PrepackagedPath = nullptr;
};

struct WidgetCredentialItem {
    I32 WidgetCredentialId = 0;  // not read or written by the operations below
    char* CredentialsKey = nullptr;
    bool Expired = false;
    char* Username = nullptr;
    UI8* Password = nullptr;
    I32 PasswordLength = 0;  // bytes at Password
};

// A new record with every field zero or null; null when memory runs out. Release with FreeWidgetItemRecord.
[[nodiscard]] WidgetItem* NewWidgetItem();
// Frees the texts (when freeTexts is non-zero) and the record. A null record asserts.
void FreeWidgetItemRecord(WidgetItem* item, int freeTexts);
// Replaces a text field with a copy of `text` (null clears it), freeing the old text. False when memory runs out.
[[nodiscard]] bool SetWidgetText(char*& field, const char* text);

// A new credentials record; FreeWidgetCredentialItem frees it with its texts and password (wiped first).
[[nodiscard]] WidgetCredentialItem* NewWidgetCredentialItem();
void FreeWidgetCredentialItem(WidgetCredentialItem* item);

// Builds a record from the current row of "SELECT * FROM widgets". 0, or -500 (*item null).
[[nodiscard]] int CopyWidget(sqlite3_stmt* statement, WidgetItem** item);

// True when the row of the version exists. Otherwise inserts a placeholder row (Version 1, texts NULL) and
// answers false. False for a null name.
bool ComponentExists(I32 moduleId, I32 moduleVersion, I32 iconIndex, const char* moduleName, bool userInvocable);
// 0 with a new record (free with FreeWidgetItemRecord(item, 1)); -3 without a row (*item untouched).
[[nodiscard]] int ReadWidgetRecordFromDB(I32 moduleId, I32 moduleVersion, WidgetItem** item);
// 0 with the new WidgetId in *rowId; *rowId is -1 when nothing was inserted.
[[nodiscard]] int InsertWidgetRecordToDB(WidgetItem* item, I32* rowId);
// Writes a delivered definition into the announced row: 0, or -3 when the version has no row. With the
// credentials cache on, the credentials row of the key is found or made (Expired, no user name or password).
[[nodiscard]] int InstallWidget(I32 moduleId, I32 moduleVersion, I32 appType, const char* displayName,
                                const char* xmlWidget, bool delMsgAfterProcessing, bool markMsgAsProcessed,
                                bool saveResponseInSentItems, const char* alreadyProcessedForm,
                                bool supportCredentialsCache, const char* credentialsScreen, const char* credentialsKey,
                                bool requiresActivation, bool activated, const char* activationForm, bool userInvocable,
                                const char* activationKey, bool supportSharedStorage, const char* sharedStorageKey,
                                const char* customIcon, bool isDefault, const char* clientVariables);
// Writes every updatable column from the record to the row of (moduleId, moduleVersion): 0, or -3 without a row.
[[nodiscard]] int UpdateWidgetRecordToDB(I32 moduleId, I32 moduleVersion, WidgetItem* item);
// Removes only the `widgets` row; 0 also when there is none.
int DeleteWidgetRecordFromDB(I32 moduleId, I32 moduleVersion);
// Empties widgets, widgetcredentials, sharedstorage and mediacache in one transaction: all four or none.
int DeleteAllWidgetsFromDB();

// Module lists: the highest version of each application (module id 0 never listed), by ascending module id, as
// two calloc'd arrays that the caller frees with free(); null and a count of 0 when empty (and on failure).
int GetAllModules(I32** moduleIds, I32** moduleVersions, int* count);
int GetInstalledModulesPrivate(I32** moduleIds, I32** moduleVersions, int* count, bool invocableOnly);
int GetInstalledModules(I32** moduleIds, I32** moduleVersions, int* count);
// Installed rows the user may open, and those waiting for their activation.
int GetInvokableInstalledModules(I32** moduleIds, I32** moduleVersions, int* count);

// 0 with the first matching row's module id and version; -3 when none.
[[nodiscard]] int GetComponentByRequestHandle(I32 requestHandle, I32* moduleId, I32* moduleVersion);
// 0 with the module id of the first installed row of that name and version; -3 when none.
[[nodiscard]] int GetModuleIdByNameAndVersion(const char* moduleName, I32 moduleVersion, I32* moduleId);

// 0 with *exists, and the row's id in *credentialId (0 when none).
[[nodiscard]] int GetWidgetCredentialInfoForKey(const char* credentialsKey, bool* exists, I32* credentialId);
// 0 with the new row's id in *rowId. The password (when given) is sealed first; -1 when it cannot be.
[[nodiscard]] int InsertWidgetCredentialsToDB(WidgetCredentialItem* item, I32* rowId);
// 0 with a new record of the first credentials row of the key, its password opened (null when none is stored);
// -3 when the key has no row; -1 when the stored password cannot be opened (wrong key, damaged). Free the record
// with FreeWidgetCredentialItem.
[[nodiscard]] int GetWidgetCredentialsForKey(const char* credentialsKey, WidgetCredentialItem** item);
