// The texts the kit's own paints draw (display lists, table cells and headers, switches), kept per widget while
// a test records them, so that a test can tell whether each fits the box it was drawn in. Off unless a
// Recording is alive: a paint then pays one flag test per text. Main thread.
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/qnamespace.h>
#include <QtGui/QFont>

#include <vector>

class QPainter;
class QWidget;

namespace ui::qt {

struct DrawnText {
    QString text;   // the whole text, before any cut
    QString shown;  // what was drawn: the lines, joined by '\n' (an elided text ends in "…")
    QFont font;     // as drawn (after any shrink)
    QRectF box;     // the box it was given, in the widget's coordinates
    QRectF bounds;  // what it must stay in (the row it belongs to, else the painter's clip); null: the widget
    int lines = 1;  // the lines the box allows (0: any number)
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;  // where the lines sit in the box
    bool mayElide = false;        // the box cuts a text too long for it by design
    double smallestPixelSize = 0;  // above 0: the box may shrink the font down to this size
    bool icon = false;             // an icon drawn in `box` (no text): texts keep off it
};

class DrawnTexts {
  public:
    // While one lives, the kit's paints record their texts; it starts each widget's list afresh.
    class Recording {
      public:
        Recording();
        ~Recording();
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
    };
    static bool recording();
    // Records a text drawn by `painter` on a widget: `box` and `bounds` (or the painter's clip) are mapped by the
    // painter's transform.
    static void add(const QPainter& painter, DrawnText text);
    // The texts recorded on `widget` since the recording began, in the order they were drawn.
    static std::vector<DrawnText> of(const QWidget* widget);
};

// Draws a single line `text` in `rect` with Qt's alignment `flags` and records it (a text the box may not cut).
void drawRecordedText(QPainter& painter, const QRectF& rect, int flags, const QString& text);

// Records an icon a paint drew at `rect`, so that texts drawn on the same widget are seen to keep off it (an entry
// with no text).
void recordDrawnIcon(const QPainter& painter, const QRectF& rect);

}  // namespace ui::qt
