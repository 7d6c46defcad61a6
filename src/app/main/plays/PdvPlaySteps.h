// Steps that the point-of-sale sequences share: "Bar Sol" reached from "Mis Clientes" (every front's points of
// sale, the search "sol", the row tapped), its detail container, and a section screen opened from the container's
// section menu with a picture of it; and the taps of a finger on the widgets shown, which every play uses.
//
// Threads: main thread only.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "platform/core/Date.h"
#include "platform/ui/qt/QtNavigator.h"

class QAbstractButton;
class QWidget;

namespace ui::qt {
class ScreenView;
class TableWidget;
class TextFieldWidget;
}

namespace app::play {

// What the steps of one play of the point of sale share.
struct PdvPlayState {
    std::shared_ptr<PVRootView> list;
    std::size_t typed = 0;
    std::u16string key;
    std::shared_ptr<PVController> container;
    std::shared_ptr<PVController> root;  // the menu's root copy on the master pane, once a section opened
    bool tapped = false;
    Settle settled;

    // Ready for the next step's tap.
    void next() { tapped = false; }
};

std::string quoted(const std::u16string& text);

// The next working day after today, at 10:00 in the device's zone: the day the activity plays and tests plan
// a visit for.
platform::Date nextWorkingDayAtTen();

inline ui::qt::QtNavigator& navigatorOf(PlayRun& run) {
    return run.app().window().navigator();
}

template <class S>
std::shared_ptr<S> top(PlayRun& run, ui::Pane pane) {
    const auto stack = navigatorOf(run).stack(pane);
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<S>(stack.back());
}

template <class W>
W* widgetOf(PlayRun& run, const ui::ScreenPtr& screen) {
    return screen ? dynamic_cast<W*>(navigatorOf(run).viewFor(screen)) : nullptr;
}

bool isZolt();

// What a play of the second edition's screens does in the first (ZOLT), which lacks them: a step "the second
// edition" that fails with `reason`; in the second edition that step is done at once.
PlayStep secondEditionStep(std::string reason);
// `step` alone in the second edition; nothing in the first.
std::vector<PlayStep> secondEditionOnly(PlayStep step);

// The view of `screen` shown anywhere in the window (also one embedded in another screen's view, as the front
// page's lists are), null while none is shown or the only one is fading out.
ui::qt::ScreenView* shownViewOf(PlayRun& run, const ui::ScreenPtr& screen);

template <class W>
W* shownView(PlayRun& run, const ui::ScreenPtr& screen) {
    return dynamic_cast<W*>(shownViewOf(run, screen));
}

// A press and release of the mouse at `at` in the widget, as a finger's tap gives them.
void tap(QWidget* widget, QPointF at);

// Taps the shown, enabled button under `root` that reads `name` (its text, accessible name or object name);
// false when there is none.
bool tapButton(QWidget* root, const QString& name);

// Taps the button when it is shown and enabled; false otherwise.
bool tapButton(QAbstractButton* button);

// Taps the place that a widget drawing its own controls (ui::qt::TapTargets) names `text`; false when it shows
// none such.
bool tapTarget(QWidget* widget, const QString& text);

// A press and release at the middle of the table's row, scrolled into view first, as the mouse gives them; false
// when the table has no such row.
bool clickRow(ui::qt::TableWidget* table, ui::IndexPath path);

// "Mis Clientes" opened, the front switch pressed (every front's points of sale), "sol" typed into the search
// field and "Bar Sol" tapped; state->key is its key.
std::vector<PlayStep> selectBarSol(std::shared_ptr<PdvPlayState> state);

// Waits for the detail pane to show the container of state->key with its header; then `shown` (done when it has
// nothing to add) decides.
PlayStep containerStep(std::shared_ptr<PdvPlayState> state,
                       std::function<PlayResult(PlayRun&, pdvqt::PVControllerWidget&)> shown = nullptr);

// A section screen opened from the section menu: `path` tapped on the detail-pane container's menu (the first)
// or on the root copy that the first opening pushed onto the master pane, until the detail pane shows a screen
// of `className`; says "section TITLE: CLASS" and writes the picture `pictureName`. With voqOnly, nothing in
// company mode "ZOLT".
PlayStep sectionStep(std::shared_ptr<PdvPlayState> state, ui::IndexPath path, std::u16string className,
                     std::string pictureName, bool voqOnly = false);

// selectBarSol for any point of sale: "Mis Clientes", the front switch, `typed` typed into the search field and the
// row of `name` tapped; state->key is its key.
std::vector<PlayStep> selectPointOfSale(std::shared_ptr<PdvPlayState> state, std::u16string name, std::string typed);

// The table view that shows the screen (its own, or one embedded in another screen's view); null while none shows.
ui::qt::TableWidget* shownTable(PlayRun& run, const ui::ScreenPtr& screen);

// The visible text field of a row of the window, by its id; null while none shows.
ui::qt::TextFieldWidget* shownField(PlayRun& run, std::u16string_view id);

// Taps the row of the screen's table whose first text reads `text`, as clickRow does; false while no table shows
// the screen or it lists no such row.
bool tapRowReading(PlayRun& run, const ui::ScreenPtr& screen, std::u16string_view text);

// Taps the row reading `title` on the point of sale's section menu on show: the root copy's on the menu pane, else
// the detail pane's container's; false while neither is shown uncovered. Throws StepFailed, naming the row and
// the menu's rows, once the shown menu has lacked the row for some polls and seconds.
bool tapSection(PlayRun& run, std::u16string_view title);

// The user's synchronisation as a person starts it: the menu pane's back button until its grid (which takes the
// detail pane back to the front page), the page's status panel pulled down by a drag over the page, its
// "Sincronizar", then the sheet's "Sincronizar"; `started` runs once the sheet has settled after that tap. Done once
// the run has ended and the sheet has closed itself, as a success closes it (the panel pushed up again); failed
// when the sheet stays.
PlayStep synchronisationStep(std::function<void(PlayRun&)> started = nullptr);

// The day's synchronisation on a home last synchronised on another day (a play on another `--today` than the
// home's last start), before the play's own steps, as a person who is asked for it answers "Si": the application's
// question answered where it is shown, else the synchronisation from the front page's status panel. Done at once on
// a home synchronised today; then no question stands over the play's own alerts.
PlayStep daysSynchronisationStep();

// Taps the back or closing button that the screen's view shows ("Atrás", "Cerrar", "Salir", "Volver", or one so
// named), as a person leaves a sheet; false when it shows none.
bool tapLeave(PlayRun& run, const ui::ScreenPtr& screen);

// The end of a step that left a sheet: done once no sheet (modal screen) shows any more and the window has settled,
// with `phase` back at 0 for the next step; wait before.
PlayResult sheetsGone(PlayRun& run, Settle& settled, int& phase);

// Taps the menu pane's "Atrás" (its navigation bar's back button); false when it shows none.
bool tapMasterBack(PlayRun& run);

// A finger's drag in `top`: pressed at `at` (over whatever child lies there), moved by `by` in a few steps,
// released.
void drag(QWidget* top, QPoint at, QPoint by);

}  // namespace app::play

namespace app {
struct AgendaBlock;
}
namespace app::activityqt {
class WeekCalendarWidget;
}
namespace ui::qt {
class TimeField;
}
class QCalendarWidget;

namespace app::play {

// Where a finger taps a visit's block on the agenda's week grid: its middle, the grid scrolled to show it first;
// nullopt when no part of it shows.
std::optional<QPointF> agendaBlockPlace(activityqt::WeekCalendarWidget& view, const AgendaBlock& block);

// A tap on the popover layer beside the popover shown, which closes it; false when no popover shows.
bool tapBesidePopover(PlayRun& run);

// The day tapped on the calendar's month grid, its month arrows tapped first until the month shows; true once the
// calendar shows the day chosen.
bool tapDay(QCalendarWidget* calendar, QDate day);

// The time typed over what the field shows: a double tap on its hours, the digits (which move on to the minutes)
// and Enter; true once the field shows the time.
bool typeTime(ui::qt::TimeField* field, QTime time);

// "Mi Agenda" from the menu grid, the next week's arrow tapped (at most `weeksAhead` times) until the week shows
// the block of the activity that `id` names, the block tapped and its popover's "Ver Actividad"; done once the
// detail pane shows the activity and the menu pane its menu.
std::vector<PlayStep> openActivityFromAgenda(std::function<std::u16string()> id, int weeksAhead = 2);

}  // namespace app::play
