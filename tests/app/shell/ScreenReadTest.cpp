#include "app/shell/ScreenRead.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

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

}  // namespace
}  // namespace app
