// The extended search's widget: the top panel with the own-list button (as the list's right-hand button), the
// filter button with the count of points of sale found under it, and the kit's virtualised table of the results.
// The buttons forward their taps to the controller; the table renders its rows and forwards taps.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {

// Adds the widget to the view registry.
void registerExtendedSearchView();

class PdvExtendedSearchWidget : public ui::qt::ScreenView {
  public:
    PdvExtendedSearchWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QPushButton* filterButton() const { return filter_; }
    QPushButton* ownListButton() const { return ownList_; }
    ui::qt::TableWidget* table() const { return table_; }
    // Says that the last search found nothing, where the results would be.
    QLabel* emptyLabel() const { return empty_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* filter_ = nullptr;
    QPushButton* ownList_ = nullptr;
    ui::qt::TableWidget* table_ = nullptr;
    QLabel* empty_ = nullptr;
};

}  // namespace app::pdvqt
