// The agenda's widget offscreen: the week header over the day grid, and the arrows that move the week.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/shell/ShellFixture.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

class OneBlockWeek : public AgendaWeekSource {
  public:
    Week week(platform::Date, platform::Date) override {
        Week w;
        w.blocks.push_back(
            AgendaBlock{u"A1", u"Bar Sol", ui::Rect(142, 882, 136, 63), ui::Color::rgb(32, 85, 39, 0.9), true});
        return w;
    }
};

class AgendaWidgetsTest : public testing::ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        activityqt::registerActivityViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        AppContext& c = AppContext::current();
        c.timeZone = zone_;
        c.clock = &clock_;
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        c.navigator = &window_->navigator();
        c.alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        agenda_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }

    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    platform::ManualClock clock_{testdates::local(zone_, 2016, 3, 16, 10, 0)};
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<XoWeekCalendar> agenda_;
};

TEST_F(AgendaWidgetsTest, ShowsTheWeekHeaderAndTheGridAndMovesWithTheArrows) {
    agenda_ = std::make_shared<XoWeekCalendar>(nullptr, std::make_shared<OneBlockWeek>());
    window_->navigator().showFullWindow(agenda_);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !agenda_->building(); }, 60.0));
    auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(window_->navigator().viewFor(agenda_));
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Semana 11 (Mar 14 - Mar 18, 2016)"));
    ASSERT_EQ(view->dayLabels().size(), 5u);
    EXPECT_EQ(view->dayLabels()[0]->text(), QStringLiteral("Lun 14"));
    EXPECT_EQ(view->dayLabels()[4]->text(), QStringLiteral("Vie 18"));
    EXPECT_EQ(view->grid()->height(), 24 * 84);
    EXPECT_EQ(agenda_->blocks().size(), 1u);

    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !agenda_->building(); }, 60.0));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Semana 12 (Mar 21 - Mar 25, 2016)"));
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !agenda_->building(); }, 60.0));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->dayLabels()[0]->text(), QStringLiteral("Lun 14"));
}

}  // namespace
}  // namespace app
