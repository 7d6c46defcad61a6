// The point-of-sale list's widget: the front panel (the front switch and the right-hand button), the filter
// button beside the search field, and the generic table of the list's rows under them. The buttons show the
// controller's titles and forward taps to its intents.
#pragma once

#include <QtWidgets/QPushButton>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {

// Adds the list's widget to the view registry.
void registerPdvViews();

class PVRootViewWidget : public ui::qt::ScreenView {
  public:
    static constexpr int kFrontPanelHeight = 60;
    static constexpr int kFilterWidth = 150;

    PVRootViewWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QPushButton* filterButton() const { return filter_; }
    QPushButton* frontSwitch() const { return front_; }
    QPushButton* rightButton() const { return right_; }
    ui::qt::TableWidget* table() const { return table_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* filter_ = nullptr;
    QPushButton* front_ = nullptr;
    QPushButton* right_ = nullptr;
    ui::qt::TableWidget* table_ = nullptr;
};

}  // namespace app::pdvqt
