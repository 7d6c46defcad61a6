// The rows of a section container (the point of sale's, and the distributor's above it): each row only holds the
// place of a pane drawn over it, so its cell is empty, clear and not selectable, as tall as the container says.
//
// Threads: any.
#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Table.h"

namespace app {

inline ui::CellModel containerSpacerCell(std::optional<double> height) {
    ui::CellModel c;
    c.texts = {u""};
    c.selectable = false;
    c.background = ui::Color::clear();
    if (height)
        c.height = *height;
    return c;
}

}  // namespace app
