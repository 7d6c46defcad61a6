#include "messaging/client/provisioning/UploadSecrets.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/Connection.h"
#include "messaging/common/Base64.h"
#include "messaging/common/ECArray.h"
#include "messaging/pim/store/SettingsTable.h"
#include "platform/keychain/Keychain.h"

namespace {

constexpr const char* kCredentialService = "KolvaEt.DeviceLogUpload";
constexpr const char* kCredentialAccount = "ClientLogs";
constexpr size_t kShortestSecret = 4;

platform::KeychainQuery credentialQuery() {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::GenericPassword;
    query.attributes.service = kCredentialService;
    query.attributes.account = kCredentialAccount;
    return query;
}

}  // namespace

std::string Base64Text(const std::string& text) {
    ECArray<unsigned char> in;
    ECArray<unsigned char> out;
    if (!text.empty())
        (void)in.InsertAt(0, reinterpret_cast<const unsigned char*>(text.data()), static_cast<ETINT32>(text.size()));
    if (Base64Encode(in, out) != 0 || out.GetLength() <= 0)
        return {};
    std::string encoded(reinterpret_cast<const char*>(out.GetRawBufferPtr()), static_cast<size_t>(out.GetLength()));
    // The common encoder breaks its lines; the standard form has none.
    encoded.erase(
        std::remove_if(encoded.begin(), encoded.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }),
        encoded.end());
    return encoded;
}

std::string DeviceLogUploadCredential() {
    platform::KeychainItem item;
    platform::Keychain keychain = platform::Keychain::standard();
    if (keychain.find(credentialQuery(), item) == platform::KeychainStatus::Success && !item.data.empty())
        return std::string(item.data.begin(), item.data.end());
    return kDefaultDeviceLogUploadCredential;
}

bool SetDeviceLogUploadCredential(const std::string& credential) {
    platform::Keychain keychain = platform::Keychain::standard();
    const platform::KeychainQuery query = credentialQuery();
    if (credential.empty()) {
        const platform::KeychainStatus status = keychain.remove(query);
        return status == platform::KeychainStatus::Success || status == platform::KeychainStatus::ItemNotFound;
    }
    platform::KeychainUpdate update;
    update.data = std::vector<uint8_t>(credential.begin(), credential.end());
    const platform::KeychainStatus updated = keychain.update(query, update);
    if (updated == platform::KeychainStatus::Success)
        return true;
    if (updated != platform::KeychainStatus::ItemNotFound)
        return false;
    platform::KeychainItem item;
    item.itemClass = query.itemClass;
    item.attributes = query.attributes;
    item.attributes.accessible = std::string(platform::keychain_accessible::kAlwaysThisDeviceOnly);
    item.data = *update.data;
    return keychain.add(item) == platform::KeychainStatus::Success;
}

std::vector<std::string> LogUploadSecrets(qd::CqdConnection* connection) {
    std::vector<std::string> secrets;
    const auto add = [&](std::string s) {
        if (s.size() >= kShortestSecret)
            secrets.push_back(std::move(s));
    };
    const std::string credential = DeviceLogUploadCredential();
    add(credential);
    add(Base64Text(credential));
    if (const size_t colon = credential.find(':'); colon != std::string::npos)
        add(credential.substr(colon + 1));
    CClientConfig* config = CClientConfig::GetInstance();
    add(config->GetPropString(PROP_ACTIVATION_CODE).value());
    add(config->GetPropString(PROP_SERVER_AUTH_KEY).value());
    for (int32_t id : SecretSettingIds()) {
        qd::CqdString value("");
        if (config->ReadPropertyValueAsString(id, value, nullptr) == CFGERR_VELKO_SUCCESS)
            add(value.value());
    }
    if (connection != nullptr)
        if (const TCHAR* password = connection->GetPassword())
            add(password);
    // Longer secrets first, so that one that contains another is masked whole.
    std::sort(secrets.begin(), secrets.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    secrets.erase(std::unique(secrets.begin(), secrets.end()), secrets.end());
    return secrets;
}

void RedactSecrets(std::string& content, const std::vector<std::string>& secrets, std::string_view replacement) {
    for (const std::string& secret : secrets) {
        if (secret.empty())
            continue;
        const std::string mask = replacement.empty() ? std::string(secret.size(), '*') : std::string(replacement);
        for (size_t at = content.find(secret); at != std::string::npos; at = content.find(secret, at + mask.size()))
            content.replace(at, secret.size(), mask);
    }
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

std::string LastPathComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
