#include "objectlayer/mbs/frontend/NSClientConfig.h"

#include <string>

#include "messaging/client/ClientConfig.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// The properties the shortcuts read.
enum ShortcutProperty : int32_t {
    kDomain = 7,
    kCalendarEnabled = 100,
    kContactsEnabled = 200,
    kInboxEnabled = 300,
    kOutboxEnabled = 600,
    kSentItemsEnabled = 700,
    kTasksEnabled = 800,
    kSecurityManagerLevel = 1400,
    kGroupwareType = 2000,
    kCorpDirEnable = 2200,
    kSecMinPwLength = 2400,
    kSecReqStrongPw = 2401,
    kSecIdleTimeout = 2402,
    kSecMissedPwDataTime = 2403,
    kApnsEnabled = 2600,
    kApnsPopup = 2601,
    kApnsBadge = 2602,
    kApnsSound = 2603,
    kApnsDeviceToken = 2606,
};

// The groupware type of a client that cannot send mail.
constexpr const char* kNoGroupware = "None";

CClientConfig& clientConfig() {
    return *CClientConfig::GetInstance();
}

// The folder as the store takes it: null when absent.
class FolderText {
  public:
    explicit FolderText(const NSClientConfig::Folder& folder) {
        if (folder)
            text_ = platform::u8(*folder);
    }
    const TCHAR* get() const { return text_ ? text_->c_str() : nullptr; }

  private:
    std::optional<std::string> text_;
};

bool tabVisible(int32_t propertyId) {
    return clientConfig().GetPropInt(propertyId) != 0 || clientConfig().GetDisplayMode(propertyId) == 0;
}

int32_t pushProperty(int32_t kind) {
    switch (kind) {
        case NSClientConfig::kPushBadge:
            return kApnsBadge;
        case NSClientConfig::kPushSound:
            return kApnsSound;
        case NSClientConfig::kPushAlert:
            return kApnsPopup;
        default:
            return kApnsEnabled;
    }
}

uint32_t writeText(int32_t propertyId, const std::string& text) {
    return clientConfig().WriteUserProperty(propertyId, text.c_str());
}

}  // namespace

uint32_t NSClientConfig::readPropValue(int32_t propertyId, std::u16string& value, const Folder& folder) {
    qd::CqdString text("");
    const ETUINT32 rc = clientConfig().ReadPropertyValueAsString(propertyId, text, FolderText(folder).get());
    if (rc == CFGERR_VELKO_SUCCESS)
        value = platform::u16(text.value());
    return rc;
}

std::u16string NSClientConfig::getPropString(int32_t propertyId, const Folder& folder) {
    return platform::u16(clientConfig().GetPropString(propertyId, FolderText(folder).get()).value());
}

int32_t NSClientConfig::getPropInt(int32_t propertyId, const Folder& folder) {
    return clientConfig().GetPropInt(propertyId, FolderText(folder).get());
}

int32_t NSClientConfig::getDisplayMode(int32_t propertyId, const Folder& folder) {
    return clientConfig().GetDisplayMode(propertyId, FolderText(folder).get());
}

uint32_t NSClientConfig::writeUserPropValue(int32_t propertyId, const std::u16string& value, const Folder& folder) {
    return clientConfig().WriteUserProperty(propertyId, platform::u8(value).c_str(), FolderText(folder).get());
}

int32_t NSClientConfig::readPropType(int32_t propertyId) {
    int type = kUnknownPropertyType;
    if (clientConfig().GetPropType(propertyId, &type) != CFGERR_VELKO_SUCCESS)
        return kUnknownPropertyType;
    return type;
}

bool NSClientConfig::propertyExists(int32_t propertyId, const Folder& folder) {
    return clientConfig().PropertyExists(propertyId, FolderText(folder).get());
}

bool NSClientConfig::canSendEmail() {
    return clientConfig().GetPropString(kGroupwareType).value() != kNoGroupware;
}

bool NSClientConfig::isEmailTabVisible() {
    return tabVisible(kInboxEnabled);
}

bool NSClientConfig::isCalendarTabVisible() {
    return tabVisible(kCalendarEnabled);
}

bool NSClientConfig::isTasksTabVisible() {
    return tabVisible(kTasksEnabled);
}

bool NSClientConfig::isContactsTabVisible() {
    return tabVisible(kContactsEnabled);
}

bool NSClientConfig::isOutboxFolderVisible() {
    return tabVisible(kOutboxEnabled);
}

bool NSClientConfig::isSentItemsFolderVisible() {
    return tabVisible(kSentItemsEnabled);
}

bool NSClientConfig::isCorpDirectoryLookupEnabled() {
    return clientConfig().GetPropInt(kCorpDirEnable) == 1;
}

bool NSClientConfig::isWidgetFolderEnabled() {
    return clientConfig().GetPropInt(PROP_WIDGETS_ENABLE) == 1;
}

int32_t NSClientConfig::securityLevel() {
    return clientConfig().GetPropInt(kSecurityManagerLevel);
}

bool NSClientConfig::securityLevelExists() {
    return propertyExists(kSecurityManagerLevel);
}

uint32_t NSClientConfig::writeSecurityLevel(int32_t level) {
    return writeText(kSecurityManagerLevel, std::to_string(level));
}

int32_t NSClientConfig::secMinPwLength() {
    return clientConfig().GetPropInt(kSecMinPwLength);
}

bool NSClientConfig::secRequireStrongPin() {
    return clientConfig().GetPropInt(kSecReqStrongPw) != 0;
}

int32_t NSClientConfig::secIdleTimeout() {
    return clientConfig().GetPropInt(kSecIdleTimeout);
}

int32_t NSClientConfig::secMissedPwDataWipe() {
    return clientConfig().GetPropInt(kSecMissedPwDataTime);
}

std::u16string NSClientConfig::readPushDeviceToken() {
    return getPropString(kApnsDeviceToken);
}

uint32_t NSClientConfig::writePushDeviceToken(const std::u16string& token) {
    return writeUserPropValue(kApnsDeviceToken, token);
}

bool NSClientConfig::pushNotificationEnabled(int32_t kind) {
    return clientConfig().GetPropInt(pushProperty(kind)) == 1;
}

uint32_t NSClientConfig::writePushNotificationEnabledStatus(int32_t kind, bool enabled) {
    return writeText(pushProperty(kind), enabled ? "1" : "0");
}

std::u16string NSClientConfig::activationCode() {
    return getPropString(PROP_ACTIVATION_CODE);
}

std::u16string NSClientConfig::domain() {
    return getPropString(kDomain);
}

int32_t NSClientConfig::GetQDCALogLevel() {
    constexpr int32_t kLevelWhenUnset = 1;
    if (!clientConfig().PropertyExists(PROP_QDCA_TRACE_LEVEL))
        return kLevelWhenUnset;
    return clientConfig().GetPropInt(PROP_QDCA_TRACE_LEVEL);
}

}  // namespace objectlayer
