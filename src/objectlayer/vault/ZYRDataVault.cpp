#include "objectlayer/vault/ZYRDataVault.h"

#include "messaging/common/DataVaultBridge.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {
std::u16string salt() {
    return platform::u16(dataVaultDefaultSalt());
}
}  // namespace

std::shared_ptr<ZYRDataVault> ZYRDataVault::createVault(std::u16string_view vaultId, std::u16string_view password) {
    return std::make_shared<ZYRDataVault>(DataVault::createVault(vaultId, password, salt()));
}

std::shared_ptr<ZYRDataVault> ZYRDataVault::getVault(std::u16string_view vaultId) {
    return std::make_shared<ZYRDataVault>(DataVault::getVault(vaultId));
}

void ZYRDataVault::deleteVault(std::u16string_view vaultId) {
    DataVault::deleteVault(vaultId);
}

void ZYRDataVault::unlock(std::u16string_view password) {
    vault_->unlock(password, salt());
}

void ZYRDataVault::changePassword(std::u16string_view newPassword) {
    vault_->changePassword(newPassword, salt());
}

}  // namespace objectlayer
