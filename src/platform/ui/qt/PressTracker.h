// PressTracker: tells a tap from a drag for the kit's own touch-like widgets (the card list, the map). A press
// becomes a drag once the mouse has moved farther than the threshold from where it went down; a release that
// never became a drag is a tap.
#pragma once

#include <QtCore/QPointF>

#include <cmath>
#include <optional>

namespace ui::qt {

class PressTracker {
  public:
    static constexpr double kDragThreshold = 6;

    void press(QPointF at) {
        pressAt_ = at;
        last_ = at;
        dragging_ = false;
    }
    bool pressed() const { return pressAt_.has_value(); }
    bool dragging() const { return dragging_; }
    // The press's start (valid while pressed).
    QPointF start() const { return pressAt_.value_or(QPointF()); }
    // Follows a move of the pressed mouse; returns how far it moved since the last move while dragging (zero
    // before the drag begins or without a press).
    QPointF move(QPointF at) {
        if (!pressAt_) {
            return {};
        }
        const QPointF total = at - *pressAt_;
        if (!dragging_ && std::hypot(total.x(), total.y()) > kDragThreshold) {
            dragging_ = true;
        }
        const QPointF step = dragging_ ? at - last_ : QPointF();
        if (dragging_) {
            last_ = at;
        }
        return step;
    }
    // Ends the press; true when it was a tap (pressed and never dragged).
    bool release() {
        const bool tap = pressAt_ && !dragging_;
        pressAt_.reset();
        dragging_ = false;
        return tap;
    }

  private:
    std::optional<QPointF> pressAt_;
    QPointF last_;
    bool dragging_ = false;
};

}  // namespace ui::qt
