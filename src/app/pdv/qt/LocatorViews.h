// The locator's popover: the map (our MapView over the locator's model, its tiles fetched in the background), the
// three map-type buttons under it, and "Error en la conexión" written large when there is no route.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <array>

#include "platform/ui/qt/MapView.h"
#include "platform/ui/qt/ScreenView.h"

namespace app::pdvqt {

void registerLocatorViews();

class XoLocalViewWidget : public ui::qt::ScreenView {
  public:
    XoLocalViewWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    ui::qt::MapView* map() const { return map_; }
    QPushButton* segment(int i) const { return segments_[static_cast<std::size_t>(i)]; }
    QLabel* errorLabel() const { return error_; }

  private:
    ui::qt::MapView* map_ = nullptr;
    std::array<QPushButton*, 3> segments_{};
    QLabel* error_ = nullptr;
};

}  // namespace app::pdvqt
