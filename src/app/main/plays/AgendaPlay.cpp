// The "agenda" sequence: "Mi Agenda" opened from the menu, the week it shows (its header and the visits of each
// day, Monday to Friday, each day with some), the planner's grid, the unplanned list once its rows are read, the
// action popover of the first visit, the filter popover, then the next week and back to the first. Pictures:
// agenda, agenda-planner, agenda-actions, agenda-filter.
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtGui/QRegion>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/activity/PlannerGeometry.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

constexpr char16_t kMiAgenda[] = u"Mi Agenda";
constexpr std::size_t kWorkingDays = 5;

using play::count;

struct AgendaPlayState {
    std::shared_ptr<XoWeekCalendar> agenda;
    std::u16string firstWeek;
    bool asked = false;  // the step's action (a popover, a week move) was made
    play::Settle settled;
};

activityqt::WeekCalendarWidget* viewOf(PlayRun& run, const std::shared_ptr<XoWeekCalendar>& agenda) {
    return agenda ? dynamic_cast<activityqt::WeekCalendarWidget*>(run.app().window().navigator().viewFor(agenda))
                  : nullptr;
}

// A place of the grid beside every visit and popover that a finger can tap (a press there closes the popover
// shown); nullopt when the grid shows none.
std::optional<QPointF> besideEverything(activityqt::WeekCalendarWidget& view, const XoWeekCalendar& agenda) {
    auto* grid = view.grid();
    const QRect shown = grid->visibleRegion().boundingRect();
    for (int y = shown.top() + 5; y < shown.bottom(); y += 20)
        for (int x = shown.left() + 5; x < shown.right(); x += 20) {
            bool onBlock = false;
            for (const auto& b : agenda.blocks())
                onBlock = onBlock || (x >= b.frame.minX() - 2 && x <= b.frame.maxX() + 2 && y >= b.frame.minY() - 2 &&
                                      y <= b.frame.maxY() + 2);
            if (!onBlock && view.childAt(grid->mapTo(&view, QPoint(x, y))) == grid)
                return QPointF(x, y);
        }
    return std::nullopt;
}

// The planner's blocks by the day whose column holds them, Monday first.
std::array<std::size_t, kWorkingDays> visitsByDay(const XoWeekCalendar& agenda) {
    std::array<std::size_t, kWorkingDays> days{};
    for (const AgendaBlock& b : agenda.blocks()) {
        const auto day = static_cast<std::ptrdiff_t>(b.frame.x() / grid::kColumnWidth);
        if (day >= 0 && day < static_cast<std::ptrdiff_t>(kWorkingDays))
            ++days[static_cast<std::size_t>(day)];
    }
    return days;
}

// "Lun 2: 5, Mar 3: 3, ..." and whether every day has a visit.
std::string weekLine(const XoWeekCalendar& agenda, bool& everyDay) {
    const auto days = visitsByDay(agenda);
    const auto& titles = agenda.header().dayTitles;
    std::string line;
    everyDay = titles.size() == kWorkingDays;
    for (std::size_t d = 0; d < kWorkingDays; ++d) {
        line += (d ? ", " : "") + (d < titles.size() ? platform::u8(titles[d]) : std::string("?")) + ": " +
                std::to_string(days[d]);
        everyDay = everyDay && days[d] > 0;
    }
    return line;
}

// A week move by an arrow, until the new week is built; says the week and its visits.
PlayStep moveStep(std::shared_ptr<AgendaPlayState> state, bool forward) {
    PlayStep s;
    s.name = forward ? "the next week" : "back to the first week";
    s.poll = [state, forward](PlayRun& run) {
        auto* view = viewOf(run, state->agenda);
        if (!view)
            return PlayResult::failed("the agenda has no widget");
        if (!state->asked) {
            if (!play::tapButton(forward ? view->nextButton() : view->backButton()))
                return PlayResult::failed("the week's arrow cannot be tapped");
            state->asked = true;
            return PlayResult::wait();
        }
        if (state->agenda->building() || !state->settled())
            return PlayResult::wait();
        state->asked = false;
        const std::u16string& title = state->agenda->header().title;
        bool everyDay = false;
        const std::string days = weekLine(*state->agenda, everyDay);
        run.say(std::string(forward ? "next week: " : "back: ") + platform::u8(title) + ": " + days);
        if (forward && title == state->firstWeek)
            return PlayResult::failed("the arrow did not move the week");
        if (!forward && title != state->firstWeek)
            return PlayResult::failed("the way back shows \"" + platform::u8(title) + "\"");
        return PlayResult::done();
    };
    return s;
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace agenda_play {

using State = std::shared_ptr<AgendaPlayState>;

PlayResult theWeek(PlayRun& run, const State& state) {
    if (!state->agenda)
        for (const auto& m : run.app().window().navigator().modals())
            if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
                state->agenda = a;
    if (!state->agenda || state->agenda->building() || !state->settled())
        return PlayResult::wait();
    auto* view = viewOf(run, state->agenda);
    if (!view)
        return PlayResult::failed("the agenda has no widget");
    state->firstWeek = state->agenda->header().title;
    bool everyDay = false;
    const std::string days = weekLine(*state->agenda, everyDay);
    run.say("week: " + platform::u8(state->firstWeek));
    run.say("visits: " + days);
    run.picture("agenda-planner", view->grid());
    if (!everyDay)
        return PlayResult::failed("a working day of the week has no visit");
    return PlayResult::done();
}

// The unplanned list follows the week on its own read.
PlayResult theUnplannedList(PlayRun& run, const State& state) {
    if (!state->agenda->planner().sourceKnown() || !state->settled())
        return PlayResult::wait();
    run.say("unplanned: " + count(state->agenda->planner().sourceRows().size(), "activities"));
    run.picture("agenda");
    return PlayResult::done();
}

PlayResult theActionPopover(PlayRun& run, const State& state) {
    auto* view = viewOf(run, state->agenda);
    if (!view)
        return PlayResult::failed("the agenda has no widget");
    if (!state->asked) {
        const auto& blocks = state->agenda->blocks();
        if (blocks.empty())
            return PlayResult::failed("the week has no visit to tap");
        const AgendaBlock& first = blocks.front();
        const auto place = play::agendaBlockPlace(*view, first);
        if (!place)
            return PlayResult::failed("the grid does not show the first visit's block");
        play::tap(view->grid(), *place);
        state->asked = true;
        if (!state->agenda->actions())
            return PlayResult::failed("the tap opened no action popover");
        run.say("actions of " + platform::u8(first.activityId) + ": " +
                count(view->actionsPopover()->buttons().size(), "buttons"));
    }
    if (!view->actionsPopover()->isVisible() || !state->settled())
        return PlayResult::wait();
    run.picture("agenda-actions");
    if (const auto beside = besideEverything(*view, *state->agenda))
        play::tap(view->grid(), *beside);
    if (state->agenda->actions())
        return PlayResult::failed("a tap beside the action popover left it open");
    state->asked = false;
    return PlayResult::done();
}

PlayResult theFilterPopover(PlayRun& run, const State& state) {
    auto* view = viewOf(run, state->agenda);
    if (!view)
        return PlayResult::failed("the agenda has no widget");
    if (!state->asked) {
        if (!play::tapButton(view->filtersButton()))
            return PlayResult::failed("\"Filtros\" cannot be tapped");
        state->asked = true;
        if (!state->agenda->filters())
            return PlayResult::failed("the filter button opened no filter popover");
    }
    if (!view->filterPopover()->isVisible() || !state->settled())
        return PlayResult::wait();
    run.picture("agenda-filter");
    if (const auto beside = besideEverything(*view, *state->agenda))
        play::tap(view->grid(), *beside);
    if (state->agenda->filters())
        return PlayResult::failed("a tap beside the filter popover left it open");
    state->asked = false;
    run.say("filters shown");
    return PlayResult::done();
}

constexpr PlayRow<AgendaPlayState> kAgendaPlay[] = {
    {.step = [](const State&) { return play::openMenuEntry(kMiAgenda); }},
    {"the week", theWeek},
    {"the unplanned list", theUnplannedList},
    {"the action popover", theActionPopover},
    {"the filter popover", theFilterPopover},
    {.step = [](const State& state) { return moveStep(state, true); }},
    {.step = [](const State& state) { return moveStep(state, false); }},
};

}  // namespace agenda_play

}  // namespace

std::vector<PlayStep> agendaPlay() {
    return playTable(agenda_play::kAgendaPlay);
}

}  // namespace app
