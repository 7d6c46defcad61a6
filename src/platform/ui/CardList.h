// CardList: a row of cards that scrolls sideways, one column per card and every column of one width (a table
// turned on its side). A controller publishes a CardListSource: how many cards, how wide, what each card draws;
// a tap on a card comes back to it as tapCard(index). The Qt card list widget renders it; tests call tapCard and
// the layout functions below themselves.
#pragma once

#include <optional>
#include <utility>

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Geometry.h"

namespace ui {

struct CardModel {
    // Drawn into (0, 0, column width, list height) of the card's column.
    DisplayList drawing;
    // False: a tap on the card does not reach the source (nor show the pressed state).
    bool selectable = true;
};

class CardListSource {
  public:
    virtual ~CardListSource() = default;
    virtual int numberOfCards() const = 0;
    virtual double cardWidth() const { return 200; }
    // The card at `index` (0 <= index < numberOfCards()) for a column of `size`.
    virtual CardModel card(int index, Size size) const = 0;
    // Behind the cards; none: transparent.
    virtual std::optional<Color> backgroundColor() const { return std::nullopt; }
    // Intent: the card at `index` was tapped. Main thread.
    virtual void tapCard(int /*index*/) {}
};

// Where the cards lie in a viewport of `viewportWidth` scrolled by `offset` points (0: the first card at the
// left edge). Card i spans [i * width, (i + 1) * width) of the content.
struct CardListLayout {
    int count = 0;
    double cardWidth = 200;
    double viewportWidth = 0;

    double contentWidth() const { return count > 0 && cardWidth > 0 ? count * cardWidth : 0; }
    // The furthest the row can scroll: the last card at the right edge, 0 when every card fits.
    double maxOffset() const;
    double clampOffset(double offset) const;
    // The cards at least partly inside the viewport: [first, last), empty when there is none.
    std::pair<int, int> visibleRange(double offset) const;
    // The card under x (viewport coordinates), nullopt past the last card or outside the viewport.
    std::optional<int> cardAt(double x, double offset) const;
    // Card i's column in viewport coordinates, `height` high.
    Rect cardFrame(int index, double height, double offset) const;
};

}  // namespace ui
