// The two OData downloads (answers, flag, GUID), the credentials change check and the Utils rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "BackendFixture.h"
#include "app/shell/OnlineRequests.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/time/Calendar.h"

namespace app::testing {
namespace {

namespace keys = online_keys;

class OnlineRequestsTest : public BackendTest {
  protected:
    void run(const std::shared_ptr<BackendOperation>& op) {
        std::atomic<bool> done{false};
        op->onFinished = [&] { done = true; };
        op->start();
        ASSERT_TRUE(waitUntil([&] { return done.load() && session_.idle(); }));
        platform::MainQueue::runUntilIdle();
    }
    std::optional<std::u16string> entry(const char16_t* table, const char16_t* code) {
        auto t = defaults().dictionaryForKey(table);
        if (!t || !t->get(code))
            return std::nullopt;
        return t->get(code)->description();
    }
};

constexpr char kBottlePath[] = "/qor/opu/odata/QOR/ZCRM_AM_MA_LOAD_CONTROL_SRV/AttributeCusSet";

TEST_F(OnlineRequestsTest, TheBottleAnswerFillsFiveTablesTheLaterCodeWinning) {
    session_.script(kBottlePath, ScriptedSession::status(200, R"({"d":{"results":[
        {"Codigo":"B1","DescripCorta":"Barril","DescripLarga":"Barril 30 L","DesarrollloBot":"BO","Brisvada":"DP","FactZolt":"X"},
        {"Codigo":"B2","DescripCorta":"Lata"},
        {"DescripCorta":"sin código"},
        {"Codigo":"B1","DescripCorta":"Barril nuevo","DescripLarga":"Barril 50 L","DesarrollloBot":"NO","Brisvada":"XX","FactZolt":""}]}})"));
    run(GetParametrizacionBotellaOp::create());
    const auto sent = session_.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, "https://kolvaet.example.com/qor/opu/odata/QOR/ZCRM_AM_MA_LOAD_CONTROL_SRV/"
                           "AttributeCusSet?$format=json");
    platform::UrlResponse probe;
    probe.headers = sent[0].headers;
    EXPECT_EQ(probe.header("Accept-Encoding"), "gzip, deflate");
    EXPECT_FALSE(probe.header("Authorization"));
    EXPECT_EQ(Utils::getParamBotella(u"B1", false), u"Barril nuevo");
    EXPECT_EQ(Utils::getParamBotella(u"B1", true), u"Barril 50 L");
    EXPECT_EQ(Utils::getParamBotella(u"B2", false), u"Lata");
    EXPECT_EQ(Utils::getParamBotella(u"B2", true), std::nullopt);
    EXPECT_EQ(Utils::getParamBotella(u"", false), std::nullopt);
    EXPECT_FALSE(Utils::paramBotella_EsDesarrolloBotella(u"B1"));
    EXPECT_FALSE(Utils::paramBotella_EsBrisvada(u"B1"));
    EXPECT_FALSE(Utils::paramBotella_EsFacturadoPorZolt(u"B1"));
    EXPECT_EQ(defaults().dictionaryForKey(keys::kBottleShort)->keys().size(), 2u);
}

TEST_F(OnlineRequestsTest, BottleAnswersThatAreNotTheExpectedJsonStoreNothing) {
    GetParametrizacionBotellaOp::handleAnswer(
        200, R"({"d":{"results":[{"Codigo":"B1","DescripCorta":"Barril","DesarrollloBot":"BO","Brisvada":"DP","FactZolt":"X"}]}})");
    EXPECT_TRUE(Utils::paramBotella_EsDesarrolloBotella(u"B1"));
    EXPECT_TRUE(Utils::paramBotella_EsBrisvada(u"B1"));
    EXPECT_TRUE(Utils::paramBotella_EsFacturadoPorZolt(u"B1"));
    EXPECT_EQ(Utils::paramBotella_obtenerTodosDesarrolloBotella(), std::vector<std::u16string>{u"B1"});
    EXPECT_EQ(Utils::paramBotella_obtenerSingleDesarrolloBotella(), u"B1");
    for (const char* body : {"no es json", "[1,2]", R"({"e":{}})", R"({"d":"texto"})"}) {
        SCOPED_TRACE(body);
        GetParametrizacionBotellaOp::handleAnswer(200, body);
        EXPECT_EQ(Utils::getParamBotella(u"B1", false), u"Barril");
    }
    // A "d" without "results": five empty tables.
    GetParametrizacionBotellaOp::handleAnswer(200, R"({"d":{}})");
    for (const char16_t* key : {keys::kBottleShort, keys::kBottleLong, keys::kBottleDevelopment, keys::kBottleBrand,
                                keys::kBottleInvoiced}) {
        ASSERT_TRUE(defaults().dictionaryForKey(key));
        EXPECT_TRUE(defaults().dictionaryForKey(key)->keys().empty());
    }
    EXPECT_EQ(Utils::paramBotella_obtenerSingleDesarrolloBotella(), u"");
}

TEST_F(OnlineRequestsTest, ThePriorityAnswerStoresTheTitleAndTheGuidInHex) {
    // 16 bytes 00 01 .. 0F in Base64 (24 characters).
    const std::string guid = "AAECAwQFBgcICQoLDA0ODw==";
    std::atomic<int> notified{0};
    auto& center = AppContext::current().notificationCenter();
    platform::ScopedObserver observer(center,
                                      center.addObserver(std::u16string(keys::kPrioritySuccessNotification), nullptr,
                                                         [&](const auto&) { ++notified; }));
    const std::string path = "/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet(Gestor='SYNC%261')";
    saveSettings({{u"syncTemp_user", u"sync&1"}});
    session_.script(path, ScriptedSession::status(
                              200, R"({"d":{"Gestor":"SYNC&1","Guid":")" + guid + R"(","Titulo":"Prioridad Q3"}})"));
    run(GetPrioridadesAccionOp::create());
    ASSERT_EQ(session_.sent().size(), 1u);
    EXPECT_EQ(session_.sent()[0].url, "https://kolvaet.example.com" + path + "?$format=json");
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityText), u"Prioridad Q3");
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityGuid), u"000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(notified.load(), 1);

    // A GUID that does not decode is refused: the previous value stays.
    auto op = GetPrioridadesAccionOp::create();
    op->handleAnswer(200, R"({"d":{"Guid":"no-es-base64!","Titulo":"Otra"}})");
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityGuid), u"000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityText), u"Otra");
    // Not JSON, or no object: nothing stored, no notification.
    op->handleAnswer(200, "[]");
    op->handleAnswer(200, "{roto");
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(notified.load(), 2);
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityText), u"Otra");
}

TEST_F(OnlineRequestsTest, TheFlagFollowsTheAnswersAndStopsBothDownloads) {
    struct Case {
        int status;
        bool flag;
        bool alert;
    };
    const Case cases[] = {{401, true, true}, {407, true, true}, {404, false, false}, {500, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        alerts_.clear();
        Utils::setBadGatewayCredentialsFlag(!c.flag);
        GetPrioridadesAccionOp::create()->handleAnswer(c.status, "");
        platform::MainQueue::runUntilIdle();
        EXPECT_EQ(Utils::badGatewayCredentialsFlag(), c.flag);
        ASSERT_EQ(alerts_.shown().size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts_.shown()[0].spec.title, u"Atención");
            EXPECT_EQ(alerts_.shown()[0].spec.message, online_texts::kGatewayUserMisconfigured);
        }
        Utils::setBadGatewayCredentialsFlag(!c.flag);
        GetParametrizacionBotellaOp::handleAnswer(c.status, "");
        EXPECT_EQ(Utils::badGatewayCredentialsFlag(), c.flag);
    }
    // With the flag set neither download sends anything.
    Utils::setBadGatewayCredentialsFlag(true);
    run(GetPrioridadesAccionOp::create());
    run(GetParametrizacionBotellaOp::create());
    EXPECT_TRUE(session_.sent().empty());
}

// The application ends while the start-up's downloads are under way: the priority answer that comes after its stop
// is dropped (nothing stored, no notification, `finished` not run) and the bottle download, due but not yet sent,
// is never sent. The downloads of a later start are answered as before.
TEST_F(OnlineRequestsTest, TheStartUpsDownloadsEndWithTheApplication) {
    saveSettings({{u"syncTemp_user", u"jgarcia"}});
    const std::string priority =
        "/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet(Gestor='JGARCIA')";
    const std::string answer =
        R"({"d":{"Gestor":"JGARCIA","Guid":"3q2+7wAAAAAAAAAAAAAAAA==","Titulo":"Prioridad Q3: Barril en terrazas"}})";
    std::atomic<int> notified{0};
    auto& center = AppContext::current().notificationCenter();
    platform::ScopedObserver observer(center,
                                      center.addObserver(std::u16string(keys::kPrioritySuccessNotification), nullptr,
                                                         [&](const auto&) { ++notified; }));
    session_.script(priority, ScriptedSession::status(200, answer));
    session_.holdAnswers();
    bool finished = false;
    // The bottle download is due at once; the main queue runs only once the application has stopped.
    BackendStartup::startDownloads([&finished] { finished = true; }, platform::Interval(0));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (session_.sent().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(session_.sentPaths(), std::vector<std::string>{priority});

    BackendStartup::stop();
    session_.releaseAnswers();
    ASSERT_TRUE(waitUntil([this] { return session_.idle() && platform::backgroundTasksRunning() == 0; }));
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(session_.sentPaths(), std::vector<std::string>{priority}) << "the bottle download was sent";
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityText), std::nullopt);
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityGuid), std::nullopt);
    EXPECT_EQ(notified.load(), 0);
    EXPECT_FALSE(finished);

    session_.script(priority, ScriptedSession::status(200, answer));
    BackendStartup::startDownloads([&finished] { finished = true; }, platform::Interval(0));
    ASSERT_TRUE(waitUntil([&] { return finished && session_.idle(); }));
    EXPECT_EQ(session_.sent().size(), 3u);
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityText), u"Prioridad Q3: Barril en terrazas");
    EXPECT_EQ(defaults().stringForKey(keys::kPriorityGuid), u"DEADBEEF000000000000000000000000");
    EXPECT_EQ(notified.load(), 1);
}

TEST_F(OnlineRequestsTest, CredentialChangesAreReportedOnceEach) {
    EXPECT_FALSE(Utils::checkIfGatewayCredentialsChanged());  // first run stores the user
    EXPECT_FALSE(Utils::checkIfGatewayCredentialsChanged());  // stores the password's digest
    EXPECT_FALSE(Utils::checkIfGatewayCredentialsChanged());
    const auto stored = defaults().stringForKey(keys::kFormerGatewayPass);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find(u"clave"), std::u16string::npos);
    EXPECT_EQ(stored->size(), 64u);  // an HMAC-SHA-256, not the password

    saveSettings({{u"ldap_user", u"lmartin"}});
    EXPECT_TRUE(Utils::checkIfGatewayCredentialsChanged());
    EXPECT_FALSE(Utils::checkIfGatewayCredentialsChanged());
    saveSettings({{u"ldap_pass", u"nueva"}});
    EXPECT_TRUE(Utils::checkIfGatewayCredentialsChanged());
    EXPECT_FALSE(Utils::checkIfGatewayCredentialsChanged());
}

TEST_F(OnlineRequestsTest, ActivityUrlsAlertRuleAndFrontColours) {
    saveSettings({{u"syncTemp_user", u"jgarcia"}});
    const std::u16string base = u"https://kolvaet.example.com";
    const std::u16string page = base + u"/qor/bc/wa5_wa5/qor/zcrm_managerwa5/";
    EXPECT_EQ(Utils::getURLStringForActivityType(u"ZA51", u"42"),
              page + u"despachoAMD.html?qor-client=002&tipoact=ZA51&objectid=42&partner=JGARCIA");
    EXPECT_EQ(Utils::getURLStringForActivityType(u"ZP60", u"42"),
              page + u"despachoMG.html?qor-client=002&tipoact=ZP60&objectid=42&partner=JGARCIA");
    EXPECT_EQ(Utils::getURLStringForActivityType(u"ZP61", u"42"),
              page + u"reunionEquipo.html?qor-client=002&tipoact=ZP61&objectid=42&partner=JGARCIA");
    EXPECT_EQ(Utils::getURLStringForActivityType(u"ZP10", u"42"), base);
    EXPECT_EQ(Utils::getURLStringForActivityType(u"ZA51", u""), std::nullopt);

    struct Alert {
        const char16_t* type;
        const char16_t* category;
        bool expires;
    };
    for (const Alert& a : {Alert{u"ZT22", u"Z81", true}, Alert{u"ZT22", u"Z82", true}, Alert{u"ZT22", u"Z83", false},
                           Alert{u"ZT21", u"Z81", false}, Alert{u"zt22", u"Z81", false}})
        EXPECT_EQ(Utils::esAlertaConVencimiento(a.type, a.category), a.expires) << platform::u8(a.type);

    EXPECT_EQ(Utils::obtenerColorFrente(u"FA").green, 208);
    EXPECT_EQ(Utils::obtenerColorFrente(u"RF").red, 53);
    EXPECT_EQ(Utils::obtenerColorFrente(u"FC").blue, 24);
    EXPECT_EQ(Utils::obtenerColorFrente(u"RC").red, 0);
}

TEST_F(OnlineRequestsTest, FixDateTakesTheDayOfOneAndTheTimeOfTheOther) {
    AppContext::current().timeZone = platform::TimeZone::named("Europe/Madrid");
    const platform::Calendar calendar(Utils::getTimeZone());
    const auto day = *calendar.date(2015, 3, 2, 23, 59, 30);
    const auto time = *calendar.date(2001, 7, 9, 8, 45, 12);
    const auto merged = Utils::fixDate(day, time);
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, *calendar.date(2015, 3, 2, 8, 45, 0));
}

}  // namespace
}  // namespace app::testing
