// Push notifications and request accounting of the messaging client front end.
//
// PushApplication is what the application's remote-notification handling offers (registration, the types the
// user allowed, the icon's badge); NSClientConfig's push operations keep the push settings of the configuration
// store in line with it, and MCLPush hands the platform's events to NSClientConfig and incoming notifications to
// the front end's push listeners. Notification type bits: 1 badge, 2 sound, 4 alert.
//
// requestInfoEvents tells every request listener of the front end that an exchange of the HTTP communication
// manager began or ended, or was interrupted; an exception from a listener ends that walk silently.
//
// Threads: the push operations run on the caller's thread, the request walks on the transport thread; neither
// takes a lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DictionaryBox;
}

namespace objectlayer {

class requestInfo;

class PushApplication {
  public:
    static constexpr int32_t kTypeBadge = 1;
    static constexpr int32_t kTypeSound = 2;
    static constexpr int32_t kTypeAlert = 4;
    static constexpr int32_t kAllTypes = kTypeBadge | kTypeSound | kTypeAlert;

    virtual ~PushApplication() = default;
    // Whether the application offers notification settings (registerUserNotificationSettings and
    // currentUserNotificationTypes); without them the older type registration is used.
    virtual bool offersUserNotificationSettings() const = 0;
    virtual void registerUserNotificationSettings(int32_t types) = 0;
    virtual void registerForRemoteNotifications() = 0;
    virtual void registerForRemoteNotificationTypes(int32_t types) = 0;
    virtual int32_t currentUserNotificationTypes() const = 0;
    virtual int32_t enabledRemoteNotificationTypes() const = 0;
    virtual void setApplicationIconBadgeNumber(int64_t number) = 0;
};

// The token's bytes as two upper-case hexadecimal digits each, without separators.
std::u16string pushDeviceTokenText(const std::vector<uint8_t>& token);

class MCLPush {
  public:
    MCLPush() = delete;
    static void setupForPush(PushApplication& application);
    static void deviceTokenForPush(PushApplication& application, const std::vector<uint8_t>& token);
    static void pushRegistrationFailed(PushApplication& application, const std::optional<std::u16string>& error);
    // Clears the badge, then walks the push listeners in order until one answers 1; a listener that raises is
    // logged and skipped.
    static void pushNotification(PushApplication& application,
                                 const std::shared_ptr<platform::DictionaryBox>& notification);
};

class requestInfoEvents {
  public:
    requestInfoEvents() = delete;
    static void beginRequest(const std::shared_ptr<requestInfo>& request);
    static void endRequest(const std::shared_ptr<requestInfo>& request);
    static void beginResponse(const std::shared_ptr<requestInfo>& request);
    static void endResponse(const std::shared_ptr<requestInfo>& request);
    static void interrupted(const std::shared_ptr<requestInfo>& request, int32_t error);
};

}  // namespace objectlayer
