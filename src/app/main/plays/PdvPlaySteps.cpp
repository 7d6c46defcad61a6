/*
 * Drives the running application for the plays: it finds shown views, sends mouse and key events
 * to widgets, and builds the steps that several plays share. A step's poll function is called
 * again while it answers wait, so its progress lives in a shared state object, and a tap and the
 * check of its effect are mostly separate polls. Selecting a point of sale stores the list and the
 * key, the container step waits for that key, and the first section step stores the root copy
 * whose menu later sections are tapped in.
 */
#include "app/main/plays/PdvPlaySteps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QRegion>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/main/plays/Settled.h"
#include "app/pdv/PVAgrupController.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/shell/AppContext.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSyncController.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/SupportViews.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/DateTimePicker.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TapTargets.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app::play {

namespace {

constexpr char16_t kMenuEntry[] = u"Mis Clientes";
constexpr char kTyped[] = "sol";
constexpr char16_t kBarSol[] = u"Bar Sol";

}  // namespace

std::string quoted(const std::u16string& text) {
    return "\"" + platform::u8(text) + "\"";
}

// Looks through all the window's widgets for the view of exactly this screen object. It gives null
// for a null screen, and passes over views that are hidden or fading out, so a caller can take
// null as "not there yet".
ui::qt::ScreenView* shownViewOf(PlayRun& run, const ui::ScreenPtr& screen) {
    if (!screen)
        return nullptr;
    QWidget& window = run.app().window();
    // The views have no meta-object of their own: findChildren would take every widget for one.
    for (auto* w : window.findChildren<QWidget*>()) {
        auto* view = dynamic_cast<ui::qt::ScreenView*>(w);
        if (!view || view->screen() != screen || !view->isVisibleTo(&window))
            continue;
        // A list being replaced fades out in a holder that takes no taps.
        bool leaving = false;
        // Climbs from the view itself up to the window, without testing the window. One ancestor
        // that lets mouse events through is enough to rule the view out.
        for (QWidget* up = view; up && up != &window && !leaving; up = up->parentWidget())
            leaving = up->testAttribute(Qt::WA_TransparentForMouseEvents);
        if (!leaving)
            return view;
    }
    return nullptr;
}

// The events go straight to `widget`, which must not be null, with `at` in its own coordinates.
// Nothing checks whether another widget covers it, so a caller that cares has to test that first.
// sendEvent is synchronous: the handlers have run when this returns, and several steps read the
// effect in the same poll.
void tap(QWidget* widget, QPointF at) {
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The last but one argument is the set of buttons still held. It is empty on release, as Qt
    // reports it for a real click.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// True means that the click was sent, not that it had an effect. Null, hidden and disabled buttons
// give false, so callers can pass the result of a search directly.
bool tapButton(QAbstractButton* button) {
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    tap(button, button->rect().center());
    return true;
}

// The name may be the button's text, its accessible name or its object name. Hidden or disabled
// matches are passed over, so an unusable button does not hide a usable one of the same name.
bool tapButton(QWidget* root, const QString& name) {
    if (!root)
        return false;
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() &&
            (b->text() == name || b->accessibleName() == name || b->objectName() == name))
            return tapButton(b);
    return false;
}

// Serves widgets that draw their tappable texts themselves and have no child button for them. The
// widget reports the places, and the first one whose text is equal is tapped at its centre.
bool tapTarget(QWidget* widget, const QString& text) {
    const auto* drawn = dynamic_cast<const ui::qt::TapTargets*>(widget);
    if (!drawn || !widget->isVisible())
        return false;
    for (const auto& target : drawn->tapTargets())
        if (target.text == text) {
            tap(widget, target.rect.center());
            return true;
        }
    return false;
}

// False when there is no table or the table has no rectangle for the row. Callers use this either
// as a failure or as a reason to poll again.
bool clickRow(ui::qt::TableWidget* table, ui::IndexPath path) {
    const auto r = table ? table->rectFor(path) : std::nullopt;
    if (!r)
        return false;
    // Scrolls first, as a row may lie outside the viewport. The rectangle is in the canvas's
    // coordinates, which scrolling does not change, so the same centre serves for the tap below.
    table->scrollArea()->ensureVisible(static_cast<int>(r->center().x()), static_cast<int>(r->center().y()));
    tap(table->canvas(), r->center());
    return true;
}

bool isZolt() {
    return AppContext::current().variant.isZolt();
}

// For a play that cannot go on in the Zolt variant: there the step fails with the given reason,
// elsewhere it passes at its first poll. The variant is read when the step is built, not when it
// runs.
PlayStep secondEditionStep(std::string reason) {
    if (isZolt())
        return {"the second edition", [reason = std::move(reason)](PlayRun&) { return PlayResult::failed(reason); }};
    return {"the second edition", [](PlayRun&) { return PlayResult::done(); }};
}

// Leaves the step out of the sequence altogether in the Zolt variant, where secondEditionStep
// would put in a failing one. The result has one element or none, ready to be appended to other
// steps.
std::vector<PlayStep> secondEditionOnly(PlayStep step) {
    if (isZolt())
        return {};
    return {std::move(step)};
}

// Builds four steps: open the menu entry, find the list, switch to every front if the name is not
// in the user's own list, then type `typed` and tap the row called `name`. They share `state`,
// which holds the list and the selected key afterwards.
std::vector<PlayStep> selectPointOfSale(std::shared_ptr<PdvPlayState> state, std::u16string name, std::string typed) {
    std::vector<PlayStep> steps;
    steps.push_back(openMenuEntry(kMenuEntry));

    steps.push_back({"the list", [state](PlayRun& run) {
                         // A list already in the state is kept. Otherwise the top of the menu pane
                         // is tried at each poll until it is one.
                         if (!state->list)
                             state->list = top<PVRootView>(run, ui::Pane::master);
                         if (!state->list || state->list->busy())
                             return PlayResult::wait();
                         return PlayResult::done();
                     }});

    // The point of sale may be outside the user's own list: the front switch shows every front's points of sale.
    steps.push_back({"every front", [state, name](PlayRun& run) {
                         if (!state->tapped) {
                             const auto& mine = state->list->dataSource();
                             // When the user's own list already holds the name, the switch is left
                             // alone and the step ends at its first poll.
                             if (std::any_of(mine.begin(), mine.end(), [&](const PdvRow& r) { return r.name == name; }))
                                 return PlayResult::done();
                             auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
                             if (!view || !view->frontSwitch())
                                 return PlayResult::failed("the list has no front switch");
                             // The tag is read before and after the tap within one poll. If it is
                             // the same, the tap did not reach the switch's action, and waiting
                             // would not help.
                             const int own = state->list->frontSwitchTag();
                             if (!tapButton(view->frontSwitch()))
                                 return PlayResult::failed("the list's front switch cannot be tapped");
                             if (state->list->frontSwitchTag() == own)
                                 return PlayResult::failed("the front switch did not change the list");
                             state->tapped = true;
                             return PlayResult::wait();
                         }
                         if (state->list->busy() || !state->settled())
                             return PlayResult::wait();
                         state->next();
                         run.say("every front: " + count(state->list->dataSource().size(), "points of sale"));
                         return PlayResult::done();
                     }});

    steps.push_back({"selecting " + play::quoted(name), [state, name, typed](PlayRun& run) {
                         auto& list = *state->list;
                         // One key a poll. The length is tested first, so the polls after the last
                         // key fall through to the search for the row.
                         if (state->typed < typed.size()) {
                             auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
                             if (!view || !view->table()->searchField())
                                 return PlayResult::failed("the list has no search field");
                             typeKey(view->table()->searchField()->lineEdit(), typed[state->typed++]);
                             return PlayResult::wait();
                         }
                         // The search runs off the main thread once the typing has paused.
                         if (list.searchText() != platform::u16(typed) || list.busy() || !state->settled())
                             return PlayResult::wait();
                         // Goes through every section, since the row may be in a later one. The
                         // comparison is on the exact name, so "Bar Sol" is not met by a longer
                         // name that contains it.
                         for (int s = 0; s < list.numberOfSections(); ++s)
                             for (int r = 0; r < list.numberOfRows(s); ++r) {
                                 const PdvRow* row = list.rowAt({s, r});
                                 if (row && row->name == name) {
                                     auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
                                     if (!view || !clickRow(view->table(), {s, r}))
                                         return PlayResult::failed("the list draws no row for " + quoted(name));
                                     // containerStep compares the detail container's key with this
                                     // one, which is how it tells the new container from one shown
                                     // before.
                                     state->key = row->key;
                                     run.say("selected " + platform::u8(state->key));
                                     return PlayResult::done();
                                 }
                             }
                         // The failure names what the search did list, so that a wrong name can be
                         // told from an empty result.
                         std::string listed;
                         for (const auto& row : list.rows())
                             listed += " " + quoted(row.name);
                         return PlayResult::failed("\"" + typed + "\" did not list " + quoted(name) + "; it listed" +
                                                   listed);
                     }});
    return steps;
}

// Waits for the container of the selected point of sale, stores it in the state and hands its
// widget to `shown`. The step's result is whatever `shown` answers, so a callback that answers
// wait is called again at the next poll.
PlayStep containerStep(std::shared_ptr<PdvPlayState> state,
                       std::function<PlayResult(PlayRun&, pdvqt::PVControllerWidget&)> shown) {
    PlayStep s;
    s.name = "the detail container";
    s.poll = [state, shown = std::move(shown)](PlayRun& run) {
        auto container = top<PVController>(run, ui::Pane::detail);
        // A container with another key belongs to an earlier selection and is waited out, not
        // reported as an error.
        if (!container || container->key() != state->key || !container->headerController())
            return PlayResult::wait();
        auto* view = widgetOf<pdvqt::PVControllerWidget>(run, container);
        if (!view || !view->header() || !state->settled())
            return PlayResult::wait();
        // Stored before the callback runs, because callbacks read the container from the state.
        state->container = container;
        // An empty function is allowed: the step then ends as soon as the container is shown.
        return shown ? shown(run, *view) : PlayResult::done();
    };
    return s;
}

// Taps one row of the section menu and waits until the detail pane's top screen has the class
// `className`. It then reports the section and takes the picture. `path` and the texts are
// captured by value, as the step outlives this call.
PlayStep sectionStep(std::shared_ptr<PdvPlayState> state, ui::IndexPath path, std::u16string className,
                     std::string pictureName, bool voqOnly) {
    PlayStep s;
    s.name = "the section " + std::to_string(path.section) + "." + std::to_string(path.row) + " (" +
             platform::u8(className) + ")";
    s.poll = [state, path, className = std::move(className), pictureName = std::move(pictureName),
              voqOnly](PlayRun& run) {
        // Passes without touching the menu or the state, so the steps that follow start as if this
        // one were not in the sequence.
        if (voqOnly && isZolt())
            return PlayResult::done();
        // Before the first section is opened the menu belongs to the container on the detail pane.
        // After that the detail pane shows sections, and the menu to tap is that of the root copy
        // on the menu pane.
        const auto& owner = state->root ? state->root : state->container;
        if (!state->tapped) {
            if (!owner || !owner->agrup())
                return PlayResult::failed("the container shows no section menu");
            // The bounds come from the model, so a row that does not exist fails at once. A row
            // that exists but has not been drawn makes the tap below return false, and that is
            // waited for.
            if (path.section >= owner->agrup()->numberOfSections() ||
                path.row >= owner->agrup()->numberOfRows(path.section))
                return PlayResult::failed("the section menu has no row " + std::to_string(path.section) + "." +
                                          std::to_string(path.row));
            if (!clickRow(shownView<ui::qt::TableWidget>(run, owner->agrup()), path))
                return PlayResult::wait();  // the menu is still being laid out or fading in
            state->tapped = true;
            return PlayResult::wait();
        }
        const auto shown = navigatorOf(run).stack(ui::Pane::detail);
        if (shown.empty() || shown.back()->className() != className || !state->settled())
            return PlayResult::wait();
        // Done only for the first section opened with this state: its tap must also have put a
        // root container on top of the menu pane. Later calls find it stored and skip this.
        if (!state->root) {
            state->root = top<PVController>(run, ui::Pane::master);
            if (!state->root || !state->root->isRoot())
                return PlayResult::failed("no root copy of the container on the menu pane");
        }
        run.say("section " + quoted(PVAgrupController::titleFor(path)) + ": " + platform::u8(className));
        run.picture(pictureName);
        // Comes after the last use of the tap and settling state in this step, since the next step
        // works with the same object.
        state->next();
        return PlayResult::done();
    };
    return s;
}

// Finds the visible table of exactly this screen object, or null. Unlike shownViewOf it does not
// rule out a table that is fading out, so tapSection makes its own test of what lies on top.
ui::qt::TableWidget* shownTable(PlayRun& run, const ui::ScreenPtr& screen) {
    QWidget& window = run.app().window();
    for (auto* w : window.findChildren<QWidget*>())
        if (auto* table = dynamic_cast<ui::qt::TableWidget*>(w);
            table && screen && table->screen() == screen && table->isVisibleTo(&window))
            return table;
    return nullptr;
}

// Finds a text field by the id in its model and not by its text. Hidden fields with the same id
// are passed over, and null means that none is shown.
ui::qt::TextFieldWidget* shownField(PlayRun& run, std::u16string_view id) {
    for (auto* w : run.app().window().findChildren<QWidget*>())
        if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
            return f;
    return nullptr;
}

// Compares the first text of each row, exactly, and taps the first match. It returns false both
// when no row reads so and when the row is not drawn yet; noteMissingRow tells these two apart for
// tapSection.
bool tapRowReading(PlayRun& run, const ui::ScreenPtr& screen, std::u16string_view text) {
    const ui::TableSource* source = screen ? screen->tableSource() : nullptr;
    // The null test is part of the loop's condition, so a missing screen or a screen without a
    // table simply gives false.
    for (int s = 0; source && s < source->numberOfSections(); ++s)
        for (int r = 0; r < source->numberOfRows(s); ++r)
            if (const auto texts = source->cell({s, r}).texts; !texts.empty() && texts.front() == text)
                return clickRow(shownTable(run, screen), {s, r});
    return false;
}

namespace {

// A shown section menu that lacks the row fails the step once it has lacked it on this many polls in a row with
// the application settled (Settled.h): the menu's reads and slides are over, and the row is not coming.
constexpr int kMissingRowPolls = 10;

// The title last found missing and the number of settled polls in a row that lacked it.
struct MissingRow {
    std::u16string title;
    int polls = 0;
};

// The first texts of the screen's rows, and whether one reads `text`.
std::vector<std::u16string> rowTexts(const ui::ScreenPtr& screen) {
    // Rows without texts are left out, so positions in this list need not be the row numbers of
    // the table.
    std::vector<std::u16string> texts;
    const ui::TableSource* source = screen ? screen->tableSource() : nullptr;
    for (int s = 0; source && s < source->numberOfSections(); ++s)
        for (int r = 0; r < source->numberOfRows(s); ++r)
            if (const auto cell = source->cell({s, r}).texts; !cell.empty())
                texts.push_back(cell.front());
    return texts;
}

// Counts a poll that found the shown menu without the row; throws once it has lacked it long enough.
void noteMissingRow(const ui::ScreenPtr& menu, std::u16string_view title) {
    // Static, so the count survives from one poll to the next. It is one count for the whole
    // program, which is why a change of title below starts it again.
    static MissingRow missing;
    const auto rows = rowTexts(menu);
    if (rows.empty() || std::find(rows.begin(), rows.end(), title) != rows.end()) {
        missing = {};  // still filling, or the row is there but its tap did not take
        return;
    }
    // Another title means another step is asking. Its count must not inherit the polls of the one
    // before.
    if (missing.title != title)
        missing = {std::u16string(title), 0};
    // Movement sets the count back to zero: nine settled polls without the row, then one with
    // something moving, and ten more are needed.
    if (!stillMoving().empty()) {
        missing.polls = 0;
        return;
    }
    // The first nine misses return here. The tenth raises the count to 10, which is no longer
    // below the limit, and goes on to throw.
    if (++missing.polls < kMissingRowPolls)
        return;
    std::string listed;
    for (const auto& r : rows)
        listed += (listed.empty() ? "" : ", ") + quoted(r);
    // Cleared before the throw, since the static outlives the failed step and the next search for
    // the same title must start from zero.
    missing = {};
    throw StepFailed("the section menu has no row " + quoted(std::u16string(title)) + "; its rows: " + listed);
}

}  // namespace

// Returns true once the row has been tapped. False asks the caller to poll again, and a row that
// stays missing ends in the exception thrown by noteMissingRow, so a caller needs no limit of its
// own for that case.
bool tapSection(PlayRun& run, std::u16string_view title) {
    QWidget& window = run.app().window();
    for (const auto pane : {ui::Pane::master, ui::Pane::detail}) {
        const auto container = top<PVController>(run, pane);
        auto* table = container && container->agrup() ? shownTable(run, container->agrup()) : nullptr;
        if (!table)
            continue;
        // A menu under a screen pushed over it, or still sliding in, takes no tap.
        QWidget* hit = window.childAt(table->mapTo(&window, table->rect().center()));
        // childAt gives the innermost widget at the menu's centre, normally a part of the table.
        // Anything that is neither the table nor inside it lies over the menu, and the other pane
        // is tried.
        if (hit != table && !table->isAncestorOf(hit))
            continue;
        if (tapRowReading(run, container->agrup(), title))
            return true;
        noteMissingRow(container->agrup(), title);
        // The first menu that is open to taps decides. The detail pane's menu is not tried after
        // the menu pane's has been found without the row.
        return false;
    }
    return false;
}

std::vector<PlayStep> selectBarSol(std::shared_ptr<PdvPlayState> state) {
    return selectPointOfSale(std::move(state), kBarSol, kTyped);
}

// Tries the names in this order, so a back button wins over a close button on the same screen. A
// screen that is not shown gives a null view, for which tapButton returns false with each name.
bool tapLeave(PlayRun& run, const ui::ScreenPtr& screen) {
    QWidget* view = shownViewOf(run, screen);
    // The list holds UTF-8 text with accents as well as plain object names, hence the conversion
    // by fromUtf8 for each.
    for (const char* name : {"backButton", "atras", "cerrar", "Atrás", "Cerrar", "Salir", "Volver"})
        if (tapButton(view, QString::fromUtf8(name)))
            return true;
    return false;
}

// For the end of a step that closed its sheets. `phase` goes back to 0 only when the step is done,
// so that the next step sharing the variable begins at its first phase.
PlayResult sheetsGone(PlayRun& run, Settle& settled, int& phase) {
    if (!navigatorOf(run).modals().empty() || !settled())
        return PlayResult::wait();
    phase = 0;
    return PlayResult::done();
}

bool tapMasterBack(PlayRun& run) {
    return tapButton(navigatorOf(run).navigationBar(ui::Pane::master), QStringLiteral("backButton"));
}

// Presses at `at`, moves by `by` in four steps and releases, all in coordinates of `top`. The
// events all go to the widget under the starting point, even if the path leaves it, as a pressed
// widget keeps the mouse in Qt.
void drag(QWidget* top, QPoint at, QPoint by) {
    QWidget* under = top->childAt(at);
    QWidget* widget = under ? under : top;
    const QPointF from = widget->mapFrom(top, at);
    // `button` is the one that changed and `held` are those down. A move has no changed button but
    // must report the left one as held, or it would look like hovering.
    const auto send = [widget](QEvent::Type type, QPointF to, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, to, widget->mapToGlobal(to), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    constexpr int kSteps = 4;
    // Several small moves, as a finger would make, and not one jump. For a drag by 120 downwards
    // they lie at 30, 60, 90 and 120, and the release follows at 120.
    for (int step = 1; step <= kSteps; ++step)
        send(QEvent::MouseMove, from + QPointF(by) * step / kSteps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPointF(by), Qt::LeftButton, Qt::NoButton);
}

namespace {

// A point of the front page, at `top` or below, over no list that scrolls up and down: a drag there is the page's.
QPoint pageSwipePoint(QWidget* page, int top) {
    // Tries points 40 pixels apart down one column and takes the first where no list would catch
    // the vertical drag. From 420 these are 420, 460, 500, 540 and 580. If none is free, the
    // starting height is returned.
    for (int y = top; y <= 600; y += 40)
        if (!ui::qt::listScrollsAt(page->childAt(350, y), page, Qt::Vertical))
            return {350, y};
    return {350, top};
}

// The "Sincronizar" of the status panel that the front page shows, null while it shows none.
QPushButton* panelSyncButton(shellqt::FrontPageWidget& page) {
    const auto containers = page.statsContainers();
    // Only the first container is looked at. A missing container, a table of another class and a
    // missing button all come out as null.
    auto* table = containers.empty()
                      ? nullptr
                      : dynamic_cast<shellqt::ButtonTableWidget*>(page.statusTableIn(containers.front()));
    return table ? table->button(QStringLiteral("Sincronizar")) : nullptr;
}

// How long the status panel may show no "Sincronizar" to tap (a run of the program's own greys it).
constexpr int kPanelTicks = 120'000 / SequencePlayer::kPollMilliseconds;

}  // namespace

namespace {

// The synchronisation from `phase`: 0 from the screens, 2 from its sheet already presented.
PlayStep synchronisationFrom(int phase, std::function<void(PlayRun&)> started) {
    // The phases run in order: 0 goes back to the grid and the front page, 1 taps the status
    // panel's button, 2 taps the button of the sheet, 3 calls `started`, and 4 awaits the end and
    // judges it.
    struct SyncState {
        int phase = 0;
        // Polls of phase 1 that found no button to tap, measured against kPanelTicks.
        int ticks = 0;
        // Back taps made in phase 0. The limit on them ends the step if the menu pane never gets
        // down to its grid.
        int backs = 0;
        // The sheet on which the run was started, kept so that phase 4 can ask whether this very
        // one is still shown.
        std::shared_ptr<XoSincronizacion> sheet;
        Settle settled;
    };
    auto state = std::make_shared<SyncState>();
    state->phase = phase;
    PlayStep s;
    s.name = "the synchronisation";
    s.limitSeconds = 600;
    s.poll = [state, started = std::move(started)](PlayRun& run) {
        auto& nav = navigatorOf(run);
        const auto front = run.app().frontPage();
        // Looked up again at every poll, because the page may be covered or gone by the next one.
        // It is null during phases in which it is not visible, and only phase 1 treats that as a
        // failure.
        auto* page = shownView<shellqt::FrontPageWidget>(run, front);
        const auto sheetShown = [&] {
            const auto modals = nav.modals();
            return std::find(modals.begin(), modals.end(), state->sheet) != modals.end();
        };
        switch (state->phase) {
            case 0: {
                if (!state->settled())
                    return PlayResult::wait();
                // Reached only after settling, so this sheet is not merely closing. It would cover
                // the screens that the taps below are meant for.
                if (!nav.modals().empty())
                    return PlayResult::failed("a sheet is still shown over the screens (" +
                                              platform::u8(nav.modals().back()->className()) + ")");
                // The menu pane's back button, as a finger goes back to the grid.
                if (nav.stack(ui::Pane::master).size() > 1) {
                    QWidget* bar = nav.navigationBar(ui::Pane::master);
                    auto* back = bar ? bar->findChild<QAbstractButton*>(QStringLiteral("backButton")) : nullptr;
                    // Eight taps are allowed and the ninth attempt fails. Each is made at a
                    // settled poll, after the slide of the one before.
                    if (++state->backs > 8 || !tapButton(back))
                        return PlayResult::failed("the menu pane shows no back button to its grid");
                    return PlayResult::wait();
                }
                const auto detail = nav.stack(ui::Pane::detail);
                // The front page must be the only screen of the detail pane and be visible. Until
                // then the step waits without tapping.
                if (detail.size() != 1 || detail.front() != front || !page)
                    return PlayResult::wait();
                state->phase = 1;
                return PlayResult::wait();
            }
            case 1: {
                if (!page)
                    return PlayResult::failed("the front page went away");
                QPushButton* sync = panelSyncButton(*page);
                // A greyed button is treated like a missing one, since a run started by the
                // program itself may still be going on.
                if (!sync || !sync->isVisible() || !sync->isEnabled()) {
                    if (++state->ticks > kPanelTicks)
                        return PlayResult::failed("the front page's status panel shows no \"Sincronizar\" to tap");
                    // Pulled down again when the page took it away (a run of its own ending).
                    if (page->statsContainers().empty() && state->settled())
                        drag(page, pageSwipePoint(page, 80), {0, 120});
                    return PlayResult::wait();
                }
                if (!state->settled())
                    return PlayResult::wait();
                tapButton(sync);
                state->ticks = 0;
                state->phase = 2;
                return PlayResult::wait();
            }
            case 2: {
                const auto modals = nav.modals();
                auto sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoSincronizacion>(modals.back());
                auto* view = shownView<shellqt::ManualSyncWidget>(run, sheet);
                // Phase 2 is also the entry for the day's question, so it can begin before the
                // sheet has appeared. It waits for that with no count of its own, within the
                // step's time limit.
                if (!view || !state->settled())
                    return PlayResult::wait();
                if (!tapButton(view->syncButton()))
                    return PlayResult::failed("the synchronisation sheet's \"Sincronizar\" cannot be tapped");
                // Kept only after the tap has been sent. Until then the sheet is taken afresh from
                // the modals at each poll.
                state->sheet = sheet;
                state->phase = 3;
                return PlayResult::wait();
            }
            case 3:
                // A phase of its own, so that `started` is called just once and only after the
                // application has settled from the tap. The function may be empty.
                if (!state->settled())
                    return PlayResult::wait();
                if (started)
                    started(run);
                state->phase = 4;
                return PlayResult::wait();
            default:
                // The outcome is not read from the run itself: after the last run has ended, a
                // sheet that has closed means success and one that stays means failure.
                if (XoSincronizacion::runsInProgress() > 0)
                    return PlayResult::wait();
                if (sheetShown()) {
                    // A success closes the sheet after its pause, a main-queue timer: a sheet still shown once the
                    // application has settled stays.
                    if (!state->settled())
                        return PlayResult::wait();
                    return PlayResult::failed("the synchronisation ended without success");
                }
                // Pushes the panel up again by the opposite of the drag that pulled it down, so
                // the front page is left without it.
                if (page && !page->statsContainers().empty())
                    drag(page, pageSwipePoint(page, 420), {0, -120});  // from below the panel
                run.say("synchronisation completed");
                state->sheet.reset();
                return PlayResult::done();
        }
    };
    return s;
}

constexpr char16_t kDailyQuestion[] = u"Sincronización Diaria";

// The application's question for the day's synchronisation when it is shown, with its buttons.
std::vector<QPushButton*> dailyQuestion(PlayRun& run) {
    auto& alerts = run.app().window().alerts();
    const auto alert = alerts.visibleAlert();
    // No alert and an alert with another title both give an empty list, so buttonReading finds
    // nothing and the caller carries on as if no question were shown.
    return alert && alert->title == kDailyQuestion ? alerts.visibleButtons() : std::vector<QPushButton*>{};
}

// Matches the whole text of the button, so "No" is not found in a longer label. Null when none
// reads so.
QPushButton* buttonReading(const std::vector<QPushButton*>& buttons, const QString& text) {
    const auto it = std::find_if(buttons.begin(), buttons.end(), [&](QPushButton* b) { return b->text() == text; });
    return it == buttons.end() ? nullptr : *it;
}

}  // namespace

// Starts at phase 0, so it can be used from whatever screen a play has reached, provided no sheet
// is open. `started` is called once while the step is under way.
PlayStep synchronisationStep(std::function<void(PlayRun&)> started) {
    return synchronisationFrom(0, std::move(started));
}

// Decides once, at the first settled poll, whether and how to synchronise, and from then on passes
// each poll to the inner step. It ends as done straight away when no question is shown and no
// daily synchronisation is due.
PlayStep daysSynchronisationStep() {
    struct DayState {
        bool started = false;
        // Filled in when the way to begin has been chosen. Its poll function carries its own
        // state, separate from this one.
        PlayStep sync;
        Settle settled;
    };
    auto state = std::make_shared<DayState>();
    PlayStep s;
    s.name = "the day's synchronisation";
    // Set here as well because only the inner step's poll function is called. Its own limit is not
    // looked at.
    s.limitSeconds = 600;
    s.poll = [state](PlayRun& run) {
        if (!state->started) {
            if (!state->settled())
                return PlayResult::wait();
            if (QPushButton* yes = buttonReading(dailyQuestion(run), QStringLiteral("Si"))) {
                run.say("the day's synchronisation: asked for, \"Si\"");
                tapButton(yes);
                // "Si" leads to the synchronisation sheet itself, so the way through the grid and
                // the status panel is skipped and the inner step begins by awaiting the sheet.
                state->sync = synchronisationFrom(2, nullptr);
            } else {
                // The service is a function that may not be set, and it may return no controller.
                // Both count as nothing to synchronise.
                const auto controller =
                    SupportServices::current().synStatus ? SupportServices::current().synStatus() : nullptr;
                if (!controller || !controller->sincronizacionDiaria())
                    return PlayResult::done();  // the home synchronised today
                run.say("the day's synchronisation: the last one was on another day");
                state->sync = synchronisationFrom(0, nullptr);
            }
            state->started = true;
            return PlayResult::wait();
        }
        const PlayResult result = state->sync.poll(run);
        // Waiting and failure are passed on unchanged, with the inner step's own message. Only its
        // success leads on to the check for a late question.
        if (result.status != PlayResult::Status::done)
            return result;
        // A question asked while the synchronisation began: it has been answered by it.
        if (QPushButton* no = buttonReading(dailyQuestion(run), QStringLiteral("No"))) {
            tapButton(no);
            return PlayResult::wait();
        }
        return PlayResult::done();
    };
    return s;
}

// Scrolls the block into view and returns its middle in the grid's coordinates, ready for `tap`.
// It returns nothing when that point is still not visible, so that no tap goes to a hidden part of
// the grid.
std::optional<QPointF> agendaBlockPlace(activityqt::WeekCalendarWidget& view, const AgendaBlock& block) {
    // The vertical margin is half the block's height. For a block 80 high with its middle at 400,
    // the range from 360 to 440 is asked for, not just the middle.
    view.gridScroll()->ensureVisible(static_cast<int>(block.frame.midX()), static_cast<int>(block.frame.midY()), 0,
                                     static_cast<int>(block.frame.height() / 2));
    const QPointF middle(block.frame.midX(), block.frame.midY());
    const QRect shown = view.grid()->visibleRegion().boundingRect();
    if (!shown.contains(middle.toPoint()))
        return std::nullopt;
    return middle;
}

// Taps the layer around an open popover, as a finger does to dismiss it. True means that the tap
// was sent; whether the popover closed is for the caller to see.
bool tapBesidePopover(PlayRun& run) {
    auto& navigator = navigatorOf(run);
    QWidget* layer = navigator.popoverLayer();
    QWidget* frame = navigator.popoverFrame();
    if (!navigator.popover() || !layer || !frame || !layer->isVisible())
        return false;
    // The frame's rectangle is converted to the layer's coordinates, because the point to tap is
    // chosen in those.
    const QRect inside(frame->mapTo(layer, QPoint()), frame->size());
    // The bottom left corner, 4 pixels in, is tried first, and the bottom right if the frame
    // covers it. On a layer of 1000 by 700 these are (4, 696) and (996, 696).
    QPointF outside(4, layer->height() - 4);
    if (inside.contains(outside.toPoint()))
        outside = QPointF(layer->width() - 4, layer->height() - 4);
    tap(layer, outside);
    return true;
}

// Turns the calendar to the month of `day` with its arrow buttons, taps the day's cell, and
// returns true only if the calendar then has that day selected. A day that cannot be chosen
// therefore gives false.
bool tapDay(QCalendarWidget* calendar, QDate day) {
    if (!calendar)
        return false;
    // These are the object names that QCalendarWidget gives its arrows. If either is not found,
    // the loop does nothing and only the month already shown can be tapped.
    auto* prev = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    // Year and month become one running number, so the turn of the year needs no special case:
    // December 2023 is 24288 and January 2024 is 24289, one step apart.
    const int wanted = day.year() * 12 + day.month();
    // At most 24 months are turned, which bounds the loop. It stops earlier when the month is
    // reached or an arrow cannot be tapped.
    for (int i = 0; i < 24 && prev && next; ++i) {
        const int shown = calendar->yearShown() * 12 + calendar->monthShown();
        if (shown == wanted || !tapButton(shown < wanted ? next : prev))
            break;
    }
    const auto place = ui::qt::calendarDayPlace(*calendar, day);
    if (!place.grid)
        return false;
    tap(place.grid->viewport(), place.rect.center());
    return calendar->selectedDate() == day;
}

// Double-taps the hours, types the four digits and presses return, then compares the field's value
// with `time`. Seconds are not typed but do count in that comparison, so `time` should be a whole
// minute.
bool typeTime(ui::qt::TimeField* field, QTime time) {
    auto* line = field && field->isVisible() ? field->findChild<QLineEdit*>() : nullptr;
    if (!line)
        return false;
    // The place is used as a point of the inner line edit, which also receives the mouse events.
    // The keys below go to the field.
    const QPointF hours(field->hoursPlace());
    const QPointF global = line->mapToGlobal(hours);
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent e(type, hours, global, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &e);
    };
    // A double tap: press, release, the second press that the system reports as a double click, release.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Hours and minutes keep their leading zeros, so four digits are typed: 09:05 gives 0, 9, 0,
    // 5.
    for (const QChar c : time.toString(QStringLiteral("HHmm"))) {
        // Qt numbers its digit keys in sequence, so Key_0 plus the digit's value is the right key.
        // The text is passed along too, as a real key press has it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::sendEvent(field, &release);
    }
    pressReturn(field);
    return field->time() == time;
}

// Opens the agenda and looks for the activity's block in the week shown and in up to `weeksAhead`
// later ones, then goes from the block's popover to the activity. `id` is a function called at
// each poll, so it can name an activity that an earlier step creates.
std::vector<PlayStep> openActivityFromAgenda(std::function<std::u16string()> id, int weeksAhead) {
    struct AgendaOpenState {
        std::shared_ptr<XoWeekCalendar> agenda;
        int weeks = 0;
        int shownBefore = 0;  // the agenda's weeks put in place before the last arrow's tap
        int phase = 0;
        Settle settled;
    };
    auto state = std::make_shared<AgendaOpenState>();
    std::vector<PlayStep> steps;
    steps.push_back(openMenuEntry(u"Mi Agenda"));
    steps.push_back({"the activity's block in the agenda", [state, id = std::move(id), weeksAhead](PlayRun& run) {
                         auto& nav = navigatorOf(run);
                         const std::u16string wanted = id();
                         // Looked for among all the modals until found, and then kept, so that its
                         // week count can be compared from one poll to the next.
                         if (!state->agenda)
                             for (const auto& m : nav.modals())
                                 if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
                                     state->agenda = a;
                         auto* view = shownView<activityqt::WeekCalendarWidget>(run, state->agenda);
                         switch (state->phase) {
                             // After an arrow's tap the old week may still be in place. Demanding
                             // more weeks than `shownBefore` keeps its blocks from being searched
                             // a second time: with 1 noted, the search goes on when the count is
                             // 2.
                             case 0: {
                                 // A week is read off the main thread: its blocks count once it is put in place.
                                 if (!view || state->agenda->building() || state->agenda->busy() ||
                                     state->agenda->weeksShown() <= state->shownBefore || !state->settled())
                                     return PlayResult::wait();
                                 const auto& blocks = state->agenda->blocks();
                                 const auto block = std::find_if(blocks.begin(), blocks.end(),
                                                                 [&](const auto& b) { return b.activityId == wanted; });
                                 if (block == blocks.end()) {
                                     // Noted before the tap on the arrow. Read afterwards, it
                                     // might already include the new week, and the step would then
                                     // wait for one more that never comes.
                                     state->shownBefore = state->agenda->weeksShown();
                                     // With `weeksAhead` at 2, the first two misses tap the arrow
                                     // and the third fails, so three weeks are searched in all.
                                     if (state->weeks++ >= weeksAhead || !tapButton(view->nextButton()))
                                         return PlayResult::failed("the agenda shows no block of the activity " +
                                                                   platform::u8(wanted));
                                     return PlayResult::wait();
                                 }
                                 const auto place = agendaBlockPlace(*view, *block);
                                 if (!place)
                                     return PlayResult::failed("the grid does not show the activity's block");
                                 tap(view->grid(), *place);
                                 state->phase = 1;
                                 return PlayResult::wait();
                             }
                             case 1: {
                                 auto* popover = view ? view->actionsPopover() : nullptr;
                                 // The popover belongs to the agenda's widget, so it is asked for
                                 // there and not from the navigator. It must be visible and at
                                 // rest before its button is tapped.
                                 if (!popover || !popover->isVisible() || !state->settled())
                                     return PlayResult::wait();
                                 if (!tapButton(popover, QStringLiteral("Ver Actividad")))
                                     return PlayResult::failed("the block's popover shows no \"Ver Actividad\"");
                                 state->phase = 2;
                                 return PlayResult::wait();
                             }
                             default: {
                                 // Both panes have to follow: the detail with the wanted key and
                                 // the activity's root on the menu pane. A detail left from
                                 // another activity is waited out.
                                 const auto detail = top<XoActivityDetail>(run, ui::Pane::detail);
                                 const auto root = top<XoActivityRoot>(run, ui::Pane::master);
                                 if (!detail || detail->key() != wanted || !root)
                                     return PlayResult::wait();
                                 // Lets go of the agenda and puts the counters back to their
                                 // starting values, so nothing of this search is carried into
                                 // another use of the same state.
                                 state->agenda.reset();
                                 state->phase = 0;
                                 state->weeks = 0;
                                 state->shownBefore = 0;
                                 return PlayResult::done();
                             }
                         }
                     }});
    return steps;
}

}  // namespace app::play
