// The delegate's life (its construction, the start-up's thread, the stop, the end of the messaging connection)
// and the services it offers the screens. The start's steps are in AppDelegateStartup.cpp, the callbacks in
// AppDelegateCallbacks.cpp.
#include "app/shell/AppDelegate.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AppContext.h"
#include "app/shell/BackgroundThreads.h"
#include "app/shell/InitializingView.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/PackageLink.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/XoOperaciones.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {
namespace {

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

bool BALMORID_NONAMEAppDelegate::endBackgroundWork(double limitSeconds) {
    BackendStartup::stop();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    const auto busy = [] {
        return platform::backgroundTasksRunning() > 0 || BackgroundThreads::runningInProcess() > 0 ||
               XoOperaciones::contandoEnFondo() || !waitForUrlRequests(0);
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
                                           bool endsApplication, bool offersSettings) {
    // The start screen's "Configuración" lies under the alert, which comes within a second of the start when the
    // server refuses the connection: an alert about the server offers the sheet itself, and comes again once the
    // sheet is left, so that the rep can mend the settings the alert asks to check.
    auto view = offersSettings && endsApplication ? startScreen_ : nullptr;
    onMain(
        [title, message, endsApplication, view, end = hooks_.endApplication] {
            auto show = std::make_shared<std::function<void()>>();
            *show = [title, message, endsApplication, view, end, weak = std::weak_ptr(show)] {
                auto* alerts = AppContext::current().alerts;
                if (!alerts)
                    return;
                ui::AlertAnswer answer;
                std::vector<std::u16string> buttons{u"Aceptar"};
                if (view)
                    buttons.push_back(kOpenSettings);
                if (endsApplication)
                    answer = [view, end, again = weak.lock()](int button) {
                        if (view && button == 1) {
                            view->openSettings([again] { (*again)(); });
                            return;
                        }
                        if (end)
                            end();
                        else
                            ui::AppLifecycle::terminate(0);
                    };
                alerts->show(ui::AlertSpec{title, message, std::move(buttons), 0}, std::move(answer));
            };
            // An alert that ends the application waits for the settings sheet the rep opened from the start
            // screen: its "Aceptar" would end the application over the sheet and lose what was typed there, which
            // is what such an alert asks the rep to mend.
            if (endsApplication)
                if (auto* nav = AppContext::current().navigator)
                    for (const auto& modal : nav->modals())
                        if (auto sheet = std::dynamic_pointer_cast<SettingsSheet>(modal)) {
                            sheet->afterClosed([show] { (*show)(); });
                            return;
                        }
            (*show)();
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
