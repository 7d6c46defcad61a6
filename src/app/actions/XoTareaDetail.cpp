/*
 * Runs one task's sheet from opening to close. The constructor copies the task row and derives the
 * header table, title, bar items and buttons from it and the shared data object. A plain task is
 * closed by cambiarEstadoTarea; a questionnaire task first goes through startQuestionnaire, which
 * replaces the buttons, and then through finalizarCuestionario. Both closing paths read the task
 * again, store an edited comment and call closeTask, and tell the delegate and dismiss the sheet
 * only when that returns true. The isModify_ flag is what keeps the button, the application exit
 * and the disappearing sheet from storing the same edit twice.
 */
#include <exception>
#include <utility>

#include "app/actions/TaskTexts.h"
#include "app/actions/XoTareaList.h"
#include "app/shell/NoRoom.h"
#include "app/shell/AppContext.h"
#include "app/shell/TextRefusal.h"
#include "app/shell/XoActivityControl.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

namespace ttx = task_texts;

namespace {

constexpr int kTaskLogError = 2;
constexpr ui::Rect kTaskFirstButton{70, 550, 400, 40};
constexpr ui::Rect kTaskCentredButton{300, 550, 400, 40};
constexpr ui::Rect kTaskCancelButton{510, 550, 400, 40};
// Clears the centred button, which spans x 300 to 700: this one runs from 720 to 940, inside the
// 960 wide sheet.
constexpr ui::Rect kTaskViewButton{720, 550, 220, 40};
// Must differ from kTagDone (1) and kTagCancel (2); alternarVista finds its button by this tag.
constexpr int kTaskViewTag = 3;

std::u16string taskPriorityText(const std::optional<std::u16string>& code) {
    return tasks::codeText(code, {{u"1", ttx::kCritica}, {u"3", ttx::kAlta}, {u"5", ttx::kMedia}, {u"9", ttx::kBaja}});
}

std::u16string taskStatusText(const std::optional<std::u16string>& code) {
    return tasks::codeText(code, {{tasks::kOpen, ttx::kPendiente},
                                  {tasks::kShownCancelled, ttx::kAnulada},
                                  {tasks::kFinished, ttx::kFinalizada}});
}

}  // namespace

// Header -----------------------------------------------------------------------------------------------------------

XoHTarea::XoHTarea(TaskRow task, std::shared_ptr<TaskNoticeData> data) : task_(std::move(task)) {
    // A task without a type looks up the empty code, and a category without text falls back to the
    // general title.
    title_ = data->taskCategoryText(task_.type.value_or(u"")).value_or(ttx::kInformacionAlerta);
    // Worked out once, and the header keeps its own copy of the row, so a later refreshTask on the
    // sheet does not change what this table shows.
    gestor_ = tasks::responsibleName(data->taskResponsibles(task_.taskId), tasks::kMarked);
}

// The case order must match kLabels in label(), and the number of cases must match numberOfRows.
std::u16string XoHTarea::value(int row) const {
    switch (row) {
    case 0:
        return taskPriorityText(task_.priority);
    case 1:
        return task_.desc.value_or(u"");
    case 2:
        return tasks::dayOf(task_.initDate);
    case 3:
        return tasks::dayOf(task_.expiryDate);
    case 4:
        return gestor_;
    case 5:
        return taskStatusText(task_.status);
    default:
        return {};
    }
}

std::u16string XoHTarea::label(int row) const {
    static constexpr const char16_t* kLabels[] = {ttx::kImportancia, ttx::kTituloTarea,   ttx::kFechaCreacion,
                                                  ttx::kFechaVencimiento, ttx::kGestor, ttx::kEstado};
    // The range check keeps an unknown row from reading past the six labels.
    return row >= 0 && row < 6 ? kLabels[row] : u"";
}

// Detail -----------------------------------------------------------------------------------------------------------

XoTareaDetail::XoTareaDetail(const TaskRow& task, std::shared_ptr<TaskNoticeData> data)
    : task_(task), data_(std::move(data)) {
    // Uses data_ and not the parameter, which the initialiser list has already moved from.
    header_ = std::make_shared<XoHTarea>(task_, data_);
    // Set directly and not through textChanged, so isModify_ stays false and an untouched sheet
    // writes no comment.
    comment_ = tasks::shownComment(data_->taskComments(task_.taskId));
    makeToolbar();
    makeButtons();
}

XoTareaDetail::~XoTareaDetail() = default;

ui::Presentation XoTareaDetail::presentation() {
    return ui::Presentation::formSheet(kSheetSize, ui::ModalTransition::crossDissolve);
}

// The title depends on the role. With a role, it carries the partner's name, or is the plain task
// title when no name is found; without one it is the task's description, so a task described as
// "Inventario" with an empty role is titled "Inventario".
void XoTareaDetail::makeToolbar() {
    const auto& role = task_.bpRole;
    const bool pdv = tasks::isPointOfSale(role);
    const std::optional<AlertPartner> partner = tasks::partnerOf(*data_, task_.bpNumber, role);
    if (pdv) {
        title_ = partner && partner->name ? platform::format(ttx::kTareaEn, *partner->name) : std::u16string(ttx::kTarea);
    } else if (!role || role->empty()) {
        const auto desc = task_.desc.value_or(u"");
        title_ = desc.empty() ? std::u16string(ttx::kTarea) : desc;
    } else {
        title_ = partner && partner->name ? platform::format(ttx::kTareaEn, *partner->name) : std::u16string(ttx::kTarea);
    }
    toolbar_.clear();
    // A point of sale is offered also when its head is missing, but not when it is marked deleted.
    if (pdv && !(partner && partner->deleted))
        toolbar_.push_back(ttx::kVerPdV);
    else if (!pdv && role && !role->empty())
        toolbar_.push_back(ttx::kVerDistribuidor);
    // Independent of the role: a task without a partner can still offer its activity.
    if (tasks::hasActivity(*data_, task_))
        toolbar_.push_back(ttx::kVerActividad);
}

void XoTareaDetail::makeButtons() {
    buttons_.clear();
    // A questionnaire starts with this single button and no cancel. cambiarEstadoTarea tests for a
    // questionnaire before it looks at the tag, so kTagDone here opens the survey and does not
    // close the task.
    if (tasks::isQuestionnaire(task_)) {
        buttons_.push_back({ttx::kRealizarEvaluacion, kTaskCentredButton, kTagDone});
        return;
    }
    buttons_.push_back({ttx::kRealizada, kTaskFirstButton, kTagDone});
    if (tasks::canCancel(*data_, task_))
        buttons_.push_back({ttx::kAnular, kTaskCancelButton, kTagCancel});
}

ui::TextFieldModel XoTareaDetail::commentField() const {
    return taskNoticeCommentField(kCommentField, comment_, kCommentFrame);
}

void XoTareaDetail::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != std::u16string_view(kCommentField))
        return;
    comment_ = std::u16string(text);
    // Set by any change of the text, even one that ends at the stored wording.
    isModify_ = true;
}

ui::ScreenPtr XoTareaDetail::surveyScreen() const {
    // Keep this test the same as in currentAnswers, or the answers would be taken from a view that
    // is not on screen. Before the questionnaire starts both members are null, and so is the
    // result.
    if (showPages_ || !questionnaire_)
        return pageForm_;
    return questionnaire_->surveyScreen();
}

void XoTareaDetail::showAlert(std::u16string title, std::u16string message) {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {ttx::kAceptar}, 0}, nullptr);
}

void XoTareaDetail::dismissSelf() {
    if (auto* nav = AppContext::current().navigator)
        nav->dismiss(shared_from_this());
}

void XoTareaDetail::backAction() {
    dismissSelf();
}

void XoTareaDetail::navigateToPdv() {
    // The list is told before the sheet goes. The pointer is weak: if the list no longer exists,
    // the sheet just closes.
    if (const auto d = delegate_.lock())
        d->dNavigateToBP(task_.bpNumber, task_.bpRole);
    dismissSelf();
}

void XoTareaDetail::navigateToACTVT() {
    if (const auto d = delegate_.lock())
        d->dNavigateToACTVT(task_.activityId);
    dismissSelf();
}

void XoTareaDetail::viewDidLoad() {
    // The application closing with the sheet open stores what was typed, as leaving the sheet does.
    exitApp_ = ui::AppLifecycle::observeExit(AppContext::current().notificationCenter(), [weak = weak_from_this()] {
        // The weak pointer keeps the exit observer from holding a closed sheet alive.
        if (auto self = std::static_pointer_cast<XoTareaDetail>(weak.lock()))
            self->storeEditedComment();
    });
}

void XoTareaDetail::viewDidDisappear() {
    if (isModify_) {
        // Cleared before the write, as in storeEditedComment, so an edit already stored by a
        // button or by the exit is not written again here.
        isModify_ = false;
        crearComentario();
    }
}

// Ends in an alert instead of an exception, since its callers have no handler of their own. A
// refusal of the text itself gets its own message, which is why the more specific catch comes
// first.
void XoTareaDetail::crearComentario() {
    try {
        tasks::storeComment(tasks::taskCommentLines(*data_, task_.taskId), comment_);
    } catch (const TaskNoticeError& e) {
        if (e.textRefusal())
            showTextRefusal(*e.textRefusal());
        else
            showAlert(ttx::kError, ttx::kComentarioBloqueado);
    } catch (const std::exception&) {
        showAlert(ttx::kError, ttx::kComentarioBloqueado);
    }
}

void XoTareaDetail::storeEditedComment() {
    if (!isModify_)
        return;
    isModify_ = false;
    crearComentario();
}

void XoTareaDetail::refreshTask() {
    // When the task can't be found any more, the copy already held stays in use.
    if (auto stored = data_->task(task_.taskId))
        task_ = std::move(*stored);
}

// Returns whether the close was recorded, not whether it was sent. A failed record shows an alert
// and gives false; a failed submit is only logged, because the recorded close stands by then.
bool XoTareaDetail::closeTask(const std::u16string& status) {
    try {
        data_->closeTask(task_.taskId, status, AppContext::current().clockOrSystem().now());
    } catch (const std::exception& e) {
        showAlert(ttx::kError, saysNoRoom(e) ? std::u16string(kNoRoomToSave)
                                             : platform::format(ttx::kErrorCerrarTarea, platform::u16(e.what())));
        return false;
    }
    try {
        data_->submitTask(task_.taskId);
    } catch (const std::exception& e) {
        MBO_LOG(kTaskLogError, ttx::kLogErrorEnviar, platform::u16(e.what()));
    }
    if (const auto services = TaskServices::current(); services->closeSent)
        services->closeSent(task_.taskId);
    return true;
}

void XoTareaDetail::cambiarEstadoTarea(int tag) {
    if (tasks::isQuestionnaire(task_)) {
        // Only the first tap builds the survey. A later call does nothing, which protects the
        // answers already given; sending is left to finalizarCuestionario.
        if (!questionnaireShown())
            startQuestionnaire();
        return;
    }
    refreshTask();
    // The comment row is written before the close is submitted, so that it travels with it: a row written after
    // that submit would wait on the device with nothing to send it.
    storeEditedComment();
    // kTagDone (1) finishes the task and every other tag cancels it, so a new button on a plain
    // task needs its own case before this line.
    const std::u16string status = tag == kTagDone ? tasks::kFinished : tasks::kCancelled;
    if (!closeTask(status))
        return;
    if (const auto d = delegate_.lock())
        d->eliminarTarea(task_);
    dismissSelf();
}

void XoTareaDetail::startQuestionnaire() {
    refreshTask();
    // A missing or empty partner number gives no channel, and the search below then runs with an
    // empty one.
    const auto channel = task_.bpNumber && !task_.bpNumber->empty() ? data_->pointOfSaleChannel(*task_.bpNumber)
                                                                    : std::nullopt;
    // The survey of today's day in Madrid: the query compares the date's GMT day with the survey's days.
    const auto today = XoActivityControl::storedDay(AppContext::current().clockOrSystem().now());
    if (auto found = tasks::surveyForChannel(*data_, today, channel.value_or(u""))) {
        evaluacion_ = std::move(found->survey);
        // The channel that came with the survey found, which is the one handed to the survey
        // screen.
        canal_ = std::move(found->channel);
        if (evaluacion_->title)
            title_ = *evaluacion_->title;
    }
    // Stays empty when no survey was found. The page form is then built with firstSurvey false, so
    // it does not fall back to the package's first survey.
    const std::optional<std::u16string> surveyId =
        evaluacion_ ? std::optional<std::u16string>(evaluacion_->id) : std::nullopt;
    const auto services = TaskServices::current();
    if (services->openSurvey)
        questionnaire_ = services->openSurvey(surveyId, canal_);
    // The page form is the alternative view of the survey, and its only view when no survey screen is installed.
    pageForm_ = std::make_shared<XoTPreguntas>(task_, surveyId, false, data_);
    // Covers both a hook that is not installed and one that returned no view.
    showPages_ = !questionnaire_;
    buttons_.clear();
    buttons_.push_back({ttx::kEnviarEvaluacion, kTaskCentredButton, 0});
    if (questionnaire_)
        buttons_.push_back({ttx::kVistaPorPaginas, kTaskViewButton, kTaskViewTag});
    notifyChanged();
}

void XoTareaDetail::alternarVista() {
    if (!questionnaire_ || !pageForm_)
        return;
    // One sheet, one set of answers: the view shown next takes what the rep answered in the one left.
    const SurveyAnswerMap answers = currentAnswers();
    // Flipped only after the answers are read, because currentAnswers uses this flag to pick the
    // view it reads from.
    showPages_ = !showPages_;
    if (showPages_)
        pageForm_->takeSurveyAnswers(answers);
    else
        questionnaire_->takeSurveyAnswers(answers);
    for (auto& b : buttons_)
        if (b.tag == kTaskViewTag)
            b.title = showPages_ ? ttx::kVistaEncuesta : ttx::kVistaPorPaginas;
    notifyChanged();
}

SurveyAnswerMap XoTareaDetail::currentAnswers() {
    if (showPages_ || !questionnaire_)
        return pageForm_ ? pageForm_->surveyAnswers() : SurveyAnswerMap{};
    return questionnaire_->surveyAnswers();
}

void XoTareaDetail::finalizarCuestionario() {
    refreshTask();
    const std::optional<std::u16string> surveyId =
        evaluacion_ ? std::optional<std::u16string>(evaluacion_->id) : std::nullopt;
    const auto answers = currentAnswers();
    // Checked before anything is written: an incomplete survey leaves the comment, the task and
    // the sheet as they were. The same set of answers is packed further down.
    if (!tasks::surveyComplete(*data_, surveyId, answers)) {
        showAlert(ttx::kAviso, ttx::kPreguntasObligatorias);
        return;
    }
    storeEditedComment();
    // A close refused here keeps the sheet with its answers, so that the user can send again. One the back end
    // refuses later must not leave it the answers of a task that is open again: the response waits on the device
    // until the close is taken (TaskCloseFollowUp).
    if (!closeTask(tasks::kFinished))
        return;
    try {
        data_->holdSurveyResponse(packSurveyResponse(answers, tasks::surveyHeadOf(evaluacion_), task_.taskId,
                                                     task_.type.value_or(u""),
                                                     AppContext::current().clockOrSystem().now()));
    } catch (const std::exception& e) {
        // The close is already recorded here, so a failure is reported and the sheet still goes on
        // to close.
        showAlert(ttx::kError, saysNoRoom(e) ? std::u16string(kNoRoomToSave)
                                             : platform::format(ttx::kErrorEnviarEvaluacion, platform::u16(e.what())));
    }
    if (const auto d = delegate_.lock())
        d->eliminarTarea(task_);
    dismissSelf();
}

}  // namespace app
