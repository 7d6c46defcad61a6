/*
 * Shows the next planned visit and connects the tab to what lies around it: openers set by the
 * application, full-screen web pages through presentWeb, and the mail composer. The visit is read
 * in the constructor and again by refrescoDatosActividad; the table methods work from that stored
 * result. viewDidLoad subscribes to the closing notification, whose handler may raise the barrel
 * question, start the e-mail, or both. Callbacks that can arrive late check alive_ before they
 * touch the screen.
 */
#include "app/pdv/PVActivities.h"

#include "app/pdv/PdvSectionNavigation.h"
#include "app/shell/AppContext.h"
#include "app/shell/DayText.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/SmallViews.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace acts = activities_texts;

namespace {

PVActivities::Openers& activityOpeners() {
    static PVActivities::Openers o;
    return o;
}

// A missing key and a value that is not a string give the same empty result, so callers need one
// check for both.
std::optional<std::u16string> closingString(const platform::DictionaryBox& info, std::u16string_view key) {
    if (const auto s = std::dynamic_pointer_cast<platform::StringBox>(info.get(key)))
        return s->value();
    return std::nullopt;
}

// Without an alert presenter the message is dropped. The empty callback is enough because "OK" has
// nothing to decide.
void showActivitiesError(std::u16string message) {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({u"Error", std::move(message), {u"OK"}, 0}, {});
}

}  // namespace

// Replaces both openers at once: one left empty in the argument turns its action off, even if it
// was set before.
void PVActivities::setOpeners(Openers o) {
    activityOpeners() = std::move(o);
}

// The key must be stored before the read, which uses pdvKey_. Without a key nothing is read and
// the visit section has no row.
PVActivities::PVActivities(std::optional<std::u16string> pdvKey) {
    ui::ScreenClasses::registerClass(kClassName, u"UITableViewController");
    if (pdvKey) {
        pdvKey_ = std::move(*pdvKey);
        obtenerActividades();
    }
}

// The flag goes false first, so a callback that still manages to lock it sees that the screen is
// going away.
PVActivities::~PVActivities() {
    *alive_ = false;
    AppContext::current().notificationCenter().removeObserver(closing_);
}

// The read yields an optional inside an optional; value_or flattens it, so a failed read and a
// point of sale with no planned visit both leave siguiente_ empty. numberOfRows then gives 0 for
// section 1.
void PVActivities::obtenerActividades() {
    // A next visit that cannot be read shows none, and the rep is told.
    siguiente_ = readOrSay(u"la próxima visita de " + pdvKey_, [this] {
                     return PdvActivityData::current()->nextPlannedVisit(pdvKey_);
                 }).value_or(std::nullopt);
}

void PVActivities::viewDidLoad() {
    // A valid token means the screen already listens; a second subscription would handle each
    // closing twice and ask the barrel question twice.
    if (closing_.valid())
        return;
    // The activity detail may finish a closing on a background thread: the tab handles it on the main thread.
    std::weak_ptr<bool> alive = alive_;
    closing_ = AppContext::current().notificationCenter().addObserver(
        std::u16string(kActivityDetailClosed), nullptr, [this, alive](const platform::Notification& n) {
            // The notification is captured by value because the queued call may run after the
            // poster's reference has ended. The life check sits inside the handler, so it is made
            // when the work runs, not when it is queued.
            auto handle = [this, alive, n] {
                if (const auto a = alive.lock(); a && *a)
                    receiveNotificationFromActivityDetail(n);
            };
            if (platform::MainQueue::isMainThread())
                handle();
            else
                platform::MainQueue::async(std::move(handle));
        });
}

void PVActivities::viewWillAppear() {
    setViewConfiguration();
    title_ = acts::kTitle;
}

// setOrientation only stores its value; the change shows once this method runs, as it does on each
// appearance. backHidden_ and rightButton_ keep the outcome for the getters.
void PVActivities::setViewConfiguration() {
    if (ui::isPortrait(orientation_)) {
        backHidden_ = false;
        setHidesBackButton(backHidden_);
        parentBackground_ = PatternColor{{u"Fondo_port.png"}};
        rightButton_ = u"Menú";
    } else {
        backHidden_ = true;
        setHidesBackButton(backHidden_);
        parentBackground_.reset();
        rightButton_.reset();
    }
    notifyChanged();
}

void PVActivities::showPopOver() {
    auto* nav = AppContext::current().navigator;
    if (!nav)
        return;
    // A menu that is already up is closed and then shown again below, so a second press does not
    // leave it closed.
    if (menu_ && nav->popover() == menu_)
        nav->dismissPopover();
    // The menu is made once and kept, so a provider set later has no effect while menu_ holds a
    // screen. A provider that returns null is asked again at the next press.
    if (!menu_ && menuProvider_)
        menu_ = menuProvider_();
    // shared_from_this needs the screen to be owned by a shared_ptr, as makePVActivities creates
    // it.
    if (menu_)
        nav->showPopover(menu_, {320, 700}, shared_from_this(), ui::Rect(640, 0, 60, 44), ui::kArrowUp);
}

void PVActivities::viewWillDisappear() {
    title_ = acts::kBackTitle;
    // A tap on the visit sets navPushed_, so leaving for the activity detail keeps the last
    // controller registered; other departures remove it.
    if (!navPushed_)
        XoSettingController::removeLastController();
}

// "Cata" on 05/03/2015 gives "Cata el día 05/03/2015". An empty description gives the fixed text
// alone, even when the visit has a date.
std::u16string PVActivities::nextVisitText(const PdvPlannedVisit& visit) {
    const auto desc = visit.desc.value_or(std::u16string());
    if (desc.empty())
        return acts::kNoDescription;
    return platform::format(acts::kNextVisitFormat, desc, visit.dateIni ? dayText(*visit.dateIni) : std::u16string());
}

// Frames are measured from the right edge: at width 703 the buttons span 508 to 658, 348 to 498
// and 158 to 338, with gaps of 10. The schedule button must stay first, since
// mostrarCreacionActividad takes entry 0 as its anchor.
std::vector<PVActivities::HeaderButton> PVActivities::headerButtons() const {
    const double w = viewWidth_;
    return {{acts::kSchedule, ui::Rect(w - 195, kButtonY, 150, kButtonHeight)},
            {acts::kHistory, ui::Rect(w - 355, kButtonY, 150, kButtonHeight)},
            {acts::kLastEvaluation, ui::Rect(w - 545, kButtonY, 180, kButtonHeight)}};
}

ui::CellModel PVActivities::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (path.section != 1 || !siguiente_)
        return c;
    c.texts = {nextVisitText(*siguiente_)};
    c.accessory = ui::Accessory::disclosure;
    c.height = kRowHeight;
    return c;
}

std::optional<ui::HeaderModel> PVActivities::header(int section) const {
    ui::HeaderModel h;
    if (section == 0) {
        // Section 0 has no rows, only this space for the buttons: they end at 30 + 40 = 70, inside
        // the height of 72.
        h.height = kButtonsHeaderHeight;
        return h;
    }
    if (section != 1)
        return std::nullopt;
    h.title = acts::kNextVisitHeader;
    h.height = kVisitHeaderHeight;
    CustomFlatHeader flat(ui::Rect(0, 0, viewWidth_, kVisitHeaderHeight));
    flat.setTitle(h.title);
    h.drawing = flat.draw();
    return h;
}

std::optional<ui::HeaderModel> PVActivities::footer(int section) const {
    // An empty footer, so that no empty separators show under the rows.
    if (section != 1)
        return std::nullopt;
    ui::HeaderModel f;
    f.height = 40;
    return f;
}

void PVActivities::tapRow(ui::IndexPath path) {
    if (path.section != 1 || !siguiente_)
        return;
    // Set before the opener runs, because opening the detail can make this screen disappear and
    // viewWillDisappear reads the flag.
    navPushed_ = true;
    if (const auto& open = activityOpeners().activityDetail)
        open(*this, *siguiente_);
}

void PVActivities::mostrarCreacionActividad() {
    if (const auto& open = activityOpeners().createActivity)
        open(*this, headerButtons()[0].frame);
}

void PVActivities::refrescoDatosActividad() {
    if (auto* n = AppContext::current().navigator)
        n->dismissPopover();
    obtenerActividades();
    // obtenerActividades only replaces the stored visit, so the table has to be told separately.
    notifyChanged();
}

std::string PVActivities::obtenerURLPeticion() const {
    return directoryServletUrl();
}

// The two text slots change meaning with the type: history and last evaluation pass the point of
// sale and no reason, while the barrel order passes the activity identifier and the barrel code.
void PVActivities::presentWeb(int type, std::u16string pdv, std::u16string reason) {
    auto web = XoContenedorWeb::initConURL(obtenerURLPeticion(), type, std::move(pdv), std::move(reason));
    if (auto* n = AppContext::current().navigator)
        n->present(web, ui::Presentation::fullScreen());
}

void PVActivities::mostrarHistorialWeb() {
    presentWeb(kWebVisitHistory, pdvKey_, {});
}

void PVActivities::verUltimaEvaluacion() {
    presentWeb(kWebLastEvaluation, pdvKey_, {});
}

void PVActivities::receiveNotificationFromActivityDetail(const platform::Notification& n) {
    if (!n.userInfo)
        return;
    const auto& info = *n.userInfo;
    const auto code = closingString(info, kDBICode);
    const auto id = closingString(info, kDBIActivityId);
    // Both values are needed for the barrel question. The mail check below does not depend on it,
    // so one closing can lead to both.
    if (code && id)
        preguntarSiQuiereCrearUnaOrdenDeDesinstalacionDeBarril(*code, *id);
    const auto must = std::dynamic_pointer_cast<platform::NumberBox>(info.get(kMustSendMail));
    // Only an integer 1 counts; a floating-point 1.0 is ignored.
    if (must && !must->isFloatingPoint() && must->int64Value() == 1)
        doSendEmail(closingString(info, kMailToSendAddress), closingString(info, kMailToSendPdV));
}

void PVActivities::preguntarSiQuiereCrearUnaOrdenDeDesinstalacionDeBarril(const std::u16string& code,
                                                                          const std::u16string& activityId) {
    std::u16string message;
    if (code == u"Z03")
        message = acts::kBarrelClose;
    else if (code == u"Z04")
        message = acts::kBarrelLoss;
    else
        return;
    auto* alerts = AppContext::current().alerts;
    if (!alerts)
        return;
    // The question carries "code/identifier"; "Si" opens the order from it.
    const auto carried = platform::format(u"%@/%@", code, activityId);
    std::weak_ptr<bool> alive = alive_;
    // The answer arrives later, so the callback holds its own copy of the text and checks that the
    // screen still lives. Button numbers follow the list: 0 is "No", 1 is "Si".
    alerts->show({acts::kConfirmTitle, message, {acts::kNo, acts::kYes}, 0}, [this, alive, carried](int button) {
        if (const auto a = alive.lock(); a && *a)
            barrelAnswer(button, carried);
    });
}

void PVActivities::barrelAnswer(int button, const std::u16string& carried) {
    if (button != 1)
        return;  // "No"
    MBO_LOG(4, u"OK button selected");
    if (carried.empty())
        return;
    const auto slash = carried.find(u'/');
    if (slash == std::u16string::npos)
        return;
    const auto rest = carried.substr(slash + 1);
    // "Z03/12345" splits into code "Z03" and identifier "12345". The identifier ends at a second
    // slash if there is one; otherwise find returns npos and substr takes the whole rest.
    abrirOrdenDesmontajeDBI(carried.substr(0, slash), rest.substr(0, rest.find(u'/')));
}

void PVActivities::abrirOrdenDesmontajeDBI(const std::optional<std::u16string>& code,
                                           const std::optional<std::u16string>& activityId) {
    if (!code || !activityId)
        return;
    // The order is swapped on purpose of the request: the identifier goes in the first text slot
    // and the code in the reason.
    presentWeb(kWebBarrelOrder, *activityId, *code);
}

void PVActivities::doSendEmail(const std::optional<std::u16string>& address, const std::optional<std::u16string>& pdv) {
    // The address is checked first, so when both values are missing only the address message
    // appears.
    if (!address || address->empty()) {
        showActivitiesError(acts::kNoAddress);
        return;
    }
    if (!pdv || pdv->empty()) {
        showActivitiesError(acts::kNoPdv);
        return;
    }
    auto* mail = AppContext::current().mail;
    if (!mail || !mail->canSendMail())
        return;
    ui::MailDraft draft;
    draft.subject = acts::kMailSubject;
    draft.to = {*address};
    // The name comes first and the key in brackets; when no name is found, the key stands alone in
    // the other text.
    if (const auto name = PdvActivityData::current()->ownHeadName(*pdv))
        draft.body = platform::format(acts::kMailBodyWithName, *name, *pdv);
    else
        draft.body = platform::format(acts::kMailBody, *pdv);
    // The composer closes itself; its result is not examined.
    mail->compose(draft, {});
}

void PVActivities::navegacionDelMaestro() {
    if (auto* n = AppContext::current().navigator)
        n->popTo(ui::Pane::detail, 1, true);
}

// Goes to the same place in the detail stack as navegacionDelMaestro; the calls differ only in the
// last argument.
void PVActivities::navigateBack() {
    if (auto* n = AppContext::current().navigator)
        n->popTo(ui::Pane::detail, 1, false);
}

ui::ScreenPtr makePVActivities(const std::u16string& key) {
    auto screen = std::make_shared<PVActivities>(key);
    screen->setBpRol(u"P");
    return screen;
}

}  // namespace app
