#include "platform/ui/qt/Fade.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPointer>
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
    // A fade's end may start the next fade of its chain; a chain is short, the bound only guards a loop.
    for (int i = 0; i < 8; ++i) {
        auto* running = widget->findChild<QPropertyAnimation*>(kFadeName, Qt::FindDirectChildrenOnly);
        if (!running || running->state() != QAbstractAnimation::Running)
            return;
        running->setCurrentTime(running->totalDuration());  // at its end: it stops and tells its end
    }
}

void fadeOutAndIn(QWidget* widget, int ms, std::function<void()> hidden) {
    QPointer<QWidget> guard = widget;
    fadeWidget(widget, 0.0, ms, [guard, ms, hidden = std::move(hidden)] {
        if (hidden)
            hidden();
        if (guard)
            fadeWidget(guard, 1.0, ms);
    });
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
