#include "objectlayer/trace/e2e/ZYRE2ETraceController.h"

#include <functional>

#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceSettings.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/url/MultipartFormBody.h"

namespace objectlayer {

ZYRE2ETraceController& ZYRE2ETraceController::sharedController() {
    static ZYRE2ETraceController controller;
    return controller;
}

ZYRE2ETraceController::ZYRE2ETraceController() {
    ZYRE2ETraceSettings::sharedManager().setTraceLevel(2);
    auto transaction = ZYRE2ETraceTransaction::createTransaction();
    platform::MutexLock lock(mutex_);
    transaction_ = std::move(transaction);
}

std::shared_ptr<ZYRE2ETraceTransaction> ZYRE2ETraceController::createTransaction() {
    return createTransactionWithName(std::nullopt, std::nullopt);
}

std::shared_ptr<ZYRE2ETraceTransaction> ZYRE2ETraceController::createTransactionWithName(
    const std::optional<std::u16string>& name, const std::optional<std::u16string>& clientHost) {
    platform::MutexLock lock(mutex_);
    transaction_ = ZYRE2ETraceTransaction::createTransactionWithName(name, clientHost);
    return transaction_;
}

void ZYRE2ETraceController::setTraceLevel(int32_t level) {
    ZYRE2ETraceSettings::sharedManager().setTraceLevel(level);
}

std::shared_ptr<ZYRE2ETraceStep> ZYRE2ETraceController::createStep() {
    auto& settings = ZYRE2ETraceSettings::sharedManager();
    platform::MutexLock lock(mutex_);
    settings.incrementStep();
    settings.resetRequest();
    currentStep_ = ZYRE2ETraceStep::createStep();
    if (transaction_)
        transaction_->addStep(currentStep_);
    return currentStep_;
}

std::shared_ptr<ZYRE2ETraceRequest> ZYRE2ETraceController::createRequest() {
    auto& settings = ZYRE2ETraceSettings::sharedManager();
    platform::MutexLock lock(mutex_);
    settings.incrementRequest();
    currentRequest_ = ZYRE2ETraceRequest::createRequest();
    if (transaction_) {
        if (auto step = transaction_->lastStep())
            step->addMessage(currentRequest_);
    }
    return currentRequest_;
}

std::shared_ptr<ZYRE2ETraceTransaction> ZYRE2ETraceController::mTransaction() const {
    platform::MutexLock lock(mutex_);
    return transaction_;
}

std::shared_ptr<ZYRE2ETraceStep> ZYRE2ETraceController::currentStep() const {
    platform::MutexLock lock(mutex_);
    return currentStep_;
}

std::shared_ptr<ZYRE2ETraceRequest> ZYRE2ETraceController::currentRequest() const {
    platform::MutexLock lock(mutex_);
    return currentRequest_;
}

bool ZYRE2ETraceController::updateRequestElementWithValue(const std::shared_ptr<ZYRE2ETraceRequest>& request,
                                                          const platform::ObjectPtr& value, const std::u16string& key) {
    return request && request->updateRequestWithValue(value, key);
}

bool ZYRE2ETraceController::updateRequestElementsInRequest(const std::shared_ptr<ZYRE2ETraceRequest>& request,
                                                           const platform::DictionaryBox& map) {
    return request && request->updateRequestElementsWithDictionary(map);
}

ZYRE2EStepAndRequest ZYRE2ETraceController::find(const std::function<bool(const ZYRE2ETraceRequest&)>& matches) const {
    auto transaction = mTransaction();
    if (!transaction)
        return {};
    for (const auto& step : transaction->TrSteps()) {
        for (const auto& request : step->Messages()) {
            if (matches(*request))
                return {step, request};
        }
    }
    return {};
}

ZYRE2EStepAndRequest ZYRE2ETraceController::getStepAndRequestByPassportHeader(const std::u16string& passport) const {
    return find([&](const ZYRE2ETraceRequest& request) { return request.PassportHttpHeader() == passport; });
}

ZYRE2EStepAndRequest ZYRE2ETraceController::getStepAndRequestForKey(const std::u16string& key,
                                                                    const std::u16string& text) const {
    return find([&](const ZYRE2ETraceRequest& request) {
        auto value = std::dynamic_pointer_cast<platform::StringBox>(request.recordValue(key));
        return value && platform::compareIgnoringCase(value->value(), text) == 0;
    });
}

ZYRE2EStepAndRequest ZYRE2ETraceController::getStepAndRequestForSearchValue(const std::u16string& text) const {
    return getStepAndRequestForKey(u"SearchKey", text);
}

bool ZYRE2ETraceController::setSearchKeyForRequest(const std::shared_ptr<ZYRE2ETraceRequest>& request,
                                                   const std::optional<std::u16string>& text) {
    if (!text || !request)
        return false;
    return request->updateRequestWithValue(platform::box(*text), u"SearchKey");
}

bool ZYRE2ETraceController::endRequest(const std::shared_ptr<ZYRE2ETraceRequest>& request) {
    return request ? request->endRequest() : true;
}

bool ZYRE2ETraceController::endStep(const std::shared_ptr<ZYRE2ETraceStep>& step) {
    return step ? step->endStep() : true;
}

bool ZYRE2ETraceController::endTransaction() {
    auto transaction = mTransaction();
    return transaction ? transaction->endTransaction() : true;
}

std::u16string ZYRE2ETraceController::getXML() const {
    auto transaction = mTransaction();
    return transaction ? transaction->getXML() : std::u16string();
}

std::string ZYRE2ETraceController::uploadFormBody(const std::u16string& xml) {
    platform::MultipartFormBody form(kUploadBoundary);
    // The part's content type is written as the trace servers expect it.
    form.addFile("optionalFile", "BusinessTransaction.xml", "text/xml charaset=utf-8", platform::u8(xml));
    return form.body();
}

uint32_t ZYRE2ETraceController::sendXML(const std::string& baseUrl, const std::string& caFile) {
    auto url = platform::resolveUrl(baseUrl, kUploadPath);
    if (!url)
        return 0;
    platform::UrlRequest request;
    request.method = "POST";
    request.url = *url;
    request.body = uploadFormBody(getXML());
    request.caFile = caFile;
    request.headers.emplace_back("Content-Type", std::string("multipart/form-data; boundary=") + kUploadBoundary);
    request.headers.emplace_back("Content-Length", std::to_string(request.body.size()));
    auto response = platform::sendSynchronousRequest(request);
    if (!response)
        return 0;
    if (!response->body.empty()) {
        ZYRSystemLog::log(u"%li: %@", static_cast<long>(response->status),
                          platform::reasonPhraseForStatusCode(response->status));
        ZYRSystemLog::write(loggedResponseBody(response->body));
    }
    return static_cast<uint32_t>(response->status);
}

std::u16string ZYRE2ETraceController::loggedResponseBody(std::string_view body) {
    if (body.size() <= kMaxLoggedResponseBytes)
        return platform::u16(body);
    std::size_t cut = kMaxLoggedResponseBytes;
    // Back off to the start of a UTF-8 sequence, so the shown part ends with a whole character.
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80)
        --cut;
    return platform::u16(body.substr(0, cut)) +
           platform::format(u" ... (%llu bytes)", static_cast<unsigned long long>(body.size()));
}

}  // namespace objectlayer
