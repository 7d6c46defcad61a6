// The small views the table and dashboard screens are assembled from, as models: each computes its layout and
// its drawing (a display list) from its state, and the Qt widgets paint what they return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace app {

// How a label of the dashboards is styled.
struct LabelStyle {
    ui::FontSpec font;
    ui::Color textColor;
    ui::Color background = ui::Color::clear();
    ui::TextAlignment alignment = ui::TextAlignment::left;
    std::optional<ui::Color> shadowColor;
    bool opaque = false;
    bool operator==(const LabelStyle&) const = default;
};

// A framed box (an image view with a border).
struct BoxStyle {
    ui::Rect frame;
    ui::Color borderColor;
    double borderWidth = 0;
    bool masksToBounds = true;
};

class TableUtils {
  public:
    static LabelStyle tituloTab(std::u16string_view appType);
    static LabelStyle subtituloTab();
    static LabelStyle labelsTab();
    static LabelStyle labelsTabForData();
    static LabelStyle labelsTabEmph();
    static BoxStyle recuadro(ui::Rect frame);
    static BoxStyle recuadro(ui::Rect frame, ui::Color borderColor);
};

class CustomHeader {
  public:
    explicit CustomHeader(ui::Rect bounds = {}) : bounds_(bounds) {}
    void setBounds(ui::Rect bounds) { bounds_ = bounds; }
    void setTitle(std::u16string title) { title_ = std::move(title); }
    // The box and the title's frame for the orientation.
    void layoutSubviews(ui::Orientation orientation);
    double margin() const { return margin_; }
    const ui::Rect& coloredBoxRect() const { return box_; }
    ui::DisplayList draw() const;

    static ui::Color lightColor() { return ui::Color::rgb(105, 179, 216); }
    static ui::Color darkColor() { return ui::Color::rgb(21, 92, 136); }

  private:
    ui::Rect bounds_;
    std::u16string title_;
    double margin_ = 10;
    ui::Rect box_;
};

class CustomFlatHeader {
  public:
    explicit CustomFlatHeader(ui::Rect bounds = {}) : bounds_(bounds) {}
    void setTitle(std::u16string title) { title_ = std::move(title); }
    // The title label's frame: margin 25 when the bounds are wider than 320, else 10.
    ui::Rect titleFrame() const;
    ui::DisplayList draw() const;
    // The edition's title colour, its title in the edition's text on it.
    static ui::Color background();

  private:
    ui::Rect bounds_;
    std::u16string title_;
};

class CustomFooter {
  public:
    static ui::DisplayList draw(ui::Rect bounds);
};

class CustomCellBackground {
  public:
    explicit CustomCellBackground(int style = 2) : style_(style) {}
    void setLastCell(bool last) { lastCell_ = last; }
    void setSelected(bool selected) { selected_ = selected; }
    ui::DisplayList draw(ui::Rect bounds) const;
    ui::Color topColor() const;
    ui::Color lowerColor() const;
    static ui::Color separatorColor() { return ui::Color::rgb(208, 208, 208); }

  private:
    int style_;
    bool lastCell_ = false;
    bool selected_ = false;
};

// A self-drawn cell with a text and a count badge.
class XoIndicatorCell {
  public:
    void setText(std::u16string text);
    void setCount(int count);
    int count() const { return count_; }
    const std::u16string& countStr() const { return countStr_; }
    const ui::FontSpec& countFont() const { return countFont_; }
    // How often the cell asked to be redrawn (a repeated count asks for nothing).
    int redraws() const { return redraws_; }
    void setEditing(bool editing) {
        editing_ = editing;
        ++redraws_;
    }
    void setSelected(bool selected) {
        selected_ = selected;
        ++redraws_;
    }

    ui::Rect contentRect(ui::Rect rect) const;
    ui::Rect badgeRect(ui::Rect rect) const;
    ui::Rect countRect(ui::Rect rect) const;
    ui::DisplayList drawContentView(ui::Rect rect) const;

    static ui::Color badgeColor() { return ui::Color::rgb(140, 153, 180); }

  private:
    std::u16string text_;
    int count_ = 0;
    std::u16string countStr_ = u"0";
    ui::FontSpec countFont_ = ui::FontSpec::boldSystem(16);
    bool editing_ = false;
    bool selected_ = false;
    int redraws_ = 0;
};

// The badges over the segments of a segmented control.
class MESegmentedControl {
  public:
    struct Badge {
        std::u16string text;
        ui::Rect frame;  // in the control's superview, relative to the control's origin
    };

    MESegmentedControl(int segments, double width) : segments_(segments), width_(width) {}
    // Sets the number of a segment's badge (0 removes it); `badgeSize` is the size the badge view takes for its text.
    void setBadgeNumber(unsigned long number, int segment, ui::Size badgeSize = {20, 20});
    unsigned long getBadgeNumberForSegmentAtIndex(int segment) const;
    void clearBadges();
    const std::optional<Badge>& badge(int segment) const;
    bool hasOverlay() const { return !numbers_.empty(); }

  private:
    int segments_;
    double width_;
    std::vector<unsigned long> numbers_;
    std::vector<std::optional<Badge>> badges_;
};

// Where the shadows of a shadowed table go, from the rows it shows.
struct TableShadows {
    ui::Rect origin;                 // always: at the content offset
    std::optional<ui::Rect> top;     // above the first row, when row 0 of section 0 is visible (cell coordinates)
    std::optional<ui::Rect> bottom;  // under the last row, when the last row of the last section is visible
};
TableShadows layoutShadows(double tableWidth, double contentOffsetY, bool anyVisible, bool firstRowVisible,
                           bool lastRowVisible, ui::Size firstCell, ui::Size lastCell);
inline constexpr double kShadowHeight = 5;

// The gradient view's colours: white at the top, grey 0.85 at the bottom.
inline ui::Color gradientViewTop() {
    return ui::Color::white();
}
inline ui::Color gradientViewBottom() {
    return ui::Color::grey(0.85);
}

// The search bar's background: the landscape image on a bar wider than 320 points, else the portrait one (the
// same picture, "UISearchBarBack.png"), drawn at its own size.
ui::DisplayList searchBarBackground(double barWidth, ui::Size imageSize);

// Corner mask bits of setRoundedCorners.
enum CornerMask : unsigned { kTopLeft = 1, kTopRight = 2, kBottomLeft = 4, kBottomRight = 8 };
ui::Path roundedCornersPath(ui::Rect bounds, unsigned corners, double radius);
ui::Rect roundOffFrame(ui::Rect frame);

// Hexadecimal helpers.
std::u16string hexadecimalString(const std::vector<std::uint8_t>& data);
std::u16string stringFromHex(std::u16string_view hex);
std::u16string stringToHex(std::u16string_view text);
std::u16string dataToHex(const std::vector<std::uint8_t>& data);
std::u16string dataToHex2(const std::vector<std::uint8_t>& data);
std::u16string hexRandomStringWithLength(std::size_t length);

}  // namespace app
