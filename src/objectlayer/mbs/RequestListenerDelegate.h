// RequestListenerDelegate: what a listener of the HTTP communication manager's requests implements.
//
// The manager calls the operations, in list order, for every listener added with
// MessagingClientLib::addRequestListener, on the thread that runs the request. Every operation is optional: the
// defaults do nothing. `request` is the manager's request record (requestInfo, defined by the messaging front end),
// reused for each of its requests; a listener must not keep it beyond the call.
#pragma once

#include <cstdint>
#include <memory>

namespace objectlayer {

class requestInfo;

class RequestListenerDelegate {
  public:
    virtual ~RequestListenerDelegate() = default;

    virtual void onBeginRequest(const std::shared_ptr<requestInfo>& request) { (void)request; }
    virtual void onEndRequest(const std::shared_ptr<requestInfo>& request) { (void)request; }
    virtual void onBeginResponse(const std::shared_ptr<requestInfo>& request) { (void)request; }
    virtual void onEndResponse(const std::shared_ptr<requestInfo>& request) { (void)request; }
    virtual void onInterrupted(const std::shared_ptr<requestInfo>& request, int32_t errorCode) {
        (void)request;
        (void)errorCode;
    }
};

}  // namespace objectlayer
