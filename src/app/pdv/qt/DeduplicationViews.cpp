/*
 * Shows a column of header cards in a scroll area under a title bar with two buttons, plus a
 * waiting label centred over everything. The screen holds all the state: refresh() copies its
 * title, card list and waiting text into the widgets, then runs the layout in resizeEvent().
 * Button taps go straight to the screen's methods.
 */
#include "app/pdv/qt/DeduplicationViews.h"

#include <algorithm>

#include <QtGui/QResizeEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

namespace {
constexpr int kDedupBar = 44;
constexpr int kDedupCard = 270;
}  // namespace

void registerDeduplicationViews() {
    ui::qt::ViewRegistry::add(PVControllerMultiSelect::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVControllerMultiSelectWidget(s, parent);
    });
}

PVControllerMultiSelectWidget::PVControllerMultiSelectWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    // On the edition's title colour, the ink that reads there (white on the first edition's dark green only).
    const QString ink = ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name();
    // The arguments are numbered, not positional: %1 is the title colour used as background, %2
    // the ink, although %2 appears first in the text.
    const QString style = QStringLiteral("QPushButton { color: %2; background: %1; border: 1px solid white; }")
                              .arg(ui::qt::toQColor(XoColorSelector::colorForTitles()).name(), ink);
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: %2; background: %1; font-weight: bold;")
                              .arg(ui::qt::toQColor(XoColorSelector::colorForTitles()).name(), ink));
    back_ = new QPushButton(QStringLiteral("Volver"), this);
    dedup_ = new QPushButton(QStringLiteral("Deduplicar"), this);
    for (auto* b : {back_, dedup_})
        b->setStyleSheet(style);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    column_ = new QWidget();
    // The scroll area takes ownership of the column. It does not resize it to fit, so
    // resizeEvent() has to set the column's size.
    scroll_->setWidget(column_);
    waiting_ = new QLabel(this);
    waiting_->setAlignment(Qt::AlignCenter);
    waiting_->setWordWrap(true);
    waiting_->setStyleSheet(QStringLiteral("color: %2; font-size: 30px; background: %1; border: 1px solid black;")
                                .arg(ui::qt::toQColor(XoColorSelector::colorForTitles()).name(), ink));
    // Builds a click handler for one screen method. The handler copies the method pointer, because
    // this helper is gone once the constructor ends.
    const auto intent = [this](void (PVControllerMultiSelect::*action)()) {
        return [this, action] {
            const auto keep = this->screen();  // "Volver" pops the screen
            if (auto* s = dynamic_cast<PVControllerMultiSelect*>(keep.get()))
                (s->*action)();
        };
    };
    QObject::connect(back_, &QPushButton::clicked, this, intent(&PVControllerMultiSelect::btnVolverPressed));
    QObject::connect(dedup_, &QPushButton::clicked, this, intent(&PVControllerMultiSelect::btnDeduplicarPressed));
    refresh();
}

void PVControllerMultiSelectWidget::refresh() {
    ScreenView::refresh();
    const auto* s = dynamic_cast<const PVControllerMultiSelect*>(screen().get());
    if (!s)
        return;
    title_->setText(ui::qt::toQString(s->title()));
    std::vector<ui::ScreenPtr> now(s->listaDeHeaders().begin(), s->listaDeHeaders().end());
    // The lists are compared by screen pointer, so a refresh that changes only the title or the
    // waiting text keeps the existing cards.
    if (now != shown_) {
        // Deletion waits for the event loop, so a card whose own event led to this refresh is not
        // destroyed while still handling it.
        for (auto* c : cards_)
            c->deleteLater();
        cards_.clear();
        for (const auto& h : now) {
            auto* card = new PVHeaderWidget(h, column_);
            // A child added to a parent that is already visible stays hidden until it is shown.
            card->show();
            cards_.push_back(card);
        }
        shown_ = std::move(now);
    }
    waiting_->setText(s->waitingText() ? ui::qt::toQString(*s->waitingText()) : QString());
    waiting_->setVisible(s->waitingText().has_value());
    waiting_->raise();
    // Null means a layout without a real resize: the base class is skipped, but a changed number
    // of cards still gets its new column height.
    resizeEvent(nullptr);
}

void PVControllerMultiSelectWidget::resizeEvent(QResizeEvent* event) {
    if (event)
        ScreenView::resizeEvent(event);
    title_->setGeometry(0, 0, width(), kDedupBar);
    dedup_->setGeometry(width() - 118, 7, 110, 30);
    back_->setGeometry(width() - 218, 7, 90, 30);
    scroll_->setGeometry(0, kDedupBar, width(), height() - kDedupBar);
    // The cards give up the scroll bar's width when they need one: the bar is drawn over the viewport's right
    // end, and a card laid out before it showed would keep its locator under it.
    const int cardsHeight = kDedupCard * static_cast<int>(cards_.size());
    // For example, two cards need 540. A view 500 high leaves 456 under the bar, so the bar's
    // width is taken off; a view 600 high leaves 556 and the cards keep the full width.
    int w = scroll_->width();
    if (cardsHeight > scroll_->height())
        w -= scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_->verticalScrollBar());
    w = std::max(1, w);
    column_->resize(w, cardsHeight);
    for (std::size_t i = 0; i < cards_.size(); ++i)
        cards_[i]->setGeometry(0, kDedupCard * static_cast<int>(i), w, kDedupCard);
    // Centred: 225 and 50 are half of the label's 450 by 100.
    waiting_->setGeometry(width() / 2 - 225, height() / 2 - 50, 450, 100);
}

}  // namespace app::pdvqt
