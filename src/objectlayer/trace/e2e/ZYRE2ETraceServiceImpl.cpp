/*
 * Runs one trace at a time through the shared controller. startTrace creates a transaction and
 * then a step, createNewTraceMessage hands out messages tied to a request record, addMessage
 * copies a message's figures into that record, and stopTrace turns the collected document into
 * UTF-8 bytes. uploadTrace works on the bytes it is given and neither reads nor changes the trace
 * state. The two flags, the level, the controller pointer and the current transaction and step
 * share one mutex; addMessage does not take it, because it touches just the message and its
 * record.
 */
#include "objectlayer/trace/e2e/ZYRE2ETraceServiceImpl.h"

#include <cmath>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/trace/e2e/ZYRBTXUploadHandler.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr int32_t kDebug = 5;

// Must be called while an exception is being handled: the bare throw raises that exception again
// so that its type can be sorted out here, and without one in flight it ends the process. A
// platform exception that has no reason gives an empty text.
std::u16string reasonOfCurrentException() {
    try {
        throw;
    } catch (const platform::Exception& e) {
        return e.reason().value_or(u"");
    } catch (const std::exception& e) {
        return platform::u16(e.what());
    } catch (...) {
        // A failure of a type that carries no text: named as unknown rather than lost.
        return u"unknown exception";
    }
}

}  // namespace

// The language runs the initialisation of a local static once, even when several threads arrive
// together, so no lock is needed here.
std::shared_ptr<ZYRE2ETraceServiceImpl> ZYRE2ETraceServiceImpl::getInstance() {
    static std::shared_ptr<ZYRE2ETraceServiceImpl> service = std::make_shared<ZYRE2ETraceServiceImpl>();
    return service;
}

bool ZYRE2ETraceServiceImpl::isTraceEnabled() {
    platform::MutexLock lock(mutex_);
    return started_;
}

// True from stopTrace until the next start or reset. Before the first trace both this and
// isTraceEnabled give false, so the two together tell "never ran" from "ran and ended".
bool ZYRE2ETraceServiceImpl::isTraceStopped() {
    platform::MutexLock lock(mutex_);
    return stopped_;
}

// Just stores the value; startTrace is what passes it to the controller, so a change during a
// running trace takes effect at the next start.
void ZYRE2ETraceServiceImpl::setTraceLevel(int32_t level) {
    platform::MutexLock lock(mutex_);
    traceLevel_ = level;
}

int32_t ZYRE2ETraceServiceImpl::traceLevel() {
    platform::MutexLock lock(mutex_);
    return traceLevel_;
}

void ZYRE2ETraceServiceImpl::startTrace() {
    // Asked before the lock is taken: the messaging client may take its own locks.
    std::optional<std::u16string> name = std::u16string(kDefaultTransactionName);
    std::optional<std::u16string> deviceId = std::u16string();
    try {
        if (auto client = MessagingClientLib::getInstance()) {
            name = client->getAppID();
            deviceId = client->getDeviceID();
        }
    } catch (...) {
        // Whatever was obtained before the failure stays.
    }

    // The check and the new document are one step, so no message lands between them.
    platform::MutexLock lock(mutex_);
    // The refusal comes before any member is changed, so the running trace goes on undisturbed.
    if (started_) {
        throw ZYRE2ETraceIllegalStateException::e2ETraceIllegalStateExceptionWithErrorCode(
            40001, u"E2E tracing has already started.");
    }
    started_ = true;
    stopped_ = false;
    controller_ = &ZYRE2ETraceController::sharedController();
    // The service counts "none" as 0 while the passport scale counts it as 4, hence the mapping.
    // The level is set before the step is created, because a step records its trace flags once, in
    // its constructor.
    controller_->setTraceLevel(ZYRE2ETraceLevelHelper::mappedPassportTraceLevel(traceLevel_));
    // The transaction has to come before the step: creating one renews the root context and resets
    // the counters from which the step builds its name and id.
    transaction_ = controller_->createTransaction();
    transaction_->setTrName(name);
    // setTrName changes the name field alone, while the XML is written from the attributes, so the
    // name has to be put in both places. An absent name removes the attribute.
    transaction_->setTrAttribute(u"name", transaction_->TrName());
    transaction_->setTrAttribute(u"clientHost", deviceId);
    transaction_->setTrAttribute(u"clientType", u"Mobile");
    step_ = controller_->createStep();
    MBO_LOG(kDebug, u"E2ETraceServiceImpl - E2E Tracing has been started !!");
}

std::vector<uint8_t> ZYRE2ETraceServiceImpl::stopTrace() {
    platform::MutexLock lock(mutex_);
    if (!started_) {
        throw ZYRE2ETraceIllegalStateException::e2ETraceIllegalStateExceptionWithErrorCode(
            40002, u"E2E tracing has not been started.");
    }
    // The flags change before the document is written, so if writing throws, the trace already
    // counts as stopped and a second stopTrace gives 40002.
    started_ = false;
    stopped_ = true;
    if (step_)
        step_->endStep();
    MBO_LOG(kDebug, u"E2ETraceServiceImpl - E2E Tracing has been stopped !!");
    // The XML must be taken before endTransaction, since ending a transaction clears its steps and
    // attributes.
    std::u16string xml = controller_->getXML();
    controller_->endTransaction();
    std::string utf8 = platform::u8(xml);
    return std::vector<uint8_t>(utf8.begin(), utf8.end());
}

std::shared_ptr<ZYRE2ETraceMessage> ZYRE2ETraceServiceImpl::createNewTraceMessage() {
    auto message = ZYRE2ETraceMessage::createInstance();
    platform::MutexLock lock(mutex_);
    // startTrace sets the controller and nothing here clears it again, so this tests whether a
    // trace was ever started, not whether one is running.
    if (controller_)
        message->setE2ETraceRequest(controller_->createRequest());
    return message;
}

void ZYRE2ETraceServiceImpl::addMessage(ZYRE2ETraceMessage& message) {
    auto request = message.getE2ETraceRequest();
    if (!request) {
        throw ZYRE2ETraceIllegalStateException::e2ETraceIllegalStateExceptionWithErrorCode(
            40003, u"Failed to add a message. The message could be added already.");
    }
    // The URL is recorded as an explicit null. The figures that follow are stored as decimal text;
    // the return code is formatted as signed, so a negative code keeps its sign.
    request->updateRequestWithValue(platform::NullBox::null(), u"requestURL");
    request->updateRequestWithValue(platform::box(platform::format(u"%u", message.sentBytes())), u"sent");
    request->updateRequestWithValue(platform::box(platform::format(u"%u", message.recvBytes())), u"rcvd");
    request->updateRequestWithValue(platform::box(platform::format(u"%d", message.returnCode())), u"returnCode");
    // A date the message lacks is skipped, which leaves the record's own entry for that key
    // untouched.
    auto setDate = [&](const std::optional<platform::Date>& date, const char16_t* key) {
        if (date)
            request->updateRequestWithValue(std::make_shared<platform::DateBox>(*date), key);
    };
    setDate(message.lastByteSent(), u"lastByteSent");
    setDate(message.firstByteRcvd(), u"firstByteReceived");
    setDate(message.firstByteSent(), u"firstByteSent");
    setDate(message.lastByteRcvd(), u"lastByteReceived");
    // A duration already set on the message wins; 0 means "not measured" and is replaced when both
    // outer times are known. First byte sent at 10.000 s and last byte received at 10.250 s give
    // 250 ms.
    if (message.duration() == 0 && message.firstByteSent() && message.lastByteRcvd()) {
        // The limits are checked before the cast because converting a double outside the range of
        // uint32_t is undefined. The test is written as !(ms > 0) so that NaN, for which every
        // ordering comparison is false, also ends up as 0. Fractions are cut off: 1.9 becomes 1.
        double ms = (*message.lastByteRcvd() - *message.firstByteSent()) * 1000.0;
        // A negative or unmeasurable interval counts as 0; a huge one saturates.
        uint32_t duration = !(ms > 0) ? 0 : ms >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(ms);
        message.setDuration(duration);
    }
    // Written after the step above so that a computed duration reaches the record too.
    request->updateRequestWithValue(platform::box(platform::format(u"%u", message.duration())), u"duration");
    // Empty header texts leave the record's "n.a." in place.
    std::u16string requestHeaders = message.requestHeaders();
    if (!requestHeaders.empty())
        request->updateRequestWithValue(platform::box(requestHeaders), u"requestHeader");
    if (message.request())
        request->updateRequestWithValue(platform::box(*message.request()), u"requestLine");
    std::u16string responseHeaders = message.responseHeaders();
    if (!responseHeaders.empty())
        request->updateRequestWithValue(platform::box(responseHeaders), u"responseHeader");
    // Comes last, once the message's values are in the record.
    request->endRequest();
}

// An absent document is refused at once, but a present one of zero length passes this check and
// goes to the handler.
bool ZYRE2ETraceServiceImpl::uploadTrace(const std::optional<std::vector<uint8_t>>& xml) {
    if (!xml)
        throw ZYRE2ETraceUploadException::e2ETraceUploadExceptionWithErrorCode(40004, u"E2E trace xml is nil");
    std::optional<std::u16string> response;
    try {
        auto handler = ZYRBTXUploadHandler::getInstance(u"");
        // Thrown inside the try block on purpose of control flow: a missing handler is wrapped
        // below and reaches the caller as 21012, like a failed upload.
        if (!handler) {
            throw ZYRBaseException(0, u"addDeviceRegistration: failed creating connection");
        }
        response = handler->upload(*xml);
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        std::u16string text = platform::format(u"BTX upload failed.  Reason: %@", reasonOfCurrentException());
        // The text is passed as an argument, not as the format, because the reason may itself
        // contain percent signs.
        MBO_LOG(kDebug, u"%@", text);
        throw ZYRE2ETraceUploadException::e2ETraceUploadExceptionWithErrorCode(21012, text, std::nullopt,
                                                                               std::current_exception());
    }
    // The match may be anywhere in the answer, so "HTTP/1.1 200 OK" followed by headers counts as
    // success. No answer at all counts as a failure and gives 40005.
    if (response && response->find(u"200 OK") != std::u16string::npos) {
        MBO_LOG(kDebug, u"E2ETraceServiceImpl - BTX is uploaded suceessfully !!");
        return true;
    }
    // The raw answer travels with the exception as its argument; the list stays empty when there
    // was none.
    ZYRBaseException::Arguments arguments;
    if (response)
        arguments.push_back(platform::box(*response));
    throw ZYRE2ETraceUploadException::e2ETraceUploadExceptionWithErrorCode(
        40005, platform::format(u"Response status is not OK.  Response receieved: %@", response), arguments);
}

// The returned pointer keeps the transaction alive for the caller even if a later startTrace
// replaces the member.
std::shared_ptr<ZYRE2ETraceTransaction> ZYRE2ETraceServiceImpl::transaction() {
    platform::MutexLock lock(mutex_);
    return transaction_;
}

std::shared_ptr<ZYRE2ETraceStep> ZYRE2ETraceServiceImpl::step() {
    platform::MutexLock lock(mutex_);
    return step_;
}

void ZYRE2ETraceServiceImpl::resetForTesting() {
    platform::MutexLock lock(mutex_);
    started_ = false;
    stopped_ = false;
    traceLevel_ = 0;
    transaction_.reset();
    step_.reset();
}

}  // namespace objectlayer
