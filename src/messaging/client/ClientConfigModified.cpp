// The settings-exchange side of the property store: modified records, the client timestamp, the completion
// announcements and the reset operations.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientPlatform.h"
#include "messaging/client/ConfigChange.h"
#include "messaging/client/StoreMemory.h"
#include "messaging/common/Assert.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SettingsTable.h"

namespace {

using messaging_detail::MallocFree;

}  // namespace

bool CClientConfig::LoadModifiedProperties(std::queue<MODIFIED_PROPERTY>& queue) {
    queue = {};
    ETINT32* rawIds = nullptr;
    ETINT32 count = 0;
    if (PopulateModifiedSettings(&rawIds, &count) != kStoreSuccess)
        return false;
    std::unique_ptr<ETINT32, MallocFree> ids(rawIds);
    for (ETINT32 i = 0; i < count; ++i) {
        char* rawKey = nullptr;
        char* rawValue = nullptr;
        if (ReadModSetting(ids.get()[i], &rawKey, &rawValue) != kStoreSuccess)
            continue;
        std::unique_ptr<char, MallocFree> key(rawKey);
        std::unique_ptr<char, MallocFree> value(rawValue);
        if (!key || !value)
            continue;
        const std::string path = key.get();
        const size_t colon = path.find(':');
        std::string idText = path;
        std::string folder;
        if (colon != std::string::npos && colon > 0) {
            idText = path.substr(0, colon);
            folder = path.substr(colon + 1);
        }
        const long id = std::strtol(idText.c_str(), nullptr, 10);
        if (id <= 0 || id > INT32_MAX)
            continue;
        MODIFIED_PROPERTY entry;
        entry.iPropId = static_cast<I32>(id);
        entry.strValue = value.get();
        entry.strFolderPath = folder.c_str();
        queue.push(entry);
    }
    return true;
}

void CClientConfig::ClearModifiedProperties() {
    (void)DeleteAllModSettings();
}

void CClientConfig::MarkConnectionPropertiesModified() {
    for (int id : {PROP_SERVER_NAME, PROP_SERVER_PORT, PROP_COMPANY_ID}) {
        qd::CqdString value("");
        if (ReadPropertyValueAsString(id, value, nullptr) == CFGERR_VELKO_SUCCESS)
            (void)WriteModifiedUserProperty(id, value.c_str(), nullptr);
    }
}

void CClientConfig::SetClientTimestamp(const TCHAR* szTimestamp) {
    QdLogf(CqdCALog::eLevel1, "SetClientTimestamp, timestamp = %s", szTimestamp != nullptr ? szTimestamp : "");
    (void)WriteProperty(PROP_CLIENT_TIMESTAMP, szTimestamp, nullptr, kKeepDisplayMode);
}

qd::CqdString CClientConfig::GetClientTimestamp() {
    qd::CqdString timestamp = GetPropString(PROP_CLIENT_TIMESTAMP, nullptr);
    QdLogf(CqdCALog::eLevel1, "GetClientTimestamp, timestamp = %s", timestamp.c_str());
    return timestamp;
}

ETUINT32 CClientConfig::WriteServerToClientProperty(const TCHAR* szTimestamp, int iPropId, const TCHAR* szValue,
                                                    int iDisplayMode, const TCHAR* szFolderPath) {
    const TCHAR* received = szTimestamp != nullptr ? szTimestamp : "";
    const qd::CqdString clientTimestamp = GetClientTimestamp();
    QdLogf(CqdCALog::eLevel1, "Top of WriteServerToClientProperty, time stamp = %s, cllient time stamp = %s", received,
           clientTimestamp.c_str());
    if (clientTimestamp.IsEmpty() || clientTimestamp.value() != received) {
        QdLogf(CqdCALog::eLevel1, "WriteServerToClientProperty, time stamp = %s, client time stamp = %s", received,
               clientTimestamp.c_str());
        QdLogf(CqdCALog::eLevel1, "*****  Calling SetClientTimestamp from WriteServerToClientProperty");
        SetClientTimestamp(received);
    }
    return writeProperty(iPropId, szValue, szFolderPath, iDisplayMode, true);
}

void CClientConfig::NotifySettingsExchangeComplete() {
    mclOnConfigurationChange(PROP_SETTINGS_EXCHANGE_COMPLETE, qd::CqdString("1"));
}

void CClientConfig::NotifySettingsComplete() {
    mclOnConfigurationChange(PROP_SETTINGS_COMPLETE, qd::CqdString("1"));
}

bool CClientConfig::IsConfigured() {
    for (int id : {PROP_SERVER_NAME, PROP_SERVER_PORT, PROP_USER_NAME, PROP_ACTIVATION_CODE}) {
        qd::CqdString value("");
        if (ReadPropertyValueAsString(id, value, nullptr) != CFGERR_VELKO_SUCCESS || value.IsEmpty())
            return false;
    }
    return true;
}

bool CClientConfig::DeleteConfig() {
    QdLogf(CqdCALog::eLevel1, "********** DeleteConfig");
    SetClientTimestamp("");
    (void)DeleteAllSettings();
    (void)DeleteAllModSettings();
    return true;
}

bool CClientConfig::ClearNonPersistentConfig() {
    QdLogf(CqdCALog::eLevel1, "CClientConfig::ClearNonPersistentConfig");
    // What survives, read as value or default.
    const int kUserWritten[] = {PROP_SERVER_NAME, PROP_SERVER_PORT, PROP_COMPANY_ID, PROP_USER_NAME,
                                PROP_ACTIVATION_CODE};
    const int kRawWritten[] = {PROP_SERVER_VERIFICATION_KEY, PROP_AUTO_REGISTRATION_HINT};
    const int kUserWrittenLater[] = {PROP_RESTORE_STATE, PROP_URL_PREFIX};
    struct Saved {
        int id = 0;
        qd::CqdString value{""};
        bool present = true;
    };
    std::vector<Saved> first, raw, later, capable;
    for (int id : kUserWritten)
        first.push_back({id, GetPropString(id, nullptr), true});
    for (int id : kRawWritten)
        raw.push_back({id, GetPropString(id, nullptr), true});
    for (int id : kUserWrittenLater)
        later.push_back({id, GetPropString(id, nullptr), true});
    const int syncedStores = GetPropInt(PROP_SYNCED_STORES, nullptr);
    const int syncedOnce = GetPropInt(PROP_SYNCED_ONCE, nullptr);
    const qd::CqdString useHttps = GetPropString(PROP_USE_HTTPS, nullptr);
    for (int id = PROP_APP_SUPPORT_HWA; id <= PROP_APP_VERSION; ++id) {
        Saved s{id, qd::CqdString(""), PropertyExists(id, nullptr)};
        if (s.present)
            s.value = GetPropString(id, nullptr);
        capable.push_back(s);
    }

    (void)DeleteConfig();

    bool bSuccess = true;
    auto count = [&](ETUINT32 rc) {
        if (rc != CFGERR_VELKO_SUCCESS)
            bSuccess = false;
    };
    for (const Saved& s : first)
        count(WriteUserProperty(s.id, s.value.c_str(), nullptr));
    for (const Saved& s : raw)
        count(WriteProperty(s.id, s.value.c_str(), nullptr, kKeepDisplayMode));
    for (const Saved& s : later)
        count(WriteUserProperty(s.id, s.value.c_str(), nullptr));
    for (const Saved& s : capable)
        if (s.present)
            count(WriteUserProperty(s.id, s.value.c_str(), nullptr));
    count(SetPropInt(PROP_SYNCED_STORES, syncedStores, nullptr));
    count(WriteUserProperty(PROP_USE_HTTPS, useHttps.c_str(), nullptr));
    ECString model;
    (void)GetDeviceModelString(model);
    count(WriteUserProperty(PROP_DEVICE_MODEL, model.GetString(), nullptr));
    count(SetPropInt(PROP_SYNCED_ONCE, syncedOnce, nullptr));
    (void)WriteUserProperty(PROP_CLIENT_WL_VERSION, kClientWLVersion, nullptr);
    QDAssertFunc(bSuccess);
    return bSuccess;
}
