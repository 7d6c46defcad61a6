#include "app/pdv/qt/PdvViews.h"

#include "app/pdv/PVRootView.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

using ui::qt::toQString;

namespace {

PVRootView* listOf(const ui::ScreenPtr& s) {
    return dynamic_cast<PVRootView*>(s.get());
}

QString buttonStyle() {
    const ui::Color c = XoColorSelector::colorForTitles();
    return QStringLiteral(
               "QPushButton { background: rgb(%1, %2, %3); color: white; border-radius: 4px; }"
               "QPushButton:disabled { color: rgba(255, 255, 255, 0.4); }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue));
}

}  // namespace

void registerPdvViews() {
    ui::qt::ViewRegistry::add(PVRootView::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new PVRootViewWidget(s, parent); });
}

PVRootViewWidget::PVRootViewWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    table_ = new ui::qt::TableWidget(screen, this);
    front_ = new QPushButton(this);
    front_->setObjectName(QStringLiteral("frontSwitch"));
    right_ = new QPushButton(this);
    right_->setObjectName(QStringLiteral("rightButton"));
    filter_ = new QPushButton(this);
    filter_->setObjectName(QStringLiteral("filterButton"));
    for (auto* b : {front_, right_, filter_})
        b->setStyleSheet(buttonStyle());
    const auto intent = [this](void (PVRootView::*action)()) {
        return [this, action] {
            // The intent may replace what the widget shows; the screen stays alive through the widget.
            if (auto* list = listOf(this->screen()))
                (list->*action)();
        };
    };
    QObject::connect(front_, &QPushButton::clicked, this, intent(&PVRootView::tapFrontSwitch));
    QObject::connect(right_, &QPushButton::clicked, this, intent(&PVRootView::tapRightButton));
    QObject::connect(filter_, &QPushButton::clicked, this, intent(&PVRootView::tapFilterButton));
    // The screen has one observer: the table took it, so this widget takes it back and refreshes the table.
    if (this->screen())
        this->screen()->setChangedObserver([this] { refresh(); });
    refresh();
}

void PVRootViewWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    const int w = width();
    front_->setGeometry(10, 10, w - 130, 40);
    right_->setGeometry(w - 112, 10, 102, 40);
    table_->setGeometry(0, kFrontPanelHeight, w, std::max(0, height() - kFrontPanelHeight));
    filter_->setGeometry(0, kFrontPanelHeight + 5, kFilterWidth - 5, 40);
    filter_->raise();
}

void PVRootViewWidget::refresh() {
    ScreenView::refresh();
    const auto* list = listOf(screen());
    if (!list || !filter_)
        return;
    table_->refresh();
    filter_->setText(toQString(list->filterButtonTitle()));
    front_->setText(toQString(list->frontSwitchTitle()));
    right_->setText(toQString(list->rightButtonTitle()));
    right_->setEnabled(list->rightButtonEnabled());
}

}  // namespace app::pdvqt
