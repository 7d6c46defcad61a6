/*
 * Lays the activity tab's header buttons over a scrolling table and hands their taps to the tab.
 * The constructor pairs titles with intents, and place() moves the buttons to the tab's frames,
 * shifted to where the table drew its first section header. Both refresh() and a resize end in
 * place(), since either can move that header.
 */
#include "app/pdv/qt/ActivityTabViews.h"

#include <QtGui/QResizeEvent>

#include "app/pdv/PVActivities.h"
#include "app/pdv/qt/PdvControls.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

namespace {

PVActivities* tabOf(const ui::ScreenPtr& s) {
    return dynamic_cast<PVActivities*>(s.get());
}

}  // namespace

void registerActivityTabViews() {
    ui::qt::ViewRegistry::add(PVActivities::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVActivitiesWidget(s, parent);
    });
}

PVActivitiesWidget::PVActivitiesWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    table_ = new ui::qt::TableWidget(screen, this);
    // The intents in the order of the tab's header buttons.
    using Intent = void (PVActivities::*)();
    // Matched by index with names and with the tab's headerButtons(), so all three must keep one
    // order. With fewer titles than intents, the last intents get no button.
    const Intent intents[] = {&PVActivities::mostrarCreacionActividad, &PVActivities::mostrarHistorialWeb,
                              &PVActivities::verUltimaEvaluacion};
    const char* const names[] = {"scheduleVisit", "visitHistory", "lastEvaluation"};
    const auto* tab = tabOf(this->screen());
    const auto titles = tab ? tab->headerButtons() : std::vector<PVActivities::HeaderButton>{};
    for (std::size_t i = 0; i < std::size(intents) && i < titles.size(); ++i) {
        // On the table's canvas, so that the buttons scroll with the header that holds them.
        auto* b = pdvFlatButton(titles[i].title, table_->canvas(), names[i]);
        QObject::connect(b, &QPushButton::clicked, this, [this, intent = intents[i]] {
            // Keeps the screen alive until the intent returns, even if the intent makes others let
            // go of it.
            const ui::ScreenPtr keep = this->screen();
            if (auto* t = tabOf(keep))
                (t->*intent)();
        });
        buttons_.push_back(b);
    }
    refresh();
}

void PVActivitiesWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The buttons' frames follow the view's width.
    if (auto* t = tabOf(screen()))
        t->setViewWidth(width());
    // The frames depend on the view width and the header's position on the table, so place() runs
    // after both are updated.
    table_->setGeometry(rect());
    place();
}

void PVActivitiesWidget::refresh() {
    ScreenView::refresh();
    if (!table_)
        return;
    table_->refresh();
    place();
}

void PVActivitiesWidget::place() {
    const auto* t = tabOf(screen());
    if (!t)
        return;
    // Stays (0, 0) if section 0 has no header item. With a header at (0, 120), a frame at (10, 8)
    // lands at (10, 128).
    QPointF origin;
    for (const auto& item : table_->canvas()->items())
        if (item.kind == ui::qt::TableCanvas::Item::Kind::header && item.path.section == 0) {
            origin = item.rect.topLeft();
            break;
        }
    const auto frames = t->headerButtons();
    for (std::size_t i = 0; i < buttons_.size() && i < frames.size(); ++i) {
        buttons_[i]->setGeometry(ui::qt::toQRect(frames[i].frame).translated(origin).toRect());
        buttons_[i]->show();
        buttons_[i]->raise();
    }
}

}  // namespace app::pdvqt
