/*
 * Keeps a key in the platform keychain, encrypted under a hash of a PIN, and decides from PIN
 * attempts and idle time whether it can be read. The record holds the hash and the key as text, so
 * a PIN is right when the record, decrypted under its hash, starts with that same hash. An object
 * is unlocked while pinHash_ is set: loading, unlocking and changing the PIN set it, locking and
 * wiping clear it. With an idle timeout, the hash is also stored under the default PIN's hash, so
 * that a later load can resume a running period.
 */
#include "messaging/common/KeyVault.h"

#include <openssl/crypto.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "messaging/common/Assert.h"
#include "platform/crypto/Aes.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Random.h"
#include "platform/keychain/Keychain.h"

namespace {

using platform::Keychain;
using platform::KeychainClass;
using platform::KeychainItem;
using platform::KeychainQuery;
using platform::KeychainStatus;

// Item names, items 1..6 (see the header).
constexpr std::array<const char*, ZYRKeyVault::kItemCount> kItemNames{
    "87A2CE86475311DF881E0BA355D89593", "3E870590475411DFA1B8F5A755D89593", "4AD7B9E8475411DFA36233A855D89593",
    "55F8A38C475411DFA7B990A855D89593", "63F80FE0475411DFAC3FBBA855D89593", "9B0C41D2475511DF8E7A4CA955D89593"};
// The numbers index kItemNames from 1, so both must keep the same order. The record, the idle
// timeout and the last use are encrypted under the current PIN's hash, the stored PIN hash and the
// retry limit under the default PIN's hash; the salt is stored as it is, because every hash needs
// it first.
enum VaultItem : int { kRecordItem = 1, kPinHashItem = 2, kIdleItem = 3, kLastUseItem = 4, kRetryItem = 5, kSaltItem = 6 };

constexpr size_t kPinHashLength = 64;   // PBKDF2-HMAC-SHA-512 output
constexpr size_t kSaltLength = 16;
constexpr size_t kIvLength = 16;
constexpr size_t kCipherKeyLength = 16;  // AES-128
constexpr const char* kAccessibleAlways = "always";
constexpr const char* kTimeFormat = "%Y-%m-%dT%H:%M:%S";
constexpr const char* kDefaultVaultId = "C7E2A9045B1D4F6E8A3C0B9D7E5F1A2B";

// Process-wide values, read and written under their own mutex. Code holding the vault mutex may
// take this one, so nothing that holds this one may take the vault mutex.
struct Settings {
    std::mutex mutex;
    // Set once vaultId has been decided, by the environment or by setKeyVaultDefaultId.
    bool idRead = false;
    std::string vaultId;
    std::string defaultPin;  // empty: the vault identifier
    // None of these characters is among the letters A to P that base32StringFromData writes, so a
    // well-formed record contains the separator exactly once.
    std::string separator = "!*#$&%@";
    std::string bundleId = "com.kolvaet.app";
    // Enters every PIN hash: a record written with one count does not open with another.
    uint32_t iterations = kDefaultPinHashIterations;
    std::time_t (*clock)() = nullptr;
};

Settings& settings() {
    static Settings s;
    return s;
}

// One mutex serves all vaults. It is recursive because the public methods call each other while
// holding it, as changePIN does with isLocked, key and lock.
std::recursive_mutex& vaultMutex() {
    static std::recursive_mutex m;
    return m;
}

// The registry shares ownership, so a vault obtained through it lives on after its callers let go,
// until the registry is cleared.
std::map<std::string, std::shared_ptr<ZYRKeyVault>>& registry() {
    static std::map<std::string, std::shared_ptr<ZYRKeyVault>> r;
    return r;
}

std::time_t now() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    // The installed clock runs with the settings mutex held. That mutex is not recursive, so the
    // clock must not call any function that reads or changes the settings.
    return s.clock != nullptr ? s.clock() : std::time(nullptr);
}

std::string separator() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return s.separator;
}

// Builds the keychain tag as bundle, '&', vault, '#', item name, cutting the two identifiers
// before the whole. The item must be 1 to kItemCount, since it indexes the name table unchecked.
// Changing a limit or the bundle identifier changes the tags, and items stored under the old ones
// are no longer found.
std::string tagFor(const std::string& vaultId, int item) {
    std::string bundle;
    {
        Settings& s = settings();
        std::lock_guard lock(s.mutex);
        bundle = s.bundleId;
    }
    std::string tag = bundle.substr(0, ZYRKeyVault::kMaxBundleIdBytes) + "&" +
                      vaultId.substr(0, ZYRKeyVault::kMaxVaultIdBytes) + "#" + kItemNames[static_cast<size_t>(item - 1)];
    if (tag.size() > ZYRKeyVault::kMaxTagBytes)
        tag.resize(ZYRKeyVault::kMaxTagBytes);
    return tag;
}

KeychainQuery queryFor(const std::string& tag) {
    KeychainQuery query;
    query.itemClass = KeychainClass::Key;
    query.attributes.applicationTag = std::vector<uint8_t>(tag.begin(), tag.end());
    return query;
}

bool removeTag(const std::string& tag) {
    KeychainStatus status = Keychain::standard().remove(queryFor(tag));
    // An item that is not there counts as removed, so repeating a removal succeeds.
    return status == KeychainStatus::Success || status == KeychainStatus::ItemNotFound;
}

KeyVaultBytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// clear() alone would leave the bytes in the buffer; OPENSSL_cleanse overwrites them in a way the
// optimizer does not drop.
void wipeBytes(KeyVaultBytes& bytes) {
    if (!bytes.empty())
        OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

void wipeText(std::string& text) {
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// Lowest byte first, whatever the machine's own order: 300 (0x12C) becomes 2C 01 00 00.
KeyVaultBytes int32Bytes(int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// Takes an optional so that the result of a failed read or decryption can be passed straight in;
// that, or fewer than four bytes, gives no value.
std::optional<int32_t> int32From(const std::optional<KeyVaultBytes>& bytes) {
    if (!bytes || bytes->size() < 4)
        return std::nullopt;
    const KeyVaultBytes& b = *bytes;
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// Hashes the four fixed bytes followed by the key and keeps the first 16 of SHA-1's 20 bytes as
// the AES key. Stored items depend on this derivation; after a change they could not be decrypted.
std::optional<KeyVaultBytes> cipherKey(const KeyVaultBytes& key) {
    KeyVaultBytes material{0, 0, 0, 1};
    material.insert(material.end(), key.begin(), key.end());
    KeyVaultBytes hash = platform::crypto::sha1(material);
    wipeBytes(material);
    if (hash.size() < kCipherKeyLength)
        return std::nullopt;
    hash.resize(kCipherKeyLength);
    return hash;
}

// iv must point to kIvLength bytes. CFB works without padding, so the output is as long as the
// input, and a wrong key yields other bytes rather than an error. Whether the key was right has to
// be judged from the content.
std::optional<KeyVaultBytes> runCipher(platform::crypto::CipherDirection direction, const KeyVaultBytes& key,
                                       const uint8_t* iv, const uint8_t* data, size_t length) {
    auto aesKey = cipherKey(key);
    if (!aesKey)
        return std::nullopt;
    auto cipher = platform::crypto::AesCipher::create(platform::crypto::AesMode::Cfb128, direction, *aesKey,
                                                      std::span<const uint8_t>(iv, kIvLength));
    wipeBytes(*aesKey);
    if (!cipher)
        return std::nullopt;
    KeyVaultBytes out(data, data + length);
    if (!cipher->processInPlace(out)) {
        wipeBytes(out);
        return std::nullopt;
    }
    return out;
}

}  // namespace

ZYRKeyVault::ZYRKeyVault(Passkey, std::string vaultId) : vaultId_(std::move(vaultId)) {}

ZYRKeyVault::~ZYRKeyVault() {
    if (pinHash_)
        wipeBytes(*pinHash_);
    if (defaultPinHash_)
        wipeBytes(*defaultPinHash_);
}

std::shared_ptr<ZYRKeyVault> ZYRKeyVault::getZYRKeyVault(const std::string& vaultId) {
    if (vaultId.empty())
        return nullptr;
    // Held from the lookup to the insertion, so two threads asking for the same new identifier get
    // one object, with one retry count and one lock state.
    std::lock_guard lock(vaultMutex());
    auto& r = registry();
    auto found = r.find(vaultId);
    if (found != r.end())
        return found->second;
    auto vault = initWithDefaultPIN(vaultId);
    r.emplace(vaultId, vault);
    return vault;
}

// Builds an object that is not entered in the registry. It works on the same keychain items as any
// other object for this identifier but has its own lock state and retry count.
std::shared_ptr<ZYRKeyVault> ZYRKeyVault::initWithDefaultPIN(const std::string& vaultId) {
    if (vaultId.empty())
        return nullptr;
    std::lock_guard lock(vaultMutex());
    auto vault = std::make_shared<ZYRKeyVault>(Passkey{}, vaultId);
    vault->load();
    return vault;
}

void ZYRKeyVault::clearRegistryForTesting() {
    std::lock_guard lock(vaultMutex());
    registry().clear();
}

// Works on the keychain alone: an object already loaded for this identifier keeps the record and
// hashes it holds in memory.
void ZYRKeyVault::resetVault(const std::string& vaultId) {
    std::lock_guard lock(vaultMutex());
    for (int item = 1; item <= kItemCount; ++item)
        (void)removeItemFromKeyChain(vaultId, item);
}

bool ZYRKeyVault::removeItemFromKeyChain(const std::string& vaultId, int item) {
    auto tag = getKeyChainItem(vaultId, item);
    return tag && removeTag(*tag);
}

std::optional<std::string> ZYRKeyVault::getKeyChainItem(const std::string& vaultId, int item) {
    if (vaultId.empty() || item < 1 || item > kItemCount)
        return std::nullopt;
    return tagFor(vaultId, item);
}

std::string ZYRKeyVault::defaultPin() const {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return s.defaultPin.empty() ? vaultId_ : s.defaultPin;
}

// Needs salt_, so load must have set it. The iteration count is copied out under the settings
// mutex, which is released before the slow derivation so that other readers need not wait for it.
std::optional<KeyVaultBytes> ZYRKeyVault::pinHash(const std::string& pin) const {
    uint32_t iterations = 0;
    {
        Settings& s = settings();
        std::lock_guard lock(s.mutex);
        iterations = s.iterations;
    }
    return platform::crypto::pbkdf2(platform::crypto::DigestAlgorithm::Sha512,
                                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pin.data()), pin.size()),
                                    salt_, iterations, kPinHashLength);
}

// The order matters: the salt comes first because every hash uses it, then the default PIN's hash,
// which decrypts the stored PIN hash and the retry limit. Only then can the record be tried.
void ZYRKeyVault::load() {
    idleTimeoutSec_ = 0;
    idleTimeoutFeatureEnabled_ = false;
    maxRetriesAllowed_ = kNoRetryLimit;
    retryCount_ = 0;

    encryptedKey_ = getItem(kRecordItem);
    auto salt = getItem(kSaltItem);
    if (salt && salt->size() == kSaltLength) {
        salt_ = *salt;
    } else {
        salt_.assign(kSaltLength, 0);
        if (!platform::crypto::fillRandom(salt_) || !setItem(kSaltItem, salt_))
            ClientLogPrintf(kClientLogStoreMask, "ZYRKeyVault: could not store the vault's salt");
    }
    defaultPinHash_ = pinHash(defaultPin());
    if (!defaultPinHash_)
        return;
    auto storedHash = getItem(kPinHashItem);
    // Provisional at this point: if the idle period turns out not to be running, the probe below
    // replaces this hash with the default PIN's or the vault is locked.
    pinHash_ = storedHash ? decrypt(*storedHash, *defaultPinHash_) : std::nullopt;
    auto retry = getItem(kRetryItem);
    if (auto max = int32From(retry ? decrypt(*retry, *defaultPinHash_) : std::nullopt))
        maxRetriesAllowed_ = *max;

    if (encryptedKey_) {
        // The default PIN opens a vault whose PIN never changed; another PIN only while its idle period runs.
        // This probe counts as an attempt but never wipes.
        if (!idleTimeRunning() && unlockAttempt(nullptr, false) != KeyVaultResult::Success)
            lock();
        return;
    }
    // Without a record the vault starts out unlocked under the default PIN, with a new random key.
    pinHash_ = defaultPinHash_;
    KeyVaultBytes key(kNewKeyLength);
    if (platform::crypto::fillRandom(key))
        (void)writeKeyRecord(key);
    wipeBytes(key);
}

// A wrong hash usually gives meaningless text rather than nothing, so callers check the form or
// the hash in it. The text contains the key; each caller wipes it after use.
std::optional<std::string> ZYRKeyVault::recordFor(const KeyVaultBytes& hash) const {
    if (!encryptedKey_)
        return std::nullopt;
    auto plain = decrypt(*encryptedKey_, hash);
    if (!plain)
        return std::nullopt;
    std::string text(plain->begin(), plain->end());
    wipeBytes(*plain);
    return text;
}

// Accepts a record with exactly one separator whose front part is the text of the given hash. A
// 64-byte hash makes 128 letters, so the separator is expected at position 128 and the key's text
// starts at 135.
bool ZYRKeyVault::recordValidFor(const KeyVaultBytes& hash) const {
    auto text = recordFor(hash);
    if (!text)
        return false;
    const std::string sep = separator();
    const size_t at = text->find(sep);
    const bool valid = at != std::string::npos && text->find(sep, at + sep.size()) == std::string::npos &&
                       text->compare(0, at, base32StringFromData(hash)) == 0;
    wipeText(*text);
    return valid;
}

bool ZYRKeyVault::writeKeyRecord(const KeyVaultBytes& key) {
    if (!pinHash_)
        return false;
    std::string record = base32StringFromData(*pinHash_) + separator() + base32StringFromData(key);
    KeyVaultBytes plain = bytesOf(record);
    wipeText(record);
    auto encrypted = encrypt(plain, *pinHash_);
    wipeBytes(plain);
    if (!encrypted)
        return false;
    // The copy in memory changes before the keychain is written, so this object goes on with the
    // new record even when the result is false.
    encryptedKey_ = *encrypted;
    return setItem(kRecordItem, *encrypted);
}

bool ZYRKeyVault::setKey(const KeyVaultBytes& key) {
    std::lock_guard lock(vaultMutex());
    if (key.empty() || isLocked())
        return false;
    (void)writeKeyRecord(key);
    return true;
}

std::optional<KeyVaultBytes> ZYRKeyVault::key() {
    std::lock_guard lock(vaultMutex());
    // isLocked must run first: it may end an expired idle period and clear pinHash_, which is
    // dereferenced below. Reading the key does not extend the period.
    if (isLocked() || !encryptedKey_)
        return std::nullopt;
    auto text = recordFor(*pinHash_);
    if (!text)
        return std::nullopt;
    const std::string sep = separator();
    const size_t at = text->find(sep);
    std::optional<KeyVaultBytes> result;
    if (at != std::string::npos && text->find(sep, at + sep.size()) == std::string::npos)
        result = base32DataFromString(text->substr(at + sep.size()));
    wipeText(*text);
    return result;
}

// More than a query: no timer runs, so an idle period that has ended takes effect here. The check
// reloads the timeout and last use from the keychain and, when the time is up, locks the vault.
bool ZYRKeyVault::isLocked() {
    std::lock_guard lock(vaultMutex());
    if (idleTimeoutFeatureEnabled_ && !idleTimeRunning())
        this->lock();
    return !pinHash_;
}

// Tries the default PIN's hash on the record, so it works on a locked vault too and does not count
// as an unlock attempt.
bool ZYRKeyVault::hasCustomPIN() {
    std::lock_guard lock(vaultMutex());
    if (!encryptedKey_ || !defaultPinHash_)
        return false;
    return !recordValidFor(*defaultPinHash_);
}

bool ZYRKeyVault::writeInt(int item, int32_t value, const KeyVaultBytes& key) {
    auto encrypted = encrypt(int32Bytes(value), key);
    return encrypted && setItem(item, *encrypted);
}

bool ZYRKeyVault::configure(int32_t idleTimeoutSec, int32_t maxRetries) {
    std::lock_guard lock(vaultMutex());
    // An unchanged timeout writes nothing and does not restart the running idle period.
    if (idleTimeoutSec != idleTimeoutSec_) {
        if (idleTimeoutSec != 0) {
            // Without a PIN hash the items would be written under no PIN: a locked vault keeps its timeout.
            if (pinHash_ && defaultPinHash_) {
                (void)writeInt(kIdleItem, idleTimeoutSec, *pinHash_);
                if (auto encrypted = encrypt(*pinHash_, *defaultPinHash_))
                    (void)setItem(kPinHashItem, *encrypted);
                idleTimeoutFeatureEnabled_ = true;
                // Has to be set before resetIdleTime, which does nothing while the timeout is 0.
                idleTimeoutSec_ = idleTimeoutSec;
                (void)resetIdleTime();
            }
        } else {
            (void)removeItem(kIdleItem);
            (void)removeItem(kLastUseItem);
            (void)removeItem(kPinHashItem);
            idleTimeoutFeatureEnabled_ = false;
            idleTimeoutSec_ = 0;
        }
    }
    if (maxRetries == maxRetriesAllowed_)
        return true;
    // The limit is stored under the default PIN's hash so that load can read it before the actual
    // PIN is known.
    if (maxRetries == kNoRetryLimit)
        (void)removeItem(kRetryItem);
    else if (defaultPinHash_)
        (void)writeInt(kRetryItem, maxRetries, *defaultPinHash_);
    maxRetriesAllowed_ = maxRetries;
    return true;
}

KeyVaultResult ZYRKeyVault::unlock(const char* pin) {
    std::lock_guard lock(vaultMutex());
    return unlockAttempt(pin, true);
}

// Counts first and checks the PIN before the limit. With a limit of 3 and a count of 0, three
// wrong PINs give WrongPin and the fourth, 4 > 3, gives RetriesExceeded; a right PIN on the fourth
// try still succeeds and sets the count back to 0.
KeyVaultResult ZYRKeyVault::unlockAttempt(const char* pin, bool countsTowardLimit) {
    if (!encryptedKey_)
        return KeyVaultResult::NoKeyRecord;
    // Stops at the largest value, since signed overflow would be undefined.
    if (retryCount_ < INT32_MAX)
        ++retryCount_;
    // Replaces the current hash before it is known to fit, so a wrong PIN also locks a vault that
    // was unlocked.
    pinHash_ = pinHash(pin != nullptr ? std::string(pin) : defaultPin());
    if (pinHash_ && recordValidFor(*pinHash_)) {
        if (idleTimeoutSec_ != 0)
            (void)resetIdleTime();
        retryCount_ = 0;
        return KeyVaultResult::Success;
    }
    if (pinHash_)
        wipeBytes(*pinHash_);
    pinHash_.reset();
    if (maxRetriesAllowed_ != kNoRetryLimit && retryCount_ > maxRetriesAllowed_) {
        // The probe made by load passes false here: it reports the exceeded limit but leaves the
        // stored items alone.
        if (countsTowardLimit) {
            ClientLogPrintf(kClientLogStoreMask, "ZYRKeyVault: too many failed attempts, the vault is wiped");
            wipe();
        }
        return KeyVaultResult::RetriesExceeded;
    }
    return KeyVaultResult::WrongPin;
}

// Removes every stored item, the salt included. Afterwards this object has neither record nor
// hash: unlock answers NoKeyRecord and setKey refuses, until a newly loaded object creates a fresh
// record.
void ZYRKeyVault::wipe() {
    for (int item = 1; item <= kItemCount; ++item)
        (void)removeItem(item);
    encryptedKey_.reset();
    pinHash_.reset();
    idleTimeoutSec_ = 0;
    idleTimeoutFeatureEnabled_ = false;
    lastUsedTimeSec_.reset();
}

// Removing the last-use time carries the lock over to later loads. Otherwise load could restore
// the stored PIN hash and find its idle period still running.
bool ZYRKeyVault::lock() {
    std::lock_guard lock(vaultMutex());
    if (pinHash_)
        wipeBytes(*pinHash_);
    pinHash_.reset();
    (void)removeItem(kLastUseItem);
    return true;
}

bool ZYRKeyVault::resetIdleTime() {
    std::lock_guard lock(vaultMutex());
    if (idleTimeoutSec_ == 0)
        return true;
    // The time is kept in memory and, when unlocked, stored as UTC text under the PIN hash.
    // gmtime_r here and timegm in idleTimeRunning belong together; a local-time call in one of
    // them would shift the period by the zone's offset.
    lastUsedTimeSec_ = now();
    if (pinHash_) {
        std::tm parts{};
        char text[32] = {};
        gmtime_r(&*lastUsedTimeSec_, &parts);
        const size_t length = std::strftime(text, sizeof text, kTimeFormat, &parts);
        if (auto encrypted = encrypt(KeyVaultBytes(text, text + length), *pinHash_))
            (void)setItem(kLastUseItem, *encrypted);
    }
    return true;
}

// Reloads the timeout and its enabled flag from the keychain, so callers find both fields
// refreshed when a PIN hash is present. Without a hash, a timeout or a last use, nothing is
// running. With a timeout of 300, a last use 300 seconds ago still counts and one 301 seconds ago
// does not.
bool ZYRKeyVault::idleTimeRunning() {
    std::lock_guard lock(vaultMutex());
    if (!pinHash_)
        return false;
    idleTimeoutSec_ = 0;
    idleTimeoutFeatureEnabled_ = false;
    auto idle = getItem(kIdleItem);
    if (auto timeout = int32From(idle ? decrypt(*idle, *pinHash_) : std::nullopt)) {
        idleTimeoutSec_ = *timeout;
        idleTimeoutFeatureEnabled_ = *timeout != 0;
    }
    // A stored time that cannot be decrypted or parsed clears the one in memory; when no item is
    // found, the time in memory stays in use.
    if (auto stored = getItem(kLastUseItem)) {
        lastUsedTimeSec_.reset();
        if (auto plain = decrypt(*stored, *pinHash_)) {
            std::string text(plain->begin(), plain->end());
            std::tm parts{};
            const char* end = strptime(text.c_str(), kTimeFormat, &parts);
            // The whole text must match the format; anything left over rejects it.
            if (end != nullptr && *end == '\0')
                lastUsedTimeSec_ = timegm(&parts);
        }
    }
    if (!idleTimeoutFeatureEnabled_ || !lastUsedTimeSec_)
        return false;
    // A last use in the future counts as running.
    return now() - *lastUsedTimeSec_ <= static_cast<std::time_t>(idleTimeoutSec_);
}

KeyVaultResult ZYRKeyVault::changePIN(const char* oldPin, const char* newPin, const char* confirmPin) {
    std::lock_guard lock(vaultMutex());
    if (newPin == nullptr || confirmPin == nullptr || *newPin == '\0')
        return KeyVaultResult::NewPinMissing;
    if (std::strcmp(newPin, confirmPin) != 0)
        return KeyVaultResult::ConfirmationDiffers;
    // The old PIN is needed only to open a locked vault, and that attempt counts toward the retry
    // limit like any other.
    if (isLocked()) {
        KeyVaultResult result = unlockAttempt(oldPin, true);
        if (result != KeyVaultResult::Success)
            return result;
    }
    // The key must be read before the vault is locked below, because locking clears the hash that
    // decrypts it.
    auto current = key();
    if (!current)
        return KeyVaultResult::NoKeyRecord;  // never write a record that has lost the key
    this->lock();
    (void)removeItem(kPinHashItem);
    (void)removeItem(kIdleItem);
    // From here on the vault is unlocked under the new PIN, and the record is written again with
    // the new hash in front of the same key.
    pinHash_ = pinHash(newPin);
    (void)writeKeyRecord(*current);
    wipeBytes(*current);
    // The timeout outlives the lock in memory. Its items were removed because they belonged to the
    // old hash, and are now written for the new one.
    if (idleTimeoutSec_ != 0 && pinHash_ && defaultPinHash_) {
        (void)writeInt(kIdleItem, idleTimeoutSec_, *pinHash_);
        if (auto encrypted = encrypt(*pinHash_, *defaultPinHash_))
            (void)setItem(kPinHashItem, *encrypted);
        (void)resetIdleTime();
    }
    return KeyVaultResult::Success;
}

// The null old PIN means the default PIN, so a vault locked under another PIN is not reset: the
// call counts as a failed attempt and returns false.
bool ZYRKeyVault::resetPIN() {
    std::lock_guard lock(vaultMutex());
    const std::string pin = defaultPin();
    return changePIN(nullptr, pin.c_str(), pin.c_str()) == KeyVaultResult::Success;
}

int32_t ZYRKeyVault::retryCount() const {
    std::lock_guard lock(vaultMutex());
    return retryCount_;
}

int32_t ZYRKeyVault::maxRetriesAllowed() const {
    std::lock_guard lock(vaultMutex());
    return maxRetriesAllowed_;
}

std::optional<KeyVaultBytes> ZYRKeyVault::getItem(int item) {
    const std::string tag = tagFor(vaultId_, item);
    // Asks first for an item with the accessibility that setItem writes, then for one with any.
    // Only "not found" leads to the second query; any other error is logged and ends the search.
    for (bool accessibleMode : {true, false}) {
        KeychainQuery query = queryFor(tag);
        if (accessibleMode)
            query.attributes.accessible = std::string(kAccessibleAlways);
        KeychainItem found;
        KeychainStatus status = Keychain::standard().find(query, found);
        if (status == KeychainStatus::Success)
            return found.data;
        if (status != KeychainStatus::ItemNotFound) {
            ClientLogPrintf(kClientLogStoreMask, "getItemFromKeyChain. Error: %d , Item ID: %s",
                            static_cast<int>(status), tag.c_str());
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool ZYRKeyVault::setItem(int item, const KeyVaultBytes& value) {
    // Refused before the removal below, so an empty value leaves the stored item in place.
    if (value.empty())
        return false;
    const std::string tag = tagFor(vaultId_, item);
    (void)removeTag(tag);
    KeychainItem entry;
    entry.itemClass = KeychainClass::Key;
    entry.attributes.applicationTag = std::vector<uint8_t>(tag.begin(), tag.end());
    entry.attributes.accessible = std::string(kAccessibleAlways);
    entry.data = value;
    return Keychain::standard().add(entry) == KeychainStatus::Success;
}

bool ZYRKeyVault::removeItem(int item) {
    return removeTag(tagFor(vaultId_, item));
}

// Writes two letters from A to P for each byte, the low half first: 0x2F becomes "PC", P for 15
// and C for 2.
std::string ZYRKeyVault::base32StringFromData(const KeyVaultBytes& data) {
    std::string text;
    text.reserve(data.size() * 2);
    for (uint8_t byte : data) {
        text.push_back(static_cast<char>('A' + (byte & 0x0F)));
        text.push_back(static_cast<char>('A' + (byte >> 4)));
    }
    return text;
}

// Reverses base32StringFromData: "PC" gives 15 + 16 * 2 = 47, or 0x2F. The letters are not
// checked, and a last one without a partner is ignored.
KeyVaultBytes ZYRKeyVault::base32DataFromString(const std::string& text) {
    KeyVaultBytes data;
    data.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const unsigned low = static_cast<unsigned char>(text[i]) - 'A';
        const unsigned high = static_cast<unsigned char>(text[i + 1]) - 'A';
        data.push_back(static_cast<uint8_t>(low + 16 * high));
    }
    return data;
}

// The result is a new random IV followed by the encrypted data, so 10 bytes become 26 and equal
// data encrypts differently each time. Empty data is refused, which matches decrypt's demand for
// at least one byte after the IV.
std::optional<KeyVaultBytes> ZYRKeyVault::encrypt(const KeyVaultBytes& data, const KeyVaultBytes& key) {
    if (data.empty() || data.size() > kMaxPlaintext)
        return std::nullopt;
    std::array<uint8_t, kIvLength> iv{};
    if (!platform::crypto::fillRandom(iv))
        return std::nullopt;
    auto body = runCipher(platform::crypto::CipherDirection::Encrypt, key, iv.data(), data.data(), data.size());
    if (!body)
        return std::nullopt;
    KeyVaultBytes out(iv.begin(), iv.end());
    out.insert(out.end(), body->begin(), body->end());
    return out;
}

std::optional<KeyVaultBytes> ZYRKeyVault::decrypt(const KeyVaultBytes& data, const KeyVaultBytes& key) {
    if (data.size() <= kIvLength || data.size() > kIvLength + kMaxPlaintext)
        return std::nullopt;
    return runCipher(platform::crypto::CipherDirection::Decrypt, key, data.data(), data.data() + kIvLength,
                     data.size() - kIvLength);
}

bool keyVaultGetKey(const char* vaultId, UI8** buffer, UI32* length) {
    if (buffer == nullptr || length == nullptr || vaultId == nullptr)
        return false;
    *buffer = nullptr;
    *length = 0;
    auto vault = ZYRKeyVault::getZYRKeyVault(vaultId);
    if (!vault)
        return false;
    auto key = vault->key();
    if (!key || key->empty())
        return false;
    // The caller owns this copy and releases it with free. The vector holding the key is wiped
    // whether or not the allocation succeeds.
    auto* copy = static_cast<UI8*>(std::malloc(key->size()));
    if (copy == nullptr) {
        wipeBytes(*key);
        return false;
    }
    std::memcpy(copy, key->data(), key->size());
    *buffer = copy;
    *length = static_cast<UI32>(key->size());
    wipeBytes(*key);
    return true;
}

bool keyVaultResetPin(const char* vaultId) {
    auto vault = vaultId != nullptr ? ZYRKeyVault::getZYRKeyVault(vaultId) : nullptr;
    return vault && vault->resetPIN();
}

// Reads the environment at most once; an unset or empty variable selects the built-in identifier.
// The pointer refers to the stored string and is valid until setKeyVaultDefaultId replaces it.
const char* keyVaultDefaultId() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    if (!s.idRead) {
        s.idRead = true;
        const char* fromEnvironment = std::getenv("KOLVAET_KEY_VAULT_ID");
        s.vaultId = fromEnvironment != nullptr && *fromEnvironment ? fromEnvironment : kDefaultVaultId;
    }
    return s.vaultId.c_str();
}

void setKeyVaultDefaultId(std::string vaultId) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    // Keeps a later keyVaultDefaultId from replacing this value with the environment's.
    s.idRead = true;
    s.vaultId = std::move(vaultId);
}

// An empty PIN makes the vault identifier the default again. Vaults compute their default hash
// while loading, so this belongs before the first vault is obtained.
void setKeyVaultDefaultPin(std::string pin) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.defaultPin = std::move(pin);
}

void setKeyVaultBundleId(std::string bundleId) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.bundleId = std::move(bundleId);
}

void setKeyVaultPinHashIterations(uint32_t iterations) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    // Zero selects the default count, so a derivation never runs with no iterations.
    s.iterations = iterations > 0 ? iterations : kDefaultPinHashIterations;
}

// A null clock brings back the system time.
void setKeyVaultClock(std::time_t (*clock)()) {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.clock = clock;
}
