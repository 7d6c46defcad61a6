#include "app/shell/SingleSignOn.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

namespace {

bool isFallBack(const HttpResult& result) {
    const int status = result.status();
    if ((status >= 500 && status <= 599) || status == 0)
        return true;
    const auto& codes = YxLoginOperation::networkErrorCodes();
    return std::find(codes.begin(), codes.end(), result.error.loadingCode) != codes.end();
}

std::u16string describe(const platform::UrlError& error) {
    return platform::u16(error.message);
}

std::atomic<int> registrations{0};

}  // namespace

std::shared_ptr<YxLoginOperation> YxLoginOperation::create() {
    return std::shared_ptr<YxLoginOperation>(new YxLoginOperation());
}

const std::vector<int>& YxLoginOperation::networkErrorCodes() {
    static const std::vector<int> codes = {-1004, -1005, -1006, -1008, -1009, -1011, -1018, -1019, -1100,
                                           -1102, -1200, -1201, -1202, -1203, -1204, -1205, -1206, -2000};
    return codes;
}

platform::UrlRequest& YxLoginOperation::setHTTPBasicAuth(platform::UrlRequest& request) {
    const std::string credentials =
        platform::u8(XoSettingController::upperCaseLoginUser()) + ":" + platform::u8(XoSettingController::syncPass());
    std::erase_if(request.headers, [](const auto& h) { return h.first == "Authorization"; });
    request.headers.emplace_back("Authorization", "Basic " + platform::crypto::base64(credentials));
    return request;
}

void YxLoginOperation::onSSORequest(Completion completion) {
    MBO_LOG(4, u"%@ %@ - SSO START", u"YxLoginOperation", u"onSSORequest:");
    platform::UrlRequest request;
    request.url = backendBaseUrl() + "/sso/1/loginredirect";
    request.headers.emplace_back("User-Agent", kSsoUserAgent);
    setHTTPBasicAuth(request);
    auto self = shared_from_this();
    sharedUrlSession().send(request, [self, request, completion = std::move(completion)](HttpResult result) mutable {
        self->onFirstAnswer(std::move(request), std::move(result), std::move(completion));
    });
}

void YxLoginOperation::onFirstAnswer(platform::UrlRequest request, HttpResult result, Completion completion) {
    if (result.status() == 200) {
        completion(true, false, result.error);
        return;
    }
    if (isFallBack(result)) {
        MBO_LOG(3, u"%@ %@ - SSO WARNING, first server error. HTTP code : %ld, NSError : %@", u"YxLoginOperation",
                u"onSSORequest:", static_cast<std::int64_t>(result.status()), describe(result.error));
        MBO_LOG(4, u"%@ %@ - SSO START (2nd SERVER)", u"YxLoginOperation", u"onSSORequest:");
        request.url = backendBaseUrl() + "/sso/2/loginredirect";
        sharedUrlSession().send(std::move(request), [completion = std::move(completion)](HttpResult second) {
            const int status = second.status();
            completion(status == 200, status >= 500 && status <= 599, second.error);
        });
        return;
    }
    MBO_LOG(2, u"%@ %@ - SSO ERROR, but won't try with second server - %@", u"YxLoginOperation", u"onSSORequest:",
            describe(result.error));
    completion(false, false, result.error);
}

std::shared_ptr<SSOTaskHelper> SSOTaskHelper::sharedSession() {
    std::shared_ptr<SSOTaskHelper> helper(new SSOTaskHelper());
    helper->session_ = &app::sharedUrlSession();
    return helper;
}

SSOTaskHelper& SSOTaskHelper::dataTaskWithRequest(platform::UrlRequest request, DataCompletion completion) {
    originalDataCompletionHandler_ = std::move(completion);
    originalRequest_ = std::move(request);
    return *this;
}

void SSOTaskHelper::resume() {
    if (!originalRequest_ || !session_)
        return;
    auto self = shared_from_this();
    session_->send(*originalRequest_, [self](HttpResult result) { self->onAnswer(std::move(result)); });
}

void SSOTaskHelper::onAnswer(HttpResult result) {
    const int status = result.status();
    if (status == 401 || status == 407) {
        doSSOLogin();
        return;
    }
    if (result.error.loadingCode == platform::UrlLoadingCode::userAuthenticationRequired) {
        doSSOLogin();
        return;
    }
    MBO_LOG(4, u"%@ %@ - No auto-login required, continuing...", u"SSOTaskHelper", u"dataTaskWithRequest:");
    if (originalDataCompletionHandler_)
        originalDataCompletionHandler_(result.response ? result.response->body : std::string(), result.response,
                                       result.error);
}

void SSOTaskHelper::doSSOLogin() {
    auto self = shared_from_this();
    YxLoginOperation::create()->onSSORequest(
        [self](bool success, bool serverError, const platform::UrlError& error) {
            if (success)
                self->onSSOSuccess();
            else if (platform::UrlLoadingCode::isCertificateFailure(error.loadingCode))
                self->onSSOCertificateError(error);
            else if (serverError)
                self->onSSOError(error);
            else
                self->onSSOUnauthorized(error);
        });
}

void SSOTaskHelper::onSSOSuccess() {
    MBO_LOG(4, u"%@ %@ - SSO OK", u"SSOTaskHelper", u"onSSOSuccess");
    if (!originalRequest_) {
        MBO_LOG(2, u"NULL originalRequest");
        return;
    }
    if (!originalDataCompletionHandler_) {
        MBO_LOG(2, u"NULL originalDataCompletionHandler");
        return;
    }
    // Not wrapped again: whatever the second answer is goes to the caller.
    app::sharedUrlSession().send(*originalRequest_, [handler = originalDataCompletionHandler_](HttpResult result) {
        handler(result.response ? result.response->body : std::string(), result.response, result.error);
    });
}

void SSOTaskHelper::onSSOUnauthorized(const platform::UrlError& error) {
    MBO_LOG(2, u"%@ %@ - SSO UNAUTHORIZED, original completionHandler WONT be called - %@", u"SSOTaskHelper",
            u"onSSOUnauthorized:", describe(error));
    showAlert(u"Error", sso_texts::kWrongUser, kTagWrongUser);
    SSONotificationHelper::onSSOUnauthorized();
}

void SSOTaskHelper::onSSOError(const platform::UrlError& error) {
    MBO_LOG(2, u"%@ %@ - SSO SERVER ERROR, original completionHandler WONT be called - %@", u"SSOTaskHelper",
            u"onSSOError:", describe(error));
    showAlert(u"Error", sso_texts::kServersUnreachable, kTagUnreachable);
    SSONotificationHelper::onSSOError();
}

void SSOTaskHelper::onSSOCertificateError(const platform::UrlError& error) {
    const std::u16string reason = platform::u16(error.certificateProblem);
    MBO_LOG(2,
            u"%@ %@ - SSO CERTIFICATE ERROR, the server's certificate was refused: %@, original completionHandler "
            u"WONT be called - %@",
            u"SSOTaskHelper", u"onSSOError:", reason, describe(error));
    showAlert(u"Error",
              reason.empty() ? std::u16string(sso_texts::kCertificate)
                             : sso_texts::kCertificate + std::u16string(sso_texts::kCertificateReason) + reason + u".",
              kTagUnreachable);
    SSONotificationHelper::onSSOError();
}

void SSOTaskHelper::showAlert(const std::u16string& title, const std::u16string& message, int tag) {
    ui::AlertSpec spec{title, message, {sso_texts::kAceptar}, tag};
    platform::MainQueue::async([spec = std::move(spec), tag] {
        ui::AlertPresenter* alerts = AppContext::current().alerts;
        if (!alerts)
            return;
        alerts->show(spec, [tag](int) {
            if (tag == kTagWrongUser)
                ui::AppLifecycle::terminate(0);
        });
    });
}

bool YxURLProtocol::canInitWithRequest(const ui::WebRequest& request) {
    const std::string& url = request.url;
    if (url.empty())
        return false;
    for (const char* excluded : {".js", ".css", ".xml", ".json", ".properties"}) {
        if (url.find(excluded) != std::string::npos)
            return false;
    }
    return request.properties.count(kHandledMark) == 0;
}

ui::WebRequest YxURLProtocol::markedCopy(const ui::WebRequest& request) {
    ui::WebRequest copy = request;
    copy.properties[kHandledMark] = true;
    MBO_LOG(4, u"##🔵 REQ START   : %@", platform::u16(request.url));
    return copy;
}

void YxURLProtocol::didReceiveResponse(const std::string& url, int status) {
    MBO_LOG(4, u"##✅ REQ END(%ld): %@", static_cast<std::int64_t>(status), platform::u16(url));
    if (status == 401 || status == 407)
        authenticate();
}

void YxURLProtocol::authenticate() {
    MBO_LOG(4, u"%@ - Authenticating...", u"YxURLProtocol");
    SSONotificationHelper::onSSOStart();
    YxLoginOperation::create()->onSSORequest([](bool success, bool serverError, const platform::UrlError& error) {
        if (success)
            SSONotificationHelper::onSSOSuccess();
        else if (serverError || platform::UrlLoadingCode::isCertificateFailure(error.loadingCode))
            SSONotificationHelper::onSSOError();
        else
            SSONotificationHelper::onSSOUnauthorized();
    });
}

void YxURLProtocol::registerProtocol() {
    ++registrations;
}

void YxURLProtocol::unregisterProtocol() {
    int current = registrations.load();
    while (current > 0 && !registrations.compare_exchange_weak(current, current - 1)) {
    }
}

bool YxURLProtocol::isRegistered() {
    return registrations.load() > 0;
}

}  // namespace app
