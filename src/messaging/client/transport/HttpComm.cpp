/*
 * Adapts plain function calls on a channel pointer to the methods of HttpCommMgr and translates
 * their results into the transport's codes. Each call checks for a null channel before it
 * forwards. Beside the channels there are two process-wide settings: a limit on concurrent calls,
 * set up by httpCommGlobalInit and applied by the wait and signal pair, and the switch that turns
 * payload encryption off.
 */
#include "messaging/client/transport/HttpComm.h"

#include <atomic>
#include <mutex>
#include <new>

#include "messaging/client/transport/HttpCommMgr.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/Semaphore.h"

namespace {

// The manager's function interface; the transport-side entry points forward here.
I32 HttpCommMgrCreate(const char* host, UI16 port, I32 protocol, std::unique_ptr<HttpCommMgr>* out) {
    if (out == nullptr || host == nullptr)
        return TLERR_BadArgument;
    *out = TMTryMake<HttpCommMgr>(host, port, protocol);
    if (!*out)
        return TLERR_NoMemory;
    (*out)->setPort(port);
    return 0;
}

// Send codes become the transport's negative results; "no server" is the carrier's own code.
I32 transportResult(I32 sendCode) {
    // Send codes are positive and go out negated, so a time-out of 28 becomes -28; code 15 is the
    // exception and becomes -210.
    if (sendCode == kHttpCodeOk)
        return 0;
    if (sendCode == kHttpCodeNoServer)
        return eSktErr_NoServer;
    return -sendCode;
}

// A null `slots` means no limit; wait and signal then do nothing.
struct ExecLimit {
    std::once_flag once;
    int64_t limit = 0;
    std::unique_ptr<platform::Semaphore> slots;
};

ExecLimit& execLimit() {
    static ExecLimit limit;
    return limit;
}

void mclExecLimitInit() {
    ExecLimit& l = execLimit();
    // The default is read once per process; a later change to it has no effect.
    std::call_once(l.once, [&l] {
        l.limit = platform::UserDefaults::standard().integerForKey(u"MCL_EXEC_LIMIT");
        if (l.limit > 0)
            l.slots = std::make_unique<platform::Semaphore>(l.limit);
    });
}

}  // namespace

I32 httpCommInit() {
    return 0;
}

I32 httpCommTerm() {
    return 0;
}

I32 httpCommGlobalInit() {
    mclExecLimitInit();
    return 0;
}

I32 httpCommCreate(const HttpTransportParams& params, const char* host, UI16 port, void*,
                   std::unique_ptr<HttpCommMgr>* out) {
    // Any protocol value other than HTTPS opens a plain HTTP channel.
    return HttpCommMgrCreate(host, port, params.protocol == kHttpProtocolHttps ? kHttpProtocolHttps : kHttpProtocolHttp,
                             out);
}

I32 httpCommRelease(std::unique_ptr<HttpCommMgr>* channel) {
    // Destroys the manager, which closes its socket, and leaves the caller's pointer null, so a
    // second release does nothing.
    if (channel != nullptr)
        channel->reset();
    return 0;
}

I32 httpCommSend(HttpCommMgr* channel, const char* path, TMReadFunctionPtr body) {
    if (channel == nullptr || path == nullptr)
        return -kHttpCodeFailure;
    return transportResult(channel->sendRequest(path, std::move(body)));
}

I32 httpCommSelect(HttpCommMgr* channel) {
    return channel == nullptr ? -1 : channel->select();
}

I32 httpCommRead(HttpCommMgr* channel, UI8* buffer, I32 size, I32* count) {
    if (channel == nullptr) {
        if (count != nullptr)
            *count = 0;
        return TLERR_Fail;
    }
    return channel->readResponse(buffer, size, count);
}

I32 httpCommCancel(HttpCommMgr* channel) {
    if (channel != nullptr)
        channel->cancel();
    return 0;
}

I32 httpCommAbort(HttpCommMgr* channel) {
    if (channel != nullptr)
        channel->cancel();
    return 0;
}

I32 httpCommStatus(HttpCommMgr* channel, HttpCommStatusBlock* status) {
    if (channel != nullptr)
        channel->getStatus(status);
    return 0;
}

I32 httpCommSetTimeout(HttpCommMgr* channel, I32 seconds) {
    // Negative values become 0, with which select makes one short poll instead of waiting.
    if (channel != nullptr)
        channel->setTimeout(seconds < 0 ? 0 : seconds);
    return 0;
}

I32 httpCommSetHeaders(HttpCommMgr* channel, const char* headers) {
    if (channel != nullptr)
        channel->setAdditionalHeaders(headers != nullptr ? headers : "");
    return 0;
}

I32 httpCommSuppressErrorCallback(HttpCommMgr* channel, bool flag) {
    if (channel != nullptr)
        channel->setSuppressHttpErrorCallback(flag);
    return 0;
}

I32 httpCommLastResponseCode(HttpCommMgr* channel) {
    return channel == nullptr ? 0 : channel->lastHttpResponseCode();
}

// Blocks while all slots are taken. Each wait needs one httpCommExecSignal afterwards, on failure
// paths too, or the slot is lost for the process.
void httpCommExecWait() {
    ExecLimit& l = execLimit();
    if (l.slots)
        l.slots->wait();
}

void mclExecLimitSetForTesting(int limit) {
    // Uses up the once flag first; otherwise a later httpCommGlobalInit would overwrite the test's
    // limit with the user default.
    mclExecLimitInit();
    ExecLimit& l = execLimit();
    l.limit = limit;
    l.slots = limit > 0 ? std::make_unique<platform::Semaphore>(limit) : nullptr;
}

void httpCommExecSignal() {
    ExecLimit& l = execLimit();
    if (l.slots)
        l.slots->signal();
}

namespace {
// -1: the user default decides; 0 or 1: the test's value.
std::atomic<int> g_noEncryptionOverride{-1};
}  // namespace

bool mclNoEncryption() {
    const int forced = g_noEncryptionOverride.load();
    if (forced >= 0)
        return forced != 0;
    // Initialized on the first call that no override answers, and fixed from then on.
    static const bool value = platform::UserDefaults::standard().boolForKey(u"MCL_NO_ENCRYPTION");
    return value;
}

void mclNoEncryptionSetForTesting(std::optional<bool> value) {
    // true is stored as 1, false as 0 and nullopt as -1, which hands the decision back to the user
    // default.
    g_noEncryptionOverride.store(value ? (*value ? 1 : 0) : -1);
}
