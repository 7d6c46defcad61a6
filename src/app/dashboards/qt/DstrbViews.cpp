/*
 * Builds the widgets for the distributor list and detail screens and registers a factory for each
 * under its screen's class name. The list lays its filter button over a generic table filling the
 * pane. The detail puts two generic tables in one column inside a scroll area: refresh() swaps a
 * table when the screen hands over a different controller, then place() works out the stacking
 * from the screen's row heights. Both constructors end with refresh(), so the children must exist
 * before that call.
 */
#include "app/dashboards/qt/DstrbViews.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DstrbTexts.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ScrollAreas.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::dashboardsqt {

using ui::qt::toQString;

namespace {

// Gives null when the screen is null or of another type, so callers test the result. The pointer
// is borrowed and lasts as long as the screen.
template <class T>
T* dstrbScreenAs(const ui::ScreenPtr& s) {
    return dynamic_cast<T*>(s.get());
}

QString dstrbButtonStyle() {
    const ui::Color c = XoColorSelector::colorForTitles();
    return QStringLiteral("QPushButton { background: rgb(%1, %2, %3); color: %4; border-radius: 4px; }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name());
}

}  // namespace

void registerDistributorViews() {
    ui::qt::ViewRegistry::add(DSTBRootView::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new DSTBRootViewWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(DSTRBDetail::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new DSTRBDetailWidget(s, parent); });
}

// The list.

DSTBRootViewWidget::DSTBRootViewWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    table_ = new ui::qt::TableWidget(screen, this);
    filter_ = new QPushButton(toQString(dstrb_texts::kFiltros), this);
    filter_->setObjectName(QStringLiteral("filterButton"));
    filter_->setStyleSheet(dstrbButtonStyle());
    // With this as context object, the connection ends when the widget is destroyed.
    QObject::connect(filter_, &QPushButton::clicked, this, [this] {
        // The screen stays alive through the widget while the intent runs.
        if (auto* list = dstrbScreenAs<DSTBRootView>(this->screen()))
            list->tapFilterButton();
    });
    refresh();
}

void DSTBRootViewWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    table_->setGeometry(0, 0, width(), height());
    // Rounded to whole pixels, then inset by 5 on each side: a 100 by 44 rect gives a 90 by 34
    // button.
    const QRect r = ui::qt::toQRect(DSTBRootView::kFilterButtonRect).toRect();
    filter_->setGeometry(r.x() + 5, r.y() + 5, r.width() - 10, r.height() - 10);
    filter_->raise();
}

void DSTBRootViewWidget::refresh() {
    ScreenView::refresh();
    if (table_)
        table_->refresh();
}

// The detail.

DSTRBDetailWidget::DSTRBDetailWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("detailScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // place() sizes the column itself; a resizable widget would be stretched by the scroll area
    // instead.
    scroll_->setWidgetResizable(false);
    scroll_->setStyleSheet(QStringLiteral("background: transparent;"));
    column_ = new QWidget;
    scroll_->setWidget(column_);
    refresh();
}

void DSTRBDetailWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    place();
}

void DSTRBDetailWidget::refresh() {
    ScreenView::refresh();
    auto* d = dstrbScreenAs<DSTRBDetail>(screen());
    if (!d || !column_)
        return;
    // Compared by identity. shownHeader_ shares ownership of the old controller, so a new one
    // can't turn up at the same address and pass for it.
    if (d->headerController() != shownHeader_) {
        delete header_;
        header_ = nullptr;
        shownHeader_ = d->headerController();
        if (shownHeader_) {
            header_ = new ui::qt::TableWidget(shownHeader_, column_);
            header_->setObjectName(QStringLiteral("generalInformation"));
            header_->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // A child added to a parent already on screen stays hidden until it is shown
            // explicitly.
            header_->show();
        }
    } else if (header_) {
        header_->refresh();
    }
    if (d->agrup() != shownMenu_) {
        delete menu_;
        menu_ = nullptr;
        shownMenu_ = d->agrup();
        if (shownMenu_) {
            menu_ = new ui::qt::TableWidget(shownMenu_, column_);
            menu_->setObjectName(QStringLiteral("menu"));
            menu_->show();
        }
    } else if (menu_) {
        menu_->refresh();
    }
    place();
}

void DSTRBDetailWidget::place() {
    auto* d = dstrbScreenAs<DSTRBDetail>(screen());
    if (!d || !scroll_)
        return;
    scroll_->setGeometry(0, 0, width(), height());
    const bool shown = d->numberOfSections() > 0;
    // Takes the section's first row; a missing height counts as 0 and fractions are cut, so 44.7
    // gives 44.
    const auto height = [d](int section) { return static_cast<int>(d->rowHeight({section, 0}).value_or(0)); };
    const int y1 = shown ? height(0) : 0;
    // The general information at the height of all its rows (their heights do not depend on the width): the
    // detail's scroll scrolls it, it has no scroll of its own.
    int headerHeight = shown ? height(1) : 0;
    if (header_ && shown) {
        header_->canvas()->relayout(std::max(1, header_->width()));
        headerHeight = header_->canvas()->height();
    }
    // Beside the vertical scroll bar when the column is taller than the pane: no sideways one then.
    const int w = std::max(0, ui::qt::fittingContentWidth(*scroll_, shown ? y1 + headerHeight + height(2) : 0) - 2);
    if (header_) {
        if (const auto& h = d->headerController()) {
            // The controller learns the width first, so that the refresh lays its rows out to it.
            h->setWidth(w);
            header_->refresh();
        }
        header_->setVisible(shown);
        header_->setGeometry(0, y1, w, headerHeight);
    }
    const int y2 = y1 + headerHeight;
    if (menu_) {
        menu_->setVisible(shown);
        // Inset by 5 at the sides and 10 above and below: a section 200 high gives a menu 180
        // high. A section under 20 gives 0, not a negative height.
        menu_->setGeometry(5, y2 + 10, std::max(0, w - 10), std::max(0, height(2) - 20));
    }
    // This size sets the scroll range: 10 above, a header of 300 and a menu section of 200 make
    // 510.
    column_->resize(w, shown ? y2 + height(2) : 0);
}

}  // namespace app::dashboardsqt
