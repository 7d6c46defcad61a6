#include "messaging/client/provisioning/CQdcaAMPAgent.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/provisioning/AppFileReception.h"
#include "messaging/client/provisioning/CQdAMP.h"
#include "messaging/client/provisioning/ModuleJson.h"
#include "messaging/client/provisioning/ModuleRows.h"
#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/common/DateTime.h"
#include "messaging/common/ECField.h"
#include "messaging/common/LastError.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/records/Record.h"
#include "messaging/pim/store/EmailItems.h"
#include "messaging/pim/store/apps/ApplicationStore.h"

namespace {

// Inbox fields of an injected message, by the mail datastore's field ids.
constexpr ETUINT32 kFieldFrom = 0x43000001;
constexpr ETUINT32 kFieldTo = 0x43000002;
constexpr ETUINT32 kFieldSubject = 0x4300000A;
constexpr ETUINT32 kFieldReceived = 0x53000005;
constexpr ETUINT32 kFieldReceivedDate = 0x53000006;
constexpr ETUINT32 kFieldFlags = 0x13000008;
constexpr ETUINT32 kFieldModuleId = 0x19000001;
constexpr ETUINT32 kFieldModuleVersion = 0x19000003;
constexpr ETUINT32 kFieldIconIndex = 0x19000005;
constexpr ETUINT32 kFieldModuleName = 0x49000002;
constexpr ETUINT32 kFieldOriginalData = 0x49000004;
// Unread, priority field 3.
constexpr ETINT32 kInjectedFlags = 0x03000000;
// The module name of a credential-refresh message.
constexpr const char* kCredentialsRefreshName = "IsCredentialsRefresh";
// The server's "no icon" index, stored as the first icon.
constexpr I32 kNoIcon = -1;
constexpr I32 kFirstIcon = 1;
// Application-log entries of the default module.
constexpr const char* kUnsetDefault = "Unset Default Hybrid App";
constexpr const char* kSetDefault = "Set Default Hybrid App";
constexpr I32 kUnsetDefaultCode = 15;
constexpr I32 kSetDefaultCode = 14;
constexpr I32 kDefaultLogType = 1;

using FreeText = std::unique_ptr<char, decltype(&std::free)>;

// Parameters read by name; the first missing one leaves error 1304 and makes the command stop.
struct Params {
    qd::CqdParamList& list;
    bool ok = true;

    qd::CqdParam* get(const char* name) {
        if (!ok)
            return nullptr;
        qd::CqdParam* p = list.GetParam(name, true);
        ok = p != nullptr && GetLastErr()->ErrorCode() == 0;
        return ok ? p : nullptr;
    }
    I32 integer(const char* name) {
        qd::CqdParam* p = get(name);
        if (p == nullptr)
            return 0;
        const I32 value = p->GetLong();
        ok = GetLastErr()->ErrorCode() == 0;
        return value;
    }
    std::string text(const char* name) {
        qd::CqdParam* p = get(name);
        qd::CqdString value("");
        if (p != nullptr && p->GetString(value) != 0)
            ok = false;
        return value.value();
    }
    bool boolean(const char* name) {
        qd::CqdParam* p = get(name);
        if (p == nullptr)
            return false;
        const bool value = p->GetBool();
        ok = GetLastErr()->ErrorCode() == 0;
        return value;
    }
};

I32 iconIndex(I32 value) {
    return value == kNoIcon ? kFirstIcon : value;
}

}  // namespace

CQdcaAMPAgent::CQdcaAMPAgent(CQdAMP& amp, ProvisioningHost& host)
    : qd::CqdcaObject(kAmpAgentName), amp_(amp), host_(host) {}

void CQdcaAMPAgent::Run(const TCHAR* method, qd::CqdParamList& params) {
    const std::string name = method != nullptr ? method : "";
    using Command = void (CQdcaAMPAgent::*)(qd::CqdParamList&);
    static constexpr struct {
        const char* name;
        Command command;
    } kCommands[] = {
        {"AMPClientModuleAssigned", &CQdcaAMPAgent::moduleAssigned},
        {"AMPIconIndexChanged", &CQdcaAMPAgent::iconIndexChanged},
        {"AMPDisplayNameChanged", &CQdcaAMPAgent::displayNameChanged},
        {"AMPCredentialRequest", &CQdcaAMPAgent::credentialRequest},
        {"AMPGetFiles", &CQdcaAMPAgent::getFiles},
        {"AMPGetFilesFinished", &CQdcaAMPAgent::getFilesFinished},
        {"InsertAsyncRequestErrorNotification", &CQdcaAMPAgent::asyncRequestErrorNotification},
        {"AMPTokenRequest", &CQdcaAMPAgent::tokenRequest},
        {"DefaultWorkflowChanged", &CQdcaAMPAgent::defaultWorkflowChanged},
        {"AMPMetadataChanged", &CQdcaAMPAgent::metadataChanged},
    };
    if (strcasecmp(name.c_str(), "AMPDeleteComponents") == 0) {
        deleteComponents(params);
        return;
    }
    for (const auto& c : kCommands)
        if (name == c.name) {
            (this->*c.command)(params);
            return;
        }
    host_.logClientError(kAmpErrUnknownCommand, name.c_str());
}

void CQdcaAMPAgent::deleteComponents(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    if (!p.ok)
        return;
    const ModuleRef previousDefault = DefaultModule();
    if (previousDefault.id != 0 && previousDefault.is(moduleId, moduleVersion))
        host_.appLogMessage(kUnsetDefault, kUnsetDefaultCode, kDefaultLogType);
    const PackagedModule packaged = ReadPackagedModule();

    CQdAMP::RemoveModule(moduleId, moduleVersion);

    I32* ids = nullptr;
    I32* versions = nullptr;
    int count = 0;
    (void)GetInvokableInstalledModules(&ids, &versions, &count);
    FreeText freeIds(reinterpret_cast<char*>(ids), &std::free);
    FreeText freeVersions(reinterpret_cast<char*>(versions), &std::free);
    if (packaged.exists && packaged.module.is(moduleId, moduleVersion)) {
        (void)host_.clientInitHook(packaged.path.c_str());
        if (count != 0 && previousDefault.id != 0 && !previousDefault.is(moduleId, moduleVersion))
            (void)SetDefaultWorkflow(previousDefault.id, previousDefault.version);
        ++count;
    }
    if (packaged.exists) {
        const PackagedModule now = ReadPackagedModule();
        if (now.exists && count == 1 && ids != nullptr && now.module.is(ids[0], versions[0]))
            (void)SetDefaultWorkflow(now.module.id, now.module.version);
    }
    host_.changeEvent(kChangeModule, kModuleRemoved, moduleId, moduleVersion, -1);
    host_.pimChange(kAmpMailDatastore, 0, kPimChangeMany);
}

void CQdcaAMPAgent::moduleAssigned(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    const I32 icon = iconIndex(p.integer("IconIdx"));
    const std::string moduleName = p.text("ModuleName");
    if (!p.ok)
        return;
    const PackagedModule packaged = ReadPackagedModule();
    bool adopted = false;
    if (packaged.exists && packaged.module.is(kPrepackagedModuleId, moduleVersion)) {
        WidgetItem* row = nullptr;
        if (ReadWidgetRecordFromDB(kPrepackagedModuleId, moduleVersion, &row) == 0) {
            adopted = row->ModuleName != nullptr && moduleName == row->ModuleName;
            const I32 metadataVersion = MetadataVersion(row->clientvariables != nullptr ? row->clientvariables : "");
            FreeWidgetItemRecord(row, 1);
            if (adopted) {
                (void)MigrateModuleId(kPrepackagedModuleId, moduleId);
                qd::CqdRequestOptions options;
                options.setClientTimeout(kAmpQueuedTimeout);
                options.setCommand(QD_CMD_ASYNC_CALL);
                options.setAsyncObjectName(kAmpAsyncMetadata);
                amp_.ClientRequestMetadata(moduleId, moduleVersion, metadataVersion, &options);
            }
        }
    }
    if (!adopted) {
        if (ComponentExists(moduleId, moduleVersion, icon, moduleName.c_str(), true)) {
            WidgetItem* row = nullptr;
            if (ReadWidgetRecordFromDB(moduleId, moduleVersion, &row) == 0) {
                if (row->SupportCredentialsCache && row->CredentialsKey != nullptr) {
                    bool exists = false;
                    I32 credentialId = 0;
                    I32 rc = GetWidgetCredentialInfoForKey(row->CredentialsKey, &exists, &credentialId);
                    if (rc == 0 && !exists) {
                        WidgetCredentialItem* credential = NewWidgetCredentialItem();
                        if (credential != nullptr && SetWidgetText(credential->CredentialsKey, row->CredentialsKey)) {
                            credential->Expired = true;
                            rc = InsertWidgetCredentialsToDB(credential, &credentialId);
                        } else {
                            rc = -1;
                        }
                        if (credential != nullptr)
                            FreeWidgetCredentialItem(credential);
                    }
                    if (rc == 0) {
                        row->WidgetCredentialId = credentialId;
                        (void)UpdateWidgetRecordToDB(moduleId, moduleVersion, row);
                    }
                }
                FreeWidgetItemRecord(row, 1);
            }
            DeleteComponentData(moduleId, moduleVersion);
            (void)ComponentExists(moduleId, moduleVersion, icon, moduleName.c_str(), true);
        }
        const std::string deviceId = host_.deviceId();
        amp_.SubmitGetClientComponents(deviceId.c_str(), moduleId, moduleVersion);
    }
    (void)SetIsAmpMessage(moduleId, moduleVersion, 1);
    host_.pimChange(kAmpMailDatastore, 0, kPimChangeMany);
    if (adopted)
        host_.changeEvent(kChangeModule, kModuleChanged, moduleId, moduleVersion, -1);
}

void CQdcaAMPAgent::DeleteComponentData(I32 moduleId, I32 moduleVersion) {
    if (const I32 credentialId = GetWidgetCredentialId(moduleId, moduleVersion); credentialId > 0) {
        (void)ClearWidgetCredentialId(moduleId, moduleVersion);
        (void)DeleteWidgetCredentialsFromDB(credentialId);
    }
    if (FreeText key(GetWidgetSharedStorageKey(moduleId, moduleVersion), &std::free); key && *key != '\0') {
        (void)ClearWidgetSharedStorageKey(moduleId, moduleVersion);
        (void)DeleteWidgetSharedStorageFromDB(key.get());
    }
    DeleteModuleMessages(moduleId, moduleVersion);
    (void)DeleteAllFilesForWidget(moduleId, moduleVersion);
    (void)DeleteWidgetRecordFromDB(moduleId, moduleVersion);
}

void CQdcaAMPAgent::DeleteModuleMessages(I32 moduleId, I32 moduleVersion) {
    ECList<ETINT32> deleted;
    if (DeleteWorkflowMessages(moduleId, moduleVersion, &deleted) != 0)
        return;
    for (ETINT32* row = deleted.GetFirst(); row != nullptr; row = deleted.GetNext())
        if (!host_.notifyServerOfRecord(kAmpMailDatastore, *row, kRecordDeleted))
            break;
}

void CQdcaAMPAgent::iconIndexChanged(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    const I32 icon = iconIndex(p.integer("IconIdx"));
    if (!p.ok)
        return;
    (void)SetAmpComponentIconIndex(moduleId, moduleVersion, icon);
    host_.changeEvent(kChangeModule, kModuleChanged, moduleId, moduleVersion, -1);
}

void CQdcaAMPAgent::displayNameChanged(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    const std::string name = p.text("ModuleName");
    if (!p.ok)
        return;
    (void)SetAmpComponentDisplayName(moduleId, moduleVersion, name.c_str());
    host_.changeEvent(kChangeModule, kModuleChanged, moduleId, moduleVersion, -1);
}

I32 CQdcaAMPAgent::injectMessage(const char* subject, const char* from, I32 moduleId, I32 moduleVersion,
                                 const char* moduleName, const char* originalData, I32* rowId) {
    const qd::CqdString user = CClientConfig::GetInstance()->GetPropString(PROP_USER_NAME);
    const ECDateTime now = ECDateTime::GetCurrentTime();
    EDSRecord record;
    (void)record.SetFieldValue(kFieldTo, ECField(user.c_str()));
    (void)record.SetFieldValue(kFieldSubject, ECField(subject));
    (void)record.SetFieldValue(kFieldFrom, ECField(from));
    (void)record.SetFieldValue(kFieldReceived, ECField(now));
    (void)record.SetFieldValue(kFieldReceivedDate, ECField(now));
    (void)record.SetFieldValue(kFieldFlags, ECField(kInjectedFlags));
    (void)record.SetFieldValue(kFieldModuleId, ECField(moduleId));
    (void)record.SetFieldValue(kFieldModuleVersion, ECField(moduleVersion));
    (void)record.SetFieldValue(kFieldIconIndex, ECField(GetAmpComponentIconIndex(moduleId, moduleVersion)));
    (void)record.SetFieldValue(kFieldModuleName, ECField(moduleName));
    (void)record.SetFieldValue(kFieldOriginalData, ECField(originalData));
    return host_.injectInboxRecord(record, rowId);
}

void CQdcaAMPAgent::credentialRequest(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    const std::string subject = p.text("RequestSubject");
    const std::string from = p.text("RequestFrom");
    const std::string data = p.text("RequestTransformData");
    if (!p.ok)
        return;
    (void)SetCredentialsExpired(moduleId, moduleVersion);
    WidgetItem* row = nullptr;
    if (ReadWidgetRecordFromDB(moduleId, moduleVersion, &row) != 0)
        return;
    const I32 credentialId = row->WidgetCredentialId;
    FreeWidgetItemRecord(row, 1);
    // Without a credential (id 0) there is no earlier refresh message; deleting the rows "of credential 0" would
    // delete every ordinary mail.
    if (credentialId > 0)
        (void)DeleteInjectedWidgetMessages(credentialId);
    I32 rowId = 0;
    if (injectMessage(subject.c_str(), from.c_str(), moduleId, moduleVersion, kCredentialsRefreshName, data.c_str(),
                      &rowId) != 0)
        return;
    (void)SetWidgetCredentialId(rowId, credentialId);
    host_.pimChange(kAmpMailDatastore, rowId, kPimChangeAdded);
}

void CQdcaAMPAgent::asyncRequestErrorNotification(qd::CqdParamList& list) {
    Params p{list};
    const std::string moduleName = p.text("ModuleName");
    const I32 moduleVersion = p.integer("ModuleVersion");
    const std::string subject = p.text("AsyncRequestErrorNotificationSubject");
    const std::string from = p.text("AsyncRequestErrorNotificationFrom");
    const std::string data = p.text("AsyncRequestErrorNotificationData");
    if (!p.ok)
        return;
    I32 moduleId = 0;
    if (GetModuleIdByNameAndVersion(moduleName.c_str(), moduleVersion, &moduleId) != 0)
        return;
    I32 rowId = 0;
    if (injectMessage(subject.c_str(), from.c_str(), moduleId, moduleVersion, moduleName.c_str(), data.c_str(),
                      &rowId) == 0)
        host_.pimChange(kAmpMailDatastore, rowId, kPimChangeAdded);
}

void CQdcaAMPAgent::getFiles(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    const std::string fileName = p.text("AmpGetFileName");
    qd::CqdParam* file = p.get("AmpGetFile");
    if (!p.ok)
        return;
    CqdBinary content;
    if (file->GetBinary(content) != 0)
        return;
    (void)SaveAppFile(fileName, content, moduleId, moduleVersion);
    content.ReleaseCookie();
}

void CQdcaAMPAgent::getFilesFinished(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    const bool finished = p.boolean("bAMPGetFilesFinished");
    if (!p.ok || !finished)
        return;
    FreeText status(GetAmpComponentStatus(moduleId, moduleVersion), &std::free);
    if (status == nullptr || std::strcmp(status.get(), kWidgetStatusMarkedForDelete) == 0)
        return;
    if (IsModuleFileNameMigrationNeeded(moduleId, moduleVersion)) {
        (void)migrateFileNamesInDB(moduleId, moduleVersion);
        SetModuleFileNameMigrationDone(moduleId, moduleVersion, false);
    }
    (void)SetAmpComponentStatus(moduleId, moduleVersion, kWidgetStatusInstalled);
    if (IsDefaultWorkflow(moduleId, moduleVersion)) {
        (void)SetDefaultWorkflow(moduleId, moduleVersion);
        host_.appLogMessage(kSetDefault, kSetDefaultCode, kDefaultLogType);
    }
    host_.changeEvent(kChangeModule, kModuleInstalled, moduleId, moduleVersion, -1);
}

void CQdcaAMPAgent::tokenRequest(qd::CqdParamList& list) {
    Params p{list};
    const I32 code = p.integer("ErrorCode");
    const std::string message = p.text("ErrorMessage");
    if (!p.ok)
        return;
    host_.tokenError(code, qd::CqdString(message.c_str()));
    qd::CqdRequestOptions options;
    options.setClientTimeout(kAmpQueuedTimeout);
    options.setCommand(QD_CMD_ASYNC_CALL);
    amp_.UpdateHttpHeaders(&options);
}

void CQdcaAMPAgent::defaultWorkflowChanged(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    if (!p.ok)
        return;
    const ModuleRef current = DefaultModule();
    const PackagedModule packaged = ReadPackagedModule();
    if (moduleId == 0 && moduleVersion == 0) {
        if (current.id != 0)
            host_.appLogMessage(kUnsetDefault, kUnsetDefaultCode, kDefaultLogType);
    } else if (current.is(moduleId, moduleVersion)) {
        if (moduleId == packaged.module.id)
            host_.appLogMessage(kSetDefault, kSetDefaultCode, kDefaultLogType);
    } else {
        if (current.id != 0 && current.id != kPrepackagedModuleId)
            host_.appLogMessage(kUnsetDefault, kUnsetDefaultCode, kDefaultLogType);
        host_.appLogMessage(kSetDefault, kSetDefaultCode, kDefaultLogType);
    }
    (void)SetDefaultWorkflow(moduleId, moduleVersion);
    host_.changeEvent(kChangeModule, kModuleChanged, moduleId, moduleVersion, -1);
}

void CQdcaAMPAgent::metadataChanged(qd::CqdParamList& list) {
    Params p{list};
    const I32 moduleId = p.integer("ModuleId");
    const I32 moduleVersion = p.integer("ModuleVersion");
    if (!p.ok)
        return;
    // The metadata are optional: a missing text is stored empty and still answered with error 1304.
    qd::CqdString metadata("");
    if (qd::CqdParam* m = list.GetParam("Metadata", true); m != nullptr)
        (void)m->GetString(metadata);
    (void)SetAmpComponentClientVariables(moduleId, moduleVersion, metadata.c_str());
    host_.changeEvent(kChangeModule, kModuleChanged, moduleId, moduleVersion, -1);
}
