#include "app/main/plays/Settled.h"

#include <QtCore/QAbstractAnimation>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <chrono>

#include "app/shell/BackgroundThreads.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/StallWatch.h"

namespace app::play {

std::string stillMoving(bool background) {
    // The background counts first: a task posts its result to the main queue before it counts itself ended, so a
    // task seen ended here has its result in the queue read next.
    if (const auto n = platform::backgroundTasksRunning(); background && n > 0)
        return std::to_string(n) + " background tasks";
    if (const int n = BackgroundThreads::runningInProcess(); background && n > 0)
        return std::to_string(n) + " background threads of the points of sale";
    if (const auto n = platform::MainQueue::loop()->pendingTasks(); n > 0)
        return std::to_string(n) + " main-queue tasks";
    // While the stall watch beats (a repeating timer of the main queue, every 20 ms) the queue's other timers
    // cannot be told from its beat, and only the other signs count.
    if (const auto next = platform::MainQueue::nextTimerDeadline();
        next && !platform::StallWatch::watching() &&
        *next - platform::RunLoop::Clock::now() < std::chrono::duration<double>(kSettleHorizonSeconds))
        return "a main-queue timer due";
    // A repeating animation (none so far) would never end and is left out.
    for (const QWidget* top : QApplication::topLevelWidgets())
        for (const QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>())
            if (a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0)
                return std::string("an animation of ") + a->parent()->metaObject()->className();
    return {};
}

}  // namespace app::play
