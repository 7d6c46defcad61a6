/*
 * Finds the survey to show, checks and packs its answers, and stores them as a response operation
 * in the CMKT package. surveyForChannel picks the header, cuestionarioCompleto checks the answer
 * map, and packSurveyResponse turns the map into translated values. These are then either
 * submitted at once by the store's sendResponse or kept by holdSurveyResponse until
 * releaseHeldSurveyResponses submits them. The only record of a held response is its row in the
 * package, which heldSurveyRows finds again by its state.
 */
#include "app/actions/SurveyAnswers.h"

#include <algorithm>
#include <memory>

#include "app/shell/XoActivityControl.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/cmkt/Surveys.h"
#include "platform/core/Object.h"

namespace app {

namespace {

// Neither id can hold a control character: the ids are short codes of the back end.
constexpr char16_t kSurveyKeySeparator = u'\x1F';

// A null list counts as empty, so callers can pass a finder's result unchecked.
template <class Each>
void forEachSurveyRow(const objectlayer::generated::ObjectListPtr& list, Each each) {
    for (int32_t i = 0; list && i < list->size(); ++i)
        each(list->getObject(i));
}

SurveyHead surveyHeadOf(cmkt::ZYR_CMKTEVAL_HEAD& h) {
    return {h.ID_SURVEY(), h.TITULO(), h.F_DESDE(), h.F_HASTA()};
}

std::vector<SurveyQuestion> surveyQuestionsOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<SurveyQuestion> out;
    forEachSurveyRow(list, [&](const platform::ObjectPtr& o) {
        // Objects of another type, and null ones, are skipped by the cast.
        if (const auto q = std::dynamic_pointer_cast<cmkt::ZYR_CMKTEVAL_QU>(o))
            out.push_back({q->ID_SURVEY(), q->ID_CAT(), q->ID_QU(), q->PREGUNTA(), q->ORDEN(), q->TIPO(),
                           q->OBLIGATORIA(), q->NO_APLICA()});
    });
    return out;
}

// The survey-response operation row of the response, stored (create) and not yet submitted.
std::shared_ptr<cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation> newSurveyResponseRow(const SurveyResponse& r) {
    std::vector<platform::ObjectPtr> rows;
    for (const auto& a : r.answers) {
        auto row = cmkt::ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP::getInstance();
        row->setID_SURVEY(a.idSurvey);
        row->setID_CAT(a.idCat);
        row->setID_QU(a.idQu);
        // An unset optional leaves the field untouched, while an empty string is written. The
        // difference matters for "No Aplica", whose translated answer is a present but empty
        // string.
        if (a.respSiNo)
            row->setRESP_SINO(*a.respSiNo);
        if (a.respTexto)
            row->setRESP_TEXTO(*a.respTexto);
        if (a.flgNoAp)
            row->setFLG_NOAP(*a.flgNoAp);
        rows.push_back(row);
    }
    auto list = std::make_shared<objectlayer::ZYRObjectList>();
    list->addAllFromArray(rows);
    auto op = cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation::getInstance();
    op->setIM_FECHA(r.fecha);
    op->setIM_ID_SURVEY(r.idSurvey);
    op->setIM_TASK_ID(r.taskId);
    op->setIM_TASK_TYPE(r.taskType);
    op->setIM_ZNO_TT_SURVEY_RESP(list);
    // The parameters and the answer list are set before the row is stored. Submitting is left to
    // the caller, which is what separates sending from holding.
    op->create();
    return op;
}

// The stored survey-response rows of the task that were never submitted, oldest first.
std::vector<std::shared_ptr<cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation>> heldSurveyRows(
    const std::optional<std::u16string>& taskId) {
    // Goes through every stored operation and filters here. Without a task id the held rows of all
    // tasks are returned; a row that has no task id matches only such a call.
    std::vector<std::shared_ptr<cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation>> out;
    forEachSurveyRow(cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation::findAll(), [&](const platform::ObjectPtr& o) {
        const auto op = std::dynamic_pointer_cast<cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation>(o);
        // Created and never submitted (a submitted one has its replay id pending).
        if (op && op->isCreated() && op->replayPending() == 0 && (!taskId || op->IM_TASK_ID() == *taskId))
            out.push_back(op);
    });
    return out;
}

// Keeps no state of its own: each read queries the package and copies the rows into plain structs,
// so the screens never handle package objects.
class CmktSurveyStore final : public SurveyStore {
  public:
    std::optional<SurveyHead> head(const std::u16string& id) override {
        const auto h = cmkt::ZYR_CMKTEVAL_HEAD::findByPrimaryKey(id);
        return h ? std::optional(surveyHeadOf(*h)) : std::nullopt;
    }
    std::optional<SurveyHead> headValidOn(platform::Date date, const std::u16string& channel) override {
        const auto h = cmkt::ZYR_CMKTEVAL_HEAD::findByInterval(date, channel);
        return h ? std::optional(surveyHeadOf(*h)) : std::nullopt;
    }
    std::vector<SurveyCategory> categories(const std::u16string& id) override {
        std::vector<SurveyCategory> out;
        forEachSurveyRow(cmkt::ZYR_CMKTEVAL_CAT::findByID_SURVEYorder(id), [&](const platform::ObjectPtr& o) {
            if (const auto c = std::dynamic_pointer_cast<cmkt::ZYR_CMKTEVAL_CAT>(o))
                out.push_back({c->ID_SURVEY(), c->ID_CAT(), c->DES_CATEGORIA(), c->ORDEN()});
        });
        return out;
    }
    std::vector<SurveyQuestion> questions(const std::u16string& id, const std::u16string& cat) override {
        return surveyQuestionsOf(cmkt::ZYR_CMKTEVAL_QU::findByID_SURVEYandID_CAT(id, cat));
    }
    std::vector<SurveyQuestion> allQuestions(const std::u16string& id) override {
        return surveyQuestionsOf(cmkt::ZYR_CMKTEVAL_QU::findByID_SURVEY(id));
    }
    // Stores and submits in one step, so the row does not wait among the held ones.
    void sendResponse(const SurveyResponse& r) override { newSurveyResponseRow(r)->submitPending(); }
};

}  // namespace

void holdSurveyResponse(const SurveyResponse& response) {
    // Earlier rows are cancelled before the new one is created; in the reverse order the search
    // would find the new row as well and cancel it.
    for (const auto& earlier : heldSurveyRows(response.taskId))
        earlier->cancelPending();
    newSurveyResponseRow(response);
}

// Owners come in the order of their first held row. A row without a task id is reported as an
// empty string.
std::vector<std::u16string> heldSurveyResponseOwners() {
    std::vector<std::u16string> out;
    for (const auto& op : heldSurveyRows(std::nullopt)) {
        const std::u16string owner = op->IM_TASK_ID().value_or(u"");
        if (std::find(out.begin(), out.end(), owner) == out.end())
            out.push_back(owner);
    }
    return out;
}

// The rows are gathered before the first submit, so the changes of state do not disturb the
// search. A submitted row no longer counts as held, so a second call does not submit it again.
void releaseHeldSurveyResponses(const std::u16string& taskId) {
    for (const auto& op : heldSurveyRows(taskId))
        op->submitPending();
}

// One shared instance, built at the first call; the language makes that initialisation
// thread-safe.
SurveyStore& cmktSurveyStore() {
    static CmktSurveyStore store;
    return store;
}

// The separator sorts below digits and letters, so in the answer map the questions of category "1"
// come before those of category "12". Ids compare as text: "10" comes before "2".
std::u16string surveyAnswerKey(const std::u16string& idCat, const std::u16string& idQu) {
    return idCat + kSurveyKeySeparator + idQu;
}

// Values already in the back end's form match no branch, so translating twice does no harm. An
// unset answer matches none either, and a flag set earlier is not cleared by "Si" or "No".
void translateYesNo(std::optional<std::u16string>& respSiNo, std::optional<std::u16string>& flgNoAp) {
    if (respSiNo == u"Si") {
        respSiNo = std::u16string(survey_values::kYes);
    } else if (respSiNo == u"No") {
        respSiNo = std::u16string(survey_values::kNo);
    } else if (respSiNo == u"No Aplica") {
        // Empty and not unset, so that newSurveyResponseRow still writes the field.
        respSiNo = std::u16string();
        flgNoAp = std::u16string(survey_values::kMarked);
    }
}

void translateSurveyAnswer(SurveyAnswer& a) {
    translateYesNo(a.respSiNo, a.flgNoAp);
}

// The "*" query runs only when the channel's own finds nothing. The channel returned is the one
// that was asked for successfully, so it may be "*" and not the caller's.
std::optional<ChannelSurvey> surveyForChannel(SurveyStore& store, const std::u16string& channel, platform::Date now) {
    if (auto h = store.headValidOn(now, channel))
        return ChannelSurvey{std::move(*h), channel};
    if (auto h = store.headValidOn(now, u"*"))
        return ChannelSurvey{std::move(*h), u"*"};
    return std::nullopt;
}

std::vector<SurveyQuestion> obtenerPreguntasObligatorias(SurveyStore& store, const std::optional<SurveyHead>& head) {
    std::vector<SurveyQuestion> out;
    if (!head)
        return out;
    // Both conditions must hold: a mandatory free-text question is not returned, and so does not
    // hold up cuestionarioCompleto.
    for (auto& q : store.allQuestions(head->idSurvey))
        if (q.obligatoria == survey_values::kMarked && q.tipo == survey_values::kYesNoType)
            out.push_back(std::move(q));
    return out;
}

// Tests only that a record exists under the question's key, not what it contains. With mandatory
// questions "1" and "2" in a category and a record for "1" alone, the answer is false.
bool cuestionarioCompleto(SurveyStore& store, const std::optional<SurveyHead>& head, const SurveyAnswerMap& answers) {
    for (const auto& q : obtenerPreguntasObligatorias(store, head))
        if (!answers.contains(surveyAnswerKey(q.idCat, q.idQu)))
            return false;
    return true;
}

// Answers come out in key order, by category and then question. Without a header idSurvey stays
// unset.
SurveyResponse packSurveyResponse(const SurveyAnswerMap& answers, const std::optional<SurveyHead>& head,
                                  const std::u16string& taskId, const std::u16string& taskType, platform::Date now) {
    SurveyResponse r;
    r.fecha = XoActivityControl::storedDay(now);
    if (head)
        r.idSurvey = head->idSurvey;
    r.taskId = taskId;
    r.taskType = taskType;
    for (const auto& [key, answer] : answers) {
        r.answers.push_back(answer);
        // Works on the copy just appended, so the caller's map keeps the questionnaire's own
        // words.
        translateSurveyAnswer(r.answers.back());
    }
    return r;
}

}  // namespace app
