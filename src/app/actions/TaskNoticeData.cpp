/*
 * Turns package entities into plain rows for the screens and carries the screens' changes back
 * into package operations. Callers reach it through TaskNoticeData::current(), which hands out the
 * installed provider or else the one shared PackageTaskNoticeData. Reads find the entity by its
 * id, copy its values and let go of it; an unknown id gives an empty result. Records find the
 * entity again inside recordTaskNotice, set its fields and then run the operation, so that a
 * failure reaches the screen as a TaskNoticeError. Tasks and notices follow the same pattern, and
 * the templates at the top hold what they share.
 */
#include "app/actions/TaskNoticeData.h"

#include <exception>
#include <utility>

#include "app/shell/TextRefusal.h"
#include "objectlayer/util/ZYRTypedList.h"
#include "packages/cmkt/Surveys.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/NotifTaskCustomizing.h"
#include "packages/kolva/Notifications.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/Tasks.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

using cmkt::ZYR_CMKTEVAL_CAT;
using cmkt::ZYR_CMKTEVAL_HEAD;
using cmkt::ZYR_CMKTEVAL_QU;
using kolva::ZYR_KOLVANOTIF_COMMENTS;
using kolva::ZYR_KOLVANOTIF_RESPONSIBLE;
using kolva::ZYR_KOLVANOTIFICATION;
using kolva::ZYR_KOLVATASK;
using kolva::ZYR_KOLVATASK_COMMENTS;
using kolva::ZYR_KOLVATASK_RESPONSIBLE;

constexpr char16_t kTaskNoticeCommentTextId[] = u"A001";
// A new comment row is the comment's first line: without it, the next save (before a synchronisation brings the back
// end's lines) would take the row for a further line, delete it and lose the text.
constexpr char16_t kTaskNoticeFirstLine[] = u"00";

// Returned by reference because install() writes through it while current() reads it. Being a
// static inside a function, the pointer is constructed at the first call, whatever the
// initialisation order of other files.
std::shared_ptr<TaskNoticeData>& installedTaskNoticeData() {
    static std::shared_ptr<TaskNoticeData> data;
    return data;
}

// Visits the rows of a package list as T, in list order. A null list counts as an empty one, and
// an entry that is null or of another type is skipped. The visitor cannot stop the loop, so
// callers that want the first match have to ignore the later rows themselves.
template <typename T, typename F>
void forEachRowOf(const objectlayer::generated::ObjectListPtr& list, F&& f) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i)
        if (const auto row = std::dynamic_pointer_cast<T>(list->objectAtIndex(i)))
            f(row);
}

// Runs a record and turns the package's exception into the screens' one.
template <typename F>
void recordTaskNotice(F&& f) {
    try {
        f();
    } catch (const TaskNoticeError&) {
        // Listed before the general handler so that the error thrown by requiredTask or
        // requiredNotice keeps its own text and is not wrapped a second time.
        throw;
    } catch (const std::exception& e) {
        // The new error carries two texts: the package's own description and the sentence
        // textRefusalSentence derives from the exception.
        throw TaskNoticeError(e.what(), textRefusalSentence(e));
    }
}

// The row is a snapshot: later changes to the entity do not show in it, and changing the row
// records nothing. The pending flag comes from the entity's isPending(), not from a column getter
// like the other fields.
TaskRow taskRowOf(ZYR_KOLVATASK& t) {
    TaskRow r;
    r.taskId = t.TASK_ID();
    r.type = t.TASK_TYPE();
    r.category = t.TASK_CAT();
    r.desc = t.TASK_DESC();
    r.priority = t.PRIORITY();
    r.activityId = t.ACTVT_ID();
    r.initDate = t.INIT_DATE();
    r.expiryDate = t.EXPIRY_DATE();
    r.bpNumber = t.BP_NUMBER();
    r.bpRole = t.BP_ROL();
    r.status = t.STATUS();
    r.closureDate = t.CLOUSURE_DATE();
    r.pending = t.isPending();
    return r;
}

NoticeRow noticeRowOf(ZYR_KOLVANOTIFICATION& n) {
    NoticeRow r;
    r.notifId = n.NOTIF_ID();
    r.type = n.NOTIF_TYPE();
    r.category = n.NOTIF_CAT();
    r.desc = n.NOTIF_DESC();
    r.priority = n.PRIORITY();
    r.creaDate = n.CREA_DATE();
    r.creaTime = n.CREA_TIME();
    r.status = n.STATUS();
    r.decision = n.DECISION();
    return r;
}

// The values are matched to SurveyHeader's members by position: id, title, from, to. Swapping the
// two dates would still compile.
SurveyHeader surveyOf(ZYR_CMKTEVAL_HEAD& h) {
    return SurveyHeader{h.ID_SURVEY(), h.TITULO(), h.F_DESDE(), h.F_HASTA()};
}

std::vector<TaskSurveyQuestion> questionsOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<TaskSurveyQuestion> out;
    forEachRowOf<ZYR_CMKTEVAL_QU>(list, [&](const auto& q) {
        // Filled by position as well, so this list must follow the member order of
        // TaskSurveyQuestion. Most neighbours share a type, and the compiler would not notice two
        // of them changing places.
        out.push_back({q->ID_SURVEY(), q->ID_CAT(), q->ID_QU(), q->PREGUNTA(), q->ORDEN(), q->TIPO(), q->OBLIGATORIA(),
                       q->NO_APLICA()});
    });
    return out;
}

// Reads the comment lines of a task or a notice. The member pointers name what differs between the
// two: the relationship that lists the children, and the getters of the texts that belong to the
// update and the upsert operation. A null parent gives no lines.
template <typename Child, typename Parent>
std::vector<TaskNoticeComment> commentsOf(const std::shared_ptr<Parent>& parent,
                                          objectlayer::generated::ObjectListPtr (Parent::*children)(),
                                          std::optional<std::u16string> (Child::*updateText)(),
                                          std::optional<std::u16string> (Child::*upsertText)()) {
    std::vector<TaskNoticeComment> out;
    if (!parent)
        return out;
    // Cleared before the children are asked for, so that the lines are not taken from relationship
    // objects the parent already holds.
    parent->clearRelationshipObjects();
    forEachRowOf<Child>(((*parent).*children)(), [&](const auto& c) {
        // A line whose delete is recorded is gone for the user: shown again, the text would repeat what the last
        // store removed.
        if (c->isDeletedOrPendingDelete())
            return;
        // The surrogate key goes out with the line because the delete and update methods take it
        // back to find the same line through commentByKey.
        out.push_back({c->surrogateKey(), c->TEXTID(), c->IND(), c->TEXT(), ((*c).*updateText)(), ((*c).*upsertText)()});
    });
    return out;
}

// Same scheme as commentsOf, but without clearing the relationships first and without a filter for
// deleted rows. Nothing in this class changes the responsible people.
template <typename Child, typename Parent>
std::vector<TaskNoticeResponsible> responsiblesOf(const std::shared_ptr<Parent>& parent,
                                                  objectlayer::generated::ObjectListPtr (Parent::*children)()) {
    std::vector<TaskNoticeResponsible> out;
    if (!parent)
        return out;
    forEachRowOf<Child>(((*parent).*children)(), [&](const auto& r) {
        out.push_back({r->BP_ROLE_TYPE(), r->ISMAIN(), r->NAME_FIRST(), r->NAME_LAST()});
    });
    return out;
}

// Finds the line that a screen refers to by the key it got from commentsOf. Gives null when the
// parent is null or no line has the key, and the first match otherwise. Unlike commentsOf it does
// not leave out lines whose delete is pending.
template <typename Child, typename Parent>
std::shared_ptr<Child> commentByKey(const std::shared_ptr<Parent>& parent,
                                    objectlayer::generated::ObjectListPtr (Parent::*children)(), std::int64_t key) {
    std::shared_ptr<Child> found;
    if (parent)
        forEachRowOf<Child>(((*parent).*children)(), [&](const auto& c) {
            if (!found && c->surrogateKey() == key)
                found = c;
        });
    return found;
}

// The provider that works on the KOLVA and CMKT entities. It has no fields of its own and looks
// the entity up by id in each call, which is why one instance can serve all callers. Methods that
// record go through recordTaskNotice; reads do not, so an exception from a read leaves here
// unchanged.
class PackageTaskNoticeData final : public TaskNoticeData {
  public:
    std::vector<TaskRow> tasks() override {
        std::vector<TaskRow> out;
        forEachRowOf<ZYR_KOLVATASK>(ZYR_KOLVATASK::findAll(), [&](const auto& t) { out.push_back(taskRowOf(*t)); });
        return out;
    }
    std::optional<TaskRow> task(const std::u16string& taskId) override {
        const auto t = ZYR_KOLVATASK::findByTaskId(taskId);
        return t ? std::optional<TaskRow>(taskRowOf(*t)) : std::nullopt;
    }
    std::vector<TaskNoticeComment> taskComments(const std::u16string& taskId) override {
        return commentsOf<ZYR_KOLVATASK_COMMENTS>(ZYR_KOLVATASK::findByTaskId(taskId), &ZYR_KOLVATASK::TASKCOMMENTSs,
                                                  &ZYR_KOLVATASK_COMMENTS::TASK_UPDATE_COMMENTSIM_TEXT,
                                                  &ZYR_KOLVATASK_COMMENTS::TASK_UPSERT_COMMENTSIM_TEXT);
    }
    std::vector<TaskNoticeResponsible> taskResponsibles(const std::u16string& taskId) override {
        return responsiblesOf<ZYR_KOLVATASK_RESPONSIBLE>(ZYR_KOLVATASK::findByTaskId(taskId),
                                                         &ZYR_KOLVATASK::TASKRESPONSIBLEs);
    }
    // The first row that yields a text wins, and the check on text makes the later rows pass
    // without effect. A type without category rows gives nullopt.
    std::optional<std::u16string> taskCategoryText(const std::u16string& type) override {
        std::optional<std::u16string> text;
        forEachRowOf<kolva::ZYR_KOLVATASK_CAT_CUST>(kolva::ZYR_KOLVATASK_CAT_CUST::findByTaskType(type),
                                                    [&](const auto& c) {
                                                        if (!text)
                                                            text = c->TASK_CAT_DESC();
                                                    });
        return text;
    }
    // The three fields have to be set before TASK_CLOSE runs, since the operation is called
    // without arguments. Sending is a separate step, submitTask. An unknown id throws before
    // anything is changed.
    void closeTask(const std::u16string& taskId, const std::u16string& status, platform::Date now) override {
        recordTaskNotice([&] {
            const auto t = requiredTask(taskId);
            t->setSTATUS(status);
            // Date and time are taken from the same instant, so a close around midnight cannot
            // pair one day's date with the next day's time.
            t->setCLOUSURE_DATE(now);
            t->setCLOUSURE_TIME(now);
            t->TASK_CLOSE();
        });
    }
    void submitTask(const std::u16string& taskId) override {
        recordTaskNotice([&] { requiredTask(taskId)->submitPending(); });
    }
    // A missing task is an error, but a missing line is not: when the key is no longer found, the
    // call returns without recording anything.
    void deleteTaskComment(const std::u16string& taskId, std::int64_t key) override {
        recordTaskNotice([&] {
            if (const auto c = commentByKey<ZYR_KOLVATASK_COMMENTS>(requiredTask(taskId), &ZYR_KOLVATASK::TASKCOMMENTSs,
                                                                   key))
                c->TASK_DELETE_COMMENTS_FROM_CDB();
        });
    }
    void updateTaskComment(const std::u16string& taskId, std::int64_t key, const std::u16string& text) override {
        recordTaskNotice([&] {
            const auto t = requiredTask(taskId);
            const auto c = commentByKey<ZYR_KOLVATASK_COMMENTS>(t, &ZYR_KOLVATASK::TASKCOMMENTSs, key);
            if (!c)
                return;
            // The line is tied to its task twice, by the id column and by the relationship object.
            c->setTASK_ID(t->TASK_ID());
            c->setTEXTID(kTaskNoticeCommentTextId);
            c->setTASK1(t);
            // The column gets what textThatFits returns for it, while the operation below is
            // handed the whole text. Passing the column's value on instead could lose the end of a
            // long comment.
            c->setTEXT(c->textThatFits(u"TEXT", text));
            try {
                c->TASK_UPDATE_COMMENTS(text);
            } catch (...) {  // any failure: the relationships are cleared, and the failure goes on as it came
                // By now the line object already carries the new text, although the operation
                // failed. The bare throw then hands the original exception to recordTaskNotice,
                // which converts it.
                t->clearRelationshipObjects();
                throw;
            }
            t->clearRelationshipObjects();
        });
    }
    // Builds a new line at each call and does not look for an existing one, so it is the caller
    // who chooses between this and updateTaskComment.
    void upsertTaskComment(const std::u16string& taskId, const std::u16string& text) override {
        recordTaskNotice([&] {
            const auto t = requiredTask(taskId);
            auto c = ZYR_KOLVATASK_COMMENTS::getInstance();
            c->setTASK_ID(t->TASK_ID());
            c->setTEXTID(kTaskNoticeCommentTextId);
            c->setTASK1(t);
            c->setIND(kTaskNoticeFirstLine);
            c->setTEXT(c->textThatFits(u"TEXT", text));
            c->TASK_UPSERT_COMMENTS(text);
            t->clearRelationshipObjects();
        });
    }

    std::optional<AlertPartner> pointOfSale(const std::u16string& bpNumber) override {
        return packageAlertData()->pointOfSale(bpNumber);
    }
    std::optional<AlertPartner> distributor(const std::u16string& bpNumber) override {
        return packageAlertData()->distributor(bpNumber);
    }
    // An empty text and nullopt mean different things here: the point of sale was found but has no
    // code, or it was found in neither table. The head decides as soon as it exists: a head
    // without a code gives an empty text, even if an extension row has one.
    std::optional<std::u16string> pointOfSaleChannel(const std::u16string& bpNumber) override {
        if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bpNumber))
            return head->HORECA_COD().value_or(u"");
        std::optional<std::u16string> channel;
        forEachRowOf<kolva::ZYR_KOLVAPDV_HEAD_EXT>(kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(bpNumber),
                                                   [&](const auto& e) {
                                                       // value_or fills channel at the first row even when
                                                       // that row has no code, so the later ones are
                                                       // ignored. With two extension rows, the first unset
                                                       // and the second "02", the result is an empty text
                                                       // and not "02".
                                                       if (!channel)
                                                           channel = e->HORECA_COD().value_or(u"");
                                                   });
        return channel;
    }
    // The open table is asked first, so an id present in both takes its type from there. An open
    // activity without a type gives an empty text and the closed table is not consulted.
    std::optional<std::u16string> activityType(const std::u16string& activityId) override {
        if (const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(activityId))
            return a->ACTVT_TYPE().value_or(u"");
        if (const auto c = kolva::ZYR_KOLVAACTVT_CLOSED::findByPrimaryKey(activityId))
            return c->ACTVT_TYPE().value_or(u"");
        return std::nullopt;
    }

    std::vector<NoticeRow> notices() override {
        std::vector<NoticeRow> out;
        forEachRowOf<ZYR_KOLVANOTIFICATION>(ZYR_KOLVANOTIFICATION::findAllOrderdByDate(),
                                            [&](const auto& n) { out.push_back(noticeRowOf(*n)); });
        return out;
    }
    std::optional<NoticeRow> notice(const std::u16string& notifId) override {
        const auto n = ZYR_KOLVANOTIFICATION::findByNotifId(notifId);
        return n ? std::optional<NoticeRow>(noticeRowOf(*n)) : std::nullopt;
    }
    std::vector<TaskNoticeComment> noticeComments(const std::u16string& notifId) override {
        return commentsOf<ZYR_KOLVANOTIF_COMMENTS>(
            ZYR_KOLVANOTIFICATION::findByNotifId(notifId), &ZYR_KOLVANOTIFICATION::NOTIFCOMMENTSs,
            &ZYR_KOLVANOTIF_COMMENTS::NOTIF_UPDATE_COMMENTSIM_TEXT, &ZYR_KOLVANOTIF_COMMENTS::NOTIF_UPSERT_COMMENTSIM_TEXT);
    }
    std::vector<TaskNoticeResponsible> noticeResponsibles(const std::u16string& notifId) override {
        return responsiblesOf<ZYR_KOLVANOTIF_RESPONSIBLE>(ZYR_KOLVANOTIFICATION::findByNotifId(notifId),
                                                          &ZYR_KOLVANOTIFICATION::NOTIFRESPONSIBLEs);
    }
    std::optional<std::u16string> noticeStatusText(const std::u16string& code) override {
        if (const auto row = kolva::ZYR_KOLVANOTIF_STATUS_CUST::findByStatusCod(code))
            return row->NOTIF_STS_DESC();
        return std::nullopt;
    }
    // Without a decision the stored DECISION stays as it is; it is not cleared. The fields are set
    // first because NOTIF_UPDATE_STATUS takes no arguments.
    void updateNoticeStatus(const std::u16string& notifId, const std::u16string& status,
                            const std::optional<std::u16string>& decision) override {
        recordTaskNotice([&] {
            const auto n = requiredNotice(notifId);
            n->setSTATUS(status);
            if (decision)
                n->setDECISION(decision);
            n->NOTIF_UPDATE_STATUS();
        });
    }
    void writeAndSubmitNotice(const std::u16string& notifId) override {
        recordTaskNotice([&] {
            const auto n = requiredNotice(notifId);
            // Unlike submitTask, this writes the row before it submits, and the order matters: if
            // updateCore throws, submitPending is not reached.
            n->updateCore();
            n->submitPending();
        });
    }
    void deleteNoticeComment(const std::u16string& notifId, std::int64_t key) override {
        recordTaskNotice([&] {
            if (const auto c = commentByKey<ZYR_KOLVANOTIF_COMMENTS>(requiredNotice(notifId),
                                                                    &ZYR_KOLVANOTIFICATION::NOTIFCOMMENTSs, key))
                c->NOTIF_DELETE_COMMENTS_FROM_CDB();
        });
    }
    // The notice counterpart of updateTaskComment, with the same steps in the same order: full
    // text to the operation, fitted text to the column, relationships cleared on success and on
    // failure. A change to one most likely belongs in the other too.
    void updateNoticeComment(const std::u16string& notifId, std::int64_t key, const std::u16string& text) override {
        recordTaskNotice([&] {
            const auto n = requiredNotice(notifId);
            const auto c = commentByKey<ZYR_KOLVANOTIF_COMMENTS>(n, &ZYR_KOLVANOTIFICATION::NOTIFCOMMENTSs, key);
            if (!c)
                return;
            c->setNOTIF_ID(n->NOTIF_ID());
            c->setTEXTID(kTaskNoticeCommentTextId);
            c->setNOTIFICATION1(n);
            c->setTEXT(c->textThatFits(u"TEXT", text));
            try {
                c->NOTIF_UPDATE_COMMENTS(text);
            } catch (...) {  // any failure: the relationships are cleared, and the failure goes on as it came
                n->clearRelationshipObjects();
                throw;
            }
            n->clearRelationshipObjects();
        });
    }
    void upsertNoticeComment(const std::u16string& notifId, const std::u16string& text) override {
        recordTaskNotice([&] {
            const auto n = requiredNotice(notifId);
            auto c = ZYR_KOLVANOTIF_COMMENTS::getInstance();
            c->setNOTIF_ID(n->NOTIF_ID());
            c->setTEXTID(kTaskNoticeCommentTextId);
            c->setNOTIFICATION1(n);
            // Needed for the same reason as in upsertTaskComment: the next save must find this row
            // as a first line.
            c->setIND(kTaskNoticeFirstLine);
            c->setTEXT(c->textThatFits(u"TEXT", text));
            c->NOTIF_UPSERT_COMMENTS(text);
            n->clearRelationshipObjects();
        });
    }

    std::vector<SurveyHeader> surveys() override {
        std::vector<SurveyHeader> out;
        forEachRowOf<ZYR_CMKTEVAL_HEAD>(ZYR_CMKTEVAL_HEAD::findAll(), [&](const auto& h) { out.push_back(surveyOf(*h)); });
        return out;
    }
    std::optional<SurveyHeader> survey(const std::u16string& surveyId) override {
        const auto h = ZYR_CMKTEVAL_HEAD::findByPrimaryKey(surveyId);
        return h ? std::optional<SurveyHeader>(surveyOf(*h)) : std::nullopt;
    }
    std::optional<SurveyHeader> surveyValidOn(platform::Date day, const std::u16string& channel) override {
        const auto h = ZYR_CMKTEVAL_HEAD::findByInterval(day, channel);
        return h ? std::optional<SurveyHeader>(surveyOf(*h)) : std::nullopt;
    }
    std::vector<TaskSurveyCategory> surveyCategories(const std::u16string& surveyId) override {
        std::vector<TaskSurveyCategory> out;
        forEachRowOf<ZYR_CMKTEVAL_CAT>(ZYR_CMKTEVAL_CAT::findByID_SURVEYorder(surveyId), [&](const auto& c) {
            out.push_back({c->ID_SURVEY(), c->ID_CAT(), c->DES_CATEGORIA(), c->ORDEN()});
        });
        return out;
    }
    std::vector<TaskSurveyQuestion> categoryQuestions(const std::u16string& surveyId, const std::u16string& catId) override {
        return questionsOf(ZYR_CMKTEVAL_QU::findByID_SURVEYandID_CAT(surveyId, catId));
    }
    std::vector<TaskSurveyQuestion> surveyQuestions(const std::u16string& surveyId) override {
        return questionsOf(ZYR_CMKTEVAL_QU::findByID_SURVEY(surveyId));
    }
    void holdSurveyResponse(const SurveyResponse& response) override {
        // The app:: prefix is essential. Inside the class the plain name finds this member
        // function first, and the call would recurse without end instead of reaching the free
        // function.
        recordTaskNotice([&] { app::holdSurveyResponse(response); });
    }
    std::vector<std::u16string> heldSurveyResponses() override { return heldSurveyResponseOwners(); }
    void releaseSurveyResponses(const std::u16string& taskId) override {
        recordTaskNotice([&] { releaseHeldSurveyResponses(taskId); });
    }

  private:
    // Gives a task that is never null, so the records can use the result unchecked. The exception
    // names the id that was not found.
    static std::shared_ptr<ZYR_KOLVATASK> requiredTask(const std::u16string& taskId) {
        auto t = ZYR_KOLVATASK::findByTaskId(taskId);
        if (!t)
            throw TaskNoticeError("no task " + platform::u8(taskId));
        return t;
    }
    static std::shared_ptr<ZYR_KOLVANOTIFICATION> requiredNotice(const std::u16string& notifId) {
        auto n = ZYR_KOLVANOTIFICATION::findByNotifId(notifId);
        if (!n)
            throw TaskNoticeError("no notice " + platform::u8(notifId));
        return n;
    }
};

}  // namespace

// Returns a shared pointer by value, so a caller that holds it keeps its provider alive even if
// install() replaces it meanwhile. The new provider takes effect at the next call of current().
std::shared_ptr<TaskNoticeData> TaskNoticeData::current() {
    auto& d = installedTaskNoticeData();
    return d ? d : packageTaskNoticeData();
}

// Installing null removes the installed provider, and current() falls back to the packages' one.
void TaskNoticeData::install(std::shared_ptr<TaskNoticeData> data) {
    installedTaskNoticeData() = std::move(data);
}

// Created at the first call and shared from then on; the language guarantees that concurrent first
// calls construct it once.
std::shared_ptr<TaskNoticeData> packageTaskNoticeData() {
    static const auto data = std::make_shared<PackageTaskNoticeData>();
    return data;
}

}  // namespace app
