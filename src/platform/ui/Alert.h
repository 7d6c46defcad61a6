// Alerts: a title, a message and buttons; the answer is the index of the pressed button. Presenting never blocks:
// the answer arrives later on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

struct AlertSpec {
    std::u16string title;
    std::u16string message;
    std::vector<std::u16string> buttons;  // index 0 is the cancel button when there are two
    std::int64_t tag = 0;
};

using AlertAnswer = std::function<void(int buttonIndex)>;

class AlertPresenter {
  public:
    virtual ~AlertPresenter() = default;
    // Shows the alert; `answer` (may be empty) runs once with the index of the button pressed. Main thread.
    virtual void show(AlertSpec spec, AlertAnswer answer) = 0;
};

}  // namespace ui
