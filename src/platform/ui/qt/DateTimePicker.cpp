#include "platform/ui/qt/DateTimePicker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QSignalBlocker>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

namespace ui::qt {

QLocale pickerLocale() {
    return QLocale(QLocale::Spanish, QLocale::Spain);
}

SpanishCalendar::SpanishCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setLocale(pickerLocale());
    setFirstDayOfWeek(Qt::Monday);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);  // the room goes to the days
    setNavigationBarVisible(true);
    setGridVisible(true);
    // The bar keeps its own colours under a host whose style sheet paints everything white: the month and the year
    // are written in the highlighted text's colour, which would vanish there.
    setStyleSheet(QStringLiteral("QWidget#qt_calendar_navigationbar { background: palette(highlight); }"
                                 "QToolButton#qt_calendar_monthbutton, QToolButton#qt_calendar_yearbutton"
                                 " { color: palette(highlighted-text); background: transparent; border: none; }"
                                 "QToolButton#qt_calendar_prevmonth, QToolButton#qt_calendar_nextmonth"
                                 " { background: transparent; border: none; }"));
}

QString SpanishCalendar::monthTitle() const {
    const auto* month = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    const auto* year = findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    if (!month || !year)
        return locale().standaloneMonthName(monthShown()) + QLatin1Char(' ') + QString::number(yearShown());
    return month->text() + QLatin1Char(' ') + year->text();
}

TimeField::TimeField(QWidget* parent) : QTimeEdit(parent) {
    setLocale(pickerLocale());
    setDisplayFormat(QStringLiteral("HH:mm"));
    setKeyboardTracking(true);
    connect(this, &QTimeEdit::timeChanged, this, [this] {
        if (keying_)
            typing_ = true;  // counted once ended
        else
            report();
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (typing_)
            report();
    });
    lineEdit()->installEventFilter(this);
}

bool TimeField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lineEdit() || event->type() != QEvent::MouseButtonRelease || tapping_)
        return QTimeEdit::eventFilter(watched, event);
    // A tap in the hours or the minutes takes them, as a wheel's column is taken: the digits typed next replace
    // them. A tap only placed the cursor there, and digits typed beside the shown ones were refused. A drag or a
    // double tap that selected something keeps its selection.
    tapping_ = true;
    QCoreApplication::sendEvent(lineEdit(), event);
    tapping_ = false;
    if (!lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return true;
}

void TimeField::keyPressEvent(QKeyEvent* event) {
    keying_ = true;
    QTimeEdit::keyPressEvent(event);
    keying_ = false;
}

void TimeField::report() {
    typing_ = false;
    if (onPicked_)
        onPicked_(time());
}

void TimeField::display(QTime t) {
    if (typing_ || !t.isValid())
        return;
    const QSignalBlocker quiet(this);
    setTime(t);
}

CalendarDayPlace calendarDayPlace(const QCalendarWidget& calendar, QDate day) {
    auto* grid = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!grid || calendar.yearShown() != day.year() || calendar.monthShown() != day.month())
        return {};
    // The grid also shows the last days of the month before and the first of the month after: a day below 15 is
    // the first cell of its number, one above it the last. The day names, where shown, take the first row, the
    // week numbers the first column.
    const QAbstractItemModel* model = grid->model();
    const int firstRow = calendar.horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const int firstColumn = calendar.verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    QModelIndex cell;
    for (int r = firstRow; r < model->rowCount(); ++r)
        for (int c = firstColumn; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            if (model->data(i).toString() == QString::number(day.day()) && (day.day() >= 15 || !cell.isValid()))
                cell = i;
        }
    if (!cell.isValid())
        return {};
    return {grid, grid->visualRect(cell)};
}

QPoint TimeField::hoursPlace() const {
    const QLineEdit* line = lineEdit();
    const QFontMetrics metrics(line->font());
    const int textWidth = metrics.horizontalAdvance(line->text());
    const int left = alignment() & Qt::AlignHCenter ? (line->width() - textWidth) / 2
                     : alignment() & Qt::AlignRight ? line->width() - textWidth - 4
                                                    : 4;
    return {left + metrics.horizontalAdvance(QStringLiteral("00")) / 2, line->height() / 2};
}

void TimeField::stepBy(int steps) {
    if (currentSection() == QDateTimeEdit::MinuteSection) {
        // A step lands on the grid of the minute step.
        const int minutes = time().hour() * 60 + time().minute();
        const int onGrid = minutes / minuteStep_ * minuteStep_;
        const int to = steps > 0
                           ? onGrid + steps * minuteStep_
                           : (onGrid == minutes ? onGrid + steps * minuteStep_ : onGrid + (steps + 1) * minuteStep_);
        const int day = 24 * 60;
        const int wrapped = ((to % day) + day) % day;
        setTime(QTime(wrapped / 60, wrapped % 60));
    } else {
        QTimeEdit::stepBy(steps);
    }
    report();
}

}  // namespace ui::qt
