// The start-up's two downloads through the gateway's login (and a wrong password that stops them with the login
// error), the web container's priority page behind the gateway and a refused demo user,
// against the demo back end over HTTPS (the settings it writes, imported as the user would).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "../BackendFixture.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/WebScreens.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/process/ProcessExit.h"
#include "platform/url/CookieStore.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app::testing {
namespace {

// A web view that loads through the platform's URL loading (the shared cookie store, the back end's CA) and, while
// the page protocol is registered, hands the statuses of the pages it takes to it, as the Qt view does.
class LoopbackWebView : public ui::WebView {
  public:
    void setDelegate(ui::WebViewDelegate* delegate) override { delegate_ = delegate; }
    void load(const ui::WebRequest& request) override {
        if (delegate_ && !delegate_->shouldStartLoad(request))
            return;
        loading_ = true;
        if (delegate_)
            delegate_->didStartLoad();
        platform::UrlRequest r;
        r.method = request.method;
        r.url = request.url;
        r.headers = request.headers;
        r.body = request.body;
        r.caFile = backendCaFile();
        platform::UrlError error;
        auto response = platform::sendSynchronousRequest(r, &error);
        loading_ = false;
        if (!response) {
            if (delegate_)
                delegate_->didFailLoad(error.loadingCode, platform::u16(error.message));
            return;
        }
        statuses.push_back(response->status);
        bodies.push_back(response->body);
        if (YxURLProtocol::isRegistered() && YxURLProtocol::canInitWithRequest(request))
            YxURLProtocol::didReceiveResponse(request.url, response->status);
        if (delegate_)
            delegate_->didFinishLoad(response->status);
    }
    void stopLoading() override { loading_ = false; }
    bool isLoading() const override { return loading_; }

    std::vector<int> statuses;
    std::vector<std::string> bodies;

  private:
    ui::WebViewDelegate* delegate_ = nullptr;
    bool loading_ = false;
};

class DemoBackendRequests : public BackendTest {
  protected:
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("shell-demo-" + std::to_string(::getpid()));
        auto options = demobackend::demoTestOptions(folder_);
        backend_ = std::make_unique<demobackend::DemoBackend>(options);
    }
    static void TearDownTestSuite() {
        backend_.reset();
        fs::remove_all(folder_);
    }
    void SetUp() override {
        BackendTest::SetUp();
        AppContext::current().urlSession = nullptr;  // the real session
        platform::CookieStore::shared().clear();
        backend_->writeSettings(dir_ / "demo-settings.json");
        ASSERT_EQ(SettingsStore().importFile(dir_ / "demo-settings.json"), "");
        (void)defaults().reloadSettings();
    }
    void TearDown() override {
        platform::MainQueue::runFor(platform::Interval(0.05));
        ShellTest::TearDown();
    }
    void run(const std::shared_ptr<BackendOperation>& op) {
        std::atomic<bool> done{false};
        op->onFinished = [&] { done = true; };
        op->start();
        ASSERT_TRUE(waitUntil([&] { return done.load(); }));
        platform::MainQueue::runUntilIdle();
    }
    // The exit status with which answering the shown alert with that button ends the application; nullopt: it
    // does not end it.
    std::optional<int> exitStatusOnAnswer(int button) {
        std::optional<int> status;
        platform::ScopedProcessExitHandler handler([&](int s) {
            status = s;
            throw std::runtime_error("exit");
        });
        try {
            alerts_.answer(button);
        } catch (const std::runtime_error&) {
        }
        return status;
    }
    std::string priorityPage() {
        return backendBaseUrl() + "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html?guid=" +
               platform::u8(defaults().stringForKey(online_keys::kPriorityGuid).value_or(u"0"));
    }

    static inline fs::path folder_;
    static inline std::unique_ptr<demobackend::DemoBackend> backend_;
};

TEST_F(DemoBackendRequests, TheStartUpDownloadsPrioritiesThenTheBottleParametrisation) {
    EXPECT_EQ(backendBaseUrl(), "https://127.0.0.1:" + std::to_string(backend_->httpsPort()));
    EXPECT_FALSE(Utils::checkIfGatewayCredentialsChanged());
    run(GetPrioridadesAccionOp::create());
    EXPECT_EQ(defaults().stringForKey(online_keys::kPriorityText), u"Prioridad Q3: Barril en terrazas");
    const auto guid = defaults().stringForKey(online_keys::kPriorityGuid);
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->size(), 32u);
    EXPECT_EQ(guid->find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
    run(GetParametrizacionBotellaOp::create());
    EXPECT_TRUE(Utils::getParamBotella(u"BOT01", false).has_value());
    EXPECT_TRUE(Utils::getParamBotella(u"BOT03", true).has_value());
    EXPECT_FALSE(Utils::badGatewayCredentialsFlag());
}

// The OData services are behind the gateway: a wrong password in the settings makes the login fail, the user is
// told that user or password are wrong, the download's own handler never runs, and "Aceptar" ends the application.
TEST_F(DemoBackendRequests, AWrongPasswordShowsTheLoginErrorInsteadOfTheDownload) {
    saveSettings({{u"ldap_pass", u"clave-mala"}});
    auto op = GetPrioridadesAccionOp::create();
    std::atomic<bool> done{false};
    op->onFinished = [&] { done = true; };
    op->start();
    ASSERT_TRUE(waitUntil([&] { return !alerts_.shown().empty(); }));
    EXPECT_EQ(alerts_.shown()[0].spec.message, sso_texts::kWrongUser);
    EXPECT_FALSE(done.load());
    EXPECT_FALSE(defaults().stringForKey(online_keys::kPriorityText).has_value());
    EXPECT_EQ(exitStatusOnAnswer(0), 0);  // "Aceptar"
}

TEST_F(DemoBackendRequests, TheStartUpStepRunsBothDownloadsInItsOrder) {
    BackendStartup::onLaunch();
    std::atomic<bool> finished{false};
    std::vector<std::string> stored;
    auto& center = AppContext::current().notificationCenter();
    platform::ScopedObserver priorities(
        center, center.addObserver(std::u16string(online_keys::kPrioritySuccessNotification), nullptr, [&](const auto&) {
            stored.push_back(defaults().dictionaryForKey(online_keys::kBottleShort) ? "bottles" : "priorities");
        }));
    BackendStartup::startDownloads([&] { finished = true; }, platform::Interval(0.5));
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }));
    EXPECT_EQ(stored, std::vector<std::string>{"priorities"});  // the priorities come first, the bottles later
    EXPECT_EQ(defaults().stringForKey(online_keys::kPriorityText), u"Prioridad Q3: Barril en terrazas");
    EXPECT_TRUE(Utils::getParamBotella(u"BOT02", false).has_value());
}

TEST_F(DemoBackendRequests, TheContainerOpensThePriorityPageBehindTheGateway) {
    SsoRecorder recorder(AppContext::current().notificationCenter());
    auto screen = XoContenedorWeb::initConURL(priorityPage(), 9);
    screen->addTimestamp = true;
    screen->gwAuthentication = true;
    auto view = std::make_unique<LoopbackWebView>();
    LoopbackWebView* web = view.get();
    screen->setWebView(std::move(view));
    navigator_.present(screen, ui::Presentation{});
    ASSERT_EQ(web->statuses, std::vector<int>{401});
    // The login runs, its cookie lands in the shared store, and the screen loads the page again.
    ASSERT_TRUE(waitUntil([&] { return web->statuses.size() == 2; }));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"op_sso_loginstart", "op_sso_loginsuccess"}));
    EXPECT_EQ(web->statuses[1], 200);
    EXPECT_NE(web->bodies[1].find("Prioridad en acción"), std::string::npos);
    EXPECT_NE(platform::CookieStore::shared().cookieHeaderFor(backendBaseUrl() + "/"), "");
    EXPECT_TRUE(alerts_.shown().empty());
    screen->cerrarPantalla();
}

TEST_F(DemoBackendRequests, AWrongDemoUserEndsTheApplicationAfterTheAlert) {
    saveSettings({{u"ldap_user", u"NADIE"}});
    auto screen = XoContenedorWeb::initConURL(priorityPage(), 9);
    screen->gwAuthentication = true;
    auto view = std::make_unique<LoopbackWebView>();
    screen->setWebView(std::move(view));
    navigator_.present(screen, ui::Presentation{});
    ASSERT_TRUE(waitUntil([&] { return !alerts_.shown().empty(); }));
    EXPECT_EQ(alerts_.shown()[0].spec.message, web_texts::kSsoWrongUser);
    EXPECT_EQ(exitStatusOnAnswer(0), 0);  // "Cerrar"
}

TEST_F(DemoBackendRequests, WithoutTheBackEndCaTheLoginIsACertificateFailure) {
    saveSettings({{u"backend_ca_file", u""}});
    std::atomic<bool> done{false};
    platform::UrlError failure;
    YxLoginOperation::create()->onSSORequest([&](bool, bool, const platform::UrlError& error) {
        failure = error;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_TRUE(platform::UrlLoadingCode::isCertificateFailure(failure.loadingCode)) << failure.loadingCode;
}

// A back end whose certificate the device does not trust (its CA is not configured): the log and the alert say
// that the server's certificate was refused and why, not that an answer came with status 0.
TEST_F(DemoBackendRequests, ARefusedCertificateIsLoggedAndShownWithItsReason) {
    saveSettings({{u"backend_ca_file", u""}});
    std::mutex mutex;
    std::vector<std::u16string> logged;
    objectlayer::MBOLogger::setSinkForTesting([&](const std::u16string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        logged.push_back(line);
    });
    run(GetPrioridadesAccionOp::create());
    const bool shown = waitUntil([&] { return !alerts_.shown().empty(); });
    objectlayer::MBOLogger::setSinkForTesting(nullptr);
    ASSERT_TRUE(shown);
    const std::u16string message = alerts_.shown()[0].spec.message;
    EXPECT_EQ(message.rfind(online_texts::kServerCertificateRefused, 0), 0u) << platform::u8(message);
    EXPECT_NE(message.find(u"unable to get local issuer certificate"), std::u16string::npos) << platform::u8(message);
    bool refusal = false;
    for (const std::u16string& line : logged) {
        EXPECT_EQ(line.find(u"HTTP response status code: 0"), std::u16string::npos) << platform::u8(line);
        refusal = refusal ||
                  line.find(u"certificate was refused: unable to get local issuer certificate") != std::u16string::npos;
    }
    EXPECT_TRUE(refusal);
    EXPECT_FALSE(defaults().stringForKey(online_keys::kPriorityText));
}

}  // namespace
}  // namespace app::testing
