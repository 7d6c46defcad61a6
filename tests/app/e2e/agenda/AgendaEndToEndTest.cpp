// The week agenda as a user meets it after the first start: "Mi Agenda" enabled, the current week's header over
// the day grid, an unplanned visit dragged onto Wednesday 11:50, the arrows, and "Terminado", which closes the
// agenda and asks for the synchronisation that sends the planning; opened again, the visit can be dragged.
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <sstream>

#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "platform/ui/qt/TableWidget.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ShellConstants.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// One long story on a single home: each part of the test starts from what the part before it left
// (the planned visit, the pending operation, the closed agenda), so the parts cannot be reordered
// or run alone.
class AgendaEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("agenda"); }
};

TEST_F(AgendaEndToEnd, MiAgendaShowsTheWeekMovesAndCloses) {
    // The back end is declared before the application, so it is destroyed after it and outlives
    // every connection the application holds. Its settings are imported before the application is
    // constructed.
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    auto menu = std::dynamic_pointer_cast<RootViewController>(navigator.stack(ui::Pane::master).front());
    ASSERT_TRUE(menu);
    // The list is kept for the whole test, because the entry found in it is an iterator into it
    // and is pressed a second time when the agenda is opened again.
    const auto buttons = menu->menuButtons();
    const auto entry =
        std::find_if(buttons.begin(), buttons.end(), [](const MenuButton& b) { return b.caption == u"Mi Agenda"; });
    ASSERT_NE(entry, buttons.end());
    ASSERT_TRUE(entry->enabled);
    menu->pressButton(*entry);

    std::shared_ptr<XoWeekCalendar> agenda;
    // Finding the modal is not enough: the wait also holds until the agenda has finished building,
    // since the header and the rows are read right after.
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
    // Days from today to that Monday: a Wednesday (ISO day 3) gives -2, a Monday 0, and a Sunday
    // (weekday 1) gives 1, the day after.
    const int32_t shift = today->weekday == 1 ? 1 : -(today->isoWeekday() - 1);
    // The sum can leave the month: Wednesday the 1st gives day -1. The test counts on the calendar
    // carrying it into the month before, and takes the components again to read the real day
    // number for the title.
    const auto monday = calendar.components(*calendar.date(today->year, today->month, today->day + shift));
    ASSERT_TRUE(monday);
    const std::u16string mondayTitle = platform::format(u"Lun %d", monday->day);
    EXPECT_EQ(agenda->header().dayTitles.front(), mondayTitle);
    ui::qt::testing::processFor(0.5);
    picture(app, "agenda.png");

    // An unplanned visit without an allowed range dragged from the list onto Wednesday 11:50, and confirmed.
    auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(navigator.viewFor(agenda));
    ASSERT_TRUE(view && view->sourceTable());
    const auto& rows = agenda->planner().sourceRows();
    const auto free = std::find_if(rows.begin(), rows.end(), [](const SourceRow& r) {
        return !r.activity.dateMaxIni && !r.activity.dateMaxFin;
    });
    ASSERT_NE(free, rows.end());
    // The id and the row count are copied before the drag, because the drop takes the row out of
    // the list; the id is how the visit is recognised from then on.
    const std::u16string moved = free->activity.id;
    const size_t listed = rows.size();
    const auto rowRect = view->sourceTable()->rectFor({0, static_cast<int>(free - rows.begin())});
    ASSERT_TRUE(rowRect);
    QWidget* canvas = view->sourceTable()->canvas();
    // Every mouse event of the drag goes to the canvas where the press began, as Qt does while a
    // button is held. A point of the grid is therefore carried up to the agenda's view, their
    // common ancestor, and down into the canvas's coordinates.
    const auto inGrid = [&](QPoint p) { return canvas->mapFrom(view, view->grid()->mapTo(view, p)); };
    const QPoint pressed = rowRect->center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(canvas, pressed + QPoint(20, 0));
    // Wednesday's column; the height of 11:50 found from the time bubble, 7 points a 5-minute step.
    QPoint target(2 * 140 + 20, 11 * 84 + 70);
    for (int tries = 0; tries < 40; ++tries) {
        QTest::mouseMove(canvas, inGrid(target));
        ASSERT_TRUE(agenda->planner().ghost());
        const std::u16string hour = agenda->planner().ghost()->hour;
        ASSERT_EQ(hour.size(), 5u);
        // Minutes since midnight from the "hh:mm" digits, which the length check above makes
        // readable: "11:50" gives 11 * 60 + 50 = 710.
        const int shown = ((hour[0] - u'0') * 10 + (hour[1] - u'0')) * 60 + (hour[3] - u'0') * 10 + (hour[4] - u'0');
        if (shown == 11 * 60 + 50)
            break;
        // Moves by the steps still missing: a bubble at 11:35 is 15 minutes short, so the pointer
        // goes 3 * 7 = 21 down; a later hour moves it up. If the tries run out, the check after
        // the loop fails before anything is dropped.
        target.ry() += (11 * 60 + 50 - shown) / 5 * 7;
    }
    ASSERT_EQ(agenda->planner().ghost()->hour, u"11:50");
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, inGrid(target));
    const auto confirm = app.window().alerts().visibleButtons();
    ASSERT_EQ(confirm.size(), 2u) << "the drop asks for its confirmation";
    QTest::mouseClick(confirm[1], Qt::LeftButton);
    // Searches the blocks anew at each call and holds the agenda variable by reference, so it also
    // serves the agenda opened later. It must not be called while that variable is empty.
    const auto block = [&]() -> const AgendaBlock* {
        for (const AgendaBlock& b : agenda->blocks())
            if (b.activityId == moved)
                return &b;
        return nullptr;
    };
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return block() != nullptr; }, 60));
    // The left edge of the third column, 280, plus an inset of 2.
    EXPECT_EQ(block()->frame.x(), 2 * 140 + 2) << "on Wednesday";
    EXPECT_EQ(agenda->planner().sourceRows().size(), listed - 1) << "no longer in the list";
    picture(app, "agenda-planned.png");

    ASSERT_TRUE(agenda->nextWeek());
    // Each change of week builds the grid again, so the test waits for it before asking for the
    // next change or reading the header.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agenda->building(); }, 30));
    ASSERT_TRUE(agenda->previousWeek());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agenda->building(); }, 30));
    EXPECT_EQ(agenda->header().dayTitles.front(), mondayTitle);

    // "Terminado" with the planning pending, the last synchronisation and question four hours ago (the application
    // asks at most every three hours): the question of a synchronisation, which sends it.
    auto& defaults = AppContext::current().userDefaults();
    const double fourHoursAgo = platform::Clock::system().now().timeIntervalSince1970() - 4 * 3600;
    defaults.setDouble(fourHoursAgo, constants::kLastAsk);
    defaults.setDouble(fourHoursAgo, constants::kLastAllSync);
    (void)defaults.synchronize();
    view->closeButton()->click();
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto alert = app.window().alerts().visibleAlert();
            return alert && alert->title == u"Sincronización";
        },
        60))
        << "closing the agenda with a pending planning asks for a synchronisation";
    EXPECT_EQ(app.window().alerts().visibleAlert()->message, u"Existen operaciones pendientes, ¿Quieres sincronizar?.");
    EXPECT_EQ(AppContext::current().userDefaults().stringForKey(kSavedDateKey), u"NODATE");
    for (const auto& m : navigator.modals())
        EXPECT_FALSE(std::dynamic_pointer_cast<XoWeekCalendar>(m)) << "the agenda is closed";
    // Without this the wait after reopening would be met at once by the closed agenda, which is no
    // longer building, and the checks would read the old blocks.
    agenda.reset();
    const auto answers = app.window().alerts().visibleButtons();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]->text(), QStringLiteral("Si"));
    QTest::mouseClick(answers[1], Qt::LeftButton);
    // "Si" brings the synchronisation sheet, where the user starts it.
    std::shared_ptr<XoSincronizacion> sheet;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (const auto& m : navigator.modals())
                if (auto s = std::dynamic_pointer_cast<XoSincronizacion>(m))
                    sheet = s;
            return sheet != nullptr;
        },
        30))
        << "\"Si\" showed no synchronisation sheet";
    ui::qt::testing::processFor(0.4);
    sheet->realizarSincronizacion();
    ASSERT_TRUE(ui::qt::testing::processUntil([] { return XoSincronizacion::runsInProgress() == 0; }, 180))
        << "the synchronisation did not end";
    // No run in progress does not show that the planning was sent, so the back end's own record of
    // replays is asked for it.
    const auto planSent = [&] {
        for (const auto& r : backend->replays())
            if (r.operation == "PLAN_ACTVT")
                return true;
        return false;
    };
    ASSERT_TRUE(ui::qt::testing::processUntil(planSent, 120)) << "the synchronisation sent no PLAN_ACTVT";
    for (const auto& r : backend->replays())
        if (r.operation == "PLAN_ACTVT")
            EXPECT_EQ(r.exception, "") << "the back end took the planning";
    for (const auto& m : navigator.modals())
        if (m == sheet)
            navigator.dismiss(sheet);

    // Opened again after the confirmed download: the planned visit stands on Wednesday, unlocked, and can be
    // dragged.
    menu->pressButton(*entry);
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (const auto& m : navigator.modals())
                if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
                    agenda = a;
            return agenda && !agenda->building();
        },
        30));
    // The block is looked up by the id noted before the drag, so the visit must have kept its id
    // through the synchronisation as well as its day.
    ASSERT_TRUE(block()) << "the planned visit is in the week";
    EXPECT_EQ(block()->frame.x(), 2 * 140 + 2);
    EXPECT_FALSE(block()->locked);
    EXPECT_TRUE(block()->draggable);
    agenda->close();
}

}  // namespace
}  // namespace app
