/*
 * Draws a finance screen as a title bar with two optional buttons, a generic table below it, a
 * message that replaces the table when there is nothing to show, and a loading overlay over
 * everything. One widget class serves six screen class names. refresh() copies the screen's state
 * into the children and then calls place(), which a resize also calls, because the room for the
 * title depends on the width and on which buttons show. Button taps go back to the screen.
 */
#include "app/dashboards/qt/FinanceFrameView.h"

#include <QtCore/QString>
#include <QtGui/QFontMetrics>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>

#include "app/dashboards/FinanceFrame.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::dashboardsqt {

using ui::qt::toQString;

namespace {

constexpr int kFinanceButtonWidth = 190;
constexpr int kFinanceButtonHeight = 30;
constexpr int kFinanceMargin = 8;
constexpr char16_t kFinanceLoading[] = u"Cargando...";

QString financeColour(const ui::Color& c) {
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue));
}

}  // namespace

void registerFinanceViews() {
    // The return type is spelled out so that the lambda yields the base pointer, not
    // FinanceFrameView*.
    const auto factory = [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* {
        return new FinanceFrameView(s, parent);
    };
    for (const char16_t* name :
         {u"SituacionFinancieraViewController", u"CondicionesComercialesViewController", u"RappelViewController",
          u"RappelDetailViewController", u"pagosBloqueosViewController", u"rutasFrecuenciasViewController"})
        ui::qt::ViewRegistry::add(name, factory);
}

FinanceFrameView::FinanceFrameView(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    setObjectName(QStringLiteral("financeFrame"));
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    const QString titles = financeColour(XoColorSelector::colorForTitles());
    table_ = new ui::qt::TableWidget(screen, this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("financeTitle"));
    title_->setAlignment(Qt::AlignCenter);
    // On the edition's title colour, the ink that reads there (white only on the first edition's dark green).
    const QString ink = financeColour(XoColorSelector::colorForTextOnTitles());
    title_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; font-size: 18px; }").arg(titles, ink));
    // The single arg() fills both %1 markers, so text and border share one colour.
    const QString buttonStyle =
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; "
                       "border-radius: 4px; padding: 0 6px; }")
            .arg(ink);
    left_ = new QPushButton(this);
    left_->setObjectName(QStringLiteral("financeLeft"));
    right_ = new QPushButton(this);
    right_->setObjectName(QStringLiteral("financeRight"));
    for (auto* b : {left_, right_})
        b->setStyleSheet(buttonStyle);
    QObject::connect(left_, &QPushButton::clicked, this, [this] {
        const auto keep = this->screen();  // the tap may close this widget's screen
        if (auto* f = finance())
            f->tapLeftButton();
    });
    QObject::connect(right_, &QPushButton::clicked, this, [this] {
        const auto keep = this->screen();
        if (auto* f = finance())
            f->tapRightButton();
    });
    empty_ = new QLabel(toQString(finance_texts::kSinDatos), this);
    empty_->setObjectName(QStringLiteral("financeEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 20px; }")
                              .arg(financeColour(XoColorSelector::colorForTitleInk())));
    overlay_ = new QLabel(toQString(kFinanceLoading), this);
    overlay_->setObjectName(QStringLiteral("financeOverlay"));
    overlay_->setAlignment(Qt::AlignCenter);
    // Black at 140 of 255, about 55 percent, leaves the screen visible beneath. While shown, the
    // label also receives the clicks meant for the buttons and table under it.
    overlay_->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 140); color: white; font-size: 20px; }"));
    // Comes last because refresh() checks only table_ for null, and place() uses the other
    // children unchecked.
    refresh();
}

// Null when the screen is of another type. The pointer is borrowed, which is why the tap handlers
// hold their own reference to the screen during the call.
FinanceFrameScreen* FinanceFrameView::finance() const {
    return dynamic_cast<FinanceFrameScreen*>(screen().get());
}

void FinanceFrameView::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    place();
}

void FinanceFrameView::place() {
    const int w = width();
    title_->setGeometry(0, 0, w, kBarHeight);
    // The title keeps to the bar's middle, clear of the buttons at its ends, shortened with "…" when too long.
    const bool buttons = left_->isVisibleTo(this) || right_->isVisibleTo(this);
    // Room is taken on both sides even for one button, since the title is centred on the whole
    // bar: 2 * (8 + 190 + 8) = 412, which leaves 291 for text at a width of 703. Without buttons
    // 16 is taken. isVisibleTo() is used because isVisible() stays false until the window itself
    // is shown.
    const int clear = buttons ? 2 * (kFinanceMargin + kFinanceButtonWidth + kFinanceMargin) : 2 * kFinanceMargin;
    title_->setText(title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, std::max(0, w - clear)));
    const int buttonY = (kBarHeight - kFinanceButtonHeight) / 2;
    left_->setGeometry(kFinanceMargin, buttonY, kFinanceButtonWidth, kFinanceButtonHeight);
    right_->setGeometry(w - kFinanceMargin - kFinanceButtonWidth, buttonY, kFinanceButtonWidth, kFinanceButtonHeight);
    table_->setGeometry(0, kBarHeight, w, std::max(0, height() - kBarHeight));
    empty_->setGeometry(kFinanceMargin, kBarHeight, std::max(0, w - 2 * kFinanceMargin),
                        std::max(0, height() - kBarHeight));
    overlay_->setGeometry(0, 0, w, height());
    // The title label spans the whole bar, so the buttons must lie above it. The overlay is raised
    // last to cover them too.
    left_->raise();
    right_->raise();
    overlay_->raise();
}

void FinanceFrameView::refresh() {
    ScreenView::refresh();
    const auto* f = finance();
    if (!f || !table_)
        return;
    table_->refresh();
    // Kept whole, so that a wider pane can bring back text that was cut off in a narrower one.
    fullTitle_ = toQString(f->title());
    const auto left = f->leftButtonTitle();
    const auto right = f->rightButtonTitle();
    // Visibility must be set before place() runs, as it decides the room left for the title. A
    // button without a title is hidden.
    left_->setVisible(left.has_value());
    right_->setVisible(right.has_value());
    left_->setText(left ? toQString(*left) : QString());
    right_->setText(right ? toQString(*right) : QString());
    overlay_->setVisible(f->loading());
    // The message waits for a finished reading: while loading, or with generation() still at 0,
    // the table stays even if nothingToShow() is true.
    const bool empty = !f->loading() && f->generation() > 0 && f->nothingToShow();
    empty_->setVisible(empty);
    table_->setVisible(!empty);  // the tables' headers alone would read as a failed screen
    place();
}

}  // namespace app::dashboardsqt
