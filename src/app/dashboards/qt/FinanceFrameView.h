// FinanceFrameView: the one widget of the finance screens. A bar in the company mode's title colour with the
// screen's title and its left and right buttons, the screen's tables (one section each, under their header
// labels) in the generic table, and the loading overlay over both while the screen reads or queries. The buttons
// forward their taps to the screen.
#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include "platform/ui/qt/ScreenView.h"

class QLabel;
class QPushButton;
class QResizeEvent;

namespace ui::qt {
class TableWidget;
}

namespace app {
class FinanceFrameScreen;
}

namespace app::dashboardsqt {

// Registers the view for the finance screens' class names.
void registerFinanceViews();

class FinanceFrameView : public ui::qt::ScreenView {
  public:
    static constexpr int kBarHeight = 44;

    FinanceFrameView(ui::ScreenPtr screen, QWidget* parent);

    void refresh() override;
    QSize sizeHint() const override { return {703, 704}; }

    QPushButton* leftButton() const { return left_; }
    QPushButton* rightButton() const { return right_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* overlay() const { return overlay_; }
    // Shown in place of the tables when the screen's reading found nothing.
    QLabel* emptyLabel() const { return empty_; }
    ui::qt::TableWidget* table() const { return table_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    FinanceFrameScreen* finance() const;
    void place();

    QLabel* title_ = nullptr;
    QString fullTitle_;  // the screen's title; the label shows it shortened to the room between the buttons
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    QLabel* overlay_ = nullptr;
    QLabel* empty_ = nullptr;
    ui::qt::TableWidget* table_ = nullptr;
};

}  // namespace app::dashboardsqt
