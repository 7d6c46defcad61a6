// The drawing helpers of the drawn headers, footers, cell backgrounds and buttons, as display-list builders.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Geometry.h"

namespace app {

// The rectangle moved by half a point and one point smaller, so a one-point stroke falls on whole pixels.
ui::Rect rectForOnePixelStroke(ui::Rect rect);
// A vertical gradient from `start` (top) to `end` (bottom), clipped to the rectangle.
void drawLinearGradientInRect(ui::DisplayList& list, ui::Rect rect, ui::Color start, ui::Color end);
// A one-point line with square caps, offset by half a point.
void drawOnePixelLine(ui::DisplayList& list, ui::Point start, ui::Point end, ui::Color color);
// The gradient, then a white gloss over the top half (alpha 0.35 to 0.1).
void drawGlossAndGradientInRect(ui::DisplayList& list, ui::Rect rect, ui::Color start, ui::Color end);
// An arc bulging along the bottom of the rectangle, `arcHeight` high, closed by the top edge's corners.
ui::Path createArcPathFromRectBottom(ui::Rect rect, double arcHeight);
// The arc's radius for a width and an arc height (arcHeight / 2 + width² / (8 arcHeight)).
double arcRadius(double width, double arcHeight);
// A rounded rectangle.
ui::Path createRoundedRectPath(ui::Rect rect, double radius);
// A rounded rectangle filled (the badge drawing of the indicator cell).
void drawRoundRectangleInRect(ui::DisplayList& list, ui::Rect rect, double radius, ui::Color color);

}  // namespace app
