#include "objectlayer/trace/e2e/ZYRE2ETraceRequest.h"

#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceSettings.h"
#include "platform/core/Format.h"
#include "platform/text/Redaction.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kPassportHeader = u"QOR-PASSPORT";

platform::ObjectPtr text(const char16_t* value) {
    return platform::box(value);
}

const platform::ObjectPtr& nullMarker() {
    static const platform::ObjectPtr marker = platform::NullBox::null();
    return marker;
}

bool holdsValue(const platform::ObjectPtr& value) {
    return value && !platform::NullBox::isNull(value);
}

std::u16string textOf(const platform::ObjectPtr& value) {
    if (auto date = std::dynamic_pointer_cast<platform::DateBox>(value))
        return ZYRE2ETimestamp::stringTimestampFromDate(date->date());
    return value ? value->description() : std::u16string();
}

}  // namespace

ZYRE2ETraceRequest::ZYRE2ETraceRequest() : transportId_(QOR_ExtendedPassport::getuuidAsData()) {
    auto& settings = ZYRE2ETraceSettings::sharedManager();
    auto root = settings.RootContext();
    passport_ = std::make_shared<QOR_ExtendedPassport>(root, settings.TraceLevel(), transportId_, root);
    platform::MutexLock lock(mutex_);
    stepNo_ = settings.StepCount();
    reqNo_ = settings.RequestCount();
    record_.set(u"x-timestamp", platform::box(ZYRE2ETimestamp::stringTimestamp()));
    record_.set(u"duration", text(u"0"));
    record_.set(u"returnCode", text(u"0"));
    record_.set(u"sent", text(u"0"));
    record_.set(u"rcvd", text(u"0"));
    record_.set(u"firstByteSent", nullMarker());
    record_.set(u"lastByteSent", nullMarker());
    record_.set(u"firstByteReceived", nullMarker());
    record_.set(u"lastByteReceived", nullMarker());
    record_.set(u"requestLine", text(u"n.a."));
    record_.set(u"requestHeader", text(u"n.a."));
    record_.set(u"responseHeader", text(u"n.a."));
    record_.set(u"additionalInfo", nullMarker());
    record_.set(u"responseFile", nullMarker());
}

std::shared_ptr<ZYRE2ETraceRequest> ZYRE2ETraceRequest::createRequest(const platform::ObjectPtr& ignored) {
    (void)ignored;
    return std::make_shared<ZYRE2ETraceRequest>();
}

std::u16string ZYRE2ETraceRequest::getXML() {
    platform::MutexLock lock(mutex_);
    attributes_.clear();
    attributes_.set(u"dsrGuid", QOR_ExtendedPassport::hexString(transportId_));
    attributes_.set(u"id", platform::format(u"%u", reqNo_));

    if (std::dynamic_pointer_cast<platform::DateBox>(record_.get(u"firstByteSent")) &&
        platform::NullBox::isNull(record_.get(u"lastByteSent"))) {
        record_.set(u"lastByteSent", record_.get(u"firstByteSent"));
    }
    if (platform::NullBox::isNull(record_.get(u"requestLine"))) {
        auto url = record_.get(u"requestURL");
        if (holdsValue(url)) {
            record_.set(u"requestLine",
                        platform::box(textOf(record_.get(u"requestMethod")) + u" " + textOf(url) + u" HTTP/1.1"));
            record_.remove(u"requestURL");
        }
        auto header = record_.get(u"requestHeader");
        if (holdsValue(header))
            record_.set(u"requestHeader", platform::box(textOf(record_.get(u"requestLine")) + u"\n" + textOf(header)));
    }

    std::u16string out = u"<Message" + attributes_.xml() + u" name=\"\" protocol=\"http\">\r\n";
    for (const auto& [key, value] : record_.entries()) {
        if (!holdsValue(value) || key == u"requestMethod")
            continue;
        out += u"<" + key + u">";
        // The document is uploaded: request lines and headers carry credentials, cookies and passwords in URLs. The
        // passport stays: it is what ties the document to the server's own trace of the request.
        const std::u16string shown = platform::redactValueExcept(key, textOf(value), {kPassportHeader});
        if (key == u"requestLine")
            out += e2exml::cdata(shown);
        else if (key == u"requestHeader" || key == u"responseHeader")
            out += e2exml::cdata(shown + u"\r\n");
        else
            out += e2exml::escapeText(shown);
        out += u"</" + key + u">\r\n";
    }
    out += u"</Message>\r\n";
    return out;
}

bool ZYRE2ETraceRequest::updateRequestWithValue(const platform::ObjectPtr& value, const std::u16string& key) {
    if (!value) {
        ZYRSystemLog::write(u"An Exception occured");
        return false;
    }
    platform::MutexLock lock(mutex_);
    record_.set(key, value);
    return true;
}

bool ZYRE2ETraceRequest::updateRequestElementsWithDictionary(const platform::DictionaryBox& map) {
    for (const auto& [key, value] : map.entries()) {
        if (auto nested = std::dynamic_pointer_cast<platform::DictionaryBox>(value))
            updateRequestWithValue(platform::box(stringFromDictionary(*nested)), key);
        else
            updateRequestWithValue(value, key);
    }
    return true;
}

std::u16string ZYRE2ETraceRequest::stringFromDictionary(const platform::DictionaryBox& map) {
    std::u16string out;
    for (const auto& [key, value] : map.entries()) {
        if (platform::NullBox::isNull(value))
            continue;
        out += key + u": " + platform::describe(value) + u"\r\n";
    }
    return out;
}

void ZYRE2ETraceRequest::setDateLocked(const std::u16string& key, platform::Date date) {
    record_.set(key, std::make_shared<platform::DateBox>(date));
}

void ZYRE2ETraceRequest::markSending() {
    platform::MutexLock lock(mutex_);
    setDateLocked(u"firstByteSent", platform::Date::now());
}

void ZYRE2ETraceRequest::markSent() {
    platform::MutexLock lock(mutex_);
    setDateLocked(u"lastByteSent", platform::Date::now());
}

void ZYRE2ETraceRequest::markReceiving() {
    platform::MutexLock lock(mutex_);
    setDateLocked(u"firstByteReceived", platform::Date::now());
}

void ZYRE2ETraceRequest::markReceived() {
    platform::Date now = platform::Date::now();
    platform::MutexLock lock(mutex_);
    setDateLocked(u"lastByteReceived", now);
    if (auto sent = std::dynamic_pointer_cast<platform::DateBox>(record_.get(u"firstByteSent")))
        record_.set(u"duration", platform::box(platform::format(u"%.0f", (now - sent->date()) * 1000.0)));
}

std::u16string ZYRE2ETraceRequest::PassportHttpHeader() const {
    return passport_->passportHttpHeader();
}

std::u16string ZYRE2ETraceRequest::CorrelationIdHttpHeader() const {
    return platform::format(u"%@-%lu-%lu", passport_->correlationIdHttpHeader(), mStepNo(), mReqNo());
}

std::shared_ptr<platform::DictionaryBox> ZYRE2ETraceRequest::mRequest() const {
    platform::MutexLock lock(mutex_);
    return std::make_shared<platform::DictionaryBox>(record_);
}

platform::ObjectPtr ZYRE2ETraceRequest::recordValue(std::u16string_view key) const {
    platform::MutexLock lock(mutex_);
    return record_.get(key);
}

ZYRE2EAttributes ZYRE2ETraceRequest::RequestAttributes() const {
    platform::MutexLock lock(mutex_);
    return attributes_;
}
void ZYRE2ETraceRequest::setRequestAttributes(ZYRE2EAttributes attributes) {
    platform::MutexLock lock(mutex_);
    attributes_ = std::move(attributes);
}
uint32_t ZYRE2ETraceRequest::mReqNo() const {
    platform::MutexLock lock(mutex_);
    return reqNo_;
}
void ZYRE2ETraceRequest::setMReqNo(uint32_t number) {
    platform::MutexLock lock(mutex_);
    reqNo_ = number;
}
uint32_t ZYRE2ETraceRequest::mStepNo() const {
    platform::MutexLock lock(mutex_);
    return stepNo_;
}
void ZYRE2ETraceRequest::setMStepNo(uint32_t number) {
    platform::MutexLock lock(mutex_);
    stepNo_ = number;
}
std::optional<std::u16string> ZYRE2ETraceRequest::mReqHdrs() const {
    platform::MutexLock lock(mutex_);
    return reqHdrs_;
}
void ZYRE2ETraceRequest::setMReqHdrs(std::optional<std::u16string> headers) {
    platform::MutexLock lock(mutex_);
    reqHdrs_ = std::move(headers);
}
std::optional<std::u16string> ZYRE2ETraceRequest::mRspHdrs() const {
    platform::MutexLock lock(mutex_);
    return rspHdrs_;
}
void ZYRE2ETraceRequest::setMRspHdrs(std::optional<std::u16string> headers) {
    platform::MutexLock lock(mutex_);
    rspHdrs_ = std::move(headers);
}

}  // namespace objectlayer
