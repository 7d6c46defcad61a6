// TaskNoticeRules: the vocabulary the task, notice and questionnaire screens share: the state and type codes, the
// partner and its name, the comment routines of a task or notice (the text shown, the "A001" line stored), the
// cancel rule of a task, the survey rules of a questionnaire task (the survey for a channel, the mandatory
// questions, the answer key; the answers are packed by the survey screens' routine, SurveyAnswers.h), and what a
// synchronisation's end means for the closes sent.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/TaskNoticeData.h"

namespace app::tasks {

inline constexpr char16_t kOpen[] = u"E0001";         // task open, notice unread
inline constexpr char16_t kFinished[] = u"E0003";     // task done, notice read or decided
inline constexpr char16_t kCancelled[] = u"E0010";    // task cancelled by the user, notice withdrawn
inline constexpr char16_t kShownCancelled[] = u"E0009";
inline constexpr char16_t kQuestionnaireType[] = u"ZT03";
inline constexpr char16_t kDecisionCategory[] = u"ZA3";
inline constexpr char16_t kAccepted[] = u"A";
inline constexpr char16_t kRejected[] = u"R";
inline constexpr char16_t kPointOfSaleRole[] = u"ZCRPDV";
inline constexpr char16_t kCommentTextId[] = u"A001";
inline constexpr char16_t kCommentInd[] = u"00";
inline constexpr char16_t kMarked[] = u"X";
inline constexpr char16_t kYesNoQuestion[] = u"2";
inline constexpr char16_t kTextQuestion[] = u"1";
inline constexpr char16_t kAnyChannel[] = u"*";

bool isOpenTask(const TaskRow& t);
bool isQuestionnaire(const TaskRow& t);
bool isPointOfSale(const std::optional<std::u16string>& role);

// The point-of-sale head for "ZCRPDV", else the distributor; nullopt without a number or a row.
std::optional<AlertPartner> partnerOf(TaskNoticeData& data, const std::optional<std::u16string>& bpNumber,
                                      const std::optional<std::u16string>& bpRole);
// Each word with its first letter in upper case and the others in lower case.
std::u16string capitalizedWords(const std::u16string& text);
// "dd/MM/yyyy" in the application's zone; "HH:mm" of a time of day (kept as GMT); empty without a value.
std::u16string dayOf(const std::optional<platform::Date>& date);
std::u16string timeOf(const std::optional<platform::Date>& time);
// NAME_FIRST and NAME_LAST joined by one blank when both are set, else empty.
std::u16string fullName(const TaskNoticeResponsible& r);
// The full name of the first responsible whose main mark is `isMain` ("X" a task's manager, "" a notice's
// creator); empty without one.
std::u16string responsibleName(const std::vector<TaskNoticeResponsible>& people, std::u16string_view isMain);
// The text a header shows for a code ("A" "Aceptado" ...): the text of the code's entry in `table`, empty for no
// code or one not in it.
struct CodeText {
    std::u16string_view code;
    const char16_t* text;
};
std::u16string codeText(const std::optional<std::u16string>& code, std::initializer_list<CodeText> table);

// Cancel rule: the task's activity exists in one of the two tables and is not one of the nine dispatch types.
bool canCancel(TaskNoticeData& data, const TaskRow& t);
// ACTVT_ID is set, not empty, and found in one of the two activity tables.
bool hasActivity(TaskNoticeData& data, const TaskRow& t);

// The comment of a task or notice: the lines read, and the three records of storing.
struct CommentLines {
    std::function<std::vector<TaskNoticeComment>()> read;
    std::function<void(std::int64_t key)> remove;
    std::function<void(std::int64_t key, const std::u16string& text)> update;
    std::function<void(const std::u16string& text)> upsert;
};
CommentLines taskCommentLines(TaskNoticeData& data, const std::u16string& taskId);
CommentLines noticeCommentLines(TaskNoticeData& data, const std::u16string& notifId);
// Every line's text joined with no separator, in line order (inLineOrder): a pending update's text, else a pending
// upsert's, else TEXT.
std::u16string shownComment(const std::vector<TaskNoticeComment>& lines);
// Stores the box's text, without the other kinds' lines it shows unchanged, in the first "A001" line (the other
// "A001" lines not "00" deleted), or in a new "A001" line. Throws TaskNoticeError when a record fails (the update's
// failure is the lock alert's case).
void storeComment(const CommentLines& lines, const std::u16string& shown);

// Survey rules. The answer key is ID_CAT followed by ID_QU, kept as a pair so that "1"+"23" and "12"+"3" differ.
using SurveyAnswerKey = std::pair<std::u16string, std::u16string>;
using SurveyAnswers = std::map<SurveyAnswerKey, TaskSurveyAnswer>;
SurveyAnswerKey answerKey(const TaskSurveyQuestion& q);
SurveyAnswerKey answerKey(const TaskSurveyAnswer& a);
// The survey valid at `now` for the channel, else for "*" (the effective channel with it); nullopt without one.
struct ChannelSurvey {
    SurveyHeader survey;
    std::u16string channel;
};
std::optional<ChannelSurvey> surveyForChannel(TaskNoticeData& data, platform::Date now, const std::u16string& channel);
// The questions of the survey with OBLIGATORIA "X" and TIPO "2"; none without a survey.
std::vector<TaskSurveyQuestion> mandatoryQuestions(TaskNoticeData& data, const std::optional<std::u16string>& surveyId);
// Every mandatory question has an answer.
bool surveyComplete(TaskNoticeData& data, const std::optional<std::u16string>& surveyId,
                    const SurveyAnswerMap& answers);
// A questionnaire's record as the survey screens keep it (unset ids empty), and a list of them as an answer map
// (a question's first record in the list; the page form lists a record again when it is chosen again).
SurveyAnswer surveyAnswerOf(const TaskSurveyAnswer& a);
SurveyAnswerMap surveyAnswerMapOf(const std::vector<TaskSurveyAnswer>& answers);
// The survey header as the survey screens take it.
std::optional<SurveyHead> surveyHeadOf(const std::optional<SurveyHeader>& survey);

// What a synchronisation's end means for the closes sent from this device (`sent`) and for the tasks whose survey
// responses are held: a close the back end took (the task no longer pending and not open, or gone from the device)
// submits the task's held responses; a refused one (the task open again) keeps them for the answers given next; a
// task still pending waits for a later synchronisation. Only the closes of `sent` are reported. Throws
// TaskNoticeError when a record fails.
struct CloseOutcomes {
    std::vector<std::u16string> refused;  // open again
    std::vector<std::u16string> waiting;  // still pending
};
CloseOutcomes followUpCloses(TaskNoticeData& data, const std::vector<std::u16string>& sent);
// A survey's categories (by ORDEN) with all their questions (by ORDEN, of every type).
struct SurveyLayout {
    std::optional<SurveyHeader> survey;
    std::vector<TaskSurveyCategory> categories;
    std::vector<std::vector<TaskSurveyQuestion>> questions;
};
// The survey of that id (none: an empty layout).
SurveyLayout surveyLayout(TaskNoticeData& data, const std::optional<std::u16string>& surveyId);
// The first survey header of the package, as the questionnaires take it.
std::optional<std::u16string> firstSurveyId(TaskNoticeData& data);
// The choices of a question: "Si", "No" (and "No Aplica" with NO_APLICA "X") for a yes/no question, none otherwise.
std::vector<std::u16string> yesNoChoices(const TaskSurveyQuestion& q);

}  // namespace app::tasks
