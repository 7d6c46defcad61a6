// TapTargets: a widget that draws its own tappable things (cards, blocks, pins, rows painted without a child
// widget) names where a finger taps them, in its own coordinates, with what a person reads there. Widgets with a
// child widget per control need none of it; a walk of the screens by clicks asks the others through this.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>

#include <vector>

namespace ui::qt {

struct TapTarget {
    QRect rect;    // in the widget's coordinates
    QString text;  // what a person reads on it, or where it lies ("bloque 10:00")
};

class TapTargets {
  public:
    virtual ~TapTargets() = default;
    // The places shown now that a tap acts on.
    virtual std::vector<TapTarget> tapTargets() const = 0;

  protected:
    TapTargets() = default;
    TapTargets(const TapTargets&) = default;
    TapTargets& operator=(const TapTargets&) = default;
};

}  // namespace ui::qt
