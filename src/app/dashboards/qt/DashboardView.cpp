/*
 * Paints a DashboardScreen in a single Qt widget and turns mouse, wheel and pinch input into calls
 * on that screen. The screen owns the data and the selected segment; the widget keeps only view
 * state, such as the first row shown, the pressed link and the running flip. refresh() brings the
 * buttons, the scroll position and the empty note in line with the screen, and paintEvent()
 * replays its drawings from scratch. Intents that may close the screen run while a local pointer
 * keeps it alive.
 */
#include "app/dashboards/qt/DashboardView.h"

#include <QtCore/QEvent>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGesture>
#include <QtWidgets/QGestureEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>

#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/dashboards/Texts.h"
#include "app/dashboards/qt/FinanceFrameView.h"
#include "app/dashboards/qt/XoCTViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::dashboardsqt {

using ui::qt::toQColor;
using ui::qt::toQString;

namespace {

constexpr int kBarHeight = static_cast<int>(DashboardScreen::kNavigationBarHeight);
// Also used by paintEvent() to keep the title clear of the switch.
constexpr int kSegmentWidth = 110;
constexpr int kSegmentHeight = 30;
constexpr int kTitleSize = 20;
constexpr int kSmallestTitleSize = 10;
// The space a caption keeps from a button drawn over its own.
constexpr double kCaptionGap = 8;

QRectF toQRectF(const ui::Rect& r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

}  // namespace

// One factory serves the five class names listed here, since DashboardView asks the screen for
// whatever differs between them. The commercial-terms and finance views are registered by their
// own functions.
void registerDashboardViews() {
    const auto factory = [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* {
        return new DashboardView(s, parent);
    };
    for (const char16_t* name :
         {PDVInfoVentasViewController::kMonthlyClassName, PDVInfoVentasViewController::kDailyClassName,
          ProfitLossDashboard::kDistributorClassName, ProfitLossDashboard::kPointOfSaleClassName,
          DISTAgrupacionMarcaViewController::kClassName})
        ui::qt::ViewRegistry::add(name, factory);
    registerCommTermsViews();
    registerFinanceViews();
}

DashboardView::DashboardView(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent), flip_(std::make_unique<ui::qt::FlipTransition>(this)) {
    setObjectName(QStringLiteral("dashboard"));
    grabGesture(Qt::PinchGesture);
    back_ = new QPushButton(toQString(dashboard_texts::kAtras), this);
    back_->setObjectName(QStringLiteral("atras"));
    back_->setGeometry(8, 7, 70, 30);
    connect(back_, &QPushButton::clicked, this, [this] {
        const auto keep = this->screen();  // closing may drop this widget
        if (auto* d = dashboard())
            d->closeModal();
    });
    const auto titles = dashboard() ? dashboard()->segmentTitles() : std::vector<std::u16string>{};
    // The switch exists only for exactly two titles. Otherwise both pointers stay null, which is
    // why resizeEvent() and refresh() test them.
    if (titles.size() == 2) {
        segment0_ = new QPushButton(toQString(titles[0]), this);
        segment1_ = new QPushButton(toQString(titles[1]), this);
        segment0_->setObjectName(QStringLiteral("segment0"));
        segment1_->setObjectName(QStringLiteral("segment1"));
        int i = 0;
        for (auto* b : {segment0_, segment1_}) {
            b->setCheckable(true);
            // i is captured by value, so each button keeps its own index, 0 or 1, after the loop
            // moves on.
            connect(b, &QPushButton::clicked, this, [this, i] { choose(i); });
            ++i;
        }
    }
    empty_ = new QLabel(toQString(dashboard_texts::kSinDatos), this);
    empty_->setObjectName(QStringLiteral("dashboardEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    // The label covers the table, so it lets the mouse through to the view beneath.
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_->setStyleSheet(QStringLiteral("QLabel { color: rgb(90, 90, 90); font-size: 20px; }"));
    empty_->hide();
    resize(sizeHint());
    // Comes last because it sets the state of the buttons and the label made above.
    refresh();
}

// Takes a picture of the table before and after the change and lets the flip turn one into the
// other. The old picture and the old segment must be taken before changeView(), which replaces
// them.
void DashboardView::choose(int segment) {
    const auto keep = screen();
    auto* d = dashboard();
    if (!d)
        return;
    flip_->finish();  // a flip under way ends on the table it was turning to
    const int before = d->selectedSegment();
    const QRect area = tableArea();
    QPixmap old = grab(area);
    d->changeView(segment);
    // Needed even when the segment stays the same: a checkable button toggles itself when clicked,
    // and this sets both back to what the screen says.
    refresh();
    // No flip if the view now has another screen or if the shown table did not change, as when the
    // current segment is touched again.
    if (dashboard() != d || d->selectedSegment() == before)
        return;
    // Segment 1 turns in from the left, segment 0 back from the right.
    flip_->start(
        area, std::move(old), grab(area),
        d->selectedSegment() > before ? ui::qt::FlipTransition::From::left : ui::qt::FlipTransition::From::right);
}

// The screen gives the table's frame relative to its content, so contentOrigin() is added as in
// paintEvent(). Rounding goes outward to whole pixels: a span from 10.4 to 20.2 becomes 10 to 21.
// Without a dashboard the rectangle is empty and contains no point.
QRect DashboardView::tableArea() const {
    const auto* d = dashboard();
    if (!d)
        return {};
    return toQRectF(d->tableFrame()).translated(0, d->contentOrigin()).toAlignedRect();
}

// Null when the view's screen is missing or of another type, so callers test the result.
DashboardScreen* DashboardView::dashboard() const {
    return dynamic_cast<DashboardScreen*>(screen().get());
}

void DashboardView::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The switch is laid out from the right edge: at a width of 1024, segment 1 starts at 1016 -
    // 110 = 906 and segment 0 at 796.
    const int right = width() - 8;
    if (segment1_)
        segment1_->setGeometry(right - kSegmentWidth, 7, kSegmentWidth, kSegmentHeight);
    if (segment0_)
        segment0_->setGeometry(right - 2 * kSegmentWidth, 7, kSegmentWidth, kSegmentHeight);
}

void DashboardView::refresh() {
    if (auto* d = dashboard()) {
        if (segment0_)
            segment0_->setChecked(d->selectedSegment() == 0);
        if (segment1_)
            segment1_->setChecked(d->selectedSegment() == 1);
        // The new table may be shorter than the old one. With 30 rows and 12 visible the last
        // first row is 18, so 25 becomes 18; with 5 rows, max() turns -7 into 0, as std::clamp
        // needs an upper bound not below the lower.
        firstRow_ = std::clamp(firstRow_, 0, std::max(0, d->numberOfRows() - visibleRows()));
        if (empty_) {
            empty_->setGeometry(tableArea());  // where the rows would be, under the frame's headers
            // The note waits until generation() is above 0 and loading has ended, so a table still
            // being fetched is not announced as empty.
            empty_->setVisible(d->generation() > 0 && !d->loading() && d->nothingToShow());
        }
    }
    ScreenView::refresh();
}

// Counts whole rows only: a table 250 high with rows of 24 gives 10. A row height of zero or less
// gives 0 and avoids the division.
int DashboardView::visibleRows() const {
    const auto* d = dashboard();
    if (!d || d->rowHeight() <= 0)
        return 0;
    return static_cast<int>(std::floor(d->tableFrame().height() / d->rowHeight()));
}

// Qt delivers gestures through event(), with no handler of their own. Gesture events end here; the
// rest go on to ScreenView.
bool DashboardView::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        // A pinch closes the dashboard once it ends (a gesture delivered whole, without its start, counts too).
        auto* pinch = gestures->gesture(Qt::PinchGesture);
        if (pinch && pinch->state() != Qt::GestureStarted && pinch->state() != Qt::GestureUpdated &&
            pinch->state() != Qt::GestureCanceled) {
            // The pinch may close the screen and drop this widget, so after the call only the
            // event is touched, no member.
            const auto keep = screen();
            screen()->pinch();
        }
        gestures->accept();
        return true;
    }
    return ScreenView::event(event);
}

void DashboardView::paintEvent(QPaintEvent*) {
    const auto* d = dashboard();
    if (!d)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(236, 238, 232));
    // The navigation bar: the theme's title colour and the title centred in white.
    p.fillRect(QRect(0, 0, width(), kBarHeight), toQColor(XoColorSelector::colorForTitles()));
    // The title: bold 20, white with a half-black shadow, its font shrinking until the text fits the bar.
    const QRect titleRect(90, 1, width() - 2 * kSegmentWidth - 110, kBarHeight);
    QFont bold = p.font();
    bold.setBold(true);
    bold.setPixelSize(kTitleSize);
    const QString title = toQString(d->navigationTitle());
    // Shrinks a pixel at a time and stops at kSmallestTitleSize, even if the text is still too
    // wide.
    while (bold.pixelSize() > kSmallestTitleSize && QFontMetrics(bold).horizontalAdvance(title) > titleRect.width())
        bold.setPixelSize(bold.pixelSize() - 1);
    p.setFont(bold);
    p.setPen(QColor(0, 0, 0, 128));
    p.drawText(titleRect, Qt::AlignCenter, title);
    p.setPen(toQColor(XoColorSelector::colorForTextOnTitles()));
    p.drawText(titleRect.translated(0, -1), Qt::AlignCenter, title);

    const double origin = d->contentOrigin();
    // From here to the matching restore(), drawing uses the screen's content coordinates. The clip
    // set inside is undone with it, otherwise the links bar would be cut to the table.
    p.save();
    p.translate(0, origin);
    ui::qt::paintDisplayList(p, d->frameDrawing());
    const auto table = d->tableFrame();
    p.setClipRect(toQRectF(table));
    // Draws one row more than fits whole, to fill the strip left at the bottom; the clip cuts it.
    // Each row draws from its own origin: with firstRow_ 3 and rows of 24, row 5 lands 48 below
    // the table's top.
    for (int row = firstRow_; row < d->numberOfRows() && row < firstRow_ + visibleRows() + 1; ++row) {
        p.save();
        p.translate(table.x(), table.y() + (row - firstRow_) * d->rowHeight());
        ui::qt::paintDisplayList(p, d->rowDrawing(row));
        p.restore();
    }
    if (d->loading())
        p.fillRect(toQRectF(table), QColor(0, 0, 0, 90));
    p.restore();

    // A button drawn later over the end of an earlier one (the distributor's first two) hides that end: the
    // earlier one's caption keeps to what stays in view.
    const auto links = d->links();
    // Link frames are used without contentOrigin(), here and in linkAt(), so what is painted and
    // what is touched agree.
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto& link = links[i];
        const QRectF frame = toQRectF(link.frame);
        QRectF room = frame;
        for (std::size_t j = i + 1; j < links.size(); ++j) {
            const QRectF over = toQRectF(links[j].frame);
            if (!over.intersects(room))
                continue;
            // A later button at 180 over one spanning 0 to 200 leaves the caption 0 to 172, the
            // gap of 8 included. One that starts at or before the room's left edge pushes that
            // edge right instead.
            if (over.left() > room.left())
                room.setRight(std::min(room.right(), over.left() - kCaptionGap));
            else
                room.setLeft(std::max(room.left(), over.right() + kCaptionGap));
        }
        const bool pressed = pressedLink_ && *pressedLink_ == link.tag;
        ui::qt::ImageCatalogue::draw(p, XoColorSelector::imageForEdition(pressed ? link.highlighted : link.image),
                                     frame, ui::ImageFill::stretch, room);
    }
    // Painted last, over the rows, and outside the translation, because the flip's area came from
    // tableArea() in widget coordinates.
    flip_->paint(p);
}

std::optional<int> DashboardView::linkAt(QPointF point) const {
    const auto* d = dashboard();
    if (!d)
        return std::nullopt;
    for (const auto& link : d->links())
        if (toQRectF(link.frame).contains(point))
            return link.tag;
    return std::nullopt;
}

// A press on a link is kept from ScreenView and repaints the button as highlighted. A press on the
// table starts a possible drag, unless a flip is running.
void DashboardView::mousePressEvent(QMouseEvent* event) {
    pressedLink_ = linkAt(event->position());
    if (pressedLink_) {
        update();
        return;
    }
    if (tableArea().contains(event->position().toPoint()) && !flip_->running()) {
        rowsPress_.press(event->position());
        // The row the drag starts from, which mouseMoveEvent() measures against.
        pressRow_ = firstRow_;
    }
    ScreenView::mousePressEvent(event);
}

void DashboardView::mouseMoveEvent(QMouseEvent* event) {
    const auto* d = dashboard();
    if (rowsPress_.pressed() && d && d->rowHeight() > 0) {
        // The target is worked out from the press and not from the last move, so rounding does not
        // add up. With rows of 24 and pressRow_ 10, moving up 50 gives lround(-50 / 24) = -2 and
        // shows row 12 first.
        rowsPress_.move(event->position());
        // The rows stay under the finger: one row for each row's height it moved.
        if (rowsPress_.dragging())
            scrollTo(pressRow_ - static_cast<int>(std::lround((event->position().y() - rowsPress_.start().y()) /
                                                               d->rowHeight())));
    }
    ScreenView::mouseMoveEvent(event);
}

// Keeps the same limits as refresh(), and repaints only if the first row really changes.
void DashboardView::scrollTo(int row) {
    const auto* d = dashboard();
    if (!d)
        return;
    const int first = std::clamp(row, 0, std::max(0, d->numberOfRows() - visibleRows()));
    if (first != firstRow_) {
        firstRow_ = first;
        update();
    }
}

void DashboardView::mouseReleaseEvent(QMouseEvent* event) {
    // Ends a drag in either case, before the branch on the pressed link.
    rowsPress_.release();
    if (!pressedLink_) {
        ScreenView::mouseReleaseEvent(event);
        return;
    }
    // The tag is copied before the reset, and the button is repainted as released wherever the
    // touch ends. Off the links, linkAt() has no value and so equals no tag.
    const int tag = *pressedLink_;
    pressedLink_.reset();
    update();
    // A touch that ends inside the button it began on.
    if (linkAt(event->position()) == tag) {
        // tapLink() may close the screen and this widget with it, so no member is used after it.
        const auto keep = screen();
        if (auto* d = dashboard())
            d->tapLink(tag);
    }
}

void DashboardView::wheelEvent(QWheelEvent* event) {
    const auto* d = dashboard();
    if (!d)
        return;
    // A wheel notch is usually 120 units, positive when turned away from the user, so one notch
    // moves one row toward the top.
    scrollTo(firstRow_ - event->angleDelta().y() / 120);
}

}  // namespace app::dashboardsqt
