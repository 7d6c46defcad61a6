/*
 * Shows the locator screen of XoLocalViewController as Qt widgets. The constructor makes the three
 * map-type buttons and the error label once, then calls refresh(), which copies the controller's
 * state onto them. The map widget comes later, at the first refresh that finds a map model in the
 * controller, and later refreshes keep it. Taps go the other way: a button passes its index to
 * changeTypeOfMap.
 */
#include "app/pdv/qt/LocatorViews.h"

#include "app/pdv/XoLocalViewController.h"
#include "app/shell/BackendSession.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

void registerLocatorViews() {
    ui::qt::ViewRegistry::add(XoLocalViewController::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new XoLocalViewWidget(s, parent); });
}

XoLocalViewWidget::XoLocalViewWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    const auto items = XoLocalViewController::segmentItems();
    const QString color = ui::qt::toQColor(XoColorSelector::colorForText()).name();
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(ui::qt::toQString(items[static_cast<std::size_t>(i)]), this);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; background: transparent; }"
                                        "QPushButton:checked { color: white; background: %1; }")
                             .arg(color));
        // Each button takes a third of the frame, cut to whole pixels: a frame at x 0 and 100 wide
        // gives buttons 33 wide at 0, 33 and 66.
        const auto r = XoLocalViewController::kSegmentFrame;
        b->setGeometry(static_cast<int>(r.x() + r.width() / 3 * i), static_cast<int>(r.y()),
                       static_cast<int>(r.width() / 3), static_cast<int>(r.height()));
        QObject::connect(b, &QPushButton::clicked, this, [this, i] {
            // The copied pointer keeps the controller alive until changeTypeOfMap returns, even if
            // that call leads to the screen being dropped.
            const auto keep = this->screen();
            if (auto* s = dynamic_cast<XoLocalViewController*>(keep.get()))
                s->changeTypeOfMap(i);
        });
        segments_[static_cast<std::size_t>(i)] = b;
    }
    error_ = new QLabel(this);
    error_->setAlignment(Qt::AlignCenter);
    error_->setStyleSheet(QStringLiteral("font-size: 30px; background: transparent;"));
    refresh();
}

void XoLocalViewWidget::refresh() {
    ScreenView::refresh();
    const auto* s = dynamic_cast<const XoLocalViewController*>(screen().get());
    if (!s)
        return;
    if (s->mapView() && !map_) {
        map_ = new ui::qt::MapView(s->mapView(), std::make_shared<ui::UrlTileLoader>(backendCaFile()), this);
        map_->setGeometry(ui::qt::toQRect(XoLocalViewController::kMapFrame).toRect());
        map_->setStyleSheet(QStringLiteral("border: 1px solid black;"));
        map_->show();
    }
    // A click toggles a checkable button by itself, so the checked state is set again from the
    // controller, which leaves at most one button checked.
    for (int i = 0; i < 3; ++i)
        segments_[static_cast<std::size_t>(i)]->setChecked(s->selectedSegment() == i);
    error_->setVisible(s->errorText().has_value());
    if (s->errorText()) {
        error_->setText(ui::qt::toQString(*s->errorText()));
        error_->setGeometry(0, static_cast<int>((XoLocalViewController::kContentSize.height - 250) / 2),
                            static_cast<int>(XoLocalViewController::kContentSize.width), 250);
    }
}

}  // namespace app::pdvqt
