// The widgets of an activity's screens beyond the generic table: the detail with the "Seleccionar Objetivos" and
// "Seleccionar Resultados" buttons on its section headers, the root menu's column of flat buttons beside it, and
// the creation wizard with its date and time picker under the field rows while the controller shows it. Each keeps
// the generic table for the rows and lays its own parts over it; the picker is the shell's picker view.
#pragma once

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {
class XoPickerViewController;
}

namespace app::activityqt {

// Adds the detail, its menu, the creation wizard, the objective selector and the objectives and results form to
// the view registry.
void registerActivityScreenViews();

class ActivityDetailWidget : public ui::qt::ScreenView {
  public:
    ActivityDetailWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    QPushButton* objectivesButton() const { return objectives_; }
    QPushButton* resultsButton() const { return results_; }
    QPushButton* actionsButton() const { return actions_; }
    // The progress overlay while the objectives and results form writes: its label and its detail label.
    QFrame* writingOverlay() const { return writing_; }
    QLabel* writingLabel() const { return writingLabel_; }
    QLabel* writingDetail() const { return writingDetail_; }

    // The button's frame in its section header (x, y, width, height).
    static constexpr int kButtonX = 475, kButtonY = 6, kButtonWidth = 180, kButtonHeight = 36;
    // "Acciones" at the header's left, over its picture.
    static constexpr int kActionsX = 47, kActionsY = 10, kActionsWidth = 180, kActionsHeight = 33;
    static constexpr char16_t kActionsImage[] = u"B_SALIR.png";

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    ui::qt::TableWidget* table_ = nullptr;
    QPushButton* objectives_ = nullptr;
    QPushButton* results_ = nullptr;
    QPushButton* actions_ = nullptr;
    QFrame* writing_ = nullptr;
    QLabel* writingLabel_ = nullptr;
    QLabel* writingDetail_ = nullptr;
};

class ActivityRootWidget : public ui::qt::ScreenView {
  public:
    ActivityRootWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    // The button of a row (nullptr for a row without one).
    QPushButton* button(int row) const;

    // The button's frame in its row.
    static constexpr int kButtonX = 20, kButtonY = 5, kButtonWidth = 290, kButtonHeight = 40;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    std::shared_ptr<ui::Screen> rows_;  // the menu's rows without their titles, which the buttons carry
    ui::qt::TableWidget* table_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

class CreationWizardWidget : public ui::qt::ScreenView {
  public:
    CreationWizardWidget(ui::ScreenPtr screen, QWidget* parent);
    ~CreationWizardWidget() override;
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    // The picker's view while the wizard shows it (nullptr before).
    ui::qt::ScreenView* pickerView() const { return pickerView_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class PickerRelay;
    void place();
    void showPlanned();

    ui::qt::TableWidget* table_ = nullptr;
    std::shared_ptr<XoPickerViewController> picker_;
    std::unique_ptr<PickerRelay> relay_;
    ui::qt::ScreenView* pickerView_ = nullptr;
};

}  // namespace app::activityqt
