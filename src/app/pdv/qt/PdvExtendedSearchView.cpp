/*
 * Registers the extended search's widget under its controller's class name, builds it and keeps it
 * in step with the screen. A tap calls a controller method on the screen cast back to its class,
 * and sets nothing in the widgets itself. Titles, enabled states and the empty message come from
 * the controller through refresh(), which the constructor also runs once. Geometry is set in
 * resizeEvent() alone, since no place depends on the screen's state.
 */
#include "app/pdv/qt/PdvExtendedSearchView.h"

#include <algorithm>

#include "app/pdv/PdvExtendedSearch.h"
#include "app/pdv/qt/PdvControls.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

namespace {

// Null for a screen of another class, so callers test the result before using it.
PdvExtendedSearch* searchOf(const ui::ScreenPtr& s) {
    return dynamic_cast<PdvExtendedSearch*>(s.get());
}

QRect frameOf(const ui::Rect& r) {
    return ui::qt::toQRect(r).toRect();
}

}  // namespace

void registerExtendedSearchView() {
    ui::qt::ViewRegistry::add(PdvExtendedSearch::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PdvExtendedSearchWidget(s, parent);
    });
}

PdvExtendedSearchWidget::PdvExtendedSearchWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background: white;"));
    table_ = new ui::qt::TableWidget(screen, this);
    const auto* s = searchOf(screen);
    // The own-list title is read once, here; refresh() updates the filter button's title but not
    // this one.
    ownList_ = pdvFlatButton(s ? s->ownListButtonTitle() : std::u16string(), this, "ownListButton", 0);
    filter_ = pdvFlatButton({}, this, "filterButton", 0);
    empty_ = new QLabel(ui::qt::toQString(pdv_texts::ext_search::kSinResultados), this);
    empty_->setObjectName(QStringLiteral("extendedSearchEmpty"));
    // The label lies over the table, so it lets clicks and drags through to it.
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setWordWrap(true);
    empty_->setStyleSheet(QStringLiteral("QLabel { color: gray; font-size: 20px; padding-top: 40px; }"));
    empty_->hide();
    const auto intent = [this](void (PdvExtendedSearch::*action)()) {
        return [this, action] {
            // The intent may take the screen off its pane; the widget keeps it alive meanwhile.
            const ui::ScreenPtr keep = this->screen();
            if (auto* search = searchOf(keep))
                (search->*action)();
        };
    };
    QObject::connect(filter_, &QPushButton::clicked, this, intent(&PdvExtendedSearch::tapFilterButton));
    QObject::connect(ownList_, &QPushButton::clicked, this, intent(&PdvExtendedSearch::changetoMyPDV));
    refresh();
}

void PdvExtendedSearchWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    ownList_->setGeometry(frameOf(PdvExtendedSearch::kOwnListButtonRect));
    filter_->setGeometry(frameOf(PdvExtendedSearch::kFilterButtonRect));
    const int y = static_cast<int>(PdvExtendedSearch::kTableY);
    // The max keeps the height from going negative while the widget is shorter than the panel
    // above the table.
    table_->setGeometry(0, y, width(), std::max(0, height() - y));
    empty_->setGeometry(8, y, std::max(0, width() - 16), std::max(0, height() - y));
}

void PdvExtendedSearchWidget::refresh() {
    ScreenView::refresh();
    const auto* s = searchOf(screen());
    if (!s || !filter_)
        return;
    table_->refresh();
    setButtonTitle(filter_, ui::qt::toQString(s->filterButtonTitle()));
    filter_->setEnabled(!s->searching());
    ownList_->setEnabled(!s->searching());
    // Held back during a search, so that an earlier empty result is not shown as the answer to the
    // running one.
    empty_->setVisible(s->foundNothing() && !s->searching());
}

}  // namespace app::pdvqt
