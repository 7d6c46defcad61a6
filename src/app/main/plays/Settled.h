// Whether the application has settled after an input: nothing it started is still to change the window. The plays'
// steps and the end-to-end tests look at the screens only then, so that what they see, and the order in which they
// tap, do not depend on how fast the machine is.
//
// Threads: main thread only.
#pragma once

#include <string>

namespace app::play {

// How far ahead a main-queue timer counts as part of what an input started: the navigator's slides and the fades
// end within a second, a delayed load or a stats panel's opening within half of one, an online notice after two.
// A timer due later (the front page's change of background after 15 s, a synchronisation screen's repeating
// signal every 3 s just after it fired) is not waited for.
inline constexpr double kSettleHorizonSeconds = 2.5;

// What is still moving, or empty once the application has settled: a background task running (performInBackground,
// a point of sale's download or search thread; not looked at without `background`, for a screen over work that a
// test holds on purpose), a task queued on the main queue, a main-queue timer due within kSettleHorizonSeconds, or
// a slide, fade or flip of a window running.
std::string stillMoving(bool background = true);

}  // namespace app::play
