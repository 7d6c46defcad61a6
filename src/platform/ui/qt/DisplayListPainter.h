// Replays a DisplayList on a QPainter, in the list's points (the caller sets the painter's transform).
#pragma once

#include <QtGui/QPainterPath>

#include "platform/ui/DisplayList.h"

class QPainter;

namespace ui::qt {

QPainterPath toQPath(const Path& path, FillRule rule = FillRule::nonZero);
void paintDisplayList(QPainter& painter, const DisplayList& list);

}  // namespace ui::qt
