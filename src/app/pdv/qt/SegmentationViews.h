// The Horeca questionnaire's sheet: the question (or the result) in its cell, the progress bar, the answer
// buttons and "Cerrar". It shows what the controller publishes and forwards the buttons to its answers.
// The segmentation screen: its table with the season switch, the dates' clear buttons and the "Segmentador"
// button laid over their rows. The date picker that the segmentation screen's closure dates open in a popover: a month
// calendar in Spanish for the modes with a day, a time field for the modes with a time of day (typed digits count
// once ended, steps move by the controller's minute interval); each change goes to the picker's
// controller as the instant in the application's time zone.
#pragma once

#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>

#include "platform/ui/qt/DateTimePicker.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/SwitchWidget.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {

// Adds the segmentation widgets to the view registry.
void registerSegmentationViews();

class PVSegmSimulationWidget : public ui::qt::ScreenView {
  public:
    // The progress bar's scale: the controller's 0 to 1 in thousandths.
    static constexpr int kProgressScale = 1000;

    PVSegmSimulationWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QLabel* question() const { return question_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* yesButton() const { return yes_; }
    QPushButton* noButton() const { return no_; }
    QPushButton* otherButton() const { return other_; }
    QPushButton* closeButton() const { return close_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The question takes the height its text needs (at least the row's), the bar and the answers below it.
    void layOut();

    QLabel* question_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* other_ = nullptr;
    QPushButton* close_ = nullptr;
};

class XoSegmentacionWidget : public ui::qt::ScreenView {
  public:
    XoSegmentacionWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    ui::qt::SwitchWidget* seasonSwitch() const { return switch_; }
    // The clear button of a date row (XoSegmentacion::kStartDateRow or kEndDateRow).
    QPushButton* clearButton(int row) const;
    QPushButton* segmentador() const { return segmentador_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void place();

    ui::qt::TableWidget* table_ = nullptr;
    ui::qt::SwitchWidget* switch_ = nullptr;
    QPushButton* clearStart_ = nullptr;
    QPushButton* clearEnd_ = nullptr;
    QPushButton* segmentador_ = nullptr;
};

class XoPickerViewWidget : public ui::qt::ScreenView {
  public:
    XoPickerViewWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QCalendarWidget* calendar() const { return calendar_; }
    ui::qt::TimeField* time() const { return time_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();
    // The day and time shown, as the controller's instant.
    void picked();

    QCalendarWidget* calendar_ = nullptr;
    ui::qt::TimeField* time_ = nullptr;
};

}  // namespace app::pdvqt
