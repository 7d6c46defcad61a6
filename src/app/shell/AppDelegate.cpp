#include "app/shell/AppDelegate.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AppContext.h"
#include "app/shell/InitializingView.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/PackageLink.h"
#include "app/shell/RegistrationFailure.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoControlCupo.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoOperaciones.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoSyncParameter.h"
#include "engine/core/CVError.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/PdvHead.h"
#include "platform/core/Format.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {
namespace {

namespace c = constants;

// Whether the delegate still lives, for the lifecycle hooks (which outlive it).
std::shared_ptr<std::atomic<BALMORID_NONAMEAppDelegate*>>& liveDelegate() {
    static auto alive = std::make_shared<std::atomic<BALMORID_NONAMEAppDelegate*>>(nullptr);
    return alive;
}

std::atomic<bool>& activitiesFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::u16string textOf(const std::exception& e) { return platform::u16(e.what()); }

// What keeps a stored package database from opening, by the engine's code (the first negative number of its error
// text) and, for a failed read or write of the file, the system's reason. Only damage leads to the offer to
// restore it from the server (which deletes what was not sent); a full disk, a file held by another program,
// refused permissions and any other failure leave the file as it is.
enum class OpenProblem { damaged, inUse, noSpace, noAccess, other };

std::optional<long> engineCodeOf(const std::string& text) {
    for (size_t i = text.find('-'); i != std::string::npos; i = text.find('-', i + 1)) {
        const bool start = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        if (start && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
            return std::strtol(text.c_str() + i, nullptr, 10);
    }
    return std::nullopt;
}

OpenProblem openProblemOf(const std::string& text) {
    const auto has = [&text](const char* piece) { return text.find(piece) != std::string::npos; };
    // The system's texts of ENOSPC and EDQUOT, and of EACCES, EPERM and EROFS, as the engine passes them on.
    const bool noSpace = has("No space left on device") || has("Disk quota exceeded");
    const bool noAccess = has("Permission denied") || has("Operation not permitted") || has("Read-only file system");
    const auto code = engineCodeOf(text);
    if (code == kCVErrFileLocked)
        return OpenProblem::inUse;
    if (noSpace)
        return OpenProblem::noSpace;
    if (noAccess)
        return OpenProblem::noAccess;
    switch (code.value_or(0)) {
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
        case kCVErrDatabaseFull:
        case kCVErrCannotCreate:
            return noSpace ? OpenProblem::noSpace : OpenProblem::other;
        default:
            return OpenProblem::other;
    }
}

}  // namespace

BALMORID_NONAMEAppDelegate::BALMORID_NONAMEAppDelegate(MiddlewareLink& middleware,
                                                       std::shared_ptr<InitializingView> startScreen, Hooks hooks)
    : middleware_(middleware), startScreen_(std::move(startScreen)), hooks_(std::move(hooks)) {
    cBack_ = std::make_shared<CallBackHandler>(this);
    liveDelegate()->store(this);
    static bool hooksAdded = false;
    if (!hooksAdded) {
        hooksAdded = true;
        const auto alive = liveDelegate();
        // The move to the background stops the messaging connection while it is up; the end of the program
        // stops it in every state (both after "EXITAPP" was posted).
        ui::AppLifecycle::addBackgroundHook([alive] {
            if (auto* d = alive->load(); d != nullptr)
                stopConnection(d->middleware_);
        });
        ui::AppLifecycle::addTerminateHook([alive] {
            if (auto* d = alive->load(); d != nullptr) {
                d->requestStop();
                endConnection(d->middleware_);
            }
        });
    }
}

void BALMORID_NONAMEAppDelegate::stopConnection(MiddlewareLink& middleware) {
    if (middleware.connectionStatus() != 103)
        return;
    MBO_LOG(4, u"Parando aplicación");
    try {
        middleware.stopConnection(60);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", textOf(e));
    }
}

void BALMORID_NONAMEAppDelegate::endConnection(MiddlewareLink& middleware) {
    // Connected: the stop waits for the disconnection. In any other state there is no disconnection to wait
    // for; the stop still ends the messaging engine thread (connecting or retrying) before it returns.
    const bool connected = middleware.connectionStatus() == 103;
    MBO_LOG(4, u"Parando aplicación");
    try {
        middleware.stopConnection(connected ? 60 : 0);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", textOf(e));
    }
}

bool BALMORID_NONAMEAppDelegate::endBackgroundWork(double limitSeconds, const std::function<int()>& alsoRunning) {
    BackendStartup::stop();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    const auto busy = [&alsoRunning] {
        return platform::backgroundTasksRunning() > 0 || XoOperaciones::contandoEnFondo() ||
               (alsoRunning && alsoRunning() > 0) || !waitForUrlRequests(0);
    };
    while (busy()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (platform::MainQueue::isMainThread())
            platform::MainQueue::runFor(platform::Interval(0.01));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void BALMORID_NONAMEAppDelegate::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (registering_.load()) {
        try {
            middleware_.stopConnection(0);
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@", textOf(e));
        }
    }
}

BALMORID_NONAMEAppDelegate::~BALMORID_NONAMEAppDelegate() {
    cBack_->detachDelegate();
    requestStop();
    // A synchronisation of the start-up still running (a server that stopped answering) ends at its next wait
    // instead of holding the join; the packages synchronise again afterwards, as before the start-up.
    const auto links = packageLinks();
    links.kolva->allowSynchronizations(false);
    links.cmkt->allowSynchronizations(false);
    join();
    links.kolva->allowSynchronizations(true);
    links.cmkt->allowSynchronizations(true);
    // A pending check still reading: its answer is dropped, but the thread is waited for.
    while (pendingChecks_.load() > 0) {
        if (platform::MainQueue::isMainThread())
            platform::MainQueue::runFor(platform::Interval(0.01));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    lifetime_.reset();
    platform::MainQueue::runUntilIdle();  // what the ended start-up left for the main thread
    liveDelegate()->store(nullptr);
}

std::shared_ptr<XoSyncController> BALMORID_NONAMEAppDelegate::controller() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return synStatus_;
}

void BALMORID_NONAMEAppDelegate::setActivities(bool value) {
    activitiesFlag().store(value);
}

bool BALMORID_NONAMEAppDelegate::activities() {
    return activitiesFlag().load();
}

void BALMORID_NONAMEAppDelegate::launch() {
    setActivities(false);
    XoSettingController::removeAllObjects();
    if (startScreen_)
        startScreen_->iniciarBarraProg();
    std::lock_guard<std::mutex> lock(mutex_);
    ++active_;
    threads_.emplace_back([this] {
        runStartup();
        --active_;
    });
}

void BALMORID_NONAMEAppDelegate::join() {
    // A registration that began between the stop request and its own start does not see that stop: it is asked
    // again every second until the start-up ends.
    auto lastAsked = std::chrono::steady_clock::now();
    const auto waitOnMain = [&] {
        while (active_.load() > 0) {
            platform::MainQueue::runFor(platform::Interval(0.01));
            if (stopping_.load() && registering_.load() &&
                std::chrono::steady_clock::now() - lastAsked >= std::chrono::seconds(1)) {
                lastAsked = std::chrono::steady_clock::now();
                requestStop();
            }
        }
    };
    if (platform::MainQueue::isMainThread())
        waitOnMain();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(threads_);
    }
    if (platform::MainQueue::isMainThread())
        waitOnMain();
    for (auto& t : threads) {
        if (t.joinable() && t.get_id() != std::this_thread::get_id())
            t.join();
        else if (t.joinable())
            t.detach();
    }
}

void BALMORID_NONAMEAppDelegate::onMain(std::function<void()> task, bool wait) {
    if (wait)
        platform::MainQueue::sync(std::move(task));
    else
        platform::MainQueue::async(std::move(task));
}

void BALMORID_NONAMEAppDelegate::screen(std::function<void(InitializingView&)> change, bool wait) {
    if (!startScreen_)
        return;
    auto view = startScreen_;
    onMain([view, change = std::move(change)] { change(*view); }, wait);
}

void BALMORID_NONAMEAppDelegate::progress(double increment) {
    screen([increment](InitializingView& v) { v.updateProgressBar(increment); }, false);
}

void BALMORID_NONAMEAppDelegate::postNotification(const std::u16string& name, platform::ObjectPtr object) {
    AppContext::current().notificationCenter().postOnMainQueue(name, std::move(object));
}

void BALMORID_NONAMEAppDelegate::showAlert(const std::u16string& title, const std::u16string& message,
                                           bool endsApplication) {
    onMain(
        [title, message, endsApplication] {
            if (auto* alerts = AppContext::current().alerts) {
                ui::AlertAnswer answer;
                if (endsApplication)
                    answer = [](int) { ui::AppLifecycle::terminate(0); };
                alerts->show(ui::AlertSpec{title, message, {u"Aceptar"}, 0}, std::move(answer));
            }
        },
        true);
}

bool BALMORID_NONAMEAppDelegate::installedVersionIsLower(const std::optional<std::u16string>& installed,
                                                         const std::optional<std::u16string>& required) {
    if (!installed || !required)
        return false;
    const auto order = compareVersions(*installed, *required);
    if (!order) {
        MBO_LOG(4, u"Versión del modelo de datos no reconocida: %@", *required);
        return false;
    }
    return *order < 0;
}

void BALMORID_NONAMEAppDelegate::versionIncompatible(const std::optional<std::u16string>& required) {
    onMain([this, required] { mostrarVersionIncompatible(required); }, false);
}

void BALMORID_NONAMEAppDelegate::mostrarVersionIncompatible(const std::optional<std::u16string>& required) {
    const std::u16string installed = XoSettingController::obtenerZYRVersion();
    std::u16string message;
    if (!installed.empty() && required) {
        message = u"Es necesario actualizar la aplicación KolvaEt. \n [Versión Actual: " + installed +
                  u" Nueva Versión: " + *required +
                  u"] \n Ejecute Ombrine para poder actualizarla. Si no encuentra en Ombrine la nueva versión "
                  u"contacte con un administrador";
    } else {
        message = u"Es necesario actualizar la aplicación KolvaEt. \n Ejecute Ombrine para poder actualizarla. Si no "
                  u"encuentra en Ombrine la nueva versión contacte con un administrador";
    }
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Error", message, {u"Aceptar"}, 0}, nullptr);
}

void BALMORID_NONAMEAppDelegate::necesitaSuscribir() {
    if (!errorSincronizacion_.load())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_.load())
        return;
    ++active_;
    threads_.emplace_back([this] {
        runStartup();
        --active_;
    });
}

void BALMORID_NONAMEAppDelegate::inicioSincronizacion() {
    if (const auto c = controller())
        c->estadoSincronizacion(true);
}

void BALMORID_NONAMEAppDelegate::finSincronizacion() {
    if (const auto c = controller())
        c->estadoSincronizacion(false);
}

bool BALMORID_NONAMEAppDelegate::configurarClienteMensajeria() {
    try {
        if (middleware_.messagingDatabaseExists()) {
            middleware_.openMessagingVault(false);
        } else {
            middleware_.openMessagingVault(true);
            AppContext::current().userDefaults().setDouble(
                AppContext::current().clockOrSystem().now().timeIntervalSince1970(), c::kLastActSync);
        }
        return true;
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", textOf(e));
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
        MBO_LOG(4, u"%@: %@", u"Exception", textOf(e));
    }
}

bool BALMORID_NONAMEAppDelegate::createDatabases() {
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
        return true;
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se ha podido crear la base de datos: %@", textOf(e));
    }
    for (const auto& made : absentBefore) {
        std::error_code ec;
        if (fs::remove(made, ec))
            MBO_LOG(4, u"Se elimina %@, creado por el intento fallido", platform::u16(made.filename().string()));
    }
    try {
        createBoth();
        return true;
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se ha podido crear la base de datos: %@", textOf(e));
        return false;
    }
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
    try {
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
        } else {
            screen([](InitializingView& v) { v.setRegistering(); }, false);
            progress(0.2);
            if (stopping_.load())
                return;
            // The first download needs room: without it the registration's wait below would never end, unsaid.
            bool roomSaid = false;
            const auto sayIfNoRoom = [this, &roomSaid] {
                if (roomSaid)
                    return;
                std::error_code ec;
                const uint64_t free = hooks_.freeRoom
                                          ? hooks_.freeRoom()
                                          : std::filesystem::space(platform::ApplicationHome::documents(), ec).available;
                if (ec || free >= kFirstDownloadRoom)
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
                MBO_LOG(2, u"%@", textOf(e));
                if (stopping_.load())
                    return;  // the application ended the registration's wait: no alert
                showAlert(u"Error", registrationAlertText(registrationFailureCode(e), XoNetworkUtils::checkNetwork()),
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
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", textOf(e));
        showAlert(u"Error", kTimeoutError, true);
        errorSincronizacion_ = true;
    }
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

void BALMORID_NONAMEAppDelegate::runStartup() {
    cBack_->holdServerNotices(true);
    runStartupSteps();
    cBack_->holdServerNotices(false);
    synchronizeHeldNotices();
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
            MBO_LOG(4, u"Descripción %@", textOf(e));
        }
    }
}

void BALMORID_NONAMEAppDelegate::runStartupSteps() {
    ++runs_;
    isOnSync_ = false;
    screen([](InitializingView& v) { v.resetProgressBar(); }, true);
    errorSincronizacion_ = false;
    {
        auto created = std::make_shared<XoSyncController>();
        std::lock_guard<std::mutex> lock(mutex_);
        synStatus_ = created;
    }
    const auto synStatus = controller();
    synStatus->estadoSincronizacion(false);
    // A settings or defaults file that cannot be read would look like a new user (or a device that never
    // synchronised) to the check below, which deletes every stored row: the start stops here instead, says which
    // file it is and offers the settings sheet.
    if (const auto unreadable = unreadableStoredFile(); !unreadable.empty()) {
        MBO_LOG(2, u"No se puede leer %@: no se borra nada", platform::u16(unreadable.string()));
        screen([](InitializingView& v) { v.setSyncError(); }, false);
        const std::u16string message = platform::format(kStoredFileUnreadable, platform::u16(unreadable.string()));
        auto view = startScreen_;
        onMain(
            [message, view] {
                if (auto* alerts = AppContext::current().alerts)
                    alerts->show(ui::AlertSpec{u"Error", message, {kOpenSettings}, 0}, [view](int) {
                        if (view)
                            view->openSettings();
                    });
            },
            true);
        errorSincronizacion_ = true;
        return;
    }
    const auto userChange = settlePreviousUsersWork();
    if (userChange == UserChange::cancelled)
        return;
    const std::u16string newUser = XoSettingController::upperCaseSyncUser();
    // After a change of user the previous user's changes were sent or given up; any other start over keeps
    // changes not yet sent.
    switch (synStatus->controlSincronizacion(userChange == UserChange::deleteAndRestart)) {
        case XoSyncController::StartOver::putOff:
            showAlert(u"Mensaje", kStartOverWaitsForPending, false);
            break;
        case XoSyncController::StartOver::notCounted:
            showAlert(u"Mensaje", kStartOverNotCounted, false);
            break;
        case XoSyncController::StartOver::none:
        case XoSyncController::StartOver::done:
            break;
    }
    if (userChange == UserChange::deleteAndRestart) {
        endAfterUserChange(newUser);
        return;
    }

    if (!XoSettingController::isProvisioning()) {
        onMain(
            [] {
                if (auto* alerts = AppContext::current().alerts)
                    alerts->show(ui::AlertSpec{u"Mensaje", kSettingsMissing, {u"Aceptar"}, 0},
                                 [](int) { ui::AppLifecycle::terminate(0); });
            },
            true);
        return;
    }
    if (!configurarClienteMensajeria()) {
        screen([](InitializingView& v) { v.setSyncError(); }, false);
        showAlert(u"Error", kVaultError, false);
        errorSincronizacion_ = true;
        return;
    }
    screen([](InitializingView& v) { v.setCreatingDataBase(); }, false);
    if (Utils::checkIfGatewayCredentialsChanged()) {
        MBO_LOG(4, u"Se restablece el flag de credenciales de gateway incorectos");
        AppContext::current().userDefaults().removeObjectForKey(u"userprefskeygatewayuserincorrecto");
        (void)AppContext::current().userDefaults().synchronize();
    }
    if (hooks_.startDownloads)
        hooks_.startDownloads();
    if (!middleware_.hasApplicationIdentifier()) {
        objectlayer::MBOLogger::setLogLevel(4);
        try {
            middleware_.setApplicationIdentifier(AppContext::current().variant.applicationId);
        } catch (const std::exception&) {
            MBO_LOG(4, u"No se ha modificado el identificador de la aplicación");
        }
        registroManual();
    }
    const auto links = packageLinks();
    middleware_.installCallback(cBack_);
    links.cmkt->registerCallbackHandler(cBack_);
    links.kolva->registerCallbackHandler(cBack_);
    (void)AppContext::current().userDefaults().synchronize();
    initEnabled_ = true;

    bool firstStartRun = false;
    if (links.kolva->databaseExists()) {
        existDB_ = true;
        if (synStatus->ultimaSincronizacionCompleta() != 0) {
            onMain([this] { dismissInitViewController(); }, true);
        } else {
            // A first start that never completed its full synchronisation starts over: new databases, then the
            // first start's subscription, reset operations and synchronisation. No screen opens before that
            // synchronisation completes: what is pending in these databases is the cut first start's own.
            synStatus->reinicioDB();
            firstStartRun = true;
        }
    } else {
        firstStartRun = true;
        screen([](InitializingView& v) { v.setCreatingDataBase(); }, false);
        XoSettingController::eliminarZYRVERSION();
        if (!createDatabases()) {
            screen([](InitializingView& v) { v.setSyncError(); }, false);
            showAlert(u"Error", kDatabaseError, false);
            errorSincronizacion_ = true;
            return;
        }
    }
    progress(0.1);
    synStatus->configurarDBConAplicacion();
    // A stored database that cannot be read (cut short, replaced) would only fail its subscription in the log:
    // the user is told, and offered the support screen's restart, which restores it from the server.
    if (!firstStartRun) {
        for (PackageLink* link : {links.kolva, links.cmkt}) {
            const auto problem = link->readProblem();
            if (!problem)
                continue;
            const std::u16string name = link->id() == PackageId::kolva ? u"KOLVA1_0.cvl" : u"CMKT1_0.cvl";
            MBO_LOG(2, u"No se puede leer la base de datos %@: %@", name, platform::u16(*problem));
            screen([](InitializingView& v) { v.setSyncError(); }, false);
            errorSincronizacion_ = true;
            switch (openProblemOf(*problem)) {
                case OpenProblem::damaged:
                    break;
                case OpenProblem::inUse:
                    showAlert(u"Error", platform::format(kPackageDatabaseInUse, name), false);
                    return;
                case OpenProblem::noSpace:
                    showAlert(u"Error", platform::format(kPackageDatabaseNoSpace, name), false);
                    return;
                case OpenProblem::noAccess:
                    showAlert(u"Error", platform::format(kPackageDatabaseNoAccess, name), false);
                    return;
                case OpenProblem::other:
                    showAlert(u"Error", platform::format(kPackageDatabaseNotOpened, name, platform::u16(*problem)),
                              false);
                    return;
            }
            const std::u16string message = platform::format(kPackageDatabaseDamaged, name);
            auto restart = hooks_.restartWithReset ? hooks_.restartWithReset : [] { XoSoporte::reinicioEnFondo(); };
            onMain(
                [message, restart] {
                    if (auto* alerts = AppContext::current().alerts)
                        alerts->show(ui::AlertSpec{u"Error", message, {kCancel, kRestart}, 0}, [restart](int button) {
                            if (button == 1)
                                restart();
                        });
                },
                true);
            return;
        }
        // A later start showed the front page before the packages were open: its lists were empty until now.
        if (splitInstalled_.load())
            onMain(
                [] { AppContext::current().notificationCenter().post(std::u16string(constants::kStoredPackagesOpen)); },
                false);
    }

    if (!errorLoginActivo_.load()) {
        try {
            synStatus->configuracionSincronizacion();
        } catch (const std::exception& e) {
            MBO_LOG(4, u"%@", textOf(e));
            showAlert(u"Error", kProfileError, false);
            errorSincronizacion_ = true;
            return;
        }
        inicioZYRApplication();
        if (stopping_.load())
            return;
        if (!XoNetworkUtils::checkNetwork()) {
            if (!errorSincronizacion_.load() && errorLoginActivo_.load())
                onMain([this] { dismissInitViewController(); }, true);
            return;
        }
        if (!errorSincronizacion_.load()) {
            screen([](InitializingView& v) { v.setConnected(); }, true);
            progress(0.2);
            onMain(
                [this] {
                    auto& center = AppContext::current().notificationCenter();
                    loginFailureObserver_ = platform::ScopedObserver(
                        center, center.addObserver(std::u16string(u"ZYRLoginFailure"), nullptr,
                                                   [this](const platform::Notification&) { showLoginFailed(); }));
                },
                true);
            const bool failed = synStatus->suscripcion();
            errorSincronizacion_ = failed;
            if (failed) {
                showAlert(u"Error", kSubscriptionError, true);
                try {
                    middleware_.stopConnection(120);
                } catch (const std::exception&) {
                }
                errorLoginActivo_ = true;
                errorSincronizacion_ = true;
            } else {
                progress(0.1);
                synStatus->setLoginKZ01(true);
                synStatus->setSubscribeKZ01(true);
                synStatus->setLoginCMKT(true);
                synStatus->setSubscribeCMKT(true);
                if (firstStartRun) {
                    screen([](InitializingView& v) { v.setSync(); }, false);
                    progress(0.1);
                    firstStart();
                }
                if (!errorSincronizacion_.load()) {
                    synStatus->setCompletedCMKT(true);
                    synStatus->setCompletedKZ01(true);
                    onMain([this] { dismissInitViewController(); }, true);
                }
            }
        }
    }
    if (!errorSincronizacion_.load()) {
        if (middleware_.connectionStatus() == 103 && hooks_.frontPageSubscribed)
            onMain(hooks_.frontPageSubscribed, false);
        progress(0.2);
    }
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
    // A damaged defaults file is moved aside at its reading (loadError says so then); on a later start only the
    // kept copy beside it tells, while nothing records a completed synchronisation.
    const auto& defaults = AppContext::current().userDefaults();
    const fs::path file = defaults.file();
    if (defaults.loadError().find(file.string()) != std::string::npos)
        return file;
    fs::path aside = file;
    aside += ".corrupt";
    if (stored && fs::exists(aside, ec) && defaults.doubleForKey(c::kLastAllSync) == 0)
        return file;
    return {};
}

void BALMORID_NONAMEAppDelegate::firstStart() {
    const auto synStatus = controller();
    synStatus->guardarParametrosPersonalizacion();
    try {
        for (const auto& waiting : XoSyncParameter::implementSyncParameter())
            MBO_LOG(5, u"Sin parámetros de sincronización en esta versión: %@", waiting);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"%@", textOf(e));
        errorSincronizacion_ = true;
    }
    try {
        synStatus->sincronizacionInicial();
    } catch (const std::exception& e) {
        MBO_LOG(4, u"No se ha podido realizar la sincronización para informar los parámetros de sincronización %@",
                textOf(e));
        errorSincronizacion_ = true;
    }
    // A stop (the window's close) ends a synchronisation early without an error: what it downloaded is partial,
    // so the round is not recorded, and the next start runs the first start again.
    const auto cutShort = [this] {
        if (!stopping_.load())
            return false;
        MBO_LOG(4, u"INFO: Primer arranque interrumpido: se completará en el próximo inicio");
        errorSincronizacion_ = true;
        return true;
    };
    if (cutShort())
        return;
    activarControlCambios();
    XoSettingController::desactivarAsync();
    operacionesReset(PackageId::cmkt);
    operacionesReset(PackageId::kolva);
    XoSettingController::activarAsync();
    if (cutShort())
        return;
    if (!errorSincronizacion_.load()) {
        synStatus->setResetCMKT(true);
        synStatus->setResetKZ01(true);
        progress(0.2);
        synStatus->sincronizacionCompletada();
        XoControlCupo::sincronizacionCMKTTerminada();
        saveDateForActReSync();
        XoSettingController::saveUpperCaseSyncUserFromLdapUser();
        XoSettingController::saveUpperCaseServerName();
        postNotification(u"ControllerSync");
        postNotification(u"SYNC_KZ01_COMPLETED");
    } else {
        postNotification(u"XoDailySincError");
    }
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
            MBO_LOG(4, u"%@", textOf(e));
        }
    }
    for (const char16_t* g : {c::kSyncGrpLead, c::kSyncGrpLeadLoadCtrl, c::kSyncEvalData}) {
        try {
            links.cmkt->enableServerSync(g, 5);
        } catch (const std::exception& e) {
            MBO_LOG(4, u"%@", textOf(e));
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
        MBO_LOG(2, u"Error en las operaciones de reset: %@", textOf(e));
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
        MBO_LOG(4, u"Descripción %@", textOf(e));
        screen([](InitializingView& v) { v.setSyncError(); }, true);
        errorSincronizacion_ = true;
    }
}

void BALMORID_NONAMEAppDelegate::saveDateForActReSync() {
    const auto now = AppContext::current().clockOrSystem().now();
    MBO_LOG(4, u"-----------------------------------------------------------");
    AppContext::current().userDefaults().setDouble(now.timeIntervalSince1970(), c::kLastActSync);
}

void BALMORID_NONAMEAppDelegate::showLoginFailed() {
    if (errorLoginActivo_.exchange(true))
        return;
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Error", kLoginFailed, {u"Aceptar"}, 0}, [](int) { ui::AppLifecycle::terminate(0); });
}

void BALMORID_NONAMEAppDelegate::onLoginSuccess() {
    if (startScreen_)
        startScreen_->setLoginSuccess();
}

void BALMORID_NONAMEAppDelegate::onLoginFailure() {
    if (startScreen_)
        startScreen_->setLoginFailure();
}

void BALMORID_NONAMEAppDelegate::askForSync() {
    const auto synStatus = controller();
    if (!synStatus || middleware_.connectionStatus() != 103 || !XoNetworkUtils::checkNetwork() ||
        synStatus->estaSincronizando() || estaMostrando_)
        return;
    if (!AppContext::current().alerts)
        return;
    try {
        const bool mayAsk = hooks_.mayAskNow ? hooks_.mayAskNow() : true;
        if (synStatus->sincronizacionDiaria() && mayAsk) {
            ask(u"Sincronización Diaria",
                u"Es necesario realizar una sincronización para obtener los datos actualizados. ¿Quieres lanzar la "
                u"sincronización?");
            return;
        }
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Error al enviar operaciones: %@", textOf(e));
        return;
    }
    // The pending check reads every pending table of the package, a while at field size: it runs off the main
    // thread, and the question follows its answer. A check still running answers for this call too.
    if (pendingCheckRunning_ || stopping_.load())
        return;
    pendingCheckRunning_ = true;
    ++pendingChecks_;
    platform::performInBackground(
        [this, token = std::weak_ptr<int>(lifetime_)] {
            std::optional<std::u16string> failure;
            bool pending = false;
            try {
                pending = packageLinks().kolva->hasPendingOperations();
            } catch (const std::exception& e) {
                failure = textOf(e);
            }
            platform::MainQueue::async([this, token, pending, failure] {
                if (!token.lock())
                    return;  // the delegate is gone
                pendingCheckRunning_ = false;
                if (failure) {
                    MBO_LOG(4, u"Error al enviar operaciones: %@", *failure);
                    return;
                }
                if (!pending || stopping_.load())
                    return;
                askForPendingOperations();
            });
            --pendingChecks_;  // the last use of the delegate here: the destructor waits for it
        },
        "askForSyncPendingCheck");
}

void BALMORID_NONAMEAppDelegate::askForPendingOperations() {
    // What may have changed while the check ran is looked at again.
    const auto synStatus = controller();
    if (!synStatus || middleware_.connectionStatus() != 103 || !XoNetworkUtils::checkNetwork() ||
        synStatus->estaSincronizando() || estaMostrando_ || !AppContext::current().alerts)
        return;
    try {
        if ((hooks_.maySynchronizeNow ? hooks_.maySynchronizeNow() : true) &&
            (hooks_.mayAskNow ? hooks_.mayAskNow() : true))
            ask(u"Sincronización", u"Existen operaciones pendientes, ¿Quieres sincronizar?.");
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Error al enviar operaciones: %@", textOf(e));
    }
}

void BALMORID_NONAMEAppDelegate::ask(const char16_t* title, const char16_t* message) {
    estaMostrando_ = true;
    AppContext::current().alerts->show(ui::AlertSpec{title, message, {u"No", u"Si"}, kAskTag},
                                       [this](int button) { answerQuestion(button == 1 ? u"Si" : u"No"); });
}

void BALMORID_NONAMEAppDelegate::answerQuestion(const std::u16string& button) {
    estaMostrando_ = false;
    if (button == u"Si") {
        if (auto* navigator = AppContext::current().navigator) {
            for (const auto& modal : navigator->modals())
                navigator->dismiss(modal);
        }
        if (hooks_.frontPageSynchronize)
            hooks_.frontPageSynchronize();
    } else {
        XoSyncParameter::salvarFechaUltimaPregunta();
    }
}

void BALMORID_NONAMEAppDelegate::addObserverForCambioFrente() {
    auto& center = AppContext::current().notificationCenter();
    frenteSuccessObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"PDVChangeFrenteSuccess"), nullptr,
                                   [this](const platform::Notification& n) { changeSuccess(n); }));
    frenteFailureObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"PDVCHangeFrenteFailure"), nullptr,
                                   [this](const platform::Notification& n) { changeFailure(n); }));
}

void BALMORID_NONAMEAppDelegate::changeSuccess(const platform::Notification& n) {
    std::u16string message = u"Se ha actualizado el Frente de Ventas";
    if (const auto key = std::dynamic_pointer_cast<platform::StringBox>(n.object)) {
        std::optional<std::u16string> name;
        try {
            if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key->value())) {
                name = head->NAME();
            } else if (const auto ext = kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key->value());
                       ext && ext->size() > 0) {
                if (const auto e = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD_EXT>(ext->objectAtIndex(0)))
                    name = e->NAME();
            }
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@", textOf(e));
        }
        if (name)
            message = u"Se ha actualizado el Frente de Ventas del PdV '" + *name + u"' correctamente";
    }
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Mensaje", message, {u"Aceptar"}, 0}, nullptr);
    removeObserverForCambioFrente();
}

void BALMORID_NONAMEAppDelegate::changeFailure(const platform::Notification& n) {
    std::u16string message;
    if (const auto d = std::dynamic_pointer_cast<platform::DictionaryBox>(n.object)) {
        message = u"Se ha producido un error al realizar el cambio de Frente del PdV";
        const auto error = std::dynamic_pointer_cast<platform::StringBox>(d->get(u"ERROR"));
        const auto head = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD>(d->get(u"PDV_HEAD"));
        if (error && head) {
            if (const auto name = head->NAME())
                message = u"Se ha producido un error al realizar el cambio de Frente del PdV '" + *name +
                          u"'. \n Descripción del error: '" + error->value() + u"'";
        }
    } else if (n.object) {
        message = n.object->description();
    }
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Error", message, {u"Aceptar"}, 0}, nullptr);
    removeObserverForCambioFrente();
}

void BALMORID_NONAMEAppDelegate::applicationDidEnterBackground() {
    ui::AppLifecycle::background();  // "EXITAPP", then the hook that stops a running connection
    MBO_LOG(4, u"Parando aplicación");
    MBO_LOG(4, u"Parada");
}

void BALMORID_NONAMEAppDelegate::applicationWillTerminate() { ui::AppLifecycle::terminate(0); }

std::u16string BALMORID_NONAMEAppDelegate::exceptionReport(const std::optional<std::u16string>& description,
                                                           const std::optional<std::u16string>& callStack) {
    const std::u16string user = XoSettingController::upperCaseSyncUser();
    const std::u16string version = XoSettingController::obtenerZYRVersion();
    const std::u16string system = XoSettingController::kSystemVersion;
    const std::u16string hardware = u"desktop";
    if (!description || user.empty() || version.empty() || !callStack)
        return u"No se ha podido recuperar la traza";
    return u"Excepcion: " + *description + u" \n USER:" + user + u" \n OS:" + system + u" \n HW:" + hardware +
           u" \n Version ZYR: " + version + u" \n " + *callStack;
}

}  // namespace app
