// The single-sign-on login and its fall-back, the request wrapper, the page interception rule, the notifications
// and the network texts, over a scripted URL session.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "BackendFixture.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/XoNetworkUtils.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/process/ProcessExit.h"
#include "platform/ui/NetworkStatus.h"

namespace app::testing {
namespace {

// Drives the single sign-on code against scripted HTTP answers and checks what comes out: the
// callback's flags, the requests sent, the alerts and the notifications. The code under test takes
// its session and network status from the current AppContext, so a test installs a local fake
// there, runs the case and then puts the context back. Answers arrive asynchronously, so the tests
// wait on a condition and often run the main queue a little longer, to give an unwanted extra call
// or notification time to show up.
constexpr char kFirst[] = "/sso/1/loginredirect";
constexpr char kSecond[] = "/sso/2/loginredirect";

// The two result flags do not tell every failure apart: a 401 and two unreachable endpoints both
// end as success false, serverError false.
struct LoginOutcome {
    bool done = false;
    bool success = false;
    bool serverError = false;
};

class SingleSignOnTest : public BackendTest {
  protected:
    // Checks the wait with EXPECT because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    LoginOutcome login() {
        std::atomic<bool> done{false};
        LoginOutcome outcome;
        YxLoginOperation::create()->onSSORequest([&](bool success, bool serverError, const platform::UrlError&) {
            outcome.success = success;
            outcome.serverError = serverError;
            // Stored last, so that whoever sees the atomic flag true also sees the plain outcome
            // fields written before it, even when the callback runs on another thread.
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }));
        outcome.done = true;
        return outcome;
    }
};

// The second endpoint is tried after a 5xx answer or a failed connection, but not after 401 or
// 404, where the first server has given its verdict. With 503 then 502 the callback reports
// serverError true; with -1009 then -1004 it reports false, since neither endpoint answered.
TEST_F(SingleSignOnTest, LoginOutcomesFollowTheFallBackRules) {
    struct Case {
        const char* name;
        std::optional<HttpResult> first, second;
        bool success, serverError;
        bool secondCalled;
    };
    const Case cases[] = {
        {"200 first", ScriptedSession::status(200), std::nullopt, true, false, false},
        {"503 then 200", ScriptedSession::status(503), ScriptedSession::status(200), true, false, true},
        {"503 then 502", ScriptedSession::status(503), ScriptedSession::status(502), false, true, true},
        {"-1009 then 200", ScriptedSession::failure(-1009), ScriptedSession::status(200), true, false, true},
        {"both unreachable", ScriptedSession::failure(-1009), ScriptedSession::failure(-1004), false, false, true},
        {"a hung first endpoint (time-out)", ScriptedSession::failure(-1001), ScriptedSession::status(200), true,
         false, true},
        {"401", ScriptedSession::status(401), std::nullopt, false, false, false},
        {"404", ScriptedSession::status(404), std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession session;
        AppContext::current().urlSession = &session;
        session.script(kFirst, *c.first);
        // A case without a second answer leaves that endpoint unscripted; the request count below
        // then has to be 1.
        if (c.second)
            session.script(kSecond, *c.second);
        std::atomic<bool> done{false};
        LoginOutcome outcome;
        YxLoginOperation::create()->onSSORequest([&](bool success, bool serverError, const platform::UrlError&) {
            outcome = {true, success, serverError};
            done = true;
        });
        // The callback alone is not enough to wait for: this session is destroyed at the end of
        // the loop turn, so it must be idle as well.
        ASSERT_TRUE(waitUntil([&] { return done.load() && session.idle(); }));
        EXPECT_EQ(outcome.success, c.success);
        EXPECT_EQ(outcome.serverError, c.serverError);
        const auto sent = session.sent();
        ASSERT_EQ(sent.size(), c.secondCalled ? 2u : 1u);
        EXPECT_EQ(sent[0].url, "https://kolvaet.example.com/sso/1/loginredirect");
        if (c.secondCalled) {
            EXPECT_EQ(sent[1].url, "https://kolvaet.example.com/sso/2/loginredirect");
            EXPECT_EQ(sent[1].headers, sent[0].headers);  // the same headers on the fall-back
        }
    }
    // The sessions of the loop are gone by now, so the context must point to the fixture's own
    // again.
    AppContext::current().urlSession = &session_;
}

TEST_F(SingleSignOnTest, TheLoginSendsBasicWithTheUpperCaseUserAndTheAgent) {
    session_.script(kFirst, ScriptedSession::status(200));
    login();
    const auto sent = session_.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    // The response object is filled with the request's headers only to borrow its header lookup by
    // name.
    platform::UrlResponse probe;
    probe.headers = sent[0].headers;
    EXPECT_EQ(probe.header("Authorization"), "Basic " + platform::crypto::base64("JGARCIA:clave"));
    EXPECT_EQ(probe.header("User-Agent"), std::string(kSsoUserAgent));

    // An unset password sends the user and the colon.
    saveSettings({{u"ldap_pass", u""}});
    // Scripted again because each login takes an answer of its own; the fixture's session keeps
    // the requests of both logins, hence back() for the newest.
    session_.script(kFirst, ScriptedSession::status(200));
    login();
    probe.headers = session_.sent().back().headers;
    EXPECT_EQ(probe.header("Authorization"), "Basic " + platform::crypto::base64("JGARCIA:"));
}

class WrapperTest : public SingleSignOnTest {
  protected:
    // The initial values separate the outcomes: status stays -1 while the handler has not run and
    // becomes 0 when it ran without a response. The atomic counter makes the struct impossible to
    // copy, so it is passed by reference.
    struct Delivered {
        std::atomic<int> calls{0};
        int status = -1;
        std::string body;
        int error = 0;
    };
    // Only starts the request and returns. The handler writes into the caller's object later, so
    // that object has to outlive the answer, and the caller must wait on the call count before
    // reading the other fields.
    void wrapped(Delivered& out) {
        platform::UrlRequest request;
        request.url = "https://kolvaet.example.com/servicio";
        auto helper = SSOTaskHelper::sharedSession();
        helper->dataTaskWithRequest(request, [&out](const std::string& data,
                                                    const std::optional<platform::UrlResponse>& response,
                                                    const platform::UrlError& error) {
            out.status = response ? response->status : 0;
            out.body = data;
            out.error = error.loadingCode;
            // Counted after the other fields are written, so a waiter that sees the new count can
            // read them.
            ++out.calls;
        });
        helper->resume();
    }
};

TEST_F(WrapperTest, ARefusalLogsInAndReissuesOnceWhateverTheSecondAnswer) {
    struct Case {
        const char* name;
        HttpResult first;
    };
    // Error -1013 comes with no status at all and still has to count as a refusal, just like 401
    // and 407.
    const Case cases[] = {{"407", ScriptedSession::status(407)},
                          {"401", ScriptedSession::status(401)},
                          {"-1013 without a response", ScriptedSession::failure(-1013)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession session;
        AppContext::current().urlSession = &session;
        session.script("/servicio", c.first);
        session.script(kFirst, ScriptedSession::status(200));
        // The second answer for the same path is a refusal too. A wrapper that logged in on every
        // 401 would go round again and show more than the three paths expected below.
        session.script("/servicio", ScriptedSession::status(401, "otra vez"));
        Delivered out;
        wrapped(out);
        ASSERT_TRUE(waitUntil([&] { return out.calls.load() == 1 && session.idle(); }));
        // Gives a second, unwanted handler call the time to arrive before the count is checked
        // again.
        platform::MainQueue::runFor(platform::Interval(0.05));
        EXPECT_EQ(out.calls.load(), 1);
        EXPECT_EQ(out.status, 401);  // the re-issue's answer reaches the handler as it is
        EXPECT_EQ(out.body, "otra vez");
        EXPECT_EQ(session.sentPaths(), (std::vector<std::string>{"/servicio", kFirst, "/servicio"}));
    }
    AppContext::current().urlSession = &session_;
}

// A 403 is not treated as a refusal: like 500 and 200 it goes straight to the handler, and the
// single path sent proves that no login was tried.
TEST_F(WrapperTest, OtherAnswersReachTheHandlerUnchangedWithoutALogin) {
    for (int status : {403, 500, 200}) {
        SCOPED_TRACE(status);
        ScriptedSession session;
        AppContext::current().urlSession = &session;
        session.script("/servicio", ScriptedSession::status(status, "cuerpo"));
        Delivered out;
        wrapped(out);
        ASSERT_TRUE(waitUntil([&] { return out.calls.load() == 1 && session.idle(); }));
        EXPECT_EQ(out.status, status);
        EXPECT_EQ(out.body, "cuerpo");
        EXPECT_EQ(session.sentPaths(), std::vector<std::string>{"/servicio"});
    }
    AppContext::current().urlSession = &session_;
}

TEST_F(WrapperTest, AFailedLoginAlertsNotifiesAndNeverCallsTheHandler) {
    // Carries a reason text besides the error code. It is scripted for the second endpoint only,
    // so the fourth case shows that the alert takes its reason from the last failure, and that a
    // full stop is added after it.
    HttpResult expired = ScriptedSession::failure(-1201);
    expired.error.certificateProblem = "certificate has expired";
    struct Case {
        const char* name;
        HttpResult first, second;
        std::u16string message;
        std::string notification;
        // Whether answering the alert's only button asks the process to exit; here only the
        // refused user does.
        bool endsTheApp;
    };
    const Case cases[] = {
        {"refused user", ScriptedSession::status(401), ScriptedSession::status(401), sso_texts::kWrongUser,
         "op_sso_loginfailed -19001", true},
        {"servers down", ScriptedSession::status(503), ScriptedSession::status(502), sso_texts::kServersUnreachable,
         "op_sso_loginfailed -19002", false},
        {"certificate", ScriptedSession::failure(-1202), ScriptedSession::failure(-1202), sso_texts::kCertificate,
         "op_sso_loginfailed -19002", false},
        // With the TLS library's reason, the alert says it.
        {"certificate expired", ScriptedSession::failure(-1201), expired,
         std::u16string(sso_texts::kCertificate) + u" Motivo: certificate has expired.", "op_sso_loginfailed -19002",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession session;
        AppContext::current().urlSession = &session;
        // The presenter belongs to the fixture and outlives the case, so earlier alerts would
        // spoil the count of one below.
        alerts_.clear();
        SsoRecorder recorder(AppContext::current().notificationCenter());
        session.script("/servicio", ScriptedSession::status(401));
        session.script(kFirst, c.first);
        session.script(kSecond, c.second);
        Delivered out;
        wrapped(out);
        ASSERT_TRUE(waitUntil([&] { return !recorder.seen.empty() && session.idle(); }));
        // The wait above ends with the first notification; this lets the alert, a duplicate
        // notification or a stray handler call come through before the checks.
        platform::MainQueue::runFor(platform::Interval(0.05));
        EXPECT_EQ(out.calls.load(), 0);
        EXPECT_EQ(recorder.seen, std::vector<std::string>{c.notification});
        ASSERT_EQ(alerts_.shown().size(), 1u);
        EXPECT_EQ(alerts_.shown()[0].spec.message, c.message);
        EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"Aceptar"});
        std::optional<int> exitStatus;
        {
            // The handler records the status and throws, so the code after the exit request does
            // not run, as with a real exit, while the test goes on. The inner block removes the
            // handler before the next case.
            platform::ScopedProcessExitHandler exitHandler([&](int status) {
                exitStatus = status;
                throw std::runtime_error("exit");
            });
            try {
                alerts_.answer(0);
            } catch (const std::runtime_error&) {
            }
        }
        EXPECT_EQ(exitStatus.has_value(), c.endsTheApp);
        if (exitStatus) {
            EXPECT_EQ(*exitStatus, 0);
        }
    }
    AppContext::current().urlSession = &session_;
}

TEST_F(SingleSignOnTest, InterceptionTakesPagesButNotScriptsDataOrItsOwnCopy) {
    struct Case {
        const char* url;
        bool taken;
    };
    // The match is case-sensitive, as APP.JS is taken while app.js is not. It also looks beyond
    // the path: pagina.html is taken, but the same page with datos.json in its query is not.
    const Case cases[] = {
        {"https://h/qor/bc/pagina.html", true},
        {"https://h/qor/bc/app.js", false},
        {"https://h/qor/bc/i18n/textos.properties", false},
        {"https://h/qor/bc/pagina.html?fichero=datos.json", false},
        {"https://h/qor/bc/APP.JS", true},
        {"https://h/qor/bc/servidor.jsp", false},
        {"https://h/estilo.css", false},
        {"https://h/datos.xml", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ui::WebRequest request;
        request.url = c.url;
        EXPECT_EQ(YxURLProtocol::canInitWithRequest(request), c.taken);
    }
    ui::WebRequest page;
    page.url = "https://h/qor/bc/pagina.html";
    // The URL is unchanged and was accepted in the table above, so only the mark can cause the
    // refusal. Without it, the protocol would intercept its own reissued request again.
    const ui::WebRequest copy = YxURLProtocol::markedCopy(page);
    EXPECT_TRUE(copy.properties.count("AlreadyHandledByProtocol"));
    EXPECT_FALSE(YxURLProtocol::canInitWithRequest(copy));
}

TEST_F(SingleSignOnTest, ARefusedPageStartsOneLoginWithOneOutcome) {
    struct Case {
        int status;
        std::optional<HttpResult> login;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {401, ScriptedSession::status(200), {"op_sso_loginstart", "op_sso_loginsuccess"}},
        {407, ScriptedSession::status(401), {"op_sso_loginstart", "op_sso_loginfailed -19001"}},
        {401, ScriptedSession::failure(-1203), {"op_sso_loginstart", "op_sso_loginfailed -19002"}},
        {200, std::nullopt, {}},
        {403, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ScriptedSession session;
        AppContext::current().urlSession = &session;
        if (c.login) {
            session.script(kFirst, *c.login);
            // Both endpoints get the same answer, so a connection failure such as -1203, which
            // moves on to the second one, still ends in a single failure notification.
            session.script(kSecond, *c.login);
        }
        SsoRecorder recorder(AppContext::current().notificationCenter());
        YxURLProtocol::didReceiveResponse("https://h/pagina.html", c.status);
        // For a case that expects nothing the size test holds at once, so only the idle session is
        // awaited. The result is not checked here because the comparison of the whole list below
        // covers it.
        waitUntil([&] { return recorder.seen.size() >= c.expected.size() && session.idle(); });
        platform::MainQueue::runFor(platform::Interval(0.05));
        EXPECT_EQ(recorder.seen, c.expected);
    }
    AppContext::current().urlSession = &session_;
}

TEST_F(SingleSignOnTest, NotificationsArriveOnTheMainQueueInReportOrder) {
    SsoRecorder recorder(AppContext::current().notificationCenter());
    std::thread reporter([] {
        SSONotificationHelper::onSSOStart();
        SSONotificationHelper::onSSOError();
        SSONotificationHelper::onSSOUnauthorized();
        SSONotificationHelper::onSSOSuccess();
    });
    // Joining first fixes the order: the thread's four reports are made before the fifth one from
    // this thread.
    reporter.join();
    // Also from the main thread the posting waits for the queue.
    SSONotificationHelper::onSSOStart();
    // Nothing has run the queue yet, so an empty list shows that neither thread delivers its
    // notification inside the call.
    EXPECT_TRUE(recorder.seen.empty());
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"op_sso_loginstart", "op_sso_loginfailed -19002",
                                                       "op_sso_loginfailed -19001", "op_sso_loginsuccess",
                                                       "op_sso_loginstart"}));
}

TEST_F(SingleSignOnTest, NetworkTextsAndThePollingThread) {
    ui::FixedNetworkStatus network(ui::NetworkKind::none);
    AppContext::current().network = &network;
    EXPECT_FALSE(XoNetworkUtils::checkNetwork());
    EXPECT_EQ(XoNetworkUtils::checkNetworkConfig(), u"Sin conexión");
    network.setKind(ui::NetworkKind::wifi);
    EXPECT_TRUE(XoNetworkUtils::checkNetwork());
    EXPECT_EQ(XoNetworkUtils::checkNetworkConfig(), u"Conexión Wifi");
    network.setKind(ui::NetworkKind::mobile);
    EXPECT_EQ(XoNetworkUtils::checkNetworkConfig(), u"Conexión 3G");
    // A value other than the three kinds above gets the general text.
    EXPECT_EQ(XoNetworkUtils::textForKind(7), u"Con conexión");

    struct Delegate : XoNetworkUtilsProtocol {
        std::atomic<int> lost{0};
        void perdidaConexion() override { ++lost; }
    } delegate;
    std::atomic<ui::NetworkKind> kind{ui::NetworkKind::wifi};
    // The poller thread reads the kind while the test changes it, hence the atomic behind the
    // pointer. The pointer must be set before the object goes into the context, because kind()
    // dereferences it unchecked.
    struct Switchable : ui::NetworkStatus {
        std::atomic<ui::NetworkKind>* current = nullptr;
        ui::NetworkKind kind() const override { return current->load(); }
    } status;
    status.current = &kind;
    AppContext::current().network = &status;
    std::vector<std::string> posted;
    auto& center = AppContext::current().notificationCenter();
    // Declared after the list it writes to, so the observer is destroyed before the list is.
    platform::ScopedObserver failure(center, center.addObserver(std::u16string(u"ZYRConnectFailure"), nullptr,
                                                                [&](const auto&) { posted.push_back("failure"); }));
    platform::ScopedObserver recovery(center, center.addObserver(std::u16string(u"ZYRConnectRecovery"), nullptr,
                                                                 [&](const auto&) { posted.push_back("recovery"); }));
    XoNetworkUtils utils;
    utils.delegate = &delegate;
    utils.pollInterval = platform::Interval(0.005);
    std::atomic<bool> ended{false};
    // The polling call blocks, so it needs its own thread; the flag turns true only once the call
    // has returned.
    std::thread poller([&] {
        utils.sondeoConexion();
        ended = true;
    });
    // At 5 ms per poll, 50 ms leaves room for several polls with the connection up, none of which
    // may post anything.
    platform::MainQueue::runFor(platform::Interval(0.05));
    EXPECT_TRUE(posted.empty());
    kind = ui::NetworkKind::none;
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
    EXPECT_EQ(delegate.lost.load(), 1);
    // Recovery does not need the earlier kind of connection: wifi was lost and mobile ends the
    // polling.
    kind = ui::NetworkKind::mobile;
    ASSERT_TRUE(waitUntil([&] { return ended.load(); }));
    poller.join();
    // After the join the poller can post nothing more, so draining the queue here makes the
    // comparison below final, with no second failure or recovery still waiting.
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(posted, (std::vector<std::string>{"failure", "recovery"}));
    // The status object is local to this test, so the context must not keep its address.
    AppContext::current().network = nullptr;
}

}  // namespace
}  // namespace app::testing
