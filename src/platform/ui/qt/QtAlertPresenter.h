// QtAlertPresenter: alerts as a dimmed layer over the window with a box of title, message and buttons. Nothing
// blocks: pressing a button removes the alert and then calls the answer with the button's index. A notice (one
// button at most) equal to one on screen is not shown a second time; its answer is never called.
#pragma once

#include <QtCore/QPointer>

#include <optional>
#include <vector>

#include "platform/ui/Alert.h"

class QWidget;
class QPushButton;

namespace ui::qt {

class QtAlertPresenter : public AlertPresenter {
  public:
    explicit QtAlertPresenter(QWidget* root) : root_(root) {}
    void show(AlertSpec spec, AlertAnswer answer) override;

    // The buttons of the newest alert shown (for tests); empty when none is shown.
    std::vector<QPushButton*> visibleButtons() const;
    int visibleCount() const;
    // The title and message of the newest alert shown (no buttons, no tag); none when none is shown.
    std::optional<AlertSpec> visibleAlert() const;

  private:
    QWidget* root_;
    std::vector<QPointer<QWidget>> layers_;
};

}  // namespace ui::qt
