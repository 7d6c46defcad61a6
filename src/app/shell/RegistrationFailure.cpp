#include "app/shell/RegistrationFailure.h"

#include <algorithm>
#include <iterator>

#include "app/shell/AppDelegate.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"

namespace app {

namespace {

// The credential refusal that the application object raises itself (the server's challenge refused the login).
constexpr int32_t kServerAuthenticationFailure = 14814;

}  // namespace

int32_t registrationFailureCode(const std::exception& e) {
    if (const auto* messaging = dynamic_cast<const objectlayer::MessagingClientException*>(&e))
        return messaging->userInfoErrorCode();
    const auto* base = dynamic_cast<const objectlayer::ZYRBaseException*>(&e);
    if (base == nullptr)
        return 0;
    if (base->errorCode() == kServerAuthenticationFailure)
        return kServerAuthenticationFailure;
    if (!base->cause())
        return 0;
    try {
        std::rethrow_exception(base->cause());
    } catch (const std::exception& cause) {
        return registrationFailureCode(cause);
    } catch (...) {  // a cause that is no std::exception carries no code: the registration failed without one
        return 0;
    }
}

const char16_t* registrationAlertText(int32_t code, bool networkUp) {
    // The server could not be reached: no connection, no answer, no coverage.
    constexpr int32_t kUnreachable[] = {503, 516, 530, 558, 571, 2961, 2962, 2963, 6400};
    // Not authenticated, a device of another user, a wrong user name or password.
    constexpr int32_t kUserRefused[] = {551, 563, 578, kServerAuthenticationFailure, 14856};
    // An activation code for another device, invalid or expired, or one whose check failed.
    constexpr int32_t kCodeRefused[] = {579, 580, 581};
    const auto among = [code](const auto& codes) {
        return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
    };
    if (!networkUp || among(kUnreachable))
        return BALMORID_NONAMEAppDelegate::kRegisterNoNetwork;
    if (among(kUserRefused))
        return BALMORID_NONAMEAppDelegate::kRegisterUserRefused;
    if (among(kCodeRefused))
        return BALMORID_NONAMEAppDelegate::kRegisterCodeRefused;
    return BALMORID_NONAMEAppDelegate::kRegisterError;
}

}  // namespace app
