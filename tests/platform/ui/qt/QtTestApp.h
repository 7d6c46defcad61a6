// One QApplication for the widget tests of a program, on the offscreen platform (CTest sets QT_QPA_PLATFORM).
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/ui/qt/AppWindow.h"

namespace ui::qt::testing {

inline void ensureTestApplication() {
    static int argc = 1;
    static char name[] = "kolvaet-widget-test";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ensureApplication(argc, argv);
}

// Runs Qt's events until `done` holds or `seconds` pass; returns whether it held.
inline bool processUntil(const std::function<bool()>& done, double seconds = 5.0) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs Qt's events for a while (animations, deferred deletes).
inline void processFor(double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fixture with the application window shown for each test and gone, with its deferred deletes, after it.
class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    void SetUp() override {
        window_ = std::make_unique<AppWindow>();
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        processFor(0.01);
    }
    std::unique_ptr<AppWindow> window_;
};

}  // namespace ui::qt::testing
