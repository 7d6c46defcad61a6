// ZYRLoginCredentials: a user name and password pair, either of which may be absent. A plain value object:
// copies are independent. Kept in a data vault under a name of the caller's choosing (two values, "<name>.username"
// and "<name>.password"); nothing here logs or describes the password.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace objectlayer {

class DataVault;

class ZYRLoginCredentials {
  public:
    // A new, empty pair.
    static std::shared_ptr<ZYRLoginCredentials> getInstance();

    ZYRLoginCredentials() = default;
    ZYRLoginCredentials(std::optional<std::u16string> username, std::optional<std::u16string> password);
    ~ZYRLoginCredentials();
    ZYRLoginCredentials(const ZYRLoginCredentials&) = default;
    ZYRLoginCredentials& operator=(const ZYRLoginCredentials&) = default;

    std::shared_ptr<ZYRLoginCredentials> copy() const { return std::make_shared<ZYRLoginCredentials>(*this); }

    const std::optional<std::u16string>& username() const { return username_; }
    void setUsername(std::optional<std::u16string> username) { username_ = std::move(username); }
    const std::optional<std::u16string>& password() const { return password_; }
    void setPassword(std::optional<std::u16string> password);

    // Stores both texts in the (unlocked) vault; an absent text removes its value. Raises DataVaultException.
    void saveToVault(DataVault& vault, std::u16string_view name) const;
    // The pair kept under `name`, or nullptr when neither text is there. Raises DataVaultException.
    static std::shared_ptr<ZYRLoginCredentials> loadFromVault(DataVault& vault, std::u16string_view name);

  private:
    std::optional<std::u16string> username_;
    std::optional<std::u16string> password_;
};

}  // namespace objectlayer
