// ZYRDataVault: the object layer's face of the data vault for the application, which opens vaults with a password
// alone. The salt is the messaging vault's salt setting (dataVaultDefaultSalt()), so a vault that the application
// creates this way opens for the messaging front end with the same password and that salt, and the other way round.
// Every operation forwards to DataVault and raises its DataVaultException.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/vault/DataVault.h"

namespace objectlayer {

class ZYRDataVault {
  public:
    // A new vault protected by the password, unlocked.
    static std::shared_ptr<ZYRDataVault> createVault(std::u16string_view vaultId, std::u16string_view password);
    // The existing vault; DoesNotExist when there is none.
    static std::shared_ptr<ZYRDataVault> getVault(std::u16string_view vaultId);
    static void deleteVault(std::u16string_view vaultId);
    static bool vaultExists(std::u16string_view vaultId) { return DataVault::vaultExists(vaultId); }

    explicit ZYRDataVault(std::shared_ptr<DataVault> vault) : vault_(std::move(vault)) {}

    // InvalidPassword for a wrong password.
    void unlock(std::u16string_view password);
    void lock() { vault_->lock(); }
    bool isLocked() { return vault_->isLocked(); }
    void changePassword(std::u16string_view newPassword);

    std::optional<std::u16string> getString(std::u16string_view name) { return vault_->getString(name); }
    void setString(std::u16string_view name, std::u16string_view value) { vault_->setString(name, value); }
    std::optional<std::vector<uint8_t>> getValue(std::u16string_view name) { return vault_->getValue(name); }
    void setValue(std::u16string_view name, const std::vector<uint8_t>& value) { vault_->setValue(name, value); }
    bool deleteValue(std::u16string_view name) { return vault_->deleteValue(name); }

    DataVault& vault() { return *vault_; }

  private:
    std::shared_ptr<DataVault> vault_;
};

}  // namespace objectlayer
