// DataVault: a named, password-protected store of small values (keys, passwords, credentials) kept in the
// keychain.
//
// Protection: the vault's values are sealed (AES-256-GCM, a fresh random nonce each, bound to the vault's and the
// value's names) under a random 32-byte data key. The data key is itself sealed under a key derived from the
// password with PBKDF2-HMAC-SHA256 (kPbkdf2Iterations) over the caller's salt followed by 16 random bytes of the
// vault's own, so that two vaults made with one password and salt share no key. Neither password, salt nor any key
// is stored or logged; the data key is held in memory only while the vault is unlocked and is wiped on lock.
//
// Keychain items (generic passwords): the record (service "kolvaet.datavault", account = vault name, generic
// attribute "record") and one item per value (service "kolvaet.datavault.value", account = vault name, generic
// attribute = value name).
//
// States: a vault is unlocked after createVault(), a successful unlock() or changePassword(); locked after lock(),
// a failed unlock(), or once the lock time-out (seconds without use, 0 = none) has passed. Reading or writing
// values needs it unlocked (else Locked). Each wrong password counts; with a retry limit N (0 = none) the wrong
// password that makes the count pass N wipes every value of the vault and raises RetryLimitExceeded; the count
// (kept in the record, so it survives a restart) returns to 0 then and on every right password. The password
// policy (off by default) is checked when a vault is created and when its password changes.
//
// Objects: getVault() and createVault() give the one object of the process for a name, so a vault unlocked by one
// caller is unlocked for all (the messaging layer reads through the bridge what the front end unlocked).
// Threads: any thread may call any member; each vault has its own lock, held only inside its calls.
// Failures raise DataVaultException (see DataVaultErrorCode).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/vault/DataVaultException.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

// Rules a new password must meet while the policy is enabled.
struct DataVaultPasswordPolicy {
    bool enabled = false;
    int32_t minimumLength = 8;  // in characters (UTF-16 code units)
    bool requireDigit = false;
    bool requireUpper = false;
    bool requireLower = false;
    bool requireSpecial = false;          // anything that is not a letter or a digit
    int32_t minimumUniqueCharacters = 0;  // distinct characters

    bool operator==(const DataVaultPasswordPolicy&) const = default;
    // Whether `password` meets the policy (always true while disabled).
    bool accepts(std::u16string_view password) const;
};

class DataVault {
  public:
    // The iteration count of new vaults; records with fewer are refused as Corrupted.
    static constexpr uint32_t kPbkdf2Iterations = 100000;

    // Whether a vault of that name exists. KeychainReadFailed when the keychain cannot be read.
    static bool vaultExists(std::u16string_view name);
    // Creates the vault, unlocked, without values. AlreadyExists, InvalidArgument (empty name),
    // PasswordPolicyViolation (the default policy is off), KeychainWriteFailed.
    static std::shared_ptr<DataVault> createVault(std::u16string_view name, std::u16string_view password,
                                                  std::u16string_view salt);
    // The existing vault (locked, unless this process has it unlocked). DoesNotExist, Corrupted, KeychainReadFailed.
    static std::shared_ptr<DataVault> getVault(std::u16string_view name);
    // Deletes the vault and every value; an object of it still held is locked and answers DoesNotExist.
    // DoesNotExist when there is none; KeychainWriteFailed.
    static void deleteVault(std::u16string_view name);

    // The clock that the lock time-out reads (monotonic seconds). Tests replace it; nullptr restores the system's.
    static void setClock(std::function<double()> clock);
    // Forgets every vault object of the process (locking them), as a new process would start. For tests.
    static void forgetOpenVaults();

    ~DataVault();
    DataVault(const DataVault&) = delete;
    DataVault& operator=(const DataVault&) = delete;

    const std::u16string& name() const { return name_; }

    // True while the vault must be unlocked before its values can be used (locks first when the time-out passed, or
    // when its record can no longer be read). Never raises.
    bool isLocked();
    // InvalidPassword for a wrong password or salt, RetryLimitExceeded (values wiped) past the retry limit,
    // DoesNotExist, Corrupted, Keychain...Failed. Unlocking an unlocked vault checks the password all the same.
    void unlock(std::u16string_view password, std::u16string_view salt);
    void lock();
    // Protects the (unlocked) vault with a new password and salt; the values stay. Locked,
    // PasswordPolicyViolation.
    void changePassword(std::u16string_view newPassword, std::u16string_view newSalt);

    // The value, or nullopt when the vault holds none of that name. Locked.
    std::optional<std::vector<uint8_t>> getValue(std::u16string_view valueName);
    // Stores (or replaces) the value. Locked, InvalidArgument (empty name).
    void setValue(std::u16string_view valueName, const std::vector<uint8_t>& value);
    // Texts, stored as UTF-8.
    std::optional<std::u16string> getString(std::u16string_view valueName);
    void setString(std::u16string_view valueName, std::u16string_view value);
    // Removes the value; false when there was none. Locked.
    bool deleteValue(std::u16string_view valueName);

    // Settings, kept with the vault; the setters need it unlocked (Locked) and take no negative values
    // (InvalidArgument).
    DataVaultPasswordPolicy passwordPolicy();
    void setPasswordPolicy(const DataVaultPasswordPolicy& policy);
    int32_t lockTimeout();  // seconds without use before the vault locks itself; 0: never
    void setLockTimeout(int32_t seconds);
    int32_t retryLimit();  // wrong passwords allowed in a row; 0: no limit
    void setRetryLimit(int32_t limit);
    int32_t failedAttempts();  // wrong passwords since the last right one

  private:
    struct Record;
    struct PassKey {};  // lets only this class make vault objects through make_shared

  public:
    DataVault(PassKey, std::u16string name);

  private:
    static std::shared_ptr<DataVault> registered(std::u16string_view name);

    Record loadRecord() KOLVAET_REQUIRES(mutex_);
    void storeRecord(const Record& record) KOLVAET_REQUIRES(mutex_);
    void requireUnlocked() KOLVAET_REQUIRES(mutex_);
    bool expireIfIdle() KOLVAET_REQUIRES(mutex_);
    void forgetKey() KOLVAET_REQUIRES(mutex_);
    void touch() KOLVAET_REQUIRES(mutex_);
    void wipeValues() KOLVAET_REQUIRES(mutex_);
    std::vector<uint8_t> valueAssociatedData(std::u16string_view valueName) const;

    const std::u16string name_;
    platform::Mutex mutex_;
    std::vector<uint8_t> dataKey_ KOLVAET_GUARDED_BY(mutex_);  // empty while locked
    double lastUse_ KOLVAET_GUARDED_BY(mutex_) = 0;            // clock reading of the last use while unlocked
    bool deleted_ KOLVAET_GUARDED_BY(mutex_) = false;
};

}  // namespace objectlayer
