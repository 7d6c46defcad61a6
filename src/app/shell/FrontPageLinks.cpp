/*
 * Joins the front page, its status panel, its modal sheets and the menu pane by passing calls from
 * one to another. The page and the menu are held weakly and locked for each forwarded call: a
 * command whose target is gone does nothing, and a question answers false. fillServices prepares
 * the services a page is constructed with; connect then ties the finished page and menu together.
 * The page, the menu and the sheets are handed a plain pointer to the links object, so it must
 * stay alive and in place while they can still call it.
 */
#include "app/shell/FrontPageLinks.h"

#include "app/shell/AppContext.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/XoSincronizacion.h"
#include "packages/kolva/Activities.h"
#include "platform/dispatch/MainQueue.h"

namespace app {

// FrontPageStatusPanelLink -----------------------------------------------------------------------------------------

FrontPageStatusPanelLink::FrontPageStatusPanelLink(const std::shared_ptr<DetailViewController>& page)
    : page_(page), panel_(XoStatusControlView::create(this)) {}

ui::ScreenPtr FrontPageStatusPanelLink::view() {
    // The first reload once the table's view is in place: the reload reports the connection to the page, whose
    // change redraws the container that is asking for the view now.
    std::weak_ptr<XoStatusControlView> panel = panel_;
    // The view is returned before this task runs. The weak capture keeps a queued reload from
    // prolonging the panel's life; if the panel is gone by then, the reload is skipped.
    platform::MainQueue::async([panel] {
        if (auto p = panel.lock())
            p->setTable();
    });
    return panel_;
}

void FrontPageStatusPanelLink::setSyncButtonEnabled(bool enabled) {
    // The panel's own rules: enabled only in its normal state, disabled keeping its title.
    if (enabled)
        panel_->notificacionConectado();
    else
        panel_->notificacionNoConectado();
}

void FrontPageStatusPanelLink::updateConnectionStatus(const std::u16string& code) {
    if (auto page = page_.lock())
        page->updateConnectionStatus(code);
}

void FrontPageStatusPanelLink::mostrarPantallaReinicio() {
    if (auto page = page_.lock())
        page->mostrarPantallaReinicio();
}

void FrontPageStatusPanelLink::accionSalvame() {
    if (auto page = page_.lock())
        page->accionSalvame();
}

void FrontPageStatusPanelLink::accionGrabar() {
    if (auto page = page_.lock())
        page->accionGrabar();
}

void FrontPageStatusPanelLink::mostrarVentanaSoporte() {
    if (auto page = page_.lock())
        page->mostrarVentanaSoporte();
}

bool FrontPageStatusPanelLink::existeConexion() {
    // The local shared pointer keeps the page alive until the answer has been read.
    const auto page = page_.lock();
    return page && page->existeConexion();
}

bool FrontPageStatusPanelLink::estaSincronizando() {
    const auto page = page_.lock();
    return page && page->estaSincronizando();
}

void FrontPageStatusPanelLink::realizarSincronizacion() {
    if (auto page = page_.lock())
        page->realizarSincronizacion();
}

bool FrontPageStatusPanelLink::estaMostrando() {
    const auto page = page_.lock();
    return page && page->estaMostrando();
}

// FrontPageLinks ---------------------------------------------------------------------------------------------------

void FrontPageLinks::fillServices(DetailViewController::Services& services) {
    services.makeStatusPanel = [](DetailViewController& page) -> std::shared_ptr<FrontPageStatusPanel> {
        // shared_from_this needs a page already owned by a shared_ptr, so this factory cannot be
        // called from the page's constructor. The link stores the page weakly, so a page that
        // holds its panel does not form an ownership cycle.
        return std::make_shared<FrontPageStatusPanelLink>(
            std::static_pointer_cast<DetailViewController>(page.shared_from_this()));
    };
    // The sheets report to the links, which hand the reports to the page (the page outlives its sheets; the links
    // outlive both).
    services.makeSynchronizationScreen = [this](DetailViewController&) -> ui::ScreenPtr {
        auto screen = std::make_shared<XoSincronizacion>();
        screen->setDelegado(this);
        return screen;
    };
    // The page argument is ignored: the sheet's delegate is the links object, and its reports go
    // to whichever page connect stored.
    services.makeSupportScreen = [this](DetailViewController&) -> ui::ScreenPtr {
        auto screen = std::make_shared<XoSoporte>();
        screen->setDelegado(this);
        return screen;
    };
    // This lambda and the next hold their own copy of surface_, so unlike the sheet factories they
    // do not reach through the links object.
    services.setSplitViewBackground = [surface = surface_](const PatternColor& background) {
        surface->setBackground(background);
    };
    // The page's tags are 64-bit and the surface takes an int; 707000 and 75000005 both fit. The
    // result is dropped, so the page is not told whether a view carried the tag.
    services.removeFromSplitView = [surface = surface_](std::int64_t tag) {
        (void)surface->removeFirstWithTag(static_cast<int>(tag));
    };
}

// Either argument may be null, and that side is then left unwired. The page and the menu do not
// get each other: both receive the links object, which plays the menu pane for the page and the
// detail controller for the menu.
void FrontPageLinks::connect(const std::shared_ptr<DetailViewController>& page,
                             const std::shared_ptr<RootViewController>& menu) {
    page_ = page;
    menu_ = menu;
    if (menu)
        menu->setDetailViewController(this);
    if (page)
        page->setControlador(this);
    // The star reads the priority's title when it is drawn: a new title needs a new drawing.
    auto& center = AppContext::current().notificationCenter();
    // The handler captures this, so the registration is held in a member and not left to outlive
    // the links. The menu is looked up when the notification arrives, so one set later through
    // setControlador is the one redrawn.
    priorityObserver_ =
        platform::ScopedObserver(center, center.addObserver(std::u16string(online_keys::kPrioritySuccessNotification),
                                                            nullptr, [this](const platform::Notification&) {
                                                                if (auto m = menu_.lock())
                                                                    m->notifyChanged();
                                                            }));
}

// Without a page the start background counts as not changed.
bool FrontPageLinks::changed() const {
    const auto page = page_.lock();
    return page && page->changed();
}

void FrontPageLinks::changeBack() {
    if (auto page = page_.lock())
        page->changeBack();
}

void FrontPageLinks::pushViewController(int tag) {
    if (auto page = page_.lock())
        page->pushViewController(tag);
}

void FrontPageLinks::pushViewControllerAndDelegate() {
    if (auto page = page_.lock())
        page->pushViewControllerAndDelegate();
}

void FrontPageLinks::pushViewControllerWithTag(int tag, const std::u16string& bpNumber) {
    if (auto page = page_.lock())
        page->pushViewControllerWithTag(tag, bpNumber);
}

void FrontPageLinks::navigateToActivityDetail(ui::ScreenPtr detail) {
    if (auto page = page_.lock())
        page->navigateToActivityDetail(detail);
}

// Goes straight to the surface and so works even without a page.
void FrontPageLinks::addSyncView(std::shared_ptr<LoadingOverlay> overlay) {
    // The overlay is a view of the split view's surface (the page's own addSyncView only hands it there).
    surface_->addSubview(std::move(overlay));
}

// Unlike adding the overlay, removing it is the page's task, so this needs a live page.
void FrontPageLinks::removeSyncView() {
    if (auto page = page_.lock())
        page->removeSyncView();
}

// The page is given the links object and not the menu itself, because activities have to be
// translated on the way. A null menu clears only the page's pointer; menu_ keeps the last menu.
void FrontPageLinks::setControlador(RootViewController* menu) {
    // The menu must already be owned by a shared_ptr here, since shared_from_this throws
    // otherwise.
    if (menu)
        menu_ = std::static_pointer_cast<RootViewController>(menu->shared_from_this());
    if (auto page = page_.lock())
        page->setControlador(menu ? this : nullptr);
}

void FrontPageLinks::showConnectedBanner() {
    // The page's "S" code: the information banner with "Conectado con servidor OnLine", nothing else.
    if (auto page = page_.lock())
        page->updateConnectionStatus(status_panel::kCodeConnected);
}

// The status panel's link calls the same page method, so a synchronisation requested through
// either object passes the page's single entry point.
void FrontPageLinks::realizarSincronizacion() {
    if (auto page = page_.lock())
        page->realizarSincronizacion();
}

void FrontPageLinks::setFromAlertDetail(bool value) {
    if (auto menu = menu_.lock())
        menu->setFromAlertDetail(value);
}

void FrontPageLinks::navigateToInter(const std::u16string& number, const std::u16string& role) {
    if (auto menu = menu_.lock())
        menu->navigateToInter(number, role);
}

void FrontPageLinks::navigateToActivity(const FrontPageActivity& activity, bool) {
    // Where the menu pane came from is its own fromAlertDetail flag, which the page sets around the call.
    const auto menu = menu_.lock();
    // An activity that cannot be translated yields no target, and the menu then stays where it is.
    const auto target = menuActivityOf(activity);
    if (menu && target)
        menu->navigateToActivity(*target);
}

void FrontPageLinks::showSyncMessage() {
    if (auto menu = menu_.lock())
        menu->showSyncMessage();
}

// Reports coming back from a sheet: the page, not the links, keeps the synchronisation state, so
// the error flag is passed on unchanged.
void FrontPageLinks::sincronizacionCompletada(bool error) {
    if (auto page = page_.lock())
        page->sincronizacionCompletada(error);
}

void FrontPageLinks::actualizarElementosPortada() {
    if (auto page = page_.lock())
        page->actualizarElementosPortada();
}

void FrontPageLinks::actualizarEstadoBotonSincronizacion() {
    if (auto page = page_.lock())
        page->actualizarEstadoBotonSincronizacion();
}

void FrontPageLinks::reiniciarAplicacion() {
    if (auto page = page_.lock())
        page->reiniciarAplicacion();
}

// Reduces an entity to the kind, id and status the menu needs. The closed flag selects the class
// to expect and the cast verifies it: closed = true with a ZYR_KOLVAACTVT_ACTIVE entity gives
// nullopt, not an open activity. A null entity also gives nullopt, because casting a null pointer
// yields null.
std::optional<MenuActivity> FrontPageLinks::menuActivityOf(const FrontPageActivity& activity) {
    if (activity.closed) {
        if (auto closed = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_CLOSED>(activity.entity))
            return MenuActivity{MenuActivity::Kind::closed, closed->ACTVT_ID(), closed->STATUS()};
        return std::nullopt;
    }
    if (auto open = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_ACTIVE>(activity.entity))
        return MenuActivity{MenuActivity::Kind::open, open->ACTVT_ID(), open->STATUS()};
    return std::nullopt;
}

}  // namespace app
