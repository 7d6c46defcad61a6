// TaskServices: what the task screens ask of the application around them, installed once by the program's wiring
// (tests install their own): the survey screen that a questionnaire task embeds, and who follows a sent close up. The
// survey screen belongs to the survey screens; the task detail only shows it and reads its answers, so any screen that
// keeps an answer dictionary can fill the opener. Without an opener the detail embeds the questionnaire's page form
// (XoTPreguntas).
//
// Threads: installed on the main thread before the screens are made; read from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/TaskNoticeData.h"
#include "platform/ui/Screen.h"

namespace app {

// A survey embedded in a questionnaire task's sheet: its screen and its answers.
class TaskSurveyView {
  public:
    virtual ~TaskSurveyView() = default;
    virtual ui::ScreenPtr surveyScreen() = 0;
    // The answer records, one per question answered.
    virtual SurveyAnswerMap surveyAnswers() = 0;
    // The sheet's answers as the other view of the survey left them: this view shows and keeps them from now on.
    virtual void takeSurveyAnswers(const SurveyAnswerMap& answers) = 0;
};

struct TaskServices {
    // The survey screen of a questionnaire task: the survey found for its point of sale (none when no survey is
    // valid) and the effective channel of that lookup.
    std::function<std::shared_ptr<TaskSurveyView>(const std::optional<std::u16string>& surveyId,
                                                  const std::u16string& channel)>
        openSurvey;
    // A task's close went out (recorded and submitted): its outcome comes with a later synchronisation.
    std::function<void(const std::u16string& taskId)> closeSent;

    static std::shared_ptr<const TaskServices> current();
    static void install(TaskServices services);
};

}  // namespace app
