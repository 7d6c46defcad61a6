#include "messaging/client/provisioning/AppFileReception.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/common/DeprecatedScripts.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/pim/store/apps/ApplicationStore.h"

namespace {

// The content as stored: rewritten when the name is one of the runtime's deprecated scripts.
void rewriteDeprecated(const std::string& name, std::vector<uint8_t>& data) {
    if (data.empty() || !isDeprecatedJSFile(name.c_str()))
        return;
    UI32 length = static_cast<UI32>(data.size());
    std::vector<char> rewritten;
    if (replaceDeprecatedJS(reinterpret_cast<const char*>(data.data()), &length, rewritten))
        data.assign(rewritten.begin(), rewritten.begin() + length);
}

I32 storeFile(I32 moduleId, I32 moduleVersion, const std::string& name, std::vector<uint8_t>& data) {
    WidgetFileItem item;
    item.ModuleId = moduleId;
    item.ModuleVersion = moduleVersion;
    item.FileName = const_cast<char*>(name.c_str());
    item.FileData = data.empty() ? nullptr : data.data();
    item.FileDataLength = static_cast<I32>(data.size());
    return InsertWidgetFileToDB(&item);
}

}  // namespace

I32 SaveAppFile(const std::string& fileName, CqdBinary& content, I32 moduleId, I32 moduleVersion) {
    std::vector<uint8_t> data;
    if (content.IsStream() || !content.IsMaterialized()) {
        for (;;) {
            uint8_t piece[kFileSetReadPiece];
            UI32 n = sizeof piece;
            if (content.Read(piece, &n) != 0 || n == 0)
                break;
            if (data.size() + n > MaxAppFileBytes()) {
                QdLogf(CqdCALog::eLevel1, "Failure receiving app file %s: more than %u bytes", fileName.c_str(),
                       MaxAppFileBytes());
                return kFileSetBroken;
            }
            data.insert(data.end(), piece, piece + n);
        }
    } else {
        const UI32 size = content.GetSize();
        if (size > MaxAppFileBytes()) {
            QdLogf(CqdCALog::eLevel1, "Failure receiving app file %s: more than %u bytes", fileName.c_str(),
                   MaxAppFileBytes());
            return kFileSetBroken;
        }
        if (const uint8_t* bytes = content.GetData(); bytes != nullptr)
            data.assign(bytes, bytes + size);
    }
    rewriteDeprecated(fileName, data);
    return storeFile(moduleId, moduleVersion, fileName, data);
}

I32 ReceiveAppFile(AppFileSetReader& reader, I32 moduleId, I32 moduleVersion, UI32* consumed) {
    *consumed = 0;
    AppFileRecord record;
    if (const I32 rc = reader.Next(record); rc != kFileSetOk)
        return rc;
    const UI32 receivedLength = static_cast<UI32>(record.data.size());
    rewriteDeprecated(record.name, record.data);
    const I32 rc = storeFile(moduleId, moduleVersion, record.name, record.data);
    if (rc != 0) {
        if (record.name.empty())
            QdLogf(CqdCALog::eLevel1, "Failure receiving app file");
        else
            QdLogf(CqdCALog::eLevel1, "Failure receiving app file %s", record.name.c_str());
        return rc;
    }
    QdLogf(CqdCALog::eLevel1, "Successfully received app file %s, len %u", record.name.c_str(), receivedLength);
    *consumed = record.recordBytes;
    return kFileSetOk;
}

I32 ProcessAppFileSet(qd::CqdParam* result, I32 moduleId, I32 moduleVersion, I32 startIndex, ProvisioningHost& host) {
    CqdBinary stream;
    if (result == nullptr || result->GetBinary(stream) != 0)
        return kFileSetBroken;
    I32 index = startIndex;
    AppFileSetReader reader(stream);
    I32 rc = kFileSetOk;
    for (;;) {
        UI32 consumed = 0;
        rc = ReceiveAppFile(reader, moduleId, moduleVersion, &consumed);
        if (rc != kFileSetOk)
            break;
        if (static_cast<int64_t>(index) + consumed > std::numeric_limits<I32>::max()) {
            // The saved position could not say where to resume; the next request starts the set again.
            QdLogf(CqdCALog::eLevel1, "File set of Module Id %d passes the largest stream index", moduleId);
            (void)SetAppFileStreamIndex(moduleId, moduleVersion, 0);
            rc = kFileSetBroken;
            break;
        }
        index += static_cast<I32>(consumed);
        (void)SetAppFileStreamIndex(moduleId, moduleVersion, index);
    }
    if (rc == kFileSetEnd) {
        std::unique_ptr<char, decltype(&std::free)> status(GetAmpComponentStatus(moduleId, moduleVersion), &std::free);
        if (status != nullptr && std::string_view(status.get()) != kWidgetStatusMarkedForDelete) {
            QdLogf(CqdCALog::eLevel1, "Received all app files for Module Id %d, Module Version %d", moduleId,
                   moduleVersion);
            (void)SetAmpComponentStatus(moduleId, moduleVersion, kWidgetStatusInstalled);
            (void)SetAppFileStreamIndex(moduleId, moduleVersion, 0);
            if (IsDefaultWorkflow(moduleId, moduleVersion))
                (void)SetDefaultWorkflow(moduleId, moduleVersion);
            host.changeEvent(kChangeModule, kModuleInstalled, moduleId, moduleVersion, -1);
        }
        rc = kFileSetOk;
    }
    // Also after the data were fetched: the server drops its copy and the local copy goes.
    stream.ReleaseCookie();
    return rc;
}
