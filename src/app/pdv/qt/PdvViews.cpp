/*
 * Puts two screens on the view registry and builds their widgets from the kit's table plus a few
 * controls of their own. In both, a tap goes to the controller, reached by casting the held
 * screen, and refresh() copies the controller's state back into the children; the constructors end
 * with a refresh() so that the widgets start filled. The list's buttons have places that depend on
 * the size alone, set in resizeEvent(). The sheet's bar follows an item of the table's canvas, so
 * it is placed again after a resize and after a refresh.
 */
#include "app/pdv/qt/PdvViews.h"

#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/Texts.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

using ui::qt::toQString;

namespace {

PVRootView* listOf(const ui::ScreenPtr& s) {
    return dynamic_cast<PVRootView*>(s.get());
}

QString buttonStyle() {
    const ui::Color c = XoColorSelector::colorForTitles();
    // The caption in the ink that reads on the edition's colour (white on the first's dark green only).
    const ui::Color ink = XoColorSelector::colorForTextOnTitles();
    // arg() fills the lowest-numbered marker left, so the calls must follow the order red, green,
    // blue of the background, then of the ink. The ink's markers occur twice and one arg() fills
    // both: the disabled caption is the same ink at 40% opacity.
    return QStringLiteral(
               "QPushButton { background: rgb(%1, %2, %3); color: rgb(%4, %5, %6); border-radius: 4px; }"
               "QPushButton:disabled { color: rgba(%4, %5, %6, 0.4); }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(static_cast<int>(ink.red))
        .arg(static_cast<int>(ink.green))
        .arg(static_cast<int>(ink.blue));
}

}  // namespace

void registerPdvViews() {
    ui::qt::ViewRegistry::add(PVRootView::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new PVRootViewWidget(s, parent); });
    ui::qt::ViewRegistry::add(PVHorecaFilter::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVHorecaFilterWidget(s, parent);
    });
}

PVRootViewWidget::PVRootViewWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    table_ = new ui::qt::TableWidget(screen, this);
    front_ = new QPushButton(this);
    front_->setObjectName(QStringLiteral("frontSwitch"));
    right_ = new QPushButton(this);
    right_->setObjectName(QStringLiteral("rightButton"));
    filter_ = new QPushButton(this);
    filter_->setObjectName(QStringLiteral("filterButton"));
    for (auto* b : {front_, right_, filter_})
        b->setStyleSheet(buttonStyle());
    const auto intent = [this](void (PVRootView::*action)()) {
        return [this, action] {
            // The intent may replace what the widget shows; the screen stays alive through the widget.
            if (auto* list = listOf(this->screen()))
                (list->*action)();
        };
    };
    QObject::connect(front_, &QPushButton::clicked, this, intent(&PVRootView::tapFrontSwitch));
    QObject::connect(right_, &QPushButton::clicked, this, intent(&PVRootView::tapRightButton));
    QObject::connect(filter_, &QPushButton::clicked, this, intent(&PVRootView::tapFilterButton));
    refresh();
}

void PVRootViewWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    const int w = width();
    // The front switch takes what the right-hand button leaves. At 768 wide it runs from 10 to 648
    // and the other button from 656 to 758, so there are 8 points between them and 10 at the edge.
    front_->setGeometry(10, 10, w - 130, 40);
    right_->setGeometry(w - 112, 10, 102, 40);
    table_->setGeometry(0, kFrontPanelHeight, w, std::max(0, height() - kFrontPanelHeight));
    // The filter button covers the table's top left corner, 5 points below its top edge, so it has
    // to stay above the table in the stacking order.
    filter_->setGeometry(0, kFrontPanelHeight + 5, kFilterWidth - 5, 40);
    filter_->raise();
}

void PVRootViewWidget::refresh() {
    ScreenView::refresh();
    const auto* list = listOf(screen());
    // filter_ is the last child the constructor makes: once it is set, the table and the other two
    // buttons exist too.
    if (!list || !filter_)
        return;
    table_->refresh();
    setButtonTitle(filter_, toQString(list->filterButtonTitle()));
    setButtonTitle(front_, toQString(list->frontSwitchTitle()));
    setButtonTitle(right_, toQString(list->rightButtonTitle()));
    right_->setEnabled(list->rightButtonEnabled());
}

// The Horeca channel sheet.

namespace {

constexpr double kHorecaBarWidth = 320;
constexpr double kHorecaBarRadius = 10;

}  // namespace

PVHorecaFilterWidget::PVHorecaFilterWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background: white;"));
    table_ = new ui::qt::TableWidget(screen, this);
    // In the section's header, so that it scrolls with the channels.
    bar_ = new PdvNavigationBar(pdv_texts::kCanalHoreca, pdv_texts::kAceptar, kHorecaBarRadius, table_->canvas());
    QObject::connect(bar_->rightButton(), &QPushButton::clicked, this, [this] {
        // "Aceptar" dismisses the sheet: the widget keeps the screen alive through the call.
        const ui::ScreenPtr keep = this->screen();
        if (auto* sheet = dynamic_cast<PVHorecaFilter*>(keep.get()))
            sheet->backAction();
    });
    refresh();
}

void PVHorecaFilterWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The table is sized first, because placeBar() reads the bar's place from the table's canvas.
    table_->setGeometry(rect());
    placeBar();
}

void PVHorecaFilterWidget::refresh() {
    ScreenView::refresh();
    // The bar is made after the table, so this test covers both pointers.
    if (!bar_)
        return;
    table_->refresh();
    placeBar();
}

// Looks through the canvas's current items for the header of section 0 and puts the bar at that
// item's top left corner. The item gives just the position; width and height are the bar's own.
// The bar is a child of the canvas, so the item's rect is used without converting it.
void PVHorecaFilterWidget::placeBar() {
    for (const auto& item : table_->canvas()->items()) {
        if (item.kind == ui::qt::TableCanvas::Item::Kind::header && item.path.section == 0) {
            bar_->setGeometry(static_cast<int>(item.rect.x()), static_cast<int>(item.rect.y()),
                              static_cast<int>(kHorecaBarWidth), PdvNavigationBar::kHeight);
            bar_->show();
            bar_->raise();
            return;
        }
    }
    // With no such header among the items there is no place for the bar, and it would otherwise
    // stay where it last was.
    bar_->hide();
}

}  // namespace app::pdvqt
