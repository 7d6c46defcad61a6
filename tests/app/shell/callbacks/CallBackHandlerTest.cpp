// The callback handler: what each middleware report turns into (notifications, alerts, the delegate's calls, the
// answer to the synchronisation), over a real KOLVA database for the replayed rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "KolvaTestPackage.h"
#include "app/shell/AppContext.h"
#include "app/shell/CallBackHandler.h"
#include "app/shell/PackageLink.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoSyncController.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/sync/ZYRReplayFinisher.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/ui/fake/FakeAlertPresenter.h"

namespace kolva::testing {
namespace {

class RecordingDelegate final : public app::SynchronizeDelegate {
  public:
    void changeOnSync(bool running) override { calls.push_back(running ? "changeOnSync YES" : "changeOnSync NO"); }
    void necesitaSuscribir() override { calls.push_back("necesitaSuscribir"); }
    void versionIncompatible(const std::optional<std::u16string>& r) override {
        calls.push_back("versionIncompatible " + platform::u8(r.value_or(u"-")));
    }
    std::optional<std::u16string> custom3() override { return pushed; }
    void inicioSincronizacion() override { calls.push_back("inicio"); }
    void finSincronizacion() override { calls.push_back("fin"); }
    std::vector<std::string> calls;
    std::optional<std::u16string> pushed;
};

class CallBackHandlerTest : public KolvaFixture {
  protected:
    void SetUp() override {
        KolvaFixture::SetUp();
        platform::MainQueue::setMainThread();
        dir_ = std::filesystem::temp_directory_path() / ("shell-callbacks-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "settings.json") << R"({"ldap_user": "jgarcia"})";
        defaults_ = std::make_unique<platform::UserDefaults>(dir_ / "defaults.json", dir_ / "settings.json");
        app::AppContext context;
        context.defaults = defaults_.get();
        context.settingsFile = dir_ / "settings.json";
        context.keychainFile = dir_ / "keychain.kc";
        context.alerts = &alerts_;
        context.notifications = &center_;
        context.variant.bundleVersion = u"1.9";
        scope_ = std::make_unique<app::ScopedAppContext>(std::move(context));
        for (const char16_t* name :
             {u"ZYRConnectSuccess", u"ZYRConnectFailure", u"ZYRMODELERRORVERSION", u"PDVChangeFrenteSuccess",
              u"PDVCHangeFrenteFailure", u"kINICIO_SINCRONIZACION", u"kFIN_SINCRONIZACION", u"ACTIVITYSYNC_END",
              u"kActualizarTablaTareas", u"kActualizarTablaNotif", u"consultaDCTerminada", u"ZYRReplaySuccess"}) {
            observers_.emplace_back(center_, center_.addObserver(std::u16string(name), nullptr,
                                                                 [this](const platform::Notification& n) {
                                                                     std::string e = platform::u8(n.name);
                                                                     if (auto s = std::dynamic_pointer_cast<
                                                                             platform::StringBox>(n.object))
                                                                         e += " " + platform::u8(s->value());
                                                                     posted_.push_back(e);
                                                                 }));
        }
    }
    void TearDown() override {
        platform::MainQueue::runUntilIdle();
        observers_.clear();
        scope_.reset();
        defaults_.reset();
        std::filesystem::remove_all(dir_);
        KolvaFixture::TearDown();
    }
    std::vector<std::string> delivered() {
        platform::MainQueue::runUntilIdle();
        auto out = posted_;
        posted_.clear();
        return out;
    }
    std::shared_ptr<ZYR_KOLVAPDV_HEAD> newHead(const std::u16string& key, const std::u16string& flag,
                                              std::optional<std::u16string> name = std::nullopt) {
        auto head = ZYR_KOLVAPDV_HEAD::getInstance();
        head->setPDV_KEY(key);
        head->setFLAG_WF(flag);
        head->setNAME(name);
        head->create();
        return head;
    }

    std::filesystem::path dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    ui::fake::FakeAlertPresenter alerts_;
    platform::NotificationCenter center_;
    std::unique_ptr<app::ScopedAppContext> scope_;
    std::vector<platform::ScopedObserver> observers_;
    std::vector<std::string> posted_;
    RecordingDelegate delegate_;
    app::CallBackHandler handler_{&delegate_};
};

TEST_F(CallBackHandlerTest, ConnectionReports) {
    handler_.onConnectionStatusChanged(103, 0, std::nullopt);
    EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"necesitaSuscribir"}));
    EXPECT_EQ(delivered(), (std::vector<std::string>{"ZYRConnectSuccess", "ZYRConnectSuccess"}));
    handler_.onConnectionStatusChanged(105, 0, std::nullopt);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"ZYRConnectFailure"}));
    // Error 580 shows its alert the first time only; other codes show nothing.
    handler_.onConnectionStatusChanged(101, 17, std::nullopt);
    EXPECT_TRUE(alerts_.shown().empty());
    handler_.onConnectionStatusChanged(101, 580, std::nullopt);
    handler_.onConnectionStatusChanged(101, 580, std::nullopt);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, app::CallBackHandler::kRegistrationError);
    // An unknown status does nothing more.
    delegate_.calls.clear();
    handler_.onConnectionStatusChanged(14861, 0, std::nullopt);
    EXPECT_TRUE(delivered().empty());
    EXPECT_TRUE(delegate_.calls.empty());
}

TEST_F(CallBackHandlerTest, PushedCustomValuesAndTheVersionCheck) {
    struct Case {
        std::u16string change;
        bool incompatible;
    };
    const Case cases[] = {
        {u"Custom4 - 7.0", false}, {u"Custom3 - 1.10", true}, {u"Custom3 - 2.0", true},
        {u"Custom3 - 1.9", false}, {u"Custom3 - 1.2", false}, {u"Custom3 - nueva", false},
    };
    for (const auto& c : cases) {
        delegate_.calls.clear();
        // The middleware may not have stored the pushed value yet when it reports the change: the alert names the
        // version of the change.
        delegate_.pushed = u"1.0";
        handler_.onApplicationSettingsChanged({c.change});
        const auto seen = delivered();
        EXPECT_EQ(!seen.empty() && seen[0] == "ZYRMODELERRORVERSION", c.incompatible) << platform::u8(c.change);
        EXPECT_EQ(delegate_.calls.size(), c.incompatible ? 1u : 0u) << platform::u8(c.change);
        if (c.incompatible) {
            EXPECT_EQ(delegate_.calls[0], "versionIncompatible " + platform::u8(c.change.substr(10)));
        }
    }
}

// The activation code that the server's settings exchange reports is a credential: the log names the setting,
// never its value; the other settings are logged as they came.
TEST_F(CallBackHandlerTest, TheLogNeverShowsTheActivationCode) {
    std::vector<std::u16string> lines;
    objectlayer::MBOLogger::setSinkForTesting([&lines](const std::u16string& line) { lines.push_back(line); });
    handler_.onApplicationSettingsChanged({u"ActivationCode - 4711-SECRET", u"Custom4 - 7.0"});
    objectlayer::MBOLogger::setSinkForTesting({});
    bool named = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(u"4711-SECRET"), std::u16string::npos) << platform::u8(line);
        named = named || (line.find(u"ActivationCode") != std::u16string::npos &&
                          line.find(u"Custom4 - 7.0") != std::u16string::npos);
    }
    EXPECT_TRUE(named);
}

TEST_F(CallBackHandlerTest, SynchronisationStatusAnswersAndNotifications) {
    struct Case {
        int32_t status;
        std::optional<std::u16string> context;
        std::vector<std::u16string> groups;
        int32_t answer;
        std::vector<std::string> posted;
    };
    const Case cases[] = {
        {8, std::nullopt, {u"SyncGrpPdvData"}, 0, {}},
        {7, std::nullopt, {}, 1, {}},
        {5, std::nullopt, {}, 0, {}},
        {1, std::nullopt, {u"SyncGrpPdvData"}, 1, {"kINICIO_SINCRONIZACION"}},
        {4, u"SincronizacionTareas", {u"SyncGrpTaskData"}, 1, {"kFIN_SINCRONIZACION", "kActualizarTablaTareas"}},
        {4, u"SincronizacionNotif", {}, 1, {"kFIN_SINCRONIZACION", "kActualizarTablaNotif"}},
        {4, u"kSINCRONIZACION_AGENDA", {}, 1, {"kFIN_SINCRONIZACION", "ACTIVITYSYNC_END"}},
        {4, std::nullopt, {u"SyncGrpPdvVOQDW"}, 1, {"kFIN_SINCRONIZACION", "consultaDCTerminada"}},
        {4, std::nullopt, {u"SyncGrpPdvData", u"SyncGrpPdvVOQDW"}, 1, {"kFIN_SINCRONIZACION"}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::u16string, std::u16string>> kept;
        for (const auto& g : c.groups)
            kept.emplace_back(g, u"K_KOLVAET_DB");
        EXPECT_EQ(handler_.synchronizationStatus(c.status, c.context, c.groups, kept), c.answer) << c.status;
        EXPECT_EQ(delivered(), c.posted) << c.status << " " << platform::u8(c.context.value_or(u"-"));
    }
    // The delegate hears the start and the end.
    EXPECT_EQ(delegate_.calls.front(), "changeOnSync YES");
    EXPECT_EQ(delegate_.calls.back(), "changeOnSync NO");
}

TEST_F(CallBackHandlerTest, ACreatedActivityIsListedOnceUntilItsLoadControlExists) {
    auto activity = ZYR_KOLVAACTVT_ACTIVE::getInstance();
    activity->setACTVT_ID(u"0203211507042");
    activity->setSTATUS(std::u16string(u"E0002"));
    activity->CREATE_ACTVT();
    ASSERT_TRUE(activity->isPending());
    handler_.onReplaySuccess(activity);
    handler_.onReplaySuccess(activity);
    EXPECT_EQ(handler_.createdActivitiesWaiting(), 1u);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"ZYRReplaySuccess", "ZYRReplaySuccess"}));
    // An activity whose load-control row exists stays listed and gets no second row.
    int created = 0;
    handler_.setActivityLoadControlHooks(
        {[](const std::u16string&) { return true; }, [&](const std::u16string&, const std::u16string&) {
             ++created;
             return true;
         }});
    handler_.synchronizationStatus(4, std::nullopt, {}, {});
    EXPECT_EQ(handler_.createdActivitiesWaiting(), 1u);
    EXPECT_EQ(created, 0);
}

// "ACTVTCloPending" holds the closes the back end has not answered yet: an answer, taken or refused, ends that.
TEST_F(CallBackHandlerTest, AnAnsweredCloseLeavesThePendingCloseLists) {
    const auto sync = std::make_shared<app::XoSyncController>();
    app::SupportServices services;
    services.synStatus = [sync] { return sync; };
    app::ScopedSupportServices installed(std::move(services));
    const auto closed = [](const std::u16string& id, const std::u16string& status) {
        auto a = ZYR_KOLVAACTVT_ACTIVE::getInstance();
        a->setACTVT_ID(id);
        a->setSTATUS(status);
        a->create();
        a->CLOSE_ACTVT();
        return a;
    };
    const auto taken = closed(u"0004000101", u"E0003");
    const auto refused = closed(u"0004000102", u"E0003");
    for (const char16_t* id : {u"0004000101", u"0004000102", u"0004000103"}) {
        sync->anadirACTVT_CLOSED_PENDING(id);
        app::XoActivityControl::insertarPendienteCierre(id);
    }

    handler_.onReplaySuccess(taken);
    handler_.onReplayFailure(refused);
    EXPECT_EQ(sync->obtenerACTVT_CLOSED_PENDING(), std::vector<std::u16string>{u"0004000103"});
    EXPECT_FALSE(app::XoActivityControl::estaPendienteCerrar(u"0004000101"));
    EXPECT_FALSE(app::XoActivityControl::estaPendienteCerrar(u"0004000102"));
    EXPECT_TRUE(app::XoActivityControl::estaPendienteCerrar(u"0004000103"));
}

TEST_F(CallBackHandlerTest, SalesFrontResultsOfHeads) {
    const auto workflow = newHead(u"0000100001", u"x", u"Bar Sol");
    handler_.onReplaySuccess(workflow);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"ZYRReplaySuccess"}));
    const auto plain = newHead(u"0000100002", u"", u"Cafetería La Plaza");
    handler_.onReplaySuccess(plain);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"ZYRReplaySuccess", "PDVChangeFrenteSuccess 0000100002"}));
    EXPECT_EQ(handler_.cambioFrenteEntity(), u"0000100002");
    // The start and end of a synchronisation carry the confirmed point of sale.
    handler_.synchronizationStatus(1, std::nullopt, {}, {});
    EXPECT_EQ(delivered(), (std::vector<std::string>{"kINICIO_SINCRONIZACION 0000100002"}));
}

TEST_F(CallBackHandlerTest, FailedHeadReplaysAreReportedAndTheirChangesCancelled) {
    // Heads the back end has (downloaded rows), whose change of sales front it refused.
    const auto changedFront = [](auto& head) {
        head.createPending(false);
        head.setFRENTE_COD(std::u16string(u"FB"));
        head.update();
        ASSERT_TRUE(head.isUpdated());
    };
    auto named = ZYR_KOLVAPDV_HEAD::getInstance();
    named->setPDV_KEY(u"0000100003");
    named->setFLAG_WF(u"");
    named->setNAME(std::u16string(u"Taberna Los Arcos"));
    named->setFRENTE_COD(std::u16string(u"FA"));
    changedFront(*named);
    auto unnamed = ZYR_KOLVAPDV_HEAD::getInstance();
    unnamed->setPDV_KEY(u"0000100004");
    unnamed->setFLAG_WF(u"");
    changedFront(*unnamed);
    auto ext = ZYR_KOLVAPDV_HEAD_EXT::getInstance();
    ext->setPDV_KEY(u"0000100005");
    ext->setNAME(std::u16string(u"Pub La Luna"));
    changedFront(*ext);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& row : {std::static_pointer_cast<platform::Object>(named),
                            std::static_pointer_cast<platform::Object>(unnamed),
                            std::static_pointer_cast<platform::Object>(ext)})
        handler_.onReplayFailure(row);
    EXPECT_EQ(delivered(),
              (std::vector<std::string>{
                  "PDVCHangeFrenteFailure No se ha podido completar la operación de cambio de frente para Taberna Los "
                  "Arcos.",
                  "PDVCHangeFrenteFailure No se ha podido completar la operación de cambio de frente para N/A.",
                  "PDVCHangeFrenteFailure No se ha podido completar la operación de cambio de frente para Pub La Luna."}));
    // The device falls back to the server's data: the refused changes are gone, the rows stay as they were.
    const auto head = ZYR_KOLVAPDV_HEAD::findByPrimaryKey(u"0000100003");
    ASSERT_TRUE(head);
    EXPECT_FALSE(head->isPending());
    EXPECT_EQ(head->FRENTE_COD(), std::optional<std::u16string>(u"FA"));
    const auto exts = ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(u"0000100005");
    ASSERT_EQ(exts->size(), 1);
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYR_KOLVAPDV_HEAD_EXT>(exts->objectAtIndex(0))->isPending());
    EXPECT_TRUE(alerts_.shown().empty()) << "a refused change of a row the back end has is no new row's";
}

TEST_F(CallBackHandlerTest, AFailedReplayOfAnotherEntityOnlyCancelsItsChange) {
    // An activity the back end has, whose close it refused: the device falls back to the back end's activity.
    auto activity = ZYR_KOLVAACTVT_ACTIVE::getInstance();
    activity->setACTVT_ID(u"A-CLOSE");
    activity->setSTATUS(std::u16string(u"E0002"));
    activity->createPending(false);
    activity->CLOSE_ACTVT();
    ASSERT_TRUE(activity->isPending());
    app::XoActivityControl::insertarPendienteCierre(u"A-CLOSE");
    app::XoActivityControl::insertarPendienteCierre(u"OTHER");
    handler_.onReplayFailure(activity);
    EXPECT_TRUE(delivered().empty());
    EXPECT_EQ(app::XoActivityControl::obtenerListaActividadesPendientesCierre(),
              (std::vector<std::u16string>{u"OTHER"}));
    const auto stored = ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(u"A-CLOSE");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isPending());
    EXPECT_EQ(stored->STATUS(), std::optional<std::u16string>(u"E0002"));
    EXPECT_TRUE(alerts_.shown().empty());
}

// A change of a row the back end has, answered with what the back end kept for another device's change under this
// change's replay (a home copied whole from this one numbers its requests and replay ids alike): the change never
// reached the back end. It stays on the device to be sent again, not cancelled in favour of the back end's data,
// and the rep is told. Through the package's own completion of the replay row.
TEST_F(CallBackHandlerTest, AChangeAnsweredWithAnotherDevicesStaysOnTheDeviceAndTheRepIsTold) {
    const auto handler = std::make_shared<app::CallBackHandler>(&delegate_);
    db_->registerCallbackHandler(handler);
    auto activity = ZYR_KOLVAACTVT_ACTIVE::getInstance();
    activity->setACTVT_ID(u"A-COPY");
    activity->setACTVT_DESC(std::u16string(u"Visita"));
    activity->createPending(false);
    activity->setACTVT_DESC(std::u16string(u"Visita de este dispositivo"));
    activity->update();
    activity->submitPending();
    ASSERT_TRUE(activity->isUpdated());
    // The replay row as the back end completes it, with the other device's change in its record.
    const auto sent = column(u"select \"b\" from kolva_1_0_operationreplay");
    ASSERT_EQ(sent.size(), 1u);
    objectlayer::ZYRReplayRow row;
    row.id = std::stoll(platform::u8(sent.front()));
    row.component = column(u"select \"c\" from kolva_1_0_operationreplay").front();
    std::u16string parameters = column(u"select \"g\" from kolva_1_0_operationreplay").front();
    const std::u16string mine = u"Visita de este dispositivo";
    const auto at = parameters.find(mine);
    ASSERT_NE(at, std::u16string::npos) << platform::u8(parameters);
    parameters.replace(at, mine.size(), u"Visita del otro dispositivo");
    row.parameters = parameters;
    exec(u"update kolva_1_0_operationreplay set \"j\" = 1");
    {
        const auto connection = db_->getConnectionWrapper();
        std::dynamic_pointer_cast<objectlayer::ZYRReplayFinisher>(db_->delegate()->getDelegate(u"ACTVT_ACTIVE"))
            ->finishRbsReplayInternal(*connection, row);
        connection->releaseToPool();
    }
    platform::MainQueue::runUntilIdle();

    const auto stays = ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(u"A-COPY");
    ASSERT_TRUE(stays);
    EXPECT_TRUE(stays->isUpdated()) << "the change stays pending";
    EXPECT_EQ(stays->ACTVT_DESC(), std::optional<std::u16string>(mine));
    EXPECT_NE(stays->replayCounter(), stays->replayPending()) << "to be submitted again";
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, app::CallBackHandler::kChangeNotReceived);
}

// A change of a point of sale that the back end refused because a de-duplication merged it into another (its log
// record's code says so): the back end keeps no row of it to fall back to, so the change stays on the device and
// the rep is told why. Through the package's own completion of the replay row.
TEST_F(CallBackHandlerTest, AChangeOfAMergedPointOfSaleStaysOnTheDeviceAndTheRepIsToldWhy) {
    const auto handler = std::make_shared<app::CallBackHandler>(&delegate_);
    db_->registerCallbackHandler(handler);
    auto pdv = ZYR_KOLVAPDV::getInstance();
    pdv->setPDV_KEY(u"0000100003");
    pdv->createPending(false);  // a row the device had from the back end
    pdv->UPDATE_PDV_GEN_DATA();
    pdv->submitPending();
    const auto sent = column(u"select \"b\" from kolva_1_0_operationreplay");
    ASSERT_EQ(sent.size(), 1u);
    objectlayer::ZYRReplayRow row;
    row.id = std::stoll(platform::u8(sent.front()));
    row.component = column(u"select \"c\" from kolva_1_0_operationreplay").front();
    row.parameters = column(u"select \"g\" from kolva_1_0_operationreplay").front();
    const std::u16string reason =
        u"el punto de venta 0000100003 se ha fusionado con el punto de venta 0000100001 y el servidor ya no lo tiene";
    row.exception = reason;
    exec(
        u"insert into kolva_1_0_logrecordimpl (\"d\", \"e\", \"f\", \"h\", \"i\", \"j\", \"m\", \"pending\") "
        u"values (9100, 5, 410, '" +
        reason + u"', 'PDV', '" + column(u"select \"d\" from kolva_1_0_operationreplay").front() + u"', '" +
        sent.front() + u"', 0)");
    exec(u"update kolva_1_0_operationreplay set \"j\" = 1");
    {
        const auto connection = db_->getConnectionWrapper();
        std::dynamic_pointer_cast<objectlayer::ZYRReplayFinisher>(db_->delegate()->getDelegate(u"PDV"))
            ->finishRbsReplayInternal(*connection, row);
        connection->releaseToPool();
    }
    platform::MainQueue::runUntilIdle();

    const auto stays = ZYR_KOLVAPDV::findByPrimaryKey(u"0000100003");
    ASSERT_TRUE(stays);
    EXPECT_TRUE(stays->isPending()) << "the change stays on the device";
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, platform::format(app::CallBackHandler::kChangeRefusedFor, reason));
}

// A new row that the back end refused is what the rep entered and exists nowhere else: it stays on the device,
// pending, and the rep is told in one sentence what went wrong and that nothing was deleted. A refusal because its
// key was another row's (the back end's log record says so) gives it a key of its own and sends it again; any
// other keeps it pending with its failure marked. Through the package's own completion of the replay row.
TEST_F(CallBackHandlerTest, ARefusedNewContactStaysOnTheDeviceAndTheRepIsTold) {
    struct Case {
        const char* name;
        bool activity;  // a new activity (the refused row is the replayed one), else a new contact of a point of sale
        bool keyTaken;
        const char16_t* says;  // what the sentence says is wrong
    };
    const Case cases[] = {
        {"a contact whose key was another row's", false, true, u"su clave ya era de otro registro"},
        {"a contact refused for another reason", false, false, u"El servidor no ha aceptado el registro nuevo"},
        {"an activity whose key was another row's", true, true, u"su clave ya era de otro registro"},
    };
    const auto handler = std::make_shared<app::CallBackHandler>(&delegate_);
    db_->registerCallbackHandler(handler);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        const std::u16string id = u"000010010" + platform::u16(std::to_string(++n));
        // The new row, created offline, and the change submitted.
        std::function<std::shared_ptr<objectlayer::ZYRAbstractEntityRBS>()> kept;
        int64_t key = 0;
        if (c.activity) {
            auto activity = ZYR_KOLVAACTVT_ACTIVE::getInstance();
            activity->setACTVT_ID(id);
            activity->setSTATUS(std::u16string(u"E0002"));
            activity->CREATE_ACTVT();
            activity->submitPending();
            key = activity->surrogateKey();
            kept = [id] { return ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id); };
        } else {
            auto pdv = ZYR_KOLVAPDV::getInstance();
            pdv->setPDV_KEY(id);
            pdv->createPending(false);
            auto person = ZYR_KOLVAPDV_CONTACT_PERSON::getInstance();
            person->setCP_NUMBER(u"K1");
            person->setNAME_FIRST(std::u16string(u"Ana"));
            person->setBP_NUMBER(id);
            person->setPDV1(ZYR_KOLVAPDV::findByPrimaryKey(id));
            person->CREATE_PDV_CONTACT_PERSON();
            key = person->surrogateKey();
            ZYR_KOLVAPDV::findByPrimaryKey(id)->submitPending();
            kept = [id] { return ZYR_KOLVAPDV_CONTACT_PERSON::findByPrimaryKey(u"K1", id); };
        }
        // The replay row as the back end completes it.
        const auto sent = column(u"select \"b\" from kolva_1_0_operationreplay");
        ASSERT_EQ(sent.size(), 1u);
        objectlayer::ZYRReplayRow row;
        row.id = std::stoll(platform::u8(sent.front()));
        row.component = column(u"select \"c\" from kolva_1_0_operationreplay").front();
        row.parameters = column(u"select \"g\" from kolva_1_0_operationreplay").front();
        row.exception = u"the back end could not apply the operation: the key " +
                        platform::u16(std::to_string(key)) + u" is another row's already";
        const std::u16string entity = c.activity ? u"ACTVT_ACTIVE" : u"PDV";
        if (c.keyTaken)
            exec(u"insert into kolva_1_0_logrecordimpl (\"d\", \"e\", \"f\", \"h\", \"i\", \"j\", \"m\", "
                 u"\"pending\") values (" +
                 platform::u16(std::to_string(9000 + n)) + u", 5, 409, 'taken', '" + entity + u"', '" +
                 column(u"select \"d\" from kolva_1_0_operationreplay").front() + u"', '" + sent.front() + u"', 0)");
        exec(u"update kolva_1_0_operationreplay set \"j\" = 1");
        {
            const auto connection = db_->getConnectionWrapper();
            std::dynamic_pointer_cast<objectlayer::ZYRReplayFinisher>(db_->delegate()->getDelegate(entity))
                ->finishRbsReplayInternal(*connection, row);
            connection->releaseToPool();
        }
        platform::MainQueue::runUntilIdle();

        const auto stays = kept();
        ASSERT_TRUE(stays) << "the refused row stays on the device";
        EXPECT_TRUE(stays->isCreated());
        if (!c.activity) {
            EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_CONTACT_PERSON>(stays)->NAME_FIRST(),
                      std::optional<std::u16string>(u"Ana"));
        }
        if (c.keyTaken) {
            const int64_t now = c.activity
                                    ? std::dynamic_pointer_cast<ZYR_KOLVAACTVT_ACTIVE>(stays)->surrogateKey()
                                    : std::dynamic_pointer_cast<ZYR_KOLVAPDV_CONTACT_PERSON>(stays)->surrogateKey();
            EXPECT_NE(now, key) << "a key of its own";
            EXPECT_EQ(column(u"select count(*) from kolva_1_0_operationreplay"), std::vector<std::u16string>{u"1"})
                << "sent again";
        } else {
            EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_CONTACT_PERSON>(stays)->surrogateKey(), key);
            EXPECT_NE(stays->replayFailure(), 0) << "marked as failed";
            EXPECT_EQ(column(u"select count(*) from kolva_1_0_operationreplay"), std::vector<std::u16string>{u"0"});
        }
        ASSERT_EQ(alerts_.shown().size(), 1u);
        const auto& said = alerts_.shown()[0].spec.message;
        EXPECT_NE(said.find(c.says), std::u16string::npos) << platform::u8(said);
        EXPECT_NE(said.find(u"no se ha borrado nada"), std::u16string::npos) << platform::u8(said);
        exec(u"delete from kolva_1_0_operationreplay");
    }
}

}  // namespace
}  // namespace kolva::testing

namespace kolva::testing {
namespace {

// The reset operations the first start records, through the real package link, on the test's database.
TEST_F(CallBackHandlerTest, ThePointOfSaleResetsCarryTheEmptyNumber) {
    EXPECT_EQ(app::realPackageLinks().kolva->recordResetOperations(u"JGARCIA"),
              (std::vector<std::u16string>{u"PDV_HEAD_LDCTRL_RESET", u"PDV_LDCTRL_RESET"}));
    for (const auto& list : {ZYR_KOLVAPDV_HEAD_LDCTRL::getPendingObjects(), ZYR_KOLVAPDV_LDCTRL::getPendingObjects()}) {
        ASSERT_EQ(list->size(), 1);
        const auto row = std::dynamic_pointer_cast<objectlayer::ZYRGeneratedEntityRBS>(list->objectAtIndex(0));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->getAttributeString(row->info().className == u"ZYR_KOLVAPDV_LDCTRL"
                                              ? ZYR_KOLVAPDV_LDCTRL::kIdUSERID
                                              : ZYR_KOLVAPDV_HEAD_LDCTRL::kIdUSERID),
                  u"JGARCIA");
        EXPECT_EQ(row->getAttributeString(row->info().className == u"ZYR_KOLVAPDV_LDCTRL"
                                              ? ZYR_KOLVAPDV_LDCTRL::kIdPDV_NUMBER
                                              : ZYR_KOLVAPDV_HEAD_LDCTRL::kIdPDV_NUMBER),
                  u"");
        EXPECT_NE(row->replayPending(), 0) << "submitted for the next synchronisation";
    }
}

}  // namespace
}  // namespace kolva::testing
