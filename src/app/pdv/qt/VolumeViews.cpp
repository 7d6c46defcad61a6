/*
 * Draws the sales-volume screen of the PDV area: a scrolling data grid or report under one column
 * header, a totals panel over them, and a line editor embedded on top. The controller holds the
 * state: clicks and taps call its methods, and refresh() reads back titles, frames and visibility
 * and sizes the grids. The grids and the panel keep a weak pointer and fetch the controller for
 * each paint or tap, doing nothing until it is loaded. The editor is built through the view
 * registry, so registerVolumeViews() has to run before a line is opened.
 */
#include "app/pdv/qt/VolumeViews.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

#include "app/pdv/VolumeTexts.h"
#include "app/pdv/XoVolumePotential.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/Fade.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

namespace {

constexpr int kVolBarHeight = 44;
constexpr int kVolColumnHeaderY = 119;
constexpr int kVolColumnHeaderHeight = 30;
// Tied to the six texts volDrawColumns() takes and to the captions, starts and widths arrays of
// the header, which all have to change together with it.
constexpr int kVolColumns = 6;
// Shared by painting, hit testing and the scroll height of the data grid, so a row is tapped
// exactly where it is drawn.
constexpr double kVolCellHeight = 42;
// The report's rows start under the column header, which the report's frame reaches above: its scroll area starts
// there, so that no row scrolls over the header or the button beside it.
constexpr int kVolReportTableY = 50;
// The months of an open report row lie below its 42 high columns: heads from 45 to 75, values from
// 75 to 105. The row height the report gives for an open row has to reach 105, or the next row is
// drawn over the values.
constexpr int kVolMonthBarY = 45;
constexpr int kVolMonthRowY = 75;
constexpr int kVolMonthWidth = 83;
constexpr int kVolMonthLabelWidth = 80;
constexpr int kVolTotalsBar = 40;
constexpr int kVolTotalsRow = 44;
constexpr int kVolEditorX = 619;
constexpr int kVolEditorY = 50;
constexpr int kVolEditorHeight = 536;

// The colours are read once, when the button is made. A later change in the selector does not
// reach existing buttons, while the parts filled in the paint events read it at each paint.
QString volBarButtonStyle() {
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid black; }")
        .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name(),
             ui::qt::toQColor(XoColorSelector::colorForTitles()).name());
}

QPushButton* volFlatButton(const char16_t* text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    setButtonTitle(b, ui::qt::toQString(text));
    b->setObjectName(QString::fromLatin1(name));
    b->setStyleSheet(volBarButtonStyle());
    return b;
}

// The column of index c of a grid `width` wide: x = c × (w + 1) (1 for the first), width w − 2 (w − 20 last).
QRectF volColumnLabel(int c, double width) {
    // Rounded down so that every column starts on a whole pixel. A width of 1004 gives w = 167 and
    // starts at 0, 168, 336, 504, 672 and 840, the same as the fixed header's.
    const double w = std::floor(width / kVolColumns);
    const double x = c == 0 ? 1 : c * (w + 1);
    return {x, 1, c == kVolColumns - 1 ? w - 20 : w - 2, 40};
}
// The frame round a cell; lastTrim shortens the last column only. At a width of 1004 it runs from
// 840 to 1004 with the data grid's trim of 3, and to 1003 with the report's 4, while its
// right-aligned text ends at 987, clear of the frame.
QRectF volColumnBox(int c, double width, double lastTrim) {
    const double w = std::floor(width / kVolColumns);
    return {c * (w + 1), 0, c == kVolColumns - 1 ? w - lastTrim : w, kVolCellHeight};
}

// Draws one row from y = 0, so the caller first translates the painter to the row's top. It leaves
// the thin grey pen set, and callers wrap it in save() and restore().
void volDrawColumns(QPainter& p, const std::array<std::u16string, 6>& texts, double width, double lastTrim,
                    const QColor& color) {
    ui::FontSpec font = XoColorSelector::fontForTextWithSize(15);
    font.size = 13;
    for (int c = 0; c < kVolColumns; ++c) {
        // Wrapped through the kit's text layout, so that what a cell shows is recorded with its box.
        const QRectF label = volColumnLabel(c, width);
        ui::DisplayList cell;
        cell.wrappedText(ui::Rect(label.x(), label.y(), label.width(), label.height()),
                         texts[static_cast<std::size_t>(c)], font,
                         ui::Color::rgb(color.red(), color.green(), color.blue(), color.alphaF()),
                         c == kVolColumns - 1 ? ui::TextAlignment::right : ui::TextAlignment::center,
                         ui::kUnlimitedLines, ui::VerticalAlignment::center);
        ui::qt::paintDisplayList(p, cell);
        p.setPen(QPen(QColor(128, 128, 128), 0.8));
        p.drawRect(volColumnBox(c, width, lastTrim));
    }
}

}  // namespace

void registerVolumeViews() {
    ui::qt::ViewRegistry::add(XoVolumePotential::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new XoVolumePotentialWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoVPItem::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new XoVPItemWidget(s, parent); });
}

// The grids' scrolling.

VolumeRowsGrid::VolumeRowsGrid(std::weak_ptr<ui::Screen> screen, QWidget* parent)
    : QWidget(nullptr), screen_(std::move(screen)) {
    // The area belongs to the parent and setWidget() hands the grid to the area, which is why the
    // base starts without a parent. Placing and hiding therefore go through scrollArea(), not
    // through the grid.
    area_ = new QScrollArea(parent);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears both the viewport and the grid inside it, as setWidget() turns on the grid's own
    // background fill. The screen's painted background then shows between and below the rows.
    area_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    area_->viewport()->setAutoFillBackground(false);
    // The grid takes the viewport's width and grows to its height, but never below the minimum
    // height set by fitRows(); that minimum is what creates the scrolling range.
    area_->setWidgetResizable(true);
    area_->setWidget(this);
}

// Null both when the controller is gone and when it is not loaded yet. The raw pointer does not
// keep the controller alive, so code that can lead to its release, such as tapped(), holds its own
// lock instead.
XoVolumePotential* VolumeRowsGrid::screen() const {
    auto* s = dynamic_cast<XoVolumePotential*>(screen_.lock().get());
    return s && s->loaded() ? s : nullptr;
}

// Has to run again whenever the number or the height of the rows changes, which the screen's
// refresh() does. Rounding up keeps a fractional last row from being cut.
void VolumeRowsGrid::fitRows() {
    setMinimumHeight(static_cast<int>(std::ceil(rowsHeight())));
}

void VolumeRowsGrid::mousePressEvent(QMouseEvent* event) {
    // Followed on the screen: the grid itself moves while it scrolls.
    press_.press(event->globalPosition());
    // The bar's value at the press is the base for the whole drag, so the moves do not add up
    // rounding errors. Pressed at y = 300 with the bar at 100 and dragged up to 240, the bar goes
    // to 100 + 60 = 160; setValue() keeps it within its range.
    pressValue_ = area_->verticalScrollBar()->value();
}

void VolumeRowsGrid::mouseMoveEvent(QMouseEvent* event) {
    press_.move(event->globalPosition());
    if (press_.dragging())
        area_->verticalScrollBar()->setValue(
            pressValue_ - static_cast<int>(std::lround(event->globalPosition().y() - press_.start().y())));
}

void VolumeRowsGrid::mouseReleaseEvent(QMouseEvent* event) {
    // The tap is passed in the grid's own coordinates, which already include the scrolled part, so
    // rowAt() needs no scroll offset.
    if (press_.release())
        tapped(event->position());
}

// The data grid.

VolumeDataGrid::VolumeDataGrid(std::weak_ptr<ui::Screen> screen, QWidget* parent)
    : VolumeRowsGrid(std::move(screen), parent) {}

double VolumeDataGrid::rowsHeight() const {
    const auto* s = screen();
    return s ? s->data().numberOfRows(0) * kVolCellHeight : 0;
}

// A point at y = 100 gives 100 / 42 = 2.38, so row 2. Below the last row, or without a loaded
// controller, the answer is -1, which tapped() ignores.
int VolumeDataGrid::rowAt(QPointF p) const {
    const auto* s = screen();
    if (!s)
        return -1;
    const int row = static_cast<int>(p.y() / kVolCellHeight);
    return row >= 0 && row < s->data().numberOfRows(0) ? row : -1;
}

// The same rectangles that rowAt() resolves, in the grid's coordinates, each labelled with the
// row's first column: row 2 spans 84 to 126.
std::vector<ui::qt::TapTarget> VolumeDataGrid::tapTargets() const {
    std::vector<ui::qt::TapTarget> out;
    if (const auto* s = screen())
        for (int r = 0; r < s->data().numberOfRows(0); ++r) {
            const auto texts = s->data().columns(r).texts;
            out.push_back(
                {QRectF(0, r * kVolCellHeight, width(), kVolCellHeight).toRect(), ui::qt::toQString(texts.front())});
        }
    return out;
}

void VolumeDataGrid::paintEvent(QPaintEvent*) {
    const auto* s = screen();
    if (!s)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& data = s->data();
    for (int r = 0; r < data.numberOfRows(0); ++r) {
        p.save();
        p.translate(0, r * kVolCellHeight);
        // Filled before the columns, or it would cover their texts and frames. The selected row is
        // light blue while editing and grey otherwise.
        if (data.isSelected(r))
            p.fillRect(QRectF(0, 0, width(), kVolCellHeight), data.isEditing() ? QColor(170, 200, 255) : Qt::lightGray);
        const auto cols = data.columns(r);
        volDrawColumns(p, cols.texts, width(), 3, cols.competitor ? QColor(Qt::blue) : QColor(Qt::black));
        p.restore();
    }
}

void VolumeDataGrid::tapped(QPointF at) {
    // Keeps the controller alive through both calls, since whoever reacts to the notification may
    // let go of it.
    const auto keep = screen_.lock();
    auto* s = dynamic_cast<XoVolumePotential*>(keep.get());
    const int row = rowAt(at);
    if (!s || !s->loaded() || row < 0)
        return;
    s->data().tapRow(row);
    s->notifyChanged();
}

// The report.

VolumeReportGrid::VolumeReportGrid(std::weak_ptr<ui::Screen> screen, QWidget* parent)
    : VolumeRowsGrid(std::move(screen), parent) {}

double VolumeReportGrid::rowsHeight() const {
    const auto* s = screen();
    const int rows = s ? s->informe().numberOfRows(0) : 0;
    // The bottom of the last row is the sum of all heights. With no rows there is no last row to
    // ask for, hence the separate 0.
    return rows > 0 ? rowRect(rows - 1).bottom() : 0;
}

// Rows differ in height, so the top is found by adding up the rows above: with heights of 42, 110
// and 42, row 2 runs from 152 to 194. The row has to exist, because its height is dereferenced
// unchecked. Each call walks the rows above, so loops over all rows grow with the square of their
// number.
QRectF VolumeReportGrid::rowRect(int row) const {
    const auto* s = screen();
    if (!s)
        return {};
    double y = 0;
    for (int r = 0; r < row; ++r)
        y += *s->informe().rowHeight({0, r});
    return {0, y, static_cast<double>(width()), *s->informe().rowHeight({0, row})};
}

int VolumeReportGrid::rowAt(QPointF p) const {
    const auto* s = screen();
    if (!s)
        return -1;
    // QRectF::contains() counts the edges as inside, so a point exactly between two rows goes to
    // the upper one.
    for (int r = 0; r < s->informe().numberOfRows(0); ++r)
        if (rowRect(r).contains(p))
            return r;
    return -1;
}

std::vector<ui::qt::TapTarget> VolumeReportGrid::tapTargets() const {
    std::vector<ui::qt::TapTarget> out;
    if (const auto* s = screen())
        for (int r = 0; r < s->informe().numberOfRows(0); ++r)
            out.push_back({rowRect(r).toRect(), QString::number(r + 1)});
    return out;
}

void VolumeReportGrid::paintEvent(QPaintEvent*) {
    const auto* s = screen();
    if (!s)
        return;
    QPainter p(this);
    const auto& report = s->informe();
    for (int r = 0; r < report.numberOfRows(0); ++r) {
        const QRectF rect = rowRect(r);
        p.save();
        p.translate(0, rect.y());
        volDrawColumns(p, report.columns(r), width(), 4, Qt::black);
        // Only an open row has the month strip. The twelve cells step by 83 from x = 7, so the
        // last starts at 920; its frame is 78 wide instead of 82 and ends at 998, inside the last
        // column.
        if (report.isOpen(r)) {
            const auto months = report.monthTexts(r);
            QFont font = p.font();
            font.setPixelSize(11);
            p.setFont(font);
            for (int m = 0; m < 12; ++m) {
                const QRectF head(7 + kVolMonthWidth * m, kVolMonthBarY, kVolMonthLabelWidth, 30);
                p.fillRect(head, QColor(230, 230, 230));
                // Set anew for every month, because the frame drawn at the end of the previous one
                // leaves the grey outline pen.
                p.setPen(Qt::darkGray);
                ui::qt::drawRecordedText(p, head, Qt::AlignCenter, ui::qt::toQString(vol_t::kMonths[m]));
                const QRectF cell(7 + kVolMonthWidth * m, kVolMonthRowY, kVolMonthLabelWidth, 30);
                p.setPen(Qt::black);
                ui::qt::drawRecordedText(p, cell, Qt::AlignCenter,
                                         ui::qt::toQString(months[static_cast<std::size_t>(m)]));
                p.setPen(QPen(QColor(128, 128, 128), 0.8));
                p.drawRect(QRectF(cell.x(), kVolMonthRowY, m == 11 ? 78 : 82, 30));
            }
        }
        p.restore();
    }
}

void VolumeReportGrid::tapped(QPointF at) {
    const auto keep = screen_.lock();
    auto* s = dynamic_cast<XoVolumePotential*>(keep.get());
    const int row = rowAt(at);
    if (!s || !s->loaded() || row < 0)
        return;
    // If the tap opens or closes a row, the total height changes too, so the grid relies on the
    // refresh that follows the notification to call fitRows().
    s->informe().tapRow(row);
    s->notifyChanged();
}

// The totals panel.

VolumeTotalsPanel::VolumeTotalsPanel(std::weak_ptr<ui::Screen> screen, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)) {
    toggle_ = volFlatButton(vol_t::kOcultar, this, "totalsToggle");
    // Only the controller is told. The button's new caption and the panel's new frame are read
    // from it at the next refresh of the screen.
    QObject::connect(toggle_, &QPushButton::clicked, this, [this] {
        const auto keep = screen_.lock();
        if (auto* s = dynamic_cast<XoVolumePotential*>(keep.get()); s && s->loaded())
            s->totals().changeSize();
    });
}

XoVolumePotential* VolumeTotalsPanel::screen() const {
    auto* s = dynamic_cast<XoVolumePotential*>(screen_.lock().get());
    return s && s->loaded() ? s : nullptr;
}

void VolumeTotalsPanel::refresh() {
    if (const auto* s = screen())
        setButtonTitle(toggle_, ui::qt::toQString(s->totals().rightButtonTitle()));
    // Also asked for without a controller: paintEvent() then draws nothing, so no old totals stay
    // in view.
    update();
}

void VolumeTotalsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    toggle_->setGeometry(width() - 110, 5, 100, 30);
}

void VolumeTotalsPanel::paintEvent(QPaintEvent*) {
    const auto* s = screen();
    if (!s)
        return;
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width(), kVolTotalsBar), ui::qt::toQColor(XoColorSelector::colorForTitles()));
    p.setPen(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()));
    p.drawText(QRectF(0, 0, width(), kVolTotalsBar), Qt::AlignCenter, ui::qt::toQString(vol_t::kTotales));
    const auto rows = s->totals().rows();
    QFont font = p.font();
    font.setPixelSize(16);
    p.setFont(font);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows start under the 40 high bar, so row 2 is at 40 + 88 = 128. The text is inset by 20
        // on each side, and the fill below widens the line again to the full panel; it is partly
        // transparent, letting what lies under the panel show through.
        const QRectF line(20, kVolTotalsBar + kVolTotalsRow * static_cast<double>(i), width() - 40, kVolTotalsRow);
        p.fillRect(line.adjusted(-20, 0, 20, 0), QColor(255, 255, 255, 200));
        const QColor title =
            rows[i].blue ? QColor(Qt::blue) : ui::qt::toQColor(XoColorSelector::colorForTitleInk());
        p.setPen(title);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, ui::qt::toQString(rows[i].title));
        p.setPen(rows[i].blue ? QColor(Qt::blue) : ui::qt::toQColor(XoColorSelector::colorForText()));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, ui::qt::toQString(rows[i].value));
    }
}

// The screen.

XoVolumePotentialWidget::XoVolumePotentialWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    // Taken from the base class, as the constructor's parameter has been moved from. The children
    // get it weak so that they do not prolong the controller's life.
    const std::weak_ptr<ui::Screen> weak = this->screen();
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-weight: bold; font-size: 18px;")
                              .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    back_ = volFlatButton(vol_t::kAtras, this, "back");
    switch_ = volFlatButton(vol_t::kInformeVentas, this, "switch");
    create_ = volFlatButton(vol_t::kNuevaLinea, this, "newLine");
    delete_ = volFlatButton(vol_t::kEliminar, this, "delete");
    cancel_ = volFlatButton(vol_t::kCancelar, this, "cancel");
    dump_ = volFlatButton(vol_t::kVolcado, this, "dump");
    header_ = new QWidget(this);
    header_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid white;")
                               .arg(ui::qt::toQColor(XoColorSelector::colorForTitles()).name()));
    const char16_t* captions[] = {vol_t::kColTipo,  vol_t::kColEnvase,  vol_t::kColSegmento,
                                  vol_t::kColMarca, vol_t::kColFormato, vol_t::kColVolumen};
    // Fixed positions that match volColumnBox() for rows 1004 wide, the header's own width; rows
    // of another width would no longer line up with their captions.
    const int starts[] = {0, 168, 336, 504, 672, 840};
    const int widths[] = {167, 167, 167, 167, 167, 163};
    for (int c = 0; c < kVolColumns; ++c) {
        auto* l = new QLabel(ui::qt::toQString(captions[c]), header_);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: %1; border: 1px solid black; font-size: %2px;")
                             .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name())
                             .arg(c == 5 ? 14 : 15));
        l->setGeometry(starts[c], 0, widths[c], kVolColumnHeaderHeight);
    }
    grid_ = new VolumeDataGrid(weak, this);
    report_ = new VolumeReportGrid(weak, this);
    // Made after both grids, so it is stacked above them where they overlap.
    totals_ = new VolumeTotalsPanel(weak, this);
    // Makes a click handler from a controller method. The controller is looked up at the click,
    // and a screen of another type is ignored.
    const auto intent = [this](void (XoVolumePotential::*action)()) {
        return [this, action] {
            const auto keep = this->screen();  // "Atrás" lets the navigator drop the screen
            if (auto* s = dynamic_cast<XoVolumePotential*>(keep.get()))
                (s->*action)();
        };
    };
    QObject::connect(back_, &QPushButton::clicked, this, intent(&XoVolumePotential::dismissView));
    QObject::connect(switch_, &QPushButton::clicked, this, intent(&XoVolumePotential::changeDataView));
    QObject::connect(create_, &QPushButton::clicked, this, intent(&XoVolumePotential::createNewItem));
    QObject::connect(delete_, &QPushButton::clicked, this, intent(&XoVolumePotential::deleteItem));
    QObject::connect(cancel_, &QPushButton::clicked, this, intent(&XoVolumePotential::cancelDeleteItem));
    QObject::connect(dump_, &QPushButton::clicked, this, intent(&XoVolumePotential::showConfirmationForDumpData));
    refresh();
}

XoVolumePotential* XoVolumePotentialWidget::volume() const {
    return dynamic_cast<XoVolumePotential*>(screen().get());
}

void XoVolumePotentialWidget::refresh() {
    ScreenView::refresh();
    auto* s = volume();
    if (!s || !s->loaded())
        return;  // the navigator loads the screen after making its widget
    title_->setText(ui::qt::toQString(s->title()));
    title_->setGeometry(120, 0, width() - 240, kVolBarHeight);
    back_->setGeometry(8, 7, 90, 30);
    setButtonTitle(switch_, ui::qt::toQString(s->rightButtonTitle()));
    switch_->setGeometry(width() - 168, 7, 160, 30);
    // Status 0 is the data grid and any other the report. Both stay built and only their
    // visibility changes, so each keeps its scroll position.
    const bool dataView = s->viewStatus() == 0;
    const auto place = [](QWidget* w, const ui::Rect& r) { w->setGeometry(ui::qt::toQRect(r).toRect()); };
    place(create_, s->createButtonFrame());
    place(delete_, s->deleteButtonFrame());
    place(cancel_, s->cancelButtonFrame());
    place(dump_, s->dumpButtonFrame());
    setButtonTitle(delete_, ui::qt::toQString(s->deleteButtonTitle()));
    create_->setVisible(dataView);
    delete_->setVisible(dataView);
    cancel_->setVisible(dataView && s->editing());
    dump_->setVisible(s->dumpButtonVisible());
    header_->setGeometry(10, kVolColumnHeaderY, 1004, kVolColumnHeaderHeight);
    header_->setVisible(true);
    // Compared before the new status is stored. The first pass has nothing stored and does not
    // fade, nor does a refresh that leaves the view as it was.
    if (shownStatus_ && *shownStatus_ != s->viewStatus())
        ui::qt::fadeOutAndIn(header_);  // out with the old view, in with the new one: 0.5 s each
    shownStatus_ = s->viewStatus();
    place(grid_->scrollArea(), s->dataFrame());
    grid_->scrollArea()->setVisible(dataView);
    grid_->fitRows();
    const ui::Rect r = s->reportFrame();
    place(report_->scrollArea(), ui::Rect(r.x(), r.y() + kVolReportTableY, r.width(), r.height() - kVolReportTableY));
    report_->scrollArea()->setVisible(!dataView);
    report_->fitRows();
    const ui::Rect t = s->totalsFrame();
    place(totals_, t);
    totals_->refresh();
    grid_->update();
    report_->update();
    // The embedded line editor follows the controller's.
    const auto& item = s->createIt();
    // An editor stays as long as its line is the same object, so repeated refreshes do not rebuild
    // it. When the line is gone or replaced it is hidden at once but deleted later, because this
    // can run inside a click on one of its own buttons. Clearing the pointer lets the next step
    // build the new line's editor in the same pass.
    if (editor_ && (!item || editor_->screen() != item)) {
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
    }
    if (item && !editor_) {
        editor_ = ui::qt::ViewRegistry::create(item, this);
        editor_->setGeometry(kVolEditorX, kVolEditorY, static_cast<int>(XoVPItem::kWidth), kVolEditorHeight);
        // A child added to a parent already on show stays hidden until told otherwise, and raise()
        // puts it above the grids and the totals.
        editor_->show();
        editor_->raise();
    }
    update();
}

void XoVolumePotentialWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 236, 228));
    p.fillRect(QRect(0, 0, width(), kVolBarHeight), ui::qt::toQColor(XoColorSelector::colorForTitles()));
}

// The line editor.

XoVPItemWidget::XoVPItemWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    // The editor lies over the grids, which would show between its controls without a filled
    // background.
    setAutoFillBackground(true);
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid black;")
                              .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name(),
                                   ui::qt::toQColor(XoColorSelector::colorForTitles()).name()));
    save_ = volFlatButton(vol_t::kCrear, this, "save");
    clear_ = volFlatButton(vol_t::kLimpiar, this, "clear");
    cancel_ = volFlatButton(vol_t::kCancelar, this, "cancelItem");
    canvas_ = new ui::qt::TableCanvas(this->screen(), this);
    canvas_->setStyleSheet(QStringLiteral("background: white;"));
    const auto intent = [this](void (XoVPItem::*action)()) {
        return [this, action] {
            const auto keep = this->screen();  // the owner drops the editor during the call
            if (auto* s = dynamic_cast<XoVPItem*>(keep.get()))
                (s->*action)();
        };
    };
    QObject::connect(save_, &QPushButton::clicked, this, intent(&XoVPItem::createItem));
    QObject::connect(clear_, &QPushButton::clicked, this, intent(&XoVPItem::clearItem));
    QObject::connect(cancel_, &QPushButton::clicked, this, intent(&XoVPItem::cancel));
    refresh();
}

XoVPItem* XoVPItemWidget::item() const {
    return dynamic_cast<XoVPItem*>(screen().get());
}

void XoVPItemWidget::refresh() {
    ScreenView::refresh();
    const auto* s = item();
    if (!s)
        return;
    title_->setText(ui::qt::toQString(s->title()));
    setButtonTitle(save_, ui::qt::toQString(s->rightButtonTitle()));
    // An update shows a table 50 high, a new line one of 300. The lower buttons follow it at
    // tableHeight + 51, so at 101 or 351, and end at 381 at most, within the editor's 536.
    const int tableHeight = s->isUpdate() ? 50 : 300;
    // The title spans the full width under the save button, which stays visible and clickable
    // because it was created later.
    title_->setGeometry(0, 0, static_cast<int>(XoVPItem::kWidth), 40);
    save_->setGeometry(static_cast<int>(XoVPItem::kWidth) - 100, 5, 92, 30);
    canvas_->setGeometry(0, 40, static_cast<int>(XoVPItem::kWidth), tableHeight);
    canvas_->relayout(static_cast<int>(XoVPItem::kWidth));
    // The rectangle is in the canvas's own coordinates, so it starts at 0 although the canvas sits
    // 40 below the editor's top.
    canvas_->syncFields(QRectF(0, 0, XoVPItem::kWidth, tableHeight));
    canvas_->update();
    clear_->setGeometry(8, tableHeight + 41 + 10, 92, 30);
    cancel_->setGeometry(static_cast<int>(XoVPItem::kWidth) - 100, tableHeight + 41 + 10, 92, 30);
}

void XoVPItemWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // Only children are placed by refresh(), never the editor itself, so this does not set off
    // another resize.
    refresh();
}

}  // namespace app::pdvqt
