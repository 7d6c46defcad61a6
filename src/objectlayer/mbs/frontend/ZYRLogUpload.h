// Small services of the messaging client front end beside its lifecycle: the unlocking of the messaging data vault
// (which the message store takes its database key from), the client's and the server's version texts.
//
// The messaging vault is created and opened with the password and salt settings of the messaging library
// (dataVaultDefaultPassword() and dataVaultDefaultSalt(): defaults "BaxMorlinte" and "VonPrik", so vaults made
// with the defaults keep opening; an installation sets others before the first start).
//
// Threads: any thread; the server version cache is guarded by its own lock.
#pragma once

#include <cstdint>
#include <string>

namespace objectlayer {

class ZYRLogUpload {
  public:
    // Results of unlockMessagingDataVault().
    enum UnlockResult : int32_t { kUnlocked = 0, kWrongPassword = 2, kVaultFailure = 3 };
    static constexpr const char16_t* kClientVersion = u"2.3.5.7810";

    ZYRLogUpload() = delete;

    // Without a message store any old vault is deleted first; a missing vault is created; a locked one is
    // unlocked. 0 unlocked (also when it already was, or when it could not be opened for another reason than its
    // absence), 2 the vault refused the password, 3 any other failure of creating or unlocking. Never raises.
    static int32_t unlockMessagingDataVault();

    static std::u16string getClientVersion() { return kClientVersion; }
    // The cached server version, fetched from the server on a connection of its own when none is cached. Raises
    // MessagingClientException 14802 when no connection can be made from the stored settings, 14815 when the
    // server did not tell its version.
    static std::u16string getServerVersion();
};

inline constexpr int32_t kMclErrNoServerVersion = 14815;

}  // namespace objectlayer
