/*
 * Replays the ops of a display list in order as QPainter calls, with a stack of shadows kept
 * beside the painter's own saved states, because QPainter knows no shadow. Paths are rebuilt as
 * QPainterPath, their arcs flattened into segments. Text takes one of two ways: a single line is
 * shrunk by fittedFont() and drawn by Qt's own alignment, while a wrapped one is shrunk by
 * fittedWrap(), broken and placed by the text layout and drawn line by line. Both the layout and
 * the drawing take their font from toQFont(), so lines are measured in the font they are drawn in.
 */
#include "platform/ui/qt/DisplayListPainter.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtCore/QStringList>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {
namespace {

constexpr double kPi = std::numbers::pi;

// Arcs are laid down as short line segments: exact enough at screen scale and free of the toolkit's own angle
// conventions (degrees, y up).
void addArcPoints(QPainterPath& out, QPointF center, double radius, double start, double end, bool clockwise,
                  bool connect) {
    // The sweep gets the sign of its direction: angles grow when not clockwise and fall when
    // clockwise. From 0 to -90 degrees, not clockwise, -90 becomes 270 and the arc goes the long
    // way round. A sweep that already has the right sign is kept, and equal angles give no arc,
    // only repeated points.
    double sweep = end - start;
    if (!clockwise) {
        while (sweep < 0)
            sweep += 2 * kPi;
    } else {
        while (sweep > 0)
            sweep -= 2 * kPi;
    }
    // About one segment for every two points of arc length, and at least 4, so that small arcs
    // keep some shape. A full circle of radius 10 is 62.8 long and gets 31 segments. A radius
    // under 1 counts as 1 here.
    const int steps = std::max(4, static_cast<int>(std::fabs(sweep) * std::max(radius, 1.0) / 2));
    for (int i = 0; i <= steps; ++i) {
        const double a = start + sweep * i / steps;
        const QPointF p(center.x() + radius * std::cos(a), center.y() + radius * std::sin(a));
        // Only the first point may start a new subpath. With connect set and a path already begun,
        // a straight line joins the current position to the start of the arc.
        if (i == 0 && (!connect || out.elementCount() == 0)) {
            out.moveTo(p);
        } else {
            out.lineTo(p);
        }
    }
}

void addArcTo(QPainterPath& out, QPointF p1, QPointF p2, double radius) {
    const QPointF p0 = out.elementCount() ? out.currentPosition() : p1;
    auto norm = [](QPointF v) {
        const double l = std::hypot(v.x(), v.y());
        return l > 0 ? v / l : QPointF(0, 0);
    };
    const QPointF v1 = norm(p0 - p1), v2 = norm(p2 - p1);
    const double cosTheta = v1.x() * v2.x() + v1.y() * v2.y();
    const double theta = std::acos(std::clamp(cosTheta, -1.0, 1.0));
    // Without a radius, or with both legs on one line, no circle touches both legs in a usable
    // way: at angle 0 the divisions below would be by zero, and at 180 degrees the legs cancel out
    // and leave no direction for the centre. The corner is then drawn sharp.
    if (radius <= 0 || theta < 1e-6 || std::fabs(theta - kPi) < 1e-6) {
        out.lineTo(p1);
        return;
    }
    // theta is the angle between the legs at the corner. The circle touches each leg radius /
    // tan(theta / 2) from the corner, and its centre lies radius / sin(theta / 2) along the
    // bisector. For a right angle and radius 10 that is 10 and about 14.1.
    const double d = radius / std::tan(theta / 2);
    const QPointF t1 = p1 + v1 * d, t2 = p1 + v2 * d;
    const QPointF center = p1 + norm(v1 + v2) * (radius / std::sin(theta / 2));
    out.lineTo(t1);
    const double a1 = std::atan2(t1.y() - center.y(), t1.x() - center.x());
    const double a2 = std::atan2(t2.y() - center.y(), t2.x() - center.x());
    // The rounding takes the short way between the touching points, so the sweep is brought within
    // half a turn. From 170 to -170 degrees the difference of -340 becomes 20. Its sign then picks
    // the direction, which keeps addArcPoints() from adding a full turn.
    double sweep = a2 - a1;
    while (sweep > kPi)
        sweep -= 2 * kPi;
    while (sweep < -kPi)
        sweep += 2 * kPi;
    addArcPoints(out, center, radius, a1, a1 + sweep, sweep < 0, true);
}

// Appends path elements to out, which it only refers to, so the path must outlive it. Arcs are
// connected to what was drawn before them, as lines are.
struct Visitor {
    QPainterPath& out;
    void operator()(const Path::MoveTo& e) { out.moveTo(toQPoint(e.to)); }
    void operator()(const Path::LineTo& e) { out.lineTo(toQPoint(e.to)); }
    void operator()(const Path::Arc& e) {
        addArcPoints(out, toQPoint(e.center), e.radius, e.startAngle, e.endAngle, e.clockwise, true);
    }
    void operator()(const Path::ArcTo& e) { addArcTo(out, toQPoint(e.corner), toQPoint(e.towards), e.radius); }
    void operator()(const Path::Close&) { out.closeSubpath(); }
};

Qt::Alignment toAlignment(TextAlignment a, VerticalAlignment v) {
    const Qt::Alignment vertical = v == VerticalAlignment::top      ? Qt::AlignTop
                                   : v == VerticalAlignment::bottom ? Qt::AlignBottom
                                                                    : Qt::AlignVCenter;
    switch (a) {
        case TextAlignment::center:
            return Qt::AlignHCenter | vertical;
        case TextAlignment::right:
            return Qt::AlignRight | vertical;
        case TextAlignment::left:
            break;
    }
    return Qt::AlignLeft | vertical;
}

// Whether a wrapped block shows the words of `text` whole: none left out, cut with "…" or broken inside.
bool wholeWords(const TextBlock& block, std::u16string_view text) {
    if (block.truncated)
        return false;
    // A word broken over two lines gains a blank when the lines are joined, so the comparison at
    // the end fails for it, just as it does for a word left out.
    std::u16string joined;
    for (const auto& line : block.lines) {
        if (!joined.empty())
            joined += u' ';
        joined += line;
    }
    // The lines joined by single blanks are the text with each run of blanks and breaks made one blank.
    std::u16string words;
    bool blank = false;
    for (const char16_t c : text) {
        if (c == u' ' || c == u'\n') {
            // A blank is only noted here and written before the next word. Blanks at the start or
            // the end of the text therefore add nothing.
            blank = !words.empty();
            continue;
        }
        if (blank)
            words += u' ';
        blank = false;
        words += c;
    }
    return joined == words;
}

// A wrapped text with a minimum font size at the largest size down to that minimum at which its words fit whole
// in its lines and its lines in its rect (at the minimum, as it falls).
DrawText fittedWrap(const DrawText& t) {
    DrawText out = t;
    if (t.minimumFontSize <= 0)
        return out;
    const TextMetrics& metrics = qtTextMetrics();
    const double smallest = std::max(1.0, std::round(t.minimumFontSize));
    // The size falls by 1 as long as the result stays at or above the minimum. From 14 with a
    // minimum of 12, sizes 14 and 13 are tried and 12 is taken untested, since nothing smaller is
    // allowed. The layout is redone at each size because the line breaks move with it.
    while (out.font.size - 1 >= smallest) {
        const TextBlock block = layoutText(out.text, out.font, out.rect.width(), out.lines, metrics);
        if (wholeWords(block, out.text) && block.height() <= out.rect.height())
            break;
        out.font.size -= 1;
    }
    return out;
}

// Draws one text with its shadow beneath. A text of exactly one line is handed to Qt, and other
// line counts go through the text layout.
void paintText(QPainter& painter, const DrawText& given, const std::optional<DrawShadow>& shadow) {
    const DrawText t = given.lines == 1 ? given : fittedWrap(given);
    const QFont font = t.lines == 1 ? fittedFont(t) : toQFont(t.font);
    painter.setFont(font);
    if (t.lines != 1) {
        const TextMetrics& metrics = qtTextMetrics();
        const TextBlock block = layoutText(t.text, t.font, t.rect.width(), t.lines, metrics);
        const auto lines = placeLines(block, t.rect, t.font, t.alignment, t.vertical, metrics);
        if (shadow && shadow->color.alpha > 0) {
            // The shadow reuses the placed lines by moving the painter. The restore must come
            // before the text itself is drawn, or that would be shifted too.
            painter.save();
            painter.translate(shadow->offset.width, shadow->offset.height);
            drawPlacedLines(painter, lines, t.font, toQColor(shadow->color));
            painter.restore();
        }
        drawPlacedLines(painter, lines, t.font, toQColor(t.color));
        // A wrapped text is wrapped to be read whole: a cut of its last line is no design's.
        if (DrawnTexts::recording()) {
            QStringList shown;
            for (const auto& line : block.lines)
                shown << toQString(line);
            // The record holds the full text beside the lines as shown, joined by line breaks, so
            // that a reader can compare the two.
            DrawnTexts::add(painter, {toQString(t.text), shown.join(u'\n'), font, toQRect(t.rect), {},
                                      t.lines, static_cast<int>(toAlignment(t.alignment, t.vertical)), false,
                                      t.minimumFontSize});
        }
        return;
    }
    const int flags = static_cast<int>(toAlignment(t.alignment, t.vertical));
    if (shadow && shadow->color.alpha > 0) {
        painter.setPen(toQColor(shadow->color));
        painter.drawText(toQRect(t.rect).translated(shadow->offset.width, shadow->offset.height), flags,
                         toQString(t.text));
    }
    painter.setPen(toQColor(t.color));
    QString text = toQString(t.text);
    if (t.truncateTail) {
        // The cut is measured in the font already shrunk, so the ellipsis appears only where the
        // text is still too wide at that size.
        text = QFontMetrics(font).elidedText(text, Qt::ElideRight, static_cast<int>(t.rect.width()));
    }
    painter.drawText(toQRect(t.rect), flags, text);
    if (DrawnTexts::recording())
        DrawnTexts::add(painter, {toQString(t.text), text, font, toQRect(t.rect), {}, 1, flags, t.truncateTail,
                                  t.minimumFontSize});
}

}  // namespace

QFont fittedFont(const DrawText& t) {
    QFont font = toQFont(t.font);
    if (t.minimumFontSize <= 0)
        return font;
    const QString text = toQString(t.text);
    // The minimum is rounded to whole pixels, 11.5 to 12, and kept at 1 or more because Qt takes
    // no pixel size of 0. At that size the loop ends even if the text is still too wide.
    const int smallest = std::max(1, static_cast<int>(t.minimumFontSize + 0.5));
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(text) > t.rect.width())
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

double QtTextMetrics::width(std::u16string_view text, const FontSpec& font) const {
    return QFontMetricsF(toQFont(font)).horizontalAdvance(toQString(text));
}

double QtTextMetrics::lineHeight(const FontSpec& font) const {
    return QFontMetricsF(toQFont(font)).lineSpacing();
}

const TextMetrics& qtTextMetrics() {
    // Built at the first call and kept to the end of the program, so callers may hold on to the
    // reference.
    static const QtTextMetrics metrics;
    return metrics;
}

// Leaves its font and pen set on the painter; a caller that needs the old ones has to save them.
void drawPlacedLines(QPainter& painter, const std::vector<PlacedLine>& lines, const FontSpec& font,
                     const QColor& color) {
    const QFont qfont = toQFont(font);
    const QFontMetricsF fm(qfont);
    painter.setFont(qfont);
    painter.setPen(color);
    for (const auto& line : lines) {
        // The baseline sits an ascent below the top of the line's box, the leading split above and below.
        const double baseline = line.box.y() + (line.box.height() - fm.height()) / 2 + fm.ascent();
        // The point given to Qt is the baseline's left end. A box at y 100 and 20 high, with a
        // font 16 high and an ascent of 12, gives 100 + 2 + 12 = 114.
        painter.drawText(QPointF(line.box.x(), baseline), toQString(line.text));
    }
}

QPainterPath toQPath(const Path& path, FillRule rule) {
    QPainterPath out;
    out.setFillRule(rule == FillRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    Visitor v{out};
    for (const auto& e : path.elements()) {
        // The order counts: lines and arcs start from the position the element before them left.
        std::visit(v, e);
    }
    return out;
}

void paintDisplayList(QPainter& painter, const DisplayList& list) {
    // The shadow of the current state: a fill drawn under it, offset and without blur.
    std::vector<std::optional<DrawShadow>> shadows{std::nullopt};
    for (const auto& op : list.ops()) {
        if (std::holds_alternative<DrawSave>(op)) {
            painter.save();
            // The new state starts with the shadow of the outer one. A shadow set inside it
            // changes only the copy, which the matching restore drops.
            shadows.push_back(shadows.back());
        } else if (std::holds_alternative<DrawRestore>(op)) {
            painter.restore();
            // The first entry is never popped, so shadows.back() stays valid even if a list
            // restores more often than it saves.
            if (shadows.size() > 1)
                shadows.pop_back();
        } else if (const auto* s = std::get_if<DrawShadow>(&op)) {
            shadows.back() = *s;
        } else if (const auto* c = std::get_if<DrawClip>(&op)) {
            // Clips only narrow within a state, since each is intersected with the one in force. A
            // restore brings the wider clip back.
            painter.setClipPath(toQPath(c->path, c->rule), Qt::IntersectClip);
        } else if (const auto* f = std::get_if<DrawFill>(&op)) {
            const QPainterPath path = toQPath(f->path, f->rule);
            // Of the shapes, only fills get the shadow here; strokes, gradients and images are
            // drawn without one. A shadow colour with alpha 0 turns it off.
            if (const auto& shadow = shadows.back(); shadow && shadow->color.alpha > 0) {
                painter.fillPath(path.translated(shadow->offset.width, shadow->offset.height), toQColor(shadow->color));
            }
            painter.fillPath(path, toQColor(f->color));
        } else if (const auto* st = std::get_if<DrawStroke>(&op)) {
            QPen pen(toQColor(st->color));
            pen.setWidthF(st->width);
            pen.setCapStyle(st->cap == LineCap::square  ? Qt::SquareCap
                            : st->cap == LineCap::round ? Qt::RoundCap
                                                        : Qt::FlatCap);
            painter.strokePath(toQPath(st->path), pen);
        } else if (const auto* g = std::get_if<DrawGradient>(&op)) {
            QLinearGradient gradient(toQPoint(g->from), toQPoint(g->to));
            // The colours run between the two points, not across the rectangle. Parts of it beyond
            // either point keep that end's colour, which is Qt's default spread.
            gradient.setColorAt(0, toQColor(g->start));
            gradient.setColorAt(1, toQColor(g->end));
            painter.fillRect(toQRect(g->rect), gradient);
        } else if (const auto* t = std::get_if<DrawText>(&op)) {
            paintText(painter, *t, shadows.back());
        } else if (const auto* im = std::get_if<DrawImage>(&op)) {
            ImageCatalogue::draw(painter, im->image, toQRect(im->rect), im->fill);
        }
    }
}

}  // namespace ui::qt
