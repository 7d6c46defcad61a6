/*
 * Shows one row per caption and reports the id at the tapped position, so ids_ and captions_ must
 * run in the same order.
 */
#include "app/activity/XoSlotActivities.h"

#include "platform/text/Utf.h"

namespace app {

std::u16string XoSlotActivities::title() const {
    return platform::u16(std::to_string(ids_.size()).c_str()) + u" actividades más";
}

ui::CellModel XoSlotActivities::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= captions_.size())
        return c;
    c.texts = {captions_[static_cast<std::size_t>(path.row)]};
    return c;
}

void XoSlotActivities::tapRow(ui::IndexPath path) {
    if (path.section != 0 || path.row < 0 || static_cast<std::size_t>(path.row) >= ids_.size())
        return;
    // A copy, because the callback may release this list and ids_ with it.
    const std::u16string id = ids_[static_cast<std::size_t>(path.row)];
    if (chosen_)
        chosen_(id);  // may end this screen's popover
}

}  // namespace app
