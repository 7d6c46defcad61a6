// DisplayList: what a drawing produces, as data. The theme's drawing helpers and the self-drawn views build display
// lists; tests read them (colours, radii, frames), and the Qt painter (ui/qt/DisplayListPainter) replays them.
// The operations follow a retained graphics state: save/restore bracket changes of clip and shadow.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"

namespace ui {

// A path of lines and circular arcs, in points.
class Path {
  public:
    struct MoveTo {
        Point to;
    };
    struct LineTo {
        Point to;
    };
    // An arc of the circle (center, radius) from startAngle to endAngle (radians, 0 along +x, growing towards +y).
    // Not clockwise: the angle grows from start to end. A line joins the current point to the arc's start.
    struct Arc {
        Point center;
        double radius = 0;
        double startAngle = 0;
        double endAngle = 0;
        bool clockwise = false;
    };
    // The tangent arc from the current point through the corner `corner` towards `towards` with the radius.
    struct ArcTo {
        Point corner;
        Point towards;
        double radius = 0;
    };
    struct Close {};
    using Element = std::variant<MoveTo, LineTo, Arc, ArcTo, Close>;

    Path& moveTo(Point p) {
        elements_.push_back(MoveTo{p});
        return *this;
    }
    Path& lineTo(Point p) {
        elements_.push_back(LineTo{p});
        return *this;
    }
    Path& addArc(Point center, double radius, double start, double end, bool clockwise) {
        elements_.push_back(Arc{center, radius, start, end, clockwise});
        return *this;
    }
    Path& addArcToPoint(Point corner, Point towards, double radius) {
        elements_.push_back(ArcTo{corner, towards, radius});
        return *this;
    }
    Path& addRect(const Rect& r);
    Path& close() {
        elements_.push_back(Close{});
        return *this;
    }
    // Appends another path's elements (a compound path, as an even-odd clip between two outlines needs).
    Path& append(const Path& other);

    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }

  private:
    std::vector<Element> elements_;
};

enum class FillRule { nonZero, evenOdd };
enum class LineCap { butt, square, round };

struct DrawSave {};
struct DrawRestore {};
struct DrawShadow {
    Size offset;
    double blur = 0;
    Color color;
};
struct DrawClip {
    Path path;
    FillRule rule = FillRule::nonZero;
};
struct DrawFill {
    Path path;
    Color color;
    FillRule rule = FillRule::nonZero;
};
struct DrawStroke {
    Path path;
    Color color;
    double width = 1.0;
    LineCap cap = LineCap::butt;
};
// A linear gradient from `start` (at `from`) to `end` (at `to`), filling `rect` (clipped to it).
struct DrawGradient {
    Rect rect;
    Color start;
    Color end;
    Point from;
    Point to;
};
struct DrawText {
    Rect rect;
    std::u16string text;
    FontSpec font;
    Color color;
    TextAlignment alignment = TextAlignment::left;
    bool truncateTail = true;  // a single line cut with "…" (false: clipped to the rect)
    // Lines: 1 a single line; more wrap the text to the rect's width and keep that many (kUnlimitedLines: all),
    // the last one cut with "…" when text is left over (ui/TextLayout breaks them).
    int lines = 1;
    VerticalAlignment vertical = VerticalAlignment::center;
    // Above 0: a single line too wide for the rect is drawn in a smaller font, down to this size, before it is
    // cut (a label that shrinks its font to fit its width). A wrapped text shrinks the same way until its words
    // fit whole in its lines and its lines in the rect's height (a caption wrapped or shrunk to fit its button).
    double minimumFontSize = 0;
};
struct DrawImage {
    ImageName image;
    Rect rect;
    ImageFill fill = ImageFill::stretch;
};

using DrawOp =
    std::variant<DrawSave, DrawRestore, DrawShadow, DrawClip, DrawFill, DrawStroke, DrawGradient, DrawText, DrawImage>;

class DisplayList {
  public:
    void save() { ops_.push_back(DrawSave{}); }
    void restore() { ops_.push_back(DrawRestore{}); }
    void setShadow(Size offset, double blur, Color color) { ops_.push_back(DrawShadow{offset, blur, color}); }
    void clip(Path path, FillRule rule = FillRule::nonZero) { ops_.push_back(DrawClip{std::move(path), rule}); }
    void fill(Path path, Color color, FillRule rule = FillRule::nonZero) {
        ops_.push_back(DrawFill{std::move(path), color, rule});
    }
    void fillRect(const Rect& r, Color color);
    void stroke(Path path, Color color, double width = 1.0, LineCap cap = LineCap::butt) {
        ops_.push_back(DrawStroke{std::move(path), color, width, cap});
    }
    void gradient(const Rect& rect, Color start, Color end, Point from, Point to) {
        ops_.push_back(DrawGradient{rect, start, end, from, to});
    }
    void text(const Rect& rect, std::u16string text, FontSpec font, Color color,
              TextAlignment alignment = TextAlignment::left) {
        ops_.push_back(DrawText{rect, std::move(text), std::move(font), color, alignment, true});
    }
    // Text wrapped to rect's width, at most `lines` lines (kUnlimitedLines: all), placed in rect as aligned.
    void wrappedText(const Rect& rect, std::u16string text, FontSpec font, Color color, TextAlignment alignment,
                     int lines, VerticalAlignment vertical = VerticalAlignment::top) {
        ops_.push_back(DrawText{rect, std::move(text), std::move(font), color, alignment, true, lines, vertical});
    }
    void image(ImageName name, const Rect& rect, ImageFill fill = ImageFill::stretch) {
        ops_.push_back(DrawImage{std::move(name), rect, fill});
    }
    void text(DrawText text) { ops_.push_back(std::move(text)); }
    void append(const DisplayList& other) { ops_.insert(ops_.end(), other.ops_.begin(), other.ops_.end()); }

    const std::vector<DrawOp>& ops() const { return ops_; }
    bool empty() const { return ops_.empty(); }

    // The operations of one kind, in order (for tests and for the painter's checks).
    template <typename Op>
    std::vector<Op> all() const {
        std::vector<Op> out;
        for (const auto& op : ops_) {
            if (const auto* p = std::get_if<Op>(&op)) {
                out.push_back(*p);
            }
        }
        return out;
    }

  private:
    std::vector<DrawOp> ops_;
};

}  // namespace ui
