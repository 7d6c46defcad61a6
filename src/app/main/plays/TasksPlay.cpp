// The "tasks" sequence: the front page's three tabs with their badges, the point of sale's task done from its
// sheet and gone from the list, the questionnaire task answered in its embedded survey screen and sent, and the
// "ZA3" notice accepted, each by taps on the tabs, the rows, the switches and the sheets' buttons. Pictures:
// tasks-front-page, tasks-sheet, tasks-questionnaire, tasks-notice.
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/TaskTexts.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoEncuesta.h"
#include "app/actions/XoTareaList.h"
#include "app/actions/qt/AlertViews.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/actions/qt/TaskViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/shell/DetailViewController.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {

namespace {

// These ids pick the rows by identity, so the order of the lists does not matter. The data the
// play runs over must hold all three: an id that is not listed once its list is read fails its
// step.
constexpr char16_t kPlayedTask[] = u"0009000001";
constexpr char16_t kPlayedQuestionnaire[] = u"0009000005";
constexpr char16_t kPlayedNotice[] = u"0009500003";

namespace ttx = task_texts;
using Tab = AlertFrontPageTabs::Tab;

// Carried from step to step. The first step ends only once `tabs` is set, and the later ones use
// it without a null check, so they must come after it.
struct TasksPlayState {
    std::shared_ptr<AlertFrontPageTabs> tabs;
    std::shared_ptr<ui::Screen> sheet;
    int phase = 0;  // of the step playing: 0 the row to tap, then the sheet's taps, then its close awaited
    play::Settle settled;

    // Ready for the next step.
    void next() {
        // A step that ends well after opening a sheet must pass here: with `phase` left above 0
        // the next step would skip its own row and act on the sheet of the step before.
        sheet.reset();
        phase = 0;
    }
};

// A tab without a badge counts as 0: a tab "Tareas" with badge 4 and a tab "Avisos" with none give
// "Tareas 4, Avisos 0".
std::string tabBadges(const AlertFrontPageTabs& tabs) {
    std::string out;
    for (const auto& b : tabs.buttons())
        out += (out.empty() ? "" : ", ") + platform::u8(b.title) + " " + platform::u8(b.badge().value_or(u"0"));
    return out;
}

// The index doubles as the table's row in section 0 (`openSheet` clicks {0, r}), so the table has
// to show the tasks in the order of `tareas()`. Gives -1 when the id is not listed, which the last
// check of a task step takes as success.
int playedTaskRow(const XoTareaList& list, const std::u16string& id) {
    for (size_t i = 0; i < list.tareas().size(); ++i)
        if (list.tareas()[i].taskId == id)
            return static_cast<int>(i);
    return -1;
}

int playedNoticeRow(const XoAvisoList& list, const std::u16string& id) {
    for (size_t i = 0; i < list.avisos().size(); ++i)
        if (list.avisos()[i].notifId == id)
            return static_cast<int>(i);
    return -1;
}

// The last modal of the navigator, or null with none open. It serves both ways: to pick up the
// sheet a tap has just opened, and to wait until no modal is left after the closing tap.
ui::ScreenPtr playedModal(PlayRun& run) {
    const auto modals = run.app().window().navigator().modals();
    return modals.empty() ? nullptr : modals.back();
}

// Taps the button among `buttons` that reads `title`; false when none is shown.
bool tapReading(const std::vector<QPushButton*>& buttons, const std::u16string& title) {
    // The whole caption must match, and the first match decides: if that button cannot be tapped
    // the answer is false, with no look at a later one of the same caption.
    for (auto* b : buttons)
        if (b->text() == QString::fromStdU16String(title))
            return play::tapButton(b);
    return false;
}

// Taps the front page's tab of `tab`; false when the tab bar does not show it.
bool tapTab(PlayRun& run, const std::shared_ptr<AlertFrontPageTabs>& tabs, Tab tab) {
    // The enum's value is used as the position in `buttons()`, so the two must keep the same
    // order. The caption found there then picks the widget to tap.
    const auto index = static_cast<std::size_t>(tab);
    auto* view = play::shownView<actionsqt::AlertTabsWidget>(run, tabs);
    return view && index < tabs->buttons().size() && tapReading(view->tabButtons(), tabs->buttons()[index].title);
}

// Taps the row that `row` finds in `list` once the tab shows the list with its rows read, and keeps the sheet of
// class S that the row opens.
template <class S>
PlayResult openSheet(PlayRun& run, TasksPlayState& state, const ui::ScreenPtr& list, Tab tab,
                     const std::function<int()>& row, const std::string& missing, const std::string& noSheet) {
    // Polled again until everything holds. The row is looked up only after the reading is over,
    // since a list still being filled would give -1 and fail the step too early.
    auto* table = play::shownView<ui::qt::TableWidget>(run, list);
    if (state.tabs->currentTab() != tab || !table || state.tabs->reading() || !state.settled())
        return PlayResult::wait();
    const int r = row();
    if (r < 0)
        return PlayResult::failed(missing);
    if (!play::clickRow(table, {0, r}))
        return PlayResult::wait();  // the table lays the rows just read out
    // Read straight after the click, with no wait between: a row that has opened no modal by now,
    // or one of another class, fails the step. The class checked here is what lets the later
    // phases use a static cast.
    state.sheet = playedModal(run);
    if (!std::dynamic_pointer_cast<S>(state.sheet))
        return PlayResult::failed(noSheet);
    state.phase = 1;
    return PlayResult::wait();
}

// Switches every question of the survey on as a finger does: each switch still off scrolled into view and tapped.
void switchAllOn(actionsqt::SurveyWidget& view) {
    for (const auto& category : view.switches())
        for (auto* sw : category) {
            // A tap toggles, so one on a switch already on would turn it off.
            if (sw->isChecked())
                continue;
            // Climbs from the switch to its nearest enclosing scroll area and scrolls only that
            // one; a switch outside any scroll area is tapped where it is.
            for (QWidget* w = sw->parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(sw);
                    break;
                }
            play::tapButton(sw);
        }
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace tasks_play {

using State = std::shared_ptr<TasksPlayState>;

PlayResult theThreeTabs(PlayRun& run, const State& state) {
    // The front page is the bottom of the detail pane's stack. It is looked up afresh at each
    // poll, so `tabs` stays null until the page is there with its tabs.
    const auto stack = run.app().window().navigator().stack(ui::Pane::detail);
    const auto page = stack.empty() ? nullptr : std::dynamic_pointer_cast<DetailViewController>(stack.front());
    state->tabs = page ? std::dynamic_pointer_cast<AlertFrontPageTabs>(page->tabs()) : nullptr;
    if (!state->tabs || state->tabs->buttons().size() != 3 ||
        !play::shownView<actionsqt::AlertTabsWidget>(run, state->tabs) || !state->settled())
        return PlayResult::wait();
    if (state->tabs->reading())
        return PlayResult::wait();  // the lists read their rows once the page shows
    run.say("badges: " + tabBadges(*state->tabs));
    run.picture("tasks-front-page");
    // Leaves "Tareas" as the current tab. The two task steps rely on it: `openSheet` waits for
    // that tab but does not tap it.
    return tapTab(run, state->tabs, Tab::tareas) ? PlayResult::done()
                                                 : PlayResult::failed("the front page shows no \"Tareas\" tab");
}

PlayResult aTaskDone(PlayRun& run, const State& state) {
    auto list = state->tabs->taskList();
    if (state->phase == 0)
        return openSheet<XoTareaDetail>(
            run, *state, list, Tab::tareas, [list] { return playedTaskRow(*list, kPlayedTask); },
            "the point of sale's task is not listed", "the row opened no task sheet");
    if (state->phase == 1) {
        if (!state->settled())
            return PlayResult::wait();
        auto detail = std::static_pointer_cast<XoTareaDetail>(state->sheet);
        auto* view = play::widgetOf<actionsqt::TaskDetailWidget>(run, state->sheet);
        if (!view)
            return PlayResult::failed("the task sheet is not shown");
        // Title and picture are taken before the tap on "Realizada", while the sheet is still up.
        run.say("task: " + platform::u8(detail->title()));
        run.picture("tasks-sheet");
        if (!tapReading(view->footButtons(), ttx::kRealizada))
            return PlayResult::failed("the task sheet has no \"Realizada\"");
        state->phase = 2;
        return PlayResult::wait();
    }
    // Both must be over before the list is judged: the sheet closed, and the rows read again, or
    // the check below could still see the row from before the tap.
    if (playedModal(run) || state->tabs->reading())
        return PlayResult::wait();
    // Clears the shared state before the verdict; `list` is a local copy of the pointer and stays
    // usable for the check.
    state->next();
    run.say("done: " + tabBadges(*state->tabs));
    return playedTaskRow(*list, kPlayedTask) < 0 ? PlayResult::done()
                                                 : PlayResult::failed("the done task is still listed");
}

PlayResult theQuestionnaireSent(PlayRun& run, const State& state) {
    auto list = state->tabs->taskList();
    if (state->phase == 0)
        return openSheet<XoTareaDetail>(
            run, *state, list, Tab::tareas, [list] { return playedTaskRow(*list, kPlayedQuestionnaire); },
            "the questionnaire task is not listed", "the row opened no task sheet");
    // `state->sheet` is held until `next()`, so `detail` stays valid in every phase, even once the
    // sheet has closed. The widget may be gone by phase 4, which is why its absence is a failure
    // only before that and `view` is not used after.
    auto detail = std::static_pointer_cast<XoTareaDetail>(state->sheet);
    auto* view = play::widgetOf<actionsqt::TaskDetailWidget>(run, state->sheet);
    if (state->phase < 4 && !view)
        return PlayResult::failed("the task sheet is not shown");
    if (state->phase == 1) {
        if (!state->settled())
            return PlayResult::wait();
        if (!tapReading(view->footButtons(), ttx::kRealizarEvaluacion))
            return PlayResult::failed("the questionnaire has no \"Realizar Evaluación\"");
        state->phase = 2;
        return PlayResult::wait();
    }
    if (state->phase == 2) {
        if (!state->settled())
            return PlayResult::wait();
        // The two absences differ: a settled sheet without a survey screen is a failure, while a
        // survey screen whose widget is not there yet is only waited for.
        if (!std::dynamic_pointer_cast<XoEncuesta>(detail->surveyScreen()))
            return PlayResult::failed("the questionnaire shows no survey screen");
        auto* survey = dynamic_cast<actionsqt::SurveyWidget*>(view->surveyView());
        if (!survey)
            return PlayResult::wait();
        // All switches are tapped within one poll; the next phase lets the window settle before it
        // counts the answers.
        switchAllOn(*survey);
        state->phase = 3;
        return PlayResult::wait();
    }
    if (state->phase == 3) {
        if (!state->settled())
            return PlayResult::wait();
        auto survey = std::dynamic_pointer_cast<XoEncuesta>(detail->surveyScreen());
        if (!survey)
            return PlayResult::failed("the questionnaire shows no survey screen");
        // The number of answers is said before the tap that sends them, while the survey can still
        // be asked.
        run.say("survey: " + platform::u8(detail->title()) + ", " +
                play::count(survey->respuestas().size(), "answers"));
        run.picture("tasks-questionnaire");
        if (!tapReading(view->footButtons(), ttx::kEnviarEvaluacion))
            return PlayResult::failed("the questionnaire has no \"Enviar Evaluación\"");
        state->phase = 4;
        return PlayResult::wait();
    }
    if (playedModal(run) || state->tabs->reading())
        return PlayResult::wait();
    state->next();
    run.say("sent: " + tabBadges(*state->tabs));
    return playedTaskRow(*list, kPlayedQuestionnaire) < 0
               ? PlayResult::done()
               : PlayResult::failed("the answered questionnaire is still listed");
}

PlayResult theZA3NoticeAccepted(PlayRun& run, const State& state) {
    auto list = state->tabs->noticeList();
    if (state->phase == 0) {
        // Runs at each poll of phase 0, but taps only while another tab is current. After the tap
        // it goes straight on to `openSheet`, which waits by itself until "Avisos" is current and
        // its rows are read.
        if (state->tabs->currentTab() != Tab::avisos && !tapTab(run, state->tabs, Tab::avisos))
            return PlayResult::failed("the front page shows no \"Avisos\" tab");
        return openSheet<XoAvisoDetail>(
            run, *state, list, Tab::avisos, [list] { return playedNoticeRow(*list, kPlayedNotice); },
            "the ZA3 notice is not listed", "the row opened no notice sheet");
    }
    if (state->phase == 1) {
        if (!state->settled())
            return PlayResult::wait();
        auto detail = std::static_pointer_cast<XoAvisoDetail>(state->sheet);
        auto* view = play::widgetOf<actionsqt::NoticeDetailWidget>(run, state->sheet);
        if (!view)
            return PlayResult::failed("the notice sheet is not shown");
        // A notice without decision buttons opens a sheet too, but has nothing to accept, so it is
        // told apart from a missing button below.
        if (detail->buttons().empty())
            return PlayResult::failed("the notice asks for no decision");
        run.say("notice: " + platform::u8(detail->title()));
        run.picture("tasks-notice");
        // The accept button is chosen by its tag, and its own title then finds the widget.
        // `accepted` stays false both when no button has the tag and when the tap fails.
        bool accepted = false;
        for (const auto& b : detail->buttons())
            if (b.tag == XoAvisoDetail::kTagAccept)
                accepted = tapReading(view->decisionButtons(), b.title);
        if (!accepted)
            return PlayResult::failed("the notice sheet has no \"" + platform::u8(ttx::kAceptar) + "\"");
        state->phase = 2;
        return PlayResult::wait();
    }
    if (playedModal(run) || state->tabs->reading())
        return PlayResult::wait();
    state->next();
    run.say("accepted: " + tabBadges(*state->tabs));
    // The step ends on the sheet closing and the reading ending; unlike the two task steps it does
    // not look for the row again.
    return PlayResult::done();
}

// The order matters: the first row finds the tabs and opens "Tareas", the next two work in that
// tab, and the last moves to "Avisos" by itself.
constexpr PlayRow<TasksPlayState> kTasksPlay[] = {
    {"the three tabs", theThreeTabs},
    {"a task done", aTaskDone},
    {"the questionnaire sent", theQuestionnaireSent},
    {"the ZA3 notice accepted", theZA3NoticeAccepted},
};

}  // namespace tasks_play

}  // namespace

std::vector<PlayStep> tasksPlay() {
    return playTable(tasks_play::kTasksPlay);
}

}  // namespace app
