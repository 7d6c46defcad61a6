// The single-sign-on gateway in front of the back end's pages and services.
//
// YxLoginOperation: one login attempt, an authenticated GET of "/sso/1/loginredirect" with "/sso/2/loginredirect"
// as fall-back when the first endpoint is unreachable or failing. The session the endpoints set up lives in the
// process-wide cookie store, which the later requests and the web views share.
//
// SSOTaskHelper: wraps one request. A refusal for lack of authentication (401, 407, or the URL-loading error
// -1013) runs the login; after a successful login the request is issued once more with the caller's handler, which
// gets whatever that second answer is. A failed login shows an alert and posts "op_sso_loginfailed"; the caller's
// handler is then never called. A certificate failure shows a certificate error and never the wrong-user alert
// that ends the application.
//
// YxURLProtocol: which page loads of the web views count as pages behind the gateway, and the login that a refused
// page starts (announced through SSONotificationHelper; the screens reload the page themselves).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/BackendSession.h"
#include "platform/ui/WebView.h"

namespace app {

inline constexpr char kSsoUserAgent[] =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_11_6) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/55.0.2883.52 Safari/537.36";

namespace sso_texts {
inline constexpr char16_t kWrongUser[] =
    u"El Usuario/Contraseña son incorrectos. Recuerde que si ha modificado la contraseña en otro sistema, debe de "
    u"modificarla en Ajustes > KolvaEt";
inline constexpr char16_t kServersUnreachable[] =
    u"No es posible acceder a los servidores de SSO. Por favor, compruebe su conexión. Puede que los datos no estén "
    u"disponibles y/o actualizados";
inline constexpr char16_t kCertificate[] =
    u"No se ha podido comprobar el certificado del servidor de SSO. Revise el certificado de la autoridad "
    u"configurado para el servidor.";
// Follows kCertificate with the TLS library's reason for refusing the certificate.
inline constexpr char16_t kCertificateReason[] = u" Motivo: ";
inline constexpr char16_t kAceptar[] = u"Aceptar";
}  // namespace sso_texts

class YxLoginOperation : public std::enable_shared_from_this<YxLoginOperation> {
  public:
    // success, server error, the last request's failure (loadingCode 0 when it had a response).
    using Completion = std::function<void(bool success, bool serverError, const platform::UrlError& error)>;

    static std::shared_ptr<YxLoginOperation> create();
    // Starts the login and returns at once; `completion` runs once, on the session's background thread.
    void onSSORequest(Completion completion);

    // Sets "Authorization: Basic" from the login user (upper case) and the password (empty when unset).
    static platform::UrlRequest& setHTTPBasicAuth(platform::UrlRequest& request);
    // The 18 URL-loading codes after which the second endpoint is tried.
    static const std::vector<int>& networkErrorCodes();

  private:
    YxLoginOperation() = default;
    void onFirstAnswer(platform::UrlRequest request, HttpResult result, Completion completion);
};

class SSOTaskHelper : public std::enable_shared_from_this<SSOTaskHelper> {
  public:
    // body, response (nullopt on a transport failure), error.
    using DataCompletion =
        std::function<void(const std::string& data, const std::optional<platform::UrlResponse>& response,
                           const platform::UrlError& error)>;

    static constexpr int kTagWrongUser = 1;
    static constexpr int kTagUnreachable = 2;

    // A new helper over the shared session (one helper serves one wrapped request).
    static std::shared_ptr<SSOTaskHelper> sharedSession();

    // Stores the handler and request; `resume()` sends it.
    SSOTaskHelper& dataTaskWithRequest(platform::UrlRequest request, DataCompletion completion);
    void resume();

    void doSSOLogin();
    void onSSOSuccess();
    void onSSOUnauthorized(const platform::UrlError& error);
    void onSSOError(const platform::UrlError& error);
    void onSSOCertificateError(const platform::UrlError& error);
    // The alert with the single button "Aceptar" (main thread); tag 1 ends the application when pressed.
    static void showAlert(const std::u16string& title, const std::u16string& message, int tag);

  private:
    SSOTaskHelper() = default;
    void onAnswer(HttpResult result);

    UrlSession* session_ = nullptr;
    std::optional<platform::UrlRequest> originalRequest_;
    DataCompletion originalDataCompletionHandler_;
};

class YxURLProtocol {
  public:
    static constexpr char kHandledMark[] = "AlreadyHandledByProtocol";

    // Whether the request counts as a page behind the gateway: its URL holds none of ".js", ".css", ".xml",
    // ".json", ".properties" (anywhere, case-sensitive) and it does not carry the mark.
    static bool canInitWithRequest(const ui::WebRequest& request);
    // The copy that is sent: the request with the mark set.
    static ui::WebRequest markedCopy(const ui::WebRequest& request);
    // A response arrived for a taken request: a 401 or 407 starts the login next to it.
    static void didReceiveResponse(const std::string& url, int status);
    // Posts "op_sso_loginstart", logs in, then posts success or failure.
    static void authenticate();

    // The web screens register the protocol while they show gateway pages; the web view intercepts only then.
    static void registerProtocol();
    static void unregisterProtocol();
    static bool isRegistered();
};

}  // namespace app
