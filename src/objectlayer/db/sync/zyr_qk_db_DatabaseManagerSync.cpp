// The database manager's synchronisation call: fills the engine's synchronisation record from the parameters,
// runs the engine's synchronisation client on the wrapper's connection with an observer of its own, and turns the
// outcome into the object layer's exceptions, trace lines, performance counters and trace statistics.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/api/CVApi.h"
#include "engine/core/CVError.h"
#include "engine/sync/CVSyncClient.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionSyncParams.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/sync/zyr_qk_db_SyncObserver.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/trace/PerformanceAgent.h"
#include "objectlayer/trace/PerformanceCounter.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceSync.h"
#include "objectlayer/trace/ZYRPerfAgentServiceImpl.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceMessage.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Names the interval in which the exchange is measured; fetchInterval() joins it to the caller's
// performance name. The four names below are counters of that interval, read before the exchange
// and written back with its figures added.
constexpr std::u16string_view kHttpRequestInterval = u"HttpRequest";
constexpr std::u16string_view kSentBytes = u"sentBytes";
constexpr std::u16string_view kReceivedBytes = u"receivedBytes";
constexpr std::u16string_view kRoundTrips = u"roundTrips";
constexpr std::u16string_view kNetworkTime = u"networkTime";
using db_shared::kCancelledMessage;
// The group that is synchronised once more after a server message. A call already running for this
// group never repeats itself, which is what ends the recursion in synchronize().
constexpr std::u16string_view kSystemPublications = u"system";
// Authentication values that the server sends with a refused login.
constexpr int32_t kAuthValueLoginFailed = 3006;
constexpr int32_t kAuthValueTokenFailed = 4000;
// Bytes of the buffers the error text and each error parameter are read into, as the message has always had them.
constexpr size_t kSyncErrorTextSize = 80;

// An absent text and an empty one both become an empty string, so the engine's record does not
// tell them apart.
std::string utf8(const std::optional<std::u16string>& text) {
    return text ? platform::u8(*text) : std::string();
}

// Reads a counter as a number and answers 0 when the interval, the counter or its text is missing.
// std::stoll takes the leading digits, so "1200" gives 1200 and "12ms" gives 12, while "abc" or a
// number beyond 64 bits throws and ends as 0.
int64_t counterValue(const std::shared_ptr<PerformanceCounter>& counter, std::u16string_view name) {
    if (!counter)
        return 0;
    const auto text = counter->getCounterValue(std::u16string(name));
    if (!text || text->empty())
        return 0;
    try {
        return std::stoll(platform::u8(*text));
    } catch (const std::exception&) {
        return 0;  // a counter that is not a number counts as missing
    }
}

// The figures an interval had before this call, read when measuring starts.
struct IntervalStart {
    int64_t sentBytes = 0;
    int64_t receivedBytes = 0;
    int64_t roundTrips = 0;
    int64_t networkTime = 0;
};

// Answers null when no performance agent is set, so callers must check the result; counterValue()
// does so itself.
std::shared_ptr<PerformanceCounter> fetchInterval(const std::u16string& name) {
    const auto agent = ZYRPerfAgentServiceImpl::getInstance()->delegate();
    return agent ? agent->getInterval(ZYRPerfAgentServiceImpl::intervalNameWithType(
                       name, std::u16string(kHttpRequestInterval)))
                 : nullptr;
}

}  // namespace

// Turns the JSON into UTF-8, then Base64, then pieces of kAuthParmChunkSize characters. The result
// has kMaxAuthParms entries whatever the input, and joining the leading pieces in order gives the
// Base64 text back.
std::vector<std::string> zyr_qk_db_DatabaseManagerImpl::encodeAuthParms(const std::optional<std::u16string>& json) {
    std::vector<std::string> parms;
    if (json) {
        const std::string bytes = platform::u8(*json);
        const std::string text =
            platform::u8(ZYRBase64Encoding::encode(std::vector<uint8_t>(bytes.begin(), bytes.end())));
        // Rounds up, so that a remainder gets a piece of its own: one character more than a full
        // piece makes 2 pieces, exactly one full piece makes 1, and an empty text makes 0.
        const size_t chunks = (text.size() + kAuthParmChunkSize - 1) / kAuthParmChunkSize;
        if (chunks > kMaxAuthParms) {
            throw ZYRPersistenceException(kErrAuthParmsTooLong,
                                          u"the length of personalization parameters exceeds the limit of "
                                          u"authenticate parameters and the safe length is 32k bytes");
        }
        for (size_t i = 0; i < chunks; ++i)
            parms.push_back(text.substr(i * kAuthParmChunkSize, kAuthParmChunkSize));
    }
    // Only ever lengthens the list, because the check above has bounded the pieces. Unused places
    // hold "x"; without any JSON all of them do.
    parms.resize(kMaxAuthParms, "x");
    return parms;
}

// Copies the observer's row counts into the trace record. It does nothing unless there is a
// record, an observer and an enabled trace, so synchronize() can call it without checks.
void zyr_qk_db_DatabaseManagerImpl::setTraceStatistics(const std::shared_ptr<ZYRCFSCTraceSync>& record,
                                                       const std::shared_ptr<zyr_qk_db_SyncObserver>& observer,
                                                       const std::optional<std::u16string>& publications) {
    if (!record || !observer || !ZYRCFSCTrace::isEnabled())
        return;
    // The table map goes into the record only when the call named no publications.
    if (!publications)
        record->setMBOMap(observer->tableMBOMap());
    record->setInsertRowsSent(observer->sentInserts());
    record->setInsertRowsRecvd(observer->rcvdInserts());
    record->setUpdateRowsSent(observer->sentUpdates());
    record->setUpdateRowsRecvd(observer->rcvdUpdates());
    record->setDeleteRowsSent(observer->sentDeletes());
    record->setDeleteRowsRecvd(observer->rcvdDeletes());
}

// Returns normally only after a successful synchronisation; failures leave as exceptions. The
// order matters: measuring starts first, the guard that ends it is set up next, and only then
// comes work that can throw, such as encoding the authentication parameters. After a server
// message the function calls itself once for the system group and still throws the first failure.
void zyr_qk_db_DatabaseManagerImpl::synchronize(const std::shared_ptr<ZYRConnectionWrapper>& wrapper,
                                                const std::shared_ptr<ZYRConnectionSyncParams>& params,
                                                const std::shared_ptr<ZYRSyncStatusListener>& listener,
                                                const std::shared_ptr<platform::DictionaryBox>& mboMap,
                                                const std::shared_ptr<ZYRE2ETraceMessage>& e2eTrace,
                                                const std::optional<std::u16string>& performanceName,
                                                const std::shared_ptr<ZYRCFSCTraceSync>& cfscTrace) {
    // Checked before any interval is started, so this early exit leaves nothing to stop or write
    // back.
    if (!wrapper || !params || wrapper->getConnection() == nullptr)
        throw ZYRSynchronizeException(kErrSyncFailed, u"Sync failed: no connection");
    CVConnection* connection = wrapper->getConnection();
    CVContext* context = connection->GetEngineConnection();
    const auto profile = wrapper->getConnectionProfile();

    // 1-2. What measures the exchange.
    const bool measuring = ZYRPerfAgentServiceImpl::isEnabled() && performanceName.has_value();
    std::shared_ptr<ZYRE2ETraceMessage> trace;
    // A message of this call's own collects the times, even when the caller passed one. The
    // observer writes to it, and the guard below copies the times to the caller's message and
    // derives the network time from them.
    if (e2eTrace || measuring)
        trace = ZYRE2ETraceMessage::createInstance();
    IntervalStart start;
    if (measuring) {
        const auto interval = fetchInterval(*performanceName);
        // Taken before the interval starts, because the guard later writes sums rather than bare
        // figures: 1000 bytes here and 250 sent in this call end as 1250.
        start = {counterValue(interval, kSentBytes), counterValue(interval, kReceivedBytes),
                 counterValue(interval, kRoundTrips), counterValue(interval, kNetworkTime)};
        ZYRPerfAgentServiceImpl::getInstance()->startInterval(*performanceName, std::u16string(kHttpRequestInterval));
    }

    // Declared ahead of the guard, which holds it by reference. Locals are destroyed in reverse
    // order, so observer, trace and start still exist when the guard runs.
    std::shared_ptr<zyr_qk_db_SyncObserver> observer;
    // 15. However the call ends: the byte totals and times to the trace message and the interval's counters.
    struct Finally {
        std::function<void()> run;
        // A destructor is noexcept by default, and this one may run while a synchronisation
        // exception is already on its way. An exception escaping here would end the process.
        ~Finally() {
            try {
                run();
            } catch (...) {
                // Measuring must not replace the outcome of the synchronisation.
            }
        }
    } finally{[&] {
        // The observer is still null when the call fails before step 5, for example on
        // authentication parameters that are too long; the totals are then 0.
        const uint32_t sent = observer ? observer->sentBytes() : 0;
        const uint32_t received = observer ? observer->receivedBytes() : 0;
        if (e2eTrace && trace) {
            e2eTrace->setRecvBytes(received);
            e2eTrace->setSentBytes(sent);
            e2eTrace->setFirstByteSent(trace->firstByteSent());
            e2eTrace->setFirstByteRcvd(trace->firstByteRcvd());
            e2eTrace->setLastByteSent(trace->lastByteSent());
            e2eTrace->setLastByteRcvd(trace->lastByteRcvd());
        }
        if (measuring) {
            ZYRPerfAgentServiceImpl::getInstance()->stopInterval(*performanceName);
            const auto interval = fetchInterval(*performanceName);
            // Leaves only the lambda; there is no interval to write the counters to.
            if (!interval)
                return;
            const auto put = [&](std::u16string_view name, int64_t value) {
                interval->setCounterValue(std::u16string(name), platform::format(u"%lld", static_cast<long long>(value)));
            };
            put(kSentBytes, start.sentBytes + sent);
            put(kReceivedBytes, start.receivedBytes + received);
            // Each call counts as one round trip, whether it succeeded or failed. The repeat for
            // the system group runs as a call of its own.
            put(kRoundTrips, start.roundTrips + 1);
            // Both ends are needed for a duration. A run that never reported the header being sent
            // or the download being committed leaves the network time counter as it was.
            if (trace && trace->firstByteSent() && trace->lastByteRcvd()) {
                // The difference is in seconds, so 1.2345 becomes 1234.5 and is cut to 1234 below.
                const double ms = (trace->lastByteRcvd()->timeIntervalSinceReferenceDate() -
                                   trace->firstByteSent()->timeIntervalSinceReferenceDate()) * 1000.0;
                // Cut toward zero into 32 bits; a clock that jumped gives no nonsense beyond that range.
                const double clamped = std::fmax(std::fmin(std::trunc(ms), std::numeric_limits<int32_t>::max()),
                                                 std::numeric_limits<int32_t>::min());
                // The conversion relies on the clamping above, since converting a double outside
                // the range of int32_t is undefined behaviour.
                put(kNetworkTime, start.networkTime + static_cast<int32_t>(clamped));
            }
        }
    }};

    // 3. The engine's record.
    CVSyncInfo info;
    // Comes before the assignments, so that the values set below are the ones the engine call
    // receives.
    connection->ResetSyncInfo(&info);
    info.stream = params->isHttps() ? "https" : "http";
    info.continueDownload = params->isResumePartialDownload() ? 1 : 0;
    info.keepPartialDownload = params->isKeepPartialDownload() ? 1 : 0;
    info.version = utf8(params->version());
    info.userName = utf8(params->userName());
    info.password = CVSecretText(utf8(params->password()));
    info.streamParms = CVSecretText(utf8(params->streamParams()));
    info.publications = utf8(params->publications());
    info.additionalParms = utf8(params->tableOrder());
    info.uploadOnly = params->uploadOnly() ? 1 : 0;

    // 4. The authentication parameters; nothing has been sent when they do not fit.
    const auto& auth = params->authenticationParams();
    const std::vector<std::string> authParms =
        encodeAuthParms(auth ? std::optional<std::u16string>(auth->toString()) : std::nullopt);
    info.authParms.assign(authParms.begin(), authParms.end());

    // 5. The observer of this call.
    observer = listener ? zyr_qk_db_SyncObserver::initWithParameters(listener, mboMap, trace)
                        : zyr_qk_db_SyncObserver::initWithParameters(nullptr, nullptr, trace);
    // Lets the observer ask whether synchronisation is still enabled. The observer holds the
    // manager weakly, so an observer left in the registry after the call does not keep the manager
    // alive.
    observer->setDbMgr(std::static_pointer_cast<zyr_qk_db_DatabaseManagerImpl>(weak_from_this().lock()));
    // Must be set before the engine call: without a context the observer reports an error state
    // with code 0 and no text.
    observer->setEngineContext(context);

    // 6. The engine call.
    CVSyncOutcome outcome;
    // Success needs both a true result and an sqlcode that is not negative; a positive one, a
    // warning, passes. The engine gets a bare pointer to the observer, which the local shared
    // pointer keeps alive during the call.
    const bool ok = cvSynchronize(context, &info, zyr_qk_db_SyncObserver::getObserverFunc(), observer.get(), &outcome) &&
                    context->sqlcode >= 0;
    // Placed ahead of the test for success, so a failed run also leaves its row counts in the
    // trace record.
    setTraceStatistics(cfscTrace, observer, params->publications());
    if (ok) {
        ZYRSqlTrace::log(profile, u"the sync result: Sync was successful.");
        return;
    }

    // 8. The failure.
    CVError error;
    // The copy is taken before anything else is done with the failure, as its code decides every
    // branch that follows.
    error.CopyFromContext(context);
    const int32_t code = error.sqlcode;
    // Either record may say that part of the download was kept; one is enough.
    const bool partialKept = outcome.partialDownloadRetained != 0 || info.partialDownloadRetained != 0;
    // An interruption and a rejected upload both leave early. They reach neither the application's
    // notice, nor the authentication check, nor the repeat for the system group.
    if (code == kCVErrInterrupted) {
        ZYRSqlTrace::log(profile, u"the sync result: Sync was interrupted.");
        throw ZYRSynchronizeException(partialKept ? kErrSyncPartialDownloadKept : kErrSyncCancelled,
                                      std::u16string(kCancelledMessage));
    }
    if (code == kCVErrServerRejected) {
        ZYRSqlTrace::log(profile, u"the sync result: Sync upload failed at server.");
        throw ZYRSynchronizeException(kErrSyncUploadRejected, u"sync failed: upload failed at server");
    }
    char errorText[kSyncErrorTextSize] = {};
    cvErrorGetString(&error, errorText, sizeof errorText);
    // The bare engine text, kept apart from the message that grows below; it becomes the
    // exception's argument and the text of its cause.
    const std::u16string errorString = platform::u16(std::string_view(errorText));
    std::u16string message = platform::format(u"Sync failed: %s", errorText);
    const size_t parameterCount = cvErrorGetParameterCount(&error);
    // Parameters are numbered from 1. Two of them give a message such as "Sync failed:
    // text;Parameter 1:a;Parameter 2:b".
    for (size_t n = 1; n <= parameterCount; ++n) {
        char parameter[kSyncErrorTextSize] = {};
        // One byte less than the buffer is offered, so the last byte keeps its zero and the text
        // is terminated at any length.
        cvErrorGetParameter(&error, n, parameter, kSyncErrorTextSize - 1);
        message += platform::format(u";Parameter %i:%s", static_cast<int>(n), parameter);
    }

    // 9. A communication failure is also the application's news.
    const std::string streamErrorText(outcome.streamErrorText,
                                      strnlen(outcome.streamErrorText, sizeof outcome.streamErrorText));
    if (code == kCVErrCommunication) {
        try {
            std::u16string notice = u"Tessaro synchronization communication error";
            if (!streamErrorText.empty())
                notice = platform::format(u"%@: %@", notice, platform::u16(streamErrorText));
            if (const auto application = ZYRApplication::getInstance()) {
                if (const auto callback = application->applicationCallback())
                    callback->onHttpCommunicationError(static_cast<int32_t>(outcome.streamErrorCode), notice, nullptr);
            }
        } catch (...) {
            // The application's handling of the notice does not change the synchronisation's outcome.
        }
    }

    // 10-11. The exception, with the message the server's authentication value gives it.
    int32_t exceptionCode = kErrSyncFailed;
    // A copy made at this point: the stream details added to message in step 12 appear in the
    // trace line but not in the exception.
    std::u16string exceptionMessage = message;
    // A refused login takes precedence over a kept partial download. Other authentication values
    // fall through to the next test, even with the same engine code.
    if (code == kCVErrAuthFailed && (outcome.authValue == kAuthValueLoginFailed || outcome.authValue == kAuthValueTokenFailed)) {
        exceptionCode = kErrSyncLoginFailed;
        exceptionMessage = platform::format(u"loginFail,%@", message);
    } else if (partialKept) {
        exceptionCode = kErrSyncPartialDownloadKept;
    }
    // The engine's own code rides along as the cause, so that a caller tells a failure by its code.
    const ZYRSynchronizeException exception(
        exceptionCode, exceptionMessage, ZYRBaseException::Arguments{platform::box(errorString)},
        std::make_exception_ptr(ZYRBaseException::baseExceptionWithErrorCode(code, errorString)));
    // Runs before the trace line and the repeat, so an exception thrown from here would replace
    // the one just built and skip both.
    ZYRAuthExceptionUtil::checkAuthValueAfterSync(outcome.authValue, &exception);

    // 12.
    if (code == kCVErrCommunication) {
        message += platform::format(u"Details:\nStreamErrorCode = %d\nStreamErrorMessage = %s\n",
                                    static_cast<int>(outcome.streamErrorCode), streamErrorText.c_str());
    }
    ZYRSqlTrace::log(profile, u"the sync failed: %@", message);

    // 13. A server message while synchronising other groups: the system group is synchronised once more, so the
    // server's settings and the package's properties arrive before the failure is reported.
    const auto& publications = params->publications();
    // The first condition stops the nested call from repeating again, since it runs with the
    // system group. The last one leaves out failures whose message carries the marker for a wrong
    // id or password.
    if ((!publications || *publications != kSystemPublications) && code == kCVErrServerMessage &&
        ZYRStringUtil::indexOf(message, u"INVALID_TESSARO_ID_OR_PASSWORD") == -1) {
        ZYRSqlTrace::log(profile, u"the sync failed with a server message: synchronizing the group %@ once",
                         std::u16string(kSystemPublications));
        // Changes the caller's own parameter object, which keeps the system group and the cleared
        // table order after the call.
        params->setPublications(std::u16string(kSystemPublications));
        params->setTableOrder(std::nullopt);
        // The authentication JSON names the publications as well, so it is changed together with
        // the parameter itself.
        if (params->authenticationParams())
            params->authenticationParams()->setString(u"publications", std::u16string(kSystemPublications));
        try {
            // This call's listener, trace objects and performance name are not handed on. The
            // nested observer takes this one's place in the thread's registry entry, but the local
            // pointer keeps the first alive, so the guard still reports the first run's bytes.
            synchronize(wrapper, params);
        } catch (...) {
            // The first failure is the one reported.
        }
    }
    // The guard runs as the stack unwinds, therefore the interval is stopped only after any repeat
    // has ended.
    throw exception;
}

}  // namespace objectlayer
