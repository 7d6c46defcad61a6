/*
 * Answers whether a network route exists, words its kind for the user, and reports connection and
 * sign-in events as notifications. Each notification goes through postLater, which queues the post
 * on the main queue instead of posting on the caller's thread. sondeoConexion ties the two
 * together: it polls checkNetwork and reports one loss and one recovery.
 */
#include "app/shell/XoNetworkUtils.h"

#include <chrono>
#include <memory>
#include <thread>

#include "app/shell/AppContext.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/NetworkStatus.h"

namespace app {

namespace {

void postLater(std::u16string name, std::shared_ptr<platform::DictionaryBox> info = nullptr) {
    // Taken on the calling thread, so the post goes to the centre current at the time of the call;
    // that centre must still exist when the queued block runs.
    platform::NotificationCenter* center = &AppContext::current().notificationCenter();
    platform::MainQueue::async([center, name = std::move(name), info = std::move(info)] {
        center->post(name, nullptr, info);
    });
}

void postFailure(std::int64_t code) {
    auto info = std::make_shared<platform::DictionaryBox>();
    info->set(sso_notifications::kCodeKey, platform::NumberBox::fromInt64(code));
    postLater(sso_notifications::kLoginFailed, std::move(info));
}

void sleepFor(platform::Interval interval) {
    std::this_thread::sleep_for(interval);
}

}  // namespace

bool XoNetworkUtils::checkNetwork() {
    const ui::NetworkStatus* status = AppContext::current().network;
    if (!status)
        return true;  // no probe installed: assume the route exists and let the request tell
    return status->kind() != ui::NetworkKind::none;
}

std::u16string XoNetworkUtils::textForKind(int kind) {
    switch (kind) {
        case 0:
            return u"Sin conexión";
        case 1:
            return u"Conexión Wifi";
        case 2:
            return u"Conexión 3G";
        default:
            return u"Con conexión";
    }
}

std::u16string XoNetworkUtils::checkNetworkConfig() {
    const ui::NetworkStatus* status = AppContext::current().network;
    // Without a probe the kind is 1, so the text is the Wifi one, in line with checkNetwork
    // answering true.
    const int kind = status ? static_cast<int>(status->kind()) : 1;
    return textForKind(kind);
}

// Blocks its thread by sleeping between polls, so it does not belong on the main one. It ends
// after one loss and one recovery and must be called again to watch further; with a null stop it
// cannot be interrupted.
void XoNetworkUtils::sondeoConexion(const std::atomic<bool>* stop) {
    auto stopped = [stop] { return stop && stop->load(); };
    while (checkNetwork() && !stopped())
        sleepFor(pollInterval);
    if (stopped())
        return;
    // Called directly on the polling thread, unlike the notification, which goes through the main
    // queue.
    if (delegate)
        delegate->perdidaConexion();
    sendNotification(kConnectFailure);
    while (!checkNetwork() && !stopped())
        sleepFor(pollInterval);
    if (stopped())
        return;
    sendNotification(kConnectRecovery);
}

void XoNetworkUtils::sendNotification(const std::u16string& name) {
    postLater(name);
}

void SSONotificationHelper::onSSOStart() {
    postLater(sso_notifications::kLoginStart);
}

void SSONotificationHelper::onSSOSuccess() {
    postLater(sso_notifications::kLoginSuccess);
}

void SSONotificationHelper::onSSOError() {
    postFailure(sso_notifications::kCodeUnreachable);
}

void SSONotificationHelper::onSSOUnauthorized() {
    postFailure(sso_notifications::kCodeUnauthorized);
}

}  // namespace app
