// qd::CqdRequestOptions: the options of one remote call (the kind of exchange, the client's wait limit, the QDCA
// client that queues an asynchronous call, and the per-call extras the transport puts on the wire). Callers keep it
// on the stack; Execute writes the request handle (asynchronous calls) and the Jqd flag back into it. Nothing is
// validated. One thread at a time.
#pragma once

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

// Kinds of exchange; the request header carries the value, and answers reuse the numbering as response types.
enum QD_COMMAND : I32 {
    QD_CMD_SYNC_CALL = 101,          // synchronous remote method call; answer 101 (result) or 108 (error)
    QD_CMD_ERROR_ANSWER = 108,       // response type only: an error answer
    QD_CMD_SYNC_CALL_NO_BODY = 120,  // synchronous call whose answer body is not read
    QD_CMD_SERVER_QUEUE_POLL = 134,  // poll of the server process queue; answer 134 carries its requests
    QD_CMD_ASYNC_CALL = 135,         // queued in the client queue and sent later
};

namespace qd {

class CqdcaClient;

class CqdRequestOptions {
  public:
    CqdRequestOptions() = default;
    ~CqdRequestOptions() = default;
    CqdRequestOptions(const CqdRequestOptions&) = default;
    CqdRequestOptions& operator=(const CqdRequestOptions&) = default;

    QD_COMMAND getCommand() const { return command_; }
    void setCommand(QD_COMMAND command) { command_ = command; }
    unsigned short getClientTimeout() const { return clientTimeout_; }
    void setClientTimeout(unsigned short seconds) { clientTimeout_ = seconds; }
    long getRequestHandle() const { return requestHandle_; }
    void setRequestHandle(long handle) { requestHandle_ = static_cast<I32>(handle); }
    const CqdString& getAsyncObjectName() const { return asyncObjectName_; }
    // A null name stores the empty text.
    void setAsyncObjectName(const char* name) { asyncObjectName_ = CqdString(name != nullptr ? name : ""); }
    CqdcaClient* getQdcaClient() const { return qdcaClient_; }
    void setQdcaClient(CqdcaClient* client) { qdcaClient_ = client; }
    bool isNoAuthRequest() const { return noAuthRequest_; }
    void setNoAuthRequest(bool flag) { noAuthRequest_ = flag; }
    // True when the request id has at least one character.
    bool isZyrRequestIdSet() const { return !zyrRequestId_.IsEmpty(); }
    const CqdString& getZyrRequestId() const { return zyrRequestId_; }
    void setZyrRequestId(const char* id) { zyrRequestId_ = CqdString(id != nullptr ? id : ""); }
    bool isQorPassportSet() const { return !qorPassport_.IsEmpty(); }
    const CqdString& getQorPassport() const { return qorPassport_; }
    // A null passport stores the empty text.
    void setQorPassport(const char* passport) { qorPassport_ = CqdString(passport != nullptr ? passport : ""); }
    bool isJqdRequest() const { return jqdRequest_; }
    void setJqdRequest(bool flag) { jqdRequest_ = flag; }

  private:
    QD_COMMAND command_ = QD_CMD_SYNC_CALL;
    unsigned short clientTimeout_ = 0;  // seconds; 0 = no limit
    I32 requestHandle_ = 0;             // the wire's 32-bit handle
    CqdString asyncObjectName_{""};
    CqdcaClient* qdcaClient_ = nullptr;  // null: the process-wide default client
    bool noAuthRequest_ = false;
    CqdString zyrRequestId_{""};
    CqdString qorPassport_{""};
    bool jqdRequest_ = false;
};

}  // namespace qd

// Copies all nine fields of `from` into `to` through the setters. Null arguments do nothing.
void CopyRequestOptions(const qd::CqdRequestOptions* from, qd::CqdRequestOptions* to);
