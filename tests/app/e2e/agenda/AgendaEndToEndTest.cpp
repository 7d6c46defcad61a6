// The week agenda as a user meets it after the first start: "Mi Agenda" enabled, the current week's header over
// the day grid, the arrows, and "Terminado", which closes the agenda.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/activity/XoWeekCalendar.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/RootViewController.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
namespace {

namespace fs = std::filesystem;

class AgendaEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("agenda"); }
};

TEST_F(AgendaEndToEnd, MiAgendaShowsTheWeekMovesAndCloses) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    auto menu = std::dynamic_pointer_cast<RootViewController>(navigator.stack(ui::Pane::master).front());
    ASSERT_TRUE(menu);
    const auto buttons = menu->menuButtons();
    const auto entry =
        std::find_if(buttons.begin(), buttons.end(), [](const MenuButton& b) { return b.caption == u"Mi Agenda"; });
    ASSERT_NE(entry, buttons.end());
    ASSERT_TRUE(entry->enabled);
    menu->pressButton(*entry);

    std::shared_ptr<XoWeekCalendar> agenda;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (const auto& m : navigator.modals())
                if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
                    agenda = a;
            return agenda && !agenda->building();
        },
        30));
    // Monday of the week shown: this week's, or the next one's on a Sunday.
    const platform::Calendar calendar(AppContext::current().zone());
    const auto today = calendar.components(platform::Clock::system().now());
    ASSERT_TRUE(today);
    const int32_t shift = today->weekday == 1 ? 1 : -(today->isoWeekday() - 1);
    const auto monday = calendar.components(*calendar.date(today->year, today->month, today->day + shift));
    ASSERT_TRUE(monday);
    const std::u16string mondayTitle = platform::format(u"Lun %d", monday->day);
    EXPECT_EQ(agenda->header().dayTitles.front(), mondayTitle);
    ui::qt::testing::processFor(0.5);
    picture(app, "agenda.png");

    ASSERT_TRUE(agenda->nextWeek());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agenda->building(); }, 30));
    ASSERT_TRUE(agenda->previousWeek());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agenda->building(); }, 30));
    EXPECT_EQ(agenda->header().dayTitles.front(), mondayTitle);

    agenda->close();
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (const auto& m : navigator.modals())
                if (std::dynamic_pointer_cast<XoWeekCalendar>(m))
                    return false;
            return true;
        },
        30));
    EXPECT_EQ(AppContext::current().userDefaults().stringForKey(kSavedDateKey), u"NODATE");
}

}  // namespace
}  // namespace app
