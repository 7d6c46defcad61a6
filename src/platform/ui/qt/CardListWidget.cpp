/*
 * Draws a horizontal row of cards from a CardListSource and turns drags and the wheel into
 * scrolling, and taps into tapCard(). Painting, hit testing and clamping each ask layout() for
 * fresh geometry, so they agree on where a card is. The state between events is the scroll offset,
 * the current press and a cache of card models, which reload() empties when the source's cards
 * have changed.
 */
#include "platform/ui/qt/CardListWidget.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

CardListWidget::CardListWidget(std::shared_ptr<CardListSource> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
    setObjectName(QStringLiteral("cardList"));
}

CardListLayout CardListWidget::layout() const {
    CardListLayout l;
    if (source_) {
        l.count = source_->numberOfCards();
        l.cardWidth = source_->cardWidth();
    }
    l.viewportWidth = width();
    return l;
}

// Reuses a cached card only while its size is the same, so a new height rebuilds it. Needs a
// source; the reference holds until that entry is replaced or reload() clears the cache.
const CardModel& CardListWidget::cardAt(int index, Size size) {
    auto it = cards_.find(index);
    if (it == cards_.end() || it->second.first != size) {
        it = cards_.insert_or_assign(index, std::make_pair(size, source_->card(index, size))).first;
    }
    return it->second.second;
}

void CardListWidget::reload() {
    cards_.clear();
    // Clamped again because the source's card count or width may have changed.
    offset_ = layout().clampOffset(offset_);
    pressedCard_.reset();
    update();
}

void CardListWidget::setOffset(double offset) {
    offset_ = layout().clampOffset(offset);
    update();
}

void CardListWidget::resizeEvent(QResizeEvent*) {
    offset_ = layout().clampOffset(offset_);
}

void CardListWidget::paintEvent(QPaintEvent*) {
    if (!source_) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (const auto background = source_->backgroundColor()) {
        p.fillRect(rect(), toQColor(*background));
    }
    const CardListLayout l = layout();
    const auto [first, last] = l.visibleRange(offset_);
    for (int i = first; i < last; ++i) {
        const Rect frame = l.cardFrame(i, height(), offset_);
        const CardModel& card = cardAt(i, frame.size);
        p.save();
        // Drawings use the card's own coordinates, from 0,0; the clip keeps them inside the card,
        // and restore() undoes both for the next one.
        p.translate(frame.x(), frame.y());
        p.setClipRect(QRectF(0, 0, frame.width(), frame.height()));
        paintDisplayList(p, card.drawing);
        if (pressedCard_ == i && card.selectable) {
            p.fillRect(QRectF(0, 0, frame.width(), frame.height()), QColor(0, 0, 0, 60));
        }
        p.restore();
    }
}

std::vector<TapTarget> CardListWidget::tapTargets() const {
    std::vector<TapTarget> out;
    const CardListLayout l = layout();
    const auto [first, last] = l.visibleRange(offset_);
    for (int i = first; i < last && i < source_->numberOfCards(); ++i) {
        const Rect frame = l.cardFrame(i, height(), offset_);
        if (source_->card(i, frame.size).selectable)
            out.push_back({toQRect(frame).toRect() & rect(), QStringLiteral("tarjeta %1").arg(i + 1)});
    }
    return out;
}

void CardListWidget::mousePressEvent(QMouseEvent* event) {
    press_.press(event->position());
    // A drag is measured from this offset and the press point, not from the previous move, so
    // clamping at an end adds no drift.
    pressOffset_ = offset_;
    pressedCard_ = layout().cardAt(event->position().x(), offset_);
    event->accept();
    update();
}

void CardListWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!press_.pressed()) {
        return;
    }
    press_.move(event->position());
    if (press_.dragging()) {
        // Once it is a drag, the card loses its highlight and can no longer be tapped by this
        // press.
        pressedCard_.reset();
        // Pressed at x 300 with offset 100 and moved to 250: 100 - (250 - 300) = 150, before
        // clamping.
        setOffset(pressOffset_ - (event->position().x() - press_.start().x()));
    }
    event->accept();
}

void CardListWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_.pressed()) {
        return;
    }
    const bool tap = press_.release();
    // Copied and cleared before the tap is delivered, since no member may be touched after
    // tapCard().
    const std::optional<int> pressed = pressedCard_;
    pressedCard_.reset();
    update();
    event->accept();
    // A tap counts only when it ends over the card it began on.
    if (!tap || !pressed || layout().cardAt(event->position().x(), offset_) != pressed) {
        return;
    }
    // The tap may remove this widget (the controller presents or pops); the source stays alive through it.
    const std::shared_ptr<CardListSource> source = source_;
    // Checked against the source itself, not the cache: its cards may have changed since the
    // press.
    if (*pressed < source->numberOfCards() &&
        source->card(*pressed, {source->cardWidth(), 1.0 * height()}).selectable) {
        source->tapCard(*pressed);
    }
}

void CardListWidget::wheelEvent(QWheelEvent* event) {
    // A notch of the wheel moves the row 40 points; touchpads report pixels.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    double delta = 0;
    if (!pixels.isNull()) {
        delta = pixels.x() != 0 ? pixels.x() : pixels.y();
    } else {
        // One notch is 120 units, so 120 / 120 * 40 = 40 points, and offset 100 becomes 60. The
        // vertical angle serves when there is no horizontal one, so an ordinary wheel scrolls the
        // row too.
        delta = (angle.x() != 0 ? angle.x() : angle.y()) / 120.0 * 40.0;
    }
    setOffset(offset_ - delta);
    event->accept();
}

}  // namespace ui::qt
