/*
 * Builds strokes, gradients and rounded shapes, either by appending commands to the caller's
 * display list or by returning a path for the caller to use. Nothing is kept between calls. The
 * gradient and line helpers bracket their commands in save and restore, so later drawing does not
 * inherit their state. Coordinates take minY as the top edge.
 */
#include "app/shell/Drawing.h"

#include <cmath>
#include <numbers>

namespace app {

ui::Rect rectForOnePixelStroke(ui::Rect rect) {
    // {10, 20, 100, 50} becomes {10.5, 20.5, 99, 49}: the left stroke covers x 10 to 11 and the
    // right one 109 to 110, both inside the original rectangle.
    return {rect.x() + 0.5, rect.y() + 0.5, rect.width() - 1.0, rect.height() - 1.0};
}

void drawLinearGradientInRect(ui::DisplayList& list, ui::Rect rect, ui::Color start, ui::Color end) {
    // Without this save and the closing restore, everything drawn afterwards would stay clipped to
    // the rectangle.
    list.save();
    ui::Path clip;
    clip.addRect(rect);
    list.clip(clip);
    // Both end points share midX, so the colour changes with height only.
    list.gradient(rect, start, end, {rect.midX(), rect.minY()}, {rect.midX(), rect.maxY()});
    list.restore();
}

void drawOnePixelLine(ui::DisplayList& list, ui::Point start, ui::Point end, ui::Color color) {
    list.save();
    ui::Path line;
    line.moveTo({start.x + 0.5, start.y + 0.5}).lineTo({end.x + 0.5, end.y + 0.5});
    list.stroke(line, color, 1.0, ui::LineCap::square);
    list.restore();
}

void drawGlossAndGradientInRect(ui::DisplayList& list, ui::Rect rect, ui::Color start, ui::Color end) {
    drawLinearGradientInRect(list, rect, start, end);
    const ui::Rect topHalf{rect.x(), rect.y(), rect.width(), rect.height() / 2};
    // Must follow the base gradient: the gloss is translucent and tints what is already drawn.
    drawLinearGradientInRect(list, topHalf, ui::Color::white(0.35), ui::Color::white(0.1));
}

double arcRadius(double width, double arcHeight) {
    // Width 300 and height 10 give 5 + 90000 / 80 = 1130. The height is a divisor, so it must not
    // be zero.
    return arcHeight / 2 + (width * width) / (8 * arcHeight);
}

ui::Path createArcPathFromRectBottom(ui::Rect rect, double arcHeight) {
    const ui::Rect arc{rect.x(), rect.y() + rect.height() - arcHeight, rect.width(), arcHeight};
    const double radius = arcRadius(arc.width(), arcHeight);
    // The centre lies one radius below the strip's top, so the arc's highest point touches arc.y.
    // For width 300, height 10 and radius 1130 the ends sit 1120 above the centre, which is 10
    // below that point: exactly the rectangle's bottom corners.
    const ui::Point center{arc.x() + arc.width() / 2, arc.y() + radius};
    const double angle = std::acos(arc.width() / (2 * radius));
    const double start = std::numbers::pi + angle;
    const double end = 2 * std::numbers::pi - angle;
    ui::Path path;
    path.addArc(center, radius, start, end, false);
    path.lineTo({rect.maxX(), rect.minY()});
    path.lineTo({rect.minX(), rect.minY()});
    // Returns to the bottom-left corner where the arc began, which closes the outline without
    // close().
    path.lineTo({rect.minX(), rect.maxY()});
    return path;
}

ui::Path createRoundedRectPath(ui::Rect rect, double radius) {
    ui::Path path;
    // Starting in the middle of an edge, not at a corner, lets all four corners be rounded the
    // same way.
    path.moveTo({rect.midX(), rect.minY()});
    path.addArcToPoint({rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY()}, radius);
    path.addArcToPoint({rect.maxX(), rect.maxY()}, {rect.minX(), rect.maxY()}, radius);
    path.addArcToPoint({rect.minX(), rect.maxY()}, {rect.minX(), rect.minY()}, radius);
    path.addArcToPoint({rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()}, radius);
    path.close();
    return path;
}

void drawRoundRectangleInRect(ui::DisplayList& list, ui::Rect rect, double radius, ui::Color color) {
    ui::Path path;
    path.moveTo({rect.minX(), rect.midY()});
    path.addArcToPoint({rect.minX(), rect.minY()}, {rect.midX(), rect.minY()}, radius);
    path.addArcToPoint({rect.maxX(), rect.minY()}, {rect.maxX(), rect.midY()}, radius);
    path.addArcToPoint({rect.maxX(), rect.maxY()}, {rect.midX(), rect.maxY()}, radius);
    path.addArcToPoint({rect.minX(), rect.maxY()}, {rect.minX(), rect.midY()}, radius);
    path.close();
    list.fill(path, color);
}

}  // namespace app
