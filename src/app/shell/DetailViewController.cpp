/*
 * Runs the front page: a connection banner, a pull-down statistics panel, and the ways from here
 * to synchronisation, support, restart and detail screens. Notifications registered in viewDidLoad
 * drive the banner and the synchronisation state; viewDidAppear creates the banner view and the
 * lists, so earlier events leave no banner text. Swipes open and close the statistics in two
 * steps, a frame change followed by a timer, with inAnimation_ set between them. Work that leaves
 * the page goes through optional hooks in services_, some of which fall back to the real
 * application or database when unset.
 */
#include "app/shell/DetailViewController.h"

#include <chrono>
#include <thread>

#include "app/shell/AppContext.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoStatusConnect.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoSyncController.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/process/ProcessExit.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {
namespace {

namespace notif {
// Observers are matched by these exact texts, so a changed letter still compiles but the handler
// no longer runs.
constexpr char16_t kInicioSincronizacion[] = u"kINICIO_SINCRONIZACION";
constexpr char16_t kFinSincronizacion[] = u"kFIN_SINCRONIZACION";
constexpr char16_t kConnectSuccess[] = u"ZYRConnectSuccess";
constexpr char16_t kConnectionTimeout[] = u"CONNECTION_TIMEOUT";
constexpr char16_t kOnConnectSuccess[] = u"ON_CONNECT_SUCCESS";
constexpr char16_t kErrorInLogin[] = u"ERROR_IN_LOGIN";
constexpr char16_t kWaitingForLogin[] = u"WAITING_FOR_LOGIN";
constexpr char16_t kSubsOk[] = u"SUBS_KZ01_OK";
constexpr char16_t kInitializingDailySync[] = u"INITIALIZING_DAILY_SYNC";
constexpr char16_t kActScheduledEnd[] = u"ActScheduledEnd";
constexpr char16_t kModelErrorVersion[] = u"ZYRMODELERRORVERSION";
constexpr char16_t kActualizarTablaTareas[] = u"kActualizarTablaTareas";
constexpr char16_t kActualizarTablaNotif[] = u"kActualizarTablaNotif";
}  // namespace notif

// The one connectionStatus() value taken as connected. While there is a network, any other value
// makes viewDidAppear show the connection as still being established, and it stops the
// synchronisation in viewWillDisappear.
constexpr int kConnected = 103;

std::u16string exceptionText(const std::exception& e) {
    return platform::u16(e.what());
}

// The statistics panel's content until the status panel is wired in: an empty grouped table.
class FrontPageEmptyStatusTable final : public ui::Screen, public ui::TableSource {
  public:
    std::u16string className() const override { return u"XoStatusControlView"; }
    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return 0; }
    int numberOfRows(int) const override { return 0; }
    ui::CellModel cell(ui::IndexPath) const override { return {}; }
};

// Stands in when no status panel can be made, so that tableViewController_ is set after the first
// opening. Its title is the normal one, so enableSyncButtonIfNormal goes on to call the setter,
// which does nothing here.
class FrontPagePlaceholderPanel final : public FrontPageStatusPanel {
  public:
    ui::ScreenPtr view() override { return table_; }
    void setOperacionesPendientes(std::int32_t) override {}
    void getPendingObjects() override {}
    void sincronizacionCompletada(bool) override {}
    std::u16string syncButtonTitle() const override { return DetailViewController::kSincronizar; }
    void setSyncButtonEnabled(bool) override {}

  private:
    std::shared_ptr<FrontPageEmptyStatusTable> table_ = std::make_shared<FrontPageEmptyStatusTable>();
};

}  // namespace

DetailViewController::DetailViewController(Services services) : services_(std::move(services)) {
    registerClass();
    setNavigationBarHidden(true);  // the page draws its own bar: the logo or title on the tint
}

// The delayed blocks hold weak references and would find no page if they ran late; cancelling
// spares them the run.
DetailViewController::~DetailViewController() {
    if (chagenBackTrigger_)
        chagenBackTrigger_->cancel();
    if (statsTimer_)
        statsTimer_->cancel();
}

void DetailViewController::registerClass() {
    ui::ScreenClasses::registerClass(XoDetailViewController::kClassName, u"UIViewController");
    ui::ScreenClasses::registerClass(kClassName, XoDetailViewController::kClassName);
}

// Title and life cycle ---------------------------------------------------------------------------------------------

void DetailViewController::setTitleForMode() {
    // Called again at each appearance because viewDidDisappear replaces the title with the back
    // title. A mode that is neither of the two leaves the title and image as they are.
    const auto& mode = AppContext::current().variant.companyMode;
    if (mode == variant::kZolt) {
        titleImage_ = ui::ImageName{kLogoImage};
        title_ = kTitleZolt;
    } else if (mode == variant::kVoq) {
        titleImage_.reset();
        title_ = kTitleVoq;
    }
}

// Handlers capture the page by raw pointer, so their registrations are kept in observers_ and must
// not outlive it. Calling this twice with one name adds a second registration, and the handler
// would then run twice for one notification.
void DetailViewController::observe(std::u16string name, std::function<void()> handler) {
    auto& center = AppContext::current().notificationCenter();
    observers_.emplace_back(
        center, center.addObserver(std::move(name), nullptr,
                                   [handler = std::move(handler)](const platform::Notification&) { handler(); }));
}

// Chooses what the connection notifications do. Before a subscription (false) they only update
// conectado_, the synchronisation button and a waiting banner; after one (true) a success repeats
// all of showSuscribed, including the request to synchronise, and a failure is shown in the
// banner.
void DetailViewController::observeConnection(bool suscribed) {
    auto& center = AppContext::current().notificationCenter();
    // Assigning drops the earlier registration first, so each name keeps exactly one.
    connectSuccess_ =
        platform::ScopedObserver(center, center.addObserver(std::u16string(notif::kConnectSuccess), nullptr,
                                                            [this, suscribed](const platform::Notification&) {
                                                                if (suscribed)
                                                                    showSuscribed();
                                                                else
                                                                    notificacionConectado();
                                                            }));
    connectFailure_ = platform::ScopedObserver(
        center,
        center.addObserver(std::u16string(kConnectFailure), nullptr, [this, suscribed](const platform::Notification&) {
            if (suscribed)
                showFailureOnConnect();
            else
                notificacionNoConectado();
        }));
}

void DetailViewController::crearObservadores() {
    observe(notif::kInicioSincronizacion, [this] { sincronizando_ = true; });
    // The end of a synchronisation changes what is still pending, so the count is taken again once
    // the flag is down.
    observe(notif::kFinSincronizacion, [this] {
        sincronizando_ = false;
        startCount();
    });
    observeConnection(false);
}

void DetailViewController::viewDidLoad() {
    // The guard also protects the registrations below: observe only appends, so a second pass
    // would double the handlers.
    if (loaded_)
        return;  // the view loads once; later appearances keep the page's state
    loaded_ = true;
    crearObservadores();
    conectado_ = false;
    sincronizando_ = false;
    observe(notif::kConnectionTimeout, [this] { onConnectionTimeout(); });
    observe(notif::kOnConnectSuccess, [this] { onConnectSuccess(); });
    observe(notif::kErrorInLogin, [this] { showErrorInLogin(); });
    observe(notif::kWaitingForLogin, [this] { showLogged(); });
    observe(notif::kSubsOk, [this] { showSuscribed(); });
    observe(notif::kInitializingDailySync, [this] { showInitDailySync(); });
    observe(notif::kActScheduledEnd, [this] {
        // The page can run without tabs, so each handler tests the pointer when the notification
        // arrives, not when it registers.
        if (services_.tabs)
            services_.tabs->refrescoAlertasTerminado();
    });
    observe(notif::kModelErrorVersion, [this] { versionIncompatible(); });
    observe(notif::kActualizarTablaTareas, [this] {
        if (services_.tabs)
            services_.tabs->recibidoTask();
    });
    observe(notif::kActualizarTablaNotif, [this] {
        if (services_.tabs)
            services_.tabs->recibidoAviso();
    });
    observe(constants::kStoredPackagesOpen, [this] {
        if (!services_.tabs || !alertCreated_)
            return;  // the lists are made (and read) when the page first appears
        services_.tabs->updateAlertList();
        services_.tabs->recibidoTask();
        services_.tabs->recibidoAviso();
    });
    // These two arm the first appearance: alertCreated_ false makes viewDidAppear create the
    // lists, and counter_ at 1 lets viewWillAppear schedule the background change, which then
    // moves it to 2 so that later appearances skip it.
    alertCreated_ = false;
    counter_ = 1;
    setTitleForMode();
    tint_ = XoColor::greenBalmorid();
    notifyChanged();
}

void DetailViewController::viewWillAppear() {
    setTitleForMode();
    if (counter_ == 1) {
        if (AppContext::current().variant.isZolt()) {
            // The timer must not keep the page alive, so the block holds a weak reference and does
            // nothing when the page has gone.
            std::weak_ptr<ui::Screen> weak = weak_from_this();
            chagenBackTrigger_ = platform::MainQueue::asyncAfter(platform::Interval(kChangeBackSeconds), [weak] {
                if (auto self = std::static_pointer_cast<DetailViewController>(weak.lock()))
                    self->changeBack();
            });
        }
        counter_ = 2;
    }
    notifyChanged();
}

void DetailViewController::viewDidAppear() {
    setBackground();
    swipes_ = true;
    // The first appearance creates the lists; later ones only refresh the alerts. The flag is set
    // even without tabs, and the handler for opened stored packages relies on it to leave lists
    // alone that do not exist yet.
    if (!alertCreated_) {
        if (services_.tabs)
            services_.tabs->createLists(*this);
        alertCreated_ = true;
    } else if (services_.tabs) {
        services_.tabs->updateAlertList();
    }
    // Must come before the banner calls below: without this view, banner records the style but
    // drops the text.
    if (!statusConnect_)
        statusConnect_ = std::make_shared<XoStatusConnect>(kBannerFrame);
    // A missing network is tested first, as it outranks the connection status. With a network, a
    // status of 103 shows the connected text and any other the establishing text.
    if (XoNetworkUtils::checkNetworkConfig() == u"Sin conexión")
        banner(BannerStyle::error, kSinConexion);
    else if (connectionStatus() != kConnected)
        banner(BannerStyle::warning, kEstableciendo);
    else
        banner(BannerStyle::information, kConectado);
    ++appearances_;
    notifyChanged();
    // Called last, so the callback finds the lists, the banner and the appearance count already up
    // to date.
    if (appeared_)
        appeared_(*this);
}

// Leaving the page starts a background synchronisation, but only with both an established
// connection and a reachable network.
void DetailViewController::viewWillDisappear() {
    if (connectionStatus() != kConnected || !XoNetworkUtils::checkNetwork())
        return;
    // A queue of its own for this one synchronisation; the task holds the last reference and lets it go.
    auto queue = std::make_shared<platform::SerialQueue>("kolvaet.frontpage.aan");
    // The hook is copied out of services_ so that the block never touches the page, which may be
    // destroyed before the work ends.
    auto task = services_.sincronizacionAAN;
    queue->async([queue, task]() mutable {
        // An exception must not escape into the queue's thread, and the reset after the handler
        // has to run in either case; so the failure is only logged.
        try {
            if (task)
                task();
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@", exceptionText(e));
        }
        queue.reset();
    });
}

// Replaces the page's title while other screens are over it; setTitleForMode puts it back in
// viewWillAppear when the mode is one it knows.
void DetailViewController::viewDidDisappear() {
    title_ = kBackTitle;
    notifyChanged();
}

void DetailViewController::swipe(ui::SwipeDirection direction) {
    if (!swipes_)
        return;
    if (direction == ui::SwipeDirection::down)
        showStats();
    else if (direction == ui::SwipeDirection::up)
        hideStats();
}

// Banner -----------------------------------------------------------------------------------------------------------

void DetailViewController::banner(BannerStyle style, std::u16string text) {
    // The style is kept even when there is no banner view yet. The text is not: viewDidAppear
    // chooses a fresh one from the state at that moment.
    bannerStyle_ = style;
    if (!statusConnect_) {
        notifyChanged();
        return;
    }
    switch (style) {
        case BannerStyle::error:
            statusConnect_->cambiarFondoErrorConTexto(std::move(text));
            break;
        case BannerStyle::information:
            statusConnect_->cambiarFondoInfoConTexto(std::move(text));
            break;
        case BannerStyle::warning:
            statusConnect_->cambiarFondoAlertaConTexto(std::move(text));
            break;
        case BannerStyle::none:
            break;
    }
    notifyChanged();
}

// Empty until the first appearance has created the banner view. notificacionConectado compares
// this text to decide whether the page is still waiting for a connection.
std::u16string DetailViewController::bannerText() const {
    return statusConnect_ ? statusConnect_->textInfo().text() : std::u16string();
}

void DetailViewController::showErrorInLogin() {
    banner(BannerStyle::error, kUsuarioIncorrecto);
}

void DetailViewController::showLogged() {
    banner(BannerStyle::information, kAutenticado);
}

// Reached from the subscription notification and, once the last line here has run, from later
// connection successes too. Each pass therefore asks for a synchronisation again and renews the
// two connection registrations instead of adding more.
void DetailViewController::showSuscribed() {
    banner(BannerStyle::information, kConectado);
    if (services_.askForSync)
        services_.askForSync();
    conectado_ = true;
    enableSyncButtonIfNormal();
    observeConnection(true);
}

// Connected only after a subscription. The text separates a lost server connection, with the
// network still up, from a missing network.
void DetailViewController::showFailureOnConnect() {
    banner(BannerStyle::error, XoNetworkUtils::checkNetwork() ? kDesconectado : kSinConexion);
    conectado_ = false;
    if (tableViewController_)
        tableViewController_->setSyncButtonEnabled(false);
}

void DetailViewController::showInitDailySync() {
    banner(BannerStyle::warning, kIniciandoDiaria);
}

void DetailViewController::versionIncompatible() {
    banner(BannerStyle::error, kActualizar);
}

// Only conexion_ changes here; the banner keeps its text.
void DetailViewController::onConnectionTimeout() {
    conexion_ = kConexionTimeout;
    notifyChanged();
}

void DetailViewController::onConnectSuccess() {
    conexion_ = kConexionEstablecida;
    notifyChanged();
}

// Translates a status code into a banner; an unknown code leaves the present banner in place.
void DetailViewController::updateConnectionStatus(const std::u16string& code) {
    if (code == u"C" || code == u"N")
        banner(BannerStyle::warning, kEstableciendo);
    else if (code == u"S")
        banner(BannerStyle::information, kConectado);
    else if (code == u"SC")
        banner(BannerStyle::error, kSinConexion);
}

void DetailViewController::notificacionConectado() {
    conectado_ = true;
    // A page that appeared while the connection was down says so until the connection is back; then it says what
    // an appearance with the connection up says, though no new subscription follows to say it.
    if (bannerText() == kEstableciendo)
        banner(BannerStyle::information, kConectado);
    enableSyncButtonIfNormal();
}

void DetailViewController::notificacionNoConectado() {
    conectado_ = false;
    if (tableViewController_)
        tableViewController_->setSyncButtonEnabled(false);
}

// The button's title serves as the state test: with any title other than the normal one the panel
// is busy with something else, and the button keeps its state. Before the statistics have first
// been opened there is no panel and nothing happens.
void DetailViewController::enableSyncButtonIfNormal() {
    if (tableViewController_ && tableViewController_->syncButtonTitle() == kSincronizar)
        tableViewController_->setSyncButtonEnabled(true);
}

// The hook takes precedence over the application object, so every status test on this page, the
// restart included, sees the same source.
int DetailViewController::connectionStatus() const {
    if (services_.connectionStatus)
        return services_.connectionStatus();
    return objectlayer::ZYRApplicationImpl::getInstance()->connectionStatus();
}

// Statistics panel -------------------------------------------------------------------------------------------------

void DetailViewController::showStats() {
    // Refused while the panel is open or moving, so repeated pulls do not stack containers.
    if (opened_ || inAnimation_.load())
        return;
    opened_ = true;
    StatsContainer c;
    c.id = ++nextContainer_;
    // The container grows from height 0 to kStatsOpenHeight at a fixed top of -140. It starts at x
    // 5 and is kPageWidth - 20 wide, so it ends 15 short of the page's right edge.
    c.startFrame = ui::Rect{5, -140, kPageWidth - 20, 0};
    c.frame = ui::Rect{5, -140, kPageWidth - 20, kStatsOpenHeight};
    containers_.push_back(c);
    inAnimation_ = true;
    notifyChanged();
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // The timer carries the id instead of a pointer or index, because containers_ may grow or lose
    // entries before it fires.
    const int id = c.id;
    statsTimer_ = platform::MainQueue::asyncAfter(platform::Interval(kStatsSeconds), [weak, id] {
        if (auto self = std::static_pointer_cast<DetailViewController>(weak.lock()))
            self->statsOpened(id);
    });
}

void DetailViewController::statsOpened(int id) {
    // The panel is made when the first opening ends and is then reused. Until then
    // tableViewController_ is null, which is why the other methods test it. A missing hook and a
    // hook that returns null both lead to the placeholder.
    if (!tableViewController_) {
        tableViewController_ = services_.makeStatusPanel ? services_.makeStatusPanel(*this) : nullptr;
        if (!tableViewController_)
            tableViewController_ = std::make_shared<FrontPagePlaceholderPanel>();
    }
    for (auto& c : containers_) {
        if (c.id == id) {
            // Equal start and end frames mark the container as at rest, so a redraw does not
            // replay the opening. The table gets its frame only now, and a container already
            // removed is simply not found.
            c.startFrame = c.frame;
            c.tableFrame = ui::Rect{2, 120, kPageWidth - 25, 350};
        }
    }
    inAnimation_ = false;
    notifyChanged();
}

// During an animation only opened_ is cleared and the frames stay as they are. Otherwise all
// containers start closing together, and statsClosed removes them when the timer fires.
void DetailViewController::hideStats() {
    opened_ = false;
    if (inAnimation_.load()) {
        notifyChanged();
        return;
    }
    inAnimation_ = true;
    for (auto& c : containers_) {
        // Also the mark by which statsClosed knows which containers to remove.
        c.contentsHidden = true;
        c.startFrame = c.frame;
        // The closed frame has no height and is centred: x 10 with width kPageWidth - 20 leaves 10
        // on both sides.
        c.frame = ui::Rect{10, -150, kPageWidth - 20, 0};
    }
    notifyChanged();
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    statsTimer_ = platform::MainQueue::asyncAfter(platform::Interval(kStatsSeconds), [weak] {
        if (auto self = std::static_pointer_cast<DetailViewController>(weak.lock()))
            self->statsClosed();
    });
}

void DetailViewController::statsClosed() {
    // Only the containers that were closing go. The page's own close at a synchronisation's end leaves swipes
    // free during its animation, and a pull down then has opened a new container that stays.
    std::erase_if(containers_, [](const StatsContainer& c) { return c.contentsHidden; });
    // Example: container 1 is closing when a pull opens container 2. Container 1 is erased and 2
    // remains, so the pending count is not reset here and inAnimation_ is left for statsOpened to
    // clear.
    if (containers_.empty()) {
        if (tableViewController_)
            tableViewController_->setOperacionesPendientes(-1);
        inAnimation_ = false;
    }
    notifyChanged();
}

void DetailViewController::startCount() {
    // The task holds its own reference to the panel, so the count can finish even if the page goes
    // away meanwhile. With no panel there is nowhere to show a count, so none is made.
    auto panel = tableViewController_;
    if (!panel)
        return;
    auto task = [panel] { panel->getPendingObjects(); };
    if (services_.runInBackground)
        services_.runInBackground(std::move(task));
    else
        platform::performInBackground(std::move(task), "pending-count");  // counted: the application's end waits
}

// Synchronisation, support, restart --------------------------------------------------------------------------------

void DetailViewController::realizarSincronizacion() {
    // Needs both a factory and a navigator, and the factory may still decline by returning null;
    // in all these cases nothing is presented.
    auto* nav = AppContext::current().navigator;
    if (!services_.makeSynchronizationScreen || !nav)
        return;
    if (auto screen = services_.makeSynchronizationScreen(*this))
        nav->present(screen, ui::Presentation{});
}

void DetailViewController::sincronizacionCompletada(bool error) {
    // A run that failed (a full device) ends with no end of synchronisation from the packages: it ends here, so
    // that the status panel offers the synchronisation again.
    if (error)
        sincronizando_ = false;
    if (tableViewController_)
        tableViewController_->sincronizacionCompletada(error);
    if (!error) {
        // The menu belongs to the main thread. The call waits for the block to finish, which is
        // what makes the raw `this` valid inside it.
        platform::MainQueue::sync([this] {
            if (auto* menu = menuPane())
                menu->showSyncMessage();
        });
    }
}

void DetailViewController::actualizarElementosPortada() {
    if (services_.tabs)
        services_.tabs->changeViewToAlert();
    hideStats();
    // Cleared straight after hideStats has set it, so a pull down is accepted while the old
    // container is still closing; statsClosed is written for that overlap.
    inAnimation_ = false;
}

void DetailViewController::mostrarVentanaSoporte() {
    auto* nav = AppContext::current().navigator;
    if (!services_.makeSupportScreen || !nav)
        return;
    if (auto screen = services_.makeSupportScreen(*this))
        nav->present(screen, ui::Presentation{});
}

void DetailViewController::mostrarPantallaReinicio() {
    if (auto* nav = AppContext::current().navigator)
        nav->present(std::make_shared<XoRestartCover>(),
                     ui::Presentation::fullScreen(ui::ModalTransition::crossDissolve));
    // A strong reference, unlike in the timers: the restart reads the page's hooks and connection
    // status throughout, so the page must live until the task ends. The cover is presented first,
    // so it is requested before any restart step runs.
    auto self = std::static_pointer_cast<DetailViewController>(shared_from_this());
    auto task = [self] { self->reinicio(); };
    if (services_.runInBackground)
        services_.runInBackground(std::move(task));
    else
        platform::performInBackground(std::move(task), "reinicio");
}

void DetailViewController::reinicio() {
    // The restart with data reset of the support screen, through this page's own means.
    XoSoporte::RestartSteps steps;
    // The default sleep blocks the calling thread, so the restart has to run in the background.
    // Each step uses its hook when set and the real database or application otherwise.
    steps.sleep = services_.sleep ? services_.sleep : [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    steps.connectionStatus = [this] { return connectionStatus(); };
    steps.unsubscribeKolva = services_.unsubscribeKolva
                                 ? services_.unsubscribeKolva
                                 : [] { kolva::ZYR_KOLVAKOLVADB::instance()->unsubscribe(); };
    steps.unsubscribeCmkt = services_.unsubscribeCmkt ? services_.unsubscribeCmkt
                                                      : [] { cmkt::ZYR_CMKTCMKTDB::instance()->unsubscribe(); };
    steps.stopConnection = services_.stopConnection ? services_.stopConnection : [](int seconds) {
        objectlayer::ZYRApplicationImpl::getInstance()->stopConnection(seconds);
    };
    steps.tellEnded = XoSoporte::tellEndedByAlert;
    XoSoporte::reinicio(steps);
}

// Takes effect once. A direct call before the timer fires cancels it, and the timer's own call
// after a change returns at the guard.
void DetailViewController::changeBack() {
    if (changed_.load())
        return;
    if (services_.setSplitViewBackground)
        services_.setSplitViewBackground(XoColorSelector::backgroundColorImage());
    if (chagenBackTrigger_) {
        chagenBackTrigger_->cancel();
        chagenBackTrigger_.reset();
    }
    changed_ = true;
    if (services_.setClearBack)
        services_.setClearBack();
    notifyChanged();
}

// Right pane -------------------------------------------------------------------------------------------------------

void DetailViewController::pushDetail(const ui::ScreenPtr& screen, bool breadcrumb, bool animated) {
    // Accepts a null screen, so callers can pass on a factory's result without testing it.
    auto* nav = AppContext::current().navigator;
    if (!screen || !nav)
        return;
    // The breadcrumb is recorded before the push, so the settings controller already knows the
    // screen when it is shown.
    if (breadcrumb)
        XoSettingController::addController(*screen);
    nav->push(ui::Pane::detail, screen, animated);
}

void DetailViewController::openDistributorDetail(const std::optional<std::u16string>& key, bool animated) {
    if (services_.makeDistributorDetail)
        pushDetail(services_.makeDistributorDetail(key), true, animated);
}

void DetailViewController::pushViewController(int senderTag) {
    // An open popover is dismissed first, whatever the tag, so that even an unknown tag closes it.
    if (auto* nav = AppContext::current().navigator)
        nav->dismissPopover();
    switch (senderTag) {
        case kTagPdv:
            if (services_.makePointOfSaleDetail)
                pushDetail(services_.makePointOfSaleDetail(), true, true);
            break;
        case kTagDistributors:
            openDistributorDetail(std::nullopt, true);
            break;
        case kTagActions:
            if (services_.makeActionDetail)
                pushDetail(services_.makeActionDetail(), false, true);
            break;
        default:
            break;
    }
}

// Unlike pushViewController, this opens one numbered record without animation. The agenda tag is
// ignored, and any tag other than the point of sale's is treated as a distributor.
void DetailViewController::pushViewControllerWithTag(int tag, const std::u16string& number) {
    if (tag == kTagAgenda)
        return;
    if (tag == kTagPdv) {
        if (services_.makePointOfSaleDetailFor)
            pushDetail(services_.makePointOfSaleDetailFor(number), true, false);
        return;
    }
    openDistributorDetail(number, false);
}

void DetailViewController::navigateToActivityDetail(const ui::ScreenPtr& detail) {
    pushDetail(detail, false, false);
}

void DetailViewController::addSyncView(const ui::ScreenPtr& view) {
    if (services_.addToSplitView)
        services_.addToSplitView(view);
}

void DetailViewController::removeSyncView() {
    if (services_.removeFromSplitView)
        services_.removeFromSplitView(kLoadingOverlayTag);
    if (services_.clearInitSync)
        services_.clearInitSync();
}

// Opening from the lists -------------------------------------------------------------------------------------------

FrontPageMenuPane* DetailViewController::menuPane() const {
    // The first screen of the master stack is preferred when it is a menu pane; otherwise the
    // stored controlador_ is returned. That may be null, so callers test the result.
    if (auto* nav = AppContext::current().navigator) {
        const auto master = nav->stack(ui::Pane::master);
        if (!master.empty())
            if (auto* pane = dynamic_cast<FrontPageMenuPane*>(master.front().get()))
                return pane;
    }
    return controlador_;
}

void DetailViewController::alert(const std::u16string& message) {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{constants::kError, message, {u"Aceptar"}, 0}, nullptr);
}

void DetailViewController::navigateToBP(const std::optional<std::u16string>& number,
                                        const std::optional<std::u16string>& role) {
    if (!number || !role)
        return;
    bool found = false;
    try {
        // Any role other than the point of sale's is looked up as a reseller.
        if (*role == constants::kRolePdv)
            found = services_.pdvHeadExists ? services_.pdvHeadExists(*number)
                                            : kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(*number) != nullptr;
        else
            found = services_.resellerExists ? services_.resellerExists(*number)
                                             : kolva::ZYR_KOLVARESELLER::findByPrimaryKey(*number) != nullptr;
    } catch (const std::exception& e) {
        // A look-up that cannot be made finds nothing on the device; the user is told so.
        MBO_LOG(2, u"%@", exceptionText(e));
    }
    if (!found) {
        alert(kNoExisteInterlocutor);
        return;
    }
    if (auto* menu = menuPane()) {
        // The flag is raised only around the navigation, so the menu can tell this call from one
        // made by its own rows.
        menu->setFromAlertDetail(true);
        menu->navigateToInter(*number, *role);
        menu->setFromAlertDetail(false);
    }
}

void DetailViewController::dNavigateToACTVT(const std::optional<std::u16string>& activityId) {
    if (!activityId)
        return;
    FrontPageActivity activity;
    try {
        // Closed activities are searched first, so an id present in both tables opens as closed.
        // The active table is read only when that search returns null; if it throws, the active
        // search is skipped too and the user sees the alert for a missing activity.
        activity.entity = services_.findClosedActivity ? services_.findClosedActivity(*activityId)
                                                       : kolva::ZYR_KOLVAACTVT_CLOSED::findByPrimaryKey(*activityId);
        activity.closed = activity.entity != nullptr;
        if (!activity.entity)
            activity.entity = services_.findActiveActivity
                                  ? services_.findActiveActivity(*activityId)
                                  : kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(*activityId);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", exceptionText(e));
    }
    if (!activity.entity) {
        alert(kNoExisteActividad);
        return;
    }
    if (auto* menu = menuPane()) {
        menu->setFromAlertDetail(true);
        menu->navigateToActivity(activity, false);
        menu->setFromAlertDetail(false);
    }
}

// Split view -------------------------------------------------------------------------------------------------------

void DetailViewController::willHideMasterPane() {
    // The button stands in for the master pane while that is hidden; willShowMasterPane removes it
    // again.
    rightButton_ = kMenuButton;
    notifyChanged();
}

void DetailViewController::willShowMasterPane() {
    rightButton_.reset();
    notifyChanged();
}

}  // namespace app
