/*
 * Turns one picture into another by rotating them in perspective about the area's vertical centre
 * line, driven by a 0 to 1 animation. Each new value makes the host repaint, and the host's paint
 * must call paint() last so that the flip covers it. A flip that runs out and one cut short both
 * go through ended(), which drops the pictures and runs the callback.
 */
#include "platform/ui/qt/FlipTransition.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

namespace ui::qt {

FlipTransition::FlipTransition(QWidget* host) : host_(host) {}

// If the host went first it deleted the animation, and the QPointer reads null here.
FlipTransition::~FlipTransition() {
    // The animation is the host's child; it must not call back into a transition that is gone.
    if (animation_) {
        animation_->disconnect();
        animation_->stop();
        animation_->deleteLater();
    }
}

bool FlipTransition::running() const {
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void FlipTransition::start(const QRect& area, QPixmap before, QPixmap after, From from) {
    // Must come before the fields change: it repaints the old area and runs the callback for the
    // old flip.
    finish();
    area_ = area;
    before_ = std::move(before);
    after_ = std::move(after);
    from_ = from;
    if (!animation_) {
        animation_ = new QVariantAnimation(host_);
        animation_->setObjectName(QStringLiteral("flip"));
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(kDurationMs);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(animation_, &QVariantAnimation::valueChanged, host_, [this] { host_->update(area_); });
        QObject::connect(animation_, &QVariantAnimation::finished, host_, [this] { ended(); });
    }
    animation_->start();
    host_->update(area_);
}

void FlipTransition::finish() {
    if (running())
        animation_->stop();  // stop() does not emit finished
    else if (before_.isNull() && after_.isNull())
        return;
    // Called by hand because stop() skips the signal; with both pictures null, nothing is reported
    // twice.
    ended();
}

void FlipTransition::ended() {
    before_ = QPixmap();
    after_ = QPixmap();
    host_->update(area_);
    if (onFinished_)
        onFinished_();
}

void FlipTransition::paint(QPainter& painter) const {
    if (!running())
        return;
    const double t = animation_->currentValue().toDouble();
    // The first half turns the old picture away to its edge-on position, the second turns the new one in.
    const bool second = t >= 0.5;
    const QPixmap& picture = second ? after_ : before_;
    const double sign = from_ == From::left ? 1.0 : -1.0;
    // From the left, t 0.25 gives -45 degrees and 0.75 gives 45. The jump from -90 to 90 at t 0.5
    // is unseen, as both are edge-on, and keeps the new picture unmirrored.
    const double angle = second ? sign * (1.0 - t) * 180.0 : -sign * t * 180.0;
    painter.save();
    painter.setClipRect(area_);
    // Hides the host's own painting, which would show beside the narrowed picture.
    painter.fillRect(area_, host_->palette().window());
    const QPointF centre = QRectF(area_).center();
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(angle, Qt::YAxis);
    turn.translate(-centre.x(), -centre.y());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(turn, true);
    painter.drawPixmap(area_, picture);
    painter.restore();
}

}  // namespace ui::qt
