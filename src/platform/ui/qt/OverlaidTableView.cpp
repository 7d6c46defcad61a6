/*
 * Keeps a screen's table and the overlays above it in step, placing the overlays after the table
 * has its new content or size.
 */
#include "platform/ui/qt/OverlaidTableView.h"

#include <utility>

namespace ui::qt {

OverlaidTableView::OverlaidTableView(ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    table_ = new TableWidget(this->screen(), this);
}

void OverlaidTableView::refresh() {
    ScreenView::refresh();
    if (!table_)
        return;
    table_->refresh();
    syncOverlays();
    placeOverlays();
}

void OverlaidTableView::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The table takes its size first, since the overlays are placed by its rows.
    table_->setGeometry(rect());
    placeOverlays();
}

void OverlaidTableView::showEvent(QShowEvent* event) {
    ScreenView::showEvent(event);
    placeOverlays();
}

}  // namespace ui::qt
