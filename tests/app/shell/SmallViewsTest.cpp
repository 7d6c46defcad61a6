/*
 * Checks small drawing views and helpers by value, with nothing shown on screen. Views are built
 * with plain rectangles, and their computed frames, fonts or lists of recorded drawing commands
 * are compared with exact numbers, most of them chosen on either side of a step in the layout. The
 * cell views keep state, so the order of the setter calls inside a test matters. Only the label
 * style test at the end runs on the shell fixture.
 */
#include <gtest/gtest.h>

#include "app/shell/Drawing.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/SmallViews.h"

namespace app::testing {
namespace {

using ui::Color;

TEST(SmallViewsTest, CustomHeaderMargins) {
    struct Case {
        double width;
        ui::Orientation orientation;
        double margin;
    };
    // The widths straddle the step from margin 10 to 45: it falls between 320 and 321 in the
    // landscape orientations, but between 349 and 350 in the portrait ones.
    const Case cases[] = {
        {320, ui::Orientation::landscapeLeft, 10},
        {321, ui::Orientation::landscapeRight, 45},
        {349, ui::Orientation::portrait, 10},
        {350, ui::Orientation::portraitUpsideDown, 45},
    };
    for (const auto& c : cases) {
        CustomHeader header({0, 0, c.width, 50});
        header.layoutSubviews(c.orientation);
        EXPECT_EQ(header.margin(), c.margin) << c.width;
        // The box loses the margin on both sides: width 350 with margin 45 leaves 350 - 90 = 260.
        EXPECT_EQ(header.coloredBoxRect(), (ui::Rect{c.margin, 6, c.width - 2 * c.margin, 40}));
    }
    EXPECT_EQ(CustomFlatHeader({0, 0, 320, 50}).titleFrame(), (ui::Rect{10, 6, 300, 40}));
    EXPECT_EQ(CustomFlatHeader({0, 0, 400, 50}).titleFrame(), (ui::Rect{25, 6, 350, 40}));
}

TEST(SmallViewsTest, CellBackgroundEdgesOfLastAndOtherCells) {
    const ui::Rect bounds{0, 0, 300, 44};
    CustomCellBackground last;
    last.setLastCell(true);
    const auto lastList = last.draw(bounds);
    const auto lastLines = lastList.all<ui::DrawStroke>();
    ASSERT_EQ(lastLines.size(), 3u);  // left, top, right; no bottom separator
    for (const auto& line : lastLines) {
        EXPECT_EQ(line.color, Color::white());
    }
    // The frame starts at the bottom left, half a point inside the 300 x 44 bounds.
    const auto& left = std::get<ui::Path::MoveTo>(lastLines[0].path.elements()[0]);
    EXPECT_EQ(left.to, (ui::Point{0.5, 43.5}));

    CustomCellBackground other;
    const auto lines = other.draw(bounds).all<ui::DrawStroke>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, Color::white());  // frame one point short of the bottom
    // The third path element ends at the bottom right corner. Its y of 42.5 leaves the row at 43.5
    // free for the separator.
    EXPECT_EQ(std::get<ui::Path::LineTo>(lines[0].path.elements()[2]).to, (ui::Point{299.5, 42.5}));
    EXPECT_EQ(lines[1].color, Color::rgb(208, 208, 208));  // separator on the bottom row
    EXPECT_EQ(std::get<ui::Path::MoveTo>(lines[1].path.elements()[0]).to, (ui::Point{0.5, 43.5}));

    CustomCellBackground dark(3);
    dark.setSelected(true);
    const auto fill = dark.draw(bounds).all<ui::DrawGradient>().front();
    EXPECT_EQ(fill.start, Color::rgb(68, 68, 68));
    EXPECT_EQ(fill.end, Color::rgb(208, 208, 208));
}

TEST(SmallViewsTest, IndicatorCellCountFontAndRedraws) {
    XoIndicatorCell cell;
    cell.setCount(99);
    EXPECT_EQ(cell.countFont(), ui::FontSpec::boldSystem(16));
    // Read after the first setCount, so that only the repeated 99 could change the number.
    const int before = cell.redraws();
    cell.setCount(99);
    EXPECT_EQ(cell.redraws(), before);  // an equal count redraws nothing
    cell.setCount(100);
    EXPECT_EQ(cell.countFont(), ui::FontSpec::boldSystem(12));
    cell.setCount(10000);
    EXPECT_EQ(cell.countStr(), u"10000");
    EXPECT_EQ(cell.countFont(), ui::FontSpec::boldSystem(12));
    const ui::Rect rect{0, 0, 320, 44};
    EXPECT_EQ(cell.countRect(rect).y(), 14);
    // x comes to 263, so the 30-point badge ends at 293.
    EXPECT_EQ(cell.badgeRect(rect), (ui::Rect{320 - 24 - 45 + 12, 12, 30, 20}));
    // Going back under 100 restores both the larger font and the higher text position, so neither
    // sticks from the earlier count.
    cell.setCount(99);
    EXPECT_EQ(cell.countFont(), ui::FontSpec::boldSystem(16));
    EXPECT_EQ(cell.countRect(rect).y(), 12);
    cell.setEditing(true);
    EXPECT_EQ(cell.contentRect(rect).x(), 42);
    EXPECT_TRUE(cell.drawContentView(rect).all<ui::DrawFill>().empty());  // no badge while editing
}

TEST(SmallViewsTest, SegmentBadges) {
    MESegmentedControl control(4, 400);
    EXPECT_EQ(control.getBadgeNumberForSegmentAtIndex(2), 0u);
    control.setBadgeNumber(3, 2, {20, 18});
    ASSERT_TRUE(control.badge(2));
    // Four segments over 400 points are 100 wide each, so segment 2 ends at 300 and its badge
    // reaches 5 points past it.
    EXPECT_EQ(control.badge(2)->frame.maxX(), 305);
    EXPECT_EQ(control.badge(2)->frame.y(), -5);
    EXPECT_EQ(control.badge(2)->text, u"3");
    control.setBadgeNumber(12, 2);
    EXPECT_EQ(control.badge(2)->text, u"12");
    // Zero removes the badge instead of showing "0".
    control.setBadgeNumber(0, 2);
    EXPECT_FALSE(control.badge(2));
    control.setBadgeNumber(5, 1);
    control.clearBadges();
    EXPECT_FALSE(control.hasOverlay());
    EXPECT_EQ(control.getBadgeNumberForSegmentAtIndex(1), 0u);
}

TEST(SmallViewsTest, ShadowsRoundedCornersAndFrames) {
    const auto none = layoutShadows(300, 120, true, false, false, {300, 44}, {300, 44});
    EXPECT_EQ(none.origin, (ui::Rect{0, 120, 300, 5}));
    EXPECT_FALSE(none.top);
    EXPECT_FALSE(none.bottom);
    const auto both = layoutShadows(300, 0, true, true, true, {300, 44}, {300, 50});
    EXPECT_EQ(both.top, (ui::Rect{0, -5, 300, 5}));
    // The bottom shadow starts at 50, the height of the last size passed, not at the 44 of the
    // other one.
    EXPECT_EQ(both.bottom, (ui::Rect{0, 50, 300, 5}));

    const auto path = roundedCornersPath({0, 0, 100, 50}, kTopLeft | kTopRight, 8);
    std::vector<double> radii;
    for (const auto& e : path.elements()) {
        if (const auto* a = std::get_if<ui::Path::ArcTo>(&e))
            radii.push_back(a->radius);
    }
    // Square corners still produce an arc, with radius 0, so there are four entries whichever
    // corners are rounded.
    EXPECT_EQ(radii, (std::vector<double>{8, 8, 0, 0}));
    // Fractions are dropped, not rounded: 10.99 becomes 10.
    EXPECT_EQ(roundOffFrame({1.9, 2.5, 10.99, 3.01}), (ui::Rect{1, 2, 10, 3}));
}

TEST(SmallViewsTest, HexHelpers) {
    EXPECT_EQ(hexadecimalString({0x00, 0xAB}), u"00ab");
    EXPECT_EQ(hexadecimalString({}), u"");
    EXPECT_EQ(dataToHex({0x01, 0x02, 0xff}).size(), 6u);
    EXPECT_EQ(stringFromHex(u"414243"), u"ABC");
    EXPECT_EQ(stringFromHex(u"41424"), u"AB");  // whole pairs only
    // The accented letter is a single UTF-16 unit, 00E9, and gives two digits here.
    EXPECT_EQ(stringToHex(u"A\u00e9"), u"41e9");
    EXPECT_EQ(hexRandomStringWithLength(0), u"");
    const auto random = hexRandomStringWithLength(32);
    EXPECT_EQ(random.size(), 32u);
    // Random strings use upper-case digits, unlike the lower-case output of hexadecimalString.
    EXPECT_EQ(random.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
}

class TableUtilsTest : public ShellTest {};

TEST_F(TableUtilsTest, DashboardLabelStyles) {
    EXPECT_EQ(TableUtils::tituloTab(u"ZOLT").shadowColor, Color::black());
    EXPECT_EQ(TableUtils::tituloTab(u"VOQ").shadowColor, std::nullopt);
    EXPECT_EQ(TableUtils::tituloTab(u"ZOLT").textColor, Color::white());
    EXPECT_EQ(TableUtils::tituloTab(u"VOQ").textColor, Color::black()) << "white does not read on light green";
    EXPECT_EQ(TableUtils::subtituloTab().textColor, Color::rgb(60, 60, 60));
    EXPECT_EQ(TableUtils::labelsTabForData().alignment, ui::TextAlignment::right);
    EXPECT_EQ(TableUtils::recuadro({0, 0, 10, 10}).borderWidth, 0.8);
    // Passing a colour also changes the border width, from 0.8 to 1.0.
    EXPECT_EQ(TableUtils::recuadro({0, 0, 10, 10}, Color::white()).borderWidth, 1.0);
}

}  // namespace
}  // namespace app::testing
