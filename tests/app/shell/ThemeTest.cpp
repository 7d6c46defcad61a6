/*
 * Checks the look of the shell: colours, fonts and images chosen by company mode, the buttons, the
 * drawing helpers and the image table. Theme values are looked up through static selectors that
 * depend on the installed variant, so a variant has to be installed before a control is built or a
 * colour is read. Drawing is checked without a screen: the code under test fills a display list or
 * a path, and the tests inspect the recorded operations. The image test works on a global table,
 * which must be filled before names are resolved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/Drawing.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/SmallViews.h"
#include "app/shell/ThemeControls.h"
#include "app/shell/XoColorSelector.h"

namespace app::testing {
namespace {

using ui::Color;

class ThemeTest : public ShellTest {};

// The mode is compared with case: "zolt" gets the same look as "VOQ". That look has an empty font
// family and black text, with green kept for the titles at alpha 0.7.
TEST_F(ThemeTest, ColoursFontsAndBackgroundsByCompanyMode) {
    struct Case {
        std::u16string mode;
        Color title;
        Color text;
        Color labelDefault;
        std::u16string background;
        std::u16string detailBackground;
        std::u16string fontFamily;
    };
    const Case cases[] = {
        {u"ZOLT", Color::rgb(32, 85, 39, 1.0), Color::rgb(32, 85, 39, 1.0), Color::rgb(32, 85, 39, 1.0),
         u"newFondoZolt.png", u"newFondoZoltTEMP.png", u"BALMORID Core"},
        {u"VOQ", Color::rgb(127, 186, 0, 0.7), Color::black(), Color::black(), u"Fondo_land_VOQ.png", u"VOQDetail.png",
         u""},
        // Anything but "ZOLT" takes the other look.
        {u"zolt", Color::rgb(127, 186, 0, 0.7), Color::black(), Color::black(), u"Fondo_land_VOQ.png", u"VOQDetail.png",
         u""},
    };
    for (const auto& c : cases) {
        install(variantWith(c.mode));
        // Narrows each UTF-16 unit to a char, which is enough for the plain ASCII mode names used
        // here.
        SCOPED_TRACE(std::string(c.mode.begin(), c.mode.end()));
        EXPECT_EQ(XoColorSelector::colorForTitles(), c.title);
        EXPECT_EQ(XoColor::greenBalmorid(), c.title);
        EXPECT_EQ(XoColorSelector::colorForText(), c.text);
        EXPECT_EQ(XoColorSelector::backgroundColorImage().image.name, c.background);
        EXPECT_EQ(XoColorSelector::backgroundDetailColorImage().image.name, c.detailBackground);
        const auto font = XoColorSelector::fontForTextWithSize(15);
        EXPECT_EQ(font.family, c.fontFamily);
        EXPECT_EQ(font.size, 15);
        // Built after install, so that its default text colour comes from the mode of this case.
        XoLabel label({0, 0, 100, 20});
        EXPECT_EQ(label.textColor(), c.labelDefault);
        EXPECT_EQ(label.font().size, 18);
        EXPECT_FALSE(label.shadow());
    }
}

// The background is refreshed by setHighlighted, even when the state does not change;
// setNormalColor by itself just stores the colour. That is why the second setHighlighted(false) on
// the late button turns it blue.
TEST_F(ThemeTest, FlatButtonAndItsStateColours) {
    auto button = XoColorSelector::createFlatButton();
    EXPECT_EQ(button.backgroundColor(), Color::rgb(32, 85, 39));  // not highlighted at once
    EXPECT_EQ(button.titleColor(), Color::white());
    EXPECT_EQ(button.titleFont(), XoColorSelector::fontForTextWithSize(18));
    EXPECT_EQ(button.cornerRadius(), 4.0);
    button.setHighlighted(true);
    EXPECT_EQ(button.backgroundColor(), Color::rgb(70, 110, 76)) << "dark enough for its white title";

    XoUIButton red;
    red.setNormalColor(Color::rgb(255, 0, 0));
    red.setHighlighted(false);
    EXPECT_EQ(red.backgroundColor(), Color::rgb(255, 0, 0));  // set before the first change: kept
    XoUIButton late;
    late.setHighlighted(false);
    late.setNormalColor(Color::rgb(0, 0, 255));
    EXPECT_EQ(late.backgroundColor(), Color::rgb(32, 85, 39));  // shown at the next change only
    late.setHighlighted(false);
    EXPECT_EQ(late.backgroundColor(), Color::rgb(0, 0, 255));
}

// The highlight state is an argument of draw, so one button yields both display lists and any
// difference comes from the state alone.
TEST_F(ThemeTest, HighlightedCoolButtonIsDarkerWithoutShadowAndRing) {
    const auto button = CoolButton::green();
    const ui::Rect bounds{0, 0, 100, 44};
    const auto normal = button.draw(bounds, false);
    const auto pressed = button.draw(bounds, true);
    EXPECT_EQ(normal.all<ui::DrawShadow>().size(), 1u);
    EXPECT_TRUE(pressed.all<ui::DrawShadow>().empty());
    // The ring is the only even-odd clip.
    auto evenOddClips = [](const ui::DisplayList& l) {
        int n = 0;
        // The comparison yields 0 or 1, so the sum counts the even-odd clips.
        for (const auto& c : l.all<ui::DrawClip>())
            n += c.rule == ui::FillRule::evenOdd;
        return n;
    };
    EXPECT_EQ(evenOddClips(normal), 1);
    EXPECT_EQ(evenOddClips(pressed), 0);
    // The outer gradient's top colour: brightness 0.7, or 0.6 when highlighted.
    EXPECT_TRUE(ui::nearlyEqual(normal.all<ui::DrawGradient>().front().start, Color::hsb(0.4, 1.0, 0.7)));
    EXPECT_TRUE(ui::nearlyEqual(pressed.all<ui::DrawGradient>().front().start, Color::hsb(0.4, 1.0, 0.6)));
    EXPECT_EQ(CoolButton().hue(), 0.0);
    EXPECT_EQ(CoolButton::fromInterfaceFile().saturation(), 0.7);
}

// A circle through the ends of a chord of width w with arc height h has radius h/2 + w*w/(8h).
// With h = w/4 this is w/8 + w/2 = 5w/8; for a width of 80 the height is 20 and the radius 10 + 40
// = 50.
TEST_F(ThemeTest, ArcPathWithAQuarterWidthHeightHasRadiusFiveEighthsOfTheWidth) {
    for (double width : {8.0, 80.0, 302.0}) {
        const auto path = createArcPathFromRectBottom({9, 0, width, 8}, width / 4);
        // std::get throws if the path does not begin with an arc, so this line also checks the
        // kind of the first element.
        const auto& arc = std::get<ui::Path::Arc>(path.elements().front());
        EXPECT_NEAR(arc.radius, width * 5 / 8, 1e-9);
        EXPECT_FALSE(arc.clockwise);
        EXPECT_NEAR(arc.center.x, 9 + width / 2, 1e-9);
        // The arc's ends lie on the bottom edge of the arc rectangle.
        const double endY = arc.center.y + arc.radius * std::sin(arc.endAngle);
        EXPECT_NEAR(endY, 8.0, 1e-9);
    }
}

TEST_F(ThemeTest, DrawingHelpers) {
    // Half a unit is taken off each side, so 30 by 40 becomes 29 by 39. A stroke one unit wide is
    // centred on its path, and with edges at .5 it fills whole pixels instead of two half-covered
    // rows.
    EXPECT_EQ(rectForOnePixelStroke({10, 20, 30, 40}), (ui::Rect{10.5, 20.5, 29, 39}));
    ui::DisplayList gloss;
    drawGlossAndGradientInRect(gloss, {0, 0, 100, 40}, Color::rgb(105, 179, 216), Color::rgb(21, 92, 136));
    const auto gradients = gloss.all<ui::DrawGradient>();
    ASSERT_EQ(gradients.size(), 2u);
    // The gloss comes second, over the base gradient, and covers the upper half: 20 of the 40
    // units.
    EXPECT_EQ(gradients[1].rect, (ui::Rect{0, 0, 100, 20}));
    EXPECT_EQ(gradients[1].start, Color::white(0.35));
    EXPECT_EQ(gradients[1].end, Color::white(0.1));
    // The base gradient runs straight down the middle, x = 100 / 2, from the top edge to the
    // bottom.
    EXPECT_EQ(gradients[0].from, (ui::Point{50, 0}));
    EXPECT_EQ(gradients[0].to, (ui::Point{50, 40}));
}

}  // namespace
}  // namespace app::testing

#include "app/resources/AppImages.h"
#include "platform/ui/ImageTable.h"

namespace app::testing {
namespace {

TEST(AppImagesTest, EveryImageTheShellNamesResolvesToOneOfOurs) {
    // Must come first: the lookups below depend on the names it registers.
    registerAppImages();
    for (const auto& name : appImageNames()) {
        EXPECT_TRUE(ui::ImageTable::resolves(name)) << platform::u8(name);
    }
    // The names the theme, the banner and the base screens hand out are among them.
    std::vector<std::u16string> used{XoColorSelector::backgroundColorImage().image.name,
                                     XoColorSelector::backgroundDetailColorImage().image.name,
                                     u"alert.png",
                                     u"error-alert-info.png",
                                     u"alert-info.png",
                                     u"Fondo_land.png",
                                     u"Fondo_port.png"};
    for (const auto& name : used) {
        EXPECT_TRUE(ui::ImageTable::resolves(name)) << platform::u8(name);
    }
    // An unregistered name must fail, otherwise the checks above would pass whatever the table
    // held.
    EXPECT_FALSE(ui::ImageTable::resolves(u"B_Unknown.png"));
}

}  // namespace
}  // namespace app::testing
