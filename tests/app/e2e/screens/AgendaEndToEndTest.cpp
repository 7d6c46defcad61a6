// The week agenda as a user meets it after the first start, on a fixed Wednesday (4 March 2015) that the back end
// and the application's clock share: "Mi Agenda" enabled, the week's header over the day grid with the three
// overlapping Tuesday visits side by side, an unplanned visit dragged onto Wednesday 11:50, the arrows, and
// "Terminado", which closes the agenda and asks for the synchronisation that sends the planning; opened again, the
// visit is dragged to Thursday. The user's synchronisation from the front page then ends with the move uploaded and
// its replay's answer not yet come: the agenda opened again shows the block locked, and refuses its drag, until a
// later synchronisation brings the answer.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/activity/XoDropFilter.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ShellConstants.h"
#include "packages/kolva/Activities.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace agenda_end_to_end {
namespace {

namespace fs = std::filesystem;

class AgendaEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("agenda"); }
};

// The back end's day and the application's (--today): a Wednesday.
constexpr testsupport::SyncDate kWednesday{2015, 3, 4};

TEST_F(AgendaEndToEnd, MiAgendaShowsTheWeekMovesAndCloses) {
    auto backend = startBackend(kWednesday);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kWednesday.year, kWednesday.month, kWednesday.day};
    // The afternoon, whenever the test runs: the closing's question needs a last synchronisation earlier that day
    // and over three hours ago.
    options.secondsIntoToday = 16 * 3600;
    KolvaetApp app(options);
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
    ASSERT_TRUE(pressMenuEntry(app, u"Mi Agenda"));

    std::shared_ptr<XoWeekCalendar> agenda;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (const auto& m : navigator.modals())
                if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
                    agenda = a;
            return agenda && !agenda->building() && agenda->planner().sourceKnown();
        },
        30));
    const std::u16string thisWeek = u"Semana 10 (Mar 2 - Mar 6, 2015)";
    EXPECT_EQ(agenda->header().title, thisWeek);
    EXPECT_EQ(agenda->header().dayTitles,
              (std::vector<std::u16string>{u"Lun 2", u"Mar 3", u"Mie 4", u"Jue 5", u"Vie 6"}));
    // Tuesday holds the three overlapping visits A (08:30-11:00), B (10:00-12:00) and C (11:30-12:30), each in a
    // third of the column: 0, 45 and 90 points in, past the 2-point inset.
    const auto blockOf = [&](std::u16string_view id) -> const AgendaBlock* {
        for (const AgendaBlock& b : agenda->blocks())
            if (b.activityId == id)
                return &b;
        return nullptr;
    };
    std::vector<std::u16string> tuesday;
    for (const AgendaBlock& b : agenda->blocks())
        if (b.frame.x() >= 140 && b.frame.x() < 280)
            tuesday.push_back(b.activityId);
    std::sort(tuesday.begin(), tuesday.end());
    EXPECT_EQ(tuesday, (std::vector<std::u16string>{u"0004000009", u"0004000010", u"0004000011"}));
    const struct {
        const char16_t* id;
        double x;
    } overlap[] = {{u"0004000009", 142}, {u"0004000010", 187}, {u"0004000011", 232}};
    for (const auto& o : overlap) {
        const AgendaBlock* b = blockOf(o.id);
        ASSERT_TRUE(b) << platform::u8(o.id);
        EXPECT_EQ(b->frame.x(), o.x) << platform::u8(o.id);
        EXPECT_NEAR(b->frame.width(), 136.0 / 3, 1e-9) << platform::u8(o.id);
    }
    ASSERT_TRUE(blockOf(u"0004000009") && blockOf(u"0004000010") && blockOf(u"0004000011"));
    EXPECT_LT(blockOf(u"0004000009")->frame.y(), blockOf(u"0004000010")->frame.y());
    EXPECT_LT(blockOf(u"0004000010")->frame.y(), blockOf(u"0004000011")->frame.y());
    testing::settle();
    picture(app, "agenda.png");

    // An unplanned visit without an allowed range dragged from the list onto Wednesday 11:50, and confirmed.
    auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(navigator.viewFor(agenda));
    ASSERT_TRUE(view && view->sourceTable());
    const auto& rows = agenda->planner().sourceRows();
    const auto free = std::find_if(rows.begin(), rows.end(), [](const SourceRow& r) {
        return !r.activity.dateMaxIni && !r.activity.dateMaxFin;
    });
    ASSERT_NE(free, rows.end());
    const std::u16string moved = free->activity.id;
    const size_t listed = rows.size();
    const auto rowRect = view->sourceTable()->rectFor({0, static_cast<int>(free - rows.begin())});
    ASSERT_TRUE(rowRect);
    QWidget* canvas = view->sourceTable()->canvas();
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
        const int shown = ((hour[0] - u'0') * 10 + (hour[1] - u'0')) * 60 + (hour[3] - u'0') * 10 + (hour[4] - u'0');
        if (shown == 11 * 60 + 50)
            break;
        target.ry() += (11 * 60 + 50 - shown) / 5 * 7;
    }
    ASSERT_EQ(agenda->planner().ghost()->hour, u"11:50");
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, inGrid(target));
    const auto confirm = app.window().alerts().visibleButtons();
    ASSERT_EQ(confirm.size(), 2u) << "the drop asks for its confirmation";
    QTest::mouseClick(confirm[1], Qt::LeftButton);
    const auto block = [&]() -> const AgendaBlock* {
        for (const AgendaBlock& b : agenda->blocks())
            if (b.activityId == moved)
                return &b;
        return nullptr;
    };
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return block() != nullptr; }, 60));
    EXPECT_EQ(block()->frame.x(), 2 * 140 + 2) << "on Wednesday";
    EXPECT_EQ(agenda->planner().sourceRows().size(), listed - 1) << "no longer in the list";
    // A visit without date bounds has no range to fall outside of: its drop warns of none.
    EXPECT_EQ(app.window().alerts().visibleCount(), 0);
    picture(app, "agenda-planned.png");

    // The arrows: the next week and back.
    const auto showsWeek = [&](std::u16string_view title) {
        return ui::qt::testing::processUntil([&] { return !agenda->building() && agenda->header().title == title; },
                                             30);
    };
    ASSERT_TRUE(tapNamed(app, view, QStringLiteral("nextWeek")));
    EXPECT_TRUE(showsWeek(u"Semana 11 (Mar 9 - Mar 13, 2015)")) << platform::u8(agenda->header().title);
    ASSERT_TRUE(tapNamed(app, view, QStringLiteral("previousWeek")));
    EXPECT_TRUE(showsWeek(thisWeek)) << platform::u8(agenda->header().title);
    EXPECT_EQ(agenda->header().dayTitles.front(), u"Lun 2");

    // "Terminado" with the planning pending, the last synchronisation and question four hours ago (the application
    // asks at most every three hours): the question of a synchronisation, which sends it.
    auto& defaults = AppContext::current().userDefaults();
    const double fourHoursAgo = AppContext::current().clockOrSystem().now().timeIntervalSince1970() - 4 * 3600;
    defaults.setDouble(fourHoursAgo, constants::kLastAsk);
    defaults.setDouble(fourHoursAgo, constants::kLastAllSync);
    (void)defaults.synchronize();
    ASSERT_TRUE(click(app, view->closeButton()));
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
    testing::settle();
    auto* sheetView = dynamic_cast<shellqt::ManualSyncWidget*>(navigator.viewFor(sheet));
    ASSERT_NE(sheetView, nullptr);
    QTest::mouseClick(sheetView->syncButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([] { return XoSincronizacion::runsInProgress() == 0; }, 180))
        << "the synchronisation did not end";
    const auto planSent = [&] {
        for (const auto& r : backend->replays())
            if (r.operation == "PLAN_ACTVT")
                return true;
        return false;
    };
    ASSERT_TRUE(ui::qt::testing::processUntil(planSent, 120)) << "the synchronisation sent no PLAN_ACTVT";
    for (const auto& r : backend->replays()) {
        if (r.operation == "PLAN_ACTVT") {
            EXPECT_EQ(r.exception, "") << "the back end took the planning";
        }
    }
    ASSERT_TRUE(closeSheet(app, sheet)) << "the sheet's close button left it open";

    // Opened again after the confirmed download: the planned visit stands on Wednesday, unlocked, and can be
    // dragged.
    const auto opensAgenda = [&] {
        agenda = openAgenda(app);
        return agenda != nullptr;
    };
    ASSERT_TRUE(opensAgenda());
    ASSERT_TRUE(block()) << "the planned visit is in the week";
    EXPECT_EQ(block()->frame.x(), 2 * 140 + 2);
    EXPECT_FALSE(block()->locked);
    ASSERT_TRUE(block()->draggable);

    // Dragged, as a person does, from Wednesday to Thursday at the same height, and confirmed.
    view = dynamic_cast<activityqt::WeekCalendarWidget*>(navigator.viewFor(agenda));
    ASSERT_TRUE(view && view->grid());
    // From the block's middle, 20 points under its top, by the distance given.
    const auto dragsBlock = [&](QPoint by) {
        const QPoint at = QPointF(block()->frame.x() + block()->frame.width() / 2, block()->frame.y() + 20).toPoint();
        QTest::mousePress(view->grid(), Qt::LeftButton, {}, at);
        QTest::mouseMove(view->grid(), at + QPoint(20, 0));
        QTest::mouseMove(view->grid(), at + by);
        QTest::mouseRelease(view->grid(), Qt::LeftButton, {}, at + by);
    };
    dragsBlock({140, 0});
    const auto again = app.window().alerts().visibleButtons();
    ASSERT_EQ(again.size(), 2u) << "the drop asks for its confirmation";
    QTest::mouseClick(again[1], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return block() && block()->frame.x() == 3 * 140 + 2; }, 60))
        << "the visit did not move to Thursday";
    // The planning is recorded on a background thread; the synchronisation sends it once it is there.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto entity = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(moved);
            return entity && entity->isPending();
        },
        60))
        << "the move was not recorded";

    // "Terminado", and the user's synchronisation from the front page: the server takes the move's upload, and its
    // middleware has not completed the replay when the exchange ends; the answer comes with a later one.
    const auto closesAgenda = [&] {
        return click(app, view->closeButton()) &&
               ui::qt::testing::processUntil(
                   [&] {
                       const auto modals = navigator.modals();
                       return std::none_of(modals.begin(), modals.end(), [](const ui::ScreenPtr& m) {
                           return std::dynamic_pointer_cast<XoWeekCalendar>(m);
                       });
                   },
                   10);
    };
    const auto plannings = [&] {
        const auto replays = backend->replays();
        return std::count_if(replays.begin(), replays.end(),
                             [](const demobackend::ReplayAnswer& r) { return r.operation == "PLAN_ACTVT"; });
    };
    backend->deferReplayAnswers("PLAN_ACTVT");
    ASSERT_TRUE(closesAgenda()) << "\"Terminado\" left the agenda open";
    agenda.reset();
    ASSERT_NO_FATAL_FAILURE(synchronize(app));
    ASSERT_EQ(plannings(), 2) << "the server took the move";
    {
        const auto entity = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(moved);
        ASSERT_TRUE(entity);
        EXPECT_NE(entity->replayPending(), 0) << "the move's upload waits for its replay's answer";
    }

    // "Mi Agenda" again: the moved visit stands on Thursday with the lock, and a drag of it is refused with the
    // notice and leaves it where it was.
    ASSERT_TRUE(opensAgenda()) << "\"Mi Agenda\" showed no agenda";
    view = dynamic_cast<activityqt::WeekCalendarWidget*>(navigator.viewFor(agenda));
    ASSERT_TRUE(view && view->grid());
    ASSERT_TRUE(block()) << "the moved visit is in the week";
    EXPECT_EQ(block()->frame.x(), 3 * 140 + 2) << "on Thursday";
    EXPECT_TRUE(block()->locked) << "the block shows no lock while its replay's answer has not come";
    testing::settle();
    view->grid()->grab().save(
        QString::fromStdString((platform::ApplicationHome::root() / "screens" / "agenda-locked.png").string()));
    // To Friday an hour later: more down than a swipe between weeks allows.
    const double lockedAt = block()->frame.y();
    dragsBlock({140, 84});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleAlert().has_value(); }, 10))
        << "the locked block's drag showed no notice";
    EXPECT_EQ(app.window().alerts().visibleAlert()->message,
              u"La actividad está pendiente de una sincronización. No se pueden realizar modificaciones hasta que "
              u"se haya sincronizado");
    const auto notice = app.window().alerts().visibleButtons();
    ASSERT_EQ(notice.size(), 1u);
    QTest::mouseClick(notice[0], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !app.window().alerts().visibleAlert().has_value(); }, 10));
    testing::settle();
    EXPECT_EQ(agenda->header().title, thisWeek) << "the drag was no swipe to another week";
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->frame.x(), 3 * 140 + 2) << "the locked block stayed on Thursday";
    EXPECT_EQ(block()->frame.y(), lockedAt) << "at its hour";

    // "Terminado", a second synchronisation that brings the answer, and "Mi Agenda": the block unlocked on
    // Thursday, and it can be dragged: the same drag asks for its confirmation ("Cancelar" keeps the planning).
    ASSERT_TRUE(closesAgenda()) << "\"Terminado\" left the agenda open";
    agenda.reset();
    ASSERT_NO_FATAL_FAILURE(synchronize(app));
    ASSERT_TRUE(opensAgenda()) << "\"Mi Agenda\" showed no agenda";
    view = dynamic_cast<activityqt::WeekCalendarWidget*>(navigator.viewFor(agenda));
    ASSERT_TRUE(view && view->grid());
    ASSERT_TRUE(block()) << "the moved visit is in the week";
    EXPECT_EQ(block()->frame.x(), 3 * 140 + 2) << "on Thursday";
    EXPECT_FALSE(block()->locked) << "the answer that came left the lock";
    EXPECT_TRUE(block()->draggable);
    EXPECT_EQ(plannings(), 2) << "both plannings replayed once each: the kept-back answer was not replayed again";
    dragsBlock({140, 84});
    ASSERT_TRUE(app.window().alerts().visibleAlert().has_value()) << "the drop asks for its confirmation";
    EXPECT_EQ(app.window().alerts().visibleAlert()->message,
              u"¿Está seguro de cambiar la planificación para la actividad?");
    const auto question = app.window().alerts().visibleButtons();
    ASSERT_EQ(question.size(), 2u);
    EXPECT_EQ(question[0]->text(), QStringLiteral("Cancelar"));
    QTest::mouseClick(question[0], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !app.window().alerts().visibleAlert().has_value(); }, 10));
    testing::settle();
    ASSERT_TRUE(block());
    EXPECT_EQ(block()->frame.x(), 3 * 140 + 2) << "\"Cancelar\" left the visit on Thursday";
    ASSERT_TRUE(closesAgenda()) << "\"Terminado\" left the agenda open";
}

// The filter popover's point-of-sale name over the device's own statement: a part of a name finds the unplanned
// visits at every point of sale whose name holds it, as the whole name does.
// A suite of its own: a process starts the application once.
class AgendaFiltersEndToEnd : public AgendaEndToEnd {};

TEST_F(AgendaFiltersEndToEnd, TheFiltersFindAPartOfAPointOfSalesName) {
    auto backend = startBackend(kWednesday);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kWednesday.year, kWednesday.month, kWednesday.day};
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    const auto agenda = openAgenda(app);
    ASSERT_TRUE(agenda);
    auto* view = viewShowing<activityqt::WeekCalendarWidget>(app, agenda);
    ASSERT_TRUE(view && view->filtersButton());
    const auto shownIds = [&] {
        std::vector<std::u16string> ids;
        for (const auto& r : agenda->planner().sourceRows())
            ids.push_back(r.activity.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const struct {
        const char* typed;
        std::vector<std::u16string> found;  // the unplanned visits at the points of sale so named
    } cases[] = {
        {"Sol", {u"0004000007"}},                                                   // Bar Sol
        {"Bar Sol", {u"0004000007"}},                                               // the whole name
        {"Arcos", {u"0004000042", u"0004000047", u"0004000048", u"0004000051"}},  // Taberna Los Arcos
        {"Zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(click(app, view->filtersButton()));
        activityqt::FilterPopoverWidget* filters = nullptr;
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (filters = view->filterPopover()) != nullptr; }, 10));
        QLineEdit* name = filters->field(XoDropFilter::kTagPdvName);
        ASSERT_TRUE(name && filters->searchButton());
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);  // what the field holds, typed over
        QTest::keyClicks(name, QString::fromUtf8(c.typed));
        ASSERT_TRUE(click(app, filters->searchButton()));
        EXPECT_TRUE(
            ui::qt::testing::processUntil([&] { return !view->filterPopover() && shownIds() == c.found; }, 30))
            << "found " << shownIds().size() << " visits";
        if (!c.found.empty())
            EXPECT_EQ(view->sourceTable()->rowCount(), static_cast<int>(c.found.size()));
    }
}

class AgendaCrowdedSlotEndToEnd : public AgendaEndToEnd {
  protected:
    void SetUp() override { useDemoHome("agenda-crowded"); }
};

// A back end of 14 copies of the demo set crowds the week's slots with the copies of each visit: three keep a
// readable width and a count stands for the others. The count reads as one number ("+11", never "+1" over "1"); a
// tap on it lists the visits it stands for, and one tapped there opens its actions.
TEST_F(AgendaCrowdedSlotEndToEnd, ACrowdedSlotsCountReadsWholeAndListsItsVisits) {
    auto options = demobackend::demoTestOptions(root_ / "backend", kWednesday);
    options.scale = 14;
    demobackend::DemoBackend backend(options);
    ASSERT_EQ(importBackendSettings(backend), "");
    AppOptions appOptions;
    appOptions.today = AppOptions::Day{kWednesday.year, kWednesday.month, kWednesday.day};
    appOptions.secondsIntoToday = 16 * 3600;
    KolvaetApp app(appOptions);
    app.start();
    ASSERT_TRUE(reachesSplitView(app, 400)) << "the first start did not reach the split view";
    ui::qt::DrawnTexts::Recording recording;
    const auto agenda = openAgenda(app);
    ASSERT_TRUE(agenda) << "\"Mi Agenda\" did not open";
    auto* view = viewShowing<activityqt::WeekCalendarWidget>(app, agenda);
    ASSERT_TRUE(view);
    testing::settle();

    const AgendaBlock* count = nullptr;
    for (const auto& b : agenda->blocks())
        if (!b.foldedIds.empty() && (!count || b.frame.y() < count->frame.y()))
            count = &b;
    ASSERT_TRUE(count) << "no slot of the week was folded";
    const std::u16string caption = u"+" + platform::u16(std::to_string(count->foldedIds.size()).c_str());
    EXPECT_EQ(count->caption, caption);
    EXPECT_GE(count->foldedIds.size(), 10u) << "a count of two digits at least";
    const QRect frame = ui::qt::toQRect(count->frame).toRect();
    view->gridScroll()->ensureVisible(frame.center().x(), frame.center().y(), 0, frame.height() / 2);
    testing::settle();
    view->grid()->repaint();
    bool drawn = false;
    QStringList seen;
    for (const auto& t : ui::qt::DrawnTexts::of(view->grid())) {
        seen << t.text + QStringLiteral(" as ") + t.shown;
        if (t.text != ui::qt::toQString(caption) || !t.box.intersects(QRectF(frame)))
            continue;
        drawn = true;
        EXPECT_EQ(t.shown.toStdString(), t.text.toStdString()) << "the count broke over its lines";
    }
    EXPECT_TRUE(drawn) << "the count block drew no count: " << seen.join(u',').toStdString();

    const std::u16string firstFolded = count->foldedIds.front();
    ASSERT_TRUE(onTop(app, view->grid(), frame.center()));
    QTest::mouseClick(view->grid(), Qt::LeftButton, {}, frame.center());
    std::shared_ptr<XoSlotActivities> list;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (list = agenda->slotList()) != nullptr; }, 10))
        << "the count opened no list";
    EXPECT_EQ(list->numberOfRows(0), static_cast<int>(count->foldedIds.size()));
    auto* table = dynamic_cast<ui::qt::TableWidget*>(app.window().navigator().viewFor(list));
    ASSERT_TRUE(table);
    testing::settle();
    const auto row = table->rectFor({0, 0});
    ASSERT_TRUE(row);
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, row->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return agenda->actions() != nullptr; }, 10))
        << "the visit tapped in the list opened no actions";
    EXPECT_EQ(agenda->actions()->activity().id, firstFolded);
}

}  // namespace
}  // namespace agenda_end_to_end
}  // namespace app
