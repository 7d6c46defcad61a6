// Replays a DisplayList on a QPainter, in the list's points (the caller sets the painter's transform).
#pragma once

#include <QtGui/QFont>
#include <QtGui/QPainterPath>

#include <vector>

#include "platform/ui/DisplayList.h"
#include "platform/ui/TextLayout.h"

class QColor;
class QPainter;

namespace ui::qt {

// The toolkit's font metrics (line spacing, horizontal advance), for ui/TextLayout. Main thread.
class QtTextMetrics final : public TextMetrics {
  public:
    double width(std::u16string_view text, const FontSpec& font) const override;
    double lineHeight(const FontSpec& font) const override;
};
const TextMetrics& qtTextMetrics();

// Draws lines that placeLines() put in their boxes.
void drawPlacedLines(QPainter& painter, const std::vector<PlacedLine>& lines, const FontSpec& font,
                     const QColor& color);

// The font a single-line text is drawn in: its own, or, with a minimum font size, the largest pixel size down to
// that minimum at which the text fits the rect's width. Main thread.
QFont fittedFont(const DrawText& text);

QPainterPath toQPath(const Path& path, FillRule rule = FillRule::nonZero);
void paintDisplayList(QPainter& painter, const DisplayList& list);

}  // namespace ui::qt
