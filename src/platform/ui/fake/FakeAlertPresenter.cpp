/*
 * Searches the recorded alerts from the newest back, so stacked alerts are answered last in, first
 * out.
 */
#include "platform/ui/fake/FakeAlertPresenter.h"

namespace ui::fake {

const AlertSpec* FakeAlertPresenter::pending() const {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        if (!it->answered) {
            return &it->spec;
        }
    }
    return nullptr;
}

bool FakeAlertPresenter::answer(int index) {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        if (it->answered) {
            continue;
        }
        if (index < 0 || index >= static_cast<int>(it->spec.buttons.size())) {
            return false;
        }
        // Marked before the callback runs, so a nested answer() goes on to the next older alert
        // instead of answering this one twice.
        it->answered = true;
        auto answer = it->answer;  // the callback may show another alert and move the vector
        if (answer) {
            answer(index);
        }
        return true;
    }
    return false;
}

}  // namespace ui::fake
