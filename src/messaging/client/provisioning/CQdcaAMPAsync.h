// CQdcaAMPAsync: the client queue's handler of the answers to queued component requests, registered under
// "GetClientComponents". A successful answer to "GetClientComponents3" .. "GetClientComponents6" installs the
// definition for the module whose row holds the request's handle; a failure of variant 6, 5 or 4 with error 1101
// or 1053 queues the next older variant; any other failure logs a failed module update. Other methods (the queued
// report of installed modules) are not examined. Runs on the client queue's thread; never sets a retry delay.
#pragma once

#include "messaging/client/queues/CqdcaAsyncResponse.h"

class CQdAMP;

class CQdcaAMPAsync final : public qd::CqdcaAsyncResponse {
  public:
    // The request object (not owned) must outlive the handler.
    explicit CQdcaAMPAsync(CQdAMP& amp) : qd::CqdcaAsyncResponse("GetClientComponents"), amp_(amp) {}

    void Response(I32 requestHandle, CqdError* error, const TCHAR* methodName, qd::CqdParamList* results) override;

  private:
    CQdAMP& amp_;
};
