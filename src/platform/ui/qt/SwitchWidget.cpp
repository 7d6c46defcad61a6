/*
 * Draws a checkable button as a track with a knob, sized anew from the widget's frame at each
 * paint. QAbstractButton keeps the checked and pressed states and handles the clicks; paintEvent()
 * reads them, and the setters store a value and ask for a repaint.
 */
#include "platform/ui/qt/SwitchWidget.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>

#include <algorithm>

#include "platform/ui/qt/DrawnTexts.h"

namespace ui::qt {

SwitchWidget::SwitchWidget(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

void SwitchWidget::setStateTexts(const QString& on, const QString& off) {
    onText_ = on;
    offText_ = off;
    update();
}

void SwitchWidget::setOnTint(const QColor& tint) {
    onTint_ = tint;
    update();
}

void SwitchWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track fills the frame's width (a wider frame leaves room for the state text), its height at most the
    // frame's, centred.
    const double h = std::min<double>(height(), width() * double(kHeight) / kWidth);
    const double w = width();
    // A frame of 102 by 31 gets a track 102 wide and 31 high; one 34 wide and 31 high gets a track
    // about 20.7 high, centred.
    const QRectF track(0, (height() - h) / 2, w, h);
    const QColor on = onTint_;
    const QColor off(229, 229, 234);
    p.setPen(QPen(isChecked() ? on : QColor(210, 210, 214), 1.5));
    p.setBrush(isChecked() ? on : off);
    if (!isEnabled())
        p.setOpacity(0.5);
    // Inset by half the pen's width, so that the border isn't cut off at the frame.
    p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), h / 2, h / 2);
    const double knob = h - 4;
    // The knob keeps 2 clear all round: at 51 by 31 it is 27 wide and x goes from 2 (off) to 22
    // (on).
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(isDown() ? QColor(240, 240, 240) : QColor(Qt::white));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (const QString text = stateText(); !text.isEmpty()) {
        // The text gets what the knob leaves free: off, at 51 by 31, that is from 31 to about
        // 40.7.
        QRectF room = track.adjusted(h / 3, 0, -h / 3, 0);
        if (isChecked())
            room.setRight(x - 2);
        else
            room.setLeft(x + knob + 2);
        QFont f = font();
        f.setPixelSize(static_cast<int>(h * 0.45));
        f.setBold(true);
        p.setFont(f);
        p.setPen(isChecked() ? QColor(Qt::white) : QColor(80, 80, 85));
        drawRecordedText(p, room, Qt::AlignCenter, text);
    }
}

}  // namespace ui::qt
