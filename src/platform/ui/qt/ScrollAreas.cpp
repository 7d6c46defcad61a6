/*
 * Works out a content's width from the scroll area's frame, style and bar policy, with 1 as the
 * least result.
 */
#include "platform/ui/qt/ScrollAreas.h"

#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace ui::qt {

int fittingContentWidth(const QAbstractScrollArea& area, int contentHeight) {
    const QRect inside = area.contentsRect();
    int width = inside.width();
    // In an inside of 300 by 200 with a bar 16 wide, a content 201 tall gets 284 and one 200 tall
    // gets 300.
    if (area.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && contentHeight > inside.height())
        width -= area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area.verticalScrollBar());
    return std::max(1, width);
}

}  // namespace ui::qt
