// The "stalls" sequence: once the front page's picture of an offscreen run is written, the screens that read the
// most rows opened by clicks, each followed by the longest stall of the main thread while it opened (StallWatch.h;
// the play starts the watch when --stall-log did not): "Mi Agenda" (its week and its unplanned list, the next week
// by its arrow and back by the other, then its "Terminado"), the front page's list of the critical alerts (a tap on
// their header, then its "Atrás"), "Mis Clientes", a keystroke in its search field, the first point of sale's
// detail, then "Mis Acciones" and "Mis Distribuidores" from the menu, and each way back to the menu ("Atrás").
// Meant to run over a home synchronised from a scaled demo back end (kolvaet-demo-server --scale 250 or 999), in a
// variant whose menu has both lists (ZOLT/GA; another variant passes over the entry its menu lacks). Each step
// says "STEP: longest stall N ms: WHAT", "STEP: no stall over 100 ms" or "STEP: not in this variant's menu".
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/AlertTexts.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/qt/AlertViews.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/dashboards/DSTBRootView.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "platform/dispatch/StallWatch.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {

namespace {

using platform::StallWatch;
using play::navigatorOf;
using play::top;
using play::widgetOf;

// What the steps share: the screens found so far.
struct StallsPlayState {
    std::shared_ptr<XoWeekCalendar> agenda;
    std::u16string firstWeek;  // the agenda's title as it opened
    std::shared_ptr<XoAlertExpandList> alerts;
    std::shared_ptr<PVRootView> list;
    // Without a display the start writes the front page's picture a moment after the page appears (a grab and a
    // PNG of the whole window on the main thread, which no device with a screen does): the first screen is
    // measured after it.
    std::filesystem::file_time_type started = std::filesystem::file_time_type::clock::now();
};

// A visible button of the window whose text or accessible name is `name`, as a person finds it.
QAbstractButton* visibleControl(PlayRun& run, const std::u16string& name) {
    const QString wanted = QString::fromStdU16String(name);
    QWidget& window = run.app().window();
    for (auto* b : window.findChildren<QAbstractButton*>())
        if (b->isVisibleTo(&window) && b->isEnabled() && (b->text() == wanted || b->accessibleName() == wanted))
            return b;
    return nullptr;
}

// A stall is what the play measures, so it waits out long ones (the player's own limit comes later).
constexpr double kPatienceSeconds = 600;

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whether the menu pane offers an entry of this caption at all (each variant's menu has its own entries).
bool menuOffers(PlayRun& run, const std::u16string& caption) {
    const QString wanted = QString::fromStdU16String(caption);
    for (auto* b : run.app().window().findChildren<shellqt::MenuImageButton*>())
        if (b->accessibleName() == wanted)
            return true;
    return false;
}

// One screen measured: `act` does what a finger does (it fails when the control is missing, or waits while it is
// not shown yet), then the step waits until `shown` holds and the window has settled, and says the longest stall
// since the act. A screen whose menu entry the variant's menu lacks (`offered` false) says so and is passed over.
PlayStep measured(std::string screen, std::function<PlayResult(PlayRun&)> act, std::function<bool(PlayRun&)> shown,
                  std::function<bool(PlayRun&)> offered = {}) {
    struct Progress {
        bool acted = false;
        double since = 0;
        play::Settle settled;
    };
    auto progress = std::make_shared<Progress>();
    PlayStep s;
    s.name = screen;
    s.limitSeconds = kPatienceSeconds + 60;
    s.poll = [screen, act = std::move(act), shown = std::move(shown), offered = std::move(offered),
              progress](PlayRun& run) {
        if (!progress->acted && offered && !offered(run)) {
            run.say(screen + ": not in this variant's menu");
            return PlayResult::done();
        }
        if (!progress->acted) {
            if (!StallWatch::watching())
                run.app().bridge().watchStalls({});
            (void)StallWatch::takeLongest();  // what came before is another screen's
            if (auto r = act(run); r.status != PlayResult::Status::done)
                return r;  // failed, or waiting for the control to show
            progress->acted = true;
            progress->since = secondsNow();
            return PlayResult::wait();
        }
        const bool isShown = shown(run);
        if (!isShown || !progress->settled()) {
            // Said before the player's limit, so that the line tells what was missing.
            if (secondsNow() - progress->since > kPatienceSeconds)
                return PlayResult::failed(isShown ? "the screen is shown but the window never settles"
                                                  : "the screen did not show its reading");
            return PlayResult::wait();
        }
        const auto longest = StallWatch::takeLongest();
        run.say(screen + (longest ? ": longest stall " + std::to_string(std::lround(longest->length.count() * 1000)) +
                                        " ms: " + longest->what
                                  : std::string(": no stall over 100 ms")));
        return PlayResult::done();
    };
    return s;
}

std::function<PlayResult(PlayRun&)> click(std::u16string control, std::string where) {
    return [control = std::move(control), where = std::move(where)](PlayRun& run) {
        auto* button = visibleControl(run, control);
        if (!button)
            return PlayResult::failed("no visible control \"" + platform::u8(control) + "\" " + where);
        if (!play::tapButton(button))
            return PlayResult::failed("the control \"" + platform::u8(control) + "\" " + where + " cannot be tapped");
        return PlayResult::done();
    };
}

// The menu pane's back button ("Atrás"), pressed as a finger does; false when the pane shows none.
bool pressMenuBack(PlayRun& run) {
    QWidget* bar = navigatorOf(run).navigationBar(ui::Pane::master);
    auto* back = bar ? bar->findChild<QAbstractButton*>(QStringLiteral("backButton")) : nullptr;
    return back && back->isVisible() && play::tapButton(back);
}

// The way back to the menu, measured as the screens are: the menu pane's "Atrás", pressed again while the pane
// settles deeper than its grid, until the grid is on top again (the grid's entries are shown only then, its
// slide ended: `measured` waits for the window to settle).
PlayStep backToTheMenu(std::string from) {
    auto presses = std::make_shared<int>(0);
    auto settled = std::make_shared<play::Settle>();
    return measured(
        "\"Atrás\" from " + from + " to the menu",
        [presses](PlayRun& run) {
            if (navigatorOf(run).stack(ui::Pane::master).size() > 1 && (++*presses, !pressMenuBack(run)))
                return PlayResult::failed("the menu pane shows no back button");
            return PlayResult::done();
        },
        [presses, settled](PlayRun& run) {
            if (navigatorOf(run).stack(ui::Pane::master).size() <= 1)
                return true;
            // A list pushed over another: "Atrás" again once the first slide is over.
            if ((*settled)() && *presses < 8 && pressMenuBack(run))
                ++*presses;
            return false;
        });
}

// A week turned by the agenda's arrow, as a finger taps it, until the week it moved to is built and shown; the way
// back must show the week the agenda opened on.
PlayStep weekTurned(std::shared_ptr<StallsPlayState> state, bool forward) {
    return measured(
        forward ? "the next week (its arrow)" : "back to the first week (its arrow)",
        [state, forward](PlayRun& run) {
            auto* view = widgetOf<activityqt::WeekCalendarWidget>(run, state->agenda);
            if (!view)
                return PlayResult::failed("the agenda has no widget");
            if (forward)
                state->firstWeek = state->agenda->header().title;
            if (!play::tapButton(forward ? view->nextButton() : view->backButton()))
                return PlayResult::failed("the week's arrow cannot be tapped");
            return PlayResult::done();
        },
        [state, forward](PlayRun&) {
            return !state->agenda->building() && (state->agenda->header().title == state->firstWeek) != forward;
        });
}

// The front page's alert overview as the detail pane shows it, null while it shows none.
std::shared_ptr<AlertFrontPageTabs> alertTabs(PlayRun& run) {
    const auto stack = navigatorOf(run).stack(ui::Pane::detail);
    const auto page = stack.empty() ? nullptr : std::dynamic_pointer_cast<DetailViewController>(stack.front());
    return page ? std::dynamic_pointer_cast<AlertFrontPageTabs>(page->tabs()) : nullptr;
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace stalls_play {

using State = std::shared_ptr<StallsPlayState>;

PlayResult frontPagePictureWritten(PlayRun&, const State& state) {
    if (!shellqt::runsOffscreen())
        return PlayResult::done();
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(shellqt::frontPageScreenshotPath(), ec);
    return !ec && written >= state->started ? PlayResult::done() : PlayResult::wait();
}

constexpr PlayRow<StallsPlayState> kStallsPlay[] = {
    {"the front page's picture", frontPagePictureWritten},
    // The unplanned list follows the week on its own read: the step lasts until its rows are shown too.
    {.step =
         [](const State& state) {
             return measured(
                 "\"Mi Agenda\" (its week and its list)", click(u"Mi Agenda", "on the menu"), [state](PlayRun& run) {
                     for (const auto& m : navigatorOf(run).modals())
                         if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
                             state->agenda = a;
                     return state->agenda && !state->agenda->building() && state->agenda->planner().sourceKnown();
                 });
         }},
    {.step = [](const State& state) { return weekTurned(state, true); }},
    {.step = [](const State& state) { return weekTurned(state, false); }},
    {.step =
         [](const State& state) {
             return measured(
                 "closing the agenda (\"Terminado\")",
                 [state](PlayRun& run) {
                     auto* view = widgetOf<activityqt::WeekCalendarWidget>(run, state->agenda);
                     if (!view)
                         return PlayResult::failed("the agenda has no widget");
                     if (!play::tapButton(view->closeButton()))  // "Terminado"
                         return PlayResult::failed("the agenda's \"Terminado\" cannot be tapped");
                     state->agenda.reset();
                     return PlayResult::done();
                 },
                 [](PlayRun& run) { return navigatorOf(run).modals().empty(); });
         }},
    // The header of the first priority opens its whole list, which shows its first screenful and reads the rest
    // behind it: the step lasts until the rest is in too.
    {.step =
         [](const State& state) {
             return measured(
                 "the critical alerts (their header)",
                 [state](PlayRun& run) {
                     const auto tabs = alertTabs(run);
                     auto* overview =
                         tabs ? play::shownView<actionsqt::AlertOverviewWidget>(run, tabs->overview()) : nullptr;
                     if (!overview || tabs->reading())
                         return PlayResult::wait();  // the overview reads its rows off the main thread
                     const auto& headers = overview->headers();
                     const auto title = tabs->overview()->titleForSection(0);
                     if (headers.empty() || !play::tapTarget(headers[0], QString::fromStdU16String(title)))
                         return PlayResult::failed("the overview shows no header \"" + platform::u8(title) + "\"");
                     const auto modals = navigatorOf(run).modals();
                     state->alerts =
                         modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertExpandList>(modals.back());
                     if (!state->alerts)
                         return PlayResult::failed("the header opened no list");
                     return PlayResult::done();
                 },
                 [state](PlayRun& run) {
                     return widgetOf<actionsqt::AlertExpandListWidget>(run, state->alerts) &&
                            !state->alerts->loading() && !state->alerts->readingRest();
                 });
         }},
    {.step =
         [](const State& state) {
             return measured(
                 "closing the alerts (\"Atrás\")",
                 [state](PlayRun& run) {
                     auto* view = widgetOf<actionsqt::AlertExpandListWidget>(run, state->alerts);
                     if (!view || !play::tapButton(view, QString::fromStdU16String(alert_texts::kAtras)))
                         return PlayResult::failed("the alert list shows no \"Atrás\"");
                     state->alerts.reset();
                     return PlayResult::done();
                 },
                 [](PlayRun& run) { return navigatorOf(run).modals().empty(); });
         }},
    {.step =
         [](const State& state) {
             return measured("\"Mis Clientes\"", click(u"Mis Clientes", "on the menu"), [state](PlayRun& run) {
                 state->list = top<PVRootView>(run, ui::Pane::master);
                 return state->list && !state->list->busy() && navigatorOf(run).modals().empty();
             });
         }},
    {.step =
         [](const State& state) {
             return measured(
                 "a search keystroke",
                 [state](PlayRun& run) {
                     auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
                     if (!view || !view->table()->searchField())
                         return PlayResult::failed("the list has no search field");
                     play::typeKey(view->table()->searchField()->lineEdit(), 's');
                     return PlayResult::done();
                 },
                 [state](PlayRun&) { return state->list->searchText() == u"s" && !state->list->busy(); });
         }},
    {.step =
         [](const State& state) {
             return measured(
                 "a point of sale's detail",
                 [state](PlayRun& run) {
                     auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
                     if (!view || !play::clickRow(view->table(), {0, 0}))
                         return PlayResult::failed("the list shows no row to tap");
                     return PlayResult::done();
                 },
                 [](PlayRun& run) {
                     const auto container = top<PVController>(run, ui::Pane::detail);
                     return container && container->headerController();
                 });
         }},
    {.step = [](const State&) { return backToTheMenu("the point of sale"); }},
    {.step =
         [](const State&) {
             return measured(
                 "\"Mis Acciones\"", click(u"Mis Acciones", "to open the actions from the menu"),
                 [](PlayRun& run) {
                     const auto list = top<XoAccionPrincipal>(run, ui::Pane::master);
                     return list && !list->estaCalculando();
                 },
                 [](PlayRun& run) { return menuOffers(run, u"Mis Acciones"); });
         }},
    {.step = [](const State&) { return backToTheMenu("the actions"); }},
    {.step =
         [](const State&) {
             return measured(
                 "\"Mis Distribuidores\"", click(u"Mis Distribuidores", "to open the distributors from the menu"),
                 [](PlayRun& run) {
                     const auto list = top<DSTBRootView>(run, ui::Pane::master);
                     return list && !list->busy();
                 },
                 [](PlayRun& run) { return menuOffers(run, u"Mis Distribuidores"); });
         }},
    {.step = [](const State&) { return backToTheMenu("the distributors"); }},
};

}  // namespace stalls_play

}  // namespace

std::vector<PlayStep> stallsPlay() {
    return playTable(stalls_play::kStallsPlay);
}

}  // namespace app
