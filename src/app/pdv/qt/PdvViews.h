// The point-of-sale list's widget: the front panel (the front switch and the right-hand button), the filter
// button beside the search field, and the generic table of the list's rows under them. The buttons show the
// controller's titles and forward taps to its intents.
//
// The Horeca channel sheet's widget: the channels in the kit's table (multi-selection), and in the section's
// header its navigation bar, titled "Canal Horeca", whose "Aceptar" ends the sheet.
#pragma once

#include <QtWidgets/QPushButton>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {
class PdvNavigationBar;
}

namespace app::pdvqt {

// Adds the list's widget and the Horeca channel sheet's to the view registry.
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

class PVHorecaFilterWidget : public ui::qt::ScreenView {
  public:
    PVHorecaFilterWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    PdvNavigationBar* bar() const { return bar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeBar();

    ui::qt::TableWidget* table_ = nullptr;
    PdvNavigationBar* bar_ = nullptr;
};

}  // namespace app::pdvqt
