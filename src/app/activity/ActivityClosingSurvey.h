// ActivityClosingSurvey: which survey a visit of a point of sale carries, and the hand-off between the activity
// and the survey screen. The survey follows from the evaluation rules of the CMKT package: a rule applies to the
// user's role (or "*"), to the point of sale's province (the first two characters of its postal code) or to a zone
// that holds the province, to its sales front and Horeca channel (or "*"), on the days of its validity; the lowest
// ORDEN decides, and a survey id of 0 ("0000000000") means none.
//
// The survey screen itself belongs to the surveys (app/actions); the activity reaches it through
// ActivitySurveyPresenter, which the application installs, and hears back through XoEncuestaDelegate.
//
// Threads: main thread for the presenter; the lookup on any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"

namespace app {

// What the rules look at of a point of sale (its head, or its head extension when the head is not on the device).
struct SurveyPlace {
    std::optional<std::u16string> postalCode, front, channel;  // POSTAL_CODE, FRENTE_COD, HORECA_COD
};

struct SurveyRuleRow {
    std::u16string tipo, zona, bland, frente, canal;  // TIPO, ZONA, BLAND, FRENTE, CANAL_HORECA
    std::optional<platform::Date> desde, hasta;       // F_DESDE, F_HASTA
    std::u16string orden;                             // ORDEN, compared as text
    std::u16string idSurvey;
};

class SurveyRuleStore {
  public:
    virtual ~SurveyRuleStore() = default;
    virtual std::optional<SurveyPlace> place(const std::u16string& bpNumber) = 0;
    // The ZONA of the zones of the province.
    virtual std::vector<std::u16string> zones(const std::u16string& province) = 0;
    virtual std::vector<SurveyRuleRow> rules() = 0;
};
SurveyRuleStore& cmktSurveyRuleStore();

// The province of a postal code: its first two characters; none for a shorter code.
std::optional<std::u16string> provinceOf(const std::optional<std::u16string>& postalCode);

// The rules that apply (F_DESDE <= today <= F_HASTA, `today` as a date column holds it), lowest ORDEN first.
std::vector<SurveyRuleRow> matchingSurveyRules(const std::vector<SurveyRuleRow>& rules,
                                               const std::vector<std::u16string>& zones,
                                               const std::optional<std::u16string>& front,
                                               const std::optional<std::u16string>& province,
                                               const std::optional<std::u16string>& channel, const std::u16string& role,
                                               platform::Date today);

// The survey id for the point of sale, or nullopt (no rule, or the first rule's id is 0).
std::optional<std::u16string> hayEncuesta(SurveyRuleStore& store, const std::u16string& bpNumber);

// The owner of a survey opened from an activity.
class XoEncuestaDelegate {
  public:
    virtual ~XoEncuestaDelegate() = default;
    // Finished with "Finalizar" while closing: send the answers and go on closing.
    virtual void enviarEncuesta() = 0;
    // Opened with "Evaluar" and closed: send the answers, leave the activity open.
    virtual void enviarEncuestaSinFinalizarActividad() = 0;
};

// Opens the survey screen for an activity and sends its answers. Installed by the application.
class ActivitySurveyPresenter {
  public:
    virtual ~ActivitySurveyPresenter() = default;
    // Presents the survey full screen over the activity; the screen reports to `delegate`.
    virtual void present(const std::u16string& surveyId, const std::u16string& activityId, bool fromSurveyButton,
                         std::weak_ptr<XoEncuestaDelegate> delegate) = 0;
    // Sends the answers of the survey last presented for the activity as one survey-response operation. Failures
    // are logged here, never raised.
    virtual void sendAnswers(const std::u16string& activityId, const std::u16string& activityType) = 0;
};
void installActivitySurveyPresenter(std::shared_ptr<ActivitySurveyPresenter> presenter);
std::shared_ptr<ActivitySurveyPresenter> activitySurveyPresenter();

}  // namespace app
