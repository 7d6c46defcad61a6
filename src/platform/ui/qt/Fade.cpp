#include "platform/ui/qt/Fade.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include <memory>

namespace ui::qt {

namespace {

const QString kFadeName = QStringLiteral("fade");

QGraphicsOpacityEffect* effectOf(QWidget* widget) {
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return effect;
    auto effect = std::make_unique<QGraphicsOpacityEffect>();
    effect->setOpacity(1.0);
    auto* raw = effect.get();
    widget->setGraphicsEffect(effect.release());  // the widget owns it
    return raw;
}

}  // namespace

void finishFade(QWidget* widget) {
    if (!widget)
        return;
    auto* running = widget->findChild<QPropertyAnimation*>(kFadeName, Qt::FindDirectChildrenOnly);
    if (running && running->state() == QAbstractAnimation::Running)
        running->setCurrentTime(running->totalDuration());  // at its end: it stops and tells its end
}

QPropertyAnimation* fadeWidget(QWidget* widget, double opacity, int ms, std::function<void()> done) {
    finishFade(widget);
    auto* effect = effectOf(widget);
    // The animation's life is the widget's: a widget gone takes its fade along.
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setObjectName(kFadeName);
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setStartValue(effect->opacity());
    animation->setEndValue(opacity);
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [animation, done = std::move(done)] {
        animation->setObjectName(QString());  // no longer the running fade
        animation->deleteLater();
        if (done)
            done();
    });
    animation->start();
    return animation;
}

void setWidgetOpacity(QWidget* widget, double opacity) {
    finishFade(widget);
    effectOf(widget)->setOpacity(opacity);
}

double widgetOpacity(const QWidget* widget) {
    const auto* effect = widget ? qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

}  // namespace ui::qt
