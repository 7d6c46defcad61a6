// Fades: a widget's opacity animated through an opacity effect, as the tablet faded views in and out. A fade
// started on a widget whose fade still runs ends that one first at its own end (its `done` runs), so that two
// quick changes never leave a widget half shown.
//
// Threads: main thread only.
#pragma once

#include <functional>

class QPropertyAnimation;
class QWidget;

namespace ui::qt {

inline constexpr int kFadeMs = 500;

// Fades `widget` from its opacity now to `opacity` over `ms`; `done` runs once it ends. The animation is the
// widget's child named "fade" while it runs.
QPropertyAnimation* fadeWidget(QWidget* widget, double opacity, int ms = kFadeMs, std::function<void()> done = {});
// Fades `widget` out and back in, `ms` each way (a part whose content changes while it is hidden); `hidden` runs
// at the bottom, before the fade in.
void fadeOutAndIn(QWidget* widget, int ms = kFadeMs, std::function<void()> hidden = {});
// Ends a fade running on `widget` at its end value, and the fades that its end starts (the way back in of
// fadeOutAndIn); nothing when none runs.
void finishFade(QWidget* widget);
// Sets the widget's opacity at once (a running fade ends first).
void setWidgetOpacity(QWidget* widget, double opacity);
// The widget's opacity as its effect has it (1 without one).
double widgetOpacity(const QWidget* widget);

}  // namespace ui::qt
