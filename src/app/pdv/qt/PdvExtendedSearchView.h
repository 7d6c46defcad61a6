// The extended search's widget: the filter button with the count of points of sale found, and the kit's
// virtualised table of the results under it. The button forwards its tap to the controller; the table renders its
// rows and forwards taps.
#pragma once

#include <QtWidgets/QPushButton>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {

// Adds the widget to the view registry.
void registerExtendedSearchView();

class PdvExtendedSearchWidget : public ui::qt::ScreenView {
  public:
    static constexpr int kFilterHeight = 50;

    PdvExtendedSearchWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QPushButton* filterButton() const { return filter_; }
    ui::qt::TableWidget* table() const { return table_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* filter_ = nullptr;
    ui::qt::TableWidget* table_ = nullptr;
};

}  // namespace app::pdvqt
