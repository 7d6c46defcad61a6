/*
 * Builds and registers three widgets: a question with a progress bar and answer buttons, a table
 * with controls laid over its rows, and a day and time picker. They cast the held screen to its
 * controller whenever they need it and do nothing when the cast fails. Taps and picks go to the
 * controller; its state comes back through refresh(), which fills the children and then lays them
 * out, because their places can depend on what they show. While refresh() writes to the switch or
 * the calendar their signals are blocked, so that its own changes are not reported as input.
 */
#include "app/pdv/qt/SegmentationViews.h"

#include <QtCore/QDate>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTime>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>

#include <algorithm>
#include <optional>

#include "app/pdv/PVSegmSimulation.h"
#include "app/pdv/Texts.h"
#include "app/pdv/XoSegmentacion.h"
#include "app/shell/AppContext.h"
#include "app/shell/Selectors.h"
#include "app/shell/XoColorSelector.h"
#include "platform/time/Calendar.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

namespace {

constexpr int kMargin = 20;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 44;
constexpr int kCloseWidth = 100;
constexpr int kBarHeight = 12;
constexpr int kTimeHeight = 40;
// The time of day a picked day gets when the picker had no date yet.
constexpr int kNoonHour = 12;

// One arg() fills both places of %1, so border and background share the title colour. The text
// colour is %3 although it stands first in the string: the arguments go by marker number, not by
// position.
QString answerButtonStyle(double radius) {
    return QStringLiteral("QPushButton { color: %3; background: %1; border: 1px solid %1; border-radius: %2px; }")
        .arg(ui::qt::toQColor(XoColorSelector::colorForTitles()).name())
        .arg(radius)
        .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name());
}

}  // namespace

void registerSegmentationViews() {
    ui::qt::ViewRegistry::add(PVSegmSimulation::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVSegmSimulationWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoSegmentacion::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new XoSegmentacionWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoPickerViewController::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new XoPickerViewWidget(s, parent);
    });
}

PVSegmSimulationWidget::PVSegmSimulationWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    question_ = new QLabel(this);
    question_->setAlignment(Qt::AlignCenter);
    question_->setWordWrap(true);
    question_->setAutoFillBackground(true);
    progress_ = new QProgressBar(this);
    // The bar counts in whole steps, so refresh() scales the controller's fraction to this range.
    progress_->setRange(0, kProgressScale);
    progress_->setTextVisible(false);
    progress_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }")
                                 .arg(ui::qt::toQColor(XoColorSelector::colorForTitles()).name()));
    yes_ = new QPushButton(this);
    yes_->setObjectName(QStringLiteral("yes"));
    yes_->setStyleSheet(answerButtonStyle(PVSegmSimulation::kYesCornerRadius));
    no_ = new QPushButton(this);
    no_->setObjectName(QStringLiteral("no"));
    other_ = new QPushButton(QStringLiteral("OTRO"), this);
    other_->setObjectName(QStringLiteral("other"));
    for (auto* b : {no_, other_})
        b->setStyleSheet(answerButtonStyle(PVSegmSimulation::kOtherCornerRadius));
    close_ = new QPushButton(QStringLiteral("Cerrar"), this);
    close_->setObjectName(QStringLiteral("close"));
    const auto intent = [this](void (PVSegmSimulation::*action)()) {
        return [this, action] {
            // Held for the call: closing dismisses the sheet and with it this widget's controller.
            const auto keep = this->screen();
            if (auto* s = dynamic_cast<PVSegmSimulation*>(keep.get()))
                (s->*action)();
        };
    };
    QObject::connect(yes_, &QPushButton::clicked, this, intent(&PVSegmSimulation::selectYes));
    QObject::connect(no_, &QPushButton::clicked, this, intent(&PVSegmSimulation::selectNo));
    QObject::connect(other_, &QPushButton::clicked, this, intent(&PVSegmSimulation::selectOther));
    QObject::connect(close_, &QPushButton::clicked, this, intent(&PVSegmSimulation::closeModal));
    refresh();
}

void PVSegmSimulationWidget::refresh() {
    ScreenView::refresh();
    const auto* s = dynamic_cast<const PVSegmSimulation*>(screen().get());
    if (!s)
        return;
    // The first cell supplies the question's font and colours, with black on white where it gives
    // none; the wording comes from text().
    const auto c = s->cell({0, 0});
    question_->setText(ui::qt::toQString(s->text()));
    QFont font = question_->font();
    // Starting again from the cell's size undoes the shrinking that layOut() may have done for an
    // earlier, longer question.
    if (c.font)
        font.setPointSizeF(c.font->size);
    question_->setFont(font);
    const QColor text = c.textColor ? ui::qt::toQColor(*c.textColor) : QColor(Qt::black);
    const QColor back = c.background ? ui::qt::toQColor(*c.background) : QColor(Qt::white);
    question_->setStyleSheet(QStringLiteral("color: %1; background: %2;").arg(text.name(), back.name()));
    // Adding a half before the cast rounds to the nearest step instead of down: a scaled value of
    // 33.6 becomes 34, and 33.4 stays 33.
    progress_->setValue(static_cast<int>(s->progress() * kProgressScale + 0.5f));
    yes_->setText(ui::qt::toQString(s->yesTitle()));
    no_->setText(ui::qt::toQString(s->noTitle()));
    // The two answers are hidden together, the third button on its own. layOut() gives all three
    // their places regardless, so a hidden one leaves its gap and the others don't move.
    yes_->setVisible(!s->answersHidden());
    no_->setVisible(!s->answersHidden());
    other_->setVisible(!s->otherButtonHidden());
    // A new text, font size or style can change the question's height, and with it the place of
    // everything below.
    layOut();
}

void PVSegmSimulationWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    layOut();
}

// Stacks the children from the top: the close button, the question, the progress bar and the
// answers. Since the question's height decides where the rest goes, it is settled first. Runs on a
// resize and at the end of refresh().
void PVSegmSimulationWidget::layOut() {
    const int w = width();
    close_->setGeometry(w - kMargin - kCloseWidth, kMargin / 2, kCloseWidth, kButtonHeight - 8);
    const int top = kMargin / 2 + kButtonHeight;
    // The longest questions (a list of conditions) need more than the row's 300 points: the question grows into
    // the sheet's room below the answers, and only a text taller than all of it gets a smaller font.
    const int textWidth = std::max(1, w - 2 * kMargin);
    const int row = static_cast<int>(PVSegmSimulation::kRowHeight);
    // What is left for the question after the bar, the buttons and three margins: under the
    // question, under the bar and under the buttons. A sheet 620 high has 54 above the question
    // and 450 of room. One 400 high would have 230, so the row's height is taken instead; this
    // also keeps the upper bound of the clamp below from falling under its lower one, which
    // std::clamp requires.
    const int room = std::max(row, height() - top - 3 * kMargin - kBarHeight - kButtonHeight);
    QFont font = question_->font();
    // Shrinks a point at a time until the text fits or the size is down to 10 or less. The font
    // must be set on the label in every round, because heightForWidth() measures with the label's
    // own font.
    while (font.pointSizeF() > 10 && question_->heightForWidth(textWidth) > room) {
        font.setPointSizeF(font.pointSizeF() - 1);
        question_->setFont(font);
    }
    // At least the row's height, so that the bar and buttons keep their place for short questions,
    // and at most the room, even if the smallest font still needs more.
    const int questionHeight = std::clamp(question_->heightForWidth(textWidth), row, room);
    question_->setGeometry(kMargin, top, textWidth, questionHeight);
    const int barY = top + questionHeight + kMargin;
    progress_->setGeometry(kMargin, barY, w - 2 * kMargin, kBarHeight);
    const int buttonsY = barY + kBarHeight + kMargin;
    // Three buttons share the width with four equal gaps: at 650 wide the gap is 50 and the
    // buttons start at 50, 250 and 450.
    const int gap = (w - 3 * kButtonWidth) / 4;
    yes_->setGeometry(gap, buttonsY, kButtonWidth, kButtonHeight);
    no_->setGeometry(2 * gap + kButtonWidth, buttonsY, kButtonWidth, kButtonHeight);
    other_->setGeometry(3 * gap + 2 * kButtonWidth, buttonsY, kButtonWidth, kButtonHeight);
}

// The segmentation screen.

XoSegmentacionWidget::XoSegmentacionWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    // The parameter has been moved into the base class and can't be used any more, so the screen
    // is read back from there.
    table_ = new ui::qt::TableWidget(this->screen(), this);
    // The controls are children of the canvas, not of this widget, so that they scroll with the
    // rows they belong to.
    QWidget* canvas = table_->canvas();
    switch_ = new ui::qt::SwitchWidget(QString(), canvas);
    switch_->setObjectName(QStringLiteral("temporalidad"));
    switch_->setStateTexts(ui::qt::toQString(pdv_texts::kSi), ui::qt::toQString(pdv_texts::kNo));
    switch_->setOnTint(ui::qt::toQColor(XoColorSelector::colorForTitles()));
    // toggled() also fires when code changes the state, which is why refresh() blocks the switch's
    // signals around setChecked().
    QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (auto* s = dynamic_cast<XoSegmentacion*>(this->screen().get()))
            s->cambioSeleccion(on);
    });
    const QSize clearSize(static_cast<int>(XoSegmentacion::kClearButton.size.width),
                          static_cast<int>(XoSegmentacion::kClearButton.size.height));
    // Makes one clear button per date row. The handler captures the row by value and passes it on,
    // so the controller knows which date to clear.
    for (int row : {XoSegmentacion::kStartDateRow, XoSegmentacion::kEndDateRow}) {
        auto* b = new QPushButton(canvas);
        b->setObjectName(QStringLiteral("clearDate"));
        b->setFlat(true);
        b->setIcon(QIcon(QPixmap::fromImage(ui::qt::ImageCatalogue::image({XoSegmentacion::kClearImage}, clearSize))));
        b->setIconSize(clearSize);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        QObject::connect(b, &QPushButton::clicked, this, [this, row] {
            if (auto* s = dynamic_cast<XoSegmentacion*>(this->screen().get()))
                s->clearDate(row);
        });
        (row == XoSegmentacion::kStartDateRow ? clearStart_ : clearEnd_) = b;
    }
    segmentador_ = new QPushButton(ui::qt::toQString(XoSegmentacion::kSegmentadorTitle), canvas);
    segmentador_->setObjectName(QStringLiteral("segmentador"));
    segmentador_->setStyleSheet(answerButtonStyle(4));
    QObject::connect(segmentador_, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<XoSegmentacion*>(this->screen().get()))
            s->mostrarSegmentador();
    });
    refresh();
}

// Null for a row other than the two date rows; place() asks for those two and uses the result
// untested.
QPushButton* XoSegmentacionWidget::clearButton(int row) const {
    if (row == XoSegmentacion::kStartDateRow)
        return clearStart_;
    if (row == XoSegmentacion::kEndDateRow)
        return clearEnd_;
    return nullptr;
}

void XoSegmentacionWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    table_->setGeometry(rect());
    place();
}

// The rows' rects are read again on showing, so that the controls match the table as it stands
// then.
void XoSegmentacionWidget::showEvent(QShowEvent* event) {
    ScreenView::showEvent(event);
    place();
}

void XoSegmentacionWidget::refresh() {
    ScreenView::refresh();
    // segmentador_ is the last child made, so once it is set the switch and the clear buttons
    // exist as well.
    if (!table_ || !segmentador_)
        return;
    // Must come before place(), which reads the row rects from the table.
    table_->refresh();
    if (auto* s = dynamic_cast<XoSegmentacion*>(screen().get())) {
        // Showing the screen's state is no change of the user's.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(s->switchOn());
        // Named by its row's label.
        if (const auto label = s->cell({1, XoSegmentacion::kSwitchRow}).texts; !label.empty())
            switch_->setAccessibleName(ui::qt::toQString(label[0]));
    }
    place();
}

// Lays the controls over the table's rows, using the rects the table reports. A row without a rect
// leaves the switch as it was, while the clear buttons and the segmentador button are hidden.
void XoSegmentacionWidget::place() {
    auto* s = dynamic_cast<XoSegmentacion*>(screen().get());
    if (!s || !table_ || !segmentador_)
        return;
    if (const auto r = table_->rectFor({1, XoSegmentacion::kSwitchRow})) {
        const QRect row = r->toRect();
        QSize hint = switch_->sizeHint();
        // Wide enough for "Si" and "No" beside the knob (the switch writes them in bold at 0.45 of its height).
        QFont textFont = switch_->font();
        textFont.setPixelSize(static_cast<int>(hint.height() * 0.45));
        textFont.setBold(true);
        const QFontMetrics fm(textFont);
        const int text = std::max(fm.horizontalAdvance(ui::qt::toQString(pdv_texts::kSi)),
                                  fm.horizontalAdvance(ui::qt::toQString(pdv_texts::kNo)));
        const int knob = hint.height() - 4;
        // Sums the knob, the paddings and the wider of the two texts, and never goes below the
        // switch's own hint. For a hint 30 high the texts are measured at 13 pixels and the knob
        // is 26, so a text 20 wide needs 26 + 4 + 10 + 20 + 4 = 64.
        hint.setWidth(std::max(hint.width(), knob + 4 + hint.height() / 3 + text + 4));
        switch_->setGeometry(row.right() - hint.width() - kMargin, row.center().y() - hint.height() / 2, hint.width(),
                             hint.height());
        switch_->show();
        switch_->raise();
    }
    for (int rowIndex : {XoSegmentacion::kStartDateRow, XoSegmentacion::kEndDateRow}) {
        QPushButton* b = clearButton(rowIndex);
        const auto r = table_->rectFor({1, rowIndex});
        b->setVisible(r && s->clearable(rowIndex));
        // isVisibleTo() ignores whether the window itself is on screen yet, so buttons are placed
        // before the first showing too. The early exit also protects the lines below: a visible
        // button implies that r holds a rect.
        if (!b->isVisibleTo(this))
            continue;
        const QRect row = r->toRect();
        const QRect frame = ui::qt::toQRect(XoSegmentacion::kClearButton).toRect();
        // The frame is given for the screen's 703-point rows: kept inside a narrower one, centred in the row's height.
        const int x = std::min(row.x() + frame.x(), row.right() - frame.width());
        b->setGeometry(x, row.y() + (row.height() - frame.height()) / 2, frame.width(), frame.height());
        b->raise();
    }
    // The button hangs on the first row of section 0: measured back from the row's right edge and
    // lifted above its top by the header height. It is hidden when that row has no rect, so first
    // holds a value wherever it is dereferenced.
    const auto first = table_->rectFor({0, 0});
    segmentador_->setVisible(first && s->puedeModificarCampos());
    if (segmentador_->isVisibleTo(this)) {
        const QRect row = first->toRect();
        segmentador_->setGeometry(row.x() + row.width() - static_cast<int>(XoSegmentacion::kSegmentadorFromRight),
                                  row.y() - static_cast<int>(XoSegmentacion::kSegmentadorHeaderHeight),
                                  static_cast<int>(XoSegmentacion::kSegmentadorWidth),
                                  static_cast<int>(XoSegmentacion::kSegmentadorHeight));
        segmentador_->raise();
    }
}

// The date picker.

namespace {

// Splits a date into calendar parts in the app's time zone, and passes an absent date on as
// absent. picked() joins the parts in the same zone; with two different zones a day could come
// back as its neighbour.
std::optional<platform::DateComponents> partsOf(const std::optional<platform::Date>& d) {
    if (!d)
        return std::nullopt;
    return platform::Calendar(AppContext::current().zone()).components(*d);
}

QDate dayOf(const platform::DateComponents& c) {
    return QDate(c.year, c.month, c.day);
}

}  // namespace

XoPickerViewWidget::XoPickerViewWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    calendar_ = new ui::qt::SpanishCalendar(this);
    time_ = new ui::qt::TimeField(this);
    // Both inputs lead to picked(), which reads the day and the time from the widgets themselves,
    // so a change of either sends a complete date.
    QObject::connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] { picked(); });
    time_->setOnPicked([this](QTime) { picked(); });
    refresh();
}

void XoPickerViewWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    place();
}

// Splits the height by what is shown. Of 300 points, day and time together get 260 and 40, and
// either one alone gets all 300. isVisibleTo() reflects the setVisible() calls of refresh() even
// before the picker is on screen.
void XoPickerViewWidget::place() {
    const bool withTime = time_->isVisibleTo(this);
    const bool withDay = calendar_->isVisibleTo(this);
    const int timeHeight = withTime ? (withDay ? kTimeHeight : height()) : 0;
    calendar_->setGeometry(0, 0, width(), std::max(0, height() - timeHeight));
    time_->setGeometry(0, height() - timeHeight, width(), timeHeight);
}

void XoPickerViewWidget::refresh() {
    ScreenView::refresh();
    auto* s = dynamic_cast<XoPickerViewController*>(screen().get());
    if (!s || !calendar_)
        return;
    const DatePickerMode mode = s->pickerMode();
    time_->setMinuteStep(s->minuteInterval());
    // The calendar shows in the two modes with a day, the time field in all but the date mode; any
    // further mode therefore shows the time alone.
    calendar_->setVisible(mode == DatePickerMode::date || mode == DatePickerMode::dateAndTime);
    time_->setVisible(mode != DatePickerMode::date);
    // Showing the controller's values is no pick of the user's.
    const QSignalBlocker quietDay(calendar_);
    const QSignalBlocker quietTime(time_);
    // The limits go in before the date: the calendar keeps its selection within them, so a new
    // date could be cut to the old range.
    if (const auto min = partsOf(s->minimumDate()))
        calendar_->setMinimumDate(dayOf(*min));
    if (const auto max = partsOf(s->maximumDate()))
        calendar_->setMaximumDate(dayOf(*max));
    if (const auto shown = partsOf(s->pickerDate())) {
        calendar_->setSelectedDate(dayOf(*shown));
        time_->setTime(QTime(shown->hour, shown->minute));
    } else {
        // With no date to show, the calendar keeps its own selection and just the time gets a
        // starting value.
        time_->setTime(QTime(kNoonHour, 0));
    }
    place();
}

// Joins the calendar's day and the field's time into one date and hands it to the controller. A
// hidden input still counts: in date mode, with 3 May at 18:00 shown, picking the 7th gives 7 May
// at 18:00, since refresh() also fills the hidden time field.
void XoPickerViewWidget::picked() {
    auto* s = dynamic_cast<XoPickerViewController*>(screen().get());
    if (!s)
        return;
    const QDate day = calendar_->selectedDate();
    const QTime time = time_->time();
    platform::DateComponents c;
    c.year = day.year();
    c.month = day.month();
    c.day = day.day();
    c.hour = time.hour();
    c.minute = time.minute();
    // The conversion can yield no date for the parts; the controller is then not called and keeps
    // what it had.
    if (const auto at = platform::Calendar(AppContext::current().zone()).date(c))
        s->dateChange(*at);
}

}  // namespace app::pdvqt
