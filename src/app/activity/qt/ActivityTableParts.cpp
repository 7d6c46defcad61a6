/*
 * Adapts one section of a controller's table to a table widget of its own, and draws the shared
 * title bar and flat button look. A TablePart stores no rows: a read locks the weak owner, asks
 * source_ for the table and forwards the call with section_ as the section, or answers with an
 * empty default if the owner or the table is gone. Taps go back to the owner through tap_.
 * PartTables keeps parts and widgets in step by index.
 */
#include "app/activity/qt/ActivityTableParts.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QResizeEvent>

#include <algorithm>
#include <utility>

#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"

namespace app::activityqt {

TablePart::TablePart(const ui::ScreenPtr& owner, int section, SourceOf source, Tap tap)
    : owner_(owner), section_(section), source_(std::move(source)), tap_(std::move(tap)) {}

// The lock ends on return, so the pointer is good just while something else holds the owner. The
// methods below use it at once and don't store it.
const ui::TableSource* TablePart::source() const {
    const auto owner = owner_.lock();
    return owner && source_ ? source_(*owner) : nullptr;
}

void TablePart::tapRow(ui::IndexPath path) {
    // The owner's intent may take the owner's widget, and with it this part's, away.
    const auto owner = owner_.lock();
    // The section is replaced on the way out: row 2 tapped in the part for section 3 reaches the
    // owner as {3, 2}.
    if (owner && tap_)
        tap_(*owner, {section_, path.row});
}

// The section asked for is ignored, because the widget sees this part as a table with the single
// section 0.
int TablePart::numberOfRows(int) const {
    const auto* s = source();
    return s ? s->numberOfRows(section_) : 0;
}

ui::CellModel TablePart::cell(ui::IndexPath path) const {
    const auto* s = source();
    return s ? s->cell({section_, path.row}) : ui::CellModel{};
}

std::optional<double> TablePart::rowHeight(ui::IndexPath path) const {
    const auto* s = source();
    return s ? s->rowHeight({section_, path.row}) : std::nullopt;
}

std::optional<ui::HeaderModel> TablePart::header(int) const {
    const auto* s = source();
    return s ? s->header(section_) : std::nullopt;
}

bool TablePart::isEditing() const {
    const auto* s = source();
    return s && s->isEditing();
}

ui::TableStyle TablePart::tableStyle() const {
    const auto* s = source();
    return s ? s->tableStyle() : ui::TableStyle::plain;
}

double TablePart::headerPadding() const {
    const auto* s = source();
    return s ? s->headerPadding() : 0;
}

void PartTables::build(const ui::ScreenPtr& owner, const std::vector<ui::Rect>& frames, QWidget* parent) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The frame's index is the section: three frames give sections 0, 1 and 2 and the object
        // names category0 to category2. The lists are appended to, so a second call would add
        // tables beside the first ones.
        auto part = std::make_shared<TablePart>(
            owner, static_cast<int>(i), [](ui::Screen& o) { return o.tableSource(); },
            [](ui::Screen& o, ui::IndexPath path) { o.tapRow(path); });
        auto* table = new ui::qt::TableWidget(part, parent);
        table->setObjectName(QStringLiteral("category%1").arg(i));
        table->setGeometry(ui::qt::toQRect(frames[i]).toRect());
        // A child added to a parent that is already visible stays hidden until it is shown.
        table->show();
        parts.push_back(std::move(part));
        tables.push_back(table);
    }
}

void PartTables::refresh() {
    for (auto* t : tables)
        t->refresh();
}

TitleBar::TitleBar(const QString& title, const QString& button, QWidget* parent) : QFrame(parent) {
    const QColor green = ui::qt::toQColor(XoColor::greenBalmorid());
    setObjectName(QStringLiteral("titleBar"));
    // The object name confines the rule to the bar. QLabel is a QFrame too, so a plain QFrame rule
    // would also border the title.
    setStyleSheet(QStringLiteral("QFrame#titleBar { background: %1; border: 1px solid black; }").arg(green.name()));
    title_ = new QLabel(title, this);
    title_->setAlignment(Qt::AlignCenter);
    // On the edition's title colour, the ink that reads there (white on the first edition's dark green only).
    const QString ink = ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name();
    title_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; background: transparent;").arg(ink));
    QFont font = ui::qt::toQFont(XoColorSelector::fontForTextWithSize(18));
    title_->setFont(font);
    button_ = new QPushButton(button, this);
    button_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                       "border-radius: 4px; padding: 2px 8px; }")
            .arg(ink));
}

void TitleBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    constexpr int kButtonWidth = 90;
    constexpr int kMargin = 8;
    // The title keeps the button's width free on both sides and so centres on the whole bar: at
    // 660 wide it runs from 98 for 464 pixels, and the button starts at 562.
    title_->setGeometry(kButtonWidth + kMargin, 0, std::max(0, width() - 2 * (kButtonWidth + kMargin)), height());
    button_->setGeometry(width() - kButtonWidth - kMargin, kMargin, kButtonWidth, std::max(0, height() - 2 * kMargin));
}

QString activityFlatButtonStyle() {
    const ui::Color c = XoColorSelector::colorForTitles();
    const ui::Color ink = XoColorSelector::colorForTextOnTitles();  // white on the first edition's green only
    // arg() fills the lowest marker left, so the calls must stay in this order: 1 to 3 the ground,
    // 4 to 6 the pressed ground, 7 to 9 the ink, which is used twice.
    return QStringLiteral(
               "QPushButton { background: rgb(%1, %2, %3); color: rgb(%7, %8, %9); border: 1px solid black; "
               "border-radius: 4px; }"
               "QPushButton:pressed { background: rgb(%4, %5, %6); }"
               "QPushButton:disabled { color: rgba(%7, %8, %9, 0.5); }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(static_cast<int>(c.red * 0.7))
        .arg(static_cast<int>(c.green * 0.7))
        .arg(static_cast<int>(c.blue * 0.7))
        .arg(static_cast<int>(ink.red))
        .arg(static_cast<int>(ink.green))
        .arg(static_cast<int>(ink.blue));
}

}  // namespace app::activityqt
