// The WebEngine web view under the web screens, against loopback servers: what the requests carry, the cookies of
// the shared store, the 401 → login → reload flow against the demo back end, the navigation gate after "Salir"
// and the load time-out.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "app/shell/BackendSession.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/WebScreens.h"
#include "app/shell/qt/web/WebViews.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/web/QtWebView.h"
#include "platform/url/CookieStore.h"
#include "app/shell/ShellFixture.h"
#include "support/demobackend/DemoBackend.h"
#include "support/httpserver/HttpTestServer.h"

namespace app::testing {
namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpTestServer;

std::unique_ptr<ui::qt::QtWebView> makeWebView() {
    // The application's web view: a refused page that the shell's page protocol takes starts the login.
    auto view = shellqt::makeShellWebView();
    view->widget()->resize(1024, 748);
    view->widget()->show();
    return view;
}

// Whether the page screen comes to rest on a page whose text holds `expected` (the login and reload included).
bool showsPageText(const YxWebViewViewController& screen, const ui::qt::QtWebView& view, const std::string& expected) {
    std::string text;
    return ui::qt::testing::processUntil(
        [&] {
            if (screen.networkIndicatorVisible())
                return false;
            bool read = false;
            view.readText([&](std::string t) {
                text = std::move(t);
                read = true;
            });
            ui::qt::testing::processUntil([&] { return read; }, 5);
            return text.find(expected) != std::string::npos;
        },
        90);
}

class WebViewTest : public ShellTest {
  protected:
    static void SetUpTestSuite() {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        ui::qt::testing::ensureTestApplication();
    }
    void SetUp() override {
        ShellTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        platform::CookieStore::shared().clear();
        server_ = std::make_unique<HttpTestServer>([this](const HttpRequest& request) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            if (request.target.rfind("/lento", 0) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            HttpReply reply;
            reply.add("Content-Type", "text/html; charset=utf-8");
            reply.body = "<html><body>recibido</body></html>";
            return reply;
        });
        base_ = "http://127.0.0.1:" + std::to_string(server_->port());
        ASSERT_EQ(SettingsStore().save({{u"zyrservername", u"127.0.0.1"}, {u"ldap_user", u"jgarcia"},
                                        {u"ldap_pass", u"a&b"}, {u"syncTemp_user", u"jgarcia"}}),
                  "");
        (void)defaults().reloadSettings();
    }
    void TearDown() override {
        ui::qt::testing::processFor(0.1);
        server_.reset();
        bridge_.reset();
        ShellTest::TearDown();
    }
    std::vector<HttpRequest> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::optional<HttpRequest> requestFor(const std::string& prefix) {
        for (const auto& r : requests())
            if (r.target.rfind(prefix, 0) == 0)
                return r;
        return std::nullopt;
    }
    std::shared_ptr<XoContenedorWeb> openContainer(std::shared_ptr<XoContenedorWeb> screen) {
        screen->setWebView(makeWebView());
        navigator_.present(screen, ui::Presentation{});
        return screen;
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<HttpTestServer> server_;
    std::string base_;
    std::mutex mutex_;
    std::vector<HttpRequest> requests_;
};

TEST_F(WebViewTest, AFormPostArrivesWithItsBodyAndContentType) {
    auto screen = openContainer(XoContenedorWeb::initConURL(base_ + "/kolvaetweb/ldap/Ldap_servlet", 0));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->cargandoVista(); }, 60));
    const auto request = requestFor("/kolvaetweb/ldap/Ldap_servlet");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request->body, "userid=JGARCIA&password=a%26b&appAction=loginTablet");
    EXPECT_FALSE(screen->loadingBarVisible());
}

TEST_F(WebViewTest, ABasicHeaderAndTheSharedCookiesArrive) {
    platform::Cookie cookie;
    cookie.name = "SESION";
    cookie.value = "demo1";
    cookie.domain = "127.0.0.1";
    platform::CookieStore::shared().setCookie(cookie);
    auto screen = openContainer(XoContenedorWeb::initConURL(base_ + "/detalle.html?objectid=1", 10, true));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->cargandoVista(); }, 60));
    const auto request = requestFor("/detalle.html");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("Authorization"), "Basic " + platform::crypto::base64("JGARCIA:a&b"));
    EXPECT_NE(request->target.find("&t="), std::string::npos);
    EXPECT_NE(request->header("Cookie").value_or("").find("SESION=demo1"), std::string::npos);
}

TEST_F(WebViewTest, AfterSalirNoNavigationStarts) {
    auto screen = openContainer(XoContenedorWeb::initConURL(base_ + "/pagina.html", 11));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->cargandoVista(); }, 60));
    auto* view = static_cast<ui::qt::QtWebView*>(screen->webView());
    screen->cerrarPantalla();
    view->navigateFromPage(base_ + "/despues.html");
    ui::qt::testing::processFor(1.0);
    EXPECT_FALSE(requestFor("/despues.html"));
}

TEST_F(WebViewTest, TheShortenedTimeOutShowsItsAlertOnce) {
    auto screen = XoContenedorWeb::initConURL(base_ + "/lento.html", 11);
    screen->loadTimeout = platform::Interval(0.3);
    openContainer(screen);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->cargandoVista(); }, 60));
    ui::qt::testing::processFor(0.5);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"Tiempo de espera agotado");
}

class DemoWebTest : public WebViewTest {
  protected:
    static void SetUpTestSuite() {
        WebViewTest::SetUpTestSuite();
        folder_ = fs::temp_directory_path() / ("web-demo-" + std::to_string(::getpid()));
        demobackend::BackendOptions options;
        options.packagesDir = KOLVAET_DEMO_MODEL_DIR;
        options.dataDir = KOLVAET_DEMO_DATA_DIR;
        options.folder = folder_;
        options.today = {2015, 3, 2};
        backend_ = std::make_unique<demobackend::DemoBackend>(options);
    }
    static void TearDownTestSuite() {
        backend_.reset();
        fs::remove_all(folder_);
    }
    void SetUp() override {
        WebViewTest::SetUp();
        backend_->writeSettings(dir_ / "demo-settings.json");
        ASSERT_EQ(SettingsStore().importFile(dir_ / "demo-settings.json"), "");
        (void)defaults().reloadSettings();
    }
    static inline fs::path folder_;
    static inline std::unique_ptr<demobackend::DemoBackend> backend_;
};

TEST_F(DemoWebTest, ARefusedPageShowsTheIndicatorLogsInAndReloadsToTheRealPage) {
    const std::string page = backendBaseUrl() + "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html?guid=AB";
    auto screen = YxWebViewViewController::initWithURL(page);
    screen->setWebView(makeWebView());
    bool indicatorSeen = false;
    screen->setChangedObserver([&] { indicatorSeen = indicatorSeen || screen->loginIndicatorVisible(); });
    navigator_.present(screen, ui::Presentation{});
    auto* view = static_cast<ui::qt::QtWebView*>(screen->webView());
    ASSERT_TRUE(showsPageText(*screen, *view, "Prioridad en acción"));
    EXPECT_TRUE(indicatorSeen);
    EXPECT_FALSE(screen->loginIndicatorVisible());
    EXPECT_TRUE(alerts_.shown().empty());
    // The login's cookie is in the shared store, and the page was let in with it.
    EXPECT_NE(platform::CookieStore::shared().cookieHeaderFor(backendBaseUrl() + "/"), "");
    screen->doBack();
}


// The application's window: the screen is presented without a web view, and its widget makes the
// application's one, shows the page under the bar, and gives "Cerrar" to the screen; the widget, retired
// before the screen, leaves the page to the screen's web view.
TEST_F(DemoWebTest, TheWindowShowsTheScreenWithItsOwnWebViewAndCerrarClosesIt) {
    shellqt::registerWebViews();
    ui::qt::AppWindow window;
    window.resize(1024, 768);
    window.show();
    const std::string page = backendBaseUrl() + "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html?guid=AB";
    auto screen = YxWebViewViewController::initWithURL(page);
    window.navigator().present(screen, ui::Presentation{});
    auto* widget = dynamic_cast<shellqt::WebScreenWidget*>(window.navigator().viewFor(screen));
    ASSERT_NE(widget, nullptr);
    auto* view = dynamic_cast<ui::qt::QtWebView*>(screen->webView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(widget->page(), view->widget());
    EXPECT_EQ(widget->closeButton()->text(), QStringLiteral("Cerrar"));
    ASSERT_TRUE(showsPageText(*screen, *view, "Prioridad en acción"));
    EXPECT_TRUE(widget->loginLabel()->isHidden());
    EXPECT_TRUE(widget->loadingBar()->isHidden());
    QTest::mouseClick(widget->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(window.navigator().modals().empty());
    ui::qt::testing::processFor(0.5);  // the retired widget is deleted
    // The page outlived its widget and still answers.
    bool read = false;
    view->readText([&](std::string) { read = true; });
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return read; }, 10));
    screen.reset();
}

}  // namespace
}  // namespace app::testing
