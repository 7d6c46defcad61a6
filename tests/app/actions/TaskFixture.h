// Tasks, notices and surveys of the test's own: a table TaskNoticeData that records every operation by name, over
// the alerts' fixture (temporary home, fake navigator and alert presenter, manual clock, GMT zone, log sink).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AlertFixture.h"
#include "app/actions/TaskNoticeData.h"
#include "app/actions/TaskServices.h"
#include "platform/text/Utf.h"

namespace app::testing {

// An in-memory TaskNoticeData whose tables a test fills directly and whose writes leave a trace in
// ops. Reads hand out copies from the tables. A write first goes through record, which throws for
// a name listed in failing or else notes the operation, and only then changes a table, so a
// failing write leaves the rows as they were. A questionnaire's answers take two steps:
// holdSurveyResponse keeps them by task, and releaseSurveyResponses moves them to responses.
// closeTaken and closeRefused play the back end and record nothing.
class TableTaskNoticeData : public TaskNoticeData {
  public:
    struct TaskEntry {
        TaskRow row;
        std::vector<TaskNoticeComment> comments;
        std::vector<TaskNoticeResponsible> responsibles;
    };
    struct NoticeEntry {
        NoticeRow row;
        std::vector<TaskNoticeComment> comments;
        std::vector<TaskNoticeResponsible> responsibles;
    };
    // Kept in the order of adding, which tasks() passes on, so the order of the addTask calls
    // decides the rows a test taps.
    std::vector<TaskEntry> taskEntries;
    std::vector<NoticeEntry> noticeEntries;  // in CREA_DATE order, as the finder gives them
    std::map<std::u16string, std::u16string> categories, noticeStatuses;
    // By partner number, in two separate tables: a number put only among the distributors is
    // unknown as a point of sale.
    std::map<std::u16string, AlertPartner> pdvs, distributors;
    std::map<std::u16string, std::u16string> channels;       // HORECA_COD by point of sale
    std::map<std::u16string, std::u16string> activityTypes;  // ACTVT_TYPE by ACTVT_ID
    std::vector<SurveyHeader> surveyHeaders;
    std::vector<TaskSurveyCategory> surveyCats;
    std::vector<TaskSurveyQuestion> questions;  // in ORDEN order
    // Surveys by channel that answer surveyValidOn ("" any other channel).
    std::map<std::u16string, std::u16string> validByChannel;
    // When set, surveyValidOn answers only for a date on this day in GMT, as the package's query compares the
    // date's GMT day with the survey's days.
    std::optional<platform::Date> validOnlyOn;
    // The survey responses submitted, and those held by task until the back end takes its close.
    std::vector<SurveyResponse> responses;
    // One response for each task id, so holding again for the same task replaces the earlier
    // answers.
    std::map<std::u16string, SurveyResponse> held;
    // The operations recorded, as "NAME ID [argument]".
    std::vector<std::u16string> ops;
    // Operations that throw instead ("TASK_CLOSE", "TASK_UPDATE_COMMENTS" ...).
    std::vector<std::u16string> failing;
    // The key of the next comment that upsertTaskComment stores: 1000 for the first, 1001 for the
    // second.
    std::int64_t nextKey = 1000;

    // The reference points into the vector, and a later addTask may move the entries, so fill the
    // entry in before adding another.
    TaskEntry& addTask(TaskRow row) {
        taskEntries.push_back({std::move(row), {}, {}});
        return taskEntries.back();
    }
    NoticeEntry& addNotice(NoticeRow row) {
        noticeEntries.push_back({std::move(row), {}, {}});
        return noticeEntries.back();
    }
    // Gives the first entry with the id, or null when there is none. The pointer holds only until
    // taskEntries is next added to or erased from.
    TaskEntry* findTask(const std::u16string& id) {
        for (auto& e : taskEntries)
            if (e.row.taskId == id)
                return &e;
        return nullptr;
    }
    NoticeEntry* findNotice(const std::u16string& id) {
        for (auto& e : noticeEntries)
            if (e.row.notifId == id)
                return &e;
        return nullptr;
    }
    std::vector<std::u16string> opsOf(const std::u16string& id) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::u16string> out;
        // The space before the id keeps it from matching inside an operation's name. The match may
        // lie anywhere in the entry, so an id that begins another one, as T1 begins T10, finds the
        // entries of both.
        for (const auto& o : ops)
            if (o.find(u" " + id) != std::u16string::npos)
                out.push_back(o);
        return out;
    }

    // Run first in each read of the tasks, of the notices and of their comments, as a failing read of the package
    // throws.
    std::function<void()> beforeTasks, beforeNotices, beforeComments;
    std::vector<TaskRow> tasks() override {
        if (beforeTasks)
            beforeTasks();
        std::vector<TaskRow> out;
        for (const auto& e : taskEntries)
            out.push_back(e.row);
        return out;
    }
    // A copy of the row as it is now, closed or not. A caller that keeps it does not see a later
    // closeTask, and has to read again.
    std::optional<TaskRow> task(const std::u16string& id) override {
        if (auto* e = findTask(id))
            return e->row;
        return std::nullopt;
    }
    std::vector<TaskNoticeComment> taskComments(const std::u16string& id) override {
        // Runs before the lock is taken, so the hook may itself use opsOf or a recording operation
        // without blocking on mutex_.
        if (beforeComments)
            beforeComments();
        std::lock_guard<std::mutex> lock(mutex_);
        auto* e = findTask(id);
        return e ? e->comments : std::vector<TaskNoticeComment>{};
    }
    std::vector<TaskNoticeResponsible> taskResponsibles(const std::u16string& id) override {
        auto* e = findTask(id);
        return e ? e->responsibles : std::vector<TaskNoticeResponsible>{};
    }
    std::optional<std::u16string> taskCategoryText(const std::u16string& type) override {
        return lookup(categories, type);
    }
    void closeTask(const std::u16string& id, const std::u16string& status, platform::Date now) override {
        // Recorded before the row is touched: with TASK_CLOSE in failing this throws and the task
        // stays open. The id must be in the table, as the entry is used without a check.
        record(u"TASK_CLOSE", id, status);
        auto* e = findTask(id);
        e->row.status = status;
        e->row.closureDate = now;
        // The close stays pending until closeTaken or closeRefused gives its outcome.
        e->row.pending = true;
    }
    // The back end's answer to a task's close, as a synchronisation brings it: taken (the task as closed, nothing
    // pending), or refused (the package puts the task back as it was downloaded, open).
    void closeTaken(const std::u16string& id) { findTask(id)->row.pending = false; }
    void closeRefused(const std::u16string& id) {
        // Only the row goes back. Comments and a held survey response stay, so a test can check
        // that the answers outlive a refusal.
        auto* e = findTask(id);
        e->row.pending = false;
        e->row.status = u"E0001";
        e->row.closureDate.reset();
    }
    // Shares the name submitPending with writeAndSubmitNotice, so listing that name in failing
    // makes both throw.
    void submitTask(const std::u16string& id) override { record(u"submitPending", id, {}); }
    // Only recorded: the task's comments stay in the table, and the deletion shows in ops alone.
    void deleteTaskComment(const std::u16string& id, std::int64_t key) override {
        record(u"TASK_DELETE_COMMENTS_FROM_CDB", id, platform::u16(std::to_string(key)));
    }
    void updateTaskComment(const std::u16string& id, std::int64_t key, const std::u16string& text) override {
        record(u"TASK_UPDATE_COMMENTS", id, platform::u16(std::to_string(key)) + u" " + text);
        std::lock_guard<std::mutex> lock(mutex_);
        // Only updateText changes, the comment's other fields stay. A key that no comment has
        // changes nothing, though the operation is already recorded.
        for (auto& c : findTask(id)->comments)
            if (c.key == key)
                c.updateText = text;
    }
    void upsertTaskComment(const std::u16string& id, const std::u16string& text) override {
        record(u"TASK_UPSERT_COMMENTS", id, text);
        // Taken only after record has returned: record locks the same mutex, which is not
        // recursive, so locking earlier would deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        findTask(id)->comments.push_back({nextKey++, u"A001", u"00", text, std::nullopt, text});
    }

    std::optional<AlertPartner> pointOfSale(const std::u16string& bp) override { return lookup(pdvs, bp); }
    std::optional<AlertPartner> distributor(const std::u16string& bp) override { return lookup(distributors, bp); }
    std::optional<std::u16string> pointOfSaleChannel(const std::u16string& bp) override { return lookup(channels, bp); }
    std::optional<std::u16string> activityType(const std::u16string& id) override { return lookup(activityTypes, id); }

    std::vector<NoticeRow> notices() override {
        if (beforeNotices)
            beforeNotices();
        std::vector<NoticeRow> out;
        // A notice with an empty id is left out of the list, while notice() still finds it when
        // asked for the empty id.
        for (const auto& e : noticeEntries)
            if (!e.row.notifId.empty())
                out.push_back(e.row);
        return out;
    }
    std::optional<NoticeRow> notice(const std::u16string& id) override {
        if (auto* e = findNotice(id))
            return e->row;
        return std::nullopt;
    }
    std::vector<TaskNoticeComment> noticeComments(const std::u16string& id) override {
        if (beforeComments)
            beforeComments();
        auto* e = findNotice(id);
        return e ? e->comments : std::vector<TaskNoticeComment>{};
    }
    std::vector<TaskNoticeResponsible> noticeResponsibles(const std::u16string& id) override {
        auto* e = findNotice(id);
        return e ? e->responsibles : std::vector<TaskNoticeResponsible>{};
    }
    std::optional<std::u16string> noticeStatusText(const std::u16string& code) override {
        return lookup(noticeStatuses, code);
    }
    void updateNoticeStatus(const std::u16string& id, const std::u16string& status,
                            const std::optional<std::u16string>& decision) override {
        // The decision follows the status after a space, as in "NOTIF_UPDATE_STATUS N1 S D". An
        // empty decision still adds its space, which a test comparing the whole entry has to
        // expect.
        record(u"NOTIF_UPDATE_STATUS", id, status + (decision ? u" " + *decision : u""));
        auto* e = findNotice(id);
        e->row.status = status;
        // Without a decision the notice keeps the one it had; an empty string is a decision and
        // overwrites it.
        if (decision)
            e->row.decision = decision;
    }
    void writeAndSubmitNotice(const std::u16string& id) override { record(u"submitPending", id, {}); }
    void deleteNoticeComment(const std::u16string& id, std::int64_t key) override {
        record(u"NOTIF_DELETE_COMMENTS_FROM_CDB", id, platform::u16(std::to_string(key)));
    }
    void updateNoticeComment(const std::u16string& id, std::int64_t key, const std::u16string& text) override {
        record(u"NOTIF_UPDATE_COMMENTS", id, platform::u16(std::to_string(key)) + u" " + text);
    }
    void upsertNoticeComment(const std::u16string& id, const std::u16string& text) override {
        record(u"NOTIF_UPSERT_COMMENTS", id, text);
    }

    std::vector<SurveyHeader> surveys() override { return surveyHeaders; }
    std::optional<SurveyHeader> survey(const std::u16string& id) override {
        for (const auto& h : surveyHeaders)
            if (h.id == id)
                return h;
        return std::nullopt;
    }
    std::optional<SurveyHeader> surveyValidOn(platform::Date day, const std::u16string& channel) override {
        // The day is half open: its first instant counts, the instant 86400 seconds later does
        // not. With validOnlyOn at 30 December 00:00 GMT, 29 December 23:30 GMT finds no survey.
        if (validOnlyOn && !(*validOnlyOn <= day && day < *validOnlyOn + 86400))
            return std::nullopt;
        // The channel is matched exactly, with no fallback from one to another here; trying "*"
        // next is left to the caller. An id without a header in surveyHeaders also gives nothing.
        const auto id = lookup(validByChannel, channel);
        return id ? survey(*id) : std::nullopt;
    }
    std::vector<TaskSurveyCategory> surveyCategories(const std::u16string& id) override {
        std::vector<TaskSurveyCategory> out;
        for (const auto& c : surveyCats)
            if (c.surveyId == id)
                out.push_back(c);
        return out;
    }
    std::vector<TaskSurveyQuestion> categoryQuestions(const std::u16string& id, const std::u16string& cat) override {
        std::vector<TaskSurveyQuestion> out;
        for (const auto& q : questions)
            if (q.surveyId == id && q.catId == cat)
                out.push_back(q);
        return out;
    }
    std::vector<TaskSurveyQuestion> surveyQuestions(const std::u16string& id) override {
        std::vector<TaskSurveyQuestion> out;
        for (const auto& q : questions)
            if (q.surveyId == id)
                out.push_back(q);
        return out;
    }
    void holdSurveyResponse(const SurveyResponse& response) override {
        // Recorded first, so a failure holds nothing. A response without a survey is noted with
        // "-", as in "HOLD_SURVEY Q1 -".
        record(u"HOLD_SURVEY", response.taskId, response.idSurvey.value_or(u"-"));
        held.insert_or_assign(response.taskId, response);
    }
    // The ids come in map order, not in the order of holding, and as a list of their own, so a
    // caller may release responses while going through it.
    std::vector<std::u16string> heldSurveyResponses() override {
        std::vector<std::u16string> out;
        for (const auto& [id, r] : held)
            out.push_back(id);
        return out;
    }
    void releaseSurveyResponses(const std::u16string& id) override {
        const auto it = held.find(id);
        // Nothing held means nothing recorded or sent, so releasing a task twice sends its answers
        // once.
        if (it == held.end())
            return;
        // If this throws, the response is still held and a later release can send it. The copy
        // into responses comes before the erase, which ends the iterator.
        record(u"RESPOND_SURVEY", id, it->second.idSurvey.value_or(u"-"));
        responses.push_back(it->second);
        held.erase(it);
    }

  private:
    // Gives a copy of the value, or nothing for a missing key. It uses find because the map's []
    // would add an empty entry for each unknown key asked about.
    template <typename K, typename V>
    static std::optional<V> lookup(const std::map<K, V>& m, const K& k) {
        const auto it = m.find(k);
        return it == m.end() ? std::nullopt : std::optional<V>(it->second);
    }
    void record(const std::u16string& name, const std::u16string& id, const std::u16string& arg) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A failing operation is not added to ops, so ops lists only those that got past this
        // check. The text "bloqueado" turns up in the alerts and log lines that tests compare.
        if (std::find(failing.begin(), failing.end(), name) != failing.end())
            throw TaskNoticeError("bloqueado");
        // An empty argument adds no trailing space: "submitPending T1", against "TASK_CLOSE T1
        // E0003".
        ops.push_back(name + u" " + id + (arg.empty() ? u"" : u" " + arg));
    }
    // Mutable because opsOf is const and still has to lock.
    mutable std::mutex mutex_;
};

// Base of the task tests: it installs the table in tasks_ as the TaskNoticeData and services
// without a survey opener, and takes both away again before the alert fixture is torn down. A test
// that puts another table in tasks_ has to install it itself.
class TaskTest : public AlertTest {
  protected:
    void SetUp() override {
        AlertTest::SetUp();
        TaskNoticeData::install(tasks_);
        installServices(nullptr);
    }
    void TearDown() override {
        TaskNoticeData::install(nullptr);
        TaskServices::install({});
        AlertTest::TearDown();
    }
    // Replaces the whole set of services, so a closeSent installed earlier is lost.
    void installServices(decltype(TaskServices::openSurvey) opener) {
        TaskServices services;
        services.openSurvey = std::move(opener);
        TaskServices::install(std::move(services));
    }

    // By default an open task of an ordinary type at point of sale P1. The dates are fixed because
    // tests compare them as text, such as 05/01/2027 for the expiry.
    static TaskRow taskRow(std::u16string id, std::u16string status = u"E0001", std::u16string bp = u"P1",
                           std::u16string role = u"ZCRPDV") {
        TaskRow t;
        t.taskId = std::move(id);
        t.type = u"ZT01";
        t.desc = u"Revisar el material de terraza";
        t.priority = u"3";
        t.status = std::move(status);
        t.bpNumber = std::move(bp);
        t.bpRole = std::move(role);
        t.initDate = day(2026, 12, 27);
        t.expiryDate = day(2027, 1, 5);
        return t;
    }
    // The decision is an empty string by default, not a missing one; pass nullopt for a notice
    // that has none.
    static NoticeRow noticeRow(std::u16string id, std::u16string status, std::u16string category = u"ZA1",
                               std::optional<std::u16string> decision = u"") {
        NoticeRow n;
        n.notifId = std::move(id);
        n.category = std::move(category);
        n.status = std::move(status);
        n.decision = std::move(decision);
        n.desc = u"Nueva tarifa de barril";
        n.creaDate = day(2026, 12, 20);
        // 9.5 * 3600 is 34200 seconds, half past nine as a time of day.
        n.creaTime = platform::Date(9.5 * 3600);
        return n;
    }
    // A survey "S1" of one category with a mandatory yes/no question (with "No Aplica"), a free-text question
    // and a question of another type.
    void survey() {
        tasks_->surveyHeaders = {{u"S1", u"Calidad en el punto de venta", std::nullopt, std::nullopt},
                                 {u"S2", u"Cuestionario de terraza", std::nullopt, std::nullopt}};
        tasks_->surveyCats = {{u"S1", u"001", u"Producto", u"1"}, {u"S2", u"001", u"Terraza", u"1"}};
        // Both surveys use category 001 and question 001, so only the survey id tells those rows
        // apart. The free-text question carries the mandatory mark too, which lets a test show
        // that the mark does not count for that type.
        tasks_->questions = {
            {u"S1", u"001", u"001", u"¿Se sirve a la temperatura adecuada?", u"1", u"2", u"X", u"X"},
            {u"S1", u"001", u"002", u"Comentarios del encargado", u"2", u"1", u"X", u""},
            {u"S1", u"001", u"003", u"Valoración", u"3", u"7", u"", u""},
            {u"S2", u"001", u"001", u"¿Hay sombrillas?", u"1", u"2", u"", u""},
        };
    }

    // Created with the fixture, so it exists before SetUp installs it, and googletest builds a new
    // fixture for each test, so the tables start empty.
    std::shared_ptr<TableTaskNoticeData> tasks_ = std::make_shared<TableTaskNoticeData>();
};

}  // namespace app::testing
