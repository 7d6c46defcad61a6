#include "app/actions/XoTareaList.h"

#include <exception>
#include <utility>

#include "app/actions/TaskTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"

namespace app {

namespace ttx = task_texts;

XoTareaList::XoTareaList(std::shared_ptr<TaskNoticeData> data) : data_(std::move(data)) {}

XoTareaList::~XoTareaList() = default;

void XoTareaList::viewDidLoad() {
    if (loaded_)
        return;
    loaded_ = true;
    install(leerPendientes(*data_));
    addObservers();
}

void XoTareaList::viewDidLoadWithoutReading() {
    if (loaded_)
        return;
    loaded_ = true;
    addObservers();
}

std::optional<std::vector<TaskRow>> XoTareaList::leerPendientes(TaskNoticeData& data) {
    std::vector<TaskRow> out;
    try {
        for (auto& task : data.tasks())
            if (tasks::isOpenTask(task))
                out.push_back(std::move(task));
    } catch (const std::exception& e) {
        // No package to read (the front page shown before the start-up has opened it): not known yet.
        MBO_LOG(4, u"No se pueden leer las tareas: %@", platform::u16(e.what()));
        return std::nullopt;
    }
    return out;
}

std::vector<TaskRow> XoTareaList::obtenerPendientes() {
    return leerPendientes(*data_).value_or(std::vector<TaskRow>{});
}

void XoTareaList::install(std::optional<std::vector<TaskRow>> rows) {
    if (!rows)
        return;
    tareas_ = std::move(*rows);
    known_ = true;
}

void XoTareaList::refrescarDatos() {
    install(leerPendientes(*data_));
    notifyChanged();
}

void XoTareaList::refrescarEnSegundoPlano(std::function<void()> read) {
    ++reads_;
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::performInBackground(
        [weak, data = data_, read = std::move(read)]() mutable {
            auto rows = leerPendientes(*data);
            platform::MainQueue::async([weak, rows = std::move(rows), read = std::move(read)]() mutable {
                const auto self = std::static_pointer_cast<XoTareaList>(weak.lock());
                if (!self)
                    return;
                --self->reads_;
                if (!rows)
                    return;
                self->install(std::move(rows));
                self->notifyChanged();
                if (read)
                    read();
            });
        },
        "task-list");
}

void XoTareaList::updateView() {
    install(leerPendientes(*data_));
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
    if (task.expiryDate)
        r.detail = platform::format(ttx::kVencimiento, tasks::dayOf(task.expiryDate));
    if (const auto partner = tasks::partnerOf(*data_, task.bpNumber, task.bpRole); partner && partner->name)
        r.partner = tasks::capitalizedWords(*partner->name);
    return r;
}

int XoTareaList::numberOfRows(int) const {
    return static_cast<int>(tareas_.size());
}

ui::CellModel XoTareaList::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    if (path.row < 0 || path.row >= static_cast<int>(tareas_.size()))
        return c;
    const Row r = row(tareas_[static_cast<size_t>(path.row)]);
    c.texts = {r.text, r.partner.empty() ? r.detail : r.detail + u"    " + r.partner};
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.textColor = XoColorSelector::colorForText();
    return c;
}

std::optional<ui::HeaderModel> XoTareaList::header(int) const {
    const char16_t* title = !known_ ? ttx::kCargando : tareas_.empty() ? ttx::kNoExistenTareas : ttx::kTareas;
    return ui::HeaderModel{title, kHeaderHeight, std::nullopt};
}

void XoTareaList::tapRow(ui::IndexPath path) {
    if (path.row < 0 || path.row >= static_cast<int>(tareas_.size()))
        return;
    auto detail = std::make_shared<XoTareaDetail>(tareas_[static_cast<size_t>(path.row)], data_);
    detail->setDelegate(std::static_pointer_cast<XoTareaList>(shared_from_this()));
    opened_ = detail;
    if (auto* nav = AppContext::current().navigator)
        nav->present(detail, XoTareaDetail::presentation());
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

void XoTareaList::eliminarTarea(const TaskRow&) {
    install(leerPendientes(*data_));
    notifyChanged();
    if (delegate_)
        delegate_->updateOnMainThread();
}

}  // namespace app
