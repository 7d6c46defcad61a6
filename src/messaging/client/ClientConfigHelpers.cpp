#include "messaging/client/ClientConfigHelpers.h"

#include <fnmatch.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientPlatform.h"
#include "messaging/client/Connection.h"

void InitQdClientLibraryOnce() {
    InitQdClientLibrary();
}

void ReleaseQdClientLibrary() {}

void DeleteFilesMatching(const char* szDirectory, const char* szPattern) {
    if (szDirectory == nullptr || szPattern == nullptr || szDirectory[0] == '\0')
        return;
    std::filesystem::path directory(szDirectory);
    std::string pattern = szPattern;
    if (const size_t slash = pattern.rfind('/'); slash != std::string::npos) {
        directory /= pattern.substr(0, slash);
        pattern = pattern.substr(slash + 1);
    }
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error)
        return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0)
            continue;
        // unlink removes a link itself, never what it points at; directories are refused and left.
        (void)::unlink(entry.path().c_str());
    }
}

ECString& AppendTestFolderName(ECString& text) {
    text += kTestFolderName;
    return text;
}

int GetConfiguredProtocolType() {
    constexpr int kHttp = 1;
    constexpr int kHttps = 2;
    return CClientConfig::GetInstance()->GetPropInt(PROP_USE_HTTPS, nullptr) != 0 ? kHttps : kHttp;
}

namespace {

int getKey(int propId, ECString& out) {
    CClientConfig* config = CClientConfig::GetInstance();
    if (!config->PropertyExists(propId, nullptr))
        return -1;
    out = config->GetPropString(propId, nullptr).c_str();
    return 0;
}

int setKey(int propId, const char* key) {
    if (key == nullptr)
        return -1;
    (void)CClientConfig::GetInstance()->WriteUserProperty(propId, key, nullptr);
    return 0;
}

int getTrace(int propId, I32 fallback, I32* out) {
    if (out != nullptr)
        *out = fallback;
    CClientConfig* config = CClientConfig::GetInstance();
    if (!config->PropertyExists(propId, nullptr))
        return -1;
    if (out != nullptr)
        *out = config->GetPropInt(propId, nullptr);
    return 0;
}

}  // namespace

int GetServerPublicKeyProperty(ECString& strKey, void*) {
    return getKey(PROP_SERVER_PUBLIC_KEY, strKey);
}
int SetServerPublicKeyProperty(const char* szKey, void*) {
    return setKey(PROP_SERVER_PUBLIC_KEY, szKey);
}
int GetServerAuthKeyProperty(ECString& strKey, void*) {
    return getKey(PROP_SERVER_AUTH_KEY, strKey);
}
int SetServerAuthKeyProperty(const char* szKey, void*) {
    return setKey(PROP_SERVER_AUTH_KEY, szKey);
}
int GetServerVerificationKeyProperty(ECString& strKey, void*) {
    return getKey(PROP_SERVER_VERIFICATION_KEY, strKey);
}
int SetServerVerificationKeyProperty(const char* szKey, void*) {
    return setKey(PROP_SERVER_VERIFICATION_KEY, szKey);
}

qd::CqdString& DeviceIdSuffix() {
    static qd::CqdString suffix("");
    return suffix;
}

void GetDeviceId(qd::CqdString& strDeviceId) {
    ECString id;
    if (EGetDeviceId(id) == 0)
        strDeviceId += id.GetString();
    const qd::CqdString& suffix = DeviceIdSuffix();
    if (!suffix.IsEmpty()) {
        strDeviceId += "__";
        strDeviceId += suffix;
    }
}

int EGetDeviceId(ECString& out) {
    return GetPlatformDeviceId(out) ? 0 : -1;
}

int GetQdcaTraceSize(I32* size) {
    return getTrace(PROP_QDCA_TRACE_SIZE, kQdcaTraceSizeFallbackKB, size);
}

int GetQdcaTraceLevel(I32* level) {
    return getTrace(PROP_QDCA_TRACE_LEVEL, kQdcaTraceLevelFallback, level);
}
