/*
 * Loads back-end pages in a web view and carries them through time-outs, sign-on events and
 * errors. The shared base owns the web view, a single timer, three sign-on observers and a flag
 * through which late callbacks learn that the screen is gone. Each screen keeps its request in
 * requestToRetry_, so a login start can stop the running load and a login success can load that
 * request again. The container builds its request from tipoAplicacion when it appears, and for two
 * of the types it probes the address over HTTP before the web view loads it.
 */
#include "app/shell/WebScreens.h"

#include <cmath>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

// Form-encodes one value. Callers encode before they join, because joinedForm and the query
// strings below put values in as they are.
std::string enc(std::u16string_view value) {
    return platform::percentEncode(value, platform::PercentSet::formValue);
}

// Joins name and value pairs in the order given without encoding them: {userid, AB} and
// {appAction, x} give "userid=AB&appAction=x". Values must therefore arrive encoded, or an "&"
// inside one would start a new field.
std::string joinedForm(std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // After the first field the body holds at least a "=", so this test puts a separator
        // between fields even when a value is empty.
        if (!body.empty())
            body += '&';
        body += name;
        body += '=';
        body += value;
    }
    return body;
}

// Both names are lower-cased before comparing, so case does not matter. With no server name set
// the answer is false, and types 2 to 5 then send the extra sincrouser field.
bool isProductionServer() {
    const auto server = XoSettingController::upperCaseServerName();
    return server && platform::toLower(*server) == platform::toLower(constants::kServerProduction);
}

}  // namespace

// --- shared base ---

WebScreenBase::~WebScreenBase() {
    *alive_ = false;
    // The flag is already false at this point, so a callback that can still lock it during
    // destruction does nothing. The web view was given a raw pointer to this screen and has to
    // drop it before the screen goes.
    stopTimer();
    if (web_)
        web_->setDelegate(nullptr);
}

// Takes ownership, and an earlier view is destroyed by the assignment. Null is accepted, since the
// other methods test web_ before they use it.
void WebScreenBase::setWebView(std::unique_ptr<ui::WebView> view) {
    web_ = std::move(view);
    if (web_)
        web_->setDelegate(this);
}

// Subscribes to the three login notifications and routes them to the virtual handlers that each
// screen implements. The subscriptions last until stopObservingSso or until the observers are
// destroyed with the screen.
void WebScreenBase::observeSso() {
    platform::NotificationCenter& center = AppContext::current().notificationCenter();
    std::weak_ptr<bool> alive = alive_;
    // The handlers capture a bare `this`, so the wrapper checks the flag before touching it.
    // Holding the flag weakly means a stored handler does not keep it alive: after destruction the
    // lock fails, and during destruction the value is false.
    auto guard = [this, alive](auto&& f) {
        return [this, alive, f](const platform::Notification& n) {
            if (auto a = alive.lock(); a && *a)
                f(this, n);
        };
    };
    startObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(sso_notifications::kLoginStart), nullptr,
                                   guard([](WebScreenBase* s, const platform::Notification&) { s->onLoginStart(); })));
    successObserver_ = platform::ScopedObserver(
        center,
        center.addObserver(std::u16string(sso_notifications::kLoginSuccess), nullptr,
                           guard([](WebScreenBase* s, const platform::Notification&) { s->onLoginSuccess(); })));
    failureObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(sso_notifications::kLoginFailed), nullptr,
                                   guard([](WebScreenBase* s, const platform::Notification& n) {
                                       // The code stays 0 when the notification has no user info,
                                       // no entry under the key, or an entry that is not a number.
                                       // onLoginError then chooses its message from that 0.
                                       std::int64_t code = 0;
                                       if (n.userInfo) {
                                           if (auto number = std::dynamic_pointer_cast<platform::NumberBox>(
                                                   n.userInfo->get(sso_notifications::kCodeKey)))
                                               code = number->int64Value();
                                       }
                                       s->onLoginError(code);
                                   })));
}

void WebScreenBase::stopObservingSso() {
    startObserver_.reset();
    successObserver_.reset();
    failureObserver_.reset();
}

// Used when a login begins: the page in progress is abandoned, and onLoginSuccess loads the kept
// request afresh. An idle web view is left alone.
void WebScreenBase::onStopRequested() {
    MBO_LOG(4, u"%@ - onStopRequested", className());
    if (web_ && web_->isLoading())
        web_->stopLoading();
}

// Cancels the previous timer first, so at most one is pending per screen and the last call decides
// the delay. The callback goes through the alive flag because `fire` usually captures `this`.
void WebScreenBase::restartTimer(platform::Interval after, std::function<void()> fire) {
    stopTimer();
    std::weak_ptr<bool> alive = alive_;
    timer_ = platform::MainQueue::asyncAfter(after, [alive, fire = std::move(fire)] {
        if (auto a = alive.lock(); a && *a)
            fire();
    });
}

// Can be called repeatedly: once timer_ is reset, a further call finds nothing to cancel.
void WebScreenBase::stopTimer() {
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
}

// Shows a one-button alert and runs `then` when it is closed. With no presenter in the context it
// returns at once, and neither `then` nor anything that depends on it runs. `then` may be null for
// an alert that only informs.
void WebScreenBase::showAlert(std::u16string title, std::u16string message, std::u16string button,
                              std::function<void()> then) {
    ui::AlertPresenter* alerts = AppContext::current().alerts;
    if (!alerts)
        return;
    // Lets onLoginSuccess see that an alert is already up and write to the log instead of putting
    // a second one on top.
    alertShown_ = true;
    std::weak_ptr<bool> alive = alive_;
    alerts->show(ui::AlertSpec{std::move(title), std::move(message), {std::move(button)}, 0},
                 [this, alive, then = std::move(then)](int) {
                     if (auto a = alive.lock(); a && *a) {
                         // Cleared before `then` runs, because `then` may show another alert,
                         // which sets the flag again, or may dismiss this screen. No member is
                         // touched after that call.
                         alertShown_ = false;
                         if (then)
                             then();
                     }
                 });
}

// --- YxWebViewViewController ---

std::shared_ptr<YxWebViewViewController> YxWebViewViewController::initWithURL(std::string url) {
    // The screen has to live in a shared_ptr, since doBack hands shared_from_this() to the
    // navigator.
    auto screen = std::make_shared<YxWebViewViewController>();
    screen->url_ = std::move(url);
    return screen;
}

YxWebViewViewController::~YxWebViewViewController() {
    // registered_ pairs this call with the registration in viewDidLoad, so a screen whose view
    // never loaded does not unregister the protocol.
    if (registered_)
        YxURLProtocol::unregisterProtocol();
}

void YxWebViewViewController::viewDidLoad() {
    // The view is built: the network indicator and the load time-out run from here.
    networkIndicator_ = true;
    // Covers the time until the web view first asks to load something. From then on
    // shouldStartLoad restarts the same timer.
    restartTimer(loadTimeout, [this] { cancelWebLoad(); });
    YxURLProtocol::registerProtocol();
    registered_ = true;
    ui::WebRequest request;
    request.url = url_;
    request.noCache = true;
    // A limit on the request itself, separate from the screen's loadTimeout. Changing loadTimeout
    // does not change this value.
    request.timeoutSeconds = 45;
    // Kept before the sign-on observers exist, so a login that succeeds during the first load
    // already has a request to repeat.
    requestToRetry_ = request;
    observeSso();
    if (web_) {
        // A refused address ends in an alert whose button closes the screen through doBack, and
        // this method then does not start a load.
        if (!isAllowedBackendUrl(url_)) {
            showError(web_texts::kAddressRefused);
            return;
        }
        web_->load(request);
        MBO_LOG(4, u"Loading in webview : %@", platform::u16(url_));
    }
}

// The common way out, used by the error alerts as well. Without a navigator it still stops the
// load and the timer, but the screen is not dismissed.
void YxWebViewViewController::doBack() {
    if (web_)
        web_->stopLoading();
    stopTimer();
    if (navigator())
        navigator()->dismiss(shared_from_this());
}

// Runs when the timer fires. It puts up the time-out alert, and the load itself is stopped by
// doBack once that alert is closed.
void YxWebViewViewController::cancelWebLoad() {
    showError(web_texts::kTimeout);
}

// An empty message is replaced by the general loading error. Closing the alert leaves the screen,
// so this is for errors after which the page is of no more use.
void YxWebViewViewController::showError(const std::u16string& message) {
    showAlert(u"Error", message.empty() ? std::u16string(web_texts::kErrorAlCargar) : message, web_texts::kCerrar,
              [this] { doBack(); });
}

// Accepts the navigation and gives it the full loadTimeout again: a page that moves on after 40
// seconds has another 45 from that moment, not the remaining 5.
bool YxWebViewViewController::shouldStartLoad(const ui::WebRequest&) {
    networkIndicator_ = true;
    restartTimer(loadTimeout, [this] { cancelWebLoad(); });
    return true;
}

// The end of a load also ends the login indicator. The HTTP status is not looked at, so an error
// page the server delivers counts as loaded.
void YxWebViewViewController::didFinishLoad(int) {
    networkIndicator_ = false;
    loginInProgress_ = false;
    stopTimer();
    notifyChanged();
}

void YxWebViewViewController::didFailLoad(int code, const std::u16string& description) {
    networkIndicator_ = false;
    // Codes of 0 and below end the load without an alert; from 1 upwards the description is shown
    // and closing it leaves the screen.
    if (code >= 1)
        showError(description);
    stopTimer();
    notifyChanged();
}

// Stops the page before raising the login indicator. The indicator goes down again on login
// success, login error or a finished load.
void YxWebViewViewController::onLoginStart() {
    MBO_LOG(4, u"%@ - onLoginStart", className());
    onStopRequested();
    loginInProgress_ = true;
    notifyChanged();
}

// Repeats the kept request. If there is none, the user gets an error alert that closes the screen,
// unless another alert is already showing, in which case the message goes to the log.
void YxWebViewViewController::onLoginSuccess() {
    MBO_LOG(4, u"%@ - onLoginSuccess", className());
    if (requestToRetry_) {
        MBO_LOG(4, u"%@ - Reloading the request received from operation, url -> %@", className(),
                platform::u16(requestToRetry_->url));
        loginInProgress_ = false;
        if (web_)
            web_->load(*requestToRetry_);
        networkIndicator_ = true;
        notifyChanged();
        return;
    }
    MBO_LOG(2, u"%@ - ERROR! ### No requests to retry", className());
    if (alertShown_) {
        MBO_LOG(2, u"Error presenting alertController, content: %@", web_texts::kErrorPeticion);
        return;
    }
    showAlert(web_texts::kErrorGeneral, web_texts::kErrorPeticion, web_texts::kCerrar, [this] { doBack(); });
}

// The indicator is lowered before the alert appears. Two known codes have their own text, other
// codes share the general one, and all of them lead back through doBack.
void YxWebViewViewController::onLoginError(std::int64_t code) {
    MBO_LOG(4, u"%@ - onLoginError", className());
    loginInProgress_ = false;
    notifyChanged();
    if (code == sso_notifications::kCodeUnreachable)
        showError(web_texts::kSsoUnreachable);
    else if (code == sso_notifications::kCodeUnauthorized)
        showError(web_texts::kSsoWrongUser);
    else
        showError(web_texts::kSsoOther);
}

// --- XoContenedorWeb ---

std::shared_ptr<XoContenedorWeb> XoContenedorWeb::initConURL(std::string url, int tipo) {
    // The other factories that take an address build on this one and then set their extra fields,
    // so the address and type are set in one place. Shared ownership is required by cerrarPantalla
    // and by the preparatory connection.
    auto screen = std::make_shared<XoContenedorWeb>();
    screen->url = std::move(url);
    screen->tipoAplicacion = tipo;
    return screen;
}

std::shared_ptr<XoContenedorWeb> XoContenedorWeb::initConURL(std::string url, int tipo, std::u16string pdv,
                                                             std::u16string motivo) {
    auto screen = initConURL(std::move(url), tipo);
    screen->pdv = std::move(pdv);
    screen->motivo = std::move(motivo);
    return screen;
}

std::shared_ptr<XoContenedorWeb> XoContenedorWeb::initConURLyAccion(std::string url, int tipo, std::u16string accion) {
    auto screen = initConURL(std::move(url), tipo);
    screen->accion = std::move(accion);
    return screen;
}

std::shared_ptr<XoContenedorWeb> XoContenedorWeb::initConURL(std::string url, int tipo, std::u16string pdv,
                                                             bool) {
    auto screen = initConURL(std::move(url), tipo);
    screen->pdv = std::move(pdv);
    screen->autenticarConHeaders = true;
    return screen;
}

std::shared_ptr<XoContenedorWeb> XoContenedorWeb::initConURL(std::string url, int tipo, bool) {
    auto screen = initConURL(std::move(url), tipo);
    screen->autenticarConHeaders = true;
    return screen;
}

std::shared_ptr<XoContenedorWeb> XoContenedorWeb::initConDetalleActividadDelTipo(std::u16string_view type,
                                                                                 std::u16string_view objectId) {
    // Type 10 makes cargarPeticion add the time stamp and the header in any case. When the utility
    // gives no address for the type, the url is left empty.
    const auto address = Utils::getURLStringForActivityType(type, objectId);
    auto screen = initConURL(address ? platform::u8(*address) : std::string(), 10);
    screen->autenticarConHeaders = true;
    screen->addTimestamp = true;
    return screen;
}

XoContenedorWeb::~XoContenedorWeb() {
    // viewDidDisappear may have unregistered already and cleared the flag; this covers a screen
    // destroyed without disappearing.
    if (registered_)
        YxURLProtocol::unregisterProtocol();
}

// Turns the type and the public fields into a request, without sending it. The fields must be set
// before the call, and the values that go into a body or query are encoded once at the top for the
// branches to share.
std::optional<ui::WebRequest> XoContenedorWeb::cargarPeticion() {
    if (tipoAplicacion < 0 || tipoAplicacion > 11)
        return std::nullopt;
    const BuildVariant& variant = AppContext::current().variant;
    const std::string user = enc(XoSettingController::upperCaseLoginUser());
    const std::string sync = enc(XoSettingController::upperCaseSyncUser());
    const std::string password = enc(Utils::getGatewayPass());
    const std::string appType = enc(variant.companyMode);
    const std::string userType = enc(variant.userRole);
    const std::string pdvValue = enc(pdv);
    const bool production = isProductionServer();
    ui::WebRequest request;
    request.url = url;
    request.noCache = true;
    if (tipoAplicacion <= 5) {
        std::string body;
        switch (tipoAplicacion) {
            case 0:
                body = joinedForm({{"userid", user}, {"password", password}, {"appAction", "loginTablet"}});
                break;
            // The only form that carries motivo. It sends sincrouser on every server, whereas
            // types 2 to 5 leave it out in production.
            case 1:
                body = joinedForm({{"userid", user},
                                   {"password", password},
                                   {"appAction", "loginIDB"},
                                   {"idpdv", pdvValue},
                                   {"motivo", enc(motivo)},
                                   {"sincrouser", sync},
                                   {"appType", appType}});
                break;
            case 2:
                // With user U outside production the body reads
                // "appAction=accesoComun&from=nui/busquedaPdv.html&sincrouser=...&userid=U&password=...&appType=...".
                // In production the sincrouser part is missing and the rest keeps its order.
                body = "appAction=accesoComun&from=nui/busquedaPdv.html&" +
                       (production ? joinedForm({{"userid", user}, {"password", password}, {"appType", appType}})
                                   : joinedForm({{"sincrouser", sync},
                                                 {"userid", user},
                                                 {"password", password},
                                                 {"appType", appType}}));
                break;
            case 3:
            case 5: {
                // Types 3 and 5 differ in the page named by `from` and in nothing else, which is
                // why they share a branch.
                const std::string from = tipoAplicacion == 3 ? "nui/visitas.html" : "nui/autoevaluaciones.html";
                body = "appAction=accesoComun&from=" + from + "&pdv=" + pdvValue + "&" +
                       (production ? joinedForm({{"userid", user}, {"password", password}, {"appType", appType}})
                                   : joinedForm({{"sincrouser", sync},
                                                 {"userid", user},
                                                 {"password", password},
                                                 {"appType", appType}}));
                break;
            }
            case 4: {
                // A request names either an action or a pdv, not both. With accion set to "A7" the
                // field is idAccion=A7 and pdv is left out; with an empty accion the pdv is sent.
                const bool withAction = !accion.empty();
                const std::pair<const char*, std::string> target =
                    withAction ? std::pair<const char*, std::string>{"idAccion", enc(accion)}
                               : std::pair<const char*, std::string>{"pdv", pdvValue};
                body = "appAction=accesoComun&from=nui/accionesProm.html&" +
                       (production ? joinedForm({{"userid", user},
                                                 {"password", password},
                                                 {"appType", appType},
                                                 target,
                                                 {"userType", userType}})
                                   : joinedForm({{"sincrouser", sync},
                                                 {"userid", user},
                                                 {"password", password},
                                                 {"appType", appType},
                                                 target,
                                                 {"userType", userType}}));
                break;
            }
            default:
                break;
        }
        request.method = "POST";
        // The body is in form encoding, and this header tells the servlet to read it that way.
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        request.body = body;
        return request;
    }
    if (tipoAplicacion == 6 || tipoAplicacion == 7) {
        // Type 7 adds the pdv at the end and puts sincrouser before user; type 6 has the two the
        // other way round.
        if (tipoAplicacion == 6)
            url += "?qor-client=002&appType=" + appType + "&user=" + user + "&sincrouser=" + sync;
        else
            url += "?qor-client=002&appType=" + appType + "&sincrouser=" + sync + "&user=" + user + "&pdv=" + pdvValue;
        MBO_LOG(4, u"URL %@", platform::u16(url));
        request.url = url;
        return request;
    }
    // Types 8 to 11; the activity detail always carries the time stamp and the header.
    const bool stamp = addTimestamp || tipoAplicacion == 10;
    const bool header = autenticarConHeaders || tipoAplicacion == 10;
    std::string address = url;
    if (stamp) {
        const auto seconds = static_cast<std::int64_t>(
            std::floor(AppContext::current().clockOrSystem().now().timeIntervalSince1970()));
        // Picks the separator by whether a query exists: "page.html" becomes
        // "page.html?t=1700000000" and "page.html?x=1" becomes "page.html?x=1&t=1700000000".
        // Fractions of a second are floored away, so the value changes once a second.
        address += (address.find('?') == std::string::npos ? "?t=" : "&t=") + std::to_string(seconds);
    }
    request.url = address;
    if (header)
        request.headers.emplace_back("Authorization",
                                     Utils::basicAuthorization(Utils::getGatewayUser(), Utils::getGatewayPass()));
    return request;
}

void XoContenedorWeb::viewDidLoad() {
    // gwAuthentication has to be set before the view loads. Without it no sign-on notification
    // reaches this screen, and the onLogin handlers below stay idle.
    if (gwAuthentication) {
        YxURLProtocol::registerProtocol();
        registered_ = true;
        observeSso();
    }
    cargandoVista_ = true;
}

void XoContenedorWeb::viewDidAppear() {
    // Built on appearing rather than on loading the view, so user, server and time stamp are those
    // of this moment. It is stored first because onLoginSuccess repeats it.
    requestToRetry_ = cargarPeticion();
    if (!requestToRetry_)
        return;
    if (tipoAplicacion == 6 || tipoAplicacion == 7)
        startPreparatoryConnection(*requestToRetry_);
    else
        loadChecked(*requestToRetry_);
}

// The address check sits here so that the first load and the reload after a login both pass it. A
// refusal shows an alert that closes the screen but not the application.
void XoContenedorWeb::loadChecked(const ui::WebRequest& request) {
    if (!isAllowedBackendUrl(request.url)) {
        showError(web_texts::kAddressRefused, false);
        return;
    }
    if (web_)
        web_->load(request);
}

// Sends a plain request for the page to learn whether the server asks for credentials, then lets
// the web view load the page. An initial 200 leads to a load without a header; a Basic 401 is
// answered once, and if the second reply is neither 401 nor 407 the page loads with that
// credential.
void XoContenedorWeb::startPreparatoryConnection(const ui::WebRequest& request) {
    if (!isAllowedBackendUrl(request.url)) {
        showError(web_texts::kAddressRefused, false);
        return;
    }
    // The connection asks to use the credential storage: the bar shows as at the start of a load.
    cargandoVista_ = true;
    barVisible_ = true;
    notifyChanged();
    platform::UrlRequest probe;
    probe.url = request.url;
    std::weak_ptr<bool> alive = alive_;
    auto self = std::static_pointer_cast<XoContenedorWeb>(shared_from_this());
    // The callback holds the screen weakly, so a slow server does not keep a closed screen in
    // memory.
    std::weak_ptr<XoContenedorWeb> weak = self;
    auto onResponse = [weak, alive, request](HttpResult result, std::optional<std::string> credential) {
        // Moves to the main queue because what follows changes screen state, shows alerts and
        // drives the web view.
        platform::MainQueue::async([weak, alive, request, result = std::move(result), credential] {
            auto screen = weak.lock();
            // The flag can be dereferenced straight away: once `screen` is locked, the screen owns
            // alive_ and the weak pointer to it cannot have expired.
            if (!screen || !*alive.lock())
                return;
            const bool refused = result.status() == 401 || result.status() == 407;
            if (refused) {
                // A challenge other than Basic, or a second one after our credential: cancelled.
                screen->barVisible_ = false;
                screen->notifyChanged();
                screen->showAlert(u"Error Message", web_texts::kInvalidCredentials, u"OK", nullptr);
                return;
            }
            MBO_LOG(4, u"received response via nsurlconnection");
            screen->cargandoVista_ = false;
            screen->barVisible_ = false;
            // The credential is added to a copy, which then replaces requestToRetry_. A reload
            // after a later login therefore carries the same header.
            ui::WebRequest kept = request;
            if (credential)
                kept.headers.emplace_back("Authorization", *credential);
            screen->requestToRetry_ = kept;
            screen->notifyChanged();
            if (screen->web_)
                screen->web_->load(kept);
        });
    };
    sharedUrlSession().send(probe, [probe, onResponse](HttpResult first) mutable {
        const auto challenge = first.response ? first.response->header("WWW-Authenticate") : std::nullopt;
        // The scheme name is compared in lower case, so "Basic realm=..." and "BASIC ..." both
        // match. A 401 without this header, or with another scheme, goes to onResponse as it is
        // and is treated as refused.
        const bool basic = first.status() == 401 && challenge && platform::toLower(platform::u16(*challenge))
                                                                         .starts_with(u"basic");
        if (!basic) {
            onResponse(std::move(first), std::nullopt);
            return;
        }
        const std::string credential =
            Utils::basicAuthorization(XoSettingController::upperCaseLoginUser(), Utils::getGatewayPass());
        probe.headers.emplace_back("Authorization", credential);
        // The second answer is final. Another 401 is not answered again, which keeps a wrong
        // password from causing a loop.
        sharedUrlSession().send(probe, [onResponse, credential](HttpResult second) {
            onResponse(std::move(second), credential);
        });
    });
}

void XoContenedorWeb::cerrarPantalla() {
    if (web_ && web_->isLoading())
        web_->stopLoading();
    // From here shouldStartLoad refuses further navigation, so a page cannot start loading while
    // the screen closes.
    exit_ = true;
    stopTimer();
    if (navigator())
        navigator()->dismiss(shared_from_this());
    else
        viewDidDisappear();
}

// Undoes viewDidLoad and reports the closing. Clearing registered_ keeps the destructor from
// unregistering a second time.
void XoContenedorWeb::viewDidDisappear() {
    cargandoVista_ = false;
    if (gwAuthentication) {
        if (registered_) {
            YxURLProtocol::unregisterProtocol();
            registered_ = false;
        }
        stopObservingSso();
    }
    if (!aCM && delegate) {
        // The member is cleared before the call, so if the delegate's reaction leads back here it
        // is not told twice.
        CuadroDeMandoDelegate* d = delegate;
        delegate = nullptr;  // told once
        d->cancelarCuadroMando();
    }
}

void XoContenedorWeb::onTimeout() {
    MBO_LOG(3, u"No ha terminado de cargar en %i segundos, cerrando...",
            static_cast<std::int64_t>(std::lround(loadTimeout.count())));
    showAlert(u"Error", web_texts::kTimeout, web_texts::kCerrar, nullptr);
}

// closeApp decides what closing the alert does: end the application, or close this screen.
// onLoginError passes true for a wrong sign-on user and false for the other cases.
void XoContenedorWeb::showError(const std::u16string& message, bool closeApp) {
    showAlert(u"Error", message.empty() ? std::u16string(web_texts::kErrorAlCargar) : message, web_texts::kCerrar,
              [this, closeApp] {
                  if (closeApp)
                      ui::AppLifecycle::terminate(0);
                  else
                      cerrarPantalla();
              });
}

bool XoContenedorWeb::shouldStartLoad(const ui::WebRequest&) {
    return !exit_;
}

// Each start of a load restarts the time-out, so the limit applies to one load and not to the
// whole visit.
void XoContenedorWeb::didStartLoad() {
    cargandoVista_ = true;
    barVisible_ = true;
    restartTimer(loadTimeout, [this] { onTimeout(); });
    notifyChanged();
}

void XoContenedorWeb::didFinishLoad(int) {
    cargandoVista_ = false;
    barVisible_ = false;
    stopTimer();
    notifyChanged();
}

// A cancelled load is normal here, since onLoginStart and cerrarPantalla stop loads themselves.
// Failures that arrive when no load is marked as running are ignored too.
void XoContenedorWeb::didFailLoad(int code, const std::u16string& description) {
    if (code == platform::UrlLoadingCode::cancelled || !cargandoVista_)
        return;
    showAlert(u"Error", web_texts::kResourceError + description, u"Aceptar", nullptr);
}

void XoContenedorWeb::onLoginStart() {
    MBO_LOG(4, u"%@ - onLoginStart", className());
    onStopRequested();
}

void XoContenedorWeb::onLoginSuccess() {
    MBO_LOG(4, u"%@ - onLoginSuccess", className());
    if (requestToRetry_) {
        MBO_LOG(4, u"%@ - Reloading the request received from operation, url -> %@", className(),
                platform::u16(requestToRetry_->url));
        // Goes through the address check again, unlike a direct load on the web view. The time
        // stamp in the kept request is not renewed.
        loadChecked(*requestToRetry_);
        return;
    }
    MBO_LOG(2, u"%@ - ERROR! ### No requests to retry", className());
    if (alertShown_) {
        MBO_LOG(2, u"Error presenting alertController, content: %@", web_texts::kErrorPeticion);
        return;
    }
    showAlert(web_texts::kErrorGeneral, web_texts::kErrorPeticion, web_texts::kCerrar, [this] { cerrarPantalla(); });
}

void XoContenedorWeb::onLoginError(std::int64_t code) {
    MBO_LOG(4, u"%@ - onLoginError", className());
    if (code == sso_notifications::kCodeUnreachable)
        showError(web_texts::kSsoUnreachable, false);
    else if (code == sso_notifications::kCodeUnauthorized)
        showError(web_texts::kSsoWrongUser, true);
    else
        showError(web_texts::kSsoOther, false);
}

}  // namespace app
