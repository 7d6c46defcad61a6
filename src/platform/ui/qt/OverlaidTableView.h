// OverlaidTableView: a screen's table filling its view, with controls laid over its rows (a row's button, a
// footer's button) that follow the rows wherever the table lays them out: after each refresh, resize and showing.
#pragma once

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace ui::qt {

class OverlaidTableView : public ScreenView {
  public:
    OverlaidTableView(ScreenPtr screen, QWidget* parent);
    // The table again, then the overlays made for its rows and placed over them.
    void refresh() override;

    TableWidget* table() const { return table_; }

  protected:
    // Makes or drops the overlays the rows now ask for (none by default).
    virtual void syncOverlays() {}
    // Lays the overlays over their rows, hiding those whose row is not laid out.
    virtual void placeOverlays() = 0;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    TableWidget* table_ = nullptr;
};

}  // namespace ui::qt
