// The back end's two OData downloads (bottle parametrisation, the manager's active action priority), the flag that
// stops them after the gateway refused the user, and Utils: the shared gateway, URL, parametrisation, alert,
// colour and date helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BackendSession.h"
#include "platform/dispatch/Interval.h"
#include "platform/core/Date.h"
#include "platform/time/TimeZone.h"
#include "platform/ui/Color.h"

namespace kolva {
class ZYR_KOLVAPDV_LDCTRL;
class ZYR_KOLVAPDV_HEAD_LDCTRL;
}  // namespace kolva

namespace app {

namespace online_keys {
inline constexpr char16_t kBottleShort[] = u"keyuserdefaultsparametrizacionbotelladesccorta";
inline constexpr char16_t kBottleLong[] = u"keyuserdefaultsparametrizacionbotelladesclarga";
inline constexpr char16_t kBottleDevelopment[] = u"keyuserdefaultsparametrizaciondesarrollobotella";
inline constexpr char16_t kBottleBrand[] = u"keyuserdefaultsparametrizacionbotellabrisvada";
inline constexpr char16_t kBottleInvoiced[] = u"keyuserdefaultsparametrizacionbotellafactugzolt";
inline constexpr char16_t kPriorityText[] = u"keyprioridadesenacciontext";
inline constexpr char16_t kPriorityGuid[] = u"keyprioridadesenaccionguid";
inline constexpr char16_t kBadGatewayCredentials[] = u"userprefskeygatewayuserincorrecto";
inline constexpr char16_t kFormerGatewayUser[] = u"userdefaultsformergatewayuserrr";
inline constexpr char16_t kFormerGatewayPass[] = u"userdefaultsformergatewaypass";
inline constexpr char16_t kPrioritySuccessNotification[] = u"notificationgetprioridadesenaccionsuccess";
}  // namespace online_keys

namespace online_texts {
inline constexpr char16_t kAtencion[] = u"Atención";
inline constexpr char16_t kGatewayUserMisconfigured[] =
    u"Su usuario no está configurado correctamente en Gateway, para mas información contacte con su administrador.";
// A back-end request whose server certificate was refused; the TLS library's reason follows in parentheses.
inline constexpr char16_t kServerCertificateRefused[] =
    u"No se ha podido conectar con el servidor: su certificado ha sido rechazado";
inline constexpr char16_t kCheckCertificateAuthority[] =
    u"Revise el certificado de la autoridad configurado para el servidor.";
}  // namespace online_texts

// Base of the two operations: start() runs main() on the calling thread unless the operation was cancelled.
// An operation belongs to the application's run in which it was made (or the one given to setRun): once that run
// has stopped (BackendStartup::stop) it sends nothing more, and an answer that comes later is dropped unread, its
// onFinished not run: the screens and defaults it would reach are going or gone.
class BackendOperation : public std::enable_shared_from_this<BackendOperation> {
  public:
    BackendOperation();
    virtual ~BackendOperation() = default;
    void start();
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    void setRun(std::uint64_t run) { run_ = run; }
    // Whether the run of this operation has stopped. Any thread.
    bool runStopped() const;
    // Runs once the answer has been handled (or right away when the operation did not start); tests wait on it.
    std::function<void()> onFinished;

    // Runs onFinished (the answer was handled).
    void finished();

  protected:
    // Cancels when the bad-gateway-credentials flag is set.
    void checkCredentialsFlag(const char16_t* logTag);
    virtual void main() = 0;

  private:
    bool cancelled_ = false;
    std::uint64_t run_;
};

class GetParametrizacionBotellaOp : public BackendOperation {
  public:
    static std::shared_ptr<GetParametrizacionBotellaOp> create();
    static std::string url();
    // Handles an answer (status, body); public so that the JSON rules can be tested without a server.
    static void handleAnswer(int status, const std::string& body);

  protected:
    void main() override;
};

class GetPrioridadesAccionOp : public BackendOperation {
  public:
    static std::shared_ptr<GetPrioridadesAccionOp> create();
    static std::string url();
    void handleAnswer(int status, const std::string& body);
    void sendNotificationSuccess();

  protected:
    void main() override;
};

// The start-up's share of the back end: the flag is cleared at each launch (onLaunch) and, when the gateway
// credentials changed, before the downloads; then the priorities download on a thread of its own and, two seconds
// later on the main queue, the bottle parametrisation. `finished` (optional) runs on the main thread once both
// answers were handled or skipped.
class BackendStartup {
  public:
    static void onLaunch();
    static void startDownloads(std::function<void()> finished = nullptr,
                               platform::Interval bottleDelay = platform::Interval(2.0));
    // The application's end: the bottle download not yet sent is not sent, and every answer still to come of the
    // operations made so far is dropped. The requests' threads are not waited for here (waitForUrlRequests).
    // Downloads started afterwards belong to a new run. Any thread.
    static void stop();
    // The current run (BackendOperation::setRun).
    static std::uint64_t currentRun();
};

class Utils {
  public:
    static std::u16string getGatewayUser();
    static std::u16string getGatewayPass();
    static platform::UrlRequest& autenticarRequestHTTP(platform::UrlRequest& request);
    static platform::UrlRequest& setHTTPBasicAuth(platform::UrlRequest& request) { return autenticarRequestHTTP(request); }
    static platform::UrlRequest& setHTTPBasicAuth(platform::UrlRequest& request, std::u16string_view user,
                                                  std::u16string_view pass);
    // "Basic " + Base64 of user:pass (UTF-8).
    static std::string basicAuthorization(std::u16string_view user, std::u16string_view pass);
    static UrlSession& getDefaultSharedSession() { return longTimeoutUrlSession(); }

    static bool badGatewayCredentialsFlag();
    static void setBadGatewayCredentialsFlag(bool value);
    static bool checkIfGatewayCredentialsChanged();

    static std::optional<std::u16string> getURLStringForActivityType(std::u16string_view type,
                                                                     std::u16string_view objectId);

    static std::optional<std::u16string> getParamBotella(std::u16string_view code, bool descLarga);
    static std::vector<std::u16string> paramBotella_obtenerTodosDesarrolloBotella();
    static std::u16string paramBotella_obtenerSingleDesarrolloBotella();
    static bool paramBotella_EsDesarrolloBotella(std::u16string_view code);
    static bool paramBotella_EsBrisvada(std::u16string_view code);
    static bool paramBotella_EsFacturadoPorZolt(std::u16string_view code);

    static bool esAlertaConVencimiento(std::u16string_view type, std::u16string_view category);
    static ui::Color obtenerColorFrente(std::u16string_view frontCode);

    static platform::TimeZone getTimeZone();
    static void printlnDate(platform::Date date, std::u16string_view label);
    // The day of `day` at the hour and minute of `time`, second 0, in the local time zone.
    static std::optional<platform::Date> fixDate(platform::Date day, platform::Date time);

    // The first load-control row (point of sale, its header) of the synchronisation user for the point of sale,
    // or nullptr. On the calling thread, under the package's read lock.
    static std::shared_ptr<kolva::ZYR_KOLVAPDV_LDCTRL> dinamicQueryPdvLdctrl(std::u16string_view pdvNumber);
    static std::shared_ptr<kolva::ZYR_KOLVAPDV_HEAD_LDCTRL> dinamicQueryPdvHeadLdctrl(std::u16string_view pdvNumber);

    // The GUID text of the priority answer as upper-case hexadecimal digits, or nullopt when it is not Base64 of
    // 16 bytes.
    static std::optional<std::u16string> guidToHex(std::u16string_view base64);
};

}  // namespace app
