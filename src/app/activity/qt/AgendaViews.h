// The week agenda's widget: the title with the week's number and range, the arrows, "Terminado", the strip of
// day titles with the accompaniment badges, and under them the day grid in a vertical scroll area. The grid
// paints the hour rows and the blocks at the frames the controller gives; it computes nothing itself.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/qt/ScreenView.h"

namespace app::activityqt {

// Adds the agenda's widget to the view registry.
void registerActivityViews();

class DayGridWidget : public QWidget {
  public:
    DayGridWidget(ui::ScreenPtr screen, QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ui::ScreenPtr screen_;
};

class WeekCalendarWidget : public ui::qt::ScreenView {
  public:
    WeekCalendarWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QLabel* titleLabel() const { return title_; }
    const std::vector<QLabel*>& dayLabels() const { return days_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* closeButton() const { return close_; }
    DayGridWidget* grid() const { return grid_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    std::vector<QLabel*> days_;
    std::vector<QLabel*> badges_;
    QPushButton* next_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* close_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    DayGridWidget* grid_ = nullptr;
};

}  // namespace app::activityqt
