/*
 * Turns plain values into display lists for the dashboard tables: drawTableFrame paints the title
 * boxes and then the header groups, and drawRow paints the backgrounds, boxes and labels of one
 * row. Later commands land on top of earlier ones, so the order of calls inside each function is
 * the stacking order. Headers and rows share drawLabel for their texts and drawColumnBox for their
 * borders. Clips and shadows sit between a save and a restore, so they end with the element that
 * needed them.
 */
#include "app/dashboards/DashboardFrame.h"

#include <cmath>

#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"

namespace app {

namespace {

constexpr double kCornerRadius = 5;
constexpr double kBoxBorder = 0.8;
constexpr double kLabelInset = 4;

ui::Path roundedRect(const ui::Rect& r, double radius) {
    return roundedCornersPath(r, kTopLeft | kTopRight | kBottomLeft | kBottomRight, radius);
}

void drawLabel(ui::DisplayList& list, const ui::Rect& frame, const std::u16string& text, const LabelStyle& style,
               std::optional<ui::Color> color, int lines) {
    if (text.empty())
        return;
    // This test and the one after the text must stay the same, or saves and restores no longer
    // pair up and the shadow leaks into later drawing.
    if (style.shadowColor) {
        list.save();
        list.setShadow({0, 1}, 0, *style.shadowColor);
    }
    // Only a label allowed more than one line is wrapped and centred vertically by request; a
    // count of 1 or less takes the plain text call.
    if (lines > 1)
        list.wrappedText(frame, text, style.font, color.value_or(style.textColor), style.alignment, lines,
                         ui::VerticalAlignment::center);
    else
        list.text(frame, text, style.font, color.value_or(style.textColor), style.alignment);
    if (style.shadowColor)
        list.restore();
}

}  // namespace

std::optional<DashboardLink> linkForTag(int tag) {
    switch (tag) {
        case 0:
            return DashboardLink::infGeneral;
        case 2:
            return DashboardLink::actividades;
        case 3:
            return DashboardLink::aaee;
        case 4:
            return DashboardLink::condiciones;
        case 5:
            return DashboardLink::instalaciones;
        default:
            return std::nullopt;
    }
}

int linksBarX0(double viewWidth, double barWidth) {
    // The cast drops the fraction before the halving: widths 1024 and 300.5 give 723.5, then 723,
    // and finally 361.
    const int difference = static_cast<int>(viewWidth - barWidth);  // truncated towards zero
    return difference / 2;
}

std::vector<LinkButton> layoutLinksBar(double viewWidth, double barWidth, double y,
                                       const std::vector<LinkButtonSpec>& buttons) {
    const int x0 = linksBarX0(viewWidth, barWidth);
    std::vector<LinkButton> out;
    for (const auto& b : buttons)
        out.push_back({{x0 + b.offset, y, b.size.width, b.size.height}, b.tag, {b.image}, {b.highlighted}});
    return out;
}

LabelStyle titleStyle() {
    return TableUtils::tituloTab(AppContext::current().variant.companyMode);
}

// 169.0 keeps the division in floating point (about 0.66); with two integers it would give 0.
// headerGradientBottom must stay the mirror of this function, or a reversed header is no longer
// the same gradient upside down.
ui::Color headerGradientTop(bool reversed) {
    return reversed ? ui::Color::grey(169.0 / 255) : ui::Color::white();
}

ui::Color headerGradientBottom(bool reversed) {
    return reversed ? ui::Color::white() : ui::Color::grey(169.0 / 255);
}

void drawTitleBox(ui::DisplayList& list, const TitleBox& box) {
    list.save();
    // The clip has to come before the fill, since the fill is a plain rectangle and gets its
    // rounded corners only from the clip.
    list.clip(roundedRect(box.frame, kCornerRadius));
    list.fillRect(box.frame, XoColorSelector::colorForTitles());
    auto style = titleStyle();
    // Replaces the font alone; the colour, alignment and shadow of the company mode's title style
    // remain.
    if (box.fontSize > 0)
        style.font = XoColorSelector::fontForTextWithSize(box.fontSize);
    drawLabel(list, box.frame, box.text, style, std::nullopt, box.lines);
    list.restore();
}

void drawColumnBox(ui::DisplayList& list, const ui::Rect& frame) {
    const auto style = TableUtils::recuadro(frame);
    ui::Path path;
    path.addRect(frame);
    list.stroke(path, style.borderColor, style.borderWidth);
}

ui::DisplayList drawTableFrame(const std::vector<TitleBox>& boxes, const std::vector<HeaderGroup>& groups) {
    ui::DisplayList list;
    for (const auto& box : boxes)
        drawTitleBox(list, box);
    for (const auto& group : groups)
        drawHeaderGroup(list, group);
    return list;
}

void drawHeaderGroup(ui::DisplayList& list, const HeaderGroup& group) {
    const auto& f = group.frame;
    list.save();
    // Stays in force for the columns too, so the boxes of the end columns are cut to the group's
    // rounded corners.
    list.clip(roundedRect(f, kCornerRadius));
    list.gradient(f, headerGradientTop(group.reversed), headerGradientBottom(group.reversed), {f.x(), f.y()},
                  {f.x(), f.y() + f.height()});
    const auto style = TableUtils::subtituloTab();
    for (const auto& c : group.columns) {
        // A column's x counts from the group's left edge: a group at 100 with a column at 50 puts
        // the title at 150. The column takes the group's full height.
        const ui::Rect frame{f.x() + c.x, f.y(), c.width, f.height()};
        drawLabel(list, frame, c.title, style, std::nullopt, static_cast<int>(kHeaderTitleLines));
        drawColumnBox(list, frame);
    }
    list.restore();
}

ui::DisplayList drawRow(const RowDrawing& row) {
    ui::DisplayList list;
    for (const auto& g : row.groups) {
        // On a total row the fixed style and last-cell flag win, whatever dataStyle and
        // dataLastCell hold.
        CustomCellBackground background(row.total ? 3 : row.dataStyle);
        background.setLastCell(row.total || row.dataLastCell);
        list.append(background.draw(g));
    }
    for (const auto& b : row.boxes)
        drawColumnBox(list, b);
    const auto emph = TableUtils::labelsTabEmph();
    const auto first = TableUtils::labelsTab();
    const auto data = TableUtils::labelsTabForData();
    for (const auto& c : row.cells) {
        // The total test comes first, so the first column of a total row is emphasised like the
        // others. A cell's own colour still replaces the chosen style's text colour.
        const LabelStyle& style = row.total ? emph : (c.first ? first : data);
        drawLabel(list, c.frame, c.text, style, c.color, c.lines);
    }
    return list;
}

int wrappedLineCount(std::u16string_view text, const ui::FontSpec& font, double width,
                     const ui::TextMetrics& metrics) {
    // The layout has no line limit, so a title that needs three lines reports 3 although a header
    // label is drawn with at most kHeaderTitleLines.
    return static_cast<int>(ui::layoutText(text, font, width, ui::kUnlimitedLines, metrics).lines.size());
}

}  // namespace app
