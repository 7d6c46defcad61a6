/*
 * Builds the front page's list of tasks or notices and the cells of their sheets' header table. A
 * read goes through readPending, which turns each failure into nullopt, then install, which
 * replaces the rows, then notifyChanged, which has the view redrawn. The background path runs only
 * the read off the main thread; install and the redraw are queued back on the main thread, where
 * the rows, the known flag and the count of reads out are touched. A tap builds the item's detail
 * on the same shared data and presents it with the list as its delegate.
 */
#include "app/actions/TaskNoticeList.h"

#include <exception>
#include <utility>

#include "app/actions/TaskTexts.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTareaList.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/TextLimits.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"

namespace app {

ui::CellModel TaskNoticeHeader::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    // label and value are asked only for rows the subclass counts in numberOfRows, so they need no
    // range check of their own; another row gives a cell without texts.
    if (path.row >= 0 && path.row < numberOfRows(path.section))
        c.texts = {label(path.row), value(path.row)};
    c.textColor = XoColorSelector::colorForTitleInk();
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.detailColor = ui::Color::rgb(0, 0, 0);
    return c;
}

std::optional<ui::HeaderModel> TaskNoticeHeader::header(int) const {
    return ui::HeaderModel{headerTitle(), kRowHeight, std::nullopt};
}

ui::TextFieldModel taskNoticeCommentField(std::u16string_view id, std::u16string text, ui::Rect frame) {
    ui::TextFieldModel f;
    f.id = std::u16string(id);
    f.text = std::move(text);
    f.multiline = true;
    f.font = XoColorSelector::fontForTextWithSize(18);
    f.textColor = ui::Color::rgb(0, 0, 255);
    f.background = ui::Color::rgb(255, 255, 255);
    f.frame = frame;
    text_limits::limitTo(f, text_limits::kComment);
    return f;
}

template <typename List, typename Item, typename Detail>
std::optional<std::vector<Item>> TaskNoticeList<List, Item, Detail>::readPending(TaskNoticeData& data) {
    try {
        return List::readItems(data);
    } catch (const objectlayer::ZYRBaseException& e) {
        // No package to read (the front page shown before the start-up has opened it), or a start-up running
        // (it tells what it finds itself): not known yet. Any other failure of the package is told; what is
        // shown stays.
        if (leftToTheStartup(e))
            MBO_LOG(4, List::kTexts.readFailure, platform::u16(e.what()));
        else
            sayCannotRead(List::kTexts.readWhat, e);
        return std::nullopt;
    } catch (...) {
        // An exception of another type is handed on as a pointer, and the caller sees the same
        // nullopt as for a package it cannot read.
        passToTheLastLine(std::current_exception());
        return std::nullopt;
    }
}

template <typename List, typename Item, typename Detail>
std::vector<Item> TaskNoticeList<List, Item, Detail>::obtenerPendientes() {
    // An empty result means either no items or a failed read. The rows shown and the known flag
    // are left alone.
    return readPending(*data_).value_or(std::vector<Item>{});
}

template <typename List, typename Item, typename Detail>
void TaskNoticeList<List, Item, Detail>::install(std::optional<std::vector<Item>> rows) {
    if (!rows)
        return;
    items_ = std::move(*rows);
    // Set by an empty result too, which is what lets the header say that there are no items.
    // Nothing here sets it back, so a later failed read does not bring the loading title back.
    known_ = true;
}

template <typename List, typename Item, typename Detail>
void TaskNoticeList<List, Item, Detail>::reload() {
    install(readPending(*data_));
    notifyChanged();
}

template <typename List, typename Item, typename Detail>
void TaskNoticeList<List, Item, Detail>::reloadInBackground(std::function<void(List&)> read) {
    // Counted up before the work starts, so busy() is true at once. With two reads out the count
    // is 2, and busy() stays true until both have come back.
    ++reads_;
    // Held weakly, so a read under way does not keep a closed list alive; the data is captured as
    // a shared pointer and lasts until the read is over.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::performInBackground(
        [weak, data = data_, read = std::move(read)]() mutable {
            auto rows = readPending(*data);
            platform::MainQueue::async([weak, rows = std::move(rows), read = std::move(read)]() mutable {
                const auto self = std::static_pointer_cast<List>(weak.lock());
                if (!self)
                    return;
                // Counted down before the rows are looked at: a failed read must end busy() as
                // well, though it neither redraws nor calls `read`.
                --self->reads_;
                if (!rows)
                    return;
                self->install(std::move(rows));
                self->notifyChanged();
                if (read)
                    read(*self);
            });
        },
        List::kTexts.readTaskName);
}

template <typename List, typename Item, typename Detail>
ui::CellModel TaskNoticeList<List, Item, Detail>::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    if (path.row < 0 || path.row >= static_cast<int>(items_.size()))
        return c;
    const auto r = static_cast<const List&>(*this).row(items_[static_cast<size_t>(path.row)]);
    const std::u16string note = r.rowNote();
    // The note follows the detail after four blanks: detail "Alta" and note "Hoy" give "Alta
    // Hoy", an empty note leaves "Alta".
    c.texts = {r.text, note.empty() ? r.detail : r.detail + u"    " + note};
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.textColor = XoColorSelector::colorForText();
    return c;
}

template <typename List, typename Item, typename Detail>
std::optional<ui::HeaderModel> TaskNoticeList<List, Item, Detail>::header(int) const {
    // The known flag is tested first, since the rows are also empty before the first successful
    // read.
    const char16_t* title = !known_          ? task_texts::kCargando
                            : items_.empty() ? List::kTexts.emptyTitle
                                             : List::kTexts.listTitle;
    return ui::HeaderModel{title, kHeaderHeight, std::nullopt};
}

template <typename List, typename Item, typename Detail>
void TaskNoticeList<List, Item, Detail>::tapRow(ui::IndexPath path) {
    if (path.row < 0 || path.row >= static_cast<int>(items_.size()))
        return;
    // A sheet that cannot be read opens nothing: the list stays, and the rep is told.
    const auto& item = items_[static_cast<size_t>(path.row)];
    // The detail is built inside the callable, so what its constructor throws is raised within
    // readOrSay.
    auto detail = readOrSay(List::kTexts.readWhat, [&] { return std::make_shared<Detail>(item, data_); }).value_or(nullptr);
    if (!detail)
        return;
    // The cast is unchecked and relies on each instantiation naming the list's own class as
    // `List`. The delegate is set before the sheet is presented.
    detail->setDelegate(std::static_pointer_cast<List>(shared_from_this()));
    opened_ = detail;
    if (auto* nav = AppContext::current().navigator)
        nav->present(detail, Detail::presentation());
}

// The member templates are defined in this source file, so a further kind of list needs its own
// instantiation here, or it will not link.
template class TaskNoticeList<XoTareaList, TaskRow, XoTareaDetail>;
template class TaskNoticeList<XoAvisoList, NoticeRow, XoAvisoDetail>;

}  // namespace app
