// The end-to-end tests' wait for the application to settle after a tap, before they look.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <gtest/gtest.h>

#include "app/main/plays/Settled.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app::testing {

// Runs the events until the application has settled (app/main/plays/Settled.h) on three passes of the event loop
// in a row: what the last tap started (a slide, a fade, a background read, its delayed steps) has ended, however
// fast the machine. Something still moving at the limit (only a hang reaches it) is a failure, and false.
inline bool settle(double seconds = ui::qt::testing::kHangSeconds, bool background = true) {
    int calm = 0;
    const bool settled = ui::qt::testing::processUntil(
        [&] {
            calm = play::stillMoving(background).empty() ? calm + 1 : 0;
            return calm >= 3;
        },
        seconds);
    if (!settled)
        ADD_FAILURE() << "the application did not settle: " << play::stillMoving(background);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return settled;
}
// The same over background work that the test holds on purpose (a synchronisation the back end keeps waiting).
inline bool settleScreen() {
    return settle(ui::qt::testing::kHangSeconds, false);
}

}  // namespace app::testing
