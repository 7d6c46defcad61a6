#include "messaging/client/ServerVersionInfo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "messaging/client/ClientConfig.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"

namespace qd {
namespace {

constexpr int kPropServerVersion = 10301;
constexpr int kPropRefreshTime = 10302;
constexpr UI16 kRefreshTimeout = 60;  // seconds
constexpr I32 kErrNotAuthenticated = 563;
constexpr I32 kErrSessionFailed = 569;
constexpr UI32 kReadPiece = 1024;
constexpr int kVersionParts = 4;
constexpr const char* kJqdVersion = "2.2.0.0";  // servers from this version offer the channel
constexpr const char* kIsoFormat = "%Y-%m-%dT%H:%M:%S";

void versionLog(const std::string& line) {
    (void)QdLog(line.c_str(), CqdCALog::eLevel4);
}

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// The leading decimal integer of `text` (0 when none), held to the range of int: an out-of-range number must not
// overflow.
int leadingInt(const std::string& text) {
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

std::vector<int> splitVersion(const char* text) {
    std::vector<int> parts;
    std::string part;
    for (const char* p = text; *p != '\0' && static_cast<int>(parts.size()) < kVersionParts; ++p) {
        if (*p != '.')
            part += *p;
        if (*p == '.' || p[1] == '\0') {
            parts.push_back(leadingInt(part));
            part.clear();
        }
    }
    parts.resize(kVersionParts, 0);
    return parts;
}

class NoBytes final : public TMReadFunction {
  public:
    I32 Read(UI8*, I32) override { return 0; }
};

}  // namespace

ServerVersionInfo& ServerVersionInfo::GetInstance() {
    static ServerVersionInfo instance;
    return instance;
}

void ServerVersionInfo::Reset() {
    ServerVersionInfo& info = GetInstance();
    std::lock_guard<std::recursive_mutex> guard(info.lock_);
    info.ClearVersionInfo();
    info.resetFields();
}

void ServerVersionInfo::resetFields() {
    version_.clear();
    protocolVersion_ = kInitialProtocolVersion;
    lastRefresh_ = 0;
    refreshPeriod_ = kDefaultRefreshPeriod;
    jqdCapable_.store(false);
}

int ServerVersionInfo::GetRefreshPeriod() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return refreshPeriod_;
}
std::time_t ServerVersionInfo::GetLastRefreshTime() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return lastRefresh_;
}
int ServerVersionInfo::GetQdProtocolVersion() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return protocolVersion_;
}

void ServerVersionInfo::GetServerVersion(std::string& out) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (version_.empty())
        LoadVersionInfo();
    out = version_;
}

void ServerVersionInfo::ParseVersionInfo(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    bool sawJqd = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        const size_t eq = line.find('=');
        if (line.empty() || eq == std::string::npos || line.find('=', eq + 1) != std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "ServerVersionString") {
            version_ = value;
        } else if (key == "QDProtocolVersion") {
            protocolVersion_ = leadingInt(value);
        } else if (key == "jqd") {
            jqdCapable_.store(value != "false");
            sawJqd = true;
        }
    }
    if (!sawJqd)
        jqdCapable_.store(IsVersionAtLeast(version_.c_str(), kJqdVersion));
}

bool ServerVersionInfo::IsVersionAtLeast(const TCHAR* version, const TCHAR* minimum) {
    if (version == nullptr || minimum == nullptr)
        return false;
    const std::vector<int> a = splitVersion(version);
    const std::vector<int> b = splitVersion(minimum);
    for (int i = 0; i < kVersionParts; ++i) {
        if (a[i] > b[i])
            return true;
        if (a[i] < b[i])
            return false;
    }
    return true;
}

bool ServerVersionInfo::IsServerCapableOf(const TCHAR* name) {
    if (name == nullptr || strcasecmp(name, "jqd") != 0)
        return false;
    if (jqdCapable_.load())
        return true;
    std::string version;
    GetServerVersion(version);
    if (version.empty()) {
        versionLog("IsServerCapableOf() failed. No version.");
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return jqdCapable_.load();
}

void ServerVersionInfo::LoadVersionInfo() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CClientConfig& config = *CClientConfig::GetInstance();
    CqdString text("");
    CqdString when("");
    const bool hasText = config.ReadPropertyValueAsString(kPropServerVersion, text) == CFGERR_VELKO_SUCCESS;
    const bool hasWhen = config.ReadPropertyValueAsString(kPropRefreshTime, when) == CFGERR_VELKO_SUCCESS;
    if (hasText && !text.value().empty())
        ParseVersionInfo(text.value());
    if (hasWhen && !when.value().empty()) {
        std::tm parts{};
        if (strptime(when.value().c_str(), kIsoFormat, &parts) != nullptr) {
            parts.tm_isdst = -1;
            lastRefresh_ = std::mktime(&parts);
        }
    }
}

void ServerVersionInfo::PersistVersionInfo(const std::string& text, std::time_t when) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CClientConfig& config = *CClientConfig::GetInstance();
    if (config.WriteUserProperty(kPropServerVersion, text.c_str()) != CFGERR_VELKO_SUCCESS)
        versionLog("Failed to save version.");
    std::tm local{};
    char iso[32] = {};
    if (localtime_r(&when, &local) != nullptr && std::strftime(iso, sizeof(iso), kIsoFormat, &local) != 0) {
        if (config.WriteUserProperty(kPropRefreshTime, iso) != CFGERR_VELKO_SUCCESS)
            versionLog("Failed to save version refresh time.");
    }
    versionLog("ServerVersionInfo::PersistVersionInfo : " + text);
}

void ServerVersionInfo::ClearVersionInfo() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CClientConfig& config = *CClientConfig::GetInstance();
    if (config.WriteUserProperty(kPropServerVersion, "") != CFGERR_VELKO_SUCCESS)
        versionLog("Failed to save version.");
    if (config.WriteUserProperty(kPropRefreshTime, "") != CFGERR_VELKO_SUCCESS)
        versionLog("Failed to save version refresh time.");
}

void ServerVersionInfo::RefreshVersionInfo(CqdConnection& source) {
    const std::string server = source.GetServerName();
    const std::string user = source.GetUserName();
    if (server.empty() || user.empty()) {
        versionLog("RefreshVersionInfo incomplete settings.");
        return;
    }
    GetLastErr()->Clear();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CqdConnection conn;
    conn.Init(server.c_str(), source.GetPort(), source.GetCompanyId(), source.GetActivationCode(), user.c_str(),
              source.GetPassword(), false, true, false);
    conn.SetClientTimeout(kRefreshTimeout);
    (void)conn.Connect();
    if (GetLastErr()->ErrorCode() != 0) {
        versionLog("Failed to connect for server version.");
        return;
    }
    CqdRequestOptions options;
    options.setNoAuthRequest(true);
    char query[128];
    std::snprintf(query, sizeof(query), kQueryFormat, static_cast<int>(conn.GetPort()));
    (void)conn.SendRequest("tm", "qd://", query, std::make_unique<NoBytes>(), &options);
    if (GetLastErr()->ErrorCode() != 0) {
        versionLog("Failed to retrieve server version.");
        GetLastErr()->Clear();
        return;
    }
    if (const I32 rc = conn.WaitForResponse(); rc != 0) {
        if (rc == kErrNotAuthenticated || rc == kErrSessionFailed) {
            version_ = "Unknown";
            lastRefresh_ = std::time(nullptr);
            PersistVersionInfo("ServerVersionString=Unknown", lastRefresh_);
        }
        GetLastErr()->Clear();
        return;
    }
    std::string text;
    for (;;) {
        char piece[kReadPiece];
        UI32 got = 0;
        if (conn.ReadResponse(piece, sizeof(piece), &got) != 0 || got == 0)
            break;
        text.append(piece, got);
    }
    GetLastErr()->Clear();
    ParseVersionInfo(text);
    lastRefresh_ = std::time(nullptr);
    PersistVersionInfo(text, lastRefresh_);
}

}  // namespace qd
