// The front end's handler of the messaging layer's failed assertions, and the log line writer MLog.
//
// A failed assertion is logged ("Assertion Failure!" and the message, through MLog, which drops them). With the
// assertion switch on (SetQdAssertionState(true), as the application sets it) the caller goes on at once.
// Otherwise an alert "Assertion Failure!" with the buttons "Abort" (index 0) and "Ignore" is put to the installed
// alert presenter on the main thread, and the failing thread waits for the answer, turning the main queue (on the
// main thread) or its own run loop in 0.01-second slices; one alert is open at a time. "Abort" hands the failure to
// the default handling, which ends the process (platform::exitProcess with status 134); "Ignore" returns. Without
// a presenter there is nobody to ask and the failure is ignored.
#pragma once

#include <functional>
#include <string>

namespace objectlayer {

struct AssertionAlert {
    std::u16string title;    // "Assertion Failure!"
    std::u16string message;  // "<function>\nFile: <path>; Line: <line>\n\nAssertion: <expression>"
    std::u16string cancelButton;  // "Abort" (index 0)
    std::u16string otherButton;   // "Ignore" (index 1)
};
// Shows the alert (on the main thread) and calls `answer` with the index of the button chosen, once, from any
// thread.
using AssertionAlertPresenter = std::function<void(const AssertionAlert&, std::function<void(int buttonIndex)> answer)>;

void setAssertionAlertPresenter(AssertionAlertPresenter presenter);

class NSQDIPAssertionHandler {
  public:
    static constexpr int kExitStatusOnAbort = 134;

    // The failure of a function; `description` is the failed expression.
    static void handleFailureInFunction(const std::string& function, const std::string& file, long line,
                                        const std::string& description);
    // The failure of a method: the first message line is "[<class> <method>]".
    static void handleFailureInMethod(const std::string& method, const std::string& className,
                                      const std::string& file, long line, const std::string& description);
};

// The messaging layer's assertions go to NSQDIPAssertionHandler (installed with the other callbacks).
void installAssertionHandler();
void uninstallAssertionHandler();

// Drops the line.
struct MLog {
    static void log(const std::string& text);
};

}  // namespace objectlayer
