// The start-up: a table of named steps that run in order on the start-up thread. A step goes on to the next one
// or ends the start (having said why itself); a step may run only when what came before allows it. A step that
// fails with an exception is reported in one place, by what its row says (the log line, the start screen's error,
// the alert and whether its "Aceptar" ends the application), and the start ends there or goes on as the row says.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AppContext.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InitializingView.h"
#include "app/shell/NoRoom.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/PackageLink.h"
#include "app/shell/RegistrationFailure.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoControlCupo.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoSyncParameter.h"
#include "engine/core/CVError.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/FreeSpace.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {
namespace {

namespace c = constants;

// What keeps a stored package database from opening, by the engine's code. Only damage leads to the offer to
// restore it from the server (which deletes what was not sent); a full disk, a file held by another program,
// refused permissions and any other failure leave the file as it is.
enum class OpenProblem { damaged, inUse, noSpace, noAccess, other };

OpenProblem openProblemOf(const KeptFailure& failure) {
    switch (failure.engineCode) {
        case kCVErrFileLocked:
            return OpenProblem::inUse;
        case kCVErrDatabaseFull:
            return OpenProblem::noSpace;
        case kCVErrAccessRefused:
            return OpenProblem::noAccess;
        case kCVErrStorage:
        case kCVErrNotDatabaseFile:
        case kCVErrFormatVersion:
        case kCVErrHeaderDamaged:
        case kCVErrDecryptFailed:
        case kCVErrInflate:
        case kCVErrMirrorMismatch:
        case kCVErrCheckTable:
        case kCVErrCheckIndex:
            return OpenProblem::damaged;
        default:
            return OpenProblem::other;
    }
}

}  // namespace

// One run of the start's steps over the delegate, with what the steps tell the later ones.
class StartupRun {
  public:
    // What a step tells the start: go on with the next step, or end here.
    enum class Next { step, end };

    // A step's failure (an exception) as the start reports it: logged with the failure's text at `logLevel` by
    // `logFormat`, the start screen's error shown (`screenError`), the alert "Error" with `alert` (none when
    // null), its "Aceptar" ending the application (`endsApplication`); then the start ends, or goes on
    // (`goesOn`: the failure is recorded and the first start sees it at its end).
    struct Failure {
        int logLevel;
        const char16_t* logFormat;
        bool screenError;
        const char16_t* alert;
        bool endsApplication;
        bool goesOn;
    };

    struct Step {
        const char* name;
        bool (StartupRun::*when)() const;  // null: always
        Next (StartupRun::*run)();
        std::optional<Failure> failure;  // none: the exception goes on as it came
    };

    explicit StartupRun(BALMORID_NONAMEAppDelegate& delegate) : d_(delegate) {}

    void run();

  private:
    using D = BALMORID_NONAMEAppDelegate;

    void report(const Step& step, const std::exception& e);

    // The steps, in the order of the table below.
    Next newController();
    Next storedFiles();
    Next userChange();
    Next settingsFilled();
    Next messagingVault();
    Next gatewayAndDownloads();
    Next applicationIdentifier();
    Next callbacks();
    Next storedDatabases();
    Next newDatabases();
    Next configureDatabases();
    Next readableDatabases();
    Next login();
    Next syncProfiles();
    Next connection();
    Next network();
    Next subscription();
    Next customizing();
    Next syncParameters();
    Next initialSync();
    Next changeControl();
    Next resetOperations();
    Next firstStartEnd();
    Next completed();
    Next frontPage();

    // When the steps run.
    bool databasesToCreate() const { return !databaseStored_; }
    bool databasesStored() const { return !firstStartRun_; }
    bool loginAccepted() const { return loginAccepted_; }
    bool loginAcceptedAndNoError() const { return loginAccepted_ && !d_.errorSincronizacion_.load(); }
    bool firstStartSubscribed() const { return subscribed_ && firstStartRun_; }
    bool subscribedAndNoError() const { return subscribed_ && !d_.errorSincronizacion_.load(); }
    bool noError() const { return !d_.errorSincronizacion_.load(); }

    // A stop (the window's close) ends a synchronisation early without an error: what it downloaded is partial,
    // so the round is not recorded, and the next start runs the first start again.
    Next unlessCutShort();

    static const Step kSteps[];

    D& d_;
    std::shared_ptr<XoSyncController> synStatus_;
    D::UserChange userChange_ = D::UserChange::goOn;
    bool databaseStored_ = false;
    bool firstStartRun_ = false;
    bool loginAccepted_ = false;
    bool subscribed_ = false;
};

const StartupRun::Step StartupRun::kSteps[] = {
    {"new sync controller", nullptr, &StartupRun::newController, std::nullopt},
    {"stored files readable", nullptr, &StartupRun::storedFiles, std::nullopt},
    {"change of user", nullptr, &StartupRun::userChange, std::nullopt},
    {"connection settings filled", nullptr, &StartupRun::settingsFilled, std::nullopt},
    {"messaging vault", nullptr, &StartupRun::messagingVault,
     Failure{2, u"%@", true, BALMORID_NONAMEAppDelegate::kVaultError, false, false}},
    {"gateway flag and downloads", nullptr, &StartupRun::gatewayAndDownloads, std::nullopt},
    {"application identifier", nullptr, &StartupRun::applicationIdentifier, std::nullopt},
    {"callback handler", nullptr, &StartupRun::callbacks, std::nullopt},
    {"stored package databases", nullptr, &StartupRun::storedDatabases, std::nullopt},
    {"new package databases", &StartupRun::databasesToCreate, &StartupRun::newDatabases,
     Failure{2, u"No se ha podido crear la base de datos: %@", true, BALMORID_NONAMEAppDelegate::kDatabaseError, false,
             false}},
    {"databases with the application", nullptr, &StartupRun::configureDatabases, std::nullopt},
    {"stored databases readable", &StartupRun::databasesStored, &StartupRun::readableDatabases, std::nullopt},
    {"login", nullptr, &StartupRun::login, std::nullopt},
    {"synchronisation profiles", &StartupRun::loginAccepted, &StartupRun::syncProfiles,
     Failure{4, u"%@", false, BALMORID_NONAMEAppDelegate::kProfileError, false, false}},
    {"registration or connection", &StartupRun::loginAccepted, &StartupRun::connection,
     Failure{2, u"%@", false, BALMORID_NONAMEAppDelegate::kTimeoutError, true, false}},
    {"network", &StartupRun::loginAccepted, &StartupRun::network, std::nullopt},
    {"subscription", &StartupRun::loginAcceptedAndNoError, &StartupRun::subscription, std::nullopt},
    {"customizing parameters", &StartupRun::firstStartSubscribed, &StartupRun::customizing, std::nullopt},
    {"synchronisation parameters", &StartupRun::firstStartSubscribed, &StartupRun::syncParameters,
     Failure{4, u"%@", false, nullptr, false, true}},
    {"initial synchronisation", &StartupRun::firstStartSubscribed, &StartupRun::initialSync,
     Failure{4, u"No se ha podido realizar la sincronización para informar los parámetros de sincronización %@", false,
             nullptr, false, true}},
    {"change control", &StartupRun::firstStartSubscribed, &StartupRun::changeControl, std::nullopt},
    {"reset operations", &StartupRun::firstStartSubscribed, &StartupRun::resetOperations, std::nullopt},
    {"first start's end", &StartupRun::firstStartSubscribed, &StartupRun::firstStartEnd, std::nullopt},
    {"subscribed and synchronised", &StartupRun::subscribedAndNoError, &StartupRun::completed, std::nullopt},
    {"front page", &StartupRun::noError, &StartupRun::frontPage, std::nullopt},
};

void StartupRun::run() {
    for (const Step& step : kSteps) {
        if (step.when && !(this->*step.when)())
            continue;
        try {
            if ((this->*step.run)() == Next::end)
                return;
        } catch (const std::exception& e) {
            if (!step.failure) {
                MBO_LOG(2, u"El paso del inicio \"%@\" ha fallado: %@", platform::u16(step.name), platform::u16(e.what()));
                throw;
            }
            report(step, e);
            if (!step.failure->goesOn)
                return;
        }
    }
}

void StartupRun::report(const Step& step, const std::exception& e) {
    const Failure& failure = *step.failure;
    MBO_LOG(failure.logLevel, failure.logFormat, platform::u16(e.what()));
    if (failure.screenError)
        d_.screen([](InitializingView& v) { v.setSyncError(); }, false);
    if (failure.alert)
        d_.showAlert(u"Error", failure.alert, failure.endsApplication);
    d_.errorSincronizacion_ = true;
}

StartupRun::Next StartupRun::newController() {
    ++d_.runs_;
    d_.isOnSync_ = false;
    d_.screen([](InitializingView& v) { v.resetProgressBar(); }, true);
    d_.errorSincronizacion_ = false;
    {
        auto created = std::make_shared<XoSyncController>();
        std::lock_guard<std::mutex> lock(d_.mutex_);
        d_.synStatus_ = created;
    }
    synStatus_ = d_.controller();
    synStatus_->estadoSincronizacion(false);
    return Next::step;
}

StartupRun::Next StartupRun::storedFiles() {
    // A settings or defaults file that cannot be read would look like a new user (or a device that never
    // synchronised) to the check below, which deletes every stored row: the start stops here instead, says which
    // file it is and offers the settings sheet. A damaged defaults file has been moved aside: its values are
    // restored, and the start goes on.
    const auto unreadable = d_.unreadableStoredFile();
    if (unreadable.empty()) {
        if (d_.restoreDamagedDefaults())
            d_.showAlert(u"Mensaje", D::kPreferencesRestored, false);
        return Next::step;
    }
    MBO_LOG(2, u"No se puede leer %@: no se borra nada", platform::u16(unreadable.string()));
    d_.screen([](InitializingView& v) { v.setSyncError(); }, false);
    const std::u16string message = platform::format(D::kStoredFileUnreadable, platform::u16(unreadable.string()));
    auto view = d_.startScreen_;
    d_.onMain(
        [message, view] {
            if (auto* alerts = AppContext::current().alerts)
                alerts->show(ui::AlertSpec{u"Error", message, {D::kOpenSettings}, 0}, [view](int) {
                    if (view)
                        view->openSettings();
                });
        },
        true);
    d_.errorSincronizacion_ = true;
    return Next::end;
}

StartupRun::Next StartupRun::userChange() {
    userChange_ = d_.settlePreviousUsersWork();
    if (userChange_ == D::UserChange::cancelled)
        return Next::end;
    const std::u16string newUser = XoSettingController::upperCaseSyncUser();
    // After a change of user the previous user's changes were sent or given up; any other start over keeps
    // changes not yet sent.
    switch (synStatus_->controlSincronizacion(userChange_ == D::UserChange::deleteAndRestart)) {
        case XoSyncController::StartOver::putOff:
            d_.showAlert(u"Mensaje", D::kStartOverWaitsForPending, false);
            break;
        case XoSyncController::StartOver::notCounted:
            d_.showAlert(u"Mensaje", D::kStartOverNotCounted, false);
            break;
        case XoSyncController::StartOver::none:
        case XoSyncController::StartOver::done:
            break;
    }
    if (userChange_ == D::UserChange::deleteAndRestart) {
        d_.endAfterUserChange(newUser);
        return Next::end;
    }
    return Next::step;
}

StartupRun::Next StartupRun::settingsFilled() {
    if (XoSettingController::isProvisioning())
        return Next::step;
    d_.onMain(
        [] {
            if (auto* alerts = AppContext::current().alerts)
                alerts->show(ui::AlertSpec{u"Mensaje", D::kSettingsMissing, {u"Aceptar"}, 0},
                             [](int) { ui::AppLifecycle::terminate(0); });
        },
        true);
    return Next::end;
}

StartupRun::Next StartupRun::messagingVault() {
    d_.abrirClienteMensajeria();
    return Next::step;
}

StartupRun::Next StartupRun::gatewayAndDownloads() {
    d_.screen([](InitializingView& v) { v.setCreatingDataBase(); }, false);
    if (Utils::checkIfGatewayCredentialsChanged()) {
        MBO_LOG(4, u"Se restablece el flag de credenciales de gateway incorectos");
        AppContext::current().userDefaults().removeObjectForKey(u"userprefskeygatewayuserincorrecto");
        (void)AppContext::current().userDefaults().synchronize();
    }
    if (d_.hooks_.startDownloads)
        d_.hooks_.startDownloads();
    return Next::step;
}

StartupRun::Next StartupRun::applicationIdentifier() {
    if (d_.middleware_.hasApplicationIdentifier())
        return Next::step;
    objectlayer::MBOLogger::setLogLevel(4);
    try {
        d_.middleware_.setApplicationIdentifier(AppContext::current().variant.applicationId);
    } catch (const std::exception&) {
        MBO_LOG(4, u"No se ha modificado el identificador de la aplicación");
    }
    d_.registroManual();
    return Next::step;
}

StartupRun::Next StartupRun::callbacks() {
    const auto links = packageLinks();
    d_.middleware_.installCallback(d_.cBack_);
    links.cmkt->registerCallbackHandler(d_.cBack_);
    links.kolva->registerCallbackHandler(d_.cBack_);
    (void)AppContext::current().userDefaults().synchronize();
    d_.initEnabled_ = true;
    return Next::step;
}

StartupRun::Next StartupRun::storedDatabases() {
    if (!packageLinks().kolva->databaseExists()) {
        firstStartRun_ = true;
        return Next::step;
    }
    databaseStored_ = true;
    d_.existDB_ = true;
    if (synStatus_->ultimaSincronizacionCompleta() != 0) {
        d_.onMain([this] { d_.dismissInitViewController(); }, true);
    } else {
        // A first start that never completed its full synchronisation starts over: new databases, then the
        // first start's subscription, reset operations and synchronisation. No screen opens before that
        // synchronisation completes: what is pending in these databases is the cut first start's own.
        synStatus_->reinicioDB();
        firstStartRun_ = true;
    }
    return Next::step;
}

StartupRun::Next StartupRun::newDatabases() {
    d_.screen([](InitializingView& v) { v.setCreatingDataBase(); }, false);
    XoSettingController::eliminarZYRVERSION();
    d_.createDatabases();
    return Next::step;
}

StartupRun::Next StartupRun::configureDatabases() {
    d_.progress(0.1);
    synStatus_->configurarDBConAplicacion();
    return Next::step;
}

StartupRun::Next StartupRun::readableDatabases() {
    // A stored database that cannot be read (cut short, replaced) would only fail its subscription in the log:
    // the user is told, and offered the support screen's restart, which restores it from the server.
    const auto links = packageLinks();
    for (PackageLink* link : {links.kolva, links.cmkt}) {
        const auto problem = link->readProblem();
        if (!problem)
            continue;
        const std::u16string name = link->id() == PackageId::kolva ? u"KOLVA1_0.cvl" : u"CMKT1_0.cvl";
        MBO_LOG(2, u"No se puede leer la base de datos %@: %@", name, platform::u16(problem->text));
        d_.screen([](InitializingView& v) { v.setSyncError(); }, false);
        d_.errorSincronizacion_ = true;
        switch (openProblemOf(*problem)) {
            case OpenProblem::damaged:
                break;
            // Each of these asks the user to open KolvaEt again: its "Aceptar" ends the application.
            case OpenProblem::inUse:
                d_.showAlert(u"Error", platform::format(D::kPackageDatabaseInUse, name), true);
                return Next::end;
            case OpenProblem::noSpace:
                d_.showAlert(u"Error", platform::format(D::kPackageDatabaseNoSpace, name), true);
                return Next::end;
            case OpenProblem::noAccess:
                d_.showAlert(u"Error", platform::format(D::kPackageDatabaseNoAccess, name), true);
                return Next::end;
            case OpenProblem::other:
                d_.showAlert(u"Error",
                             platform::format(D::kPackageDatabaseNotOpened, name, platform::u16(problem->text)), true);
                return Next::end;
        }
        const std::u16string message = platform::format(D::kPackageDatabaseDamaged, name);
        auto restart = d_.hooks_.restartWithReset ? d_.hooks_.restartWithReset : [] { XoSoporte::reinicioEnFondo(); };
        d_.onMain(
            [message, restart] {
                if (auto* alerts = AppContext::current().alerts)
                    alerts->show(ui::AlertSpec{u"Error", message, {D::kCancel, D::kRestart}, 0},
                                 [restart](int button) {
                                     if (button == 1)
                                         restart();
                                 });
            },
            true);
        return Next::end;
    }
    // A later start showed the front page before the packages were open: its lists were empty until now.
    if (d_.splitInstalled_.load())
        d_.onMain([] { AppContext::current().notificationCenter().post(std::u16string(constants::kStoredPackagesOpen)); },
                  false);
    return Next::step;
}

StartupRun::Next StartupRun::login() {
    // A login refused before this point (its alert ends the application) leaves out the rest of the start.
    loginAccepted_ = !d_.errorLoginActivo_.load();
    return Next::step;
}

StartupRun::Next StartupRun::syncProfiles() {
    synStatus_->configuracionSincronizacion();
    return Next::step;
}

StartupRun::Next StartupRun::connection() {
    d_.inicioZYRApplication();
    return d_.stopping_.load() ? Next::end : Next::step;
}

StartupRun::Next StartupRun::network() {
    if (XoNetworkUtils::checkNetwork())
        return Next::step;
    if (!d_.errorSincronizacion_.load() && d_.errorLoginActivo_.load())
        d_.onMain([this] { d_.dismissInitViewController(); }, true);
    return Next::end;
}

StartupRun::Next StartupRun::subscription() {
    d_.screen([](InitializingView& v) { v.setConnected(); }, true);
    d_.progress(0.2);
    d_.onMain(
        [this] {
            auto& center = AppContext::current().notificationCenter();
            d_.loginFailureObserver_ = platform::ScopedObserver(
                center, center.addObserver(std::u16string(u"ZYRLoginFailure"), nullptr,
                                           [this](const platform::Notification&) { d_.showLoginFailed(); }));
        },
        true);
    const bool failed = synStatus_->suscripcion();
    d_.errorSincronizacion_ = failed;
    if (failed) {
        d_.showAlert(u"Error", D::kSubscriptionError, true);
        try {
            d_.middleware_.stopConnection(120);
        } catch (const std::exception&) {
        }
        d_.errorLoginActivo_ = true;
        d_.errorSincronizacion_ = true;
        return Next::step;
    }
    subscribed_ = true;
    d_.progress(0.1);
    synStatus_->setLoginKZ01(true);
    synStatus_->setSubscribeKZ01(true);
    synStatus_->setLoginCMKT(true);
    synStatus_->setSubscribeCMKT(true);
    return Next::step;
}

StartupRun::Next StartupRun::customizing() {
    d_.screen([](InitializingView& v) { v.setSync(); }, false);
    d_.progress(0.1);
    synStatus_->guardarParametrosPersonalizacion();
    return Next::step;
}

StartupRun::Next StartupRun::syncParameters() {
    for (const auto& waiting : XoSyncParameter::implementSyncParameter())
        MBO_LOG(5, u"Sin parámetros de sincronización en esta versión: %@", waiting);
    return Next::step;
}

StartupRun::Next StartupRun::initialSync() {
    synStatus_->sincronizacionInicial();
    return Next::step;
}

StartupRun::Next StartupRun::unlessCutShort() {
    if (!d_.stopping_.load())
        return Next::step;
    MBO_LOG(4, u"INFO: Primer arranque interrumpido: se completará en el próximo inicio");
    d_.errorSincronizacion_ = true;
    return Next::end;
}

StartupRun::Next StartupRun::changeControl() {
    if (unlessCutShort() == Next::end)
        return Next::end;
    d_.activarControlCambios();
    return Next::step;
}

StartupRun::Next StartupRun::resetOperations() {
    XoSettingController::desactivarAsync();
    d_.operacionesReset(PackageId::cmkt);
    d_.operacionesReset(PackageId::kolva);
    XoSettingController::activarAsync();
    return unlessCutShort();
}

StartupRun::Next StartupRun::firstStartEnd() {
    if (d_.errorSincronizacion_.load()) {
        D::postNotification(u"XoDailySincError");
        return Next::step;
    }
    synStatus_->setResetCMKT(true);
    synStatus_->setResetKZ01(true);
    d_.progress(0.2);
    synStatus_->sincronizacionCompletada();
    XoControlCupo::sincronizacionCMKTTerminada();
    d_.saveDateForActReSync();
    XoSettingController::saveUpperCaseSyncUserFromLdapUser();
    XoSettingController::saveUpperCaseServerName();
    D::postNotification(u"ControllerSync");
    D::postNotification(u"SYNC_KZ01_COMPLETED");
    return Next::step;
}

StartupRun::Next StartupRun::completed() {
    synStatus_->setCompletedCMKT(true);
    synStatus_->setCompletedKZ01(true);
    d_.onMain([this] { d_.dismissInitViewController(); }, true);
    return Next::step;
}

StartupRun::Next StartupRun::frontPage() {
    if (d_.middleware_.connectionStatus() == 103 && d_.hooks_.frontPageSubscribed)
        d_.onMain(d_.hooks_.frontPageSubscribed, false);
    d_.progress(0.2);
    return Next::step;
}

void BALMORID_NONAMEAppDelegate::runStartup() {
    cBack_->holdServerNotices(true);
    {
        const StartupRunning running;
        runStartupSteps();
    }
    cBack_->holdServerNotices(false);
    synchronizeHeldNotices();
}

void BALMORID_NONAMEAppDelegate::runStartupSteps() {
    StartupRun(*this).run();
}

void BALMORID_NONAMEAppDelegate::synchronizeHeldNotices() {
    const auto held = cBack_->takeHeldNotices();
    if (held.empty())
        return;
    if (errorSincronizacion_.load() || stopping_.load()) {
        MBO_LOG(4, u"Avisos del servidor sin sincronizar: el inicio no ha terminado bien");
        return;
    }
    const auto links = packageLinks();
    for (PackageLink* link : {links.kolva, links.cmkt}) {
        const std::u16string key =
            link->id() == PackageId::kolva ? XoSyncController::kKolvaDbKey : XoSyncController::kCmktDbKey;
        std::u16string groups;
        for (const auto& [group, package] : held) {
            if (package == key)
                groups += (groups.empty() ? u"" : u",") + group;
        }
        if (groups.empty())
            continue;
        try {
            link->synchronize(groups);
        } catch (const std::exception& e) {
            MBO_LOG(4, u"Error en la sincronización");
            MBO_LOG(4, u"Descripción %@", platform::u16(e.what()));
        }
    }
}

void BALMORID_NONAMEAppDelegate::abrirClienteMensajeria() {
    if (middleware_.messagingDatabaseExists()) {
        middleware_.openMessagingVault(false);
    } else {
        middleware_.openMessagingVault(true);
        AppContext::current().userDefaults().setDouble(
            AppContext::current().clockOrSystem().now().timeIntervalSince1970(), c::kLastActSync);
    }
}

bool BALMORID_NONAMEAppDelegate::configurarClienteMensajeria() {
    try {
        abrirClienteMensajeria();
        return true;
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", platform::u16(e.what()));
        return false;
    }
}

void BALMORID_NONAMEAppDelegate::registroManual() {
    try {
        int port = 0;
        if (const auto p = XoSettingController::portNumber()) {
            try {
                port = std::stoi(platform::u8(*p));
            } catch (const std::exception&) {
                port = 0;
            }
        }
        middleware_.setConnectionProperties(XoSettingController::upperCaseServerName(), port,
                                            XoSettingController::farmId(), XoSettingController::activationUser(),
                                            XoSettingController::activationCode());
    } catch (const std::exception& e) {
        MBO_LOG(4, u"%@: %@", u"Exception", platform::u16(e.what()));
    }
}

void BALMORID_NONAMEAppDelegate::createDatabases() {
    const auto links = packageLinks();
    const auto createBoth = [&] {
        links.kolva->createDatabase();
        links.cmkt->createDatabase();
    };
    // A failed creation removes only what it made itself: a database file that was there before it (the other
    // package's, with its rows) stays.
    namespace fs = std::filesystem;
    const fs::path docs = platform::ApplicationHome::documents();
    std::vector<fs::path> absentBefore;
    for (const char* name : XoSyncController::kDatabaseFiles) {
        std::error_code ec;
        if (!fs::exists(docs / name, ec) && !ec)
            absentBefore.push_back(docs / name);
    }
    try {
        createBoth();
        return;
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se ha podido crear la base de datos: %@", platform::u16(e.what()));
    }
    for (const auto& made : absentBefore) {
        std::error_code ec;
        if (fs::remove(made, ec))
            MBO_LOG(4, u"Se elimina %@, creado por el intento fallido", platform::u16(made.filename().string()));
    }
    createBoth();  // a second failure is the step's
}

void BALMORID_NONAMEAppDelegate::dismissInitViewController() {
    if (splitInstalled_.exchange(true))
        return;  // once per run of the application
    // The customizing caches (Horeca channels, sales fronts, activity types) are read here once their families
    // are generated.
    XoSettingController::addController(BreadEntry{screen_classes::kNavigationController, u""});
    if (hooks_.installSplitView)
        hooks_.installSplitView();
    initEnabled_ = false;
}

void BALMORID_NONAMEAppDelegate::inicioZYRApplication() {
    const auto links = packageLinks();
    if (middleware_.isRegistered()) {
        // Read before the connection starts, so that files pushed with its settings are newer.
        const auto filesBefore = XoSyncController::registrationFilesWritten();
        try {
            links.kolva->synchronize(std::u16string(u"test"));
            links.cmkt->synchronize(std::u16string(u"test"));
            middleware_.startConnection(0);
        } catch (const std::exception&) {
            MBO_LOG(4, u"No se puede arrancar la app");
            middleware_.startConnection(0);
        }
        // The line comes every 10 seconds while the connection is down. Once it is up, the start goes on
        // before the end of a sleep when the server's settings exchange had its time: the security files
        // pushed again (a synchronisation with the former key fails when the server's keys changed), or
        // kSettingsExchangeSeconds of connection without them.
        std::optional<std::chrono::steady_clock::time_point> upSince;
        const auto exchanged = [&] {
            if (middleware_.connectionStatus() != 103) {
                upSince.reset();
                return false;
            }
            const auto now = std::chrono::steady_clock::now();
            if (!upSince)
                upSince = now;
            return XoSyncController::registrationFilesWritten() > filesBefore ||
                   now - *upSince >= std::chrono::duration<double>(kSettingsExchangeSeconds);
        };
        while (middleware_.connectionStatus() != 103) {
            if (stopping_.load())
                return;
            MBO_LOG(4, u"INFO: Esperando conexión ... ");
            sleepFor(10, exchanged);
        }
        const auto required = middleware_.custom3();
        if (installedVersionIsLower(XoSettingController::obtenerZYRVersion(), required)) {
            onMain([] { AppContext::current().notificationCenter().post(std::u16string(u"ZYRMODELERRORVERSION")); },
                   true);
            onMain([this, required] { mostrarVersionIncompatible(required); }, true);
            errorSincronizacion_ = true;
        }
        return;
    }
    screen([](InitializingView& v) { v.setRegistering(); }, false);
    progress(0.2);
    if (stopping_.load())
        return;
    // The registration needs the room the messaging client asks for: without it the registration's wait below would
    // never end, unsaid. Only that room is asked for here, not a guess of the download's size.
    bool roomSaid = false;
    const auto sayIfNoRoom = [this, &roomSaid] {
        if (roomSaid)
            return;
        uint64_t free = 0;
        std::error_code ec;
        if (hooks_.freeRoom)
            free = hooks_.freeRoom();
        else
            ec = platform::FreeSpaceSource::current().freeBytes(platform::ApplicationHome::documents(), free);
        if (ec || free >= kRegistrationRoom)
            return;
        roomSaid = true;
        MBO_LOG(2, u"No queda espacio para la descarga: %@ bytes libres", platform::u16(std::to_string(free)));
        showAlert(u"Error", kNoRoomForDownload, false);
    };
    sayIfNoRoom();
    registering_ = true;
    try {
        middleware_.registerApplication(240);
        registering_ = false;
    } catch (const std::exception& e) {
        registering_ = false;
        ++registrationFailures_;
        MBO_LOG(2, u"%@", platform::u16(e.what()));
        if (stopping_.load())
            return;  // the application ended the registration's wait: no alert
        showAlert(u"Error", registrationAlertText(registrationFailureCode(e), XoNetworkUtils::checkNetwork()), true,
                  true);
    }
    while (!middleware_.isRegistered()) {
        if (stopping_.load())
            return;
        sayIfNoRoom();
        MBO_LOG(4, u"Esperando registro ...");
        sleepFor(5);
    }
    if (const auto v = middleware_.custom3())
        XoSettingController::grabarZYRVersion(v);
}

void BALMORID_NONAMEAppDelegate::sleepFor(double seconds, const std::function<bool()>& woken) {
    if (hooks_.sleep) {
        hooks_.sleep(seconds);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stopping_.load() && std::chrono::steady_clock::now() < end && !(woken && woken()))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::filesystem::path BALMORID_NONAMEAppDelegate::unreadableStoredFile() const {
    namespace fs = std::filesystem;
    const SettingsStore store;
    if (!store.load().error.empty())
        return store.settingsFile();
    const auto links = packageLinks();
    const bool stored = links.kolva->databaseExists() || links.cmkt->databaseExists();
    std::error_code ec;
    if (stored && !fs::exists(store.settingsFile(), ec))
        return store.settingsFile();
    // A defaults file that could not be read may be intact: nothing is written over it.
    const auto& defaults = AppContext::current().userDefaults();
    if (defaults.fileProblem() == platform::UserDefaults::FileProblem::unreadable)
        return defaults.file();
    return {};
}

bool BALMORID_NONAMEAppDelegate::restoreDamagedDefaults() {
    namespace fs = std::filesystem;
    // A completed synchronisation of unknown day, older than any: the day's synchronisation is due.
    constexpr double kUnknownLastSync = 1;
    auto& defaults = AppContext::current().userDefaults();
    const auto links = packageLinks();
    if (!links.kolva->databaseExists() && !links.cmkt->databaseExists())
        return false;  // nothing stored to keep: a first start
    // The damaged file is moved aside at its reading; a start that ended before it restored the values finds
    // only the copy kept beside it, and nothing that records a completed synchronisation.
    fs::path aside = defaults.file();
    aside += ".corrupt";
    std::error_code ec;
    const bool damaged = defaults.fileProblem() == platform::UserDefaults::FileProblem::damaged ||
                         (fs::exists(aside, ec) && defaults.doubleForKey(c::kLastAllSync) == 0 &&
                          XoSettingController::upperCaseOldSyncUser().empty());
    if (!damaged)
        return false;
    MBO_LOG(2, u"El fichero %@ estaba dañado: se restablecen sus valores y se conservan las bases de datos",
            platform::u16(defaults.file().string()));
    XoSettingController::saveUpperCaseSyncUserFromLdapUser();
    XoSettingController::saveUpperCaseServerName();
    if (defaults.doubleForKey(c::kLastAllSync) == 0)
        defaults.setDouble(kUnknownLastSync, c::kLastAllSync);
    (void)defaults.synchronize();
    return true;
}

void BALMORID_NONAMEAppDelegate::activarControlCambios() {
    MBO_LOG(4, u"INFO: Inicio control de cambios");
    const auto links = packageLinks();
    for (const char16_t* g : {c::kSyncGrpActiveActvtLoadCtrl, c::kSyncGrpActvtActive, c::kSyncGrpClosedActvtLoadCtrl,
                              c::kSyncGrpPdvData, c::kSyncGrpPdvLoadCtrl, c::kSyncGrpResellerData, c::kSyncGrpTaskData,
                              c::kSyncGrpTaskLoadCtrl, c::kSyncGrpNotifData, c::kSyncGrpNotifLoadCtrl}) {
        try {
            links.kolva->enableServerSync(g, 5);
        } catch (const std::exception& e) {
            MBO_LOG(4, u"%@", platform::u16(e.what()));
        }
    }
    for (const char16_t* g : {c::kSyncGrpLead, c::kSyncGrpLeadLoadCtrl, c::kSyncEvalData}) {
        try {
            links.cmkt->enableServerSync(g, 5);
        } catch (const std::exception& e) {
            MBO_LOG(4, u"%@", platform::u16(e.what()));
        }
    }
}

void BALMORID_NONAMEAppDelegate::operacionesReset(PackageId package) {
    PackageLink& link = packageLinks().of(package);
    if (package == PackageId::cmkt) {
        MBO_LOG(4, u"INFO: Inicio operaciones de reset");
        postNotification(u"initChargeInit");
    }
    try {
        // A first start killed after recording them must not send them twice.
        (void)link.recordResetOperations(XoSettingController::upperCaseSyncUser(),
                                         PackageLink::ResetRecording::unlessRecorded);
    } catch (const std::exception& e) {
        // The reset request could not be recorded: the first start cannot be completed.
        MBO_LOG(2, u"Error en las operaciones de reset: %@", platform::u16(e.what()));
        screen([](InitializingView& v) { v.setSyncError(); }, true);
        errorSincronizacion_ = true;
        return;
    }
    MBO_LOG(4, package == PackageId::cmkt ? u"INFO: Sincronización Operaciones Reset CMKT"
                                          : u"INFO: Sincronización Operaciones Reset KOLVA");
    try {
        link.synchronize(std::nullopt);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Error en la sincronización");
        MBO_LOG(4, u"Descripción %@", platform::u16(e.what()));
        screen([](InitializingView& v) { v.setSyncError(); }, true);
        errorSincronizacion_ = true;
    }
}

void BALMORID_NONAMEAppDelegate::saveDateForActReSync() {
    const auto now = AppContext::current().clockOrSystem().now();
    MBO_LOG(4, u"-----------------------------------------------------------");
    AppContext::current().userDefaults().setDouble(now.timeIntervalSince1970(), c::kLastActSync);
}

}  // namespace app
