#include "messaging/client/RequestOptions.h"

void CopyRequestOptions(const qd::CqdRequestOptions* from, qd::CqdRequestOptions* to) {
    if (from == nullptr || to == nullptr)
        return;
    to->setCommand(from->getCommand());
    to->setClientTimeout(from->getClientTimeout());
    to->setRequestHandle(from->getRequestHandle());
    to->setAsyncObjectName(from->getAsyncObjectName().c_str());
    to->setQdcaClient(from->getQdcaClient());
    to->setNoAuthRequest(from->isNoAuthRequest());
    to->setZyrRequestId(from->getZyrRequestId().c_str());
    to->setQorPassport(from->getQorPassport().c_str());
    to->setJqdRequest(from->isJqdRequest());
}
