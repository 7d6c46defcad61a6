// NSClientConfig: the application's untyped access to the messaging client's configuration properties by id
// (with an optional mail sub-folder path), and named shortcuts for the feature switches, the security settings, the
// push device token and flags, the activation code, the domain and the messaging log level.
//
// Everything goes to the process-wide store (CClientConfig); nothing is kept here. No operation raises: each answers
// the store's result code (0 success, CFGERR_... otherwise) or its value, the default when none is stored. Texts
// cross the store as UTF-8.
//
// Threads: any thread; the store serialises its own accesses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace objectlayer {

class PushApplication;

class NSClientConfig {
  public:
    using Folder = std::optional<std::u16string>;

    // Push kinds of pushNotificationEnabled() and writePushNotificationEnabledStatus(); any other kind counts as
    // kPushEnabled.
    enum PushKind : int32_t { kPushEnabled = 0, kPushBadge = 1, kPushSound = 2, kPushAlert = 3 };
    // readPropType() of an id the store does not know.
    static constexpr int32_t kUnknownPropertyType = 3;

    NSClientConfig() = delete;

    // The stored value (defaults do not count): 0 and the value in `value`, or the store's code (0x80000004: no
    // value stored) with `value` untouched.
    static uint32_t readPropValue(int32_t propertyId, std::u16string& value, const Folder& folder = std::nullopt);
    // The stored value, else the default.
    static std::u16string getPropString(int32_t propertyId, const Folder& folder = std::nullopt);
    // The stored or default value of a boolean or integer property; 0 for a text or an unknown id.
    static int32_t getPropInt(int32_t propertyId, const Folder& folder = std::nullopt);
    static int32_t getDisplayMode(int32_t propertyId, const Folder& folder = std::nullopt);
    // A write by the application: validated against the property's row; the store's code.
    static uint32_t writeUserPropValue(int32_t propertyId, const std::u16string& value,
                                       const Folder& folder = std::nullopt);
    // 0 boolean, 1 integer, 2 text; kUnknownPropertyType for an unknown id.
    static int32_t readPropType(int32_t propertyId);
    // Whether a value is stored (a default does not count).
    static bool propertyExists(int32_t propertyId, const Folder& folder = std::nullopt);

    // False only when the groupware type is exactly "None".
    static bool canSendEmail();
    // A tab is hidden only when its store is disabled and the server fixed that (a display mode other than 0).
    static bool isEmailTabVisible();
    static bool isCalendarTabVisible();
    static bool isTasksTabVisible();
    static bool isContactsTabVisible();
    static bool isOutboxFolderVisible();
    static bool isSentItemsFolderVisible();
    static bool isCorpDirectoryLookupEnabled();
    static bool isWidgetFolderEnabled();

    static int32_t securityLevel();
    static bool securityLevelExists();
    static uint32_t writeSecurityLevel(int32_t level);
    static int32_t secMinPwLength();
    static bool secRequireStrongPin();
    static int32_t secIdleTimeout();
    static int32_t secMissedPwDataWipe();

    static std::u16string readPushDeviceToken();
    static uint32_t writePushDeviceToken(const std::u16string& token);
    static bool pushNotificationEnabled(int32_t kind);
    static uint32_t writePushNotificationEnabledStatus(int32_t kind, bool enabled);

    // Push registration (ZYRPushNotifications.h). While the messaging vault is locked or the message store is
    // missing, push counts as off and a device token is dropped. With push on and no token: registers for all
    // three types; with a token: mirrors the types the user allowed into the flags (only those that differ) and
    // clears the badge.
    static void setupForPush(PushApplication& application);
    static void setNotificationTypeToConfigStore(PushApplication& application, bool pushEnabled);
    // Stores the token as upper-case hexadecimal.
    static void deviceTokenForPush(PushApplication& application, const std::vector<uint8_t>& token);
    static void pushRegistrationFailed(PushApplication& application, const std::optional<std::u16string>& error);
    // Clears the application icon's badge.
    static void pushNotification(PushApplication& application);

    static std::u16string activationCode();
    static std::u16string domain();
    // The messaging log level: 1 while no level is stored (not the property's default), else the stored one.
    static int32_t GetQDCALogLevel();
};

}  // namespace objectlayer
