#include "messaging/device/SettingsExchange.h"

#include <strings.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <queue>
#include <string>
#include <utility>

#include "messaging/client/ClientConfig.h"
#include "messaging/common/Assert.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/DateTime.h"
#include "messaging/common/InstalledFunction.h"
#include "messaging/common/KeyVault.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/StreamWrapper.h"
#include "messaging/device/ClientApp.h"
#include "messaging/pim/store/SettingsTable.h"

namespace {

constexpr UI32 kDebugMask = 8;                // the client debug lines of the exchange
constexpr const TCHAR* kHidden = "<hidden>";  // a secret value in a log line
constexpr const TCHAR* kAllowDowngradeVariable = "KOLVAET_ALLOW_SERVER_SECURITY_DOWNGRADE";

// The timestamp of a device that never had settings from the server: 1 January 2001 00:00:00 (year from 1900,
// month from 0).
constexpr I16 kInitialYear = 101;

std::atomic<bool>& allowDowngrade() {
    static std::atomic<bool> allow = [] {
        const char* value = std::getenv(kAllowDowngradeVariable);
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return allow;
}

InstalledFunction<PushSetupReceiver>& pushSetup() {
    static InstalledFunction<PushSetupReceiver> slot;
    return slot;
}

// The value as a log line may show it: secret properties are hidden.
const TCHAR* loggable(int propId, const TCHAR* folder, const qd::CqdString& value) {
    std::string key = std::to_string(propId);
    if (folder != nullptr && folder[0] != '\0')
        key += std::string(":") + folder;
    return IsSecretSettingPath(key.c_str()) ? kHidden : value.c_str();
}

void addChangeSetFields(qd::CqdRecordset& changeSet) {
    (void)changeSet.AddField("PropId", qd::QDFieldType::Int32, 0);
    (void)changeSet.AddField("Subfolder", qd::QDFieldType::Text, 0);
    (void)changeSet.AddField("NewValue", qd::QDFieldType::Text, 0);
    (void)changeSet.CreateTempTable();
    (void)changeSet.Open();
}

qd::CqdRequestOptions requestOptions() {
    qd::CqdRequestOptions options;
    options.setCommand(QD_CMD_ASYNC_CALL);
    options.setClientTimeout(kSettingsExchangeTimeout);
    return options;
}

// The ISO 8601 text of a messaging date-time, taken as a local time.
bool isoText(const CqdDateTime& value, ECString& out) {
    if (value.IsZero())
        return false;
    ECDateTime date;
    if (date.Set(value.year() + 1900, value.month() + 1, value.day(), value.hour(), value.minute(), value.second()) !=
        0)
        return false;
    return date.GetISO(out, false) == 0;
}

// Puts the credentials' protection back to the defaults, as a security level of 0 asks.
void resetCredentialProtection() {
    if (dataVaultExists(dataVaultMessagingVaultName()))
        (void)dataVaultChangePassword(dataVaultMessagingVaultName(), dataVaultDefaultPassword(),
                                      dataVaultDefaultSalt());
    else
        (void)keyVaultResetPin(keyVaultDefaultId());
}

}  // namespace

bool SettingsExchangeAllowsSecurityDowngrade() {
    return allowDowngrade().load();
}

void SetSettingsExchangeAllowsSecurityDowngrade(bool allow) {
    allowDowngrade().store(allow);
}

void SetPushSetupReceiver(PushSetupReceiver receiver) {
    pushSetup().set(std::move(receiver));
}

CQdSettingsExchange::CQdSettingsExchange(qd::CqdConnection* connection, CClientApp* app)
    : CqdObject(connection), app_(app) {}

CQdSettingsExchange::~CQdSettingsExchange() = default;

CqdDateTime CQdSettingsExchange::GetClientTimestamp() {
    CqdDateTime result;
    (void)result.Set(kInitialYear, 0, 1, 0, 0, 0);
    const qd::CqdString stored = CClientConfig::GetInstance()->GetClientTimestamp();
    if (stored.IsEmpty())
        return result;
    ECDateTime date;
    ETINT32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (date.SetISO(ECString(stored.c_str())) != 0 || date.GetDate(&year, &month, &day) != 0)
        return result;
    (void)date.GetTime(&hour, &minute, &second);
    CqdDateTime parsed;
    if (parsed.Set(static_cast<I16>(year - 1900), static_cast<I8>(month - 1), static_cast<I8>(day),
                   static_cast<I8>(hour), static_cast<I8>(minute), static_cast<I8>(second)))
        return parsed;
    return result;
}

void CQdSettingsExchange::RequestServerSettings(bool /*newClientVersion*/) {
    ClientLogPrintf(kDebugMask, "Request Server Settings\n");
    qd::CqdRequestOptions options = requestOptions();
    const CqdDateTime timestamp = GetClientTimestamp();
    qd::CqdConnection* connection = GetConnection();
    const qd::CqdString deviceName(connection != nullptr ? connection->GetDeviceId() : "");
    GetDeviceSettings(deviceName, &timestamp, &options);
}

void CQdSettingsExchange::GetDeviceSettings(const qd::CqdString& deviceName, const CqdDateTime* timestamp,
                                            qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> lock(requestMutex_);
    ClientLogPrintf(kDebugMask, "GetDeviceSettings - ClientTimeStamp: %s\n",
                    timestamp != nullptr ? timestamp->ToString().c_str() : "");
    if (app_ != nullptr)
        app_->LogClientEvent(STATUS_EVENT_ITEM_QUEUED, APPLOG_APP_SETTINGS, 0);
    FreeLastErr();
    ClearParams();
    (void)AddParam("sDeviceName", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::String), false,
                   deviceName.c_str());
    (void)AddParam("dtDeviceTimestamp", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::DateTime), false, timestamp);
    ExecuteLimited(options, kSettingsExchangeServerObject, "GetDeviceSettings");
}

bool CQdSettingsExchange::SendClientSettings() {
    std::lock_guard<std::recursive_mutex> lock(requestMutex_);
    ClientLogPrintf(kDebugMask, "Send Client Settings\n");
    CClientConfig* config = CClientConfig::GetInstance();
    if (config->GetClientTimestamp().IsEmpty())
        return false;
    const CqdDateTime timestamp = GetClientTimestamp();
    qd::CqdRequestOptions options = requestOptions();
    qd::CqdRecordset changeSet;
    addChangeSetFields(changeSet);

    std::queue<MODIFIED_PROPERTY> modified;
    (void)config->LoadModifiedProperties(modified);
    bool appended = false;
    for (; !modified.empty(); modified.pop()) {
        const MODIFIED_PROPERTY& p = modified.front();
        ClientLogPrintf(kDebugMask, "Sending Prop Id: %d, Subfolder: %s, Value: %s\n", p.iPropId,
                        p.strFolderPath.c_str(), loggable(p.iPropId, p.strFolderPath.c_str(), p.strValue));
        (void)changeSet.AddNew();
        (void)changeSet.SetLong("PropId", p.iPropId);
        (void)changeSet.SetString("Subfolder", p.strFolderPath.c_str());
        (void)changeSet.SetString("NewValue", p.strValue.c_str());
        (void)changeSet.Update();
        appended = true;
    }
    if (appended) {
        qd::CqdConnection* connection = GetConnection();
        const qd::CqdString deviceName(connection != nullptr ? connection->GetDeviceId() : "");
        SetServerPropGroup(deviceName, &changeSet, &timestamp, &options);
        config->ClearModifiedProperties();
    }
    return appended;
}

void CQdSettingsExchange::SetServerPropGroup(const qd::CqdString& deviceName, qd::CqdRecordset* changeSet,
                                             const CqdDateTime* timestamp, qd::CqdRequestOptions* options) {
    std::lock_guard<std::recursive_mutex> lock(requestMutex_);
    ClientLogPrintf(kDebugMask, "Set Server Prop Group\n");
    FreeLastErr();
    ClearParams();
    (void)AddParam("sDeviceName", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::String), false,
                   deviceName.c_str());
    (void)AddParam("rsChangeSet", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::Recordset), false, changeSet);
    (void)AddParam("dtDeviceTimestamp", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::DateTime), false, timestamp);
    ExecuteLimited(options, kSettingsExchangeServerObject, "SetServerPropGroup");
    // The change set is the caller's and goes when it returns: the queued call holds its own copy.
    ClearParams();
}

CQdcaSettingsExchange::CQdcaSettingsExchange(const TCHAR* name, CQdSettingsExchange* requester, CClientApp* app)
    : CqdcaObject(name), requester_(requester), app_(app) {}

void CQdcaSettingsExchange::Run(const TCHAR* method, qd::CqdParamList& params) {
    if (method == nullptr)
        return;
    if (strcasecmp(method, "PropChange") == 0)
        OnPropChange(params);
    else if (strcasecmp(method, "SettingsComplete") == 0)
        OnSettingsComplete(params);
}

void CQdcaSettingsExchange::OnSettingsComplete(qd::CqdParamList& /*params*/) {
    CClientConfig::GetInstance()->NotifySettingsComplete();
}

void CQdcaSettingsExchange::OnPropChange(qd::CqdParamList& params) {
    if (app_ != nullptr)
        app_->LogClientEvent(STATUS_EVENT_ITEM_RECEIVED, APPLOG_APP_SETTINGS, 0);
    qd::CqdParam* modTimeParam = params.GetParam("ModTime", true);
    if (modTimeParam == nullptr)
        return;
    CqdDateTime modTime;
    ECString changeSetStamp;
    if (modTimeParam->GetDateTime(modTime) != 0 || !isoText(modTime, changeSetStamp)) {
        QD_SET_LAST_ERR(qd::kErrParamNotFound, "Param Name: ModTime", 0, nullptr);
        return;
    }

    CClientConfig* config = CClientConfig::GetInstance();
    const qd::CqdString storedStamp = config->GetClientTimestamp();
    QdLogf(CqdCALog::eLevel4, "The two timestamps are: %s  %s", changeSetStamp.GetString(), storedStamp.c_str());
    ECDateTime changeSetTime, clientTime;
    (void)changeSetTime.SetISO(changeSetStamp);
    if (!storedStamp.IsEmpty() && clientTime.SetISO(ECString(storedStamp.c_str())) == 0 && clientTime > changeSetTime)
        return;  // older than what the device holds

    qd::CqdParam* changeSetParam = params.GetParam("ChangeSet", true);
    if (changeSetParam == nullptr)
        return;
    qd::CqdRecordset changeSet;
    if (changeSetParam->GetRecordset(changeSet) != 0)
        return;

    bool valueChanged = false;
    bool apnsEnabled = false;
    for (I32 rc = changeSet.MoveFirst(); rc == 0 && !changeSet.IsEOF(); rc = changeSet.MoveNext()) {
        const int propId = changeSet.GetLong("PropId");
        qd::CqdString folder(""), value("");
        (void)changeSet.GetString("Subfolder", folder);
        (void)changeSet.GetString("NewValue", value);
        const TCHAR* folderPath = folder.IsEmpty() ? nullptr : folder.c_str();
        ClientLogPrintf(kDebugMask, "Receiving Prop Id: %d, Subfolder: %s, Value: %s\n", propId, folder.c_str(),
                        loggable(propId, folderPath, value));
        if (propId == PROP_URL_PREFIX && value.IsEmpty()) {
            ClientLogPrintf(kDebugMask, "  Skipping prop id %d with empty value\n", propId);
            continue;
        }
        const int displayMode = changeSet.GetLong("DisplayMode");

        if (propId == kPropSecurityManagerLevel && config->PropertyExists(propId, folderPath) && value.ToInt() == 0 &&
            config->GetPropInt(propId, folderPath) != 0) {
            if (!SettingsExchangeAllowsSecurityDowngrade()) {
                QdLogf(CqdCALog::eLevel1, "Settings exchange: refused to lower SecurityManagerLevel from %d to 0",
                       config->GetPropInt(propId, folderPath));
                continue;
            }
            resetCredentialProtection();
        }
        if (!valueChanged)
            valueChanged = config->HasPropertyChanged(propId, value.c_str(), folderPath);

        QdLogf(CqdCALog::eLevel1, "CQdcaSettingsExchange::Run, iPropId = %d, val=%s, folder=%s", propId,
               loggable(propId, folderPath, value), folder.c_str());
        const ETUINT32 stored = config->WriteServerToClientProperty(changeSetStamp.GetString(), propId, value.c_str(),
                                                                    displayMode, folderPath);
        if (stored == CFGERR_VELKO_SUCCESS && (propId == kPropInboxEnabled || propId == kPropSentEnabled ||
                                               propId == kPropInboxPastDays || propId == kPropSentPastDays))
            (void)config->WriteUserProperty(kPropLastFilterTime, "", nullptr);
        if (propId == kPropApnsEnabled)
            apnsEnabled = value.ToBool();
    }

    config->NotifySettingsExchangeComplete();
    if (apnsEnabled)
        if (auto receiver = pushSetup().get())
            (*receiver)();
    if (requester_ != nullptr)
        (void)requester_->SendClientSettings();
    if (valueChanged && app_ != nullptr) {
        app_->setMessagingCloseFlag(false);
        (void)app_->RequestEngineRestart();
    }
}
