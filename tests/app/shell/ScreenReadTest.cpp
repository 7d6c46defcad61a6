#include "app/shell/ScreenRead.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/shell/ReadFailures.h"
#include "app/shell/ShellFixture.h"
#include "platform/process/ProcessExit.h"
#include "platform/text/Utf.h"
#include "platform/ui/AppLifecycle.h"

namespace app {
namespace {

class ScreenReadTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        platform::MainQueue::setMainThread();
    }
};

struct Ended {
    int status;
};

// What reaches the event loop uncaught: a failure of the package is said as a read that failed and the program goes
// on; anything else is said in one sentence and ends the program cleanly after "Aceptar".
TEST_F(ScreenReadTest, AFailureNoScreenCaughtIsSaidAndOnlyABrokenRuleEndsTheProgram) {
    const platform::ScopedProcessExitHandler exits([](int status) { throw Ended{status}; });
    for (const auto& f : testing::kReadFailures) {
        SCOPED_TRACE(platform::u8(f.reason));
        sayEscapedFailure(std::make_exception_ptr(testing::readFailure(f.reason)));
        ASSERT_NE(alerts_.pending(), nullptr);
        EXPECT_EQ(alerts_.pending()->message, f.said);
        // A read that fails at each repaint is said once while its alert shows.
        sayEscapedFailure(std::make_exception_ptr(testing::readFailure(f.reason)));
        EXPECT_EQ(alerts_.shown().size(), 1u);
        EXPECT_NO_THROW(alerts_.answer(0)) << "the program goes on";
        alerts_.clear();
    }

    // A broken rule while a read's alert shows still ends the program.
    sayEscapedFailure(std::make_exception_ptr(testing::readFailure(testing::kFailedReason)));
    sayEscapedFailure(std::make_exception_ptr(std::out_of_range("vector::at")));
    sayEscapedFailure(std::make_exception_ptr(std::out_of_range("vector::at")));
    ASSERT_EQ(alerts_.shown().size(), 2u);
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Se ha producido un error inesperado y la aplicación se cerrará: vuelva a "
                                          u"abrirla; lo guardado se conserva.");
    EXPECT_EQ(alerts_.pending()->buttons, std::vector<std::u16string>{u"Aceptar"});
    try {
        alerts_.answer(0);
        ADD_FAILURE() << "the program went on";
    } catch (const Ended& e) {
        EXPECT_EQ(e.status, 1);
    }
    ui::AppLifecycle::clearHooks();
}

// A screen's read tells only what it can tell truly: a failure of the package as a read that failed, once a load,
// while any other exception is the last line's, which ends the program after "Aceptar" (as when nothing caught it).
TEST_F(ScreenReadTest, AScreensReadTellsOnlyThePackagesFailures) {
    // The package's failures, on the main thread and off it (told on the main queue), answered and the load on.
    for (const bool offMain : {false, true}) {
        for (const auto& f : testing::kReadFailures) {
            SCOPED_TRACE(platform::u8(f.reason) + (offMain ? " off the main thread" : ""));
            ScreenLoad load;
            std::optional<std::optional<int>> answer;
            std::optional<bool> done;
            const auto reads = [&] {
                answer = load.read(u"las filas", [&]() -> int { throw testing::readFailure(f.reason); });
                done = load.read(u"las otras filas", [&] { throw testing::readFailure(f.reason); });
            };
            if (offMain)
                std::thread(reads).join();
            else
                reads();
            platform::MainQueue::runUntilIdle();
            ASSERT_TRUE(answer);
            EXPECT_EQ(*answer, std::nullopt);
            EXPECT_EQ(done, false);
            EXPECT_TRUE(load.failed());
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
        }
    }
    EXPECT_EQ(readOrSay(u"las filas", [] { return 7; }), std::optional<int>(7));
    EXPECT_EQ(readOrSay(u"las filas", [] {}), true);
    EXPECT_EQ(alerts_.shown().size(), 0u);

    // Anything else leaves a read on the main thread as it came, unsaid, for the last line.
    EXPECT_THROW(readOrSay(u"las filas", []() -> int { throw std::out_of_range("vector::at"); }), std::out_of_range);
    EXPECT_THROW(readOrSay(u"las filas", [] { throw std::logic_error("broken"); }), std::logic_error);
    EXPECT_EQ(alerts_.shown().size(), 0u);

    // Off the main thread nothing would catch it: the read answers nothing and the last line tells it there.
    const platform::ScopedProcessExitHandler exits([](int status) { throw Ended{status}; });
    std::optional<std::optional<int>> answer;
    std::thread([&] {
        answer = readOrSay(u"las filas", []() -> int { throw std::out_of_range("vector::at"); });
    }).join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(alerts_.shown().size(), 0u) << "told off the main thread";
    platform::MainQueue::runUntilIdle();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Se ha producido un error inesperado y la aplicación se cerrará: vuelva a "
                                          u"abrirla; lo guardado se conserva.");
    try {
        alerts_.answer(0);
        ADD_FAILURE() << "the program went on";
    } catch (const Ended& e) {
        EXPECT_EQ(e.status, 1);
    }
    ui::AppLifecycle::clearHooks();
}

}  // namespace
}  // namespace app
