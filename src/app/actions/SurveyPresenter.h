// SurveyPresenter: the survey side of the activity's hand-off. It presents XoEncuesta full screen over the
// activity and, when the activity asks, sends the answers of the survey last presented for it as one
// survey-response operation (an exception there is logged; the closing goes on without it).
//
// Threads: main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/actions/SurveyAnswers.h"
#include "app/actions/XoEncuesta.h"
#include "app/activity/ActivityClosingSurvey.h"

namespace app {

class SurveyPresenter final : public ActivitySurveyPresenter {
  public:
    explicit SurveyPresenter(SurveyStore& store) : store_(store) {}
    void present(const std::u16string& surveyId, const std::u16string& activityId, bool fromSurveyButton,
                 std::weak_ptr<XoEncuestaDelegate> delegate) override;
    void sendAnswers(const std::u16string& activityId, const std::u16string& activityType) override;
    // The survey last presented for the activity whose answers were not sent yet, or nullptr.
    std::shared_ptr<XoEncuesta> shown(const std::u16string& activityId) const;

  private:
    SurveyStore& store_;
    std::map<std::u16string, std::shared_ptr<XoEncuesta>> shown_;
};

}  // namespace app
