#include <gtest/gtest.h>

#include "app/dashboards/DashboardFormats.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

std::string utf8(const std::u16string& s) {
    return platform::utf16ToUtf8(s).value_or("?");
}

TEST(DashboardFormatsTest, FigureTextsAreWrittenInSpanishWithFixedDecimalsRoundedHalfToEven) {
    struct Case {
        const char16_t* text;
        int decimals;
        bool percent;
        const char* shown;
    };
    const Case cases[] = {
        {u"1234.5", 0, false, "1.234"},          // half to even
        {u"1235.5", 0, false, "1.236"},
        {u"1234567.6", 0, false, "1.234.568"},
        {u"1234567.89", 0, false, "1.234.568"},
        {u"1234.5678", 2, false, "1.234,57"},
        {u"12.34", 1, true, "12,3 %"},
        {u"-3.50000000", 1, true, "-3,5 %"},
        {u"0", 1, true, "0,0 %"},
        {u"12.346", 2, true, "12,35 %"},
        {u"12.346", 1, true, "12,3 %"},
        {u"10.26", 1, false, "10,3"},
        {u"10.26", 2, false, "10,26"},
        {u"0.25", 1, false, "0,2"},
        {u"1,234.5", 1, false, "1.234,5"},  // the reader takes "," as grouping
        {u"", 1, true, ""},
        {u"abc", 1, true, ""},
        {u"NaN", 1, true, ""},
        {u"1.2.3", 1, false, ""},
        {u"12,", 1, false, ""},
        {u"-", 1, false, ""},
    };
    for (const auto& c : cases) {
        const std::optional<std::u16string> text(c.text);
        const auto shown = c.percent ? formatFigurePercent(text, c.decimals) : formatFigure(text, c.decimals);
        EXPECT_EQ(utf8(shown), c.shown) << utf8(c.text);
    }
    EXPECT_EQ(formatFigurePercent(std::nullopt, 1), u"") << "an absent figure has no \" %\"";
}

TEST(DashboardFormatsTest, NegativeVariationsAreRedAndTheRestKeepTheirColour) {
    const auto black = ui::Color::black();
    EXPECT_EQ(variationColor(numberFromString(u"-3.5"), black), kNegativeRed);
    EXPECT_EQ(variationColor(numberFromString(u"0"), black), black);
    EXPECT_EQ(variationColor(numberFromString(u"-0.0"), black), black);
    EXPECT_EQ(variationColor(numberFromString(u"2"), black), black);
    EXPECT_EQ(variationColor(std::nullopt, black), black);
    EXPECT_EQ(variationColor(numberFromString(u"x"), black), black) << "a text that does not read is black";
}

TEST(DashboardFormatsTest, AProductCodeShowsItsLeadingDigitsAsAnInteger) {
    struct Case {
        const char16_t* code;
        const char16_t* shown;
    };
    for (const auto& c : {Case{u"0012", u"12"}, Case{u"000000000000123456", u"123456"}, Case{u"12AB", u"12"},
                          Case{u"AB12", u"0"}, Case{u"", u"0"}, Case{u"-7", u"-7"}})
        EXPECT_EQ(leadingInteger(c.code), c.shown) << utf8(c.code);
}

}  // namespace
}  // namespace app
