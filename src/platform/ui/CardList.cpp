/*
 * Maps between scroll offsets, viewport positions and card indices by plain arithmetic on one
 * column width; offsets are clamped first, so an overscrolled value gives the same answer as the
 * nearest end.
 */
#include "platform/ui/CardList.h"

#include <algorithm>
#include <cmath>

namespace ui {

double CardListLayout::maxOffset() const {
    // Never negative, which keeps the bounds of clampOffset in order.
    return std::max(0.0, contentWidth() - viewportWidth);
}

double CardListLayout::clampOffset(double offset) const {
    return std::clamp(offset, 0.0, maxOffset());
}

std::pair<int, int> CardListLayout::visibleRange(double offset) const {
    if (count <= 0 || cardWidth <= 0 || viewportWidth <= 0) {
        return {0, 0};
    }
    offset = clampOffset(offset);
    const int first = std::clamp(static_cast<int>(std::floor(offset / cardWidth)), 0, count);
    // Rounds up to include a partly shown card: width 200, viewport 500, offset 300 and 10 cards
    // give [1, 4).
    const int last = std::clamp(static_cast<int>(std::ceil((offset + viewportWidth) / cardWidth)), first, count);
    return {first, last};
}

std::optional<int> CardListLayout::cardAt(double x, double offset) const {
    if (x < 0 || x >= viewportWidth || cardWidth <= 0) {
        return std::nullopt;
    }
    const double content = clampOffset(offset) + x;
    const int index = static_cast<int>(std::floor(content / cardWidth));
    if (index < 0 || index >= count) {
        return std::nullopt;
    }
    return index;
}

Rect CardListLayout::cardFrame(int index, double height, double offset) const {
    return {index * cardWidth - clampOffset(offset), 0, cardWidth, height};
}

}  // namespace ui
