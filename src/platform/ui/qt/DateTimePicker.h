// The date and time picker's parts, in Spanish (Spain): a month calendar with Spanish day and month names, the
// month and year shown over it, Monday first; and a time field that takes typed digits and moves by a step of
// minutes. A typed time counts once it is ended (Enter or leaving the field), never digit by digit, so that an
// owner that rounds what it keeps does not fight the typing; a time set from code or stepped counts at once.
// display() shows what the owner kept without reporting it back.
//
// Threads: main thread only.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QTime>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QTimeEdit>

#include <functional>

class QKeyEvent;

namespace ui::qt {

// The locale of the pickers' names: Spanish of Spain.
QLocale pickerLocale();

// Where the calendar's month grid draws `day`, in the grid view's viewport coordinates, and that view (the place a
// finger taps to choose the day); an empty rectangle and null while its month is not shown.
struct CalendarDayPlace {
    QAbstractItemView* grid = nullptr;
    QRect rect;
};
CalendarDayPlace calendarDayPlace(const QCalendarWidget& calendar, QDate day);

class SpanishCalendar : public QCalendarWidget {
  public:
    explicit SpanishCalendar(QWidget* parent = nullptr);
    // The month and year over the days ("marzo" and "2016"), as shown.
    QString monthTitle() const;
};

class TimeField : public QTimeEdit {
  public:
    explicit TimeField(QWidget* parent = nullptr);
    void setMinuteStep(int minutes) { minuteStep_ = minutes > 0 ? minutes : 1; }
    int minuteStep() const { return minuteStep_; }
    void setOnPicked(std::function<void(QTime)> f) { onPicked_ = std::move(f); }
    // Shows `time` without reporting it; a typing under way keeps its digits.
    void display(QTime time);
    // Where the field's line draws the hours' digits, in the line's coordinates: the place a finger double-taps to
    // take them before typing a time.
    QPoint hoursPlace() const;

    void stepBy(int steps) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void report();

    int minuteStep_ = 1;
    bool keying_ = false;  // inside a key press
    bool typing_ = false;  // typed digits not yet counted
    bool tapping_ = false;  // a tap's release being handed to the line
    std::function<void(QTime)> onPicked_;
};

}  // namespace ui::qt
