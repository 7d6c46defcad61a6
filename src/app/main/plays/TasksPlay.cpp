// The "tasks" sequence: the front page's three tabs with their badges, the point of sale's task done from its
// sheet and gone from the list, the questionnaire task answered in its embedded survey screen and sent, and the
// "ZA3" notice accepted. Pictures: tasks-front-page, tasks-sheet, tasks-questionnaire, tasks-notice.
#include <memory>
#include <string>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoEncuesta.h"
#include "app/actions/XoTareaList.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"
#include "app/shell/DetailViewController.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

constexpr char16_t kPlayedTask[] = u"0009000001";
constexpr char16_t kPlayedQuestionnaire[] = u"0009000005";
constexpr char16_t kPlayedNotice[] = u"0009500003";

struct TasksPlayState {
    std::shared_ptr<AlertFrontPageTabs> tabs;
    std::shared_ptr<ui::Screen> sheet;
    bool asked = false;
    play::Settle settled;
};

std::string tabBadges(const AlertFrontPageTabs& tabs) {
    std::string out;
    for (const auto& b : tabs.buttons())
        out += (out.empty() ? "" : ", ") + platform::u8(b.title) + " " + platform::u8(b.badge().value_or(u"0"));
    return out;
}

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

ui::ScreenPtr playedModal(PlayRun& run) {
    const auto modals = run.app().window().navigator().modals();
    return modals.empty() ? nullptr : modals.back();
}

}  // namespace

std::vector<PlayStep> tasksPlay() {
    auto state = std::make_shared<TasksPlayState>();
    std::vector<PlayStep> steps;

    steps.push_back({"the three tabs", [state](PlayRun& run) {
                         const auto stack = run.app().window().navigator().stack(ui::Pane::detail);
                         const auto page =
                             stack.empty() ? nullptr : std::dynamic_pointer_cast<DetailViewController>(stack.front());
                         state->tabs = page ? std::dynamic_pointer_cast<AlertFrontPageTabs>(page->tabs()) : nullptr;
                         if (!state->tabs || state->tabs->buttons().size() != 3 || !state->settled())
                             return PlayResult::wait();
                         if (state->tabs->reading())
                             return PlayResult::wait();  // the lists read their rows once the page shows
                         run.say("badges: " + tabBadges(*state->tabs));
                         run.picture("tasks-front-page");
                         state->tabs->tapTab(1);
                         return PlayResult::done();
                     }});

    steps.push_back({"a task done", [state](PlayRun& run) {
                         auto list = state->tabs->taskList();
                         if (!state->sheet) {
                             const int row = playedTaskRow(*list, kPlayedTask);
                             if (row < 0)
                                 return PlayResult::failed("the point of sale's task is not listed");
                             list->tapRow({0, row});
                             state->sheet = playedModal(run);
                             return std::dynamic_pointer_cast<XoTareaDetail>(state->sheet)
                                        ? PlayResult::wait()
                                        : PlayResult::failed("the row opened no task sheet");
                         }
                         if (!state->asked) {
                             if (!state->settled())
                                 return PlayResult::wait();
                             auto detail = std::static_pointer_cast<XoTareaDetail>(state->sheet);
                             run.say("task: " + platform::u8(detail->title()));
                             run.picture("tasks-sheet");
                             detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
                             state->asked = true;
                             return PlayResult::wait();
                         }
                         if (playedModal(run) || state->tabs->reading())
                             return PlayResult::wait();
                         state->sheet.reset();
                         state->asked = false;
                         run.say("done: " + tabBadges(*state->tabs));
                         return playedTaskRow(*list, kPlayedTask) < 0
                                    ? PlayResult::done()
                                    : PlayResult::failed("the done task is still listed");
                     }});

    steps.push_back({"the questionnaire sent", [state](PlayRun& run) {
                         auto list = state->tabs->taskList();
                         if (!state->sheet) {
                             const int row = playedTaskRow(*list, kPlayedQuestionnaire);
                             if (row < 0)
                                 return PlayResult::failed("the questionnaire task is not listed");
                             list->tapRow({0, row});
                             state->sheet = playedModal(run);
                             auto detail = std::dynamic_pointer_cast<XoTareaDetail>(state->sheet);
                             if (!detail)
                                 return PlayResult::failed("the row opened no task sheet");
                             detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
                             return PlayResult::wait();
                         }
                         auto detail = std::static_pointer_cast<XoTareaDetail>(state->sheet);
                         if (!state->asked) {
                             if (!state->settled())
                                 return PlayResult::wait();
                             auto survey = std::dynamic_pointer_cast<XoEncuesta>(detail->surveyScreen());
                             if (!survey)
                                 return PlayResult::failed("the questionnaire shows no survey screen");
                             for (size_t c = 0; c < survey->categorias().size(); ++c) {
                                 survey->categoryShown(c);
                                 for (size_t r = 0; r < survey->preguntas()[c].size(); ++r)
                                     survey->cambioSeleccion(c, r, true);
                             }
                             run.say("survey: " + platform::u8(detail->title()) + ", " +
                                     play::count(survey->respuestas().size(), "answers"));
                             run.picture("tasks-questionnaire");
                             detail->finalizarCuestionario();
                             state->asked = true;
                             return PlayResult::wait();
                         }
                         if (playedModal(run) || state->tabs->reading())
                             return PlayResult::wait();
                         state->sheet.reset();
                         state->asked = false;
                         run.say("sent: " + tabBadges(*state->tabs));
                         return playedTaskRow(*list, kPlayedQuestionnaire) < 0
                                    ? PlayResult::done()
                                    : PlayResult::failed("the answered questionnaire is still listed");
                     }});

    steps.push_back({"the ZA3 notice accepted", [state](PlayRun& run) {
                         if (!state->sheet) {
                             state->tabs->tapTab(2);
                             auto list = state->tabs->noticeList();
                             const int row = playedNoticeRow(*list, kPlayedNotice);
                             if (row < 0)
                                 return PlayResult::failed("the ZA3 notice is not listed");
                             list->tapRow({0, row});
                             state->sheet = playedModal(run);
                             return std::dynamic_pointer_cast<XoAvisoDetail>(state->sheet)
                                        ? PlayResult::wait()
                                        : PlayResult::failed("the row opened no notice sheet");
                         }
                         if (!state->asked) {
                             if (!state->settled())
                                 return PlayResult::wait();
                             auto detail = std::static_pointer_cast<XoAvisoDetail>(state->sheet);
                             if (detail->buttons().empty())
                                 return PlayResult::failed("the notice asks for no decision");
                             run.say("notice: " + platform::u8(detail->title()));
                             run.picture("tasks-notice");
                             detail->cambiarDecisionAviso(XoAvisoDetail::kTagAccept);
                             state->asked = true;
                             return PlayResult::wait();
                         }
                         if (playedModal(run) || state->tabs->reading())
                             return PlayResult::wait();
                         run.say("accepted: " + tabBadges(*state->tabs));
                         return PlayResult::done();
                     }});
    return steps;
}

}  // namespace app
