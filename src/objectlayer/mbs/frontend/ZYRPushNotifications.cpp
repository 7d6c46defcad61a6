/*
 * Reconciles the stored push settings with what the application is allowed to show, stores the
 * device token, and passes push and request events on to the front end's listeners. Setup
 * registers for push while it is enabled without a stored token; the token then arrives through
 * deviceTokenForPush, and from the next setup on the stored flags are compared with the allowed
 * types instead. MCLPush forwards to NSClientConfig and adds the walk over the push listeners. The
 * request events share one walk helper. Both walks use a front end that already exists and do
 * nothing without one.
 */
#include "objectlayer/mbs/frontend/ZYRPushNotifications.h"

#include <exception>

#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/MessagingLog.h"
#include "objectlayer/mbs/RequestListenerDelegate.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/NSClientConfig.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "objectlayer/util/ZYRBinaryUtil.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Whether the push settings can be read and written: the message store exists and its vault is open.
bool pushStoreAvailable() {
    // The lock is tested first: with a locked vault the && ends there and the database is not
    // asked about.
    return !dataVaultIsLocked(dataVaultMessagingVaultName()) && ZYREngine::isMessagingDBExist();
}

// Lines of the push handling go to the application's log line writer, which drops them (the front end keeps
// no log of its own for them).
void pushLogLine(const std::u16string& /*line*/) {}

// Writing on a difference alone means a setup with unchanged permissions writes nothing. The
// write's result is dropped; a flag that was not stored still differs at the next setup and is
// tried again.
void writeIfDifferent(int32_t kind, bool wanted, bool stored) {
    if (wanted != stored)
        (void)NSClientConfig::writePushNotificationEnabledStatus(kind, wanted);
}

// Derives four stored flags from one bit mask. With types 5 (badge 1 + alert 4), enabled, badge
// and alert become true and sound false; with types 0 all four become false. The enabled flag's
// stored value comes from the caller, which has already read it; the other three are read here.
void reconcile(int32_t types, bool pushEnabled) {
    writeIfDifferent(NSClientConfig::kPushEnabled, types != 0, pushEnabled);
    writeIfDifferent(NSClientConfig::kPushBadge, (types & PushApplication::kTypeBadge) != 0,
                     NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushBadge));
    writeIfDifferent(NSClientConfig::kPushSound, (types & PushApplication::kTypeSound) != 0,
                     NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushSound));
    writeIfDifferent(NSClientConfig::kPushAlert, (types & PushApplication::kTypeAlert) != 0,
                     NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushAlert));
}

// The try encloses the whole loop, unlike the one in MCLPush::pushNotification, so listeners after
// a throwing one miss this event. A listener may therefore see an end without the matching begin.
template <typename Call>
void walkRequestListeners(Call call) {
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return;
    try {
        for (const auto& listener : frontEnd->requestListenerDelegateArray())
            if (listener)
                call(*listener);
    } catch (...) {
        // A failing listener ends this walk; the next event starts again from the first.
    }
}

}  // namespace

std::u16string pushDeviceTokenText(const std::vector<uint8_t>& token) {
    std::u16string text = ZYRBinaryUtil::toStringBase16(token);
    // Only a to f are touched, so digits and letters that are already upper case pass through: the
    // bytes 0x0A 0xF3 end as 0AF3.
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'f')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

void NSClientConfig::setupForPush(PushApplication& application) {
    bool pushEnabled = false;
    std::u16string token;
    // With the store unavailable both values keep their defaults, and setup then leaves without
    // registering, reconciling or touching the badge.
    if (pushStoreAvailable()) {
        pushEnabled = pushNotificationEnabled(kPushEnabled);
        token = readPushDeviceToken();
    }
    // The badge and the stored flags stay as they are on this path; they are handled once a token
    // is stored.
    if (pushEnabled && token.empty()) {
        if (application.offersUserNotificationSettings()) {
            application.registerUserNotificationSettings(PushApplication::kAllTypes);
            application.registerForRemoteNotifications();
        } else {
            application.registerForRemoteNotificationTypes(PushApplication::kAllTypes);
        }
        pushLogLine(u"setupForPush: Registered for push");
        return;
    }
    // A stored token with push disabled does go on: if the user has allowed a type again,
    // reconcile turns the enabled flag back on.
    if (token.empty())
        return;
    if (application.offersUserNotificationSettings())
        reconcile(application.currentUserNotificationTypes(), pushEnabled);
    else
        setNotificationTypeToConfigStore(application, pushEnabled);
    application.setApplicationIconBadgeNumber(0);
    pushLogLine(u"setupForPush: Reconciled push settings and reset badge count");
}

void NSClientConfig::setNotificationTypeToConfigStore(PushApplication& application, bool pushEnabled) {
    reconcile(application.enabledRemoteNotificationTypes(), pushEnabled);
}

void NSClientConfig::deviceTokenForPush(PushApplication& /*application*/, const std::vector<uint8_t>& token) {
    // A token that arrives while the store is unavailable is dropped. If none was stored before
    // and push is enabled, the next setup finds the token empty and registers again.
    if (!pushStoreAvailable())
        return;
    (void)writePushDeviceToken(pushDeviceTokenText(token));
    pushLogLine(u"deviceTokenForPush: Received device token and set it in config store");
}

void NSClientConfig::pushRegistrationFailed(PushApplication& /*application*/,
                                            const std::optional<std::u16string>& error) {
    pushLogLine(error ? u"pushRegistrationFailed: Error in push registration. Error: " + *error
                      : u"pushRegistrationFailed: Error in push registration.");
}

void NSClientConfig::pushNotification(PushApplication& application) {
    application.setApplicationIconBadgeNumber(0);
}

void MCLPush::setupForPush(PushApplication& application) {
    NSClientConfig::setupForPush(application);
}

void MCLPush::deviceTokenForPush(PushApplication& application, const std::vector<uint8_t>& token) {
    NSClientConfig::deviceTokenForPush(application, token);
}

void MCLPush::pushRegistrationFailed(PushApplication& application, const std::optional<std::u16string>& error) {
    NSClientConfig::pushRegistrationFailed(application, error);
}

void MCLPush::pushNotification(PushApplication& application,
                               const std::shared_ptr<platform::DictionaryBox>& notification) {
    // Clearing the badge comes before the front end is looked up, so it happens even when there is
    // no listener to tell.
    NSClientConfig::pushNotification(application);
    auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    if (!frontEnd)
        return;
    for (const auto& listener : frontEnd->pushListenerDelegateArray()) {
        if (!listener)
            continue;
        try {
            // The answer 1 claims the notification and keeps it from the listeners further on;
            // after another answer the walk continues.
            if (listener->onPushNotification(notification) == 1)
                return;
        } catch (const std::exception& e) {
            (void)QdLog((std::string("MessagingClientLib: push notification exception.  ") + e.what()).c_str(),
                        CqdCALog::eLevel1);
        } catch (...) {
            // A listener's failure is logged and ends at this boundary: the next listener still hears the notification.
            (void)QdLog("MessagingClientLib: push notification exception.  (unknown)", CqdCALog::eLevel1);
        }
    }
}

// The lambdas here and below capture by reference, which holds because the walk calls them before
// it returns. A walk that deferred its calls would need copies.
void requestInfoEvents::beginRequest(const std::shared_ptr<requestInfo>& request) {
    walkRequestListeners([&](RequestListenerDelegate& l) { l.onBeginRequest(request); });
}
void requestInfoEvents::endRequest(const std::shared_ptr<requestInfo>& request) {
    walkRequestListeners([&](RequestListenerDelegate& l) { l.onEndRequest(request); });
}
void requestInfoEvents::beginResponse(const std::shared_ptr<requestInfo>& request) {
    walkRequestListeners([&](RequestListenerDelegate& l) { l.onBeginResponse(request); });
}
void requestInfoEvents::endResponse(const std::shared_ptr<requestInfo>& request) {
    walkRequestListeners([&](RequestListenerDelegate& l) { l.onEndResponse(request); });
}
void requestInfoEvents::interrupted(const std::shared_ptr<requestInfo>& request, int32_t error) {
    walkRequestListeners([&](RequestListenerDelegate& l) { l.onInterrupted(request, error); });
}

}  // namespace objectlayer
