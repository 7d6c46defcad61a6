// FakeAlertPresenter: records the alerts shown; a test answers them with "button i".
#pragma once

#include <vector>

#include "platform/ui/Alert.h"

namespace ui::fake {

class FakeAlertPresenter : public AlertPresenter {
  public:
    struct Shown {
        AlertSpec spec;
        AlertAnswer answer;
        bool answered = false;
    };

    void show(AlertSpec spec, AlertAnswer answer) override { shown_.push_back({std::move(spec), std::move(answer)}); }

    const std::vector<Shown>& shown() const { return shown_; }
    // The newest alert not answered yet, or nullptr.
    const AlertSpec* pending() const;
    // Presses button `index` of the newest unanswered alert; false when there is none or the index is out of range.
    bool answer(int index);
    void clear() { shown_.clear(); }

  private:
    std::vector<Shown> shown_;
};

}  // namespace ui::fake
