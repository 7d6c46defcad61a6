// Text that wraps: the one line-breaking rule of the kit. The table's height-for-width, the display-list painter
// and the tests all break text here, so a height the layout computes is the height the painter fills.
//
// Breaking: a "\n" always ends a line; a line otherwise breaks at the last space that keeps it within the width
// (the space is dropped), and a word wider than the whole width breaks between characters (never inside a
// surrogate pair). A line limit keeps the first `maxLines` lines and ends the last one with "…" when text was cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui {

// How wide a run of text is in a font, and how far apart its lines are. The Qt layer measures with the
// toolkit's font metrics; tests use a fixed advance (ui/fake). Main thread.
class TextMetrics {
  public:
    virtual ~TextMetrics() = default;
    virtual double width(std::u16string_view text, const FontSpec& font) const = 0;
    virtual double lineHeight(const FontSpec& font) const = 0;
};

// Line limits: 1 is a single line cut with "…", 0 as many lines as the text needs.
inline constexpr int kUnlimitedLines = 0;
inline constexpr char16_t kEllipsis[] = u"\u2026";

struct TextBlock {
    std::vector<std::u16string> lines;
    double lineHeight = 0;
    bool truncated = false;  // the line limit or the width cut text off
    double height() const { return lineHeight * static_cast<double>(lines.size()); }
};

// The lines of `text` in `font` within `width` points, at most `maxLines` of them (kUnlimitedLines: no limit).
// Empty text is one empty line. With maxLines 1 the text is not wrapped: its first line is cut with "…".
TextBlock layoutText(std::u16string_view text, const FontSpec& font, double width, int maxLines,
                     const TextMetrics& metrics);

// A line of a block as it is drawn: its box (the line's own width, one line height) and its text.
struct PlacedLine {
    Rect box;
    std::u16string text;
};

// The block's lines in `frame`: each aligned within the frame's width, the block placed in its height (a block
// taller than the frame starts at the frame's top whatever the alignment, so its first lines stay in view).
std::vector<PlacedLine> placeLines(const TextBlock& block, const Rect& frame, const FontSpec& font,
                                   TextAlignment alignment, VerticalAlignment vertical, const TextMetrics& metrics);

// `line` cut at its end so that it and "…" fit `width` (unchanged when it fits).
std::u16string elideTail(std::u16string_view line, const FontSpec& font, double width, const TextMetrics& metrics);

}  // namespace ui
