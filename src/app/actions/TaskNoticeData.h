// TaskNoticeData: what the task, notice and questionnaire screens read and record: the tasks and the notices with
// their comments and responsible people, their customizing texts, the partners and activities a task points at,
// and the surveys a questionnaire task answers, with the survey-response operation that sends the answers. The
// screens hold plain rows (TaskRow, NoticeRow ...) and re-read them here before every change; the real
// implementation works on the KOLVA and CMKT packages' entities, tests install tables of their own.
//
// Threads: reads and records may run on any thread (the task detail stores its comment on a background thread);
// the entity layer locks the package.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/AlertData.h"
#include "app/actions/SurveyAnswers.h"
#include "platform/time/Time.h"

namespace app {

struct TaskRow {
    std::u16string taskId;
    std::optional<std::u16string> type;        // TASK_TYPE, "ZT03" a questionnaire
    std::optional<std::u16string> category;    // TASK_CAT
    std::optional<std::u16string> desc;        // TASK_DESC
    std::optional<std::u16string> priority;    // "1", "3", "5", "9"
    std::optional<std::u16string> activityId;  // ACTVT_ID
    std::optional<platform::Date> initDate;
    std::optional<platform::Date> expiryDate;
    std::optional<std::u16string> bpNumber;
    std::optional<std::u16string> bpRole;  // "ZCRPDV" a point of sale, any other a distributor
    std::optional<std::u16string> status;  // "E0001" open
    std::optional<platform::Date> closureDate;
    // A change of the device that the back end has not taken yet (the close waits for the synchronisation).
    bool pending = false;
};

struct NoticeRow {
    std::u16string notifId;
    std::optional<std::u16string> type;
    std::optional<std::u16string> category;  // NOTIF_CAT, "ZA3" asks for a decision
    std::optional<std::u16string> desc;
    std::optional<std::u16string> priority;
    std::optional<platform::Date> creaDate;
    std::optional<platform::Date> creaTime;
    std::optional<std::u16string> status;    // "E0001" unread, "E0003" read or decided, "E0010" withdrawn
    std::optional<std::u16string> decision;  // "A" accepted, "R" rejected
};

// The comment lines and the responsible people of tasks and notices have the alerts' shape.
using TaskNoticeComment = AlertComment;
using TaskNoticeResponsible = AlertResponsible;

// Survey rows of the CMKT package.
struct SurveyHeader {
    std::u16string id;  // ID_SURVEY
    std::optional<std::u16string> title;
    std::optional<platform::Date> from, to;
};
struct TaskSurveyCategory {
    std::u16string surveyId, catId;
    std::optional<std::u16string> desc;  // DES_CATEGORIA
    std::optional<std::u16string> order;
};
struct TaskSurveyQuestion {
    std::u16string surveyId, catId, quId;
    std::optional<std::u16string> text;        // PREGUNTA
    std::optional<std::u16string> order;       // ORDEN
    std::optional<std::u16string> type;        // TIPO: "2" yes/no, "1" free text
    std::optional<std::u16string> mandatory;   // OBLIGATORIA "X"
    std::optional<std::u16string> notApplies;  // NO_APLICA "X" offers "No Aplica"
};
// One survey-response record; unset fields stay unset in the operation.
struct TaskSurveyAnswer {
    std::optional<std::u16string> surveyId, catId, quId;
    std::optional<std::u16string> yesNo;     // RESP_SINO
    std::optional<std::u16string> text;      // RESP_TEXTO
    std::optional<std::u16string> notApply;  // FLG_NOAP
    bool operator==(const TaskSurveyAnswer&) const = default;
};
// A record the package refused; `what()` is its description.
using TaskNoticeError = AlertOperationError;

class TaskNoticeData {
  public:
    virtual ~TaskNoticeData() = default;

    // Tasks: every task (findAll order), one by TASK_ID, its children in relationship order.
    virtual std::vector<TaskRow> tasks() = 0;
    virtual std::optional<TaskRow> task(const std::u16string& taskId) = 0;
    virtual std::vector<TaskNoticeComment> taskComments(const std::u16string& taskId) = 0;
    virtual std::vector<TaskNoticeResponsible> taskResponsibles(const std::u16string& taskId) = 0;
    // TASK_CAT_DESC of the first category row of the task type.
    virtual std::optional<std::u16string> taskCategoryText(const std::u16string& type) = 0;
    // STATUS, CLOUSURE_DATE and CLOUSURE_TIME written, then TASK_CLOSE; submitPending of the task.
    virtual void closeTask(const std::u16string& taskId, const std::u16string& status, platform::Date now) = 0;
    virtual void submitTask(const std::u16string& taskId) = 0;
    // TASK_DELETE_COMMENTS_FROM_CDB; TASK_UPDATE_COMMENTS of the line as "A001" with the text; TASK_UPSERT_COMMENTS
    // of a new "A001" line.
    virtual void deleteTaskComment(const std::u16string& taskId, std::int64_t key) = 0;
    virtual void updateTaskComment(const std::u16string& taskId, std::int64_t key, const std::u16string& text) = 0;
    virtual void upsertTaskComment(const std::u16string& taskId, const std::u16string& text) = 0;

    // Partners and activities of a task.
    virtual std::optional<AlertPartner> pointOfSale(const std::u16string& bpNumber) = 0;
    virtual std::optional<AlertPartner> distributor(const std::u16string& bpNumber) = 0;
    // HORECA_COD of the point-of-sale head, else of its first head-extension row; nullopt without either.
    virtual std::optional<std::u16string> pointOfSaleChannel(const std::u16string& bpNumber) = 0;
    // ACTVT_TYPE of the activity in the open table, else in the closed one (empty text without a type); nullopt
    // when neither has the id.
    virtual std::optional<std::u16string> activityType(const std::u16string& activityId) = 0;

    // Notices: those with a NOTIF_ID by CREA_DATE then CREA_TIME, one by NOTIF_ID, its children.
    virtual std::vector<NoticeRow> notices() = 0;
    virtual std::optional<NoticeRow> notice(const std::u16string& notifId) = 0;
    virtual std::vector<TaskNoticeComment> noticeComments(const std::u16string& notifId) = 0;
    virtual std::vector<TaskNoticeResponsible> noticeResponsibles(const std::u16string& notifId) = 0;
    virtual std::optional<std::u16string> noticeStatusText(const std::u16string& code) = 0;
    // STATUS and DECISION written, then NOTIF_UPDATE_STATUS.
    virtual void updateNoticeStatus(const std::u16string& notifId, const std::u16string& status,
                                    const std::optional<std::u16string>& decision) = 0;
    // updateCore of the stored row, then submitPending.
    virtual void writeAndSubmitNotice(const std::u16string& notifId) = 0;
    virtual void deleteNoticeComment(const std::u16string& notifId, std::int64_t key) = 0;
    virtual void updateNoticeComment(const std::u16string& notifId, std::int64_t key, const std::u16string& text) = 0;
    virtual void upsertNoticeComment(const std::u16string& notifId, const std::u16string& text) = 0;

    // Surveys: every header (findAll order), one by id, the one valid on a day (the channel takes no part in the
    // query), the categories by ORDEN, the questions of a category by ORDEN, and all questions of a survey.
    virtual std::vector<SurveyHeader> surveys() = 0;
    virtual std::optional<SurveyHeader> survey(const std::u16string& surveyId) = 0;
    virtual std::optional<SurveyHeader> surveyValidOn(platform::Date day, const std::u16string& channel) = 0;
    virtual std::vector<TaskSurveyCategory> surveyCategories(const std::u16string& surveyId) = 0;
    virtual std::vector<TaskSurveyQuestion> categoryQuestions(const std::u16string& surveyId,
                                                          const std::u16string& catId) = 0;
    virtual std::vector<TaskSurveyQuestion> surveyQuestions(const std::u16string& surveyId) = 0;
    // A questionnaire task's survey response, stored unsent until the back end has taken the task's close (it
    // replaces one held before for the same task); the tasks whose responses are held; those of one task
    // submitted.
    virtual void holdSurveyResponse(const SurveyResponse& response) = 0;
    virtual std::vector<std::u16string> heldSurveyResponses() = 0;
    virtual void releaseSurveyResponses(const std::u16string& taskId) = 0;

    // The installed one (the packages' when none is installed).
    static std::shared_ptr<TaskNoticeData> current();
    static void install(std::shared_ptr<TaskNoticeData> data);
};

std::shared_ptr<TaskNoticeData> packageTaskNoticeData();

}  // namespace app
