/*
 * Shows a survey inside a task in two forms that share the layout read in their constructors. The
 * list form opens an XoTCRespuestas popover for one question at a time and keeps one answer per
 * question key in respuestas_. The page form shows one category at a time, answers in place, and
 * holds typed text in drafts_ until it is committed to listado_. In both forms tasks::answerKey
 * ties a question to its answer. Drafts are looked up through the selected category, so they have
 * to be committed before that category changes.
 */
#include "app/actions/XoTCuestionario.h"

#include <algorithm>
#include <utility>

#include "app/actions/TaskTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/TextLimits.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace ttx = task_texts;

namespace {

// XoTCRespuestas' cell kinds.
constexpr int kQuestionnaireChoiceCell = 0;
constexpr int kQuestionnaireTextCell = 1;
constexpr double kPickerTitleHeight = 50;

// Questions of types other than yes/no and free text exist too. Most code here tests only for
// yes/no and gives all the rest a text box.
bool isYesNo(const TaskSurveyQuestion& q) {
    return q.type == std::u16string_view(tasks::kYesNoQuestion);
}
bool isFreeText(const TaskSurveyQuestion& q) {
    return q.type == std::u16string_view(tasks::kTextQuestion);
}

// The section of a page-form text box from its field id (9000 + section); -1 for any other id.
int pageFormSection(std::u16string_view field) {
    int value = 0;
    // Six digits at most keep the value below 1000000, so the multiplication cannot overflow an
    // int.
    if (field.empty() || field.size() > 6)
        return -1;
    for (char16_t c : field) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value - XoTPreguntas::kTextTagBase;
}

// Fills in only the three ids that identify the question; the caller sets either yesNo or text.
TaskSurveyAnswer answerFor(const TaskSurveyQuestion& q) {
    TaskSurveyAnswer a;
    a.surveyId = q.surveyId;
    a.catId = q.catId;
    a.quId = q.quId;
    return a;
}

}  // namespace

// Picker -----------------------------------------------------------------------------------------------------------

XoTCRespuestas::XoTCRespuestas(std::u16string tipo, std::vector<std::u16string> datos)
    : tipo_(std::move(tipo)), datos_(std::move(datos)) {}

// datos_ has two uses: for yes/no it is the list of choices, for text its first element is the
// answer given before. An empty list means there was none, and the box starts blank.
void XoTCRespuestas::viewDidLoad() {
    if (tipo_ == std::u16string_view(tasks::kTextQuestion) && !datos_.empty())
        comentario_ = datos_.front();
}

int XoTCRespuestas::numberOfRows(int) const {
    return tipo_ == std::u16string_view(tasks::kYesNoQuestion) ? static_cast<int>(datos_.size()) : 1;
}

ui::CellModel XoTCRespuestas::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (tipo_ == std::u16string_view(tasks::kYesNoQuestion)) {
        c.style = kQuestionnaireChoiceCell;
        c.height = kChoiceHeight;
        if (path.row >= 0 && path.row < static_cast<int>(datos_.size()))
            c.texts = {datos_[static_cast<size_t>(path.row)]};
        return c;
    }
    c.style = kQuestionnaireTextCell;
    c.height = kTextHeight;
    c.selectable = false;
    ui::TextFieldModel f;
    f.id = kTextField;
    f.text = comentario_;
    f.multiline = true;
    text_limits::limitTo(f, kMaxLength);
    f.font = XoColorSelector::fontForTextWithSize(18);
    f.frame = {0, 0, kWidth, kTextHeight};
    c.field = f;
    return c;
}

std::optional<ui::HeaderModel> XoTCRespuestas::header(int) const {
    return ui::HeaderModel{tipo_ == std::u16string_view(tasks::kYesNoQuestion) ? ttx::kSeleccioneRespuesta
                                                                               : ttx::kEscribaRespuesta,
                           kPickerTitleHeight, std::nullopt};
}

void XoTCRespuestas::tapRow(ui::IndexPath path) {
    if (tipo_ != std::u16string_view(tasks::kYesNoQuestion) || datos_.empty())
        return;
    if (path.row >= 0 && path.row < static_cast<int>(datos_.size()) && delegate_)
        delegate_->selectedObject(datos_[static_cast<size_t>(path.row)]);
}

void XoTCRespuestas::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == std::u16string_view(kTextField))
        comentario_ = std::u16string(text);
}

// A yes/no picker closed without a tap reports nothing, so the earlier answer stands.
void XoTCRespuestas::viewWillDisappear() {
    // Closing the popover by tapping outside it stores the typed text.
    if (tipo_ != std::u16string_view(tasks::kYesNoQuestion) && delegate_) {
        auto* d = delegate_;
        delegate_ = nullptr;  // the answer closes the popover, which must not answer again
        d->selectedObject(comentario_);
    }
}

ui::Size XoTCRespuestas::contentSize() const {
    if (tipo_ == std::u16string_view(tasks::kYesNoQuestion))
        return {kWidth, kChoiceHeight * static_cast<double>(datos_.size()) + kPickerTitleHeight};
    return {kWidth, kTextHeight + kPickerTitleHeight};
}

// List form --------------------------------------------------------------------------------------------------------

XoTCuestionario::XoTCuestionario(TaskRow task, std::optional<std::u16string> surveyId,
                                 std::shared_ptr<TaskNoticeData> data)
    : task_(std::move(task)), data_(std::move(data)) {
    if (!surveyId)
        surveyId = tasks::firstSurveyId(*data_);
    layout_ = tasks::surveyLayout(*data_, surveyId);
}

int XoTCuestionario::numberOfSections() const {
    return static_cast<int>(layout_.categories.size());
}

int XoTCuestionario::numberOfRows(int section) const {
    if (section < 0 || section >= static_cast<int>(layout_.questions.size()))
        return 0;
    return static_cast<int>(layout_.questions[static_cast<size_t>(section)].size());
}

// The pointer refers into layout_, and null stands for any path outside it. Categories and
// questions are separate lists, so the section is checked against the questions.
const TaskSurveyQuestion* XoTCuestionario::questionAt(ui::IndexPath path) const {
    if (path.section < 0 || path.section >= static_cast<int>(layout_.questions.size()))
        return nullptr;
    const auto& qs = layout_.questions[static_cast<size_t>(path.section)];
    if (path.row < 0 || path.row >= static_cast<int>(qs.size()))
        return nullptr;
    return &qs[static_cast<size_t>(path.row)];
}

ui::CellModel XoTCuestionario::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.accessory = ui::Accessory::disclosure;
    c.selectable = false;
    c.lines = 3;
    c.textColor = XoColorSelector::colorForTitleInk();
    c.font = XoColorSelector::fontForTextWithSize(18);
    const auto* q = questionAt(path);
    if (!q)
        return c;
    std::u16string label = q->text.value_or(u"");
    if (q->mandatory == std::u16string_view(tasks::kMarked))
        label += ttx::kObligatoriaMark;
    // The value comes from the member that fits the question's type; an unanswered question shows
    // an empty value.
    std::u16string value;
    if (const auto it = respuestas_.find(tasks::answerKey(*q)); it != respuestas_.end())
        value = (isYesNo(*q) ? it->second.yesNo : it->second.text).value_or(u"");
    c.texts = {label, value};
    return c;
}

std::optional<ui::HeaderModel> XoTCuestionario::header(int section) const {
    if (section < 0 || section >= static_cast<int>(layout_.categories.size()))
        return std::nullopt;
    return ui::HeaderModel{layout_.categories[static_cast<size_t>(section)].desc.value_or(u""), kHeaderHeight,
                           std::nullopt};
}

void XoTCuestionario::showPopOverForIndexPath(ui::IndexPath path) {
    closePicker();
    const auto* q = questionAt(path);
    if (!q)
        return;
    // The question is copied because the answer arrives later, through selectedObject, which
    // carries only the value.
    pregunta_ = *q;
    std::shared_ptr<XoTCRespuestas> picker;
    if (isYesNo(*q)) {
        picker = std::make_shared<XoTCRespuestas>(tasks::kYesNoQuestion, tasks::yesNoChoices(*q));
    } else {
        std::vector<std::u16string> current;
        if (const auto it = respuestas_.find(tasks::answerKey(*q)); it != respuestas_.end() && it->second.text)
            current.push_back(*it->second.text);
        picker = std::make_shared<XoTCRespuestas>(tasks::kTextQuestion, std::move(current));
    }
    picker->setDelegate(this);
    picker_ = picker;
    if (auto* nav = AppContext::current().navigator) {
        const double y = kHeaderHeight + kRowHeight * path.row;
        nav->showPopover(picker, picker->contentSize(), shared_from_this(), {0, y, 900, kRowHeight}, ui::kArrowLeft);
    } else {
        // With no navigator to present it, the picker is loaded by hand so that it still takes
        // over the earlier text.
        picker->viewDidLoad();
    }
}

void XoTCuestionario::selectedObject(const std::u16string& value) {
    if (!pregunta_)
        return;
    const auto& q = *pregunta_;
    TaskSurveyAnswer a = answerFor(q);
    if (isYesNo(q))
        a.yesNo = value;
    else
        a.text = value;
    const auto key = tasks::answerKey(q);
    // The old answer goes first, so emptying a text removes it: "abc" followed by "" leaves no
    // entry for the question.
    respuestas_.erase(key);
    // A question of another type opens the text picker, but its answer is never kept.
    if (isYesNo(q) || (isFreeText(q) && !value.empty()))
        respuestas_[key] = a;
    notifyChanged();
    // This comes last because value may refer to a string inside the picker, which closing can
    // destroy.
    closePicker();
}

void XoTCuestionario::closePicker() {
    if (!picker_)
        return;
    // picker_ is emptied before the popover is dismissed, so a nested call finds nothing to close.
    // The delegate is cut for the same reason: otherwise the picker's viewWillDisappear would
    // report its text as a new answer.
    auto picker = std::move(picker_);
    picker_.reset();
    picker->setDelegate(nullptr);
    if (auto* nav = AppContext::current().navigator; nav && nav->popover() == picker)
        nav->dismissPopover();
}

std::vector<TaskSurveyAnswer> XoTCuestionario::answers() const {
    std::vector<TaskSurveyAnswer> out;
    for (const auto& [key, a] : respuestas_)
        out.push_back(a);
    return out;
}

// Page form --------------------------------------------------------------------------------------------------------

XoTPreguntas::XoTPreguntas(TaskRow task, std::optional<std::u16string> surveyId, bool firstSurvey,
                           std::shared_ptr<TaskNoticeData> data)
    : task_(std::move(task)), data_(std::move(data)) {
    // With neither an id nor firstSurvey, the layout is requested without a survey id.
    if (!surveyId && firstSurvey)
        surveyId = tasks::firstSurveyId(*data_);
    layout_ = tasks::surveyLayout(*data_, surveyId);
}

// Returns a reference, so an index out of range needs the static empty list to refer to. The
// reference points into layout_ and stays valid while answers and drafts change.
const std::vector<TaskSurveyQuestion>& XoTPreguntas::selectedQuestions() const {
    static const std::vector<TaskSurveyQuestion> none;
    if (catSeleccionada_ < 0 || catSeleccionada_ >= static_cast<int>(layout_.questions.size()))
        return none;
    return layout_.questions[static_cast<size_t>(catSeleccionada_)];
}

std::vector<std::u16string> XoTPreguntas::categoryTitles() const {
    std::vector<std::u16string> out;
    for (const auto& c : layout_.categories)
        out.push_back(c.desc.value_or(u""));
    return out;
}

void XoTPreguntas::cambioCategoria(int index) {
    if (index < 0 || index >= static_cast<int>(layout_.categories.size()) || index == catSeleccionada_)
        return;
    // Must run before the index changes: commitDrafts walks the selected category only. Text typed
    // in category 0 would otherwise stay a draft once category 1 is selected, and would be missing
    // from the answers.
    commitDrafts();
    catSeleccionada_ = index;
    notifyChanged();
}

int XoTPreguntas::numberOfSections() const {
    return static_cast<int>(selectedQuestions().size());
}

// Returns the texts of the rows, and its size is the row count. Yes/no gives one row per choice.
// Any other question gives exactly one: the draft if there is one, else the latest recorded text,
// else an empty string, so the box is there even before an answer.
std::vector<std::u16string> XoTPreguntas::calcularNumeroRespuestas(int index) const {
    const auto& qs = selectedQuestions();
    if (index < 0 || index >= static_cast<int>(qs.size()))
        return {};
    const auto& q = qs[static_cast<size_t>(index)];
    if (isYesNo(q))
        return tasks::yesNoChoices(q);
    if (const auto it = drafts_.find(tasks::answerKey(q)); it != drafts_.end())
        return {it->second};
    const auto key = tasks::answerKey(q);
    for (auto it = listado_.rbegin(); it != listado_.rend(); ++it)
        if (tasks::answerKey(*it) == key)
            return {it->text.value_or(u"")};
    return {u""};
}

int XoTPreguntas::numberOfRows(int section) const {
    return static_cast<int>(calcularNumeroRespuestas(section).size());
}

// The first match will do, because record() rewrites all earlier entries of a question with the
// newest answer. Drafts are not considered, so text still being typed does not count as an answer.
std::optional<TaskSurveyAnswer> XoTPreguntas::existeRespuesta(ui::IndexPath path) const {
    const auto& qs = selectedQuestions();
    if (path.section < 0 || path.section >= static_cast<int>(qs.size()))
        return std::nullopt;
    const auto key = tasks::answerKey(qs[static_cast<size_t>(path.section)]);
    for (const auto& a : listado_)
        if (tasks::answerKey(a) == key)
            return a;
    return std::nullopt;
}

ui::CellModel XoTPreguntas::cell(ui::IndexPath path) const {
    ui::CellModel c;
    const auto& qs = selectedQuestions();
    if (path.section < 0 || path.section >= static_cast<int>(qs.size()))
        return c;
    const auto& q = qs[static_cast<size_t>(path.section)];
    const auto answers = calcularNumeroRespuestas(path.section);
    c.font = XoColorSelector::fontForTextWithSize(14);
    c.textColor = XoColorSelector::colorForText();
    if (!isYesNo(q)) {
        c.height = kTextRowHeight;
        c.selectable = false;
        ui::TextFieldModel f;
        // The id carries the section to textChanged and textSubmitted, which turn it back with
        // pageFormSection; section 2 becomes kTextTagBase + 2.
        f.id = platform::u16(std::to_string(kTextTagBase + path.section));
        f.text = answers.empty() ? std::u16string() : answers.front();
        f.placeholder = ttx::kIntroduceRespuesta;
        f.multiline = true;
        f.font = XoColorSelector::fontForTextWithSize(18);
        f.textColor = XoColorSelector::colorForTitleInk();
        f.frame = {5, 5, 710, 90};
        text_limits::limitTo(f, text_limits::kAnswer);
        c.field = f;
        return c;
    }
    c.height = kChoiceRowHeight;
    if (path.row >= 0 && path.row < static_cast<int>(answers.size())) {
        c.texts = {answers[static_cast<size_t>(path.row)]};
        // The question's record shows its choice selected; the last choice counts.
        const auto key = tasks::answerKey(q);
        for (auto it = listado_.rbegin(); it != listado_.rend(); ++it)
            if (tasks::answerKey(*it) == key) {
                // A record without a yesNo value equals no choice, so no row is selected.
                c.selected = it->yesNo == c.texts.front();
                break;
            }
    }
    return c;
}

std::optional<ui::HeaderModel> XoTPreguntas::header(int section) const {
    const auto& qs = selectedQuestions();
    if (section < 0 || section >= static_cast<int>(qs.size()))
        return std::nullopt;
    const auto& q = qs[static_cast<size_t>(section)];
    // Numbers start at 1 and begin again in each category, since sections count only the selected
    // category's questions.
    std::u16string title = platform::format(ttx::kPreguntaNumero, section + 1, q.text.value_or(u""));
    if (q.mandatory == std::u16string_view(tasks::kMarked))
        title += ttx::kObligatoria;
    return ui::HeaderModel{title, kHeaderHeight, std::nullopt};
}

// Adds an entry and brings the older ones of the same question up to date. With [Q1=Si, Q2=No],
// recording No for Q1 gives [Q1=No, Q2=No, Q1=No]. Readers may therefore search from either end
// and find the same answer.
void XoTPreguntas::record(const TaskSurveyQuestion& q, const std::u16string& value) {
    const auto key = tasks::answerKey(q);
    TaskSurveyAnswer a = answerFor(q);
    for (const auto& chosen : listado_)
        if (tasks::answerKey(chosen) == key)
            a = chosen;  // the record chosen before is taken again
    a.surveyId = q.surveyId;
    a.catId = q.catId;
    a.quId = q.quId;
    if (isYesNo(q))
        a.yesNo = value;
    else
        a.text = value;
    // Every choice is listed in the order made; the last one of a question is its answer.
    for (auto& chosen : listado_)
        if (tasks::answerKey(chosen) == key)
            chosen = a;
    listado_.push_back(a);
}

void XoTPreguntas::tapRow(ui::IndexPath path) {
    const auto& qs = selectedQuestions();
    if (path.section < 0 || path.section >= static_cast<int>(qs.size()))
        return;
    const auto& q = qs[static_cast<size_t>(path.section)];
    if (!isYesNo(q))
        return;  // the text box takes its own input
    // Text typed in the page's boxes is recorded first, which keeps listado_ in the order in which
    // the answers were made.
    commitDrafts();
    const auto answers = calcularNumeroRespuestas(path.section);
    if (path.row < 0 || path.row >= static_cast<int>(answers.size()))
        return;
    record(q, answers[static_cast<size_t>(path.row)]);
    notifyChanged();
}

// Only the draft changes here, with no record and no redraw on each keystroke. An emptied box
// keeps an empty draft, which endEditing needs to tell "cleared" from "not touched".
void XoTPreguntas::textChanged(std::u16string_view field, std::u16string_view text) {
    const auto& qs = selectedQuestions();
    const int section = pageFormSection(field);
    if (section < 0 || section >= static_cast<int>(qs.size()))
        return;
    drafts_[tasks::answerKey(qs[static_cast<size_t>(section)])] = std::u16string(text);
}

void XoTPreguntas::textSubmitted(std::u16string_view field) {
    endEditing(pageFormSection(field));
}

void XoTPreguntas::endEditing(int section) {
    const auto& qs = selectedQuestions();
    if (section < 0 || section >= static_cast<int>(qs.size()))
        return;
    const auto& q = qs[static_cast<size_t>(section)];
    const auto key = tasks::answerKey(q);
    const auto it = drafts_.find(key);
    // No draft means the box was not edited since the last commit, so the recorded answer stays as
    // it is.
    if (it == drafts_.end())
        return;
    // Copied before the erase, which invalidates the iterator and the string it refers to.
    const std::u16string text = it->second;
    drafts_.erase(it);
    // Clearing a box withdraws the answer. All entries of the question have to go, because a
    // remaining one would bring the old text back into the box.
    if (text.empty())
        std::erase_if(listado_, [&](const TaskSurveyAnswer& a) { return tasks::answerKey(a) == key; });
    else
        record(q, text);
    notifyChanged();
}

// Covers the selected category only, which is enough as long as cambioCategoria commits before
// switching. The test for a draft skips questions that have nothing to commit.
void XoTPreguntas::commitDrafts() {
    const auto& qs = selectedQuestions();
    for (int s = 0; s < static_cast<int>(qs.size()); ++s)
        if (drafts_.count(tasks::answerKey(qs[static_cast<size_t>(s)])))
            endEditing(s);
}

// Not const, because text still in a box is committed first; without that, the answer being typed
// would be left out.
SurveyAnswerMap XoTPreguntas::surveyAnswers() {
    commitDrafts();
    return tasks::surveyAnswerMapOf(listado_);
}

void XoTPreguntas::takeSurveyAnswers(const SurveyAnswerMap& answers) {
    // The survey screen keeps the back end's "X" and "-"; the page form shows the words of its rows.
    drafts_.clear();
    listado_.clear();
    for (const auto& [key, a] : answers) {
        TaskSurveyAnswer t;
        t.surveyId = a.idSurvey;
        t.catId = a.idCat;
        t.quId = a.idQu;
        t.text = a.respTexto;
        // The not-applicable mark is tested first and wins over any respSiNo value. A value that
        // is neither yes nor no is passed on unchanged, and it selects a row only if it equals
        // that row's text.
        if (a.flgNoAp == std::u16string_view(survey_values::kMarked))
            t.yesNo = std::u16string(ttx::kNoAplica);
        else if (a.respSiNo == std::u16string_view(survey_values::kYes))
            t.yesNo = std::u16string(ttx::kSi);
        else if (a.respSiNo == std::u16string_view(survey_values::kNo))
            t.yesNo = std::u16string(ttx::kNo);
        else
            t.yesNo = a.respSiNo;
        listado_.push_back(std::move(t));
    }
    notifyChanged();
}

}  // namespace app
