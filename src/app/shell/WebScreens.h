// The two full-screen web screens of the back end.
//
// YxWebViewViewController: one page of the back end behind the single-sign-on gateway, with "Cerrar" and a login
// indicator; 45-second load time-out; reloads its page after a successful login.
//
// XoContenedorWeb: the container of the back end's web applications. The request type (0 to 11) decides the
// request: a form POST to the directory servlet (0 to 5), a GET of a web-application page with the user in its
// query after a preparatory connection (6, 7), or a GET of the page as given with an optional time stamp and Basic
// header (8 to 11). Loading bar, 60-second time-out, "Salir", and with `gwAuthentication` the single-sign-on flow.
//
// Every value put into a form body or a query is percent-encoded (formValue set). Pages are loaded without the
// HTTP cache. Addresses must pass isAllowedBackendUrl (https, or http only to loopback or when allowed).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/Interval.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

namespace platform {
class Timer;
}

namespace app {

namespace web_texts {
inline constexpr char16_t kCerrar[] = u"Cerrar";
inline constexpr char16_t kSalir[] = u"Salir";
inline constexpr char16_t kTimeout[] = u"Tiempo de espera agotado";
inline constexpr char16_t kLoginInProgress[] = u"Iniciando sesión, por favor espere...";
inline constexpr char16_t kLoading[] = u"Cargando ...";
inline constexpr char16_t kErrorAlCargar[] = u"Error al cargar";
inline constexpr char16_t kSsoUnreachable[] =
    u"No es posible acceder a los servidores de SSO. Por favor, compruebe su conexión. Puede que los datos no estén "
    u"disponibles y/o actualizados";
inline constexpr char16_t kSsoWrongUser[] =
    u"Su usuario de Single Sign-On (Windows) es incorrecto. Cámbielo en los ajustes del sistema.";
inline constexpr char16_t kSsoOther[] = u"Error en SSO";
inline constexpr char16_t kErrorGeneral[] = u"Error general";
inline constexpr char16_t kErrorPeticion[] = u"Error en la petición";
inline constexpr char16_t kResourceError[] = u"Se ha producido un error al obtener el recurso: Error: ";
inline constexpr char16_t kInvalidCredentials[] = u"Invalid credentails";
inline constexpr char16_t kAddressRefused[] = u"La dirección del servidor no es segura (se necesita https).";
}  // namespace web_texts

// Shared by both screens: the web view, the SSO observers and the alerts.
class WebScreenBase : public ui::Screen, public ui::WebViewDelegate {
  public:
    ~WebScreenBase() override;
    ui::WebView* webView() const { return web_.get(); }
    // The web view to use (tests give a fake; the application the Qt one). Set before the view loads.
    void setWebView(std::unique_ptr<ui::WebView> view);

  protected:
    void observeSso();
    void stopObservingSso();
    virtual void onLoginStart() = 0;
    virtual void onLoginSuccess() = 0;
    virtual void onLoginError(std::int64_t code) = 0;
    void onStopRequested();
    void restartTimer(platform::Interval after, std::function<void()> fire);
    void stopTimer();
    void showAlert(std::u16string title, std::u16string message, std::u16string button, std::function<void()> then);

    std::unique_ptr<ui::WebView> web_;
    std::shared_ptr<platform::Timer> timer_;
    platform::ScopedObserver startObserver_, successObserver_, failureObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool alertShown_ = false;
};

class YxWebViewViewController : public WebScreenBase {
  public:
    static std::shared_ptr<YxWebViewViewController> initWithURL(std::string url);
    ~YxWebViewViewController() override;
    std::u16string className() const override { return u"YxWebViewViewController"; }

    void viewDidLoad() override;
    void doBack();
    void cancelWebLoad();
    void showError(const std::u16string& message);

    bool loginIndicatorVisible() const { return loginInProgress_; }
    bool networkIndicatorVisible() const { return networkIndicator_; }
    const std::optional<ui::WebRequest>& requestToRetry() const { return requestToRetry_; }
    platform::Interval loadTimeout = platform::Interval(45.0);

    bool shouldStartLoad(const ui::WebRequest& request) override;
    void didStartLoad() override {}
    void didFinishLoad(int httpStatus) override;
    void didFailLoad(int code, const std::u16string& description) override;

  protected:
    void onLoginStart() override;
    void onLoginSuccess() override;
    void onLoginError(std::int64_t code) override;

  private:
    std::string url_;
    std::optional<ui::WebRequest> requestToRetry_;
    bool loginInProgress_ = false;
    bool networkIndicator_ = false;
    bool registered_ = false;
};

class CuadroDeMandoDelegate {
  public:
    virtual ~CuadroDeMandoDelegate() = default;
    virtual void cancelarCuadroMando() = 0;
};

class XoContenedorWeb : public WebScreenBase {
  public:
    static std::shared_ptr<XoContenedorWeb> initConURL(std::string url, int tipo);
    static std::shared_ptr<XoContenedorWeb> initConURL(std::string url, int tipo, std::u16string pdv,
                                                       std::u16string motivo);
    static std::shared_ptr<XoContenedorWeb> initConURLyAccion(std::string url, int tipo, std::u16string accion);
    static std::shared_ptr<XoContenedorWeb> initConURL(std::string url, int tipo, std::u16string pdv,
                                                       bool autenticarConHeaders);
    static std::shared_ptr<XoContenedorWeb> initConURL(std::string url, int tipo, bool autenticarConHeaders);
    static std::shared_ptr<XoContenedorWeb> initConDetalleActividadDelTipo(std::u16string_view type,
                                                                           std::u16string_view objectId);
    ~XoContenedorWeb() override;
    std::u16string className() const override { return u"XoContenedorWeb"; }

    // Set by the opening screen before presenting.
    std::string url;
    int tipoAplicacion = 0;
    std::u16string pdv, motivo, accion;
    bool autenticarConHeaders = false;
    bool addTimestamp = false;
    bool gwAuthentication = false;
    bool aCM = false;
    CuadroDeMandoDelegate* delegate = nullptr;  // not owned
    platform::Interval loadTimeout = platform::Interval(60.0);

    // The request of the screen's type; nullopt for a type outside 0 to 11.
    std::optional<ui::WebRequest> cargarPeticion();
    void cerrarPantalla();
    void onTimeout();
    void showError(const std::u16string& message, bool closeApp);

    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

    bool cargandoVista() const { return cargandoVista_; }
    bool loadingBarVisible() const { return barVisible_; }
    bool exited() const { return exit_; }
    const std::optional<ui::WebRequest>& requestToRetry() const { return requestToRetry_; }

    bool shouldStartLoad(const ui::WebRequest& request) override;
    void didStartLoad() override;
    void didFinishLoad(int httpStatus) override;
    void didFailLoad(int code, const std::u16string& description) override;

  protected:
    void onLoginStart() override;
    void onLoginSuccess() override;
    void onLoginError(std::int64_t code) override;

  private:
    void startPreparatoryConnection(const ui::WebRequest& request);
    void loadChecked(const ui::WebRequest& request);

    bool cargandoVista_ = false;
    bool barVisible_ = false;
    bool exit_ = false;
    bool registered_ = false;
    std::optional<ui::WebRequest> requestToRetry_;
};

}  // namespace app
