// MCLCredentials: the messaging client's credential store: the certificates (trust anchors) and client identities
// kept in the keychain, loaded by refresh().
//
// Keychain items: certificates are items of class Certificate holding DER bytes; identities are items of class
// Identity holding the PKCS#12 data and its password (u32 little-endian password length, the UTF-8 password, the
// PKCS#12 bytes); both carry a label. Items that do not read are skipped by refresh() and counted in skipped().
// Threads: any thread may call; the lists are guarded by the object's lock and handed out as copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/Mutex.h"
#include "platform/keychain/Keychain.h"
#include "platform/net/Certificate.h"

namespace objectlayer {

class MCLCredentials {
  public:
    // The process-wide store on the application's keychain, made (and refreshed) on first use.
    static std::shared_ptr<MCLCredentials> sharedCredentials();

    // Adds a certificate (DER) or an identity (PKCS#12 and its password, checked by importing) to the keychain.
    // InvalidArgument for bytes that do not import; otherwise the keychain's status.
    [[nodiscard]] static platform::KeychainStatus addCertificate(platform::Keychain& keychain,
                                                                 std::span<const uint8_t> der, std::string label);
    [[nodiscard]] static platform::KeychainStatus addIdentity(platform::Keychain& keychain,
                                                              std::span<const uint8_t> pkcs12,
                                                              std::string_view password, std::string label);

    // A store on the keychain at `keychainPath` (the application's when absent); empty until refresh().
    explicit MCLCredentials(std::optional<std::filesystem::path> keychainPath = std::nullopt);

    // Reloads both lists from the keychain. On a keychain error the lists stay as they were and the status is
    // returned; no items is Success with empty lists.
    platform::KeychainStatus refresh();

    std::vector<std::shared_ptr<platform::Certificate>> certificates();
    std::vector<std::shared_ptr<platform::ClientIdentity>> identities();
    // Items the last refresh() could not read.
    int32_t skipped();

  private:
    platform::Keychain keychain() const;

    const std::optional<std::filesystem::path> keychainPath_;
    platform::Mutex mutex_;
    std::vector<std::shared_ptr<platform::Certificate>> certificates_ KOLVAET_GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<platform::ClientIdentity>> identities_ KOLVAET_GUARDED_BY(mutex_);
    int32_t skipped_ KOLVAET_GUARDED_BY(mutex_) = 0;
};

}  // namespace objectlayer
