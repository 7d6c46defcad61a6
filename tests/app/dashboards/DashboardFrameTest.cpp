#include <gtest/gtest.h>

#include "app/dashboards/DashboardFrame.h"
#include "app/dashboards/ProfitLossTables.h"
#include "app/dashboards/PurchaseReport.h"
#include "app/dashboards/SalesTables.h"
#include "app/shell/ShellFixture.h"
#include "platform/text/Utf.h"
#include "platform/ui/fake/FakeTextMetrics.h"

namespace app {
namespace {

using testing::variantWith;

TEST(DashboardFrameTest, TheLinksBarStartsAtHalfTheWidthLeftOverTruncatedTowardsZero) {
    struct Case {
        double width, bar;
        int x0;
    };
    for (const auto& c : {Case{1024, 835, 94}, Case{1024, 628, 198}, Case{206, 835, -314}, Case{1464, 835, 314},
                          Case{0, 835, -417}, Case{1024.9, 835, 94}, Case{205.5, 835, -314}})
        EXPECT_EQ(linksBarX0(c.width, c.bar), c.x0) << c.width << " - " << c.bar;
}

TEST(DashboardFrameTest, LinkTagsNameTheirSectionsAndTheOthersDoNothing) {
    EXPECT_EQ(linkForTag(0), DashboardLink::infGeneral);
    EXPECT_EQ(linkForTag(2), DashboardLink::actividades);
    EXPECT_EQ(linkForTag(3), DashboardLink::aaee);
    EXPECT_EQ(linkForTag(4), DashboardLink::condiciones);
    EXPECT_EQ(linkForTag(5), DashboardLink::instalaciones);
    for (int tag : {1, 6, 7, 100, -1})
        EXPECT_FALSE(linkForTag(tag)) << tag;
}

class DashboardFrameThemeTest : public testing::ShellTest {};

TEST_F(DashboardFrameThemeTest, ZoltTitlesCastAShadowAndVoqTitlesDoNot) {
    install(variantWith(u"ZOLT"));
    EXPECT_EQ(titleStyle().shadowColor, std::optional<ui::Color>(ui::Color::black()));
    ui::DisplayList zolt;
    drawTitleBox(zolt, {{5, 10, 215, 50}, u"Cerveza", 1});
    EXPECT_EQ(zolt.all<ui::DrawShadow>().size(), 1u);

    install(variantWith(u"VOQ"));
    EXPECT_FALSE(titleStyle().shadowColor);
    ui::DisplayList voq;
    drawTitleBox(voq, {{5, 10, 215, 50}, u"Cerveza", 1});
    EXPECT_TRUE(voq.all<ui::DrawShadow>().empty());
    ASSERT_EQ(voq.all<ui::DrawFill>().size(), 1u);
    EXPECT_LT(voq.all<ui::DrawFill>()[0].color.alpha, 1.0) << "the second edition's title colour is translucent";
    const auto texts = voq.all<ui::DrawText>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].alignment, ui::TextAlignment::center);
    EXPECT_EQ(texts[0].color, ui::Color::black()) << "white does not read on the second edition's light green";
}

TEST_F(DashboardFrameThemeTest, TheLongestTitlesAndHeadersFitTheirBoxes) {
    install(variantWith(u"VOQ"));
    const ui::fake::FakeTextMetrics metrics;
    const auto checkHeaders = [&](const std::vector<HeaderGroup>& groups, const char* table) {
        for (const auto& g : groups)
            for (const auto& c : g.columns) {
                const int lines = wrappedLineCount(c.title, TableUtils::subtituloTab().font, c.width, metrics);
                EXPECT_LE(lines, kHeaderTitleLines) << table << ": " << platform::utf16ToUtf8(c.title).value_or("");
            }
    };
    const auto checkTitles = [&](const std::vector<TitleBox>& boxes, const char* table) {
        for (const auto& b : boxes) {
            const int lines = wrappedLineCount(b.text, titleStyle().font, b.frame.width(), metrics);
            EXPECT_LE(lines, b.lines == 1 ? 1 : b.lines) << table << ": " << platform::utf16ToUtf8(b.text).value_or("");
        }
    };
    for (auto kind : {SalesTableKind::monthlyBeer, SalesTableKind::monthlyNonBeer, SalesTableKind::dailyBeer,
                      SalesTableKind::dailyNonBeer}) {
        SalesTable table(kind);
        table.setMonthCode(u"201409");  // "septiembre", the longest month name
        checkHeaders(table.headerGroups(), "sales");
        checkTitles(table.titleBoxes(), "sales");
    }
    ProfitLossTable profit(ProfitLossKind::pointOfSaleMonth, u"P1", u"201409");
    checkHeaders(profit.headerGroups(), "profit and loss");
    checkTitles(profit.titleBoxes(), "profit and loss");
    PurchaseReport report;
    report.setMonthCode(u"201409");
    checkHeaders(report.headerGroups(), "purchases");
    checkTitles(report.titleBoxes(), "purchases");
}

TEST(DashboardFrameTest, ATotalRowIsDarkAndWhiteAndADataRowKeepsItsTextColour) {
    RowDrawing row;
    row.groups = {{0, 0, 100, 44}};
    row.boxes = {{0, 0, 100, 45}};
    row.cells = {{{4, 0, 90, 44}, u"Bar", true, std::nullopt, 1}, {{4, 0, 90, 44}, u"-1,0 %", false, kNegativeRed, 1}};
    row.total = true;
    const auto total = drawRow(row);
    const auto texts = total.all<ui::DrawText>();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].color, ui::Color::white());
    EXPECT_EQ(texts[0].alignment, ui::TextAlignment::right) << "every label of a total is right-aligned";
    EXPECT_EQ(texts[1].color, kNegativeRed) << "a red cell keeps its colour on a total";
    const auto strokes = total.all<ui::DrawStroke>();
    ASSERT_FALSE(strokes.empty());
    EXPECT_DOUBLE_EQ(strokes.back().width, 0.8) << "the column box";

    row.total = false;
    const auto data = drawRow(row).all<ui::DrawText>();
    EXPECT_EQ(data[0].alignment, ui::TextAlignment::left);
    EXPECT_EQ(data[1].alignment, ui::TextAlignment::right);
}

}  // namespace
}  // namespace app
