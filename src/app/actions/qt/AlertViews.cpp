/*
 * Draws the alert screens as Qt widgets and sends taps back to the screen models behind them. Each
 * screen widget reads its model through screen() and a dynamic_cast, and its refresh brings the
 * child widgets in line with what the model says at that moment. Click handlers look the model up
 * again when they fire and call one of its methods, so the state stays in the model. Nested views,
 * such as a tab's list, the detail's tables and the history, are created by ViewRegistry, which
 * registerAlertViews fills and which therefore has to be filled first. Child widgets belong to
 * their Qt parent, and those being replaced go through deleteLater.
 */
#include "app/actions/qt/AlertViews.h"

#include <cmath>

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/MainTableViewController.h"
#include "app/actions/XoAlertDetail.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/ThemeControls.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/Fade.h"
#include "platform/ui/qt/PictureButton.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TapTargets.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::actionsqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQRect;
using ui::qt::toQString;

namespace {

// QRectF::toRect rounds to the nearest whole pixel, unlike the static_cast used for the badges,
// which cuts the fraction off.
QRect frameOf(const ui::Rect& r) {
    return toQRect(r).toRect();
}

// Used for the tab's own font and for measuring its title beside a badge. The two have to agree,
// or the padding worked out below would fit a different text width.
constexpr int kTabFontSize = 15;

}  // namespace

QString flatButtonStyle(bool highlighted) {
    // The components go into rgb() as whole numbers without scaling, so they have to be on the 0
    // to 255 scale. The title colour comes from a default XoUIButton and is the same in both
    // states. Each arg() fills the lowest marker left, so the order of the calls is the order red,
    // green, blue, title.
    const ui::Color c = highlighted ? XoUIButton::defaultHighlightedColor() : XoUIButton::defaultNormalColor();
    return QStringLiteral(
               "QPushButton { background: rgb(%1, %2, %3); color: %4; border-radius: 4px; "
               "border: 1px solid black; }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(toQColor(XoUIButton().titleColor()).name());
}

namespace {

// The green bar over a section of the overview; a tap opens the section's full list.
class AlertSectionHeader : public QWidget, public ui::qt::TapTargets {
  public:
    AlertSectionHeader(QString title, std::function<void()> tapped, QWidget* parent)
        : QWidget(parent), title_(std::move(title)), tapped_(std::move(tapped)) {
        setObjectName(QStringLiteral("alertSectionHeader"));
    }
    const QString& title() const { return title_; }
    // The bar is a plain widget and not a button, so it reports its whole area as one target,
    // named by its title.
    std::vector<ui::qt::TapTarget> tapTargets() const override { return {{rect(), title_}}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Colours and font are read from the theme at each paint, so a repaint is enough to pick
        // up a change. The style sheet buttons keep their colours until flatButtonStyle is applied
        // again.
        p.fillRect(rect(), toQColor(XoColorSelector::colorForTitles()));
        p.setPen(toQColor(XoColorSelector::colorForTextOnTitles()));
        p.setFont(toQFont(XoColorSelector::fontForTextWithSize(17)));
        p.drawText(rect(), Qt::AlignCenter, title_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A finger that slides off the bar before lifting cancels the tap. Both rect() and the
        // event's position are in the bar's own coordinates. The empty check matters because
        // calling an empty std::function throws.
        if (rect().contains(event->position().toPoint()) && tapped_)
            tapped_();
    }

  private:
    QString title_;
    std::function<void()> tapped_;
};

}  // namespace

void registerAlertViews() {
    // Each factory is keyed by the model's class name and gets the parent that will own the new
    // widget. A screen reached through ViewRegistry::create, like the tab lists and the detail's
    // header, depends on its entry here.
    ui::qt::ViewRegistry::add(AlertFrontPageTabs::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new AlertTabsWidget(s, parent); });
    ui::qt::ViewRegistry::add(MainTableViewController::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new AlertOverviewWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoAlertList::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new AlertListWidget(s, parent); });
    ui::qt::ViewRegistry::add(XoAlertExpandList::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new AlertExpandListWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoHDetail::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new AlertHeaderWidget(s, parent); });
    ui::qt::ViewRegistry::add(XoAlertDetail::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new AlertDetailWidget(s, parent); });
}

// Tabs -------------------------------------------------------------------------------------------------------------

AlertTabsWidget::AlertTabsWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    // A base constructor cannot reach this class's override, so each widget makes its first
    // refresh itself, once its members exist.
    refresh();
}

void AlertTabsWidget::refresh() {
    ScreenView::refresh();
    // The cast gives null for an empty screen as well as for one of another type, and the refresh
    // then leaves the children as they are.
    auto* tabs = dynamic_cast<AlertFrontPageTabs*>(screen().get());
    if (!tabs)
        return;
    // The tabs are rebuilt at each refresh. deleteLater keeps the old buttons alive until control
    // is back in the event loop, which matters when tapTab leads here while the tapped button is
    // still emitting clicked.
    for (auto* b : buttons_)
        b->deleteLater();
    buttons_.clear();
    // Badges have no member of their own and are found by object name among the direct children.
    // One already waiting for deletion may be found again by a second refresh; calling deleteLater
    // twice on it does no harm.
    for (auto* badge : findChildren<QLabel*>(QStringLiteral("tabBadge"), Qt::FindDirectChildrenOnly))
        badge->deleteLater();
    int index = 0;
    // Collected first and raised after the loop, because a sibling made later is stacked above the
    // earlier ones: the next tab would otherwise cover this tab's badge.
    std::vector<QLabel*> badges;
    for (const auto& model : tabs->buttons()) {
        auto* b = new QPushButton(toQString(model.title), this);
        b->setObjectName(QStringLiteral("tab"));
        b->setGeometry(frameOf(model.frame));
        b->setFont(toQFont(XoColorSelector::fontForTextWithSize(kTabFontSize)));
        b->setStyleSheet(flatButtonStyle(model.highlighted));
        // The position is copied into the handler, since index moves on with the loop. tapTab
        // therefore counts tabs in the order of buttons(), from 0.
        const int i = index++;
        QObject::connect(b, &QPushButton::clicked, this, [this, i] {
            if (auto* t = dynamic_cast<AlertFrontPageTabs*>(this->screen().get()))
                t->tapTab(i);
        });
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        b->show();
        buttons_.push_back(b);
        if (const auto text = model.badge()) {
            auto* badge = new QLabel(toQString(*text), this);
            badge->setObjectName(QStringLiteral("tabBadge"));
            // A long count's font shrinks inside the circle; past its least size the circle grows into a pill.
            // A badge lies on its tab's corner and takes no tap: a finger on it reaches the tab.
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The result is dereferenced without a check, so the model has to give a badge frame
            // whenever badge() gives a text. The frame is relative to the tab, hence the tab's
            // origin added below; the width is rounded up so that a fraction of a pixel does not
            // clip the count.
            const auto f = *model.badgeFrame(ui::qt::qtTextMetrics(), DetailViewController::kPageWidth);
            badge->setGeometry(static_cast<int>(model.frame.origin.x + f.origin.x),
                               static_cast<int>(model.frame.origin.y + f.origin.y),
                               static_cast<int>(std::ceil(f.size.width)), static_cast<int>(f.size.height));
            badge->setFont(toQFont(model.badgeFontFor(ui::qt::qtTextMetrics())));
            // The last tab's title moves off a pill that the page's edge pushed over it.
            const double titleRoom =
                model.titleFrame(ui::qt::qtTextMetrics(), XoColorSelector::fontForTextWithSize(kTabFontSize),
                                 DetailViewController::kPageWidth)
                    .width();
            if (titleRoom < model.frame.width())
                b->setStyleSheet(flatButtonStyle(model.highlighted) +
                                 QStringLiteral(" QPushButton { padding-right: %1px; }")
                                     .arg(static_cast<int>(std::ceil(model.frame.width() - titleRoom))));
            // The padding set above is the width the title lost, rounded up: a tab 140 wide with
            // room for 121.5 gets 19 px on the right. It is a second rule for the same selector,
            // so the colours and border of the first rule still hold.
            badge->setAlignment(Qt::AlignCenter);
            badge->setStyleSheet(
                QStringLiteral("QLabel { background: rgb(220, 0, 0); color: white; "
                               "border: 2px solid white; border-radius: 17px; font-weight: bold; }"));
            badge->show();
            badges.push_back(badge);
        }
    }
    // Over every tab: a pill reaches over the next tab's edge.
    for (auto* badge : badges)
        badge->raise();
    // The current tab's list: the overview, the tasks or the notices.
    const auto list = tabs->currentList();
    // A change of list fades the new one in over 0.5 s while the one left fades out, takes no taps and then goes;
    // lists still leaving from an earlier change go at once.
    if (list.get() != shownOverview_) {
        for (const auto& leaving : leaving_)
            ui::qt::finishFade(leaving);
        leaving_.clear();
        // Each list sits in a holder of its own, which fades: the list's own opacity is its screen's.
        if (QPointer<QWidget> old = overview_ ? overview_->parentWidget() : nullptr; old && old != this) {
            // The test against this keeps the tab widget itself from being faded and deleted if a
            // list should sit directly in it.
            old->setAttribute(Qt::WA_TransparentForMouseEvents);
            leaving_.push_back(old);
            // The handler holds a QPointer, which turns null if the holder is destroyed before the
            // fade ends.
            ui::qt::fadeWidget(old, 0.0, ui::qt::kFadeMs, [old] {
                if (old)
                    old->deleteLater();
            });
        }
        // The address serves for comparison and is not dereferenced. While it matches, a refresh
        // leaves the list's view alone, so tapping about or a changed badge does not rebuild the
        // list or start the fade again.
        shownOverview_ = list.get();
        // Cleared before the new view is made, so that a tab without a list leaves no pointer to
        // the view that is fading out.
        overview_ = nullptr;
        if (list) {
            auto* holder = new QWidget(this);
            holder->setObjectName(QStringLiteral("tabList"));
            // The holder gets its size first, because the list's geometry is taken from the
            // holder's rect.
            holder->setGeometry(frameOf(tabs->listFrame()));
            overview_ = ui::qt::ViewRegistry::create(list, holder);
            overview_->setGeometry(holder->rect());
            // Made transparent before it is shown, or the new list could flash at full strength
            // before the fade starts.
            ui::qt::setWidgetOpacity(holder, 0.0);
            holder->show();
            ui::qt::fadeWidget(holder, 1.0);
        }
    }
}

// Overview ---------------------------------------------------------------------------------------------------------

AlertOverviewWidget::AlertOverviewWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("alertOverview"));
    refresh();
}

void AlertOverviewWidget::refresh() {
    ScreenView::refresh();
    auto* overview = dynamic_cast<MainTableViewController*>(screen().get());
    if (!overview)
        return;
    // Deferred because a tap on a header can bring control here while that header is still
    // handling its mouse event.
    for (auto* h : headers_)
        h->deleteLater();
    for (auto* r : rows_)
        r->deleteLater();
    headers_.clear();
    rows_.clear();
    const int sections = overview->numberOfSections();
    for (int s = 0; s < sections; ++s) {
        auto* header = new AlertSectionHeader(
            toQString(overview->titleForSection(s)),
            [this, s] {
                if (auto* o = dynamic_cast<MainTableViewController*>(this->screen().get()))
                    o->tapInSection(s);
            },
            this);
        header->show();
        headers_.push_back(header);
        ui::qt::CardListWidget* row = nullptr;
        if (const auto list = overview->cardList(s)) {
            row = new ui::qt::CardListWidget(list, this);
            row->setObjectName(QStringLiteral("alertCards"));
            // The section number travels with the row, since its index in rows_ stops matching
            // once the sections without cards are dropped.
            row->setProperty("section", s);
            // Without this a child widget does not paint the palette's Window colour, and the tint
            // set below would not show.
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            palette.setColor(QPalette::Window, QColor(0, 0, 0, 51));  // black at 0.2
            row->setPalette(palette);
            row->show();
        }
        rows_.push_back(row);
    }
    // Sections without a card list added a null above. Removing them lets the cleanup loop and the
    // users of cardRows() dereference each entry.
    std::erase(rows_, nullptr);
    // The new children have no geometry yet, and a refresh brings no resize event that would lay
    // them out.
    layOut();
}

void AlertOverviewWidget::resizeEvent(QResizeEvent*) {
    layOut();
}

// One header bar and one row of cards (or the empty row) per section, at the widget's width.
void AlertOverviewWidget::layOut() {
    const int headerHeight = static_cast<int>(MainTableViewController::kHeaderHeight);
    const int rowHeight = static_cast<int>(MainTableViewController::kRowHeight);
    size_t row = 0;
    int y = 0;
    for (size_t s = 0; s < headers_.size(); ++s) {
        headers_[s]->setGeometry(0, y, width(), headerHeight);
        y += headerHeight;
        // Walks the rows alongside the headers. With cards in sections 0 and 2, rows_ has two
        // entries: at section 1 the next row carries the number 2, so it waits, and at section 2
        // it is placed.
        if (row < rows_.size() && rows_[row]->property("section").toInt() == static_cast<int>(s))
            rows_[row++]->setGeometry(0, y, width(), rowHeight);
        // The space is used up with or without cards, so section s starts at s times the header
        // and row heights together.
        y += rowHeight;
    }
}

// Header -----------------------------------------------------------------------------------------------------------

AlertHeaderWidget::AlertHeaderWidget(ui::ScreenPtr screen, QWidget* parent)
    : OverlaidTableView(std::move(screen), parent) {
    // The button is a child of the table's canvas, so placeOverlays can position it in the same
    // coordinates as the rows. It stays hidden until a place for it is known.
    clearDate_ = new ui::qt::PictureButton({XoHDetail::kClearDateImage}, {XoHDetail::kClearDateImage}, QString(),
                                           table()->canvas());
    clearDate_->setObjectName(QStringLiteral("cleanFechaCompromiso"));
    clearDate_->hide();
    QObject::connect(clearDate_, &QAbstractButton::clicked, this, [this] {
        // Clearing reloads the table, which takes this button away.
        const ui::ScreenPtr keep = this->screen();
        // keep holds the screen for the length of the call, whatever the reload does to the
        // widget.
        if (auto* h = dynamic_cast<XoHDetail*>(keep.get()))
            h->cleanFechaCompromiso();
    });
    refresh();
}

void AlertHeaderWidget::placeOverlays() {
    // Covers a call that arrives before the constructor has made the button.
    if (!clearDate_)
        return;
    auto* h = dynamic_cast<XoHDetail*>(screen().get());
    // The button needs two things: a date that can be cleared and a rectangle for the commitment
    // row. If either is missing, it is hidden.
    const auto row = h && h->showsClearButton() ? table()->rectFor({0, XoHDetail::kCommitmentRow}) : std::nullopt;
    if (!row) {
        clearDate_->hide();
        return;
    }
    // At its place in the row, kept inside the table where the row's inset would push it past the edge.
    const QRect frame = frameOf(XoHDetail::kClearDateFrame);
    // For example, with the row at x 10, a frame at x 600 that is 40 wide and a canvas of 630, the
    // row asks for 610 but the button goes to 590, flush with the right edge.
    const int x = std::min(static_cast<int>(row->x()) + frame.x(), table()->canvas()->width() - frame.width());
    clearDate_->setGeometry(x, static_cast<int>(row->y()) + frame.y(), frame.width(), frame.height());
    clearDate_->show();
    clearDate_->raise();
}

// Detail -----------------------------------------------------------------------------------------------------------

AlertDetailWidget::AlertDetailWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("alertDetail"));
    // Inside the constructor the plain name screen means the parameter, which has been moved from;
    // this->screen() reaches the stored one.
    auto* detail = dynamic_cast<XoAlertDetail*>(this->screen().get());
    // Turns a method of the detail into a click handler. The handler copies this and the method
    // pointer, so it outlives this local helper, and it looks the detail up at the click.
    const auto intent = [this](void (XoAlertDetail::*action)()) {
        return [this, action] {
            if (auto* d = dynamic_cast<XoAlertDetail*>(this->screen().get()))
                (d->*action)();
        };
    };
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("alertTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                              .arg(toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    title_->setFont(toQFont(XoColorSelector::fontForTextWithSize(17)));
    title_->setGeometry(110, 5, 500, 45);
    back_ = new QPushButton(QStringLiteral("Atrás"), this);
    back_->setGeometry(12, 12, 80, 30);
    back_->setStyleSheet(flatButtonStyle(false));
    QObject::connect(back_, &QPushButton::clicked, this, intent(&XoAlertDetail::backAction));
    // Makes a button that starts hidden; refresh gives it its title, frame and visibility.
    // Capturing by reference is fine here because the helper is used within the constructor and
    // not stored.
    const auto small = [&](const char* name, void (XoAlertDetail::*action)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setStyleSheet(flatButtonStyle(false));
        b->setFont(toQFont(XoColorSelector::fontForTextWithSize(14)));
        QObject::connect(b, &QPushButton::clicked, this, intent(action));
        b->hide();
        return b;
    };
    finish_ = small("finish", &XoAlertDetail::tapFinish);
    finish_->setFont(toQFont(XoColorSelector::fontForTextWithSize(18)));
    create_ = small("createLine", &XoAlertDetail::showViewForResult);
    delete_ = small("deleteLine", &XoAlertDetail::deleteItem);
    cancel_ = small("cancelLine", &XoAlertDetail::cancelDelete);
    // Without a detail both views stay null, which is why refresh tests them before use.
    if (detail) {
        header_ = ui::qt::ViewRegistry::create(detail->headerContainer(), this);
        header_->setGeometry(frameOf(XoHDetail::kFrame));
        results_ = ui::qt::ViewRegistry::create(detail->resultContainer(), this);
        results_->setGeometry(frameOf(XoHResultContainer::kFrame));
    }
    refresh();
}

void AlertDetailWidget::refresh() {
    ScreenView::refresh();
    auto* d = dynamic_cast<XoAlertDetail*>(screen().get());
    if (!d)
        return;
    title_->setText(toQString(d->title()));
    // The header's comment box is placed for the rows in view, which are known once the sheet is shown.
    if (header_ && isVisible())
        header_->refresh();
    // Only the toolbar's buttons are remade at each refresh; the four action buttons are kept and
    // updated in place.
    for (auto* b : toolbar_)
        b->deleteLater();
    toolbar_.clear();
    // The toolbar's items from the right edge of the bar; the fixed space between them. An item is 95 points wide,
    // or as wide as its title needs.
    const double right = XoAlertDetail::kBarFrame.origin.x + XoAlertDetail::kBarFrame.size.width - 5;
    std::vector<std::pair<QPushButton*, int>> items;
    double widening = 0;
    for (const auto& item : d->toolbarItems()) {
        if (item.empty()) {
            // An empty title stands for a fixed space: no button, 5 points wide.
            items.emplace_back(nullptr, 5);
            continue;
        }
        auto* b = new QPushButton(toQString(item), this);
        b->setObjectName(QStringLiteral("toolbarItem"));
        b->setStyleSheet(flatButtonStyle(false));
        b->setFont(toQFont(XoColorSelector::fontForTextWithSize(13)));
        // sizeHint depends on the style sheet and the font, so both are set before the title is
        // measured.
        const int width = std::max(95, b->sizeHint().width());
        widening += width - 95;
        items.emplace_back(b, width);
        // The title decides the action: this exact text schedules a visit and any other title goes
        // to navigateToPdv. If the model's wording changes, it has to change here too.
        const bool agendar = item == u"Agendar Visita";
        QObject::connect(b, &QPushButton::clicked, this, [this, agendar] {
            if (auto* detail = dynamic_cast<XoAlertDetail*>(this->screen().get())) {
                if (agendar)
                    detail->agendarVisita();
                else
                    detail->navigateToPdv();
            }
        });
        toolbar_.push_back(b);
    }
    // toolbarWidth has to count 95 for an item and 5 for a space, as above, for the last item to
    // end at right. Two items with a space between them give 195; if one title needs 120, widening
    // is 25 and x starts at right - 220, which 95 + 5 + 120 fills exactly.
    double x = right - d->toolbarWidth() - widening;
    for (const auto& [b, width] : items) {
        if (b) {
            b->setGeometry(static_cast<int>(x), 12, width, 30);
            b->show();
        }
        x += width;
    }
    const auto place = [](QPushButton* b, const XoAlertDetail::Button& model) {
        // The text is set first because the width needed below is measured from it.
        b->setText(toQString(model.title));
        // A title longer than the frame ("Añadir Plan de Acción") widens the button leftwards from its right end.
        QRect frame = frameOf(model.frame);
        // QRect::right() is the last pixel inside, hence the + 1. A frame at x 500 and 100 wide
        // has right 599; a title that needs 160 moves the left to 440, and the right end stays at
        // 599.
        if (const int need = b->sizeHint().width(); need > frame.width())
            frame.setLeft(frame.right() + 1 - need);
        b->setGeometry(frame);
        b->setVisible(model.visible && !model.title.empty());
    };
    // The finish button's model also governs the other three: when it is absent, all four are
    // hidden.
    if (const auto& f = d->finishButton()) {
        place(finish_, *f);
        place(create_, d->createLine());
        place(delete_, d->deleteLine());
        place(cancel_, d->cancelLine());
    } else {
        for (auto* b : {finish_, create_, delete_, cancel_})
            b->hide();
    }
    if (d->pickerShown()) {
        // The picker's view is made the first time it is shown and then hidden and shown again. It
        // takes the place of the results, so just one of the two is visible.
        if (!picker_ && d->picker()) {
            picker_ = ui::qt::ViewRegistry::create(d->picker(), this);
            picker_->setGeometry(frameOf(XoAResultContainer::kFrame));
        }
        if (picker_) {
            picker_->show();
            picker_->raise();
        }
        if (results_)
            results_->hide();
    } else {
        if (picker_)
            picker_->hide();
        if (results_)
            results_->show();
    }
    // The background and bar are painted by this widget itself, so it asks for a repaint besides
    // updating its children.
    update();
}

void AlertDetailWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(235, 235, 235));
    const QRect bar = frameOf(XoAlertDetail::kBarFrame);
    p.fillRect(bar, toQColor(XoColor::greenBalmorid()));
    p.setPen(Qt::black);
    p.drawRect(bar);
}

// Point-of-sale list -----------------------------------------------------------------------------------------------

AlertListWidget::AlertListWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("alertList"));
    // The table shows the same screen as this widget, not a nested one.
    rows_ = new ui::qt::TableWidget(this->screen(), this);
    // The item sits at the right of the rows' header band.
    history_ = new QPushButton(this);
    history_->setObjectName(QStringLiteral("historyItem"));
    history_->setStyleSheet(flatButtonStyle(false));
    history_->setFont(toQFont(XoColorSelector::fontForTextWithSize(15)));
    QObject::connect(history_, &QPushButton::clicked, this, [this] {
        if (auto* list = dynamic_cast<XoAlertList*>(this->screen().get()))
            list->tapHistoryItem();
    });
    refresh();
}

void AlertListWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    rows_->setGeometry(rect());
    // Null until the history has been shown for the first time.
    if (historyRows_)
        historyRows_->setGeometry(rect());
    // Leaves 15 px on the right and 10 px above and below: at a width of 700 the button runs from
    // x 535 to 685 and is 30 high.
    history_->setGeometry(width() - 165, 10, 150, kHeaderHeight - 20);
    history_->raise();
}

namespace {

// What both alert lists show under their header: the rows, or the partner's history in their place, and the
// header item that swaps them ("Historial", "Mostrar Alertas"). The history's view is made when it is first shown.
template <typename List>
void showRowsOrHistory(const List& list, QWidget* owner, QPushButton* item, ui::qt::ScreenView* rows,
                       QPointer<ui::qt::ScreenView>& historyRows, const void*& shownHistory, QRect historyFrame) {
    // Works for any list type with historyItemTitle, historyShown and history. An empty title
    // hides the item.
    const auto title = list.historyItemTitle();
    item->setText(toQString(title));
    item->setAccessibleName(item->text());
    item->setVisible(!title.empty());
    // The rows are refreshed even while the history covers them, so they are up to date when they
    // come back.
    rows->refresh();
    rows->setVisible(!list.historyShown());
    const auto& history = list.history();
    if (list.historyShown() && history && history.get() != shownHistory) {
        // Reached when the list has a different history from the one last built. The same history
        // keeps its view across swaps.
        if (historyRows)
            historyRows->deleteLater();
        // shownHistory and historyRows are references to the calling widget's members, so the next
        // refresh sees what was built here.
        shownHistory = history.get();
        historyRows = ui::qt::ViewRegistry::create(history, owner);
        historyRows->setGeometry(historyFrame);
    }
    // Also what first shows a newly made view, which stays hidden under a visible parent until
    // then.
    if (historyRows)
        historyRows->setVisible(list.historyShown());
}

}  // namespace

void AlertListWidget::refresh() {
    ScreenView::refresh();
    auto* list = dynamic_cast<XoAlertList*>(screen().get());
    if (!list || !history_)
        return;
    // The history gets the widget's full area, as the rows do; later size changes reach both
    // through resizeEvent.
    showRowsOrHistory(*list, this, history_, rows_, historyRows_, shownHistory_, rect());
    // A history view made just now is stacked above the button and would cover it.
    history_->raise();
}

// Full-screen list -------------------------------------------------------------------------------------------------

namespace {

constexpr QRect kExpandBar{0, 0, 700, 45};
// Starts 5 px below the bar and ends at y 720. The rows and the history share this fixed area, so
// this screen needs no resize handling.
constexpr QRect kExpandRows{0, 50, 700, 670};

}  // namespace

AlertExpandListWidget::AlertExpandListWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("alertExpandList"));
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                              .arg(toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    title_->setFont(toQFont(XoColorSelector::fontForTextWithSize(17)));
    // Lies between the back button, which ends at x 88, and the history button, which starts at
    // 560.
    title_->setGeometry(150, 0, 400, 45);
    back_ = new QPushButton(QStringLiteral("Atrás"), this);
    back_->setAccessibleName(back_->text());
    back_->setGeometry(8, 7, 80, 30);
    back_->setStyleSheet(flatButtonStyle(false));
    QObject::connect(back_, &QPushButton::clicked, this, [this] {
        if (auto* list = dynamic_cast<XoAlertExpandList*>(this->screen().get()))
            list->backAction();
    });
    history_ = new QPushButton(this);
    history_->setObjectName(QStringLiteral("historyItem"));
    history_->setGeometry(560, 7, 130, 30);
    history_->setStyleSheet(flatButtonStyle(false));
    QObject::connect(history_, &QPushButton::clicked, this, [this] {
        if (auto* list = dynamic_cast<XoAlertExpandList*>(this->screen().get()))
            list->tapHistoryItem();
    });
    rows_ = new ui::qt::TableWidget(this->screen(), this);
    rows_->setGeometry(kExpandRows);
    refresh();
}

void AlertExpandListWidget::refresh() {
    ScreenView::refresh();
    auto* list = dynamic_cast<XoAlertExpandList*>(screen().get());
    if (!list)
        return;
    title_->setText(toQString(list->title()));
    // No raise is needed here: the button ends at y 37 and the history's view starts at 50, so
    // they do not overlap.
    showRowsOrHistory(*list, this, history_, rows_, historyRows_, shownHistory_, kExpandRows);
}

void AlertExpandListWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(235, 235, 235));
    p.fillRect(kExpandBar, toQColor(XoColor::greenBalmorid()));
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the rectangle's width and height. Shrunk to 699
    // by 44, it covers x 0 to 699 and y 0 to 44, just inside the filled bar.
    p.drawRect(kExpandBar.adjusted(0, 0, -1, -1));
}

}  // namespace app::actionsqt
