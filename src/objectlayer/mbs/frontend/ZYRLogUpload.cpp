/*
 * Unlocks the vault behind the message store, creating it when absent, and supplies the server's
 * version text. The unlocking turns exceptions into result codes, while the version query raises
 * them. The version comes from a process-wide cache that is filled over a short-lived connection
 * when it is empty.
 */
#include "objectlayer/mbs/frontend/ZYRLogUpload.h"

#include <memory>

#include "messaging/client/Connection.h"
#include "messaging/client/ServerVersionInfo.h"
#include "messaging/common/DataVaultBridge.h"
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "objectlayer/vault/DataVault.h"
#include "objectlayer/vault/DataVaultException.h"
#include "platform/text/Utf.h"

namespace objectlayer {

int32_t ZYRLogUpload::unlockMessagingDataVault() {
    const std::u16string name = platform::u16(dataVaultMessagingVaultName());
    const std::u16string password = platform::u16(dataVaultDefaultPassword());
    const std::u16string salt = platform::u16(dataVaultDefaultSalt());
    try {
        // A vault without its message store protects nothing: start both afresh.
        if (!ZYREngine::isMessagingDBExist())
            DataVault::deleteVault(name);
    } catch (const std::exception&) {
    }
    std::shared_ptr<DataVault> vault;
    try {
        vault = DataVault::getVault(name);
    } catch (const DataVaultException& e) {
        // Only absence leads to a new vault. It then passes the same lock check as an existing
        // one, so both paths end with an unlocked vault or an error code.
        if (e.code() == DataVaultErrorCode::DoesNotExist) {
            try {
                vault = DataVault::createVault(name, password, salt);
            } catch (const std::exception&) {
                return kVaultFailure;
            }
        }
    } catch (const std::exception&) {
    }
    if (!vault)
        return kUnlocked;
    try {
        if (vault->isLocked())
            vault->unlock(password, salt);
    } catch (const DataVaultException& e) {
        // These numbers pass unchanged through provisionApplicationIfRequired(), where 2 reads as
        // kVaultRefused and 3 as kNotProvisioned, so the two enums must keep the same values.
        return e.code() == DataVaultErrorCode::InvalidPassword ? kWrongPassword : kVaultFailure;
    } catch (const std::exception&) {
        return kVaultFailure;
    }
    return kUnlocked;
}

std::u16string ZYRLogUpload::getServerVersion() {
    qd::ServerVersionInfo& info = qd::ServerVersionInfo::GetInstance();
    std::string version;
    info.GetServerVersion(version);
    // An empty text means that nothing is cached; otherwise the answer needs no connection.
    if (version.empty()) {
        std::unique_ptr<qd::CqdConnection> connection;
        // A non-zero code and a null connection both count as failure, since the connection is
        // dereferenced below.
        if (mclCreateConnectionFromConfig(connection) != 0 || !connection)
            throw MessagingClientException(kMclErrSettingsIncomplete,
                                           u"MessagingClientLib: Unable to get connection parameters");
        info.RefreshVersionInfo(*connection);
        connection.reset();
        // RefreshVersionInfo reports through the cache, so the text is read again; still empty, it
        // means that the server gave no version.
        info.GetServerVersion(version);
        if (version.empty())
            throw MessagingClientException(kMclErrNoServerVersion,
                                           u"MessagingClientLib: Unable to get version information from server");
    }
    return platform::u16(version);
}

}  // namespace objectlayer
