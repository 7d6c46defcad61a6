// The closing and the survey of the activity detail: "Finalizar" with its checks, the survey that a visit may
// carry ("Evaluar", and before the closing), and the closing itself (ActivityClosing).
#include <exception>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/activity/XoActivityDetail.h"
#include "app/shell/AppContext.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

// A missing type equals none of the four codes, so an activity without a type carries no survey.
bool cierreCarriesSurvey(const std::optional<std::u16string>& type) {
    for (const char16_t* t : {u"ZP10", u"ZA10", u"ZP20", u"ZA20"})
        if (type == t)
            return true;
    return false;
}

void cierreAlert(std::u16string message) {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({u"Error", std::move(message), {u"Aceptar"}, 0}, {});
}

}  // namespace

// The stores are kept by address and must outlive the detail. Dropping closing_ makes the next
// closing() build a new object on them, and ends any reference an earlier closing() returned.
void XoActivityDetail::setClosingStores(ActivityClosingStore& closing, SurveyRuleStore& rules) {
    closingStore_ = &closing;
    surveyRules_ = &rules;
    closing_.reset();
}

ActivityClosing& XoActivityDetail::closing() {
    // Built on first use, so stores set before that point are picked up without a rebuild.
    if (!closing_)
        closing_ =
            std::make_unique<ActivityClosing>(closingStore_ ? *closingStore_ : kolvaActivityClosingStore(), store_);
    return *closing_;
}

// A copy of the screen's edits. What preFinalize() changes in it reaches the screen only because
// preFinalizeActivityInBackGround() copies the three modify flags back.
ClosingScreenState XoActivityDetail::closingState() const {
    ClosingScreenState s;
    s.activityId = act_ ? act_->id : request_.id;
    s.nextVisitDate = nextVisitDate_;
    s.commentObjec = commentObjec_;
    s.commentResult = commentResult_;
    s.commentNext = commentNext_;
    s.objModify = objModify_;
    s.resuModify = resuModify_;
    s.nextModify = nextModify_;
    return s;
}

void XoActivityDetail::lookUpSurvey() {
    // Cleared first, so an early return or a failed search leaves no survey from an earlier
    // lookup. A failure is only logged, and finalizar() then goes on as if there were no survey.
    survey_.reset();
    if (!act_ || act_->closed || !act_->bpNumber || !cierreCarriesSurvey(act_->type))
        return;
    try {
        survey_ = hayEncuesta(surveyRules_ ? *surveyRules_ : cmktSurveyRuleStore(), *act_->bpNumber);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"No se ha podido buscar la encuesta: %@", platform::u16(e.what()));
    }
}

bool XoActivityDetail::showsSurveyButton() const {
    // Reads the result of the last lookUpSurvey() and starts no search itself, so the button stays
    // hidden until a lookup has found a survey.
    return act_ && !act_->closed && act_->mayModify && survey_ && cierreCarriesSurvey(act_->type) &&
           !surveyDone(act_->id);
}

// Checks run in order: creation still pending, then the closing rules, then the survey. With a
// survey to show, the method returns early and the closing waits for enviarEncuesta().
void XoActivityDetail::finalizar(std::function<void()> finalizarYCerrar) {
    if (!act_)
        return;
    auto& c = closing();
    if (c.isPendingCreated(act_->id)) {
        cierreAlert(closing_texts::kCreationPendingAtTap);
        return;
    }
    const auto state = closingState();
    const auto check = c.canFinalize(state);
    if (!check.mayClose) {
        cierreAlert(c.errorFinalize(state, check.quotaError));
        return;
    }
    finishing_ = true;
    if (cierreCarriesSurvey(act_->type) && !surveyDone(act_->id)) {
        lookUpSurvey();
        if (survey_) {
            // The callback moves into controlNavegacion_, so it must not be used below; the return
            // ensures that.
            mostrarEvaluacion(std::move(finalizarYCerrar), *survey_, false);
            notifyChanged();
            return;
        }
    }
    notifyChanged();
    if (finalizarYCerrar)
        finalizarYCerrar();
    else
        preFinalizeActivityInBackGround();
}

bool XoActivityDetail::preFinalizeActivityInBackGround() {
    auto state = closingState();
    const bool closed = closing().preFinalize(state);
    // The state was a copy, so the flags that preFinalize() may have changed are written back
    // before the screen is told.
    objModify_ = state.objModify;
    resuModify_ = state.resuModify;
    nextModify_ = state.nextModify;
    if (act_)
        act_->pendingClose = XoActivityControl::estaPendienteCerrar(act_->id);
    if (fromHistory_) {
        if (auto* n = AppContext::current().navigator) {
            const auto stack = n->stack(ui::Pane::detail);
            // Only pops itself when on top, so a screen lying above it is not taken away instead.
            if (!stack.empty() && stack.back().get() == this)
                n->pop(ui::Pane::detail, true);
        }
    }
    notifyChanged();
    return closed;
}

void XoActivityDetail::realizarEncuesta() {
    if (!act_)
        return;
    if (closing().isPendingCreated(act_->id)) {
        cierreAlert(closing_texts::kSurveyPendingCreation);
        return;
    }
    lookUpSurvey();
    if (survey_)
        mostrarEvaluacion({}, *survey_, true);
}

void XoActivityDetail::mostrarEvaluacion(std::function<void()> controlNavegacion, const std::u16string& survey,
                                         bool desdeBoton) {
    controlNavegacion_ = std::move(controlNavegacion);
    const auto presenter = activitySurveyPresenter();
    if (!presenter) {
        MBO_LOG(4, u"No hay pantalla de encuestas para %@", survey);
        return;
    }
    // Weak, so a survey left open does not keep the detail alive.
    std::weak_ptr<XoEncuestaDelegate> delegate = std::static_pointer_cast<XoActivityDetail>(shared_from_this());
    presenter->present(survey, act_ ? act_->id : request_.id, desdeBoton, delegate);
}

void XoActivityDetail::enviarEncuesta() {
    // Called while the survey goes away: the answers and the closing follow once it is gone.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::async([weak] {
        const auto self = std::static_pointer_cast<XoActivityDetail>(weak.lock());
        if (!self || !self->act_)
            return;
        if (const auto presenter = activitySurveyPresenter())
            presenter->sendAnswers(self->act_->id, self->act_->type.value_or(u""));
        // The exchange empties the member before the call, so the callback runs once and may
        // itself start a new round. With no callback the detail closes the activity on its own.
        // The answers go first in both cases.
        if (self->controlNavegacion_)
            std::exchange(self->controlNavegacion_, {})();
        else
            self->preFinalizeActivityInBackGround();
    });
}

void XoActivityDetail::enviarEncuestaSinFinalizarActividad() {
    notifyChanged();  // "Evaluar" goes once the survey is done
    if (!act_)
        return;
    // Sends the answers alone; no closing follows on this path, unlike enviarEncuesta().
    if (const auto presenter = activitySurveyPresenter())
        presenter->sendAnswers(act_->id, act_->type.value_or(u""));
}

}  // namespace app
