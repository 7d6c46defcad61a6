// The transport channel adapter: the seam between the TL session and the HTTP carrier. Every function forwards to
// one function of HttpComm.h; only CMASendRequest changes a result (-210 becomes eTLStatus_NoServer).
#pragma once

#include "messaging/client/transport/HttpComm.h"

inline constexpr I32 eTLStatus_NoServer = 15;

I32 CMAInit();
I32 CMATerm();
[[nodiscard]] I32 CMACreate(const HttpTransportParams& params, const char* host, UI16 port,
                            std::unique_ptr<HttpCommMgr>* out);
I32 CMARelease(std::unique_ptr<HttpCommMgr>* channel);
// 0, 15 (the server cannot be reached) or the carrier's negative result.
[[nodiscard]] I32 CMASendRequest(HttpCommMgr* channel, const char* path, TMReadFunctionPtr body);
I32 CMACancelRequest(HttpCommMgr* channel);
I32 CMACloseRequest(HttpCommMgr* channel);
I32 CMAGetStatus(HttpCommMgr* channel, HttpCommStatusBlock* status);
[[nodiscard]] I32 CMASelect(HttpCommMgr* channel);
[[nodiscard]] I32 CMARead(HttpCommMgr* channel, UI8* buffer, I32 size, I32* count);
