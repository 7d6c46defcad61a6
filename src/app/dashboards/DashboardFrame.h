// The dashboard frame: what every dashboard table draws the same way. Rounded title boxes filled with the
// company mode's title colour, header groups with a light gradient holding framed column titles, framed cells
// over grey group backgrounds, emphasised total rows, and the links bar. One implementation for all the
// dashboard tables; each table gives its positions, columns and texts.
//
// Everything here is a value: the frame's elements are drawn into display lists that the Qt view replays.
//
// Threads: main thread (the theme reads the build variant).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/SmallViews.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"

namespace app {

// The links a dashboard's bar sends to the screen that opened it.
enum class DashboardLink { infGeneral, actividades, aaee, condiciones, instalaciones };

// What a link button's tag names: 0 general information, 2 activities, 3 special agreements, 4 conditions,
// 5 installations; any other tag (1, and 6 or more) nothing.
std::optional<DashboardLink> linkForTag(int tag);

// One button of a links bar, for the screens whose bar calls its opener directly: the tag the button carries and
// the opener's method it calls. `opensDashboard` marks a link that shows another dashboard in this one's place.
template <typename Opener>
struct LinkCall {
    int tag;
    void (Opener::*method)();
    bool opensDashboard = false;
};

// The entry of `table` for `tag`; null for a tag the bar has not.
template <typename Opener, std::size_t N>
const LinkCall<Opener>* linkCallForTag(const LinkCall<Opener> (&table)[N], int tag) {
    for (const auto& link : table)
        if (link.tag == tag)
            return &link;
    return nullptr;
}

// The first button's left edge: the view's width minus the bar's width, truncated to whole points, halved by
// integer division (towards zero: -629 gives -314).
int linksBarX0(double viewWidth, double barWidth);

struct LinkButton {
    ui::Rect frame;
    int tag = 0;
    ui::ImageName image;
    ui::ImageName highlighted;
};

// A button of a bar: its offset from x0, its size, tag and images.
struct LinkButtonSpec {
    double offset = 0;
    ui::Size size;
    int tag = 0;
    const char16_t* image = u"";
    const char16_t* highlighted = u"";
};
std::vector<LinkButton> layoutLinksBar(double viewWidth, double barWidth, double y,
                                       const std::vector<LinkButtonSpec>& buttons);

// A title box: a rounded box (radius 5) filled with the title colour, holding one centred title.
struct TitleBox {
    ui::Rect frame;
    std::u16string text;
    int lines = 1;
    int fontSize = 0;  // the theme font of this size in place of the title style's (0: the style's)
};

// A column of a header group: its title's frame inside the group and its text (a "\n" breaks it; a title too
// wide for one line wraps onto two).
struct HeaderColumn {
    double x = 0;
    double width = 0;
    std::u16string title;
};

struct HeaderGroup {
    ui::Rect frame;
    std::vector<HeaderColumn> columns;
    bool reversed = false;  // grey at the top, white at the bottom
};

// The title label's style of the company mode ("ZOLT" titles cast a black shadow).
LabelStyle titleStyle();

// The gradient of a header group: white to grey 169 from top to bottom (reversed: grey to white).
ui::Color headerGradientTop(bool reversed);
ui::Color headerGradientBottom(bool reversed);
inline constexpr double kHeaderTitleLines = 2;

void drawTitleBox(ui::DisplayList& list, const TitleBox& box);
void drawHeaderGroup(ui::DisplayList& list, const HeaderGroup& group);
// A table's frame: its title boxes, then its header groups.
ui::DisplayList drawTableFrame(const std::vector<TitleBox>& boxes, const std::vector<HeaderGroup>& groups);
// A column box: a border of 0.8 points in grey 50 %.
void drawColumnBox(ui::DisplayList& list, const ui::Rect& frame);

// A cell of a row: its label's frame, its text, whether it is the first (left-aligned) column and its colour
// when it is not the style's (a red variation).
struct CellText {
    ui::Rect frame;
    std::u16string text;
    bool first = false;
    std::optional<ui::Color> color;
    int lines = 1;
};

// One row drawn: the group backgrounds (default style on a data row; style 3 and last cell on a total), the
// column boxes, then the labels (data or emphasised total style).
struct RowDrawing {
    std::vector<ui::Rect> groups;
    std::vector<ui::Rect> boxes;
    std::vector<CellText> cells;
    bool total = false;
    int dataStyle = 2;  // the group style of a data row
    bool dataLastCell = false;
};
ui::DisplayList drawRow(const RowDrawing& row);

// How many lines a text needs in a width, wrapped as the view wraps it (tests check that titles fit).
int wrappedLineCount(std::u16string_view text, const ui::FontSpec& font, double width, const ui::TextMetrics& metrics);

}  // namespace app
