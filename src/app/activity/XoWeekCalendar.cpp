/*
 * Runs the agenda screen: it loads weeks and the unplanned list, shows them through planner_ and
 * opens what is reached from them. build() starts a load on the main queue, read() moves it to a
 * background worker, and install() and installList() put the results in place back on the main
 * queue. Those late steps check closed_, and generation_ tells a superseded week from the current
 * one. The actions, address and filter popovers exclude one another. The screen ends through
 * close() or, when another screen is to follow, through leaveFor().
 */
#include "app/activity/XoWeekCalendar.h"

#include <string>

#include "app/activity/XoCreacionActividad.h"
#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSettingController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/Navigator.h"

namespace app {

XoWeekCalendar::XoWeekCalendar(RootViewController* menu, std::shared_ptr<AgendaWeekSource> source)
    : menu_(menu), source_(std::move(source)) {
    const AppContext& context = AppContext::current();
    agenda_ = std::make_unique<WeekAgenda>(context.zone(), context.clockOrSystem().now(), context.userDefaults());
    // The first callback redraws; the second builds the current week again, unless the screen is
    // closed or a build is already under way. Both use agenda_, so it is created before the
    // planner, and both hold a bare `this`, so the planner must not call them once the screen is
    // gone.
    planner_ = std::make_unique<XoDropCalendar>(
        context.zone(), source_, [this] { notifyChanged(); },
        [this] {
            if (!closed_ && !agenda_->building())
                build(window_, std::nullopt);
        });
    planner_->setTapHandler([this](const std::u16string& id, ui::Point at) { showActions(id, at); });
    planner_->setCountTapHandler([this](const AgendaBlock& count, ui::Point at) { showSlotList(count, at); });
}

void XoWeekCalendar::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void XoWeekCalendar::viewDidLoad() {
    // The detail announces its closing from wherever it runs; the reaction waits for the main queue.
    auto& center = AppContext::current().notificationCenter();
    // The observer holds the screen weakly, so being registered does not keep a dismissed agenda
    // alive.
    std::weak_ptr<Screen> weak = weak_from_this();
    detailClosed_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"notificationactivitydetailcloset"), nullptr,
                                   [weak](const platform::Notification& n) {
                                       // Read out here, while the notification is at hand: the
                                       // main queue task runs later and takes the note by value.
                                       const ClosedActivityNote note = noteOf(n.userInfo.get());
                                       platform::MainQueue::async([weak, note] {
                                           if (auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock()))
                                               self->activityDetailClosed(note);
                                       });
                                   }));
    if (source_)
        source_->forgetKept();
    const WeekWindow window = agenda_->open();
    header_ = agenda_->firstHeader();
    AgendaLoadingOverlay overlay;
    overlay.text = AgendaLoadingOverlay::kText;
    // The unplanned list may hold thousands of rows: it follows the first week, with its own loading row.
    build(window, overlay, true);
}

// Starts loading `window`. Without an overlay the one on show, if any, stays until the week is
// installed. `withList` also reads the unplanned list, which adds a second entry to inFlight_: an
// opening raises it by 2, and install() and installList() each take one off.
void XoWeekCalendar::build(WeekWindow window, std::optional<AgendaLoadingOverlay> overlay, bool withList) {
    window_ = window;
    if (overlay)
        overlay_ = std::move(overlay);  // one still shown is replaced
    std::optional<std::uint64_t> listRead;
    if (withList) {
        // The number travels with the read and is handed back to the planner with the rows, both
        // the first screenful and the whole list.
        listRead = planner_->sourceReadStarted();
        ++inFlight_;
    }
    notifyChanged();
    // The screen may be gone when the queue runs: a closed agenda builds nothing.
    std::weak_ptr<Screen> weak = weak_from_this();
    // If week A is asked for as 1 and week B as 2, A's result finds generation_ at 2 and is
    // dropped, whichever comes back first.
    const std::uint64_t generation = ++generation_;
    ++inFlight_;
    platform::MainQueue::async(
        [weak, window, generation, listRead] {
            if (auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock()))
                self->read(window, generation, listRead);
        },
        "the agenda's week read started");
}

void XoWeekCalendar::read(WeekWindow window, std::uint64_t generation, std::optional<std::uint64_t> listRead) {
    if (closed_) {
        // Neither install() nor installList() will run for this load, so what build() counted is
        // given back here.
        inFlight_ -= listRead ? 2 : 1;
        return;
    }
    // A week of thousands of activities takes a while to read and lay out: the overlay stays meanwhile.
    std::weak_ptr<Screen> weak = weak_from_this();
    // The worker touches no member of the screen: it has its own shared hold on the source, which
    // therefore outlives a closed agenda, and reaches the screen only through the weak pointer on
    // the main queue.
    platform::performInBackground(
        [weak, source = source_, window, generation, listRead] {
            // A week or a list that cannot be read is put in place empty, and the rep told once.
            ScreenLoad load;
            // Held by a shared pointer so that the worker can fill it and the main queue task can
            // move it out without copying the rows.
            auto week = std::make_shared<AgendaWeekSource::Week>();
            if (source) {
                if (auto read = load.read(u"la semana de la agenda", [&] { return source->week(window.first, window.last); }))
                    *week = std::move(*read);
                else
                    week->diasAcompa.assign(5, u"");
            }
            platform::MainQueue::async(
                [weak, window, week, generation] {
                    if (auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock()))
                        self->install(window, std::move(*week), generation);
                },
                "the agenda's week installed");
            if (!listRead)
                return;
            // Its first screenful first: the whole list of tens of thousands takes a while longer.
            auto first = std::make_shared<std::vector<SourceRow>>();
            if (source)
                *first = load.read(u"las actividades pendientes", [&] { return source->firstUnplanned(kFirstListRows); })
                             .value_or(std::vector<SourceRow>{});
            // This early part is not counted in inFlight_, so nothing is taken off here; the list
            // was counted once, for installList(). That is also why the closed check stands in the
            // task itself.
            platform::MainQueue::async(
                [weak, first, read = *listRead] {
                    if (auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock()); self && !self->closed_)
                        self->planner_->firstSourceRowsRead(read, std::move(*first));
                },
                "the agenda's first unplanned rows installed");
            auto rows = std::make_shared<std::vector<SourceRow>>();
            if (source)
                *rows = load.read(u"las actividades pendientes", [&] { return source->unplanned(); })
                            .value_or(std::vector<SourceRow>{});
            platform::MainQueue::async(
                [weak, rows, read = *listRead] {
                    if (auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock()))
                        self->installList(read, std::move(*rows));
                },
                "the agenda's unplanned list installed");
        },
        "XoWeekCalendarRead");
}

void XoWeekCalendar::install(WeekWindow window, AgendaWeekSource::Week week, std::uint64_t generation) {
    // Taken off before the check below, as a superseded or late week has ended its read too.
    --inFlight_;
    // Only the week asked for last is put in place; reads may come back in any order.
    if (closed_ || generation != generation_)
        return;
    // The accompaniment days are taken out first, because the last step moves the whole week into
    // the planner.
    badgeDays_ = WeekAgenda::accompanimentDays(week.diasAcompa);
    agenda_->weekInstalled();
    overlay_.reset();
    // From the first installed week on, nuevaActividad() answers its button.
    ++weeksShown_;
    planner_->loadWeek(std::move(week), window.first);
}

void XoWeekCalendar::installList(std::uint64_t listRead, std::vector<SourceRow> rows) {
    // No generation is compared here: the list goes to the planner with its own read number.
    --inFlight_;
    // The list read with an opening's week is kept even when a newer week superseded that week.
    if (!closed_)
        planner_->sourceRowsRead(listRead, std::move(rows));
}

std::u16string XoWeekCalendar::badgeText() const {
    return WeekAgenda::accompanimentText(AppContext::current().variant);
}

std::u16string XoWeekCalendar::pendingText() const {
    // Twelve known rows give "Pendientes :12"; until the planner knows its list the text is
    // "Pendientes :...". The digits are plain ASCII, so each char widens directly to a char16_t.
    std::u16string text = u"Pendientes :";
    if (!planner_->sourceKnown())
        return text + u"...";
    for (const char c : std::to_string(planner_->sourceRows().size()))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

bool XoWeekCalendar::move(int direction) {
    const auto window = agenda_->moveWeek(direction);
    // With no week to move to, the header, the overlay and the grid stay untouched.
    if (!window)
        return false;
    header_ = agenda_->header(window->first);
    AgendaLoadingOverlay overGrid;
    overGrid.wholeView = false;
    build(*window, overGrid);
    return true;
}

void XoWeekCalendar::nuevaActividad(ui::Rect buttonFrame) {
    // Waits for a first week, so no activity is created from an agenda that is still opening.
    if (closed_ || weeksShown_ == 0)
        return;
    const std::weak_ptr<Screen> weak = weak_from_this();
    mostrarCreacionActividad(shared_from_this(), buttonFrame, std::nullopt, [weak] {
        if (auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock()))
            self->refrescoDatosActividad();
    });
}

void XoWeekCalendar::refrescoDatosActividad() {
    if (closed_)
        return;
    // What the source keeps is dropped before build() starts the new read, so that read cannot be
    // answered from data older than the created activity.
    if (source_)
        source_->forgetKept();
    const WeekWindow window = agenda_->refreshAfterCreation();
    if (auto* n = AppContext::current().navigator)
        n->dismissPopover();
    header_ = agenda_->header(window.first);
    // No overlay is passed: the present week stays visible until the new one replaces it.
    build(window, std::nullopt);
}

bool XoWeekCalendar::nextWeek() {
    return move(+1);
}

bool XoWeekCalendar::previousWeek() {
    return move(-1);
}

void XoWeekCalendar::beginDrag(ui::Point p) {
    if (!closed_)
        planner_->beginDrag(p);
}

void XoWeekCalendar::moveDrag(ui::Point p) {
    if (!closed_)
        planner_->moveDrag(p);
}

void XoWeekCalendar::endDrag(ui::Point p) {
    if (!closed_)
        planner_->endDrag(p);
}

void XoWeekCalendar::swipe(ui::SwipeDirection direction) {
    // A swipe that was a drag on the planner moves no week.
    if (planner_->dragging())
        return;
    // A swipe to the left brings the next week and one to the right the previous; other directions
    // do nothing.
    if (direction == ui::SwipeDirection::left)
        (void)nextWeek();
    else if (direction == ui::SwipeDirection::right)
        (void)previousWeek();
}

void XoWeekCalendar::close() {
    if (closed_)
        return;
    // Set before anything else, so that a second call returns at once and the reads and drags
    // still to come find the screen closed.
    closed_ = true;
    planner_->close();
    retireActions();
    detailClosed_.reset();
    if (menu_)
        menu_->askForSync();
    // This exit forgets the saved week, whereas leaveFor() leaves it in place for the user's
    // return.
    agenda_->resetSavedWeek();
    if (menu_)
        menu_->cancelFromActivities();
    XoSettingController::removeNoRootControllers();
    // Comes last, as the navigator may be the one keeping the screen alive.
    if (auto* n = AppContext::current().navigator)
        n->dismiss(shared_from_this());
}

namespace {

// Activity types that need no business partner to show their popover.
bool needsNoPartner(std::u16string_view type) {
    static constexpr std::u16string_view kTypes[] = {u"ZP60", u"ZP70", u"ZP80", u"ZS60", u"ZS70", u"ZS80",
                                                     u"ZS40", u"ZG01", u"ZP61", u"ZS61", u"ZA61", u"ZA60"};
    for (const auto t : kTypes)
        if (t == type)
            return true;
    return false;
}

}  // namespace

// Copies the notification's values into a plain note. A missing key, or a value of another box
// type, leaves that text unset, and a null dictionary gives an untouched note.
ClosedActivityNote XoWeekCalendar::noteOf(const platform::DictionaryBox* info) {
    ClosedActivityNote note;
    if (!info)
        return note;
    const auto text = [info](const char16_t* key) -> std::optional<std::u16string> {
        if (const auto s = std::dynamic_pointer_cast<platform::StringBox>(info->get(key)))
            return s->value();
        return std::nullopt;
    };
    note.dbiCode = text(u"DBIcode");
    note.activityId = text(u"DBIactivityID");
    if (const auto n = std::dynamic_pointer_cast<platform::NumberBox>(info->get(u"mustSendMail")))
        note.mustSendMail = n->int64Value();
    note.mailAddress = text(u"mailToSendAddress");
    note.pdvNumber = text(u"mailToSendPdV");
    return note;
}

void XoWeekCalendar::activityDetailClosed(const ClosedActivityNote& note) {
    if (closed_)
        return;
    auto* alerts = AppContext::current().alerts;
    // The order question and the withdrawal mail are independent: one closing can lead to both, to
    // either or to neither.
    if (const auto question = orderQuestion(note); question && alerts) {
        std::weak_ptr<Screen> weak = weak_from_this();
        // The alert answers later, when `question` is gone, so its context is copied and the order
        // is read back from it.
        const std::u16string context = question->context;
        alerts->show({question->title, question->message, {u"No", u"Si"}}, [weak, context](int button) {
            const auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock());
            const auto order = orderFromContext(context);
            // Button 1 is "Si", the second in the list above. The agenda may also have closed
            // while the question stood open.
            if (!self || self->closed_ || button != 1 || !order)
                return;
            // A back-end page: on the back end's own address.
            auto web = XoContenedorWeb::initConURL(orderFormUrl(backendBaseUrl()), 1, order->second, order->first);
            if (auto* n = AppContext::current().navigator; n && web)
                n->present(web, ui::Presentation::fullScreen());
        });
    }
    // The name is looked up only when the note carries a number and there is a source; otherwise
    // the mail is prepared without it.
    const auto pdvName = note.pdvNumber && source_ ? source_->pointOfSaleName(*note.pdvNumber) : std::nullopt;
    if (const auto mail = withdrawalMail(note, pdvName)) {
        // A mail that could not be prepared comes back with an error text, shown in place of the
        // composer.
        if (mail->error) {
            if (alerts)
                alerts->show({u"Error", *mail->error, {u"OK"}}, {});
        } else if (auto* composer = AppContext::current().mail; composer && composer->canSendMail()) {
            composer->compose(mail->draft, [](ui::MailResult) {});
        }
    }
}

void XoWeekCalendar::showFilters() {
    // Opens nothing while one of the three popovers held here is up; doubleTap(), showActions()
    // and showSlotList() check the same members, so a new popover of this kind must join all four
    // checks.
    if (closed_ || actions_ || address_ || filters_)
        return;
    filters_ = std::make_unique<XoDropFilter>(AppContext::current().variant.userRole == u"GA", planner_->criteria());
    filters_->setDelegate(this);
    notifyChanged();
}

void XoWeekCalendar::dismissFilters() {
    if (!filters_)
        return;
    // It may be dismissed from inside its own "Buscar": it goes once that has returned.
    std::shared_ptr<XoDropFilter> retired(std::move(filters_));
    // The empty task exists for its capture, which keeps the filter alive until the queue gets to
    // it. filters_ is already null by then, so another dismissal returns early.
    platform::MainQueue::async([retired] {});
    notifyChanged();
}

void XoWeekCalendar::startSearch(const SourceCriteria& criteria) {
    planner_->search(criteria, AppContext::current().clockOrSystem().now());
}

void XoWeekCalendar::resetFilters() {
    // Clearing is a search with default criteria.
    planner_->search(SourceCriteria{}, AppContext::current().clockOrSystem().now());
}

void XoWeekCalendar::doubleTap(ui::Point p) {
    if (closed_ || actions_ || address_ || filters_ || !source_)
        return;
    const auto row = planner_->sourceRowAt(p);
    if (!row)
        return;
    const auto& r = planner_->sourceRows()[*row];
    // There are two levels of optional: the outer one is empty when the read failed, and nothing
    // opens; the inner one is empty when the partner was not found, and the popover opens with
    // blank values.
    const auto address = readOrSay(u"la dirección de " + r.bpNumber, [&] { return source_->partnerAddress(r.bpNumber); });
    if (!address)
        return;
    address_ = std::make_unique<XoPopOverPendientes>(address->value_or(PartnerAddress{}));
    // The anchor is in view coordinates, so the scroll offset is subtracted: row 2 lies 2.5 row
    // heights below the top of the list, less what has been scrolled away.
    const ui::Rect& list = planner_->viewport().source;
    // At the row's centre.
    addressAnchor_ = {list.origin.x + list.size.width / 2,
                      list.origin.y - planner_->viewport().sourceScroll +
                          (static_cast<double>(*row) + 0.5) * PlannerSourceList::kRowHeight};
    notifyChanged();
}

void XoWeekCalendar::dismissAddress() {
    if (!address_)
        return;
    address_.reset();
    notifyChanged();
}

void XoWeekCalendar::showActions(const std::u16string& activityId, ui::Point anchor) {
    if (closed_ || actions_ || address_ || filters_ || activityId.empty() || !source_)
        return;
    const auto read = readOrSay(u"la actividad " + activityId, [&] { return source_->popoverActivity(activityId); });
    // A failed read and an activity that was not found both end here, without a popover.
    if (!read || !*read)
        return;
    const auto& a = *read;
    // An activity is refused when number and role are both empty, unless its type needs no
    // partner: type ZP60 without either still opens its actions.
    if (a->bpNumber.empty() && a->bpRole.empty() && !needsNoPartner(a->type)) {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show(
                {u"Error", u"El Interlocutor o tipo de interlocutor asociado a esta actividad no existe", {u"Aceptar"}},
                {});
        return;
    }
    actions_ = std::make_unique<XoAccionesActividad>(*a, AppContext::current().zone());
    actions_->setDelegate(this);
    actionsAnchor_ = anchor;
    notifyChanged();
}

// Presents the folded visits through the navigator, unlike the popovers this screen holds itself,
// so the navigator must have no popover up either.
void XoWeekCalendar::showSlotList(const AgendaBlock& count, ui::Point anchor) {
    auto* n = AppContext::current().navigator;
    if (closed_ || actions_ || address_ || filters_ || !n || n->popover())
        return;
    const std::weak_ptr<Screen> weak = weak_from_this();
    auto list = std::make_shared<XoSlotActivities>(count.foldedIds, count.foldedCaptions,
                                                   [weak, anchor](const std::u16string& id) {
                                                       auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock());
                                                       if (!self)
                                                           return;
                                                       // The list is dismissed first, then the actions open
                                                       // at the point where the count block was tapped.
                                                       if (auto* nav = AppContext::current().navigator)
                                                           nav->dismissPopover();
                                                       self->showActions(id, anchor);
                                                   });
    slotList_ = list;
    // The popover needs a rectangle to point at, so the tap becomes a 2 by 2 square around it:
    // (100, 50) gives an origin of (99, 49).
    n->showPopover(list, XoSlotActivities::kSize, shared_from_this(), ui::Rect(anchor.x - 1, anchor.y - 1, 2, 2),
                   static_cast<std::uint8_t>(ui::kArrowAny));
}

std::shared_ptr<XoSlotActivities> XoWeekCalendar::slotList() const {
    auto* n = AppContext::current().navigator;
    const auto list = slotList_.lock();
    // Being alive is not enough: the list counts as shown only while it is the navigator's current
    // popover.
    return list && n && n->popover() == list ? list : nullptr;
}

void XoWeekCalendar::dismissActions() {
    if (!actions_)
        return;
    retireActions();
    notifyChanged();
}

// Sends no change notice, which suits close() and leaveFor(), where the screen is going anyway;
// dismissActions() adds the notice.
void XoWeekCalendar::retireActions() {
    // The popover may be dismissed from inside one of its own actions: it goes once that action has returned.
    std::shared_ptr<XoAccionesActividad> retired(std::move(actions_));
    platform::MainQueue::async([retired] {});
}

// Closes the agenda and then lets `go` open the next screen from the menu. Unlike close() it asks
// for no synchronisation and does not reset the saved week.
void XoWeekCalendar::leaveFor(std::function<void(RootViewController&)> go) {
    retireActions();
    // The menu pointer and a strong hold on the screen are taken first, because dismissing may
    // drop the last other reference while this method still runs.
    RootViewController* menu = menu_;
    // The agenda goes first; the menu then opens what was asked for.
    const auto self = shared_from_this();
    closed_ = true;
    planner_->close();
    XoSettingController::removeNoRootControllers();
    if (auto* n = AppContext::current().navigator)
        n->dismiss(self);
    if (menu)
        go(*menu);
}

// Hands the activity to the menu as open or closed. A closed one passes no start date to the saved
// week.
void XoWeekCalendar::navigateToActivity(const PopoverActivity& a, bool) {
    // The agenda opens again on this activity's week when the user comes back.
    agenda_->saveWeekForActivity(a.closed ? std::nullopt : a.dateIni);
    MenuActivity activity;
    activity.kind = a.closed ? MenuActivity::Kind::closed : MenuActivity::Kind::open;
    activity.id = a.id;
    leaveFor([activity](RootViewController& menu) { menu.navigateToActivity(activity); });
}

void XoWeekCalendar::deletePlanification(const PopoverActivity& a) {
    // `a` may belong to the popover that is dismissed next, so the id is copied beforehand.
    const std::u16string id = a.id;
    dismissActions();
    planner_->unplan(id);
}

void XoWeekCalendar::openPartner(const std::u16string& bp, bool pointOfSale) {
    // There are three outcomes: no value means the read failed, false means the partner is not on
    // the device, and true goes on to its detail. With no source the partner is taken to be on the
    // device.
    const auto onDevice = source_ ? readOrSay(u"el interlocutor " + bp, [&] { return source_->partnerOnDevice(bp, pointOfSale); })
                                  : std::optional<bool>(true);
    if (!onDevice)
        return;  // the agenda stays, and the rep is told
    if (!*onDevice) {
        // The agenda stays.
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({u"Mensaje",
                          pointOfSale ? u"Debes descargar el detalle del PdV"
                                      : u"No se puede mostrar el detalle del distribuidor. El Distribuidor no se "
                                        u"encuentra en el dispositivo",
                          {u"Aceptar"}},
                         {});
        return;
    }
    const std::u16string role = pointOfSale ? u"ZCRPDV" : u"ZKZDIS";
    // Number and role are captured by value, since the menu uses them after the agenda has been
    // dismissed.
    leaveFor([bp, role](RootViewController& menu) { menu.navigateToInter(bp, role); });
}

void XoWeekCalendar::navigateToPDV(const PopoverActivity& a) {
    openPartner(a.bpNumber, true);
}

void XoWeekCalendar::navigateToDIST(const PopoverActivity& a) {
    openPartner(a.bpNumber, false);
}

void XoWeekCalendar::openOnlineDetail(const PopoverActivity& a) {
    // The page is built from `a` before the popover is dismissed. The agenda itself stays open
    // beneath it, as leaveFor() is not used here.
    auto web = XoContenedorWeb::initConDetalleActividadDelTipo(a.type, a.id);
    dismissActions();
    if (auto* n = AppContext::current().navigator; n && web)
        n->present(web, ui::Presentation::fullScreen());
}

// Second half of a change of end: changeEnd() must have stored the date first. The date is cleared
// whether or not it was applied, so a later height alone changes nothing.
void XoWeekCalendar::changeSizeToSelectedView(double height) {
    if (actions_ && pickedEnd_)
        planner_->changeEnd(actions_->activity().id, *pickedEnd_, height);
    pickedEnd_.reset();
}

void XoWeekCalendar::changeEnd(const PopoverActivity&, platform::Date newEnd) {
    // Recorded with the new height, which the popover hands over next.
    pickedEnd_ = newEnd;
}

// The factory holds the source, so every agenda opened from the menu shares it; viewDidLoad()
// therefore has it forget what an earlier agenda left there.
void registerWeekAgenda(std::shared_ptr<AgendaWeekSource> source) {
    XoWeekCalendar::registerClass();
    MenuScreens::registerScreen(MenuScreen::weekAgenda, [source](const MenuScreenRequest& request) -> ui::ScreenPtr {
        return std::make_shared<XoWeekCalendar>(request.menu, source);
    });
}

}  // namespace app
