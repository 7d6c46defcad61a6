#include "messaging/client/transport/ChannelAdapter.h"

#include "messaging/client/transport/TMPacket.h"

I32 CMAInit() {
    httpCommInit();
    return 0;
}

I32 CMATerm() {
    httpCommTerm();
    return 0;
}

I32 CMACreate(const HttpTransportParams& params, const char* host, UI16 port, std::unique_ptr<HttpCommMgr>* out) {
    return httpCommCreate(params, host, port, nullptr, out);
}

I32 CMARelease(std::unique_ptr<HttpCommMgr>* channel) {
    httpCommRelease(channel);
    return 0;
}

I32 CMASendRequest(HttpCommMgr* channel, const char* path, TMReadFunctionPtr body) {
    const I32 r = httpCommSend(channel, path, std::move(body));
    if (r == eSktErr_NoServer) {
        TMDebugPrintf(4, "CMASendRequest convert status eSktErr_NoServer(%d) to eTLStatus_NoServer(%d)\n",
                      eSktErr_NoServer, eTLStatus_NoServer);
        return eTLStatus_NoServer;
    }
    return r;
}

I32 CMACancelRequest(HttpCommMgr* channel) {
    httpCommCancel(channel);
    return 0;
}

I32 CMACloseRequest(HttpCommMgr* channel) {
    httpCommAbort(channel);
    return 0;
}

I32 CMAGetStatus(HttpCommMgr* channel, HttpCommStatusBlock* status) {
    httpCommStatus(channel, status);
    return 0;
}

I32 CMASelect(HttpCommMgr* channel) {
    return httpCommSelect(channel);
}

I32 CMARead(HttpCommMgr* channel, UI8* buffer, I32 size, I32* count) {
    return httpCommRead(channel, buffer, size, count);
}
