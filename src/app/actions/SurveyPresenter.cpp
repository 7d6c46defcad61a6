/*
 * Keeps the survey screen last presented for an activity in shown_ under the activity's id, so
 * that sendAnswers can later take it out, pack its answers and hand them to the store.
 */
#include "app/actions/SurveyPresenter.h"

#include <exception>

#include "app/shell/AppContext.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Navigator.h"

namespace app {

void SurveyPresenter::present(const std::u16string& surveyId, const std::u16string& activityId, bool fromSurveyButton,
                              std::weak_ptr<XoEncuestaDelegate> delegate) {
    auto screen = std::make_shared<XoEncuesta>(store_, true, surveyId, activityId, fromSurveyButton);
    screen->setDelegado(std::move(delegate));
    // A second survey for the same activity replaces the first, whose answers can then no longer
    // be sent from here.
    shown_[activityId] = screen;
    if (auto* n = AppContext::current().navigator)
        n->present(screen, ui::Presentation::fullScreen(ui::ModalTransition::crossDissolve));
}

std::shared_ptr<XoEncuesta> SurveyPresenter::shown(const std::u16string& activityId) const {
    const auto it = shown_.find(activityId);
    return it == shown_.end() ? nullptr : it->second;
}

void SurveyPresenter::sendAnswers(const std::u16string& activityId, const std::u16string& activityType) {
    const auto screen = shown(activityId);
    if (!screen)
        return;
    // The local pointer keeps the screen alive past the erase. As the entry goes before the send,
    // a later call does not repeat a failed one.
    shown_.erase(activityId);  // the answers go once
    try {
        store_.sendResponse(packSurveyResponse(screen->respuestas(), screen->cuestionario(), activityId, activityType,
                                               AppContext::current().clockOrSystem().now()));
    } catch (const std::exception& e) {
        MBO_LOG(4, u"%@", platform::u16(e.what()));
    }
}

}  // namespace app
