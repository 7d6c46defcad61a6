// One visit shows at one time of day whatever zone the machine is in. The back end keeps a visit's time of day in
// GMT, shown in the business zone (Spain's): its visit of 08:30 stands at 09:30 in a winter week and at 10:30 in a
// summer one, wherever the machine is; dragged by a person to the next day it keeps the time it was dropped at when
// the synchronisation sends the move and brings it back and when the week is read again, and the detail says that
// time. Each case puts the host in another zone and on a winter or a summer week.
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <string>

#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "packages/kolva/Activities.h"
#include "platform/text/Utf.h"
#include "platform/time/TimeZone.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace time_zone_end_to_end {
namespace {

// The back end's visit "0004000009": Tuesday of the week, 08:30 to 11:00 GMT.
constexpr char16_t kVisit[] = u"0004000009";

// The grid's height of a time of day, and the time of a height ("HH:mm").
constexpr double heightOf(int hour, int minute) {
    return hour * grid::kRowHeight + minute / grid::kStepMinutes * grid::kStepHeight;
}
std::u16string timeAt(double y) {
    const int minutes = static_cast<int>(y / grid::kStepHeight) * grid::kStepMinutes;
    const std::string text = (minutes / 60 < 10 ? "0" : "") + std::to_string(minutes / 60) + ":" +
                             (minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
    return platform::u16(text);
}

class TimeZoneEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("time-zone"); }
    void TearDown() override {
        platform::TimeZone::resetCurrentToHost();
        testing::ActivityTouchTest::TearDown();
    }

    // The round trip on the Wednesday given (the back end's day and the application's), with the host in `zone`;
    // `wednesday` is the detail's text of that day, `summer` whether Spain keeps its summer time then.
    void roundTrip(const char* zone, testsupport::SyncDate today, const char16_t* wednesday, bool summer);
};

void TimeZoneEndToEnd::roundTrip(const char* zone, testsupport::SyncDate today, const char16_t* wednesday,
                                 bool summer) {
    const auto host = platform::TimeZone::named(zone);
    ASSERT_TRUE(host) << zone;
    platform::TimeZone::setCurrent(*host);

    auto backend = startBackend(today);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{today.year, today.month, today.day};
    options.secondsIntoToday = 16 * 3600;
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    std::shared_ptr<XoWeekCalendar> agenda;
    const auto opensAgenda = [&] {
        agenda = openAgenda(app);
        return agenda != nullptr;
    };
    const auto block = [&]() -> const AgendaBlock* {
        for (const AgendaBlock& b : agenda->blocks())
            if (b.activityId == kVisit)
                return &b;
        return nullptr;
    };
    ASSERT_TRUE(opensAgenda()) << "\"Mi Agenda\" did not open";
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->frame.x(), 1 * grid::kColumnWidth + grid::kBlockInset) << "on Tuesday";
    EXPECT_EQ(block()->frame.y(), summer ? heightOf(10, 30) : heightOf(9, 30)) << "08:30 GMT in Spain's zone";

    // Dragged, as a person does, from Tuesday to Wednesday at the same height, and confirmed.
    auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(navigator.viewFor(agenda));
    ASSERT_TRUE(view && view->grid());
    const QPoint from = QPointF(block()->frame.x() + 10, block()->frame.y() + 20).toPoint();
    const QPoint to = QPoint(2 * static_cast<int>(grid::kColumnWidth) + 60, from.y());
    QTest::mousePress(view->grid(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->grid(), from + QPoint(20, 0));
    QTest::mouseMove(view->grid(), to);
    QTest::mouseRelease(view->grid(), Qt::LeftButton, {}, to);
    const auto confirm = app.window().alerts().visibleButtons();
    ASSERT_EQ(confirm.size(), 2u) << "the drop asks for its confirmation";
    QTest::mouseClick(confirm[1], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return block() && block()->frame.x() == 2 * grid::kColumnWidth + grid::kBlockInset; }, 60))
        << "the visit did not move to Wednesday";
    const double dropped = block()->frame.y();
    const std::u16string droppedAt = timeAt(dropped);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto entity = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(kVisit);
            return entity && entity->isPending();
        },
        60))
        << "the move was not recorded";
    ASSERT_TRUE(closeAgenda(app)) << "\"Terminado\" left the agenda open";
    agenda.reset();

    // Sent, answered and downloaded again; then the week read anew.
    synchronize(app);
    ASSERT_TRUE(opensAgenda()) << "\"Mi Agenda\" did not open again";
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->frame.x(), 2 * grid::kColumnWidth + grid::kBlockInset) << "on Wednesday";
    EXPECT_EQ(block()->frame.y(), dropped) << "at " << platform::u8(droppedAt) << " after the synchronisation";
    // The arrows: the next week and back, read again.
    view = dynamic_cast<activityqt::WeekCalendarWidget*>(navigator.viewFor(agenda));
    ASSERT_TRUE(view);
    const std::u16string week = agenda->header().title;
    ASSERT_TRUE(tapNamed(app, view, QStringLiteral("nextWeek")));
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return !agenda->building() && agenda->header().title != week; }, 30));
    ASSERT_TRUE(tapNamed(app, view, QStringLiteral("previousWeek")));
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return !agenda->building() && agenda->header().title == week; }, 30));
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->frame.y(), dropped) << "at " << platform::u8(droppedAt) << " when the week is read again";

    // The detail's day and time: the visit opened from its block and "Ver Actividad".
    const auto opened = openFromAgenda(app, kVisit, 0);
    const std::shared_ptr<XoActivityDetail> detail = opened.first;
    ASSERT_TRUE(detail && opened.second);
    const std::u16string expected = std::u16string(wednesday) + u" a las " + droppedAt;
    std::u16string shown;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (int s = 0; s < detail->numberOfSections(); ++s)
                for (int r = 0; r < detail->numberOfRows(s); ++r)
                    for (const auto& text : detail->cell({s, r}).texts)
                        if (text.find(u" a las ") != std::u16string::npos)
                            shown = text;
            return !shown.empty();
        },
        30))
        << "the detail shows no day and time";
    EXPECT_EQ(shown, expected) << platform::u8(shown);
}

// One suite a case: each start of the application needs a process of its own.
class TimeZoneInSpain : public TimeZoneEndToEnd {};
class TimeZoneInUtc : public TimeZoneEndToEnd {};
class TimeZoneInMexicoCity : public TimeZoneEndToEnd {};

TEST_F(TimeZoneInSpain, ASummerWeek) {
    roundTrip("Europe/Madrid", testsupport::SyncDate{2015, 6, 3}, u"03/06/2015", true);
}

TEST_F(TimeZoneInUtc, AWinterWeek) { roundTrip("Etc/UTC", testsupport::SyncDate{2015, 3, 4}, u"04/03/2015", false); }

TEST_F(TimeZoneInMexicoCity, ASummerWeek) {
    roundTrip("America/Mexico_City", testsupport::SyncDate{2015, 6, 3}, u"03/06/2015", true);
}

}  // namespace
}  // namespace time_zone_end_to_end
}  // namespace app
