/*
 * Holds the open tasks in memory and passes events between the task sheet and the front page. Rows
 * arrive through the first load, a reload or a received-task notification, and replace the ones
 * shown. The front page is told after the rows are handled, so that it counts the new ones.
 */
#include "app/actions/XoTareaList.h"

#include <utility>

#include "app/actions/TaskTexts.h"
#include "app/shell/AppContext.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"

namespace app {

namespace ttx = task_texts;

XoTareaList::XoTareaList(std::shared_ptr<TaskNoticeData> data) : TaskNoticeList(std::move(data)) {}

XoTareaList::~XoTareaList() = default;

void XoTareaList::viewDidLoad() {
    // Shared with viewDidLoadWithoutReading: whichever runs first decides whether the tasks are
    // read here, and the observer is registered once.
    if (loaded_)
        return;
    loaded_ = true;
    install(readPending(*data_));
    addObservers();
}

void XoTareaList::viewDidLoadWithoutReading() {
    if (loaded_)
        return;
    loaded_ = true;
    addObservers();
}

std::vector<TaskRow> XoTareaList::readItems(TaskNoticeData& data) {
    std::vector<TaskRow> out;
    // Filters without sorting, so the order of data.tasks() is kept.
    for (auto& task : data.tasks())
        if (tasks::isOpenTask(task))
            out.push_back(std::move(task));
    return out;
}

void XoTareaList::refrescarDatos() {
    reload();
}

void XoTareaList::refrescarEnSegundoPlano(std::function<void()> read) {
    reloadInBackground([read = std::move(read)](XoTareaList&) {
        // The callback may be empty.
        if (read)
            read();
    });
}

void XoTareaList::updateView() {
    install(readPending(*data_));
    // Comes after install, so contadorElementos already gives the new count when the front page
    // asks.
    if (delegate_)
        delegate_->recibidoTask();
    notifyChanged();
}

void XoTareaList::addObservers() {
    auto& center = AppContext::current().notificationCenter();
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // Assigning drops the earlier registration first: one at a time. The reload runs after the delivery.
    receive_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(kTaskReceive), nullptr, [weak](const platform::Notification&) {
            platform::MainQueue::async([weak] {
                if (const auto self = std::static_pointer_cast<XoTareaList>(weak.lock()))
                    self->updateView();
            });
        }));
}

XoTareaList::Row XoTareaList::row(const TaskRow& task) const {
    Row r;
    r.text = task.desc.value_or(u"");
    // Without an expiry date the detail stays empty, with no label standing alone.
    if (task.expiryDate)
        r.detail = platform::format(ttx::kVencimiento, tasks::dayOf(task.expiryDate));
    if (const auto partner = tasks::partnerOf(*data_, task.bpNumber, task.bpRole); partner && partner->name)
        r.partner = tasks::capitalizedWords(*partner->name);
    return r;
}

void XoTareaList::dNavigateToBP(const std::optional<std::u16string>& number,
                                const std::optional<std::u16string>& role) {
    if (delegate_)
        delegate_->dNavigateToBP(number, role);
}

void XoTareaList::dNavigateToACTVT(const std::optional<std::u16string>& activityId) {
    if (delegate_)
        delegate_->dNavigateToACTVT(activityId);
}

// Ignores the row it is given and reads the whole list again: the closed task drops out because it
// no longer passes isOpenTask.
void XoTareaList::eliminarTarea(const TaskRow&) {
    reload();
    if (delegate_)
        delegate_->updateOnMainThread();
}

}  // namespace app
