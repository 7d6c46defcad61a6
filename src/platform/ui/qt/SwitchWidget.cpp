#include "platform/ui/qt/SwitchWidget.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace ui::qt {

SwitchWidget::SwitchWidget(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

void SwitchWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The switch keeps its proportions in whatever frame it is given, centred in it.
    const double h = std::min<double>(height(), width() * double(kHeight) / kWidth);
    const double w = h * kWidth / kHeight;
    const QRectF track((width() - w) / 2, (height() - h) / 2, w, h);
    const QColor on(76, 217, 100);
    const QColor off(229, 229, 234);
    p.setPen(QPen(isChecked() ? on : QColor(210, 210, 214), 1.5));
    p.setBrush(isChecked() ? on : off);
    if (!isEnabled())
        p.setOpacity(0.5);
    p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), h / 2, h / 2);
    const double knob = h - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(isDown() ? QColor(240, 240, 240) : QColor(Qt::white));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace ui::qt
