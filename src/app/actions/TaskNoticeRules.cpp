/*
 * Holds the rules that the task, notice and questionnaire screens share, as free functions that
 * keep no state and read and write through the TaskNoticeData they are given. Comments pass
 * through CommentLines, four callables bound to one task or notice, so that shownComment and
 * storeComment need not know which of the two they serve. Survey rules choose a survey by channel,
 * lay out its questions and check the answers by category and question id. After a
 * synchronisation, followUpCloses compares the closes sent and the responses held with the tasks'
 * present state.
 */
#include "app/actions/TaskNoticeRules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/actions/SurveyAnswers.h"
#include "app/shell/DayText.h"
#include "platform/core/Format.h"
#include "platform/text/TextOps.h"
#include "platform/time/DateFormatter.h"

namespace app::tasks {

namespace {

// Dispatch activities: their tasks are not cancelled from the sheet.
constexpr std::array<std::u16string_view, 9> kNoCancelTypes{u"ZP60", u"ZA60", u"ZS60", u"ZP61", u"ZA61",
                                                            u"ZS61", u"ZP62", u"ZA62", u"ZS62"};

bool nonEmpty(const std::optional<std::u16string>& s) {
    return s && !s->empty();
}

// What a line adds to the text shown: its pending update's text, else its pending upsert's, else TEXT.
std::u16string lineText(const TaskNoticeComment& c) {
    // The test is whether an update is set, not whether it has text: an update to an empty text
    // hides the older text instead of falling back to it.
    if (c.updateText)
        return *c.updateText;
    if (c.upsertText)
        return *c.upsertText;
    return c.text.value_or(u"");
}

}  // namespace

bool isOpenTask(const TaskRow& t) {
    return t.status == std::u16string_view(kOpen);
}

bool isQuestionnaire(const TaskRow& t) {
    return t.type == std::u16string_view(kQuestionnaireType);
}

bool isPointOfSale(const std::optional<std::u16string>& role) {
    // An unset role compares unequal, so partnerOf looks such a partner up among the distributors.
    return role == std::u16string_view(kPointOfSaleRole);
}

std::optional<AlertPartner> partnerOf(TaskNoticeData& data, const std::optional<std::u16string>& bpNumber,
                                      const std::optional<std::u16string>& bpRole) {
    if (!nonEmpty(bpNumber))
        return std::nullopt;
    return isPointOfSale(bpRole) ? data.pointOfSale(*bpNumber) : data.distributor(*bpNumber);
}

std::u16string capitalizedWords(const std::u16string& text) {
    // The namespace must stay on this call: without it the name would find this very function,
    // which would then call itself without end.
    return platform::capitalizedWords(text);
}

std::u16string dayOf(const std::optional<platform::Date>& date) {
    return date ? dayText(*date) : std::u16string();
}

std::u16string timeOf(const std::optional<platform::Date>& time) {
    if (!time)
        return {};
    // The time of day is kept as GMT, so it must be formatted as GMT: in a zone two hours ahead, a
    // stored 08:30 would show as 10:30. Without a formatter the text is empty.
    const auto f = platform::DateFormatter::create(u"HH:mm", platform::TimeZone::gmt());
    return f ? f->format(*time) : std::u16string();
}

std::u16string fullName(const TaskNoticeResponsible& r) {
    // One name alone is not shown: a first name without a last name gives an empty text.
    return r.firstName && r.lastName ? platform::format(u"%@ %@", *r.firstName, *r.lastName) : std::u16string();
}

std::u16string responsibleName(const std::vector<TaskNoticeResponsible>& people, std::u16string_view isMain) {
    for (const auto& r : people)
        if (r.isMain == isMain)
            return fullName(r);
    return {};
}

std::u16string codeText(const std::optional<std::u16string>& code, std::initializer_list<CodeText> table) {
    if (!code)
        return {};
    for (const auto& entry : table)
        if (*code == entry.code)
            return entry.text;
    return {};
}

bool hasActivity(TaskNoticeData& data, const TaskRow& t) {
    return nonEmpty(t.activityId) && data.activityType(*t.activityId).has_value();
}

bool canCancel(TaskNoticeData& data, const TaskRow& t) {
    // A task without an activity, or whose activity has no type in the data, cannot be cancelled.
    // A type that is found allows it unless listed: "ZP61" gives false, "ZP63" true.
    const auto type = t.activityId ? data.activityType(*t.activityId) : std::nullopt;
    if (!type)
        return false;
    return std::find(kNoCancelTypes.begin(), kNoCancelTypes.end(), std::u16string_view(*type)) == kNoCancelTypes.end();
}

CommentLines taskCommentLines(TaskNoticeData& data, const std::u16string& taskId) {
    // The id is copied into each callable but the data is held by reference, so the data must
    // outlive the CommentLines returned.
    return {[&data, taskId] { return data.taskComments(taskId); },
            [&data, taskId](std::int64_t key) { data.deleteTaskComment(taskId, key); },
            [&data, taskId](std::int64_t key, const std::u16string& text) { data.updateTaskComment(taskId, key, text); },
            [&data, taskId](const std::u16string& text) { data.upsertTaskComment(taskId, text); }};
}

CommentLines noticeCommentLines(TaskNoticeData& data, const std::u16string& notifId) {
    // Same shape and same lifetime rule as taskCommentLines, on the notice's records.
    return {[&data, notifId] { return data.noticeComments(notifId); },
            [&data, notifId](std::int64_t key) { data.deleteNoticeComment(notifId, key); },
            [&data, notifId](std::int64_t key, const std::u16string& text) {
                data.updateNoticeComment(notifId, key, text);
            },
            [&data, notifId](const std::u16string& text) { data.upsertNoticeComment(notifId, text); }};
}

std::u16string shownComment(const std::vector<TaskNoticeComment>& lines) {
    std::u16string text;
    for (const auto& c : inLineOrder(lines))
        text += lineText(c);
    return text;
}

void storeComment(const CommentLines& lines, const std::u16string& shown) {
    // The lines are read once, before anything is written, and both the own lines and the blocks
    // below come from this one reading.
    const auto read = lines.read();
    std::vector<TaskNoticeComment> own;
    for (const auto& c : read)
        if (c.textId == std::u16string_view(kCommentTextId))
            own.push_back(c);
    // The box shows the other kinds' lines (the back end's) joined in, and they stay as they are: what goes into
    // the "A001" line is the box's text without them, or the back end's text would come back once more with every
    // save. A part of theirs that the rep changed is no longer theirs and is kept as typed.
    // A kind shown after the device's lines is looked for from the end: the rep's text before it may hold its
    // words too.
    struct Block {
        std::optional<std::u16string> kind;
        std::u16string text;
        // Whether an "A001" line came before this block in line order; it decides from which end
        // the block's text is searched.
        bool afterOwn = false;
    };
    std::vector<Block> blocks;
    bool ownSeen = false;
    for (const auto& c : inLineOrder(read)) {
        if (c.textId == std::u16string_view(kCommentTextId)) {
            ownSeen = true;
            continue;
        }
        if (blocks.empty() || blocks.back().kind != c.textId)
            blocks.push_back({c.textId, {}, ownSeen});
        blocks.back().text += lineText(c);
    }
    // Example: another kind's line "Llamar. " stands before the own line "Ayer", and the box shows
    // "Llamar. Ayer". The rep changes it to "Llamar. Hoy"; the block is found and erased, and
    // "Hoy" is what gets stored.
    std::u16string text = shown;
    for (const auto& block : blocks) {
        if (block.text.empty())
            continue;
        const auto at = block.afterOwn ? text.rfind(block.text) : text.find(block.text);
        if (at != std::u16string::npos)
            text.erase(at, block.text.size());
    }
    // A line whose creation is still waiting to go takes no further operation before it has gone: it goes, with
    // the other "A001" lines, and a new one carries the whole text.
    const bool created = !own.empty() && own.front().upsertText && !own.front().updateText;
    if (own.empty() || created) {
        // The old lines are removed before the new one is created. Without own lines the loop does
        // nothing and the upsert creates the first one.
        for (const auto& c : own)
            lines.remove(c.key);
        lines.upsert(text);
        return;
    }
    for (const auto& c : own)
        if (c.ind != std::u16string_view(kCommentInd))
            lines.remove(c.key);
    lines.update(own.front().key, text);
}

SurveyAnswerKey answerKey(const TaskSurveyQuestion& q) {
    return {q.catId, q.quId};
}

SurveyAnswerKey answerKey(const TaskSurveyAnswer& a) {
    // Unset ids become empty strings, so an answer without ids still has a key that can be
    // compared; it meets only a question whose ids are empty too.
    return {a.catId.value_or(u""), a.quId.value_or(u"")};
}

std::optional<ChannelSurvey> surveyForChannel(TaskNoticeData& data, platform::Date now, const std::u16string& channel) {
    // The channel's own survey goes before the general one. The channel returned tells which
    // lookup succeeded: asked for "05" with only a "*" survey valid, the result carries "*".
    if (auto s = data.surveyValidOn(now, channel))
        return ChannelSurvey{std::move(*s), channel};
    if (auto s = data.surveyValidOn(now, kAnyChannel))
        return ChannelSurvey{std::move(*s), kAnyChannel};
    return std::nullopt;
}

std::vector<TaskSurveyQuestion> mandatoryQuestions(TaskNoticeData& data, const std::optional<std::u16string>& surveyId) {
    std::vector<TaskSurveyQuestion> out;
    // No survey id gives no questions, which surveyComplete in turn takes as nothing left to
    // answer.
    if (!nonEmpty(surveyId))
        return out;
    for (auto& q : data.surveyQuestions(*surveyId))
        if (q.mandatory == std::u16string_view(kMarked) && q.type == std::u16string_view(kYesNoQuestion))
            out.push_back(std::move(q));
    return out;
}

bool surveyComplete(TaskNoticeData& data, const std::optional<std::u16string>& surveyId,
                    const SurveyAnswerMap& answers) {
    for (const auto& q : mandatoryQuestions(data, surveyId))
        if (!answers.contains(surveyAnswerKey(q.catId, q.quId)))
            return false;
    return true;
}

SurveyAnswer surveyAnswerOf(const TaskSurveyAnswer& a) {
    return {a.surveyId.value_or(u""), a.catId.value_or(u""), a.quId.value_or(u""), a.yesNo, a.text, a.notApply};
}

SurveyAnswerMap surveyAnswerMapOf(const std::vector<TaskSurveyAnswer>& answers) {
    SurveyAnswerMap out;
    for (const auto& a : answers) {
        SurveyAnswer record = surveyAnswerOf(a);
        // The key is made before the record is moved from. emplace leaves an existing entry alone,
        // so of two records for one question the earlier in the list stays.
        const auto key = surveyAnswerKey(record.idCat, record.idQu);
        out.emplace(key, std::move(record));
    }
    return out;
}

std::optional<SurveyHead> surveyHeadOf(const std::optional<SurveyHeader>& survey) {
    if (!survey)
        return std::nullopt;
    return SurveyHead{survey->id, survey->title.value_or(u""), survey->from, survey->to};
}

CloseOutcomes followUpCloses(TaskNoticeData& data, const std::vector<std::u16string>& sent) {
    CloseOutcomes out;
    const std::vector<std::u16string> held = data.heldSurveyResponses();
    const auto contains = [](const std::vector<std::u16string>& list, const std::u16string& id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    // Sent ids come first, then the held ones not yet among them, so that no held task is handled
    // twice: sent {T1, T2} and held {T2, T3} give T1, T2, T3.
    std::vector<std::u16string> ids = sent;
    for (const auto& id : held)
        if (!contains(ids, id))
            ids.push_back(id);
    for (const auto& id : ids) {
        const std::optional<TaskRow> task = data.task(id);
        // Only the closes of this run are reported; a response held since an earlier refusal just stays held.
        if (task && task->pending) {
            if (contains(sent, id))
                out.waiting.push_back(id);
        } else if (task && isOpenTask(*task)) {
            if (contains(sent, id))
                out.refused.push_back(id);
        } else if (contains(held, id)) {
            data.releaseSurveyResponses(id);
        }
    }
    return out;
}

SurveyLayout surveyLayout(TaskNoticeData& data, const std::optional<std::u16string>& surveyId) {
    SurveyLayout layout;
    if (!nonEmpty(surveyId))
        return layout;
    layout.survey = data.survey(*surveyId);
    // An id that finds no survey gives a layout with no header and no categories, the same as no
    // id at all.
    if (!layout.survey)
        return layout;
    layout.categories = data.surveyCategories(*surveyId);
    // Filled in step with the categories: questions[i] belongs to categories[i], and a category
    // without questions still takes its place.
    for (const auto& c : layout.categories)
        layout.questions.push_back(data.categoryQuestions(*surveyId, c.catId));
    return layout;
}

std::optional<std::u16string> firstSurveyId(TaskNoticeData& data) {
    const auto all = data.surveys();
    return all.empty() ? std::nullopt : std::optional<std::u16string>(all.front().id);
}

std::vector<std::u16string> yesNoChoices(const TaskSurveyQuestion& q) {
    if (q.type != std::u16string_view(kYesNoQuestion))
        return {};
    // The order is fixed: "Si" at 0, "No" at 1 and, when the question allows it, "No Aplica" at 2.
    std::vector<std::u16string> out{u"Si", u"No"};
    if (q.notApplies == std::u16string_view(kMarked))
        out.push_back(u"No Aplica");
    return out;
}

}  // namespace app::tasks
