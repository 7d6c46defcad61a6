// The WebEngine web view under the web screens, against loopback servers: what the requests carry, the cookies of
// the shared store, the 401 → login → reload flow against the demo back end, the navigation gate after "Salir",
// the load time-out, the engine's start as root, the end of a view (its page before its profile), and an action's
// online page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/actions/XoAccionDetalle.h"
#include "app/shell/BackendSession.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/WebScreens.h"
#include "app/shell/qt/web/WebViews.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/web/QtWebView.h"
#include "platform/url/CookieStore.h"
#include "app/shell/ShellFixture.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/httpserver/HttpTestServer.h"

namespace app::testing {
namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpTestServer;

// What the program logs and what Qt warns, from before the first test on: the engine's start (once per process)
// happens in whichever test comes first. Every line still reaches standard error.
class OutputRecord : public ::testing::Environment {
  public:
    static OutputRecord& instance() {
        static OutputRecord* record = new OutputRecord;  // handed to GoogleTest, which deletes it at exit
        return *record;
    }
    void SetUp() override {
        const char* variable = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
        startedWithoutSandboxVariable_ = variable == nullptr;
        objectlayer::MBOLogger::setSinkForTesting([this](const std::u16string& line) {
            std::cerr << platform::u8(line) << "\n";
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(platform::u8(line));
        });
        previous_ = qInstallMessageHandler(&OutputRecord::onQtMessage);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        objectlayer::MBOLogger::setSinkForTesting({});
    }
    // How many lines of the log, or of Qt's messages, hold the fragment.
    int logLinesWith(const std::string& fragment) { return count(log_, fragment); }
    int qtMessagesWith(const std::string& fragment) { return count(qt_, fragment); }
    bool startedWithoutSandboxVariable() const { return startedWithoutSandboxVariable_; }

  private:
    static void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        {
            std::lock_guard<std::mutex> lock(instance().mutex_);
            instance().qt_.push_back(text.toStdString());
        }
        if (instance().previous_)
            instance().previous_(type, context, text);
    }
    int count(const std::vector<std::string>& lines, const std::string& fragment) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& line : lines)
            n += line.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    std::mutex mutex_;
    std::vector<std::string> log_;
    std::vector<std::string> qt_;
    QtMessageHandler previous_ = nullptr;
    bool startedWithoutSandboxVariable_ = false;
};

[[maybe_unused]] ::testing::Environment* const kOutputRecord =
    ::testing::AddGlobalTestEnvironment(&OutputRecord::instance());

constexpr char kProfileReleasedFirst[] = "Release of profile requested but WebEnginePage still not deleted";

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

// As root the engine's sandbox refuses to start (the program aborted at the first page). This program's
// environment does not switch the sandbox off: the application's own preparation must, and say so once.
TEST_F(WebViewTest, AsRootThePageShowsWithoutTheSandboxAndTheLogSaysSoOnce) {
    ASSERT_TRUE(OutputRecord::instance().startedWithoutSandboxVariable())
        << "run without QTWEBENGINE_DISABLE_SANDBOX: the application has to manage without it";
    shellqt::registerWebViews();
    auto screen = openContainer(XoContenedorWeb::initConURL(base_ + "/comoroot.html", 11));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->cargandoVista(); }, 60));
    EXPECT_TRUE(requestFor("/comoroot.html"));
    auto second = shellqt::makeShellWebView();
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(ui::qt::QtWebView::prepareEngine(), root);
    EXPECT_EQ(OutputRecord::instance().logLinesWith("without the web engine's sandbox"), root ? 1 : 0);
    if (root) {
        EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    }
}

// A closed view ends its page, and the page before its profile: no page is left behind, and the engine never
// warns of a profile released under a live page. Both ways a view goes: its owner ends it, or the window's
// widget goes first and the screen that owns the view after it.
TEST_F(WebViewTest, AClosedViewEndsItsPageBeforeItsProfile) {
    const int warningsBefore = OutputRecord::instance().qtMessagesWith(kProfileReleasedFirst);
    auto view = makeWebView();
    auto* engineView = qobject_cast<QWebEngineView*>(view->widget());
    ASSERT_NE(engineView, nullptr);
    QPointer<QWebEnginePage> page = engineView->page();
    QPointer<QWebEngineProfile> profile = page ? page->profile() : nullptr;
    ASSERT_TRUE(page && profile);
    bool loaded = false;
    QObject::connect(page.data(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    ui::WebRequest request;
    request.url = base_ + "/cerrar.html";
    view->load(request);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return loaded; }, 60));
    view.reset();
    ui::qt::testing::processFor(0.5);
    EXPECT_TRUE(page.isNull()) << "the page outlived its view";
    EXPECT_TRUE(profile.isNull()) << "the profile outlived its view";
    EXPECT_EQ(OutputRecord::instance().qtMessagesWith(kProfileReleasedFirst), warningsBefore);
}

class DemoWebTest : public WebViewTest {
  protected:
    static void SetUpTestSuite() {
        WebViewTest::SetUpTestSuite();
        folder_ = fs::temp_directory_path() / ("web-demo-" + std::to_string(::getpid()));
        auto options = demobackend::demoTestOptions(folder_);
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
    const auto observation = screen->observeChanges([&] { indicatorSeen = indicatorSeen || screen->loginIndicatorVisible(); });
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


// An action's online page as its detail opens it: the container posts the action's id to the address the detail
// builds from the back-end session, and the web view shows the back end's page with what it received.
TEST_F(DemoWebTest, TheOnlineActionsPageShowsTheActionItWasOpenedFor) {
    auto screen = openContainer(XoContenedorWeb::initConURLyAccion(XoAccionDetalle::obtenerURLPeticion(),
                                                                   XoAccionDetalle::kWebTipoAcciones, u"A000000003"));
    auto* view = dynamic_cast<ui::qt::QtWebView*>(screen->webView());
    ASSERT_NE(view, nullptr);
    std::string text;
    const bool shown = ui::qt::testing::processUntil(
        [&] {
            bool read = false;
            view->readText([&](std::string t) {
                text = std::move(t);
                read = true;
            });
            ui::qt::testing::processUntil([&] { return read; }, 5);
            return text.find("Acciones online") != std::string::npos &&
                   text.find("idAccion=A000000003") != std::string::npos;
        },
        90);
    EXPECT_TRUE(shown) << text;
    EXPECT_TRUE(alerts_.shown().empty());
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
    // The screen ends its view, and the view its page, then the profile.
    const int warningsBefore = OutputRecord::instance().qtMessagesWith(kProfileReleasedFirst);
    QPointer<QWebEnginePage> engine = qobject_cast<QWebEngineView*>(view->widget())->page();
    ASSERT_FALSE(engine.isNull());
    screen.reset();
    ui::qt::testing::processFor(0.5);
    EXPECT_TRUE(engine.isNull()) << "the page outlived its screen";
    EXPECT_EQ(OutputRecord::instance().qtMessagesWith(kProfileReleasedFirst), warningsBefore);
}

}  // namespace
}  // namespace app::testing
