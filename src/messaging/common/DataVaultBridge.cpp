#include "messaging/common/DataVaultBridge.h"

#include "platform/crypto/CryptoError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// The vault's name only addresses it in the keychain.
constexpr const char* kMessagingVaultName = "7C3A1E95B04D4F2A8E61D0B9C52F7A13";
constexpr const char* kDefaultPassword = "BaxMorlinte";
constexpr const char* kDefaultSalt = "VonPrik";
constexpr const char* kPasswordVariable = "KOLVAET_MESSAGING_VAULT_PASSWORD";
constexpr const char* kSaltVariable = "KOLVAET_MESSAGING_VAULT_SALT";

struct BridgeState {
    std::mutex mutex;
    std::shared_ptr<const DataVaultBridgeFunctions> functions;  // null while none is installed
    std::optional<std::string> password;                        // read from the environment on first use
    std::optional<std::string> salt;
};

BridgeState& state() {
    static BridgeState bridge;
    return bridge;
}

std::shared_ptr<const DataVaultBridgeFunctions> installed() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().functions;
}

std::string settingOrDefault(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return (value && *value) ? std::string(value) : std::string(fallback);
}

}  // namespace

bool dataVaultBridgeInstalled() {
    return installed() != nullptr;
}

const char* dataVaultMessagingVaultName() {
    return kMessagingVaultName;
}

int32_t dataVaultGetValue(const char* vaultName, const char* itemName, uint8_t** bytes, int32_t* length) {
    if (bytes)
        *bytes = nullptr;
    if (length)
        *length = 0;
    if (!vaultName || !itemName || !bytes || !length)
        return kDataVaultFailed;
    auto functions = installed();
    if (!functions)
        return kDataVaultVaultMissing;

    std::vector<uint8_t> value;
    const int32_t result = functions->getValue(vaultName, itemName, value);
    if (result != kDataVaultSuccess)
        return result;
    if (value.empty())
        return kDataVaultItemMissing;
    if (value.size() > static_cast<std::size_t>(INT32_MAX))
        return kDataVaultFailed;
    // The bridge's contract hands out malloc'd memory that plain callers free().
    auto* copy = static_cast<uint8_t*>(std::malloc(value.size()));
    if (!copy)
        return kDataVaultFailed;
    std::memcpy(copy, value.data(), value.size());
    *bytes = copy;
    *length = static_cast<int32_t>(value.size());
    platform::crypto::secureWipe(value);  // also empties it
    return kDataVaultSuccess;
}

int32_t dataVaultSetValue(const char* vaultName, const char* itemName, const uint8_t* bytes, int32_t length) {
    if (!vaultName || !itemName || length < 0 || (!bytes && length > 0))
        return kDataVaultFailed;
    auto functions = installed();
    if (!functions)
        return kDataVaultVaultMissing;
    return functions->setValue(vaultName, itemName, std::span<const uint8_t>(bytes, static_cast<std::size_t>(length)));
}

bool dataVaultExists(const char* vaultName) {
    if (!vaultName)
        return false;
    auto functions = installed();
    return functions && functions->exists(vaultName);
}

bool dataVaultIsLocked(const char* vaultName) {
    if (!vaultName)
        return true;
    auto functions = installed();
    return !functions || functions->isLocked(vaultName);
}

int32_t dataVaultChangePassword(const char* vaultName, const char* newPassword, const char* newSalt) {
    if (!vaultName || !newPassword || !newSalt)
        return kDataVaultFailed;
    auto functions = installed();
    if (!functions)
        return kDataVaultVaultMissing;
    return functions->changePassword(vaultName, newPassword, newSalt);
}

const char* dataVaultDefaultPassword() {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().password)
        state().password = settingOrDefault(kPasswordVariable, kDefaultPassword);
    return state().password->c_str();
}

const char* dataVaultDefaultSalt() {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().salt)
        state().salt = settingOrDefault(kSaltVariable, kDefaultSalt);
    return state().salt->c_str();
}

void setDataVaultMessagingSecrets(std::string password, std::string salt) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().password = std::move(password);
    state().salt = std::move(salt);
}

void installDataVaultBridge(DataVaultBridgeFunctions functions) {
    auto shared = std::make_shared<const DataVaultBridgeFunctions>(std::move(functions));
    std::lock_guard<std::mutex> lock(state().mutex);
    state().functions = std::move(shared);
}

void uninstallDataVaultBridge() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().functions.reset();
}
