// The web container's requests by type, its loading bar, time-out, "Salir" and single-sign-on flow, and the web
// page screen's reactions, over a scripted web view.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "BackendFixture.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoNetworkUtils.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/process/ProcessExit.h"
#include "platform/time/Clock.h"
#include "platform/ui/fake/FakeWebView.h"

namespace app::testing {
namespace {

// The host differs from the server name that SetUp stores, so the form tests also show that the
// container posts to the address it was given and does not swap in the configured one.
constexpr char kServlet[] = "https://kolvaet.example.com/kolvaetweb/ldap/Ldap_servlet";

// Tests drive page events by hand through web_ (navigate, finish, fail) and read the results from
// the scripted view, the recorded alerts and the scripted session. Nothing loads on its own, so a
// load stays pending until a test ends it.
class WebScreensTest : public BackendTest {
  protected:
    // The values make missing conversions visible. The users are stored in lower case but expected
    // in upper case, and the password and sync user hold characters that would split a form body.
    // The sync user, for example, is upper-cased and then encoded, so its "&" arrives as %26 in
    // SYNC%261.
    void SetUp() override {
        BackendTest::SetUp();
        saveSettings({{u"zyrservername", u"kolvaet-test.example.com"}, {u"ldap_user", u"jgarcia"},
                      {u"ldap_pass", u"a&b=c d"}, {u"syncTemp_user", u"sync&1"}});
    }
    // Keeps a raw pointer to the view before ownership moves into the screen, so web_ is usable
    // only while that screen holds the view. Each call points web_ at the newest view: finish the
    // checks on one container before building the next.
    std::shared_ptr<XoContenedorWeb> container(std::shared_ptr<XoContenedorWeb> screen) {
        auto view = std::make_unique<ui::fake::FakeWebView>();
        web_ = view.get();
        screen->setWebView(std::move(view));
        return screen;
    }
    void open(const std::shared_ptr<ui::Screen>& screen) {
        navigator_.present(screen, ui::Presentation{});  // loads the view and shows it
    }
    // Sends the failure the way the screens read it: the code travels as a boxed number under
    // "code" in the notification's info, and the sender is null. The code alone decides which
    // alert a screen shows.
    void postFailure(std::int64_t code) {
        auto info = std::make_shared<platform::DictionaryBox>();
        info->set(u"code", platform::NumberBox::fromInt64(code));
        AppContext::current().notificationCenter().post(u"op_sso_loginfailed", nullptr, info);
    }
    ui::fake::FakeWebView* web_ = nullptr;
};

TEST_F(WebScreensTest, FormTypesSendTheirBodiesWithEveryValueEncoded) {
    // Expected encodings, written out by hand rather than computed, so that an error in the
    // encoder cannot hide in the expectation: "&" is %26, "=" is %3D and a space is %20, not "+".
    const std::string pass = "a%26b%3Dc%20d";
    const std::string sync = "SYNC%261";
    struct Case {
        int type;
        std::u16string pdv, motivo, accion;
        std::string body;
    };
    // Bodies are compared as whole strings, so the order of the fields counts too, and it differs
    // between types: type 3 puts pdv before sincrouser, type 4 puts it after appType. Type 4
    // appears twice because accion decides its field: with an action it sends idAccion and leaves
    // out pdv, and with an empty one it sends pdv instead.
    const Case cases[] = {
        {0, u"", u"", u"", "userid=JGARCIA&password=" + pass + "&appAction=loginTablet"},
        {1, u"0000100001", u"M1", u"",
         "userid=JGARCIA&password=" + pass + "&appAction=loginIDB&idpdv=0000100001&motivo=M1&sincrouser=" + sync +
             "&appType=ZOLT"},
        {2, u"", u"", u"",
         "appAction=accesoComun&from=nui/busquedaPdv.html&sincrouser=" + sync + "&userid=JGARCIA&password=" + pass +
             "&appType=ZOLT"},
        {3, u"P&1", u"", u"",
         "appAction=accesoComun&from=nui/visitas.html&pdv=P%261&sincrouser=" + sync + "&userid=JGARCIA&password=" +
             pass + "&appType=ZOLT"},
        {4, u"0000100001", u"", u"ACC 7/1",
         "appAction=accesoComun&from=nui/accionesProm.html&sincrouser=" + sync + "&userid=JGARCIA&password=" + pass +
             "&appType=ZOLT&idAccion=ACC%207%2F1&userType=GC"},
        {4, u"0000100001", u"", u"",
         "appAction=accesoComun&from=nui/accionesProm.html&sincrouser=" + sync + "&userid=JGARCIA&password=" + pass +
             "&appType=ZOLT&pdv=0000100001&userType=GC"},
        {5, u"0000100001", u"", u"",
         "appAction=accesoComun&from=nui/autoevaluaciones.html&pdv=0000100001&sincrouser=" + sync +
             "&userid=JGARCIA&password=" + pass + "&appType=ZOLT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto screen = XoContenedorWeb::initConURL(kServlet, c.type, c.pdv, c.motivo);
        // The action is not a parameter of initConURL, so it has to be set before cargarPeticion
        // builds the body from it.
        screen->accion = c.accion;
        const auto request = screen->cargarPeticion();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->url, kServlet);
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request->body, c.body);
        EXPECT_TRUE(request->noCache);
    }
}

// The upper-case part of the stored name shows that letter case does not matter when the
// production server is recognised. The user and password from SetUp stay in force, as the expected
// bodies show; sincrouser is the field that drops out.
TEST_F(WebScreensTest, OnTheProductionServerTheBodiesCarryNoSyncUser) {
    saveSettings({{u"zyrservername", u"KOLVAET.example.com"}});
    const std::pair<int, std::string> cases[] = {
        {2, "appAction=accesoComun&from=nui/busquedaPdv.html&userid=JGARCIA&password=a%26b%3Dc%20d&appType=ZOLT"},
        {4, "appAction=accesoComun&from=nui/accionesProm.html&userid=JGARCIA&password=a%26b%3Dc%20d&appType=ZOLT"
            "&pdv=P1&userType=GC"},
    };
    // Both types receive the point of sale P1, but type 2 ignores it. Type 4 sends it because no
    // action was set.
    for (const auto& [type, body] : cases) {
        auto screen = XoContenedorWeb::initConURL(kServlet, type, u"P1", u"");
        EXPECT_EQ(screen->cargarPeticion()->body, body);
    }
}

TEST_F(WebScreensTest, PageTypesBuildTheirUrlsStampsAndHeaders) {
    // The stamp 4102444800 is above 2147483647, the largest signed 32-bit value, so a narrower
    // conversion on the way to the URL would change the digits.
    platform::ManualClock clock(platform::Date::fromTimeIntervalSince1970(4102444800.0));  // past 2038
    // The context holds the address of a local object, so the pointer is cleared at the end of the
    // test, before the clock is destroyed.
    AppContext::current().clock = &clock;
    const std::string page = "https://kolvaet-test.example.com/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html";
    auto six = XoContenedorWeb::initConURL(page, 6);
    EXPECT_EQ(six->cargarPeticion()->url, page + "?qor-client=002&appType=ZOLT&user=JGARCIA&sincrouser=SYNC%261");
    // cargarPeticion also stores the completed address in the screen's url, so the query is not
    // just part of the returned request.
    EXPECT_EQ(six->url, page + "?qor-client=002&appType=ZOLT&user=JGARCIA&sincrouser=SYNC%261");
    auto seven = XoContenedorWeb::initConURL(page, 7, u"P 1", u"");
    EXPECT_EQ(seven->cargarPeticion()->url,
              page + "?qor-client=002&appType=ZOLT&sincrouser=SYNC%261&user=JGARCIA&pdv=P%201");

    const std::string priority =
        "https://kolvaet-test.example.com/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html?guid=0A1B";
    auto nine = XoContenedorWeb::initConURL(priority, 9);
    nine->addTimestamp = true;
    auto request = nine->cargarPeticion();
    EXPECT_EQ(request->method, "GET");
    // This address already has a query, so the stamp is joined with "&". It is in whole seconds,
    // without a fraction.
    EXPECT_EQ(request->url, priority + "&t=4102444800");  // 64-bit seconds
    // Type 9 without the third argument of initConURL sends no credentials; header gives an empty
    // string for a header that is not set.
    EXPECT_EQ(request->header("Authorization"), "");

    // Without a query the stamp is the first parameter.
    auto bare = XoContenedorWeb::initConURL("https://kolvaet-test.example.com/informe.html", 11, true);
    bare->addTimestamp = true;
    request = bare->cargarPeticion();
    EXPECT_EQ(request->url, "https://kolvaet-test.example.com/informe.html?t=4102444800");
    EXPECT_EQ(request->header("Authorization"), "Basic " + platform::crypto::base64("JGARCIA:a&b=c d"));

    // The activity detail needs no set-up by the caller: the factory picks type 10 and composes
    // the address from the type and object, and the request comes with both a stamp and
    // credentials.
    auto detail = XoContenedorWeb::initConDetalleActividadDelTipo(u"ZA51", u"OBJ1");
    request = detail->cargarPeticion();
    EXPECT_EQ(detail->tipoAplicacion, 10);
    EXPECT_EQ(request->url,
              "https://kolvaet-test.example.com/qor/bc/wa5_wa5/qor/zcrm_managerwa5/despachoAMD.html?qor-client=002"
              "&tipoact=ZA51&objectid=OBJ1&partner=SYNC%261&t=4102444800");
    EXPECT_NE(request->header("Authorization"), "");

    // Types without a request of their own, above the range or negative, give an empty result.
    // Opening such a screen must cope with that and leave the view without a load.
    for (int type : {12, -1}) {
        auto screen = container(XoContenedorWeb::initConURL(page, type));
        EXPECT_FALSE(screen->cargarPeticion());
        open(screen);
        EXPECT_TRUE(web_->loads().empty());
    }
    AppContext::current().clock = nullptr;
}

TEST_F(WebScreensTest, PlainHttpIsRefusedExceptForLoopback) {
    auto screen = container(XoContenedorWeb::initConURL("http://kolvaet.example.com/pagina.html", 11));
    open(screen);
    EXPECT_TRUE(web_->loads().empty());
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, web_texts::kAddressRefused);

    auto local = container(XoContenedorWeb::initConURL("http://127.0.0.1:8080/pagina.html", 11));
    // web_ now refers to the second container's view, so the count of one belongs to the loopback
    // page alone.
    open(local);
    EXPECT_EQ(web_->loads().size(), 1u);

    // The setting lifts the refusal for the same address that was turned down at the start of the
    // test.
    saveSettings({{u"backend_allow_http", u"YES"}});
    auto allowed = container(XoContenedorWeb::initConURL("http://kolvaet.example.com/pagina.html", 11));
    open(allowed);
    EXPECT_EQ(web_->loads().size(), 1u);
}

TEST_F(WebScreensTest, TheLoadingBarAndTheTimeOutFollowTheLastLoad) {
    auto screen = container(XoContenedorWeb::initConURL("https://kolvaet.example.com/pagina.html?a=1", 11));
    screen->loadTimeout = platform::Interval(0.2);
    open(screen);
    ASSERT_EQ(web_->loads().size(), 1u);
    EXPECT_TRUE(screen->loadingBarVisible());
    // Three loads in a row, finished within the time-out: no alert.
    web_->navigate(web_->loads()[0]);
    web_->navigate(web_->loads()[0]);
    // 0.1 s is inside the 0.2 s limit, so the load ends in time. The 0.3 s wait after finish then
    // runs past the limit of all three loads, and a timer left over from a replaced load would
    // show itself as an alert.
    pump(0.1);
    web_->finish(200);
    EXPECT_FALSE(screen->loadingBarVisible());
    pump(0.3);
    EXPECT_TRUE(alerts_.shown().empty());

    // A load that does not finish shows the alert once; the screen stays.
    web_->navigate(web_->loads()[0]);
    pump(0.5);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Tiempo de espera agotado");
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"Cerrar"});
    alerts_.answer(0);
    EXPECT_FALSE(screen->exited());

    // A cancelled load shows nothing; another failure its description.
    web_->fail(-999);
    EXPECT_EQ(alerts_.shown().size(), 1u);
    web_->navigate(web_->loads()[0]);
    // The alert is a fixed sentence followed by the failure's own description, here "sin red".
    web_->fail(-1009, u"sin red");
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown()[1].spec.message, u"Se ha producido un error al obtener el recurso: Error: sin red");
}

TEST_F(WebScreensTest, AfterSalirNoNavigationStartsAndTheDelegateIsTold) {
    struct Delegate : CuadroDeMandoDelegate {
        int cancelled = 0;
        void cancelarCuadroMando() override { ++cancelled; }
    } delegate;
    auto screen = container(XoContenedorWeb::initConURL("https://kolvaet.example.com/pagina.html", 11));
    screen->delegate = &delegate;
    // Set before the screen opens, because the protocol is already expected to be registered once
    // the screen is shown. Closing the screen takes the registration away again.
    screen->gwAuthentication = true;
    open(screen);
    EXPECT_TRUE(YxURLProtocol::isRegistered());
    screen->cerrarPantalla();
    EXPECT_TRUE(screen->exited());
    // The screen turns the navigation down itself: navigate reports false and the number of loads
    // stays at one.
    EXPECT_FALSE(web_->navigate(web_->loads()[0]));
    EXPECT_EQ(web_->loads().size(), 1u);
    EXPECT_EQ(delegate.cancelled, 1);
    EXPECT_FALSE(YxURLProtocol::isRegistered());
    // Its observers are gone: a login start no longer stops the page.
    const int stops = web_->stops();
    AppContext::current().notificationCenter().post(u"op_sso_loginstart");
    EXPECT_EQ(web_->stops(), stops);
}

TEST_F(WebScreensTest, TheContainerFollowsTheSingleSignOnFlow) {
    auto screen = container(XoContenedorWeb::initConURL("https://kolvaet.example.com/prioridad.html?guid=AB", 9));
    screen->gwAuthentication = true;
    open(screen);
    ASSERT_EQ(web_->loads().size(), 1u);
    auto& center = AppContext::current().notificationCenter();
    center.post(u"op_sso_loginstart");
    EXPECT_FALSE(web_->isLoading());
    EXPECT_EQ(web_->stops(), 1);
    // Stopping the page makes the view report a cancelled load. The screen must swallow it, or the
    // user would get an error in the middle of a login that works; the empty alert list below
    // checks this.
    web_->fail(-999);
    center.post(u"op_sso_loginsuccess");
    // Success loads the same address a second time, because the login start broke off the first
    // load.
    ASSERT_EQ(web_->loads().size(), 2u);
    EXPECT_EQ(web_->loads()[1].url, web_->loads()[0].url);
    EXPECT_TRUE(alerts_.shown().empty());

    // Servers unreachable: "Cerrar" closes only the screen.
    postFailure(-19002);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, web_texts::kSsoUnreachable);
    alerts_.answer(0);
    EXPECT_TRUE(screen->exited());
}

TEST_F(WebScreensTest, ARefusedUserEndsTheApplicationThroughTheLifecycle) {
    auto screen = container(XoContenedorWeb::initConURL("https://kolvaet.example.com/prioridad.html?guid=AB", 9));
    screen->gwAuthentication = true;
    open(screen);
    std::vector<std::string> order;
    auto& center = AppContext::current().notificationCenter();
    // Records the notification in the same list as the exit, so the test can compare their order
    // and not just that both happened.
    platform::ScopedObserver exitApp(center, center.addObserver(std::u16string(u"EXITAPP"), nullptr,
                                                                [&](const auto&) { order.push_back("EXITAPP"); }));
    postFailure(-19001);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, web_texts::kSsoWrongUser);
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"Cerrar"});
    std::optional<int> status;
    // Stands in for the real process exit, which would end the test run. Throwing leaves the
    // calling code at the point where the process would have ended, so nothing after it runs; the
    // exception comes out of alerts_.answer.
    platform::ScopedProcessExitHandler handler([&](int s) {
        order.push_back("exit");
        status = s;
        throw std::runtime_error("exit");
    });
    EXPECT_THROW(alerts_.answer(0), std::runtime_error);
    // EXITAPP has to go out first, since its observers get no chance to run after the exit.
    EXPECT_EQ(order, (std::vector<std::string>{"EXITAPP", "exit"}));
    EXPECT_EQ(status, 0);
}

TEST_F(WebScreensTest, ThePreparatoryConnectionAnswersABasicChallengeThenLoads) {
    const std::string page = "https://kolvaet-test.example.com/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html";
    // Two answers are scripted for one path and are used in order: the challenge first, then the
    // success for the repeated request.
    session_.script("/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html",
                    ScriptedSession::status(401, "", {{"WWW-Authenticate", "Basic realm=\"x\""}}));
    session_.script("/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html", ScriptedSession::status(200));
    auto screen = container(XoContenedorWeb::initConURL(page, 6));
    open(screen);
    // The bar already shows while the preparatory connection runs, before the web view has
    // anything to load.
    EXPECT_TRUE(screen->loadingBarVisible());
    // The connection answers later than open returns, so the test waits for the view's first load
    // instead of checking at once.
    ASSERT_TRUE(waitUntil([&] { return web_->loads().size() == 1; }));
    EXPECT_EQ(web_->loads()[0].header("Authorization"), "Basic " + platform::crypto::base64("JGARCIA:a&b=c d"));
    const auto sent = session_.sent();
    // One request met the challenge and one answered it. The view then loads the address of the
    // second and carries the credentials itself.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].url, web_->loads()[0].url);

    // A second refusal: "Invalid credentails" and no page.
    session_.script("/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html",
                    ScriptedSession::status(401, "", {{"WWW-Authenticate", "Basic realm=\"x\""}}));
    session_.script("/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html",
                    ScriptedSession::status(401, "", {{"WWW-Authenticate", "Basic realm=\"x\""}}));
    auto refused = container(XoContenedorWeb::initConURL(page, 7, u"P1", u""));
    open(refused);
    ASSERT_TRUE(waitUntil([&] { return !alerts_.shown().empty(); }));
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error Message");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Invalid credentails");
    // web_ is the refused container's own view here, so an empty list means that this page was not
    // loaded at all.
    EXPECT_TRUE(web_->loads().empty());
    EXPECT_FALSE(refused->loadingBarVisible());
}

// This screen shares the login notifications and the time-out with the container but reacts
// differently: it shows a login indicator, keeps quiet about a negative load failure and, for a
// refused user, closes itself without ending the application.
TEST_F(WebScreensTest, TheWebPageScreenStopsReloadsAndTimesOut) {
    auto screen = YxWebViewViewController::initWithURL("https://kolvaet.example.com/pagina.html");
    auto view = std::make_unique<ui::fake::FakeWebView>();
    web_ = view.get();
    screen->setWebView(std::move(view));
    screen->loadTimeout = platform::Interval(0.2);
    navigator_.present(screen, ui::Presentation{});
    ASSERT_EQ(web_->loads().size(), 1u);
    EXPECT_TRUE(web_->loads()[0].noCache);
    EXPECT_TRUE(YxURLProtocol::isRegistered());

    auto& center = AppContext::current().notificationCenter();
    center.post(u"op_sso_loginstart");
    EXPECT_TRUE(screen->loginIndicatorVisible());
    EXPECT_EQ(web_->stops(), 1);
    center.post(u"op_sso_loginsuccess");
    EXPECT_FALSE(screen->loginIndicatorVisible());
    ASSERT_EQ(web_->loads().size(), 2u);
    web_->finish(200);
    // Waits past the 0.2 s limit after the reloaded page has finished, to show that neither the
    // stopped load nor the reload leaves a timer behind.
    pump(0.3);
    EXPECT_TRUE(alerts_.shown().empty());

    // A negative URL-loading failure shows nothing; a page that never ends times out.
    web_->navigate(web_->loads()[0]);
    web_->fail(-1009, u"sin red");
    EXPECT_TRUE(alerts_.shown().empty());
    web_->navigate(web_->loads()[0]);
    pump(0.4);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Tiempo de espera agotado");

    postFailure(-19001);
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown()[1].spec.message, web_texts::kSsoWrongUser);
    alerts_.answer(0);  // "Cerrar" closes the screen only
    EXPECT_TRUE(navigator_.modals().empty());
    // The registration ends when the screen is destroyed. Dropping this reference is enough
    // because the navigator let go of the screen when it closed; a reference kept elsewhere would
    // leave the protocol registered.
    screen.reset();
    EXPECT_FALSE(YxURLProtocol::isRegistered());
}

}  // namespace
}  // namespace app::testing
