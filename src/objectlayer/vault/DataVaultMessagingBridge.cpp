#include "objectlayer/vault/DataVaultMessagingBridge.h"

#include <optional>
#include <string>

#include "messaging/common/DataVaultBridge.h"
#include "objectlayer/vault/DataVault.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// The bridge numbers a missing vault and a missing value its own way; other codes pass through.
int32_t bridgeCode(const DataVaultException& exception) {
    switch (exception.code()) {
        case DataVaultErrorCode::DoesNotExist:
            return kDataVaultVaultMissing;
        case DataVaultErrorCode::KeychainReadFailed:
            return kDataVaultKeychainReadFailed;
        case DataVaultErrorCode::InvalidPassword:
            return kDataVaultFailed;  // the bridge never takes a password; keep 5 for "no vault"
        default:
            return exception.errorCode();
    }
}

// The texts of the messaging layer are UTF-8; anything else names no vault.
std::optional<std::u16string> text(std::string_view utf8) {
    return platform::utf8ToUtf16(utf8);
}

int32_t getValue(std::string_view vaultName, std::string_view itemName, std::vector<uint8_t>& out) {
    auto vault = text(vaultName);
    auto item = text(itemName);
    if (!vault || !item)
        return kDataVaultFailed;
    try {
        auto value = DataVault::getVault(*vault)->getValue(*item);
        if (!value || value->empty())
            return kDataVaultItemMissing;
        out = std::move(*value);
        return kDataVaultSuccess;
    } catch (const DataVaultException& exception) {
        return bridgeCode(exception);
    }
}

int32_t setValue(std::string_view vaultName, std::string_view itemName, std::span<const uint8_t> bytes) {
    auto vault = text(vaultName);
    auto item = text(itemName);
    if (!vault || !item)
        return kDataVaultFailed;
    try {
        DataVault::getVault(*vault)->setValue(*item, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return kDataVaultSuccess;
    } catch (const DataVaultException& exception) {
        return bridgeCode(exception);
    }
}

bool exists(std::string_view vaultName) {
    auto vault = text(vaultName);
    if (!vault)
        return false;
    try {
        return DataVault::vaultExists(*vault);
    } catch (const DataVaultException&) {
        return false;
    }
}

bool isLocked(std::string_view vaultName) {
    auto vault = text(vaultName);
    if (!vault)
        return true;
    try {
        return DataVault::getVault(*vault)->isLocked();
    } catch (const DataVaultException&) {
        return true;
    }
}

int32_t changePassword(std::string_view vaultName, std::string_view password, std::string_view salt) {
    auto vault = text(vaultName);
    auto newPassword = text(password);
    auto newSalt = text(salt);
    if (!vault || !newPassword || !newSalt)
        return kDataVaultFailed;
    try {
        DataVault::getVault(*vault)->changePassword(*newPassword, *newSalt);
        return kDataVaultSuccess;
    } catch (const DataVaultException& exception) {
        return bridgeCode(exception);
    }
}

}  // namespace

void installDataVaultMessagingBridge() {
    installDataVaultBridge(DataVaultBridgeFunctions{getValue, setValue, exists, isLocked, changePassword});
}

}  // namespace objectlayer
