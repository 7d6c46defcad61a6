#include "objectlayer/vault/DataVault.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <unicode/uchar.h>

#include "platform/core/ByteRecord.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Random.h"
#include "platform/keychain/Keychain.h"
#include "platform/text/Utf.h"
#include "platform/time/MonotonicClock.h"

namespace objectlayer {

namespace {

using platform::Keychain;
using platform::KeychainClass;
using platform::KeychainItem;
using platform::KeychainQuery;
using platform::KeychainStatus;
namespace crypto = platform::crypto;

constexpr const char* kRecordService = "kolvaet.datavault";
constexpr const char* kValueService = "kolvaet.datavault.value";
constexpr std::string_view kRecordAttribute = "record";
constexpr uint8_t kRecordVersion = 1;
constexpr std::size_t kDataKeySize = 32;    // AES-256
constexpr std::size_t kVaultSaltSize = 16;  // the random part of the derivation salt

// Policy flag bits in the record.
enum PolicyBit : uint8_t {
    kPolicyEnabled = 1u << 0,
    kPolicyDigit = 1u << 1,
    kPolicyUpper = 1u << 2,
    kPolicyLower = 1u << 3,
    kPolicySpecial = 1u << 4,
};
constexpr uint8_t kPolicyBits = kPolicyEnabled | kPolicyDigit | kPolicyUpper | kPolicyLower | kPolicySpecial;

[[noreturn]] void raise(DataVaultErrorCode code, std::u16string detail = {}) {
    throw DataVaultException::withCode(code, std::move(detail));
}

std::u16string statusDetail(KeychainStatus status) {
    return platform::u16(platform::keychainStatusText(status));
}

std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

KeychainQuery recordQuery(std::u16string_view name) {
    KeychainQuery query;
    query.itemClass = KeychainClass::GenericPassword;
    query.attributes.service = kRecordService;
    query.attributes.account = platform::u8(name);
    query.attributes.generic = bytesOf(kRecordAttribute);
    return query;
}

KeychainQuery allValuesQuery(std::u16string_view name) {
    KeychainQuery query;
    query.itemClass = KeychainClass::GenericPassword;
    query.attributes.service = kValueService;
    query.attributes.account = platform::u8(name);
    return query;
}

KeychainQuery valueQuery(std::u16string_view name, std::u16string_view valueName) {
    KeychainQuery query = allValuesQuery(name);
    query.attributes.generic = bytesOf(platform::u8(valueName));
    return query;
}

// Removes what the query matches; a match-less query is fine.
void removeAll(Keychain& keychain, const KeychainQuery& query) {
    const KeychainStatus status = keychain.remove(query);
    if (status != KeychainStatus::Success && status != KeychainStatus::ItemNotFound) {
        raise(DataVaultErrorCode::KeychainWriteFailed, statusDetail(status));
    }
}

// Binds the sealed data key to its vault, so a record copied under another name does not open.
std::vector<uint8_t> keyAssociatedData(std::u16string_view name) {
    std::vector<uint8_t> out = bytesOf("kolvaet.datavault.key");
    out.push_back(0);
    const std::string utf8 = platform::u8(name);
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}

struct ClockState {
    std::mutex mutex;
    std::function<double()> clock;
};

ClockState& clockState() {
    static ClockState state;
    return state;
}

double now() {
    std::function<double()> clock;
    {
        std::lock_guard<std::mutex> lock(clockState().mutex);
        clock = clockState().clock;
    }
    return clock ? clock() : platform::monotonicSeconds();
}

struct Registry {
    std::mutex mutex;
    std::map<std::u16string, std::shared_ptr<DataVault>, std::less<>> vaults;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

using platform::ByteRecordReader;
using platform::putU32;

// The key-encryption key: PBKDF2-HMAC-SHA256 over the password, salted with the caller's salt and the vault's.
std::vector<uint8_t> deriveKey(std::u16string_view password, std::u16string_view salt,
                               const std::vector<uint8_t>& vaultSalt, uint32_t iterations) {
    std::string secret = platform::u8(password);
    std::string fullSalt = platform::u8(salt);
    fullSalt.append(vaultSalt.begin(), vaultSalt.end());
    auto key = crypto::pbkdf2(crypto::DigestAlgorithm::Sha256, crypto::asBytes(secret), crypto::asBytes(fullSalt),
                              iterations, kDataKeySize);
    crypto::secureWipe(secret);
    crypto::secureWipe(fullSalt);
    if (!key)
        raise(DataVaultErrorCode::Failed, u"key derivation failed");
    return std::move(*key);
}

// Wipes a key buffer however the scope ends.
struct KeyWipe {
    std::vector<uint8_t>& key;
    ~KeyWipe() { crypto::secureWipe(key); }
};

}  // namespace

struct DataVault::Record {
    uint32_t iterations = kPbkdf2Iterations;
    std::vector<uint8_t> vaultSalt;
    std::vector<uint8_t> sealedKey;
    int32_t retryLimit = 0;
    int32_t failedAttempts = 0;
    int32_t lockTimeout = 0;
    DataVaultPasswordPolicy policy;

    std::vector<uint8_t> encode() const {
        std::vector<uint8_t> out;
        out.push_back(kRecordVersion);
        putU32(out, iterations);
        putU32(out, static_cast<uint32_t>(vaultSalt.size()));
        out.insert(out.end(), vaultSalt.begin(), vaultSalt.end());
        putU32(out, static_cast<uint32_t>(sealedKey.size()));
        out.insert(out.end(), sealedKey.begin(), sealedKey.end());
        putU32(out, static_cast<uint32_t>(retryLimit));
        putU32(out, static_cast<uint32_t>(failedAttempts));
        putU32(out, static_cast<uint32_t>(lockTimeout));
        uint8_t bits = 0;
        if (policy.enabled)
            bits |= kPolicyEnabled;
        if (policy.requireDigit)
            bits |= kPolicyDigit;
        if (policy.requireUpper)
            bits |= kPolicyUpper;
        if (policy.requireLower)
            bits |= kPolicyLower;
        if (policy.requireSpecial)
            bits |= kPolicySpecial;
        out.push_back(bits);
        putU32(out, static_cast<uint32_t>(policy.minimumLength));
        putU32(out, static_cast<uint32_t>(policy.minimumUniqueCharacters));
        return out;
    }

    bool decode(const std::vector<uint8_t>& bytes) {
        ByteRecordReader reader(bytes);
        uint8_t version = 0;
        uint8_t bits = 0;
        const bool ok = reader.u8(version) && version == kRecordVersion && reader.u32(iterations) &&
                        reader.bytes(vaultSalt) && reader.bytes(sealedKey) && reader.i32(retryLimit) &&
                        reader.i32(failedAttempts) && reader.i32(lockTimeout) && reader.u8(bits) &&
                        reader.i32(policy.minimumLength) && reader.i32(policy.minimumUniqueCharacters) &&
                        reader.atEnd();
        if (!ok || (bits & ~kPolicyBits) != 0 || iterations < kPbkdf2Iterations || vaultSalt.size() != kVaultSaltSize ||
            retryLimit < 0 || failedAttempts < 0 || lockTimeout < 0) {
            return false;
        }
        policy.enabled = bits & kPolicyEnabled;
        policy.requireDigit = bits & kPolicyDigit;
        policy.requireUpper = bits & kPolicyUpper;
        policy.requireLower = bits & kPolicyLower;
        policy.requireSpecial = bits & kPolicySpecial;
        return true;
    }
};

bool DataVaultPasswordPolicy::accepts(std::u16string_view password) const {
    if (!enabled)
        return true;
    if (static_cast<int64_t>(password.size()) < minimumLength)
        return false;
    bool digit = false, upper = false, lower = false, special = false;
    std::set<char16_t> distinct;
    for (char16_t c : password) {
        distinct.insert(c);
        if (u_isdigit(c)) {
            digit = true;
        } else if (u_isupper(c)) {
            upper = true;
        } else if (u_islower(c)) {
            lower = true;
        } else if (!u_isalnum(c)) {
            special = true;
        }
    }
    return (!requireDigit || digit) && (!requireUpper || upper) && (!requireLower || lower) &&
           (!requireSpecial || special) && static_cast<int64_t>(distinct.size()) >= minimumUniqueCharacters;
}

// --- class operations ---

DataVault::DataVault(PassKey, std::u16string name) : name_(std::move(name)) {}

DataVault::~DataVault() {
    platform::MutexLock lock(mutex_);
    forgetKey();
}

void DataVault::setClock(std::function<double()> clock) {
    std::lock_guard<std::mutex> lock(clockState().mutex);
    clockState().clock = std::move(clock);
}

void DataVault::forgetOpenVaults() {
    std::map<std::u16string, std::shared_ptr<DataVault>, std::less<>> dropped;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        dropped.swap(registry().vaults);
    }
    for (auto& [name, vault] : dropped)
        vault->lock();
}

std::shared_ptr<DataVault> DataVault::registered(std::u16string_view name) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().vaults.find(name);
    if (it != registry().vaults.end())
        return it->second;
    auto vault = std::make_shared<DataVault>(PassKey{}, std::u16string(name));
    registry().vaults.emplace(std::u16string(name), vault);
    return vault;
}

bool DataVault::vaultExists(std::u16string_view name) {
    if (name.empty())
        return false;
    Keychain keychain = Keychain::standard();
    KeychainItem item;
    const KeychainStatus status = keychain.find(recordQuery(name), item);
    if (status == KeychainStatus::ItemNotFound)
        return false;
    if (status != KeychainStatus::Success)
        raise(DataVaultErrorCode::KeychainReadFailed, statusDetail(status));
    return true;
}

std::shared_ptr<DataVault> DataVault::createVault(std::u16string_view name, std::u16string_view password,
                                                  std::u16string_view salt) {
    if (name.empty())
        raise(DataVaultErrorCode::InvalidArgument, u"empty vault name");
    Record record;
    if (!record.policy.accepts(password))
        raise(DataVaultErrorCode::PasswordPolicyViolation);
    if (vaultExists(name))
        raise(DataVaultErrorCode::AlreadyExists);

    auto dataKey = crypto::randomBytes(kDataKeySize);
    auto vaultSalt = crypto::randomBytes(kVaultSaltSize);
    if (!dataKey || !vaultSalt)
        raise(DataVaultErrorCode::Failed, u"no random bytes");
    KeyWipe dataKeyWipe{*dataKey};
    record.vaultSalt = std::move(*vaultSalt);
    std::vector<uint8_t> kek = deriveKey(password, salt, record.vaultSalt, record.iterations);
    KeyWipe kekWipe{kek};
    auto sealed = crypto::aesGcmSeal(kek, *dataKey, keyAssociatedData(name));
    if (!sealed)
        raise(DataVaultErrorCode::Failed, u"sealing the vault key failed");
    record.sealedKey = std::move(*sealed);

    Keychain keychain = Keychain::standard();
    // Values left behind by a deletion that stopped half-way belong to no key any more.
    removeAll(keychain, allValuesQuery(name));
    KeychainItem item;
    item.itemClass = KeychainClass::GenericPassword;
    item.attributes = recordQuery(name).attributes;
    item.attributes.accessible = std::string(platform::keychain_accessible::kAlwaysThisDeviceOnly);
    item.data = record.encode();
    const KeychainStatus status = keychain.add(item);
    if (status == KeychainStatus::DuplicateItem)
        raise(DataVaultErrorCode::AlreadyExists);
    if (status != KeychainStatus::Success)
        raise(DataVaultErrorCode::KeychainWriteFailed, statusDetail(status));

    auto vault = std::make_shared<DataVault>(PassKey{}, std::u16string(name));
    {
        platform::MutexLock lock(vault->mutex_);
        vault->dataKey_ = *dataKey;
        vault->touch();
    }
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().vaults.insert_or_assign(std::u16string(name), vault);
    return vault;
}

std::shared_ptr<DataVault> DataVault::getVault(std::u16string_view name) {
    if (!vaultExists(name))
        raise(DataVaultErrorCode::DoesNotExist);
    auto vault = registered(name);
    platform::MutexLock lock(vault->mutex_);
    vault->loadRecord();  // Corrupted now rather than at the first unlock
    return vault;
}

void DataVault::deleteVault(std::u16string_view name) {
    if (!vaultExists(name))
        raise(DataVaultErrorCode::DoesNotExist);
    Keychain keychain = Keychain::standard();
    // Values first: a deletion cut short leaves a record without values, never values that a new record could
    // be mistaken to own (createVault also sweeps leftovers).
    removeAll(keychain, allValuesQuery(name));
    removeAll(keychain, recordQuery(name));

    std::shared_ptr<DataVault> vault;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        auto it = registry().vaults.find(name);
        if (it != registry().vaults.end()) {
            vault = it->second;
            registry().vaults.erase(it);
        }
    }
    if (vault) {
        platform::MutexLock lock(vault->mutex_);
        vault->deleted_ = true;
        vault->forgetKey();
    }
}

// --- record and state ---

DataVault::Record DataVault::loadRecord() {
    if (deleted_)
        raise(DataVaultErrorCode::DoesNotExist);
    Keychain keychain = Keychain::standard();
    KeychainItem item;
    const KeychainStatus status = keychain.find(recordQuery(name_), item);
    if (status == KeychainStatus::ItemNotFound)
        raise(DataVaultErrorCode::DoesNotExist);
    if (status != KeychainStatus::Success)
        raise(DataVaultErrorCode::KeychainReadFailed, statusDetail(status));
    Record record;
    if (!record.decode(item.data))
        raise(DataVaultErrorCode::Corrupted);
    return record;
}

void DataVault::storeRecord(const Record& record) {
    Keychain keychain = Keychain::standard();
    platform::KeychainUpdate update;
    update.data = record.encode();
    const KeychainStatus status = keychain.update(recordQuery(name_), update);
    if (status == KeychainStatus::ItemNotFound)
        raise(DataVaultErrorCode::DoesNotExist);
    if (status != KeychainStatus::Success)
        raise(DataVaultErrorCode::KeychainWriteFailed, statusDetail(status));
}

void DataVault::forgetKey() {
    crypto::secureWipe(dataKey_);
}

void DataVault::touch() {
    lastUse_ = now();
}

bool DataVault::expireIfIdle() {
    if (dataKey_.empty())
        return false;
    const int32_t timeout = loadRecord().lockTimeout;
    if (timeout > 0 && now() - lastUse_ > static_cast<double>(timeout)) {
        forgetKey();
        return true;
    }
    return false;
}

void DataVault::requireUnlocked() {
    if (deleted_)
        raise(DataVaultErrorCode::DoesNotExist);
    expireIfIdle();
    if (dataKey_.empty())
        raise(DataVaultErrorCode::Locked);
}

void DataVault::wipeValues() {
    Keychain keychain = Keychain::standard();
    removeAll(keychain, allValuesQuery(name_));
}

std::vector<uint8_t> DataVault::valueAssociatedData(std::u16string_view valueName) const {
    std::vector<uint8_t> out = bytesOf("kolvaet.datavault.value");
    out.push_back(0);
    const std::string vault = platform::u8(name_);
    out.insert(out.end(), vault.begin(), vault.end());
    out.push_back(0);
    const std::string value = platform::u8(valueName);
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// --- instance operations ---

bool DataVault::isLocked() {
    platform::MutexLock lock(mutex_);
    if (deleted_)
        return true;
    try {
        expireIfIdle();
    } catch (const DataVaultException&) {
        // A record that can no longer be read cannot be used either.
        forgetKey();
    }
    return dataKey_.empty();
}

void DataVault::unlock(std::u16string_view password, std::u16string_view salt) {
    platform::MutexLock lock(mutex_);
    Record record = loadRecord();
    std::vector<uint8_t> kek = deriveKey(password, salt, record.vaultSalt, record.iterations);
    KeyWipe kekWipe{kek};
    auto key = crypto::aesGcmOpen(kek, record.sealedKey, keyAssociatedData(name_));
    if (!key) {
        forgetKey();
        ++record.failedAttempts;
        if (record.retryLimit > 0 && record.failedAttempts > record.retryLimit) {
            wipeValues();
            record.failedAttempts = 0;
            storeRecord(record);
            raise(DataVaultErrorCode::RetryLimitExceeded);
        }
        storeRecord(record);
        raise(DataVaultErrorCode::InvalidPassword);
    }
    if (key->size() != kDataKeySize) {
        crypto::secureWipe(*key);
        raise(DataVaultErrorCode::Corrupted);
    }
    forgetKey();
    dataKey_ = std::move(*key);
    if (record.failedAttempts != 0) {
        record.failedAttempts = 0;
        storeRecord(record);
    }
    touch();
}

void DataVault::lock() {
    platform::MutexLock lock(mutex_);
    forgetKey();
}

void DataVault::changePassword(std::u16string_view newPassword, std::u16string_view newSalt) {
    platform::MutexLock lock(mutex_);
    requireUnlocked();
    Record record = loadRecord();
    if (!record.policy.accepts(newPassword))
        raise(DataVaultErrorCode::PasswordPolicyViolation);
    auto vaultSalt = crypto::randomBytes(kVaultSaltSize);
    if (!vaultSalt)
        raise(DataVaultErrorCode::Failed, u"no random bytes");
    std::vector<uint8_t> kek = deriveKey(newPassword, newSalt, *vaultSalt, kPbkdf2Iterations);
    KeyWipe kekWipe{kek};
    auto sealed = crypto::aesGcmSeal(kek, dataKey_, keyAssociatedData(name_));
    if (!sealed)
        raise(DataVaultErrorCode::Failed, u"sealing the vault key failed");
    record.vaultSalt = std::move(*vaultSalt);
    record.sealedKey = std::move(*sealed);
    record.iterations = kPbkdf2Iterations;
    record.failedAttempts = 0;
    storeRecord(record);
    touch();
}

std::optional<std::vector<uint8_t>> DataVault::getValue(std::u16string_view valueName) {
    platform::MutexLock lock(mutex_);
    requireUnlocked();
    Keychain keychain = Keychain::standard();
    KeychainItem item;
    const KeychainStatus status = keychain.find(valueQuery(name_, valueName), item);
    if (status == KeychainStatus::ItemNotFound) {
        touch();
        return std::nullopt;
    }
    if (status != KeychainStatus::Success)
        raise(DataVaultErrorCode::KeychainReadFailed, statusDetail(status));
    auto value = crypto::aesGcmOpen(dataKey_, item.data, valueAssociatedData(valueName));
    if (!value)
        raise(DataVaultErrorCode::Corrupted, u"a value does not open");
    touch();
    return value;
}

void DataVault::setValue(std::u16string_view valueName, const std::vector<uint8_t>& value) {
    if (valueName.empty())
        raise(DataVaultErrorCode::InvalidArgument, u"empty value name");
    platform::MutexLock lock(mutex_);
    requireUnlocked();
    auto sealed = crypto::aesGcmSeal(dataKey_, value, valueAssociatedData(valueName));
    if (!sealed)
        raise(DataVaultErrorCode::Failed, u"sealing a value failed");
    Keychain keychain = Keychain::standard();
    const KeychainQuery query = valueQuery(name_, valueName);
    platform::KeychainUpdate update;
    update.data = *sealed;
    KeychainStatus status = keychain.update(query, update);
    if (status == KeychainStatus::ItemNotFound) {
        KeychainItem item;
        item.itemClass = query.itemClass;
        item.attributes = query.attributes;
        item.attributes.accessible = std::string(platform::keychain_accessible::kAlwaysThisDeviceOnly);
        item.data = std::move(*sealed);
        status = keychain.add(item);
    }
    if (status != KeychainStatus::Success)
        raise(DataVaultErrorCode::KeychainWriteFailed, statusDetail(status));
    touch();
}

std::optional<std::u16string> DataVault::getString(std::u16string_view valueName) {
    auto bytes = getValue(valueName);
    if (!bytes)
        return std::nullopt;
    auto text = platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    crypto::secureWipe(*bytes);
    if (!text)
        raise(DataVaultErrorCode::Corrupted, u"a text value is not UTF-8");
    return text;
}

void DataVault::setString(std::u16string_view valueName, std::u16string_view value) {
    std::string utf8 = platform::u8(value);
    std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
    crypto::secureWipe(utf8);
    KeyWipe wipe{bytes};
    setValue(valueName, bytes);
}

bool DataVault::deleteValue(std::u16string_view valueName) {
    platform::MutexLock lock(mutex_);
    requireUnlocked();
    Keychain keychain = Keychain::standard();
    const KeychainStatus status = keychain.remove(valueQuery(name_, valueName));
    if (status == KeychainStatus::ItemNotFound)
        return false;
    if (status != KeychainStatus::Success)
        raise(DataVaultErrorCode::KeychainWriteFailed, statusDetail(status));
    touch();
    return true;
}

DataVaultPasswordPolicy DataVault::passwordPolicy() {
    platform::MutexLock lock(mutex_);
    return loadRecord().policy;
}

void DataVault::setPasswordPolicy(const DataVaultPasswordPolicy& policy) {
    if (policy.minimumLength < 0 || policy.minimumUniqueCharacters < 0) {
        raise(DataVaultErrorCode::InvalidArgument, u"negative policy value");
    }
    platform::MutexLock lock(mutex_);
    requireUnlocked();
    Record record = loadRecord();
    record.policy = policy;
    storeRecord(record);
    touch();
}

int32_t DataVault::lockTimeout() {
    platform::MutexLock lock(mutex_);
    return loadRecord().lockTimeout;
}

void DataVault::setLockTimeout(int32_t seconds) {
    if (seconds < 0)
        raise(DataVaultErrorCode::InvalidArgument, u"negative lock time-out");
    platform::MutexLock lock(mutex_);
    requireUnlocked();
    Record record = loadRecord();
    record.lockTimeout = seconds;
    storeRecord(record);
    touch();
}

int32_t DataVault::retryLimit() {
    platform::MutexLock lock(mutex_);
    return loadRecord().retryLimit;
}

void DataVault::setRetryLimit(int32_t limit) {
    if (limit < 0)
        raise(DataVaultErrorCode::InvalidArgument, u"negative retry limit");
    platform::MutexLock lock(mutex_);
    requireUnlocked();
    Record record = loadRecord();
    record.retryLimit = limit;
    storeRecord(record);
    touch();
}

int32_t DataVault::failedAttempts() {
    platform::MutexLock lock(mutex_);
    return loadRecord().failedAttempts;
}

}  // namespace objectlayer
