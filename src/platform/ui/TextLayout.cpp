/*
 * Breaks text into lines and positions them, measuring solely through the given TextMetrics.
 * layoutText either elides a single line or wraps paragraph by paragraph and then applies the line
 * limit; placeLines later turns the block into one rectangle per line within a frame. Cuts fall
 * between code points, so surrogate pairs stay whole.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cstddef>

namespace ui {
namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// The index after the code point that starts at `i`.
std::size_t nextBoundary(std::u16string_view text, std::size_t i) {
    // A high surrogate at the very end of the text counts as one unit, which keeps the index
    // within the text.
    return i + (isHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1);
}

// The longest prefix of `text` (whole code points, at least one) that fits `width`.
std::size_t fittingPrefix(std::u16string_view text, const FontSpec& font, double width, const TextMetrics& m) {
    // The first code point is taken without measuring, even if it is wider than the line.
    // wrapParagraph needs this to move forward at any width.
    std::size_t end = nextBoundary(text, 0);
    while (end < text.size()) {
        const std::size_t next = nextBoundary(text, end);
        if (m.width(text.substr(0, next), font) > width) {
            break;
        }
        end = next;
    }
    return end;
}

// Breaks one paragraph (no "\n" in it) into lines of at most `width`.
void wrapParagraph(std::u16string_view para, const FontSpec& font, double width, const TextMetrics& m,
                   std::vector<std::u16string>& out) {
    // An empty paragraph still takes a line, so "a\n\nb" keeps its blank line in the middle.
    if (para.empty()) {
        out.emplace_back();
        return;
    }
    while (!para.empty()) {
        if (m.width(para, font) <= width) {
            out.emplace_back(para);
            return;
        }
        // The last space whose prefix fits; spaces at the break are dropped.
        std::size_t breakAt = std::u16string_view::npos;
        // With characters 10 wide and a width of 95, "the quick fox" fits up to the space at 9
        // (90), giving "the quick" and "fox". A space at index 0 is noted without measuring and
        // handled apart below.
        for (std::size_t i = para.find(u' '); i != std::u16string_view::npos; i = para.find(u' ', i + 1)) {
            if (i > 0 && m.width(para.substr(0, i), font) > width) {
                break;
            }
            breakAt = i;
        }
        std::size_t lineEnd = 0;
        std::size_t restStart = 0;
        if (breakAt != std::u16string_view::npos && breakAt > 0) {
            lineEnd = breakAt;
            restStart = breakAt;
        } else if (breakAt == 0) {
            // Leading spaces only: drop them and go on with the word after them.
            restStart = para.find_first_not_of(u' ');
            if (restStart == std::u16string_view::npos) {
                out.emplace_back();
                return;
            }
            para = para.substr(restStart);
            continue;
        } else {
            // No space is near enough, so the word itself is split: at 10 per character and a
            // width of 50, "abcdefgh" gives "abcde" and then "fgh".
            lineEnd = fittingPrefix(para, font, width, m);
            restStart = lineEnd;
        }
        std::u16string_view line = para.substr(0, lineEnd);
        // In a run of spaces the break may fall on a later one, which leaves earlier ones at the
        // end of the line.
        while (!line.empty() && line.back() == u' ') {
            line.remove_suffix(1);
        }
        out.emplace_back(line);
        const std::size_t next = para.find_first_not_of(u' ', restStart);
        para = next == std::u16string_view::npos ? std::u16string_view() : para.substr(next);
    }
}

// `line` cut at a code-point boundary so that it and "…" fit `width`, always ending with "…".
std::u16string cutWithEllipsis(std::u16string_view line, const FontSpec& font, double width, const TextMetrics& m) {
    // May stay 0 when not even one code point fits beside the ellipsis; the result is then "…"
    // alone, whatever its width.
    std::size_t end = 0;
    while (end < line.size()) {
        const std::size_t next = nextBoundary(line, end);
        std::u16string candidate(line.substr(0, next));
        candidate += kEllipsis;
        if (m.width(candidate, font) > width) {
            break;
        }
        end = next;
    }
    std::u16string out(line.substr(0, end));
    // Spaces before the cut go, so the result reads "ab…" and not "ab …".
    while (!out.empty() && out.back() == u' ') {
        out.pop_back();
    }
    return out + kEllipsis;
}

}  // namespace

std::u16string elideTail(std::u16string_view line, const FontSpec& font, double width, const TextMetrics& m) {
    return m.width(line, font) <= width ? std::u16string(line) : cutWithEllipsis(line, font, width, m);
}

TextBlock layoutText(std::u16string_view text, const FontSpec& font, double width, int maxLines, const TextMetrics& m) {
    TextBlock block;
    block.lineHeight = m.lineHeight(font);
    if (maxLines == 1) {
        const std::size_t nl = text.find(u'\n');
        const std::u16string_view first = text.substr(0, nl);
        block.lines.push_back(elideTail(first, font, width, m));
        // Text after a line break is left out without an ellipsis if the first line fits: "a\nb"
        // gives the line "a", and only this flag tells that more follows.
        block.truncated = nl != std::u16string_view::npos || block.lines.back() != first;
        return block;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find(u'\n', start);
        wrapParagraph(text.substr(start, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - start),
                      font, width, m, block.lines);
        if (nl == std::u16string_view::npos) {
            break;
        }
        start = nl + 1;
    }
    // A limit of 0 or less means no limit. Otherwise everything is wrapped first and the surplus
    // dropped, since only the full count shows whether text was lost.
    if (maxLines > 0 && block.lines.size() > static_cast<std::size_t>(maxLines)) {
        block.lines.resize(static_cast<std::size_t>(maxLines));
        block.truncated = true;
        // The last kept line shows that more follows, even when it fits.
        block.lines.back() = cutWithEllipsis(block.lines.back(), font, width, m);
    }
    return block;
}

std::vector<PlacedLine> placeLines(const TextBlock& block, const Rect& frame, const FontSpec& font,
                                   TextAlignment alignment, VerticalAlignment vertical, const TextMetrics& m) {
    // A block taller than its frame has no spare room, so it starts at the top and overflows
    // downwards under each vertical alignment.
    const double spare = std::max(0.0, frame.height() - block.height());
    double y = frame.y();
    if (vertical == VerticalAlignment::center) {
        y += spare / 2;
    } else if (vertical == VerticalAlignment::bottom) {
        y += spare;
    }
    std::vector<PlacedLine> out;
    out.reserve(block.lines.size());
    for (const auto& line : block.lines) {
        // Each line is aligned by its own width: 60 wide in a frame of 100, it moves right by 20
        // when centred and by 40 when right-aligned. A line wider than the frame starts left of it
        // in both cases.
        const double w = m.width(line, font);
        double x = frame.x();
        if (alignment == TextAlignment::center) {
            x += (frame.width() - w) / 2;
        } else if (alignment == TextAlignment::right) {
            x += frame.width() - w;
        }
        out.push_back({Rect(x, y, w, block.lineHeight), line});
        y += block.lineHeight;
    }
    return out;
}

}  // namespace ui
