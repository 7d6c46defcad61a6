/*
 * Serves the popover's rows from two sources: viewDidLoad copies the entity names into atitles_,
 * and the row methods then index those names and look each count up in datos_, so viewDidLoad must
 * run first.
 */
#include "app/shell/XoStatusContainer.h"

#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"

namespace app {

void XoStatusContainer::viewDidLoad() {
    atitles_.clear();
    if (datos_) {
        for (const auto& [name, objects] : *datos_)
            atitles_.push_back(name);
    }
    contentSize_ = ui::Size{400, 400};
}

int32_t XoStatusContainer::numberOfRowsInSection(int32_t) const {
    return atitles_.empty() ? 1 : static_cast<int32_t>(atitles_.size());
}

XoStatusContainer::Cell XoStatusContainer::cellForRow(int32_t row) const {
    Cell cell{{}, std::nullopt, XoColorSelector::colorForTitleInk(), XoColorSelector::fontForTextWithSize(20)};
    if (atitles_.empty()) {
        cell.title = kNoPending;
        return cell;
    }
    if (row < 0 || row >= static_cast<int32_t>(atitles_.size()))
        return cell;
    cell.title = atitles_[static_cast<std::size_t>(row)];
    std::size_t count = 0;
    // After viewDidUnload the data is gone but the titles stay: a row keeps its name and shows 0.
    if (datos_) {
        if (const auto it = datos_->find(cell.title); it != datos_->end())
            count = it->second.size();
    }
    cell.detail = platform::format(u"%lu", static_cast<unsigned long>(count));
    return cell;
}

}  // namespace app
