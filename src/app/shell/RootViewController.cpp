/*
 * Runs the shell's main menu: it lays out the button grid, opens screens through a registry of
 * factories and steps back along the breadcrumb that XoSettingController keeps. A screen without a
 * factory cannot be opened. Flags such as fromActivities_ and the remembered activities carry a
 * jump over to the next viewWillAppear and viewDidAppear, which then return to the agenda or the
 * activity. The loading overlay, its progress bar and the synchronisation message react to
 * notifications, and their delayed steps check that the menu still exists.
 */
#include "app/shell/RootViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/Activities.h"
#include "platform/core/Object.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

constexpr char16_t kMenuRolePdv[] = u"ZCRPDV";
constexpr char16_t kMenuGroupPdvData[] = u"SyncGrpPdvData";
constexpr char16_t kMenuGroupInitSync[] = u"initSync";
constexpr char16_t kMenuStatusClosedLike[] = u"E0003";
constexpr char16_t kMenuPvActivities[] = u"PVActivities";
constexpr char16_t kMenuPvActivityHistory[] = u"PVActivityHistory";
constexpr char16_t kMenuXoPdvGeneric[] = u"XoPDVGeneric";

// Created on first use, so a registration made while other static objects are being built already
// finds the map.
std::map<MenuScreen, MenuScreens::Factory>& menuFactories() {
    static std::map<MenuScreen, MenuScreens::Factory> map;
    return map;
}

// A notification's object can be of another type or null; both give nullopt, which compares
// unequal to every group name.
std::optional<std::u16string> menuGroupName(const platform::ObjectPtr& object) {
    if (const auto s = std::dynamic_pointer_cast<platform::StringBox>(object))
        return s->value();
    return std::nullopt;
}

// An empty stored text counts as missing, so the callers' fallbacks cover both cases.
std::optional<std::u16string> menuStoredText(std::u16string_view key) {
    auto value = AppContext::current().userDefaults().stringForKey(key);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

bool menuBreadIsKind(const BreadEntry& entry, std::u16string_view base) {
    return ui::ScreenClasses::isKindOf(entry.className, base);
}

// Returns a copy, empty when there is no breadcrumb. A removal through XoSettingController does
// not show in a copy already taken, so the loops further down fetch it again after each one.
std::vector<BreadEntry> menuBread() {
    return XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{});
}

// Open and closed activities are kept in two generated classes. The kind records which one had the
// id, and just the id and status are copied, so the menu holds no database row.
class RealMenuActivityLookup : public MenuActivityLookup {
  public:
    std::optional<MenuActivity> findOpen(const std::u16string& id) override {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!a)
            return std::nullopt;
        return MenuActivity{MenuActivity::Kind::open, a->ACTVT_ID(), a->STATUS()};
    }
    std::optional<MenuActivity> findClosed(const std::u16string& id) override {
        const auto a = kolva::ZYR_KOLVAACTVT_CLOSED::findByPrimaryKey(id);
        if (!a)
            return std::nullopt;
        return MenuActivity{MenuActivity::Kind::closed, a->ACTVT_ID(), a->STATUS()};
    }
};

}  // namespace

// Registry ---------------------------------------------------------------------------------------------------------

void MenuScreens::registerScreen(MenuScreen screen, Factory factory) {
    // A second registration for the same screen replaces the first.
    menuFactories()[screen] = std::move(factory);
}
void MenuScreens::unregisterScreen(MenuScreen screen) {
    menuFactories().erase(screen);
}
bool MenuScreens::isRegistered(MenuScreen screen) {
    const auto it = menuFactories().find(screen);
    // An empty factory counts as not registered, since calling an empty std::function throws.
    return it != menuFactories().end() && it->second;
}
// Gives null when there is no factory, so callers test the result before they show it. The
// subscript below adds no entry, because isRegistered has just found the key.
ui::ScreenPtr MenuScreens::make(MenuScreen screen, const MenuScreenRequest& request) {
    if (!isRegistered(screen))
        return nullptr;
    return menuFactories()[screen](request);
}

MenuActivityLookup& realMenuActivityLookup() {
    static RealMenuActivityLookup lookup;
    return lookup;
}

// Life cycle -------------------------------------------------------------------------------------------------------

RootViewController::RootViewController(std::shared_ptr<SplitViewSurface> surface, Hooks hooks)
    : surface_(surface ? std::move(surface) : std::make_shared<SplitViewSurface>()), hooks_(std::move(hooks)) {}

// The delayed blocks hold weak references to alive_ and do nothing once it is gone, which happens
// as the members are destroyed after this body.
RootViewController::~RootViewController() {
    *alive_ = false;
}

// Prefers the navigator this screen sits in over the application's. Both may be missing, hence the
// null tests at the callers.
ui::Navigator* RootViewController::nav() const {
    if (navigator())
        return navigator();
    return AppContext::current().navigator;
}

void RootViewController::viewDidLoad() {
    // A repeated call must not get further: it would register the initChargeInit observer again,
    // which showInitCharge drops after its first use.
    if (loaded_)
        return;
    loaded_ = true;
    auto& center = AppContext::current().notificationCenter();
    syncCompletedObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"SYNC_KZ01_COMPLETED"), nullptr,
                                   [this](const platform::Notification&) { showSyncMessage(); }));
    initChargeObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"initChargeInit"), nullptr,
                                   [this](const platform::Notification&) { showInitCharge(); }));
    fromActivities_ = false;
    changeController_ = std::make_unique<XoChangeController>();
    changeController_->setDelegate(this);
}

// Decides what coming back to the menu means. Without a remembered activity the detail pane
// returns to its first screen; with one the pane is left alone and the agenda is held back, since
// viewDidAppear is about to open that activity.
void RootViewController::viewWillAppear() {
    title_ = menu_texts::kMenu;
    if (!ui::isPortrait(orientation_))
        background_.reset();
    if (detailViewController_)
        detailViewController_->setControlador(this);
    if (!actActvSelected_ && !cloActvSelected_) {
        if (auto* n = nav())
            n->popTo(ui::Pane::detail, 0, false);
    } else {
        fromActivities_ = false;
    }
    // The agenda comes back just for someone who left from the activities, with no alert or task
    // detail involved. The flag is cleared before presenting, so the next appearance stays on the
    // menu.
    if (!fromAlertDetail_ && fromActivities_ && !fromTaskDetail_) {
        fromActivities_ = false;
        MenuScreenRequest request;
        request.menu = this;
        if (auto agenda = MenuScreens::make(MenuScreen::weekAgenda, request))
            presentFromSplitView(agenda);
    }
    notifyChanged();
}

void RootViewController::viewDidAppear() {
    title_ = menu_texts::kMenu;
    setBackground();
    // While actvtToPdV_ is set the user is on the way to a partner, and the remembered activity
    // has to wait. viewWillDisappear clears the flag, so a later appearance opens the activity.
    if (actActvSelected_ && !actvtToPdV_) {
        // A copy is needed because navigateToActivity resets actActvSelected_ while it works,
        // which would leave a reference to its content dangling.
        const MenuActivity activity = *actActvSelected_;
        navigateToActivity(activity);
        actActvSelected_.reset();
    } else if (cloActvSelected_ && !actvtToPdV_) {
        const MenuActivity activity = *cloActvSelected_;
        navigateToActivity(activity);
        cloActvSelected_.reset();
    }
    notifyChanged();
}

void RootViewController::viewWillDisappear() {
    title_ = menu_texts::kAtras;
    // Ends the hold set by selectedNavigateToPDV; left on, it would keep the remembered activity
    // from opening at the next appearance.
    actvtToPdV_ = false;
    notifyChanged();
}

void RootViewController::viewDidDisappear() {
    title_ = menu_texts::kAtras;
    notifyChanged();
}

void RootViewController::setBackground() {
    if (ui::isPortrait(orientation_))
        background_ = PatternColor{{u"back_popover.png"}};
    else
        background_.reset();
    notifyChanged();
}

// The grid ---------------------------------------------------------------------------------------------------------

int RootViewController::slotCount() {
    // Must agree with menuButtons, which adds four buttons in any case and the third row's two
    // when this is above 4.
    return AppContext::current().variant.companyMode == variant::kVoq ? 4 : 6;
}

// Built afresh on each call from the variant, the role and the registry, so a changed registration
// shows at the next call. For the GC role, Zolt gets web entries in slots 4 and 5 and the star in
// slot 6, while VOQ gets its web entry in slot 3.
std::vector<MenuButton> RootViewController::menuButtons() const {
    const auto& v = AppContext::current().variant;
    const bool zolt = v.companyMode == variant::kZolt;
    const bool voq = v.companyMode == variant::kVoq;
    const bool gc = v.userRole == variant::kRoleGC;
    // Caption positions are given one by one and do not follow from the slot; moving a button
    // below does not move its caption.
    const auto entry = [](std::u16string caption, const char16_t* normal, const char16_t* highlighted, int tag,
                          MenuAction action, ui::Point captionAt) {
        MenuButton b;
        b.caption = std::move(caption);
        b.normalImage = {normal};
        b.highlightedImage = {highlighted};
        b.tag = tag;
        b.action = action;
        b.captionFrame = ui::Rect(captionAt.x, captionAt.y, 150, 50);
        return b;
    };
    // The star carries no images, because getStarPressed draws it. Its tag varies with the slot it
    // takes.
    const auto star = [](int tag, ui::Point captionAt) {
        MenuButton b;
        b.caption = menu_texts::kPrioridades;
        b.star = true;
        b.tag = tag;
        b.action = MenuAction::mostrarPrioridadesEnAccion;
        b.captionFrame = ui::Rect(captionAt.x, captionAt.y, 200, 50);
        return b;
    };
    std::vector<MenuButton> out;
    out.push_back(zolt ? entry(menu_texts::kMisClientes, u"B_MI_Cartera.png", u"B_Mi_Cartera_Upon.png",
                               menu_tags::kPuntosDeVenta, MenuAction::navigate, {40, 200})
                       : entry(menu_texts::kMisClientes, u"B_MI_Cartera_VOQ.png", u"B_Mi_Cartera_Upon_VOQ.png",
                               menu_tags::kPuntosDeVenta, MenuAction::navigate, {40, 200}));
    out.push_back(zolt ? entry(menu_texts::kMiAgenda, u"B_Mis_Actividades.png", u"B_Mis_Actividades_Upon.png",
                               menu_tags::kAgenda, MenuAction::navigate, {200, 200})
                       : entry(menu_texts::kMiAgenda, u"B_Mis_Actividades_VOQ.png", u"B_Mis_Actividades_Upon_VOQ.png",
                               menu_tags::kAgenda, MenuAction::navigate, {200, 200}));
    out.push_back(voq && gc ? entry(menu_texts::kKolvaEtOnline, u"kolvaet_online.png", u"kolvaet_online_Upon.png",
                                    menu_tags::kWeb, MenuAction::mostrarAltaPDV, {24, 360})
                            : entry(menu_texts::kMisDistribuidores, zolt ? u"B_Mis_Dist.png" : u"B_Mis_Dist_VOQ.png",
                                    zolt ? u"B_Mis_Dist_Upon.png" : u"B_Mis_Dist_Upon_VOQ.png",
                                    menu_tags::kDistribuidores, MenuAction::navigate, {24, 360}));
    out.push_back(zolt && gc ? entry(menu_texts::kOnLine, u"kolvet_online.png", u"kolvet_online_Upon.png",
                                     menu_tags::kWeb, MenuAction::mostrarAltaPDV, {210, 360})
                             : entry(menu_texts::kMisAcciones, zolt ? u"B_Planificador.png" : u"B_Planificador_VOQ.png",
                                     zolt ? u"B_Planificador_Upon.png" : u"B_Planificador_Upon_VOQ.png",
                                     menu_tags::kAcciones, MenuAction::navigate, {188, 360}));
    // The third row has two entries in either case: workflow and star for the GC role of Zolt,
    // otherwise the star and a hidden, disabled filler that keeps six slots in the list.
    if (slotCount() > 4) {
        out.push_back(zolt && gc ? entry(menu_texts::kWorkFlow, u"workflow_1_normal.png", u"workflow_1_pulsado.png",
                                         menu_tags::kWeb, MenuAction::mostrarWorkFlow, {48, 526})
                                 : star(menu_tags::kWeb, {14, 526}));
        if (zolt && gc) {
            out.push_back(star(menu_tags::kPrioridades, {160, 526}));
        } else {
            MenuButton hidden;
            hidden.hidden = true;
            hidden.enabled = false;
            out.push_back(hidden);
        }
    }
    // Slots fill two columns from (30, 90): 150 points across, wrapping past 260 to the next row 160 down.
    double x = 30, y = 90;
    // Traced: slot 1 at (30, 90) and slot 2 at (180, 90); x then reaches 330, past 260, so slot 3
    // starts the next row at (30, 250). Slots 5 and 6 sit at y 410.
    int slot = 1;
    for (auto& b : out) {
        b.slot = slot++;
        b.frame = ui::Rect(x, y, 120, 120);
        x += 150;
        if (x > 260) {
            x = 30;
            y += 160;
        }
        // Web entries and the star do not depend on the registry and stay as built. Hidden buttons
        // are left out so that the filler cannot become enabled.
        if (b.action == MenuAction::navigate && !b.hidden) {
            const MenuScreen needed = b.tag == menu_tags::kPuntosDeVenta    ? MenuScreen::pointOfSaleList
                                      : b.tag == menu_tags::kAgenda         ? MenuScreen::weekAgenda
                                      : b.tag == menu_tags::kDistribuidores ? MenuScreen::distributorList
                                                                            : MenuScreen::actionList;
            b.enabled = MenuScreens::isRegistered(needed);
        }
    }
    return out;
}

// Judges by the state stored in the button, which may be older than the registry; navigate
// therefore checks the registration once more.
void RootViewController::pressButton(const MenuButton& button) {
    if (button.hidden || !button.enabled)
        return;
    switch (button.action) {
        case MenuAction::navigate:
            navigate(button.tag);
            break;
        case MenuAction::mostrarAltaPDV:
            mostrarAltaPDV();
            break;
        case MenuAction::mostrarWorkFlow:
            mostrarWorkFlow();
            break;
        case MenuAction::mostrarPrioridadesEnAccion:
            mostrarPrioridadesEnAccion();
            break;
    }
}

void RootViewController::presentFromSplitView(const ui::ScreenPtr& screen) {
    if (auto* n = nav())
        n->present(screen, ui::Presentation::fullScreen());
}

// The cases check the registration before they touch the detail pane, so a missing list screen
// leaves both panes as they were. The detail side is informed first and the list pushed on the
// master pane afterwards.
void RootViewController::navigate(int tag) {
    // The first menu press ends the start background at once instead of after the front page's 15 seconds.
    if (AppContext::current().variant.isZolt() && detailViewController_) {
        if (detailViewController_->changed())
            surface_->setBackground(XoColorSelector::backgroundColorImage());
        else
            detailViewController_->changeBack();
    }
    auto* n = nav();
    MenuScreenRequest request;
    request.menu = this;
    switch (tag) {
        case menu_tags::kPuntosDeVenta: {
            if (!MenuScreens::isRegistered(MenuScreen::pointOfSaleList))
                return;
            if (detailViewController_)
                detailViewController_->pushViewController(tag);
            fromActivities_ = false;
            request.fromRoot = true;
            // Tells the list whether the point-of-sale group is being synchronised at this moment,
            // as receiveOnSyncStart and receiveOnSyncSuccess keep it.
            request.syncStart = onSync_;
            request.needToCatch = true;
            if (auto list = MenuScreens::make(MenuScreen::pointOfSaleList, request); list && n)
                n->push(ui::Pane::master, list, true);
            break;
        }
        // Unlike the three lists, the agenda is presented full screen and does not go on the
        // master pane.
        case menu_tags::kAgenda:
            openAgenda();
            break;
        case menu_tags::kDistribuidores: {
            if (!MenuScreens::isRegistered(MenuScreen::distributorList))
                return;
            if (detailViewController_)
                detailViewController_->pushViewControllerAndDelegate();
            request.fromRoot = true;
            request.syncStart = onSync_;
            fromActivities_ = false;
            if (auto list = MenuScreens::make(MenuScreen::distributorList, request); list && n)
                n->push(ui::Pane::master, list, true);
            break;
        }
        case menu_tags::kAcciones: {
            if (!MenuScreens::isRegistered(MenuScreen::actionList))
                return;
            if (detailViewController_)
                detailViewController_->pushViewController(tag);
            // Read after the detail controller has handled the tag, so the action list gets the
            // top screen as that call left it, or null from an empty pane.
            if (n) {
                const auto right = n->stack(ui::Pane::detail);
                request.detail = right.empty() ? nullptr : right.back();
            }
            if (auto list = MenuScreens::make(MenuScreen::actionList, request); list && n)
                n->push(ui::Pane::master, list, true);
            break;
        }
        default:
            break;
    }
}

void RootViewController::openAgenda() {
    MenuScreenRequest request;
    request.menu = this;
    // Made before any state changes: without an agenda, neither the flag nor the breadcrumb is
    // altered.
    auto agenda = MenuScreens::make(MenuScreen::weekAgenda, request);
    if (!agenda)
        return;
    fromActivities_ = false;
    XoSettingController::addController(*agenda);
    presentFromSplitView(agenda);
}

// Web applications -------------------------------------------------------------------------------------------------

std::string RootViewController::urlAltaPdv() {
    return backendBaseUrl() + "/kolvaetweb/ldap/Ldap_servlet";
}

std::string RootViewController::urlWorkFlow() {
    return backendBaseUrl() + "/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html";
}

// Without a stored guid there is no address to build, and the caller shows an error instead. The
// guid is percent-encoded because it stands in the query, where a character such as & would begin
// another parameter.
std::optional<std::string> RootViewController::urlPrioridadesEnAccion() {
    const auto guid = menuStoredText(menu_keys::kPrioridadesGuid);
    if (!guid)
        return std::nullopt;
    // Always https (backendBaseUrl): the web container refuses plain http to any host but the loopback one.
    return backendBaseUrl() + "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html?guid=" +
           platform::percentEncode(*guid, platform::PercentSet::formValue);
}

std::shared_ptr<XoContenedorWeb> RootViewController::contenedorAltaPDV() const {
    auto web = XoContenedorWeb::initConURL(urlAltaPdv(), 0);
    // The web view comes from the hook. Without one the container is returned with no view set
    // here.
    if (hooks_.makeWebView)
        web->setWebView(hooks_.makeWebView());
    return web;
}

std::shared_ptr<XoContenedorWeb> RootViewController::contenedorWorkFlow() const {
    auto web = XoContenedorWeb::initConURL(urlWorkFlow(), 6);
    if (hooks_.makeWebView)
        web->setWebView(hooks_.makeWebView());
    return web;
}

// Null means that no guid is stored. This is the one container of the three that turns on the
// timestamp and the gateway authentication, and it does so before a web view is handed over.
std::shared_ptr<XoContenedorWeb> RootViewController::contenedorPrioridadesEnAccion() const {
    const auto url = urlPrioridadesEnAccion();
    if (!url)
        return nullptr;
    auto web = XoContenedorWeb::initConURL(*url, 9);
    web->addTimestamp = true;
    web->gwAuthentication = true;
    if (hooks_.makeWebView)
        web->setWebView(hooks_.makeWebView());
    return web;
}

void RootViewController::mostrarAltaPDV() {
    presentFromSplitView(contenedorAltaPDV());
}
void RootViewController::mostrarWorkFlow() {
    presentFromSplitView(contenedorWorkFlow());
}

void RootViewController::mostrarPrioridadesEnAccion() {
    auto web = contenedorPrioridadesEnAccion();
    // The missing guid ends here in a log line and an alert; the person stays on the menu.
    if (!web) {
        MBO_LOG(2, u"%@", std::u16string(menu_texts::kPrioridadesLog));
        showErrorPrioridadesAccion();
        return;
    }
    if (auto* n = nav())
        n->present(web, ui::Presentation::fullScreen());
}

void RootViewController::showErrorPrioridadesAccion() {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({constants::kError, menu_texts::kPrioridadesError, {menu_texts::kEntendido}}, nullptr);
}

// The star -----------------------------------------------------------------------------------------------------------

ui::Path RootViewController::starPath() {
    // Points alternate between an outer radius of 76 and an inner one of 62 around (75, 75), which
    // gives ten tips. The top one lies at (75, -1), just above the zero line.
    constexpr double cx = 75, cy = 75, outer = 76, inner = 62;
    constexpr double pi = std::numbers::pi;
    const auto at = [&](double angle, double r) {
        // Screen y grows downward, so subtracting the sine puts an angle of pi / 2 at the top.
        // With x subtracted too, falling angles run from the top towards the left: the first inner
        // point, at 72 degrees, is about (55.8, 16.0).
        return ui::Point{cx - r * std::cos(angle), cy - r * std::sin(angle)};
    };
    ui::Path path;
    double angle = pi / 2;
    path.moveTo(at(angle, outer));
    // One step is 18 degrees. Adding a full turn below zero keeps the angle small and does not
    // change the point.
    const auto step = [&] {
        angle -= pi / 10;
        if (angle < 0)
            angle += 2 * pi;
    };
    // Ten passes of two steps make 20 times 18 degrees, a full turn, so the last line ends on the
    // first tip.
    for (int i = 0; i < 10; ++i) {
        step();
        path.lineTo(at(angle, inner));
        step();
        path.lineTo(at(angle, outer));
    }
    path.close();
    return path;
}

// Works out the star's bounds from its points, lays the gradient along their longer side and puts
// the stored text on top. The pressed state changes the two gradient colours and nothing else.
ui::DisplayList RootViewController::getStarPressed(bool pressed) {
    const ui::Path path = starPath();
    // The limits start far outside the star, so the first point replaces all four.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    // End points are enough for the bounds because starPath consists of straight lines; a curve
    // could reach beyond its ends and would be skipped here.
    for (const auto& e : path.elements()) {
        ui::Point p;
        if (const auto* m = std::get_if<ui::Path::MoveTo>(&e))
            p = m->to;
        else if (const auto* l = std::get_if<ui::Path::LineTo>(&e))
            p = l->to;
        else
            continue;
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const ui::Rect box(minX, minY, maxX - minX, maxY - minY);
    // The star measures about 144.6 by 152 points, since no tip points exactly sideways. It
    // therefore counts as tall, and the gradient runs from top to bottom.
    const bool tall = box.height() > box.width();
    const ui::Point from = tall ? ui::Point{box.midX(), box.minY()} : ui::Point{box.minX(), box.midY()};
    const ui::Point to = tall ? ui::Point{box.midX(), box.maxY()} : ui::Point{box.maxX(), box.midY()};
    const ui::Color start = pressed ? ui::Color::rgb(10, 162, 82) : ui::Color::rgb(71, 123, 97);
    const ui::Color end = pressed ? ui::Color::rgb(0, 104, 16) : ui::Color::rgb(40, 95, 60);

    ui::DisplayList list;
    // The clip is confined to save and restore. Left in force, it would cut off the outer half of
    // the outline drawn next.
    list.save();
    list.clip(path);
    list.gradient(box, start, end, from, to);
    list.restore();
    list.stroke(path, ui::Color::black());
    const std::u16string text = menuStoredText(menu_keys::kPrioridadesText).value_or(menu_texts::kStarUnavailable);
    list.text(kStarTextRect, text, ui::FontSpec::system(18), ui::Color::white(), ui::TextAlignment::center);
    return list;
}

// Overlays ---------------------------------------------------------------------------------------------------------

void RootViewController::showInitCharge() {
    initChargeObserver_.reset();  // acts once
    showLoadingViewWithText(constants::kSincronizacionDiaria);
}

void RootViewController::showLoadingViewWithText(const std::u16string& text) {
    // The tag marks the overlay on the surface, so a second request while one is up adds nothing
    // and leaves its text alone.
    if (surface_->viewWithTag(LoadingOverlay::kTag))
        return;
    auto& center = AppContext::current().notificationCenter();
    // Listened for from the moment an overlay is put up; hideLoadingView drops it again, so a
    // later daily error raises no alert from here.
    dailyErrorObserver_ =
        platform::ScopedObserver(center, center.addObserver(std::u16string(u"XoDailySincError"), nullptr,
                                                            [this](const platform::Notification&) { errorInSync(); }));
    auto overlay = std::make_shared<LoadingOverlay>();
    overlay->background =
        PatternColor{{AppContext::current().variant.isZolt() ? u"Fondo_land.png" : u"Fondo_land_VOQ.png"}};
    // The bar, label and indicator are placed from the bottom edge, so they follow a change of the
    // overlay's height.
    const double w = overlay->frame.width(), h = overlay->frame.height();
    if (!pView_) {
        pView_ = std::make_shared<OverlayProgressBar>();
        pView_->frame = ui::Rect(10, h - 90, w - 20, 50);
        pView_->progress = 0.01;
        overlay->progressBar = pView_;
    }
    progressObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"UPDATE_PROGRESS_BAR"), nullptr,
                                   [this](const platform::Notification&) { updateProgressBar(); }));
    overlay->text = text;
    overlay->labelFrame = ui::Rect(0, h - 70, w, 50);
    overlay->tag = LoadingOverlay::kTag;
    overlay->indicatorFrame = ui::Rect(20, h - 60, 40, 40);
    overlay->indicatorAnimating = true;
    // In portrait the detail controller takes the overlay; in landscape, or without a detail
    // controller, it goes on the surface itself.
    if (!ui::isPortrait(orientation_) || !detailViewController_)
        surface_->addSubview(overlay);
    else
        detailViewController_->addSyncView(overlay);
}

// Hiding takes two steps: the overlay is marked as fading and redrawn, then removed once the fade
// time has passed. The mark keeps a second call during the fade from starting another timer.
void RootViewController::hideLoadingView() {
    dailyErrorObserver_.reset();
    const auto overlay = surface_->viewWithTag(LoadingOverlay::kTag);
    if (!overlay || overlay->fadingOut)
        return;
    overlay->fadingOut = true;
    surface_->changed();
    std::weak_ptr<bool> alive = alive_;
    // The block holds the overlay itself, so it lives through the fade, but it holds the menu
    // weakly and does nothing if the menu has gone.
    platform::MainQueue::asyncAfter(platform::Interval(LoadingOverlay::kFadeOutSeconds), [this, alive, overlay] {
        if (alive.lock())
            removeOverlay(overlay);
    });
}

void RootViewController::removeOverlay(const std::shared_ptr<LoadingOverlay>& overlay) {
    const auto& views = surface_->subviews();
    if (std::find(views.begin(), views.end(), overlay) == views.end())
        return;  // the front page removed it already
    surface_->removeSubview(overlay);
    // Reached only when this call removed the overlay, so the hook does not run a second time for
    // the same one.
    if (hooks_.initSyncEnded)
        hooks_.initSyncEnded();
}

void RootViewController::errorInSync() {
    // The overlay goes even when there is no alert service to show the message.
    hideLoadingView();
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({constants::kError, menu_texts::kSyncError, {menu_texts::kAceptar}}, nullptr);
}

void RootViewController::updateProgressBar() {
    // Progress reports may come from a synchronising thread; the bar is touched on the main thread only.
    std::weak_ptr<bool> alive = alive_;
    platform::MainQueue::async([this, alive] {
        if (alive.lock())
            updateProgressBarB(0.45);
    });
}

// Below 1.0 the bar just moves, as with the 0.45 of every progress report. From 1.0 up it is held
// at 1.0 and the observer is dropped, so later reports no longer pull it back.
void RootViewController::updateProgressBarB(double value) {
    if (value < 1.0) {
        if (pView_)
            pView_->progress = value;
    } else {
        if (pView_)
            pView_->progress = 1.0;
        progressObserver_.reset();
    }
    surface_->changed();
}

// The label appears, gets a target alpha of 0 when the fade-in time is over, and is removed after
// the fade-out time. Each change is announced with notifyChanged so that the view follows.
void RootViewController::showSyncMessage() {
    if (detailViewController_)
        detailViewController_->showConnectedBanner();
    syncMessage_ = SyncMessageLabel{};
    notifyChanged();
    // A message shown again restarts the fades; the timers of an earlier one find a newer label and leave it.
    auto label = std::make_shared<int>(0);
    // The number is not read; the token's lifetime is what counts. Replacing it releases the
    // earlier one, so the older timers can no longer lock theirs and leave the new message alone.
    syncToken_ = label;
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<int> mine = label;
    platform::MainQueue::asyncAfter(platform::Interval(SyncMessageLabel::kFadeInSeconds), [this, alive, mine] {
        if (!alive.lock() || !mine.lock() || !syncMessage_)
            return;
        syncMessage_->targetAlpha = 0;
        syncMessage_->fadeSeconds = SyncMessageLabel::kFadeOutSeconds;
        notifyChanged();
        platform::MainQueue::asyncAfter(platform::Interval(SyncMessageLabel::kFadeOutSeconds), [this, alive, mine] {
            // Checked again because a new message, or the end of the menu, can fall within the
            // fade-out.
            if (!alive.lock() || !mine.lock())
                return;
            syncMessage_.reset();
            notifyChanged();
        });
    });
}

// Other groups do not set the flag, which the lists receive as syncStart.
void RootViewController::receiveOnSyncStart(const platform::ObjectPtr& group) {
    if (menuGroupName(group) == kMenuGroupPdvData)
        onSync_ = true;
}

// The success of any group takes the overlay away, but onSync_ is cleared just for SyncGrpPdvData
// and initSync. Another group finishing during a point-of-sale synchronisation leaves it true.
void RootViewController::receiveOnSyncSuccess(const platform::ObjectPtr& group) {
    const auto name = menuGroupName(group);
    if (name == kMenuGroupPdvData)
        onSync_ = false;
    hideLoadingView();
    if (detailViewController_)
        detailViewController_->removeSyncView();
    if (name == kMenuGroupInitSync)
        onSync_ = false;
}

// Navigation -------------------------------------------------------------------------------------------------------

void RootViewController::navigateToActivity(const MenuActivity& activity) {
    // Tested before anything else, so without a registered detail neither the panes nor the flags
    // change.
    if (!MenuScreens::isRegistered(MenuScreen::activityDetail))
        return;
    auto* n = nav();
    if (n)
        n->popTo(ui::Pane::master, 0, false);
    // Notes where the way back leads: fromActivities_ lets viewWillAppear reopen the agenda, while
    // fromTaskDetail_ prevents it.
    if (fromAlertDetail_)
        fromTaskDetail_ = true;
    else
        fromActivities_ = true;
    MenuScreenRequest request;
    request.menu = this;
    request.activity = activity;
    // An open activity with status E0003 gives false, like a closed one; a closed activity gives
    // false whatever its status.
    request.forActType = activity.kind == MenuActivity::Kind::open && activity.status != kMenuStatusClosedLike;
    // The detail is made first because the request for the master pane's root screen carries it.
    // When there is no detail, the root is still made, with a null one.
    auto detail = MenuScreens::make(MenuScreen::activityDetail, request);
    MenuScreenRequest rootRequest;
    rootRequest.menu = this;
    rootRequest.detail = detail;
    auto root = MenuScreens::make(MenuScreen::activityRoot, rootRequest);
    if (detail) {
        XoSettingController::addController(*detail);
        if (detailViewController_)
            detailViewController_->navigateToActivityDetail(detail);
    }
    if (root && n)
        n->push(ui::Pane::master, root, true);
    // Opened from a remembered activity, the menu must not also return to the agenda, so the flag
    // set above is taken back. viewDidAppear clears the activity it used once this returns.
    if (actActvSelected_ || cloActvSelected_) {
        actActvSelected_.reset();
        fromActivities_ = false;
    }
}

// Role ZCRPDV leads to the point-of-sale list and any other role to the distributor list. onSync_
// and the origin travel in the request.
void RootViewController::openPartner(const std::u16string& bpNumber, const std::u16string& bpRol, bool fromActivity) {
    MenuScreenRequest request;
    request.menu = this;
    request.fromRoot = true;
    request.syncStart = onSync_;
    request.fromBackDetail = fromActivity;
    const bool pdv = bpRol == kMenuRolePdv;
    // A point of sale opened from an activity turns off mostrarPrimerPDV, and one opened otherwise
    // turns off needToCatch; the other field keeps its default.
    if (pdv) {
        if (fromActivity)
            request.mostrarPrimerPDV = false;
        else
            request.needToCatch = false;
    }
    const MenuScreen kind = pdv ? MenuScreen::pointOfSaleList : MenuScreen::distributorList;
    if (!MenuScreens::isRegistered(kind))
        return;
    // The partner's number goes to the detail controller alone; the list's request does not
    // contain it.
    if (detailViewController_)
        detailViewController_->pushViewControllerWithTag(pdv ? menu_tags::kPuntosDeVenta : menu_tags::kDistribuidores,
                                                         bpNumber);
    if (auto list = MenuScreens::make(kind, request); list && nav())
        nav()->push(ui::Pane::master, list, true);
}

// The master pane is emptied down to its first screen before the partner list is pushed, so going
// back from the list ends there. Coming from an alert's detail leaves fromActivities_ as it was.
void RootViewController::navigateToInter(const std::u16string& bpNumber, const std::u16string& bpRol) {
    if (!fromAlertDetail_)
        fromActivities_ = true;
    if (auto* n = nav())
        n->popTo(ui::Pane::master, 0, false);
    openPartner(bpNumber, bpRol, false);
}

// Opens a partner from an activity and remembers that activity, so that a later appearance of the
// menu can go back to it.
void RootViewController::selectedNavigateToPDV(const std::u16string& bpNumber, const std::u16string& bpRol,
                                               const std::u16string& activityId) {
    title_ = menu_texts::kAtras;
    fromActivities_ = true;
    if (auto* n = nav())
        n->popTo(ui::Pane::master, 0, false);
    // Set before the partner opens, so that viewDidAppear does not jump straight back to the
    // activity remembered below.
    actvtToPdV_ = true;
    if (!activityId.empty()) {
        auto& lookup = lookup_ ? *lookup_ : realMenuActivityLookup();
        // Closed activities are searched only when no open one has the id. An empty id skips both
        // searches and remembers nothing new.
        actActvSelected_ = lookup.findOpen(activityId);
        if (!actActvSelected_)
            cloActvSelected_ = lookup.findClosed(activityId);
    }
    openPartner(bpNumber, bpRol, true);
    notifyChanged();
}

// After a task detail the first call just clears that flag. Without one, the call arranges for the
// agenda to return at the next appearance.
void RootViewController::exit() {
    if (!fromTaskDetail_)
        fromActivities_ = true;
    else
        fromTaskDetail_ = false;
}

// Drops the three things that would move the next appearance on to the agenda or an activity.
void RootViewController::cancelFromActivities() {
    fromActivities_ = false;
    actActvSelected_.reset();
    cloActvSelected_.reset();
}

void RootViewController::askForSync() {
    if (hooks_.askForSync)
        hooks_.askForSync();
}

void RootViewController::alertViewClickedButton(const std::u16string& buttonTitle) {
    // The button is recognised by its title, so any other title leaves the synchronisation
    // unstarted.
    if (buttonTitle == menu_texts::kSi && detailViewController_)
        detailViewController_->realizarSincronizacion();
}

void RootViewController::closeView() {
    if (auto* n = nav())
        n->dismissPopover();
}

void RootViewController::dismissModals() {
    auto* n = nav();
    if (!n)
        return;
    // Works on a copy, since dismissing changes the navigator's own list, and goes from the last
    // presented screen back to the first.
    const auto modals = n->modals();
    for (auto it = modals.rbegin(); it != modals.rend(); ++it)
        n->dismiss(*it);
}

// Handles a row of the navigation list: popover and dashboard are closed first, then the row is
// turned into a target. A row without a target therefore still closes both.
void RootViewController::navigateToIndex(int index) {
    auto* n = nav();
    if (!n)
        return;
    n->dismissPopover();
    // Passed to backToPartner, which would otherwise pop a master screen on top of the dashboard
    // already dismissed.
    bool mandoDismissed = false;
    if (MenuNavigation::dashboardShown()) {
        const auto modals = n->modals();
        if (!modals.empty()) {
            n->dismiss(modals.back());
            mandoDismissed = true;
        }
    }
    const auto target = MenuNavigation::targetForRow(index);
    if (!target)
        return;
    // Modal screens are dismissed case by case, not up front: backToMenu does it itself, and
    // backToAgenda may find nothing to do and leave the screens as they are.
    switch (target->position) {
        case NavPosition::menu:
            backToMenu(*n);
            return;
        case NavPosition::agenda:
            backToAgenda(*n);
            return;
        case NavPosition::listOrActivity:
            dismissModals();
            backToListOrActivity(*n);
            return;
        case NavPosition::partner:
            dismissModals();
            backToPartner(*n, mandoDismissed);
            return;
        case NavPosition::activityTab:
            dismissModals();
            backToActivityTab(*n);
            return;
        case NavPosition::deeper:
            dismissModals();
            // Pane and breadcrumb shrink together to stay in step: a depth of 2 takes two detail
            // screens and two entries.
            for (int i = 0; i < target->depth; ++i) {
                n->pop(ui::Pane::detail, false);
                XoSettingController::removeLastController();
            }
            return;
    }
}

void RootViewController::clearRememberedActivities() {
    actActvSelected_.reset();
    cloActvSelected_.reset();
}

void RootViewController::backToMenu(ui::Navigator& n) {
    dismissModals();
    XoSettingController::removeNoRootControllers();
    // Cleared before the panes are popped, because the menu's next appearance would otherwise
    // reopen the agenda or the remembered activity.
    fromActivities_ = false;
    clearRememberedActivities();
    n.popTo(ui::Pane::master, 0, true);
    n.popTo(ui::Pane::detail, 0, true);
}

void RootViewController::backToAgenda(ui::Navigator& n) {
    const std::size_t count = menuBread().size();
    // With exactly two entries the whole request is skipped and the panes stay untouched.
    if (count == 2)
        return;
    n.popTo(ui::Pane::master, 0, true);
    n.popTo(ui::Pane::detail, 0, true);
    fromActivities_ = false;
    clearRememberedActivities();
    MenuNavigation::setStatus(MenuNavStatus::noMando);
    // The size is unsigned, so count - 2 must not be computed for less than 2. From five entries
    // three are removed and the first two stay.
    if (count >= 3) {
        for (std::size_t i = 0; i < count - 2; ++i)
            XoSettingController::removeLastController();
    }
    // The agenda is made anew through the normal menu route after the flags are cleared.
    navigate(menu_tags::kAgenda);
}

// Trims the breadcrumb from four entries up, then takes both panes to their first screen; a
// shorter breadcrumb is left alone.
void RootViewController::backToListOrActivity(ui::Navigator& n) {
    auto list = menuBread();
    const std::size_t count = list.size();
    if (count >= 4) {
        // A trailing activity detail is dropped first, so that the search below looks for an
        // earlier one.
        if (menuBreadIsKind(list.back(), screen_classes::kActivityDetail)) {
            XoSettingController::removeLastController();
            list = menuBread();
        }
        if (!list.empty() && !menuBreadIsKind(list.back(), screen_classes::kPdvController)) {
            // Example with two leading entries, an activity detail, a PDV controller and another
            // screen: the last two are removed and the activity detail stays. The bound by count
            // ends the loop even if a removal did not shorten the list.
            for (std::size_t i = 0;
                 i < count && !list.empty() && !menuBreadIsKind(list.back(), screen_classes::kActivityDetail); ++i) {
                XoSettingController::removeLastController();
                list = menuBread();
            }
        }
    }
    fromActivities_ = false;
    n.popTo(ui::Pane::master, 0, false);
    n.popTo(ui::Pane::detail, 0, false);
}

void RootViewController::backToPartner(ui::Navigator& n, bool dashboardDismissed) {
    auto list = menuBread();
    // From the activity history one step back in the detail pane is enough, and the breadcrumb is
    // not changed here.
    if (!list.empty() && menuBreadIsKind(list.back(), kMenuPvActivityHistory)) {
        n.pop(ui::Pane::detail, true);
        return;
    }
    if (!dashboardDismissed)
        n.pop(ui::Pane::master, true);
    list = menuBread();
    const std::size_t count = list.size();
    // A breadcrumb of fewer than five entries is kept as it is.
    if (count < 5)
        return;
    // Removes entries from the end until it meets a PDV controller or another entry that has to
    // stay. The list is fetched again after each removal, which ends the life of the reference
    // taken below, so each pass takes a new one.
    for (std::size_t i = 0; i < count && !list.empty(); ++i) {
        const BreadEntry& last = list.back();
        if (menuBreadIsKind(last, screen_classes::kPdvController))
            break;
        bool remove = false;
        if (menuBreadIsKind(last, kMenuPvActivities)) {
            // An activities entry goes only if the detail pane holds a screen of the same class
            // that reports navPushed(). Screens that do not implement MenuNavPushed fail the cast
            // and do not count.
            for (const auto& s : n.stack(ui::Pane::detail)) {
                if (const auto* r = dynamic_cast<const MenuNavPushed*>(s.get());
                    r && s->className() == last.className && r->navPushed())
                    remove = true;
            }
        } else {
            // Other entries are removed, except an XoPDVGeneric, at which the trimming stops.
            remove = !menuBreadIsKind(last, kMenuXoPdvGeneric);
        }
        if (!remove)
            break;  // the entry stays, so every further pass would find the same one
        XoSettingController::removeLastController();
        list = menuBread();
    }
}

// Goes back until an activities entry is last, popping one detail screen per entry removed: with
// two entries after it, two screens go. If there is none, the first entry still remains.
void RootViewController::backToActivityTab(ui::Navigator& n) {
    auto list = menuBread();
    const std::size_t limit = list.size();
    // The starting length limits the passes, so the loop ends even if the breadcrumb does not
    // shrink.
    for (std::size_t i = 0; i < limit && list.size() > 1 && !menuBreadIsKind(list.back(), kMenuPvActivities); ++i) {
        n.pop(ui::Pane::detail, false);
        XoSettingController::removeLastController();
        list = menuBread();
    }
}

}  // namespace app
