// CQdcaSyncAgent: the server-callable object "SyncAgent" through which the server's PIM sync engine drives the
// device's sync agent. Run reads the request's input parameters from the list and fills its output parameters in
// the same list, which goes back to the server as the response:
//
//   "UpdateRecord"   reads "DsType", "Id", "Version", "RecordData" (the record document); writes "Id", "Version"
//   "DeleteRecord"   reads "DsType", "Id"
//   "CalExpFinished" writes "Version" = -1
//   "Init"           reinitialises the client (with the configuration reset)
//   "Restart"        nothing
//   "QueueEmpty"     reads "Timestamp"; the agent's own timestamp gives SendReceiveResult "6"
//
// Method names are compared case-sensitively; every call first records the time in LastReceivedTime. Output
// parameters must come in the request with their data type; they are only filled. Exceptions end the call
// silently.
//
// Threads: Run on the server-request workers, several at once; no state between calls.
#pragma once

#include "messaging/client/CqdcaObject.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/ECArray.h"

class CClientApp;
class CClientSyncAgent;

inline constexpr const TCHAR* kSyncAgentObjectName = "SyncAgent";
inline constexpr int kPropLastReceivedTime = 11004;   // "LastReceivedTime" (Advanced)
inline constexpr int kPropSendReceiveResult = 11005;  // "SendReceiveResult" (Advanced)
inline constexpr const TCHAR* kSendReceiveQueueEmpty = "6";
inline constexpr ETUINT32 kClientErrorUnknownMethod = 20005;

class CQdcaSyncAgent final : public qd::CqdcaObject {
  public:
    // `agent` and `app` are not owned and outlive the object; a null agent is asserted.
    CQdcaSyncAgent(CClientSyncAgent* agent, CClientApp* app);

    void Run(const TCHAR* method, qd::CqdParamList& params) override;
    void RunHandler(const TCHAR* method, qd::CqdParamList& params);

    // Fill an output parameter of the given data type; a missing one or one of another type is asserted.
    static void SetBinOutParameter(qd::CqdParamList& params, const TCHAR* name, qd::QD_DATATYPE type,
                                   ECArray<ETUINT8>& value);
    static void SetLongOutParameter(qd::CqdParamList& params, const TCHAR* name, qd::QD_DATATYPE type, I32 value);

  private:
    bool HasError();
    void OnUpdateRecord(qd::CqdParamList& params);
    void OnDeleteRecord(qd::CqdParamList& params);
    void OnQueueEmpty(qd::CqdParamList& params);

    CClientSyncAgent* m_poSyncAgent;
    CClientApp* m_poApp;
};
