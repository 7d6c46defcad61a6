// ZYRKeyVault: one secret key per vault identifier in the keychain, protected by a PIN. A vault is unlocked with
// its PIN, hands out its key while unlocked, may lock itself after an idle period, counts failed unlock attempts
// against a limit, and lets its PIN be changed or reset to the default PIN.
//
// Keychain items (class key, tag "<bundle id>&<vault id>#<item name>"):
//   1 the key record, encrypted under the PIN hash        4 the last use ("yyyy-MM-dd'T'HH:mm:ss", GMT), PIN hash
//   2 the PIN hash, under the default-PIN hash (only       5 the retry limit (int32 LE), under the default-PIN hash
//     while an idle timeout is set)                        6 the vault's random salt, in the clear
//   3 the idle timeout in seconds (int32 LE), PIN hash
// A PIN hash is PBKDF2-HMAC-SHA-512 over the PIN's UTF-8 bytes with the vault's salt. Every item is encrypted with
// the messaging stream cipher under its own random 16-byte IV, stored in front of the cipher text.
// Key record: letters(PIN hash) + separator + letters(key), where letters() turns each byte into two letters
// "A".."P" (low four bits first).
//
// The default PIN is the vault identifier unless a setting names another. When the number of failed attempts
// passes the configured limit, the vault is wiped (its items removed): the key is gone for good.
//
// Vault objects and the registry may be used from any thread; one lock serialises every vault operation.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/common/MessagingTypes.h"

using KeyVaultBytes = std::vector<uint8_t>;

// Results of unlock() and changePIN().
enum class KeyVaultResult : int32_t {
    Success = 0,
    WrongPin = 1,
    RetriesExceeded = 2,  // wrong PIN and the attempts passed the limit: the vault has been wiped
    ConfirmationDiffers = 3,
    NewPinMissing = 4,
    NoKeyRecord = 5,
};

class ZYRKeyVault {
  public:
    static constexpr int kItemCount = 6;           // items 1..6
    static constexpr int32_t kNoRetryLimit = -1;   // maxRetriesAllowed without a limit
    static constexpr size_t kNewKeyLength = 16;    // bytes of the key a new vault makes
    static constexpr size_t kMaxPlaintext = 512;   // longest item before encryption
    static constexpr size_t kMaxBundleIdBytes = 99;
    static constexpr size_t kMaxVaultIdBytes = 49;
    static constexpr size_t kMaxTagBytes = 199;

    // The registered vault for the identifier, made (and registered) on first use; null for an empty identifier.
    static std::shared_ptr<ZYRKeyVault> getZYRKeyVault(const std::string& vaultId);
    // A new, unregistered object loading (or creating) the vault, as a new process would.
    static std::shared_ptr<ZYRKeyVault> initWithDefaultPIN(const std::string& vaultId);
    // Removes every item of the identifier from the keychain; registered objects keep their fields in memory.
    static void resetVault(const std::string& vaultId);
    static bool removeItemFromKeyChain(const std::string& vaultId, int item);
    // The item's tag; nullopt for an empty identifier or an item number outside 1..kItemCount.
    static std::optional<std::string> getKeyChainItem(const std::string& vaultId, int item);
    // Forgets every registered vault (tests).
    static void clearRegistryForTesting();

    [[nodiscard]] bool setKey(const KeyVaultBytes& key);
    std::optional<KeyVaultBytes> key();
    bool isLocked();
    bool hasCustomPIN();
    bool configure(int32_t idleTimeoutSec, int32_t maxRetries);
    // A null PIN means the default PIN.
    KeyVaultResult unlock(const char* pin);
    bool lock();
    bool resetIdleTime();
    KeyVaultResult changePIN(const char* oldPin, const char* newPin, const char* confirmPin);
    bool resetPIN();
    bool idleTimeRunning();

    int32_t retryCount() const;
    int32_t maxRetriesAllowed() const;
    const std::string& vaultId() const { return vaultId_; }

    // The letter form; decoding ignores a trailing odd letter.
    static std::string base32StringFromData(const KeyVaultBytes& data);
    static KeyVaultBytes base32DataFromString(const std::string& text);
    // IV || AES-128-CFB128 under SHA-1(00 00 00 01 || key)[0..16); nullopt for empty input, input above
    // kMaxPlaintext, or a cipher failure. decrypt takes what encrypt made.
    static std::optional<KeyVaultBytes> encrypt(const KeyVaultBytes& data, const KeyVaultBytes& key);
    static std::optional<KeyVaultBytes> decrypt(const KeyVaultBytes& data, const KeyVaultBytes& key);

    // Private state; public for std::make_shared only.
    struct Passkey {};
    ZYRKeyVault(Passkey, std::string vaultId);
    ~ZYRKeyVault();

  private:
    void load();
    std::optional<KeyVaultBytes> pinHash(const std::string& pin) const;
    std::string defaultPin() const;
    std::optional<std::string> recordFor(const KeyVaultBytes& hash) const;
    bool recordValidFor(const KeyVaultBytes& hash) const;
    bool writeKeyRecord(const KeyVaultBytes& key);
    KeyVaultResult unlockAttempt(const char* pin, bool countsTowardLimit);
    std::optional<KeyVaultBytes> getItem(int item);
    bool setItem(int item, const KeyVaultBytes& value);
    bool removeItem(int item);
    bool writeInt(int item, int32_t value, const KeyVaultBytes& key);
    void wipe();

    std::string vaultId_;
    KeyVaultBytes salt_;
    std::optional<KeyVaultBytes> pinHash_;
    std::optional<KeyVaultBytes> defaultPinHash_;
    std::optional<KeyVaultBytes> encryptedKey_;
    int32_t idleTimeoutSec_ = 0;
    int32_t maxRetriesAllowed_ = kNoRetryLimit;
    std::optional<std::time_t> lastUsedTimeSec_;
    bool idleTimeoutFeatureEnabled_ = false;
    int32_t retryCount_ = 0;
};

// Accessors of the messaging layer over the registered vaults.
// The vault's key in a malloc'd buffer (the caller wipes and frees it). False without vault or key.
bool keyVaultGetKey(const char* vaultId, UI8** buffer, UI32* length);
bool keyVaultResetPin(const char* vaultId);
// The default vault identifier: 32 upper-case hexadecimal digits. A setting: KOLVAET_KEY_VAULT_ID (read on first
// use) or setKeyVaultDefaultId(); the text stays valid until the next change.
const char* keyVaultDefaultId();
void setKeyVaultDefaultId(std::string vaultId);

// Settings: the default PIN (empty: the vault identifier), the record separator (seven punctuation characters,
// none of "A".."P"), the bundle identifier in the tags, and the PBKDF2 iterations. Change them only at start-up.
void setKeyVaultDefaultPin(std::string pin);
void setKeyVaultBundleId(std::string bundleId);
void setKeyVaultPinHashIterations(uint32_t iterations);
// The clock of the idle period (seconds since 1970); an empty function goes back to the system clock (tests).
void setKeyVaultClock(std::time_t (*clock)());
inline constexpr uint32_t kDefaultPinHashIterations = 100000;
