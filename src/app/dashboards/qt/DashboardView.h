// DashboardView: the one widget of every dashboard. It replays what its DashboardScreen publishes: the
// background and navigation bar ("Atrás", the title, the two-segment switch), the shown table's frame, its rows
// inside the table's frame (scrolled with the wheel or a drag, row by row, as the finger moves; a change of the switch flips them over in 1.0 s), the links bar
// and the loading overlay. Touches on a link that end inside it, the switch, "Atrás" and a pinch gesture go to the
// screen as intents.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

#include "platform/ui/qt/FlipTransition.h"
#include "platform/ui/qt/PressTracker.h"
#include "platform/ui/qt/ScreenView.h"

class QAbstractButton;
class QEvent;
class QLabel;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QWheelEvent;

namespace app {
class DashboardScreen;
}

namespace app::dashboardsqt {

// Registers the view for the dashboards' class names.
void registerDashboardViews();

class DashboardView : public ui::qt::ScreenView {
  public:
    DashboardView(ui::ScreenPtr screen, QWidget* parent);

    void refresh() override;
    QSize sizeHint() const override { return {1024, 748}; }
    // The first row shown (the wheel moves it).
    int firstRow() const { return firstRow_; }
    QPushButton* segmentButton(int i) const { return i == 0 ? segment0_ : segment1_; }
    QPushButton* backButton() const { return back_; }
    // Says, over the table's frame, that the shown table has no figures.
    QLabel* emptyLabel() const { return empty_; }
    // The flip between the two tables of the switch.
    const ui::qt::FlipTransition& flip() const { return *flip_; }
    // Where the rows are painted: over whatever the frame drew there.
    QRect tableArea() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    DashboardScreen* dashboard() const;
    std::optional<int> linkAt(QPointF point) const;
    int visibleRows() const;
    // The switch's segment i chosen: the table flips when the shown one changes.
    void choose(int segment);
    void scrollTo(int row);

    QPushButton* back_ = nullptr;
    QPushButton* segment0_ = nullptr;
    QPushButton* segment1_ = nullptr;
    QLabel* empty_ = nullptr;
    std::optional<int> pressedLink_;
    int firstRow_ = 0;
    ui::qt::PressTracker rowsPress_;  // a press on the table, which a drag turns into scrolling
    int pressRow_ = 0;
    std::unique_ptr<ui::qt::FlipTransition> flip_;
};

}  // namespace app::dashboardsqt
