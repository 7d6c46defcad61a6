#include "messaging/client/ClientPlatform.h"

#include <mutex>
#include <string>

#include "messaging/common/DeviceIdKeychain.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/keychain/Keychain.h"

namespace {

constexpr ETINT32 kDevIdFound = 0;

// The configuration's copy: the identity the platform keeps for this installation (made by
// platform::deviceIdentifier). Looked up only; nothing is made here.
bool configuredDeviceId(platform::Keychain& keychain, std::string& out) {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::GenericPassword;
    query.attributes.service = platform::kDeviceIdentifierService;
    query.attributes.account = platform::kDeviceIdentifierAccount;
    platform::KeychainItem item;
    if (keychain.find(query, item) != platform::KeychainStatus::Success || item.data.empty())
        return false;
    out.assign(item.data.begin(), item.data.end());
    return true;
}

}  // namespace

bool GetPlatformDeviceId(ECString& out) {
    // Two threads asking on a fresh installation must not make two identifiers.
    static std::mutex firstUse;
    std::lock_guard<std::mutex> lock(firstUse);

    ECString id;
    if (GetDevIdFromFile(id) == kDevIdFound && !id.IsEmpty()) {
        out = id;
        return true;
    }
    platform::Keychain keychain = platform::Keychain::standard();
    std::string configured;
    if (configuredDeviceId(keychain, configured)) {
        const ECString fromConfiguration{std::string_view(configured)};
        ECString inKeychain;
        if (GetDevIdFromKeyChain(inKeychain) != kDevIdFound || !(inKeychain == fromConfiguration))
            (void)SetDevIdIntoKeyChain(fromConfiguration);
        // The file was missing: it gets its copy back whatever the keychain held.
        SetDevIdIntoFile(fromConfiguration);
        out = fromConfiguration;
        return true;
    }
    if (GetDevIdFromKeyChain(id) == kDevIdFound && !id.IsEmpty()) {
        SetDevIdIntoFile(id);
        out = id;
        return true;
    }
    // None anywhere: this installation's first use. The new identifier is kept in all three places, so that the
    // loss of any two of them still leaves it.
    std::string made;
    if (platform::deviceIdentifier(keychain, made) != platform::KeychainStatus::Success || made.empty())
        return false;
    const ECString fresh{std::string_view(made)};
    (void)SetDevIdIntoKeyChain(fresh);
    SetDevIdIntoFile(fresh);
    out = fresh;
    return true;
}

bool GetDeviceModelString(ECString& out) {
    const std::string text = platform::deviceModel() + " (" + platform::systemVersion() + ")";
    out = text.c_str();
    return true;
}
