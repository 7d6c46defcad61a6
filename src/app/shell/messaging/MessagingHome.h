// What the start-up prepares of the home before the messaging client runs: the messaging vault (its password and
// salt made per device at the first start and kept in the keychain, never a built-in constant) and the connection
// properties of the process's application object. The application's middleware link and the command-line device
// program both use these, so that a home prepared by one is a home the other can run on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

// The messaging vault's password and salt of this device: read from the keychain at `keychain`, or made (random)
// and stored there on first use. Also handed to the messaging layer, which opens the same vault. Raises when the
// keychain cannot store them or holds a damaged entry.
struct VaultSecrets {
    std::u16string password;
    std::u16string salt;
};
VaultSecrets messagingVaultSecrets(const std::filesystem::path& keychain);

// Opens the messaging vault, or creates it when opening fails or `create`; then unlocks it. Raises when the vault
// cannot be unlocked.
void openMessagingVault(bool create, const std::filesystem::path& keychain);

// The connection properties the application object registers and connects with: server, port, farm, the user
// (with a password for a registration without an activation code), the activation code, and the security
// configuration (the server's name for the user's domain; none: the user as given) while the device is not
// registered.
struct MessagingConnection {
    std::optional<std::u16string> server;
    int port = 0;
    std::optional<std::u16string> farm;
    std::optional<std::u16string> user;
    std::optional<std::u16string> password;
    std::optional<std::u16string> activationCode;
    std::optional<std::u16string> securityConfiguration;
};
void setMessagingConnection(const MessagingConnection& connection);

}  // namespace app
