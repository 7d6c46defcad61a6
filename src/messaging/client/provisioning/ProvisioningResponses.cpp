// Installing a module's component definition, from the immediate call's results or a queued call's answer, and
// the follow-up requests: more files (old servers), the application file set, the report of installed modules.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "messaging/client/ServerVersionInfo.h"
#include "messaging/client/provisioning/CQdAMP.h"
#include "messaging/client/provisioning/CQdcaAMPAsync.h"
#include "messaging/client/provisioning/DefinitionText.h"
#include "messaging/client/provisioning/ModuleJson.h"
#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdRecordset.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/pim/store/apps/ApplicationStore.h"

namespace {

// The immediate call's results carry every value under the names without the Deployer's type prefixes.
constexpr int kImmediateResult = 7;
constexpr int kOldestVariant = 3;
constexpr int kNewestVariant = 6;
// Errors after which a component request falls back to an older form.
constexpr I32 kErrMethodNotFound = 1101;
constexpr I32 kErrMethodMismatch = 1053;

bool isFallbackError(I32 code) {
    return code == kErrMethodNotFound || code == kErrMethodMismatch;
}

// Reads the values of one result by the names of its form; a missing required value ends the installation.
class ResultReader {
  public:
    ResultReader(qd::CqdParamList& list, bool immediate) : list_(list), immediate_(immediate) {}

    qd::CqdParam* required(const char* immediateName, const char* queuedName) {
        return list_.GetParam(immediate_ ? immediateName : queuedName, true);
    }
    qd::CqdParam* optional(const char* immediateName, const char* queuedName) {
        return list_.GetParam(immediate_ ? immediateName : queuedName, false);
    }
    static std::string text(qd::CqdParam* p) {
        qd::CqdString value("");
        if (p != nullptr)
            (void)p->GetString(value);
        return value.value();
    }

  private:
    qd::CqdParamList& list_;
    bool immediate_;
};

// The definition binary as text: a stream is read in pieces, each up to its first zero byte; bytes in memory are
// decoded by their byte-order mark.
std::string definitionText(CqdBinary& binary) {
    if (binary.IsStream() || !binary.IsMaterialized()) {
        std::string out;
        for (;;) {
            char piece[4096];
            UI32 n = sizeof piece;
            if (binary.Read(piece, &n) != 0 || n == 0)
                break;
            out.append(piece, strnlen(piece, n));
        }
        return out;
    }
    return DefinitionTextFromBytes(binary.GetData(), binary.GetSize());
}

}  // namespace

void CQdAMP::install(I32 moduleId, I32 moduleVersion, int variant, qd::CqdParamList& results) {
    ResultReader r(results, variant == kImmediateResult);
    qd::CqdParam* p = nullptr;
    if ((p = r.required("ApplicationType", "iApplicationType")) == nullptr)
        return;
    const I32 appType = p->GetLong();
    if ((p = r.required("ModuleDisplayName", "sModuleDisplayName")) == nullptr)
        return;
    const std::string displayName = ResultReader::text(p);
    {
        std::unique_ptr<char, decltype(&std::free)> stored(GetAmpComponentXMLWidget(moduleId, moduleVersion),
                                                           &std::free);
        if (stored == nullptr || *stored == '\0')
            NotifyNewModule(displayName.c_str(), moduleId, moduleVersion);
    }
    qd::CqdParam* definition = r.required("BinaryFile", "abBinaryFile");
    if (definition == nullptr)
        return;
    if ((p = r.required("DeleteMessageAfterProcessing", "bDeleteMessageAfterProcessing")) == nullptr)
        return;
    const bool deleteAfterProcessing = p->GetBool();
    if ((p = r.required("MarkMessageAsProcessed", "bMarkMessageAsProcessed")) == nullptr)
        return;
    const bool markAsProcessed = p->GetBool();
    p = r.optional("SaveResponseInSentItems", "bSaveResponseInSentItems");
    const bool saveInSent = p != nullptr && p->GetBool();
    const std::string alreadyProcessedForm =
        ResultReader::text(r.optional("AlreadyProcessedForm", "sAlreadyProcessedForm"));
    if ((p = r.required("SupportCredentialsCache", "bSupportCredentialsCache")) == nullptr)
        return;
    const bool supportCredentialsCache = p->GetBool();
    if ((p = r.required("CredentialsForm", "sCredentialsForm")) == nullptr)
        return;
    const std::string credentialsForm = ResultReader::text(p);
    if ((p = r.required("CredentialsKey", "sCredentialsKey")) == nullptr)
        return;
    const std::string credentialsKey = ResultReader::text(p);
    if ((p = r.required("RequiresActivation", "bRequiresActivation")) == nullptr)
        return;
    const bool requiresActivation = p->GetBool();
    if ((p = r.required("InvokeOnClient", "bInvokeOnClient")) == nullptr)
        return;
    const bool invokeOnClient = p->GetBool();
    if ((p = r.required("ActivationForm", "sActivationForm")) == nullptr)
        return;
    const std::string activationForm = ResultReader::text(p);

    CqdBinary binary;
    (void)definition->GetBinary(binary);
    const std::string xml = definitionText(binary);

    std::string activationKey;
    bool activated = false;
    if (variant >= 4) {
        if ((p = r.required("ActivationKey", "sActivationKey")) == nullptr)
            return;
        activationKey = ResultReader::text(p);
        activated = IsActivationKeyActivated(activationKey.c_str());
        if (appType == kWidgetAppTypeNoStatus && !ServerReaches(kAmpFileSetVersion)) {
            qd::CqdRequestOptions options = queuedOptions(kAmpAsyncMoreFiles);
            const std::string deviceId = host_.deviceId();
            GetMoreFiles(deviceId.c_str(), moduleId, moduleVersion, &options);
            (void)QueueAmpComponent(moduleId, moduleVersion, static_cast<I32>(options.getRequestHandle()));
        }
    }
    bool supportSharedStorage = false;
    std::string sharedStorageKey;
    if (variant >= 5) {
        if ((p = r.required("SupportSharedStorage", "bSupportSharedStorage")) == nullptr)
            return;
        supportSharedStorage = p->GetBool();
        if ((p = r.required("SharedStorageKey", "sSharedStorageKey")) == nullptr)
            return;
        sharedStorageKey = ResultReader::text(p);
    }
    ModuleJsonParams json;
    if (variant >= 6) {
        if ((p = r.required("JsonParam", "sJsonParam")) == nullptr)
            return;
        json = ParseModuleJsonParams(ResultReader::text(p));
        if (json.designerVersion &&
            !qd::ServerVersionInfo::IsVersionAtLeast(kAmpClientDesignerVersion, json.designerVersion->c_str())) {
            QdLogf(CqdCALog::eLevel1, "Hybrid app designer version (%s) is newer than application version (%s)",
                   json.designerVersion->c_str(), kAmpClientDesignerVersion);
            NotifyDesignerVersionTooNew(displayName.c_str(), moduleId, moduleVersion, json.designerVersion->c_str());
            return;
        }
    }
    (void)InstallWidget(moduleId, moduleVersion, appType, displayName.c_str(), xml.c_str(), deleteAfterProcessing,
                        markAsProcessed, saveInSent, alreadyProcessedForm.c_str(), supportCredentialsCache,
                        credentialsForm.c_str(), credentialsKey.c_str(), requiresActivation, activated,
                        activationForm.c_str(), invokeOnClient, activationKey.c_str(), supportSharedStorage,
                        sharedStorageKey.c_str(), json.icons ? json.icons->c_str() : nullptr, json.isDefault,
                        json.metadata ? json.metadata->c_str() : nullptr);

    if (ServerReaches(kAmpFileSetVersion)) {
        if (GetAppFileSet(moduleId, moduleVersion) != 0) {
            QdLog("GetAppFileSet failed, queue GetClientComponents call again", CqdCALog::eLevel1);
            renewComponents(moduleId, moduleVersion);
        } else {
            renewals_.erase({moduleId, moduleVersion});
        }
    }
    host_.logClientEvent(kAmpEventInstalled, kAmpLogArea, 0);
    reportInstalledModules();
}

void CQdAMP::renewComponents(I32 moduleId, I32 moduleVersion) {
    int& renewals = renewals_[{moduleId, moduleVersion}];
    if (renewals >= kAmpMaxComponentRenewals) {
        // The server keeps failing the file set: stop asking until the next assignment or installation.
        QdLogf(CqdCALog::eLevel1, "GetAppFileSet failed %d times for Module Id %d, Module Version %d; not asking again",
               renewals + 1, moduleId, moduleVersion);
        renewals_.erase({moduleId, moduleVersion});
        return;
    }
    ++renewals;
    const std::string deviceId = host_.deviceId();
    SubmitGetClientComponents(deviceId.c_str(), moduleId, moduleVersion);
}

void CQdAMP::reportInstalledModules() {
    qd::CqdRecordset modules;
    (void)modules.AddField("MODULE_ID", qd::QDFieldType::Int32, 4);
    (void)modules.AddField("VERSION", qd::QDFieldType::Int32, 4);
    (void)modules.CreateTempTable();
    (void)modules.Open();
    I32* ids = nullptr;
    I32* versions = nullptr;
    int count = 0;
    (void)GetInvokableInstalledModules(&ids, &versions, &count);
    for (int i = 0; i < count; ++i) {
        (void)modules.AddNew();
        (void)modules.SetLong("MODULE_ID", ids[i]);
        (void)modules.SetLong("VERSION", versions[i]);
        (void)modules.Update();
    }
    std::free(ids);
    std::free(versions);
    const std::string deviceId = host_.deviceId();
    SubmitReportInstalledClientModules(deviceId.c_str(), &modules);
}

void CQdAMP::ProcessClientComponents(I32 moduleId, I32 moduleVersion, CqdError* error, qd::CqdParamList* results) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (error != nullptr) {
        if (isFallbackError(error->ErrorCode()) || error->ErrorCode() == qd::kRmiErrSessionFailed) {
            qd::CqdRequestOptions options = queuedOptions(kAmpAsyncComponents);
            const std::string deviceId = host_.deviceId();
            GetClientComponents6(deviceId.c_str(), moduleId, moduleVersion, &options);
            (void)QueueAmpComponent(moduleId, moduleVersion, static_cast<I32>(options.getRequestHandle()));
        } else {
            host_.logClientEvent(kAmpEventUpdateFailed, kAmpLogArea, 0);
        }
        return;
    }
    if (results != nullptr)
        install(moduleId, moduleVersion, kImmediateResult, *results);
}

void CQdAMP::InstallQueuedResult(I32 moduleId, I32 moduleVersion, int variant, qd::CqdParamList* results) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (results != nullptr && variant >= kOldestVariant && variant <= kNewestVariant)
        install(moduleId, moduleVersion, variant, *results);
}

void CQdAMP::QueueComponentVariant(int variant, I32 requestHandle) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    I32 moduleId = 0;
    I32 moduleVersion = 0;
    if (GetComponentByRequestHandle(requestHandle, &moduleId, &moduleVersion) != 0) {
        host_.logClientEvent(kAmpEventUpdateFailed, kAmpLogArea, 0);
        return;
    }
    qd::CqdRequestOptions options = queuedOptions(kAmpAsyncComponents);
    const std::string deviceId = host_.deviceId();
    GetClientComponentsVariant(variant, deviceId.c_str(), moduleId, moduleVersion, &options);
    (void)QueueAmpComponent(moduleId, moduleVersion, static_cast<I32>(options.getRequestHandle()));
}

void CQdcaAMPAsync::Response(I32 requestHandle, CqdError* error, const TCHAR* methodName, qd::CqdParamList* results) {
    const std::string method = methodName != nullptr ? methodName : "";
    int variant = 0;
    for (int v = kOldestVariant; v <= kNewestVariant; ++v)
        if (strcasecmp(method.c_str(), ("GetClientComponents" + std::to_string(v)).c_str()) == 0)
            variant = v;
    if (error == nullptr) {
        if (variant == 0)
            return;
        I32 moduleId = 0;
        I32 moduleVersion = 0;
        if (GetComponentByRequestHandle(requestHandle, &moduleId, &moduleVersion) != 0)
            return;
        amp_.InstallQueuedResult(moduleId, moduleVersion, variant, results);
        return;
    }
    // Only the exact names step down; an error of any other method is a failed update.
    const bool exact =
        method == "GetClientComponents6" || method == "GetClientComponents5" || method == "GetClientComponents4";
    if (exact && isFallbackError(error->ErrorCode()))
        amp_.QueueComponentVariant(variant - 1, requestHandle);
    else
        amp_.host().logClientEvent(kAmpEventUpdateFailed, kAmpLogArea, 0);
}
