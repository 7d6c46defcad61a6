// XoNetworkUtils: whether the device has a network route and what kind, and the polling thread that reports the
// loss and the return of the network. SSONotificationHelper: the single-sign-on phases as notifications for the
// web screens, always delivered on the main queue in the order they were reported.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/dispatch/Interval.h"

namespace app {

namespace sso_notifications {
inline constexpr char16_t kLoginStart[] = u"op_sso_loginstart";
inline constexpr char16_t kLoginSuccess[] = u"op_sso_loginsuccess";
inline constexpr char16_t kLoginFailed[] = u"op_sso_loginfailed";
inline constexpr char16_t kCodeKey[] = u"code";
inline constexpr std::int64_t kCodeUnauthorized = -19001;
inline constexpr std::int64_t kCodeUnreachable = -19002;
}  // namespace sso_notifications

inline constexpr char16_t kConnectFailure[] = u"ZYRConnectFailure";
inline constexpr char16_t kConnectRecovery[] = u"ZYRConnectRecovery";

class XoNetworkUtilsProtocol {
  public:
    virtual ~XoNetworkUtilsProtocol() = default;
    virtual void perdidaConexion() = 0;
};

class XoNetworkUtils {
  public:
    // YES when the network status of the AppContext reports any kind but none. Any thread.
    static bool checkNetwork();
    // "Sin conexión", "Conexión Wifi", "Conexión 3G" (or "Con conexión" for a kind the table does not know).
    static std::u16string checkNetworkConfig();
    static std::u16string textForKind(int kind);

    XoNetworkUtilsProtocol* delegate = nullptr;  // not owned
    // How long the polling thread sleeps between checks (5 s; tests shorten it).
    platform::Interval pollInterval = platform::Interval(5.0);

    // The polling thread body: waits for the loss, tells the delegate, posts "ZYRConnectFailure", waits for the
    // return, posts "ZYRConnectRecovery" and ends. `stop` (optional) ends it early.
    void sondeoConexion(const std::atomic<bool>* stop = nullptr);
    void sendNotification(const std::u16string& name);
};

class SSONotificationHelper {
  public:
    static void onSSOStart();
    static void onSSOSuccess();
    static void onSSOError();         // code -19002
    static void onSSOUnauthorized();  // code -19001
};

}  // namespace app
