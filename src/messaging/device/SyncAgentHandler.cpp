#include "messaging/device/SyncAgentHandler.h"

#include <memory>
#include <vector>

#include "messaging/client/ClientConfig.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/DateTime.h"
#include "messaging/common/LastError.h"
#include "messaging/common/Stream.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/SyncAgent.h"
#include "messaging/pim/records/XMLRecord.h"

namespace {

using qd::wire::QdDataType;

constexpr UI32 kHandlerLogFailure = 8;

constexpr qd::QD_DATATYPE kTypeBinary = static_cast<qd::QD_DATATYPE>(QdDataType::Binary);
constexpr qd::QD_DATATYPE kTypeLong = static_cast<qd::QD_DATATYPE>(QdDataType::Long);

bool isUnsupportedType(I32 type) {
    return type >= 0 && type <= 3;  // calendar, contacts, tasks and memos are not kept on this device
}

// The bytes of a binary parameter (a value held by the server is fetched first).
bool binaryBytes(const qd::CqdParam& param, std::vector<uint8_t>& out) {
    CqdBinary value;
    if (param.GetBinary(value) != ERR_Success)
        return false;
    const UI32 size = value.GetSize();
    const uint8_t* data = value.GetData();
    if (size != 0 && data == nullptr)
        return false;
    out.assign(data, data + size);
    return true;
}

}  // namespace

CQdcaSyncAgent::CQdcaSyncAgent(CClientSyncAgent* agent, CClientApp* app)
    : CqdcaObject(kSyncAgentObjectName), m_poSyncAgent(agent), m_poApp(app) {
    (void)qdipAssert(agent != nullptr, "poSyncAgent", "CQdcaSyncAgent::CQdcaSyncAgent(CClientSyncAgent *)", __FILE__,
                     __LINE__);
}

void CQdcaSyncAgent::Run(const TCHAR* method, qd::CqdParamList& params) {
    try {
        RunHandler(method, params);
    } catch (...) {
        // The worker answers with whatever the list holds; nothing is reported.
    }
}

bool CQdcaSyncAgent::HasError() {
    if (m_poApp != nullptr)
        return m_poApp->CheckAndLogQdError();
    return GetLastErr()->ErrorCode() != 0;
}

void CQdcaSyncAgent::SetBinOutParameter(qd::CqdParamList& params, const TCHAR* name, qd::QD_DATATYPE type,
                                        ECArray<ETUINT8>& value) {
    qd::CqdParam* param = params.GetParam(name, true);
    if (param != nullptr && param->getDataType() == type)
        (void)param->SetBinary(value.GetRawBufferPtr(), static_cast<UI32>(value.GetLength()));
    else
        (void)qdipAssert(false, "false",
                         "static void CQdcaSyncAgent::SetBinOutParameter(qd::CqdParamList &, const TCHAR *, "
                         "QD_DATATYPE, ECArray<ETUINT8> &)",
                         __FILE__, __LINE__);
}

void CQdcaSyncAgent::SetLongOutParameter(qd::CqdParamList& params, const TCHAR* name, qd::QD_DATATYPE type, I32 value) {
    qd::CqdParam* param = params.GetParam(name, true);
    if (param != nullptr && param->getDataType() == type)
        (void)param->SetLong(value);
    else
        (void)qdipAssert(false, "false",
                         "static void CQdcaSyncAgent::SetLongOutParameter(qd::CqdParamList &, const TCHAR *, "
                         "QD_DATATYPE, I32)",
                         __FILE__, __LINE__);
}

void CQdcaSyncAgent::RunHandler(const TCHAR* method, qd::CqdParamList& params) {
    ECString now;
    (void)ECDateTime::GetCurrentTime().GetISO(now, false);
    (void)CClientConfig::GetInstance()->WriteUserProperty(kPropLastReceivedTime, now.GetString());

    const std::string name = method != nullptr ? method : "";
    if (name == "UpdateRecord") {
        OnUpdateRecord(params);
    } else if (name == "DeleteRecord") {
        OnDeleteRecord(params);
    } else if (name == "CalExpFinished") {
        SetLongOutParameter(params, "Version", kTypeLong, -1);
    } else if (name == "Init") {
        if (m_poApp != nullptr)
            m_poApp->LogClientEvent(STATUS_EVENT_ITEM_RECEIVED, APPLOG_APP_RESTORE, 0);
        if (m_poSyncAgent != nullptr)
            m_poSyncAgent->InitClient(kInitResetConfiguration);
    } else if (name == "Restart") {
        // Nothing to do: the server only checks that the device answers.
    } else if (name == "QueueEmpty") {
        OnQueueEmpty(params);
    } else {
        if (m_poApp != nullptr)
            m_poApp->LogClientError(kClientErrorUnknownMethod, name.c_str());
        ClientLogPrintf(kHandlerLogFailure, "Unknown method (%s) invoked.\n", name.c_str());
        (void)qdipAssert(false, "0", "void CQdcaSyncAgent::RunHandler(const TCHAR *, qd::CqdParamList &)", __FILE__,
                         __LINE__);
    }
}

void CQdcaSyncAgent::OnUpdateRecord(qd::CqdParamList& params) {
    bool failed = false;
    I32 type = 0;
    qd::CqdParam* typeParam = params.GetParam("DsType", true);
    if (HasError() || typeParam == nullptr) {
        failed = true;
    } else {
        type = typeParam->GetLong();
        if (isUnsupportedType(type)) {
            failed = true;
            QD_SET_LAST_ERR(kSyncErrUnsupportedType, nullptr, 0, "iPhone does not support this data type.");
        }
    }

    std::vector<uint8_t> id;
    tSyncRecordVer version = 0;
    std::unique_ptr<EXMLRecord> record;
    if (!failed) {
        qd::CqdParam* idParam = params.GetParam("Id", true);
        if (HasError() || idParam == nullptr || !binaryBytes(*idParam, id))
            failed = true;
        qd::CqdParam* versionParam = params.GetParam("Version", true);
        if (HasError() || versionParam == nullptr)
            failed = true;
        else
            version = static_cast<tSyncRecordVer>(versionParam->GetLong());
        qd::CqdParam* dataParam = params.GetParam("RecordData", true);
        std::vector<uint8_t> data;
        if (HasError() || dataParam == nullptr || !binaryBytes(*dataParam, data)) {
            failed = true;
        } else {
            ECMemoryFile stream;
            if (!data.empty())
                (void)stream.Write(data.data(), static_cast<ETINT32>(data.size()));
            (void)stream.Seek(0);
            record = std::make_unique<EXMLRecord>();
            const ETINT32 rc = record->Parse(&stream);
            if (rc != 0) {
                if (m_poApp != nullptr)
                    m_poApp->LogClientError(static_cast<ETUINT32>(rc), "Record Parse Error");
                failed = true;
            }
        }
    }

    if (!failed) {
        ECArray<ETUINT8> recordId(static_cast<ETINT32>(id.size()), id.data());
        if (m_poSyncAgent != nullptr)
            (void)m_poSyncAgent->UpdateRecord(type, recordId, *record, version, nullptr);
        SetBinOutParameter(params, "Id", kTypeBinary, recordId);
        SetLongOutParameter(params, "Version", kTypeLong, static_cast<I32>(version));
    } else {
        ECArray<ETUINT8> empty;
        SetBinOutParameter(params, "Id", kTypeBinary, empty);
        SetLongOutParameter(params, "Version", kTypeLong, 0);
    }
}

void CQdcaSyncAgent::OnDeleteRecord(qd::CqdParamList& params) {
    bool failed = false;
    I32 type = 0;
    std::vector<uint8_t> id;
    qd::CqdParam* typeParam = params.GetParam("DsType", true);
    if (HasError() || typeParam == nullptr)
        failed = true;
    else
        type = typeParam->GetLong();
    qd::CqdParam* idParam = params.GetParam("Id", true);
    if (HasError() || idParam == nullptr || !binaryBytes(*idParam, id))
        failed = true;
    if (!failed && m_poSyncAgent != nullptr) {
        ECArray<ETUINT8> recordId(static_cast<ETINT32>(id.size()), id.data());
        (void)m_poSyncAgent->DeleteRecord(type, recordId);
    }
}

void CQdcaSyncAgent::OnQueueEmpty(qd::CqdParamList& params) {
    qd::CqdParam* param = params.GetParam("Timestamp", true);
    if (param == nullptr)
        return;
    qd::CqdString text("");
    (void)param->GetString(text);
    const TCHAR* own = m_poSyncAgent != nullptr ? m_poSyncAgent->GetTimestamp() : "";
    if (text.value() == (own != nullptr ? own : ""))
        (void)CClientConfig::GetInstance()->WriteUserProperty(kPropSendReceiveResult, kSendReceiveQueueEmpty);
}
