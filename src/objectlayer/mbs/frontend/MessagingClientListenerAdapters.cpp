#include "objectlayer/mbs/frontend/MessagingClientListenerAdapters.h"

#include <cstdlib>
#include <vector>

#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr int32_t kPropDomainName = 7;
constexpr int32_t kPropSecureTransport = 20;
constexpr int32_t kPropServerTraceLevel = 1302;
constexpr int32_t kPropCustom1 = 2300;
constexpr int32_t kPropCustom4 = 2303;
constexpr int32_t kPropSettingsExchangeComplete = 20000;

struct SettingOfProperty {
    int32_t id;
    const char16_t* key;
};
constexpr SettingOfProperty kSyncSettings[] = {
    {8, u"SyncServerHost"},       {9, u"SyncServerPort"},         {10, u"SyncServerProtocol"},
    {11, u"SyncServerUrlSuffix"}, {12, u"SyncServerStreamParams"},
};

std::u16string textOf(const platform::ObjectPtr& value) {
    return value ? value->description() : u"null";
}

}  // namespace

void MessageClientConnListener::onConnectionStateChanged(int32_t state, int32_t, int32_t error,
                                                         const std::u16string& errorMessage) {
    auto application = ZYRApplication::getInstance();
    int32_t status = connectionStatusOfState(state);
    if (!started_ && status == kConnectionConnected && application &&
        application->registrationStatus() == kRegistrationRegistered)
        started_.store(true);
    if (!started_ && status == kConnectionDisconnected && error != 0 && error != kCancelledCommunication)
        status = kConnectionFailed;
    if (!application)
        return;
    if (!(status == kConnectionDisconnected && application->connectionStatus() == kConnectionFailed))
        application->setConnectionStatus(status);
    if (status == kConnectionFailed) {
        application->setLastErrorCode(error);
        application->setLastErrorMessage(errorMessage);
    }
    if (auto callback = application->applicationCallback())
        callback->onConnectionStatusChanged(status, error, errorMessage);
}

void MessageClientConfigListener::onConfigurationChange(int32_t id, const platform::ObjectPtr& value) {
    auto application = ZYRApplication::getInstance();
    if (!application)
        return;
    const std::u16string text = textOf(value);
    if (auto callback = application->applicationCallback())
        callback->onApplicationSettingsChanged({configurationPropertyName(id) + u" - " + text});
    auto settings = std::dynamic_pointer_cast<ZYRApplicationSettingsStore>(application->applicationSettings());
    if (!settings)
        return;
    auto textBox = std::make_shared<platform::StringBox>(text);
    if (id == kPropDomainName) {
        settings->addValueForKey(value, u"DomainName");
        settings->onConfigurationChange(kPropDomainName);
    } else if (id == kPropSecureTransport) {
        auto number = std::dynamic_pointer_cast<platform::NumberBox>(value);
        if (auto properties = application->connectionProperties())
            properties->setNetworkProtocol(number && number->int64Value() != 0 ? u"https" : u"http");
    } else if (id == kPropServerTraceLevel) {
        settings->addValueForKey(textBox, u"ServerTraceLevel");
        const long level = std::strtol(platform::u8(text).c_str(), nullptr, 10);
        if (level == 2)
            ZYRCFSCTrace::setTraceLevel(1);
        else if (level == 4)
            ZYRCFSCTrace::setTraceLevel(2);
    } else if (id >= kPropCustom1 && id <= kPropCustom4) {
        settings->addValueForKey(textBox, u"Custom" + std::u16string(1, static_cast<char16_t>(u'1' + (id - kPropCustom1))));
    } else if (id == kPropSettingsExchangeComplete) {
        settings->onConfigurationChange(kPropSettingsExchangeComplete);
    } else {
        for (const SettingOfProperty& s : kSyncSettings)
            if (s.id == id)
                settings->addValueForKey(textBox, s.key);
    }
}

void MessageClientHttpErrorListener::onHTTPError(int32_t statusCode, const std::u16string& message,
                                                 const std::shared_ptr<platform::DictionaryBox>& headers) {
    auto application = ZYRApplication::getInstance();
    if (!application)
        return;
    if (auto callback = application->applicationCallback())
        callback->onHttpCommunicationError(statusCode, message, headers);
}

void MessageClientCertificateChallengeListener::onCertificateChallenge(const std::optional<std::u16string>&) {
    if (auto frontEnd = MessagingClientFrontEnd::instanceIfCreated())
        frontEnd->certificateChallengeResult(false);
}

void MCHTTPSClientCertificateChallengeListener::onClientCertificateChallenge() {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return;
    std::shared_ptr<platform::ClientIdentity> identity;
    if (auto application = ZYRApplication::getInstance())
        if (auto properties = application->connectionProperties())
            if (auto certificate = properties->loginCertificate())
                identity = certificate->getIdentityKey();
    frontEnd->httpsClientCertificateChallengeResult(identity);
}

int32_t MessageClientPushNotificationListener::onPushNotification(
    const std::shared_ptr<platform::DictionaryBox>& notification) {
    auto application = ZYRApplication::getInstance();
    auto callback = application ? application->applicationCallback() : nullptr;
    return callback ? callback->onPushNotification(notification) : 0;
}

void MessageClientHTTPAuthChallengeListener::onHTTPAuthChallenge(const std::optional<std::u16string>&,
                                                                 const std::optional<std::u16string>& user,
                                                                 const std::optional<std::u16string>&) {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return;
    auto application = ZYRApplication::getInstance();
    std::optional<ZYRConnectionProperties::HttpCredentials> credentials;
    if (application)
        if (auto properties = application->connectionProperties())
            credentials = properties->httpCredentials();
    bool offer = false;
    if (credentials) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lastUser_) {
            offer = !(lastUser_ == credentials->username && lastPwd_ == credentials->password);
        } else {
            offer = credentials->username.has_value();
        }
        if (offer) {
            lastUser_ = credentials->username;
            lastPwd_ = credentials->password;
        }
    }
    if (offer) {
        frontEnd->httpAuthChallengeResult(true, credentials->username, credentials->password);
        return;
    }
    if (application)
        application->setHasInvalidCredential(true);
    frontEnd->httpAuthChallengeResult(false, user, std::nullopt);
}

}  // namespace objectlayer
