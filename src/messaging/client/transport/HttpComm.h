// The function interface of the HTTP carrier that the packet transport is written against: one channel is one
// server host and port with one exchange at a time (an HttpCommMgr). The transport-side entry points (httpComm*)
// forward to the manager's function interface (HttpCommMgr*). A null channel gives a failure, never a crash.
//
// Threads: the calls of one channel come from one thread at a time; httpCommCancel and httpCommAbort may come from
// any thread while an exchange runs.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "messaging/client/transport/TMReadFunction.h"

class HttpCommMgr;

// Protocols of the transport parameter block.
inline constexpr I32 kHttpProtocolHttp = 1;
inline constexpr I32 kHttpProtocolHttps = 2;

struct HttpTransportParams {
    std::string name = "Network";
    I32 protocol = kHttpProtocolHttps;
    I32 first = 1;   // kept for the transport; the carrier reads only the protocol
    I32 second = 0;
};

// The transport's status record as the carrier fills it.
inline constexpr I32 kHttpStatusOk = 3;
inline constexpr I32 kHttpStatusFailed = 15;
struct HttpCommStatusBlock {
    I32 status = 0;
    bool timedOut = false;
};

// Codes of the carrier shared with the transport.
inline constexpr I32 eSktErr_NoServer = -210;  // the server cannot be reached (sendCode 15)
inline constexpr I32 kHttpEndOfBody = -3;
inline constexpr I32 kHttpSelectTimeout = -2;
inline constexpr I32 kHttpReadTimeout = -11;

// Transport-side entry points.
I32 httpCommInit();
I32 httpCommTerm();
I32 httpCommGlobalInit();
[[nodiscard]] I32 httpCommCreate(const HttpTransportParams& params, const char* host, UI16 port, void* reserved,
                                 std::unique_ptr<HttpCommMgr>* out);
I32 httpCommRelease(std::unique_ptr<HttpCommMgr>* channel);
// Posts the body pulled from `body` (GET without one) to the channel's server at `path`. 0 when the request went
// out, -210 when the server cannot be reached, otherwise the manager's send code negated (-6 failure, -21 out of
// memory, -28 time-out). The body source is released before the call returns.
[[nodiscard]] I32 httpCommSend(HttpCommMgr* channel, const char* path, TMReadFunctionPtr body);
// Bytes of the response ready to read (> 0), 0, -1 failure or -2 time-out.
[[nodiscard]] I32 httpCommSelect(HttpCommMgr* channel);
// 0 (the destination is full), -3 (the body has ended; *count tells what this call delivered), -9 failure, -11
// time-out.
[[nodiscard]] I32 httpCommRead(HttpCommMgr* channel, UI8* buffer, I32 size, I32* count);
I32 httpCommCancel(HttpCommMgr* channel);
I32 httpCommAbort(HttpCommMgr* channel);
I32 httpCommStatus(HttpCommMgr* channel, HttpCommStatusBlock* status);
I32 httpCommSetTimeout(HttpCommMgr* channel, I32 seconds);
I32 httpCommSetHeaders(HttpCommMgr* channel, const char* headers);
I32 httpCommSuppressErrorCallback(HttpCommMgr* channel, bool flag);
I32 httpCommLastResponseCode(HttpCommMgr* channel);
// The request execution limit ("MCL_EXEC_LIMIT"): wait for and give back a slot around a remote call.
void httpCommExecWait();
void httpCommExecSignal();
// Test hook: the limit as if "MCL_EXEC_LIMIT" had been read as `limit` (0: none). Only while no call runs.
void mclExecLimitSetForTesting(int limit);

// "MCL_NO_ENCRYPTION", read once: true opens transport sessions without payload encryption.
bool mclNoEncryption();
// Test hook: mclNoEncryption answers `value` from now on; nullopt goes back to the user default.
void mclNoEncryptionSetForTesting(std::optional<bool> value);
