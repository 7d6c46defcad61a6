// The activity tab's widget: the kit's table of the tab (the next planned visit under its header) with the three
// flat buttons "Agendar Visita", "Historial" and "Última evaluación" in the first section's header, at the frames
// the tab computes for the view's width. A button's tap is the tab's intent.
#pragma once

#include <QtWidgets/QPushButton>

#include <vector>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {

void registerActivityTabViews();

class PVActivitiesWidget : public ui::qt::ScreenView {
  public:
    PVActivitiesWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    // In the order of the tab's header buttons.
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    ui::qt::TableWidget* table_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

}  // namespace app::pdvqt
