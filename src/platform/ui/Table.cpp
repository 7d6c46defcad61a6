/*
 * Works out where a row's texts and images go, as plain geometry computed from the cell, the row's
 * size and the text metrics, with no state kept between calls. layoutCell narrows the row to a
 * text column, measures the main and detail texts in it, picks one arrangement for them, then
 * collects framed and extra texts in `placed`. cellHeightForWidth runs that same layout at the
 * cell's own height and reads off the lowest edge.
 */
#include "platform/ui/Table.h"

#include <algorithm>

namespace ui {
namespace {

// The texts' column, left and right.
std::pair<double, double> textColumn(const CellModel& cell, bool editing, double width, Rect& image) {
    double x = CellTextLayout::kTextInset;
    if (editing) {
        x += CellTextLayout::kEditingIndent;
    }
    if (!cell.image.empty()) {
        image = Rect(x, 0, CellTextLayout::kImageSize, CellTextLayout::kImageSize);
        x += CellTextLayout::kImageAdvance;
    }
    // In a row 320 wide the column ends at 305, or at 285 with an accessory; a 24-point accessory
    // image overrides both and ends it at 320 - 15 - 24 - 10 = 271.
    double right =
        width - (cell.accessory == Accessory::none ? CellTextLayout::kTextInset : CellTextLayout::kAccessoryWidth);
    if (!cell.accessoryImage.empty()) {
        right = width - CellTextLayout::kTextInset - cell.accessoryImageSize.width - CellTextLayout::kAccessoryGap;
    }
    // The right edge never falls left of x, so a very narrow row gives a column of zero width, not
    // a negative one.
    return {x, std::max(x, right)};
}

bool wraps(const CellModel& cell) {
    return cell.lines != 1;
}

}  // namespace

FontSpec defaultCellFont() {
    return FontSpec::boldSystem(17);
}

FontSpec defaultDetailFont() {
    return FontSpec::system(14);
}

CellTextLayout layoutCell(const CellModel& cell, bool editing, double width, double height, const TextMetrics& m) {
    CellTextLayout out;
    const auto [x, right] = textColumn(cell, editing, width, out.image);
    if (!cell.image.empty()) {
        out.image.origin.y = (height - CellTextLayout::kImageSize) / 2;
    }
    const double w = right - x;
    out.mainFont = cell.font.value_or(defaultCellFont());
    out.detailFont = cell.detailFont.value_or(defaultDetailFont());
    // `textFrames` may be shorter than `texts`: an index past its end counts as unframed. The
    // pointer leads into `cell`.
    const auto framed = [&](std::size_t i) -> const CellTextFrame* {
        return i < cell.textFrames.size() && cell.textFrames[i] ? &*cell.textFrames[i] : nullptr;
    };
    const bool mainFramed = !cell.texts.empty() && framed(0);
    const std::u16string_view mainText =
        cell.texts.empty() || mainFramed ? std::u16string_view() : std::u16string_view(cell.texts[0]);
    out.mainBlock = layoutText(mainText, out.mainFont, w, cell.lines, m);
    // layoutText answers one line even for an empty text; it is dropped here because texts[0] gets
    // its own entry in `placed` below.
    if (mainFramed) {
        out.mainBlock.lines.clear();
    }
    const bool hasDetail = cell.texts.size() > 1 && !framed(1);
    if (hasDetail) {
        out.detailBlock = layoutText(cell.texts[1], out.detailFont, w, 1, m);
    }
    const double mainH = out.mainBlock.height();
    if (hasDetail && cell.detailBeside) {
        // The detail at the right end, as wide as it needs of what the main text's line leaves (its font shrinking
        // down to the least size before it is cut), and the main text in the rest, both centred in the row's height.
        const double mainW = mainText.empty() ? 0 : m.width(mainText, out.mainFont);
        CellTextLayout::Placed value;
        value.index = 1;
        value.font = out.detailFont;
        value.alignment = TextAlignment::right;
        // The main text has first claim: with w = 290 and a main text of 100 the detail gets 180,
        // and with a main text of 290 or more it gets 0.
        const double room = std::max(0.0, w - std::min(w, mainW) - (mainW > 0 ? CellTextLayout::kBesideGap : 0));
        // A detail font already below the least size is its own floor, so the loop leaves it
        // alone. Steps are whole points: 14 may go to 13 and 12, while 12.5 stays.
        const double least = std::min(value.font.size, CellTextLayout::kBesideLeastFontSize);
        while (value.font.size - 1 >= least && m.width(cell.texts[1], value.font) > room)
            value.font.size -= 1;
        value.block = layoutText(cell.texts[1], value.font, room, 1, m);
        value.frame = Rect(right - room, 0, room, height);
        // Measured after shrinking and cutting, so the main text gets back the room the detail
        // does not use: a detail 60 wide in w = 290 leaves it 220. One line was asked for, so
        // front() exists.
        const double valueW = std::min(room, m.width(value.block.lines.front(), value.font));
        const double left = std::max(0.0, w - valueW - (valueW > 0 ? CellTextLayout::kBesideGap : 0));
        if (!mainFramed)
            out.mainBlock = layoutText(mainText, out.mainFont, left, 1, m);
        out.main = Rect(x, (height - out.mainBlock.height()) / 2, left, out.mainBlock.height());
        // The detail now lives in `placed`; `detail` stays unset and its block is emptied so that
        // it is not there twice.
        out.detailBlock = {};
        out.placed.push_back(std::move(value));
    } else if (wraps(cell)) {
        // The main text's lines and the detail below them, centred in the row together.
        const double total = mainH + (hasDetail ? 4 + out.detailBlock.height() : 0);
        // Text taller than the row starts at the padding and runs out at the bottom: for a total
        // of 60 in a row of 44, top is 8, not -8. cellHeightForWidth relies on this overflow to
        // find the height needed.
        const double top = std::max(CellTextLayout::kWrapPadding, (height - total) / 2);
        out.main = Rect(x, top, w, mainH);
        if (hasDetail) {
            out.detail = Rect(x, top + mainH + 4, w, out.detailBlock.height());
        }
    } else if (hasDetail) {
        // The main text ends just below the middle, where the detail starts.
        out.main = Rect(x, height / 2 + 2 - mainH, w, mainH);
        // In a row of 44 the detail starts at 24, which is also where the main text's block ends.
        out.detail = Rect(x, height / 2 + 2, w, out.detailBlock.height());
    } else {
        out.main = Rect(x, (height - mainH) / 2, w, mainH);
    }
    // The texts with frames of their own, then the unframed ones past the detail as a right-aligned column.
    std::vector<std::size_t> column;
    for (std::size_t i = 0; i < cell.texts.size(); ++i) {
        if (const CellTextFrame* f = framed(i)) {
            CellTextLayout::Placed t;
            t.index = i;
            t.frame = f->frame;
            // A frame that reaches past the row's right end (a table narrower than the row's design) ends there.
            if (t.frame.maxX() > width) {
                t.frame.size.width = std::max(0.0, width - t.frame.x());
            }
            t.font = f->font.value_or(i == 0 ? out.mainFont : out.detailFont);
            t.color = f->color;
            t.alignment = f->alignment;
            t.block = layoutText(cell.texts[i], t.font, t.frame.width(), f->lines, m);
            out.placed.push_back(std::move(t));
        } else if (i > 1) {
            column.push_back(i);
        }
    }
    // The extra texts share the row's height equally: three in a row of 60 get 20 each, and a
    // single one gets the whole height.
    const double slot = column.empty() ? 0 : height / static_cast<double>(column.size());
    for (std::size_t k = 0; k < column.size(); ++k) {
        CellTextLayout::Placed t;
        t.index = column[k];
        t.frame = Rect(x, slot * static_cast<double>(k), w, slot);
        t.font = out.detailFont;
        t.alignment = TextAlignment::right;
        t.block = layoutText(cell.texts[column[k]], t.font, w, 1, m);
        out.placed.push_back(std::move(t));
    }
    return out;
}

// A 24 by 24 image in a row of 320 by 44 lands at (281, 10). The insets must match those in
// textColumn, which ends the text kAccessoryGap before this frame.
Rect accessoryImageFrame(const CellModel& cell, double width, double height) {
    if (cell.accessoryImage.empty())
        return {};
    const Size s = cell.accessoryImageSize;
    return Rect(width - CellTextLayout::kTextInset - s.width, (height - s.height) / 2, s.width, s.height);
}

double cellHeightForWidth(const CellModel& cell, bool editing, double width, const TextMetrics& m) {
    if (!cell.fitsText || cell.drawing) {
        return cell.height;
    }
    const CellTextLayout layout = layoutCell(cell, editing, width, cell.height, m);
    double bottom = layout.main.maxY();
    if (layout.detail) {
        bottom = std::max(bottom, layout.detail->maxY());
    }
    // Only framed texts count. The extra column and a detail beside the main text take their
    // frames from the row's height itself, so counting them would make a wrapping row of 44 grow
    // to 52 for nothing.
    for (const auto& t : layout.placed) {
        if (t.index < cell.textFrames.size() && cell.textFrames[t.index]) {
            bottom = std::max(bottom, t.frame.maxY());
        }
    }
    // Continuing the example of 60 points of wrapped text in a row of 44: bottom is 8 + 60 = 68,
    // and the padding below makes the row 76.
    const double needed = bottom + (wraps(cell) ? CellTextLayout::kWrapPadding : 0);
    return std::max(cell.height, needed);
}

}  // namespace ui
