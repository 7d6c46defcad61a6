// Laying a content out inside a scroll area, at the width it gets there.
#pragma once

class QAbstractScrollArea;

namespace ui::qt {

// The width a content `contentHeight` tall gets in `area` without a sideways scroll bar: the area's inside width,
// less the vertical scroll bar when the content is taller than the area and the bar may show. It reads the area's
// own size, which holds before the area has laid its viewport out (a scroll area resized while hidden does that
// only once shown, so its viewport still has its first, default size).
int fittingContentWidth(const QAbstractScrollArea& area, int contentHeight);

}  // namespace ui::qt
