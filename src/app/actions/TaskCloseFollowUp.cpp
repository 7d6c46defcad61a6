/*
 * Remembers the ids of closed tasks in sent_ and, when the observed centre reports the end of a
 * synchronisation, has tasks::followUpCloses sort out which still wait and which were refused.
 */
#include "app/actions/TaskCloseFollowUp.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/actions/TaskNoticeRules.h"
#include "app/actions/XoTareaList.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"

namespace app {

TaskCloseFollowUp::TaskCloseFollowUp(std::shared_ptr<TaskNoticeData> data) : data_(std::move(data)) {}

void TaskCloseFollowUp::observe(platform::NotificationCenter& center) {
    center_ = &center;
    // The callback captures this, so the registration is kept in ended_ and must not outlive the
    // object.
    ended_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(kSynchronisationEnded), nullptr,
                                   [this](const platform::Notification&) { synchronisationEnded(); }));
}

void TaskCloseFollowUp::closeSent(const std::u16string& taskId) {
    if (std::find(sent_.begin(), sent_.end(), taskId) == sent_.end())
        sent_.push_back(taskId);
}

void TaskCloseFollowUp::synchronisationEnded() {
    const auto data = data_ ? data_ : TaskNoticeData::current();
    tasks::CloseOutcomes outcomes;
    try {
        outcomes = tasks::followUpCloses(*data, sent_);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se ha podido comprobar el cierre de las tareas: %@", platform::u16(e.what()));
        return;
    }
    // Assigned only once followUpCloses has returned, so a failure above leaves sent_ whole for
    // the next synchronisation.
    sent_ = std::move(outcomes.waiting);
    for (const auto& id : outcomes.refused)
        MBO_LOG(2, u"El servidor no ha aceptado el cierre de la tarea %@", id);
    // However many closes were refused, the list is told once: three refused ids give three log
    // lines and one post.
    if (!outcomes.refused.empty() && center_)
        center_->post(std::u16string(XoTareaList::kTaskReceive));
}

}  // namespace app
