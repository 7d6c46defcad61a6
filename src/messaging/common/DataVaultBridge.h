// The plain-function bridge through which the messaging layer reads and writes the data vault (the message
// store's and the attachment store's key, item "DbKey") without depending on the object layer that implements the
// vault. The object layer installs the implementation at start-up (installDataVaultBridge); until then every vault
// looks absent: get and set give kDataVaultVaultMissing, exists false, locked true.
//
// Texts are zero-terminated UTF-8. Any thread may call; the installed functions run outside the bridge's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Results of the bridge's integer functions.
inline constexpr int32_t kDataVaultSuccess = 0;
inline constexpr int32_t kDataVaultFailed = 1;               // no argument, no bridge for a change, another error
inline constexpr int32_t kDataVaultItemMissing = 3;          // the vault exists; the item is missing or empty
inline constexpr int32_t kDataVaultVaultMissing = 5;         // no vault of that name ("Does Not Exist")
inline constexpr int32_t kDataVaultKeychainReadFailed = 15;  // a keychain item of the vault could not be read

// The messaging data vault's name: a fixed identifier of 32 hexadecimal digits, not a secret.
const char* dataVaultMessagingVaultName();

// 0 with *bytes a copy of the item's value made with malloc (the caller frees it with free()) and *length its byte
// count; otherwise one of the codes above, *bytes null and *length 0.
int32_t dataVaultGetValue(const char* vaultName, const char* itemName, uint8_t** bytes, int32_t* length);
// Stores `length` bytes as the item's value (the vault must be unlocked). 0, or a non-zero code as above.
int32_t dataVaultSetValue(const char* vaultName, const char* itemName, const uint8_t* bytes, int32_t length);
bool dataVaultExists(const char* vaultName);
// True also when the vault cannot be opened.
bool dataVaultIsLocked(const char* vaultName);
// Opens the (unlocked) vault and protects it with the new password and salt. 0, or a non-zero code.
int32_t dataVaultChangePassword(const char* vaultName, const char* newPassword, const char* newSalt);

// The messaging vault's password and salt settings, with which the front end creates and opens that vault.
// Defaults "BaxMorlinte" and "VonPrik" (vaults made with them keep opening); an installation sets others through
// the environment variables KOLVAET_MESSAGING_VAULT_PASSWORD and KOLVAET_MESSAGING_VAULT_SALT (read on first use)
// or setDataVaultMessagingSecrets(). The texts stay valid until the next change; change them only at start-up.
const char* dataVaultDefaultPassword();
const char* dataVaultDefaultSalt();
void setDataVaultMessagingSecrets(std::string password, std::string salt);

// What the object layer installs. Every member must be set.
struct DataVaultBridgeFunctions {
    std::function<int32_t(std::string_view vault, std::string_view item, std::vector<uint8_t>& out)> getValue;
    std::function<int32_t(std::string_view vault, std::string_view item, std::span<const uint8_t> bytes)> setValue;
    std::function<bool(std::string_view vault)> exists;
    std::function<bool(std::string_view vault)> isLocked;
    std::function<int32_t(std::string_view vault, std::string_view password, std::string_view salt)> changePassword;
};

// Installs the implementation (replacing any earlier one); uninstallDataVaultBridge() goes back to none.
void installDataVaultBridge(DataVaultBridgeFunctions functions);
void uninstallDataVaultBridge();
// Whether an implementation is installed.
bool dataVaultBridgeInstalled();
