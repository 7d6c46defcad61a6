/*
 * Turns the client's queued, asynchronous request into a call that blocks until the answer or a
 * time limit. SubmitSync enters a SubmitWaiter from its own stack in the process-wide table under
 * the request handle; Response finds it there and gives it the answer, of which the waiter keeps a
 * copy, and the submitting thread then passes that on to the caller's handler. Locks are taken in
 * the order submitMutex_, table mutex, waiter mutex. The entry must be gone before SubmitSync
 * returns, since the waiter ends with it.
 */
#include "messaging/device/AmpSubmit.h"

#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <optional>
#include <string>

#include "messaging/common/CqdBinary.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/device/ClientApp.h"

namespace {

using qd::wire::QdDataType;

constexpr const char* kBadResponseText = "Bad response XML from server";

struct WaiterTable {
    std::mutex mutex;
    std::map<I32, ISyncAmpResponseHandler*> entries;  // guarded by mutex
};

WaiterTable& waiters() {
    static WaiterTable table;
    return table;
}

std::string formatCode(I32 code) {
    return "Error code: " + std::to_string(code);
}

// The waiting handler of one SubmitSync: keeps the answer for the submitting thread.
class SubmitWaiter final : public ISyncAmpResponseHandler {
  public:
    // Called by Response with the table lock held. A null response is kept as an empty text, so it
    // still counts as an answer and ends the wait.
    void processResp(const char* response) override {
        std::lock_guard<std::mutex> lock(mutex_);
        response_ = std::string(response != nullptr ? response : "");
        answered_ = true;
        changed_.notify_all();
    }
    void processException(const char* message, I32 code) override {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = SubmitFailure{message != nullptr ? message : "", code};
        answered_ = true;
        changed_.notify_all();
    }
    bool waitFor(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers an answer that came before the wait began, as well as wake-ups
        // without an answer.
        return changed_.wait_for(lock, wait, [this] { return answered_; });
    }
    // After the entry is gone: hands what came to `handler`; false when nothing came.
    bool deliver(ISyncAmpResponseHandler& handler) {
        std::optional<std::string> response;
        std::optional<SubmitFailure> failure;
        {
            // Copies are taken under the lock and the handler is called after its release, so the
            // handler's work never runs under mutex_. failure_ is looked at first and wins when
            // both are set.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!answered_)
                return false;
            response = response_;
            failure = failure_;
        }
        if (failure)
            handler.processException(failure->text.c_str(), failure->code);
        else
            handler.processResp(response->c_str());
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool answered_ = false;
    std::optional<std::string> response_;
    std::optional<SubmitFailure> failure_;
};

}  // namespace

void AddSyncAmpWaiter(I32 requestId, ISyncAmpResponseHandler* handler) {
    std::lock_guard<std::mutex> lock(waiters().mutex);
    // An id entered again replaces its earlier handler.
    waiters().entries[requestId] = handler;
}

void RemoveSyncAmpWaiter(I32 requestId) {
    std::lock_guard<std::mutex> lock(waiters().mutex);
    waiters().entries.erase(requestId);
}

// The lock is released before the caller uses the pointer, so the handler's owner must keep it
// alive meanwhile. Response does its own lookup instead, to hold the lock through the call.
ISyncAmpResponseHandler* FindSyncAmpWaiter(I32 requestId) {
    std::lock_guard<std::mutex> lock(waiters().mutex);
    auto it = waiters().entries.find(requestId);
    return it != waiters().entries.end() ? it->second : nullptr;
}

// A non-empty message stays the text in every branch; the code changes in one case only. With 1053
// the mask clears bits 31 and 29 of the native code, so 0x8000006E becomes 0x6E, which is 110, and
// the failure gets code 110 with "Response too large". Other native codes keep 1053 and, without a
// message, give "Error code: 1053".
SubmitFailure SubmitFailureOf(I32 errorCode, I32 nativeCode, const char* message) {
    const bool hasMessage = message != nullptr && message[0] != '\0';
    SubmitFailure failure{hasMessage ? message : "", errorCode};
    if (errorCode == kSubmitErrTransport) {
        if ((nativeCode & kSubmitNativeCodeMask) == kSubmitNativeResponseTooLarge) {
            failure.code = kSubmitNativeResponseTooLarge;
            if (!hasMessage)
                failure.text = "Response too large";
        } else if (!hasMessage) {
            failure.text = formatCode(errorCode);
        }
    } else if (!hasMessage) {
        if (errorCode == kSubmitErrCannotConnect || errorCode == kSubmitErrCannotConnectOther)
            failure.text = "Unable to connect to server";
        else if (errorCode == kSubmitErrResponseTimeout)
            failure.text = "Server response time out";
        else
            failure.text = formatCode(errorCode);
    }
    return failure;
}

CQdAmpSubmitProcessor::CQdAmpSubmitProcessor(qd::CqdConnection* connection, CClientApp* app)
    : CqdObject(connection), app_(app) {}

CQdAmpSubmitProcessor::~CQdAmpSubmitProcessor() = default;

bool CQdAmpSubmitProcessor::SubmitSync(ETINT32 moduleId, ETINT32 moduleVersion, const std::vector<uint8_t>& requestData,
                                       ISyncAmpResponseHandler& handler, std::chrono::milliseconds wait,
                                       const TCHAR* serverObject) {
    // Held until return, the handler's callbacks included, so a handler must not submit again
    // through the same processor: std::mutex is not recursive.
    std::lock_guard<std::mutex> one(submitMutex_);
    busy_.store(true);
    SubmitWaiter waiter;
    I32 requestId = 0;
    {
        // The entry exists before the client queue can answer the request.
        std::lock_guard<std::mutex> lock(waiters().mutex);
        // Error and parameters of an earlier submit are dropped first, so the checks before and
        // after ExecuteLimited see only what this submit caused.
        GetLastErr()->Clear();
        ClearParams();
        qd::CqdString deviceId("");
        if (qd::CqdConnection* connection = GetConnection())
            deviceId = qd::CqdString(connection->GetDeviceId());
        CqdBinary data;
        data.SetData(requestData.data(), static_cast<UI32>(requestData.size()));
        (void)AddParam("DeviceName", static_cast<qd::QD_DATATYPE>(QdDataType::String), false, deviceId.c_str());
        (void)AddParam("ModuleId", static_cast<qd::QD_DATATYPE>(QdDataType::Long), false, &moduleId);
        (void)AddParam("ModuleVersion", static_cast<qd::QD_DATATYPE>(QdDataType::Long), false, &moduleVersion);
        (void)AddParam("RequestData", static_cast<qd::QD_DATATYPE>(QdDataType::Binary), false, &data);
        qd::CqdRequestOptions options;
        options.setCommand(QD_CMD_ASYNC_CALL);
        // The whole seconds of the wait plus one, so that below the cap the client's limit lies
        // beyond the wait here: 1500 ms gives 2, 30000 ms gives 31. The cap of 0xFFFF keeps the
        // value within an unsigned short.
        options.setClientTimeout(static_cast<unsigned short>(
            std::min<long long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count() + 1, 0xFFFF)));
        options.setAsyncObjectName(kSubmitSyncAmpResponseName);
        if (GetLastErr()->ErrorCode() == 0)
            ExecuteLimited(&options, serverObject, kSyncSubmitMethod);
        const I32 code = GetLastErr()->ErrorCode();
        // A zero handle without an error also counts as a failure, because there is no id by which
        // an answer could be matched; it is reported as kRmiErrNoQdcaClient.
        if (code != 0 || options.getRequestHandle() == 0) {
            CqdError* error = GetLastErr();
            // Text and code are copied before CheckAndLogQdError runs, so nothing it does to the
            // last error can change what the handler gets.
            const SubmitFailure failure =
                SubmitFailureOf(code != 0 ? code : qd::kRmiErrNoQdcaClient, error->NativeErrorCode(), error->Message());
            if (app_ != nullptr)
                (void)app_->CheckAndLogQdError();
            busy_.store(false);
            handler.processException(failure.text.c_str(), failure.code);
            return false;
        }
        requestId = static_cast<I32>(options.getRequestHandle());
        waiters().entries[requestId] = &waiter;
    }
    (void)waiter.waitFor(wait);
    // Response holds the table lock for the whole hand-over, so once this returns no other thread
    // can be using the waiter. The result of the wait is ignored because an answer may still
    // arrive between the time-out and this removal; deliver then finds it and it counts as in
    // time.
    RemoveSyncAmpWaiter(requestId);
    const bool delivered = waiter.deliver(handler);
    if (!delivered) {
        QdLogf(CqdCALog::eLevel1, "CQdAmpSubmitProcessor: no answer to request %d in time",
               static_cast<int>(requestId));
        handler.processException(SubmitFailureOf(kSubmitErrResponseTimeout, 0, nullptr).text.c_str(),
                                 kSubmitErrResponseTimeout);
    }
    busy_.store(false);
    return delivered;
}

void CQdcaSubmitSyncAmpResponse::Response(I32 requestId, CqdError* error, const TCHAR* methodName,
                                          qd::CqdParamList* results) {
    std::lock_guard<std::mutex> lock(waiters().mutex);
    auto it = waiters().entries.find(requestId);
    if (it == waiters().entries.end() || it->second == nullptr)
        return;
    ISyncAmpResponseHandler* handler = it->second;
    if (error != nullptr) {
        const SubmitFailure failure = SubmitFailureOf(error->ErrorCode(), error->NativeErrorCode(), error->Message());
        handler->processException(failure.text.c_str(), failure.code);
        return;
    }
    // The method name is compared without regard to case; a null or different name is answered
    // with kBadResponseText.
    if (methodName != nullptr && strcasecmp(methodName, kSyncSubmitMethod) == 0) {
        qd::CqdParam* value = results != nullptr ? results->getReturnParam() : nullptr;
        if (value != nullptr) {
            qd::CqdString text("");
            (void)value->GetString(text);
            handler->processResp(text.c_str());
        }
    } else {
        handler->processException(kBadResponseText, kSubmitErrBadResponse);
    }
    // The iterator is still valid because the table lock has been held since find and a handler
    // must not change the table.
    waiters().entries.erase(it);
}
