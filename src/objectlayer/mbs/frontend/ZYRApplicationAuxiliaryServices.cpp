/*
 * Supplies the application object with trace records, a registry of named components, the log
 * upload request and the build text. A trace record is allocated before an operation and handed to
 * finishTraceRequest() after it; tracing switched off travels through the pair as a null record.
 * The upload request leaves only with application exceptions for the standard and messaging
 * failures it catches. The registry is the state that changes after construction, and it has its
 * own mutex.
 */
#include "objectlayer/mbs/frontend/ZYRApplicationAuxiliaryServices.h"

#include <cstdio>
#include <exception>

#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceServiceImpl.h"
#include "platform/core/Date.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr const char16_t* kBuildIdentifier = u"kolvaet";
constexpr const char16_t* kSourceBranch = u"main";

// Being [[noreturn]], it lets the switch in sendLogsToServer() do without breaks: no case can fall
// into the next.
[[noreturn]] void raiseApplication(int32_t code, const char16_t* message, std::exception_ptr cause) {
    throw ZYRApplicationRuntimeException(code, std::u16string(message), std::nullopt, std::move(cause));
}

}  // namespace

ZYRApplicationAuxiliaryServices::ZYRApplicationAuxiliaryServices(std::function<bool()> isRegistered,
                                                                 std::function<void()> sendLogs)
    : isRegistered_(std::move(isRegistered)), sendLogs_(std::move(sendLogs)) {}

std::shared_ptr<ZYRE2ETraceService> ZYRApplicationAuxiliaryServices::getE2ETraceService() {
    // Initialised once, even when several threads make the first call together; later calls return
    // the same pointer.
    static const std::shared_ptr<ZYRE2ETraceService> service = ZYRE2ETraceServiceImpl::getInstance();
    return service;
}

std::shared_ptr<ZYRCFSCTraceRequest> ZYRApplicationAuxiliaryServices::allocInitialTraceRequest(
    const std::u16string& operation, int32_t timeoutSeconds) {
    // The level is read once, so both tests below see the same value even if it changes meanwhile.
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    const platform::Date now = platform::Date::now();
    if (level == 1)
        return ZYRCFSCTraceRequest::initWithParams(u"ZYRApplication", operation, std::nullopt, std::nullopt, now,
                                                   std::nullopt, 0, std::nullopt);
    if (level == 2) {
        auto record = ZYRCFSCTraceDetailRequest::initWithParams(u"ZYRApplication", operation, std::nullopt,
                                                                std::nullopt, now, std::nullopt, 0, std::nullopt,
                                                                false, false, false, false, false, std::nullopt,
                                                                std::nullopt);
        // Only the detail record carries the parameters: a timeout of 30 is recorded as
        // "[timeout=30]".
        record->setParameters(u"[timeout=" + platform::u16(std::to_string(timeoutSeconds)) + u"]");
        return record;
    }
    // Callers need no check of their own, since finishTraceRequest() accepts the null record.
    return nullptr;
}

void ZYRApplicationAuxiliaryServices::finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                                         const std::optional<std::u16string>& context) {
    if (!record)
        return;
    // End time and context are set before the record is logged, so that the log receives it
    // complete.
    record->setEndTime(platform::Date::now());
    record->setContext(context);
    ZYRCFSCTrace::log(record);
}

void ZYRApplicationAuxiliaryServices::registerCallableComponent(std::shared_ptr<ZYRCallableComponent> component) {
    if (!component)
        return;
    // The name is read before the pointer is moved away, and outside the lock, so the component's
    // own code does not run under the registry's mutex.
    const std::u16string name = component->name();
    std::lock_guard<std::mutex> lock(componentsMutex_);
    callableComponents_[name] = std::move(component);
}

std::shared_ptr<ZYRCallableComponent> ZYRApplicationAuxiliaryServices::getCallableComponent(
    const std::u16string& name) const {
    std::lock_guard<std::mutex> lock(componentsMutex_);
    const auto found = callableComponents_.find(name);
    // The returned pointer shares ownership, so the component stays usable for the caller even if
    // another one replaces it under that name.
    return found == callableComponents_.end() ? nullptr : found->second;
}

void ZYRApplicationAuxiliaryServices::sendLogsToServer() {
    // A missing registration test counts as not registered. This check stands before the try
    // block, so its error goes straight to the caller.
    if (!isRegistered_ || !isRegistered_())
        raiseApplication(kAppErrNotRegistered,
                         u"The application has not been registered yet. Please call [ZYRApplication registerApplication]",
                         nullptr);
    try {
        // Calling an empty std::function would throw std::bad_function_call; the test gives the
        // caller an application error without a cause instead.
        if (!sendLogs_)
            raiseApplication(kAppErrLogRequestFailed, u"Failed to queue a send-log request.", nullptr);
        sendLogs_();
    } catch (const ZYRApplicationRuntimeException&) {
        // Passes application errors on unchanged, among them the one raised just above, so that
        // they keep their code and are not wrapped again.
        throw;
    } catch (const MessagingClientException& e) {
        // Captured while the handler is active, so the new exception can carry the messaging
        // failure as its cause.
        const std::exception_ptr cause = std::current_exception();
        // Translates the messaging code: 14903 leaves as 3106 and 14904 as 3107, while a code not
        // listed, say 14905, leaves as 3108.
        switch (e.userInfoErrorCode()) {
        case kMclErrSettingsIncomplete:
            raiseApplication(kMclErrSettingsIncomplete, u"Connection properties  incomplete", cause);
        case 14903:
            raiseApplication(kAppErrLogsNotEnabled, u"Sending logs to server is not enabled from VMK.", cause);
        case 14904:
            raiseApplication(kAppErrTooManyLogRequests, u"There are too many pending send-log requests.", cause);
        default:
            raiseApplication(kAppErrLogRequestFailed, u"Failed to queue a send-log request.", cause);
        }
    } catch (const std::exception&) {
        // Other standard exceptions get the general code 3108 too, with the original kept as the
        // cause.
        raiseApplication(kAppErrLogRequestFailed, u"Failed to queue a send-log request.", std::current_exception());
    }
}

std::u16string ZYRApplicationAuxiliaryServices::buildInfo() {
    // The first operand pair must include a std::u16string, because two character pointers cannot
    // be added; each later + then extends that string.
    return u"Library Build info:\n\n\tbuildidentifier=" + std::u16string(kBuildIdentifier) + u"\n\tsourcetime=" +
           kSourceTime + u"\n\tsourcebranch=" + kSourceBranch + u"\n\tproductVersion=" + kProductVersion + u"\n";
}

void ZYRApplicationAuxiliaryServices::printBuildInfo() {
    // The text goes through "%s", so a percent sign in it would be printed and not read as a
    // format. The temporary UTF-8 string lives until the call returns.
    std::fprintf(stderr, "%s", platform::u8(buildInfo()).c_str());
}

}  // namespace objectlayer
