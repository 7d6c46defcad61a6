#include "app/activity/qt/AgendaViews.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "app/activity/PlannerGeometry.h"
#include "app/activity/XoWeekCalendar.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::activityqt {

using ui::qt::toQString;

namespace {

XoWeekCalendar* agendaOf(const ui::ScreenPtr& s) {
    return dynamic_cast<XoWeekCalendar*>(s.get());
}

// Frames of the 1024 × 768 screen the agenda is laid out for.
constexpr int kStripX = 244;
constexpr int kStripY = 139;
constexpr int kStripHeight = 41;
constexpr int kHourLabelWidth = 60;
constexpr int kGridTop = kStripY + kStripHeight;

}  // namespace

void registerActivityViews() {
    ui::qt::ViewRegistry::add(XoWeekCalendar::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new WeekCalendarWidget(s, parent);
    });
}

DayGridWidget::DayGridWidget(ui::ScreenPtr screen, QWidget* parent) : QWidget(parent), screen_(std::move(screen)) {
    setObjectName(QStringLiteral("dayGrid"));
    setFixedSize(sizeHint());
}

QSize DayGridWidget::sizeHint() const {
    return {static_cast<int>(grid::kDayAreaWidth) + kHourLabelWidth, static_cast<int>(grid::kRows * grid::kRowHeight)};
}

void DayGridWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const auto rowHeight = static_cast<int>(grid::kRowHeight);
    for (int r = 0; r < grid::kRows; ++r) {
        const int y = r * rowHeight;
        // 08:00 to 21:59 at full strength.
        const bool working = r >= 8 && r < 22;
        p.fillRect(0, y, static_cast<int>(grid::kDayAreaWidth), rowHeight,
                   working ? QColor(245, 245, 245) : QColor(230, 230, 230));
        p.setPen(QColor(200, 200, 200));
        p.drawLine(0, y, static_cast<int>(grid::kDayAreaWidth), y);
        p.setPen(Qt::black);
        p.drawText(static_cast<int>(grid::kDayAreaWidth) + 8, y + 12,
                   QStringLiteral("%1:00").arg(r, 2, 10, QLatin1Char('0')));
    }
    p.setPen(QColor(200, 200, 200));
    for (int c = 1; c < 5; ++c) {
        const int x = c * static_cast<int>(grid::kColumnWidth);
        p.drawLine(x, 0, x, height());
    }
    const auto* agenda = agendaOf(screen_);
    if (!agenda)
        return;
    for (const auto& b : agenda->blocks()) {
        const QRectF r(b.frame.origin.x, b.frame.origin.y, b.frame.size.width, b.frame.size.height);
        p.fillRect(r, ui::qt::toQColor(b.colour));
        p.setPen(QPen(Qt::black, 0.5));
        p.drawRect(r);
        p.setPen(Qt::white);
        p.drawText(r.adjusted(5, 5, -5, -5), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, toQString(b.caption));
    }
}

WeekCalendarWidget::WeekCalendarWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("weekTitle"));
    title_->setAlignment(Qt::AlignCenter);
    QFont big = title_->font();
    big.setPixelSize(30);
    title_->setFont(big);
    for (int i = 0; i < 5; ++i) {
        auto* day = new QLabel(this);
        day->setAlignment(Qt::AlignCenter);
        day->setStyleSheet(QStringLiteral("background: rgb(32, 85, 39); color: white;"));
        days_.push_back(day);
        auto* badge = new QLabel(this);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.2); color: white; font-size: 11px;"));
        badge->hide();
        badges_.push_back(badge);
    }
    next_ = new QPushButton(QStringLiteral(">"), this);
    next_->setObjectName(QStringLiteral("nextWeek"));
    back_ = new QPushButton(QStringLiteral("<"), this);
    back_->setObjectName(QStringLiteral("previousWeek"));
    close_ = new QPushButton(QStringLiteral("Terminado"), this);
    close_->setObjectName(QStringLiteral("closeAgenda"));
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(false);
    grid_ = new DayGridWidget(screen, scroll_);
    scroll_->setWidget(grid_);
    // Each intent may close the agenda; the screen stays alive through this widget meanwhile.
    const auto intent = [this](auto action) {
        return [this, action] {
            if (auto* agenda = agendaOf(this->screen()))
                action(*agenda);
        };
    };
    QObject::connect(next_, &QPushButton::clicked, this, intent([](XoWeekCalendar& a) { (void)a.nextWeek(); }));
    QObject::connect(back_, &QPushButton::clicked, this, intent([](XoWeekCalendar& a) { (void)a.previousWeek(); }));
    QObject::connect(close_, &QPushButton::clicked, this, intent([](XoWeekCalendar& a) { a.close(); }));
    refresh();
}

void WeekCalendarWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    close_->setGeometry(10, 10, 110, 34);
    title_->setGeometry(kStripX, 80, 700, 50);
    back_->setGeometry(285, 92, 30, 30);
    next_->setGeometry(880, 92, 30, 30);
    const auto column = static_cast<int>(grid::kColumnWidth);
    for (int i = 0; i < 5; ++i) {
        days_[static_cast<size_t>(i)]->setGeometry(kStripX + column * i, kStripY, column, kStripHeight);
        badges_[static_cast<size_t>(i)]->setGeometry(kStripX + 1 + column * i, kStripY + kStripHeight - 14, column - 2,
                                                     14);
    }
    scroll_->setGeometry(kStripX, kGridTop, grid_->width() + 20, std::max(0, height() - kGridTop - 10));
}

void WeekCalendarWidget::refresh() {
    ScreenView::refresh();
    const auto* agenda = agendaOf(screen());
    if (!agenda || !title_)
        return;
    const auto& header = agenda->header();
    title_->setText(toQString(header.title));
    for (size_t i = 0; i < days_.size(); ++i)
        days_[i]->setText(i < header.dayTitles.size() ? toQString(header.dayTitles[i]) : QString());
    for (auto* b : badges_)
        b->hide();
    const QString badgeText = toQString(agenda->badgeText());
    for (int d : agenda->badgeDays())
        if (d >= 0 && static_cast<size_t>(d) < badges_.size()) {
            badges_[static_cast<size_t>(d)]->setText(badgeText);
            badges_[static_cast<size_t>(d)]->show();
        }
    next_->setEnabled(!agenda->building());
    back_->setEnabled(!agenda->building());
    grid_->update();
}

}  // namespace app::activityqt
