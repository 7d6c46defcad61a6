// SurveyAnswers: the vocabulary that the survey screens share. A survey (an evaluation of the CMKT package) is a
// header with categories and questions; the screens collect one answer record per question in an answer map,
// check that the mandatory questions are answered, and send the answers as one survey-response operation.
//
// The answer key joins the category and question ids with a separator that neither id holds (a control
// character), so that category "1" with question "23" and category "12" with question "3" stay apart.
//
// Yes/no answers are kept in the back end's form ("X" yes, "-" no); the questionnaire's words "Si", "No" and
// "No Aplica" are translated when the answers are packed.
//
// Threads: any; the real store enters the CMKT package, which takes its own locks.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"

namespace app {

namespace survey_values {
inline constexpr char16_t kYes[] = u"X";
inline constexpr char16_t kNo[] = u"-";
inline constexpr char16_t kYesNoType[] = u"2";
inline constexpr char16_t kFreeTextType[] = u"1";
inline constexpr char16_t kMarked[] = u"X";  // OBLIGATORIA, NO_APLICA, FLG_NOAP
}  // namespace survey_values

struct SurveyHead {
    std::u16string idSurvey, titulo;
    std::optional<platform::Date> desde, hasta;
};

struct SurveyCategory {
    std::u16string idSurvey, idCat, desCategoria, orden;
};

struct SurveyQuestion {
    std::u16string idSurvey, idCat, idQu, pregunta, orden, tipo, obligatoria, noAplica;
};

// One answer (the survey-response record of the CMKT package).
struct SurveyAnswer {
    std::u16string idSurvey, idCat, idQu;
    std::optional<std::u16string> respSiNo, respTexto, flgNoAp;
    bool operator==(const SurveyAnswer&) const = default;
};

std::u16string surveyAnswerKey(const std::u16string& idCat, const std::u16string& idQu);
using SurveyAnswerMap = std::map<std::u16string, SurveyAnswer>;

// "Si" -> "X", "No" -> "-", "No Aplica" -> "" with FLG_NOAP "X"; anything else unchanged.
void translateSurveyAnswer(SurveyAnswer& answer);
// The same rule on a RESP_SINO and its FLG_NOAP, wherever the answer is kept.
void translateYesNo(std::optional<std::u16string>& respSiNo, std::optional<std::u16string>& flgNoAp);

// The survey-response operation's values.
struct SurveyResponse {
    platform::Date fecha;
    std::optional<std::u16string> idSurvey;
    std::u16string taskId, taskType;
    std::vector<SurveyAnswer> answers;  // translated
};

class SurveyStore {
  public:
    virtual ~SurveyStore() = default;
    virtual std::optional<SurveyHead> head(const std::u16string& idSurvey) = 0;
    // The first header valid on the date (the channel is not looked at by the query).
    virtual std::optional<SurveyHead> headValidOn(platform::Date date, const std::u16string& channel) = 0;
    // In ORDEN order.
    virtual std::vector<SurveyCategory> categories(const std::u16string& idSurvey) = 0;
    virtual std::vector<SurveyQuestion> questions(const std::u16string& idSurvey, const std::u16string& idCat) = 0;
    virtual std::vector<SurveyQuestion> allQuestions(const std::u16string& idSurvey) = 0;
    // Creates the survey-response operation and submits it; raises on failure.
    virtual void sendResponse(const SurveyResponse& response) = 0;
};
SurveyStore& cmktSurveyStore();

// A questionnaire task's response waits on the device, stored and not submitted, until the back end has taken the
// task's close: a close the back end refuses leaves no answers on it for a task that is open again, and the answers
// still go exactly once. Held rows live in the CMKT package, so they outlast a restart.
// Holding replaces a response of the same task held before (the answers given again). Raise on failure.
void holdSurveyResponse(const SurveyResponse& response);
// IM_TASK_ID of every held response, each once.
std::vector<std::u16string> heldSurveyResponseOwners();
// Submits the task's held responses: they travel with the next synchronisation of the CMKT package.
void releaseHeldSurveyResponses(const std::u16string& taskId);

// The survey valid now for the channel, else for "*"; with the effective channel.
struct ChannelSurvey {
    SurveyHead head;
    std::u16string channel;
};
std::optional<ChannelSurvey> surveyForChannel(SurveyStore& store, const std::u16string& channel, platform::Date now);

// The yes/no questions of the survey marked mandatory.
std::vector<SurveyQuestion> obtenerPreguntasObligatorias(SurveyStore& store, const std::optional<SurveyHead>& head);
// Every mandatory question has a record (also when there are none, or no header).
bool cuestionarioCompleto(SurveyStore& store, const std::optional<SurveyHead>& head, const SurveyAnswerMap& answers);

// The operation's values for the answers, translated; IM_FECHA is the day of `now` in Madrid as a date column
// holds it.
SurveyResponse packSurveyResponse(const SurveyAnswerMap& answers, const std::optional<SurveyHead>& head,
                                  const std::u16string& taskId, const std::u16string& taskType, platform::Date now);

}  // namespace app
