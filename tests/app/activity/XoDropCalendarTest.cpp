// The planner's drags and plannings without a window: points in the agenda view's coordinates over a list at
// (20, 176) and a grid at (244, 180) scrolled to 08:00, with the source answering as a test tells it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/HeldRead.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/shell/ShellFixture.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

using testdates::local;
using OutcomeKind = PlanningOutcome::Kind;

// A source whose public fields are the store. plan() and unplan() record the call but leave rows,
// blocks and activities as they are, so a block that moved or a row that vanished after a saved
// change is the planner's own doing, and a new read brings back what the test scripted. Set the
// fields before the action that reads them.
class ScriptedSource : public AgendaWeekSource {
  public:
    // The dates asked for are ignored: whichever week is turned to gets the same blocks and
    // activities, and weeksBuilt tells the reads apart.
    Week week(platform::Date, platform::Date) override {
        ++weeksBuilt;
        Week w;
        // A ZP10 row dropped on the grid takes its length from here: 60 minutes, a block 84 points
        // high.
        w.minutesByType = {{u"ZP10", 60}};
        w.blocks = blocks;
        w.activities = activities;
        return w;
    }
    std::vector<SourceRow> unplanned() override {
        // Counted before the gate, so listsRead tells how many reads have started, not how many
        // have come back.
        ++listsRead;
        if (listGate)
            listGate->wait();
        return rows;
    }
    void forgetKept() override { ++forgotten; }
    std::vector<SourceRow> firstUnplanned(std::size_t count) override {
        // Off by default: the list then has nothing to show ahead of the whole read.
        if (!firstRowsAhead)
            return {};
        // Cut to the rows there are, as an iterator past end() would be undefined when fewer than
        // count exist.
        const auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(count, rows.size()));
        return std::vector<SourceRow>(rows.begin(), end);
    }
    void plan(const std::u16string& id, platform::Date start, platform::Date end, PlanningDone done) override {
        planned.emplace_back(id, start, end);
        // Answers later, as the background recording does.
        platform::MainQueue::async([done, o = outcome] { done(o); });
    }
    void unplan(const std::u16string& id, PlanningDone done) override {
        // Refused and failed attempts are recorded too, so the size of this list counts requests
        // and not successes.
        unplanned_.push_back(id);
        platform::MainQueue::async([done, o = outcome] { done(o); });
    }

    std::map<std::u16string, int64_t> replayPending(const std::vector<std::u16string>& ids) override {
        std::map<std::u16string, int64_t> found;
        // Ids without a scripted counter are left out of the answer, while a counter of 0 is
        // handed over as 0.
        for (const auto& id : ids)
            if (const auto c = counters.find(id); c != counters.end())
                found.insert(*c);
        return found;
    }

    std::optional<PopoverActivity> popoverActivity(const std::u16string& id) override {
        const auto found = popovers.find(id);
        return found == popovers.end() ? std::nullopt : std::optional<PopoverActivity>(found->second);
    }

    std::optional<PartnerAddress> partnerAddress(const std::u16string& bp) override {
        // Noted before the lookup, so a request for an unknown partner shows as well. Tests rely
        // on this to prove that an ignored double tap asked for nothing.
        addressesAsked.push_back(bp);
        if (bp != u"PDV9")
            return std::nullopt;
        return PartnerAddress{u"Bar Luna", bp, u"Bar", u"Calle Luna 1", u"Madrid", u"28001"};
    }

    bool partnerOnDevice(const std::u16string& bp, bool) override { return bp == u"PDV1"; }

    std::vector<std::u16string> addressesAsked;
    std::map<std::u16string, PopoverActivity> popovers;
    std::map<std::u16string, int64_t> counters;  // read on a background thread: set before a synchronisation
    std::vector<AgendaBlock> blocks;
    std::vector<GridActivity> activities;
    std::vector<SourceRow> rows;
    // The first rows handed over ahead of the whole list, which waits for the gate when one is set.
    bool firstRowsAhead = false;
    int forgotten = 0;  // forgetKept() calls
    std::optional<std::shared_future<void>> listGate;
    PlanningOutcome outcome{OutcomeKind::saved, u"E0002"};
    int weeksBuilt = 0;
    int listsRead = 0;
    std::vector<std::tuple<std::u16string, platform::Date, platform::Date>> planned;
    std::vector<std::u16string> unplanned_;
};

// An unplanned visit as the list shows it. Its type must be one that week() gives minutes for, or
// the drops below lose their known length of an hour.
SourceRow visitRow(std::u16string id) {
    SourceRow r;
    r.activity.id = std::move(id);
    r.activity.type = u"ZP10";
    r.activity.status = u"E0001";
    r.caption = u"Bar Luna";
    return r;
}

class XoDropCalendarTest : public testing::ShellTest {
  protected:
    // The base set-up comes first, as the lines after it change the current context. The context
    // gets a plain pointer to clock_, which lives as long as the fixture. The thread running the
    // test becomes the main thread, so the queue moves when the test runs it.
    void SetUp() override {
        ShellTest::SetUp();
        platform::MainQueue::setMainThread();
        AppContext& c = AppContext::current();
        c.timeZone = zone_;
        c.clock = &clock_;
        source_ = std::make_shared<ScriptedSource>();
        source_->rows = {visitRow(u"A9"), visitRow(u"A8")};
        // A planned visit on Monday 09:00-10:00.
        GridActivity monday;
        monday.id = u"P1";
        monday.type = u"ZP10";
        monday.status = u"E0002";
        monday.dateIni = monday.dateFin = testdates::planDay(2016, 3, 14);
        monday.timeIni = local(zone_, 2016, 3, 14, 9, 0);
        monday.timeFin = local(zone_, 2016, 3, 14, 10, 0);
        source_->activities = {monday};
        // The frame must agree with the times above: an hour is 84 points, so 09:00 is at 9 * 84 =
        // 756. A day column is 140 wide, and the block leaves 2 free on either side.
        source_->blocks = {AgendaBlock{u"P1", u"Bar Sol", ui::Rect(2, 756, 136, 84), {}, true}};
    }
    void TearDown() override {
        // The agenda goes first, then the answers still queued are run while the context they may
        // need is in place, and the base is taken down last.
        agenda_.reset();
        platform::MainQueue::runUntilIdle();
        ShellTest::TearDown();
    }
    // The week is read on a background thread: runs the main queue until no read is out (a hang ends the test).
    void settle() {
        // The first run starts what is queued, the loop waits for the background reads, and the
        // last run applies what they queued as they finished. Without an agenda, as after a close,
        // it just empties the queue.
        platform::MainQueue::runUntilIdle();
        while (agenda_ && agenda_->busy())
            platform::MainQueue::runFor(platform::Interval(0.01));
        platform::MainQueue::runUntilIdle();
    }
    // Runs the main queue until `done` holds (a hang ends the test).
    template <class Done>
    static void waitUntil(Done done) {
        // Measured on the steady clock, since the context's clock is a manual one and does not
        // advance by itself. The condition is tried once more after the loop, so one met in the
        // last turn still passes.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        ASSERT_TRUE(done());
    }
    // Passing false returns with the reads still out, for a test that holds the list back and
    // would otherwise wait in settle() for a gate it has yet to open.
    void open(bool settled = true) {
        agenda_ = std::make_shared<XoWeekCalendar>(nullptr, source_);
        agenda_->viewDidLoad();
        if (settled)
            settle();
        PlannerViewport v;
        v.source = ui::Rect(20, 176, 224, 582);
        v.grid = ui::Rect(244, 180, 760, 578);
        // 8 * 84 = 672, so the grid's visible part runs from y 672 to 1250, about 08:00 to 14:50.
        // A drop point has to lie within it to land on the grid.
        v.gridScroll = 672;
        agenda_->planner().setViewport(v);
    }
    // The agenda's point over a grid point.
    static ui::Point onGrid(double x, double y) { return {244 + x, 180 + y - 672}; }
    // The middle of a 90-point row, counted from the top of what is visible: row 0 is at y 221. In
    // a scrolled list the same point falls on a later row.
    static ui::Point onRow(int row) { return {100, 176 + 90.0 * row + 45}; }
    // A whole gesture: press, a first move of 20 points sideways, the move to the target and the
    // release there. The tests of a tap call beginDrag and endDrag themselves, with no move
    // between.
    void dragTo(ui::Point from, ui::Point to) {
        agenda_->beginDrag(from);
        agenda_->moveDrag({from.x + 20, from.y});
        agenda_->moveDrag(to);
        agenda_->endDrag(to);
    }
    // Gives null when no such block is shown. The pointer leads into the agenda's blocks, so look
    // the block up again after anything that may change them.
    const AgendaBlock* block(const std::u16string& id) const {
        for (const auto& b : agenda_->blocks())
            if (b.activityId == id)
                return &b;
        return nullptr;
    }

    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    // Wednesday 16 March 2016: the week of Monday 14.
    platform::ManualClock clock_{local(zone_, 2016, 3, 16, 10, 0)};
    std::shared_ptr<ScriptedSource> source_;
    std::shared_ptr<XoWeekCalendar> agenda_;
};

TEST_F(XoDropCalendarTest, AConfirmedDropPlansTheRowsActivityAndTakesItOffTheList) {
    open();
    ASSERT_EQ(agenda_->planner().sourceRows().size(), 2u);
    EXPECT_EQ(agenda_->pendingText(), u"Pendientes :2");
    // x 720 lies beyond the five columns, which end at 5 * 140 = 700.
    dragTo(onRow(1), onGrid(720, 1000));
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Aviso");
    // Button 1 confirms the planning and button 0 cancels it. Nothing is sent to the source before
    // the confirmation.
    ASSERT_TRUE(alerts_.answer(1));
    settle();

    // Right of Friday lands on Friday.
    ASSERT_EQ(source_->planned.size(), 1u);
    EXPECT_EQ(std::get<0>(source_->planned[0]), u"A8");
    EXPECT_EQ(std::get<1>(source_->planned[0]), local(zone_, 2016, 3, 18, 11, 20));
    ASSERT_TRUE(block(u"A8"));
    // 11:20 is 11 * 84 + 28 = 952, and Friday's column starts at 4 * 140 = 560, plus the margin of
    // 2.
    EXPECT_EQ(block(u"A8")->frame, ui::Rect(562, 952, 136, 84));
    // The source still holds both rows, so the list was shortened by the planner and not by
    // another read.
    ASSERT_EQ(agenda_->planner().sourceRows().size(), 1u);
    EXPECT_EQ(agenda_->planner().sourceRows()[0].activity.id, u"A9");
    EXPECT_EQ(agenda_->pendingText(), u"Pendientes :1");
    EXPECT_EQ(agenda_->planner().drag().phase(), DragState::Phase::idle);
}

// The opening's list shows its first rows while the rest of it is read: one of them planned meanwhile stays off
// the whole list when that comes, and the rows read later answer a double tap.
TEST_F(XoDropCalendarTest, TheListsFirstRowsShowWhileTheRestIsRead) {
    source_->rows.clear();
    for (int i = 0; i < 20; ++i) {
        SourceRow r = visitRow(u"R" + platform::u16(std::to_string(i)));
        // R15 alone has a partner with an address, so the title found at the end proves which row
        // the double tap reached.
        r.bpNumber = i == 15 ? u"PDV9" : u"GONE";
        source_->rows.push_back(std::move(r));
    }
    source_->firstRowsAhead = true;
    testing::HeldRead held;
    source_->listGate = held.gate();
    open(false);
    // Waits for the week to be built and the first rows to show. The whole list is still behind
    // the gate, so waiting for every read to end would not return.
    waitUntil([&] { return !agenda_->building() && !agenda_->planner().sourceRows().empty(); });
    const auto& list = *agenda_->planner().sourceList();
    ASSERT_EQ(list.numberOfRows(0), static_cast<int>(XoWeekCalendar::kFirstListRows));
    EXPECT_EQ(list.cell({0, 1}).texts.size(), 4u) << "a row, not the loading row";
    EXPECT_FALSE(agenda_->planner().sourceKnown());
    EXPECT_EQ(agenda_->pendingText(), u"Pendientes :...");

    dragTo(onRow(1), onGrid(720, 1000));
    ASSERT_TRUE(alerts_.answer(1));
    // Not settle(), for the same reason: the list's read is still held.
    waitUntil([&] { return !source_->planned.empty(); });
    EXPECT_EQ(std::get<0>(source_->planned[0]), u"R1");
    EXPECT_EQ(list.numberOfRows(0), static_cast<int>(XoWeekCalendar::kFirstListRows) - 1);

    // The gate has to open before settle(), which waits for the list's read to finish.
    held.open();
    settle();
    ASSERT_TRUE(agenda_->planner().sourceKnown());
    const auto& rows = agenda_->planner().sourceRows();
    // Twenty read less the one planned meanwhile. R1 is missing from the middle, so every row from
    // R2 on sits one place earlier than its number.
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[0].activity.id, u"R0");
    EXPECT_EQ(rows[1].activity.id, u"R2");
    EXPECT_EQ(rows[18].activity.id, u"R19");
    EXPECT_EQ(agenda_->pendingText(), u"Pendientes :19");

    // R15, now the 15th row, scrolled into the list's view.
    PlannerViewport v = agenda_->planner().viewport();
    v.sourceScroll = 10 * PlannerSourceList::kRowHeight;
    agenda_->planner().setViewport(v);
    // Ten rows scrolled away plus visible row 4 is index 14, and with R1 gone that index holds
    // R15.
    agenda_->doubleTap(onRow(4));
    ASSERT_TRUE(agenda_->address());
    EXPECT_EQ(agenda_->address()->title(), u"Bar Luna");
    EXPECT_EQ(source_->addressesAsked, std::vector<std::u16string>{u"PDV9"});
}

// What the source keeps from week to week (its partners' names) serves the weeks turned to, and is read anew at an
// opening, at the end of a synchronisation and after a creation.
TEST_F(XoDropCalendarTest, TheTurnedWeeksKeepWhatTheSourceReadForTheWeeksBefore) {
    open();
    EXPECT_EQ(source_->forgotten, 1) << "the opening";
    ASSERT_TRUE(agenda_->nextWeek());
    settle();
    ASSERT_TRUE(agenda_->previousWeek());
    settle();
    // The opening, the next week and the way back: a week turned to again is read again.
    EXPECT_EQ(source_->weeksBuilt, 3);
    EXPECT_EQ(source_->forgotten, 1) << "the turned weeks keep it";

    // Posts from another thread and joins it, so the notification has been sent by the time this
    // returns. The planner's reaction still needs the main queue to run.
    const auto post = [](const char16_t* name) {
        std::thread([name] { AppContext::current().notificationCenter().post(std::u16string(name)); }).join();
    };
    const auto reacted = [&](int n) { waitUntil([&] { return agenda_->planner().lockReactions() >= n; }); };
    post(u"kINICIO_SINCRONIZACION");
    // Waiting for the reaction gives the check below its meaning: an unchanged count before it
    // would prove nothing.
    reacted(1);
    EXPECT_EQ(source_->forgotten, 1);
    post(u"kFIN_SINCRONIZACION");
    reacted(2);
    EXPECT_EQ(source_->forgotten, 2) << "a synchronisation ended";

    agenda_->refrescoDatosActividad();
    settle();
    // One more than before the notifications: neither the start nor the end of the synchronisation
    // built a week.
    EXPECT_EQ(source_->weeksBuilt, 4);
    EXPECT_EQ(source_->forgotten, 3) << "an activity was created";
}

// A drop that overlaps a planned block halves that block's width; that block, not the dropped one, is handed
// to the grid to fade out and back in. A drop beside nothing refits no block.
TEST_F(XoDropCalendarTest, ADropIntoAnotherBlocksHourNarrowsItAndFadesIt) {
    open();
    // Taken after the opening, so that the differences below belong to the drops alone.
    const int before = agenda_->planner().refits();
    dragTo(onRow(1), onGrid(40, 790));  // Monday 09:20, across P1's 09:00-10:00
    ASSERT_TRUE(alerts_.answer(1));
    settle();
    EXPECT_EQ(agenda_->planner().refits(), before + 1);
    EXPECT_EQ(agenda_->planner().refitted(), std::vector<std::u16string>{u"P1"});
    ASSERT_TRUE(block(u"P1") && block(u"A8"));
    // Two blocks share the column: 136 / 2 = 68 for each.
    EXPECT_EQ(block(u"P1")->frame.width(), 68);
    EXPECT_EQ(block(u"A8")->frame.width(), 68);

    dragTo(onRow(0), onGrid(720, 1000));  // Friday, alone
    ASSERT_TRUE(alerts_.answer(1));
    settle();
    // refits() goes up with a drop even when no block changed width. refitted() holds the latest
    // drop's blocks, so P1 from the first one is gone.
    EXPECT_EQ(agenda_->planner().refits(), before + 2);
    EXPECT_TRUE(agenda_->planner().refitted().empty());
}

// The floating block goes towards where the drag ended: the centre of the block it became once confirmed, the
// finger's point when released off the grid, its own place when the drop is cancelled.
TEST_F(XoDropCalendarTest, TheFloatingBlockLeavesTowardsWhereTheDragWent) {
    open();
    // Raised by one in each check below, which demands exactly one exit per drag, neither missing
    // nor doubled.
    int exits = agenda_->planner().ghostExits();
    dragTo(onRow(1), onGrid(720, 1000));
    ASSERT_TRUE(alerts_.answer(1));
    settle();
    ASSERT_EQ(agenda_->planner().ghostExits(), ++exits);
    ASSERT_TRUE(agenda_->planner().ghostExit());
    // The Friday block (562, 952, 136, 84) of the grid scrolled by 672, in the agenda's view.
    EXPECT_EQ(agenda_->planner().ghostExit()->centre, (ui::Point{244 + 630, 180 + 994 - 672}));

    // Above the list, which starts at y 176, and left of the grid: it belongs to neither.
    const ui::Point offGrid{100, 40};
    dragTo(onRow(0), offGrid);
    ASSERT_EQ(agenda_->planner().ghostExits(), ++exits);
    EXPECT_EQ(agenda_->planner().ghostExit()->centre, offGrid);

    dragTo(onRow(0), onGrid(300, 1000));
    ASSERT_TRUE(agenda_->planner().ghost());
    // A copy, as the answer takes the floating block away and its frame and caption are compared
    // afterwards.
    const DraggedBlock shown = *agenda_->planner().ghost();
    ASSERT_TRUE(alerts_.answer(0));  // "Cancelar"
    ASSERT_EQ(agenda_->planner().ghostExits(), ++exits);
    EXPECT_EQ(agenda_->planner().ghostExit()->centre, (ui::Point{shown.frame.midX(), shown.frame.midY()}));
    EXPECT_EQ(agenda_->planner().ghostExit()->ghost.caption, shown.caption);
}

TEST_F(XoDropCalendarTest, DragsThatPlanNothing) {
    struct Case {
        const char* name;
        ui::Point from, to;
        int answer;  // -1: no confirmation expected
    };
    const Case cases[] = {
        {"released over the list", onRow(0), onRow(1), -1},
        {"a press that does not move is a tap", onRow(0), onRow(0), -1},
        {"cancelled", onRow(0), onGrid(300, 1000), 0},
        {"begun outside both", {10, 20}, onGrid(300, 1000), -1},
        {"a row below the last", onRow(4), onGrid(300, 1000), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        // Every case gets a new agenda over the same source. This works because no case plans
        // anything, so the source still has its two rows and one block for the next.
        open();
        dragTo(c.from, c.to);
        if (c.answer >= 0) {
            ASSERT_TRUE(alerts_.pending());
            ASSERT_TRUE(alerts_.answer(c.answer));
        } else {
            EXPECT_FALSE(alerts_.pending());
        }
        settle();
        EXPECT_TRUE(source_->planned.empty());
        EXPECT_EQ(agenda_->planner().sourceRows().size(), 2u);
        EXPECT_EQ(agenda_->blocks().size(), 1u);
        // Whatever ended the drag, the floating block must be gone and the phase idle, or the next
        // press would meet a drag still under way.
        EXPECT_FALSE(agenda_->planner().ghost());
        EXPECT_EQ(agenda_->planner().drag().phase(), DragState::Phase::idle);
    }
}

TEST_F(XoDropCalendarTest, ABlockDraggedToAnotherSlotIsPlannedThere) {
    open();
    // Monday 09:00 block, held in its middle, dropped on Tuesday.
    dragTo(onGrid(70, 800), onGrid(210, 1000));
    ASSERT_TRUE(alerts_.answer(1));
    settle();
    ASSERT_EQ(source_->planned.size(), 1u);
    EXPECT_EQ(std::get<0>(source_->planned[0]), u"P1");
    // The press is 44 points below the block's top, so the release at 1000 puts the top at 956,
    // which goes to 952, or 11:20. x 210 is in Tuesday's column, 140 to 280. The end moves along
    // and keeps the hour.
    EXPECT_EQ(std::get<1>(source_->planned[0]), local(zone_, 2016, 3, 15, 11, 20));
    EXPECT_EQ(std::get<2>(source_->planned[0]), local(zone_, 2016, 3, 15, 12, 20));
    ASSERT_EQ(agenda_->blocks().size(), 1u);
    EXPECT_EQ(agenda_->blocks()[0].frame, ui::Rect(142, 952, 136, 84));
    EXPECT_EQ(agenda_->planner().sourceRows().size(), 2u);
}

TEST_F(XoDropCalendarTest, ABlockAwaitingTheServerCannotBeDragged) {
    // Set before open(), as the agenda takes the lock over when it reads the week.
    source_->blocks[0].locked = true;
    open();
    dragTo(onGrid(70, 800), onGrid(210, 1000));
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->message, u"La actividad está pendiente de una sincronización. No se pueden "
                                          u"realizar modificaciones hasta que se haya sincronizado");
    // The notice has one answer and leads to no confirmation: the drag ended at the press.
    ASSERT_TRUE(alerts_.answer(0));
    EXPECT_FALSE(alerts_.pending());
    EXPECT_EQ(agenda_->planner().drag().phase(), DragState::Phase::idle);
    EXPECT_TRUE(source_->planned.empty());
}

TEST_F(XoDropCalendarTest, APlanningNotSavedIsRefusedAndTheWeekIsReadAgain) {
    source_->outcome = {OutcomeKind::refused, {}};
    open();
    // Counted after the opening, so the one extra read of each below is due to the refusal.
    const int weeks = source_->weeksBuilt;
    const int lists = source_->listsRead;
    dragTo(onRow(0), onGrid(300, 1000));
    ASSERT_TRUE(alerts_.answer(1));
    settle();
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Mensaje");
    EXPECT_EQ(alerts_.pending()->message,
              u"La actividad está en proceso de creación.\nSe bloqueará hasta que se confirme la creación");
    // What the grid and the list show comes from the store again: the row is back, no block for it.
    EXPECT_EQ(source_->weeksBuilt, weeks + 1);
    EXPECT_EQ(source_->listsRead, lists + 1);
    EXPECT_EQ(agenda_->planner().sourceRows().size(), 2u);
    EXPECT_FALSE(block(u"A9"));
}

TEST_F(XoDropCalendarTest, UnplanningTakesTheBlockAwayAndReadsTheListAgain) {
    open();
    source_->outcome = {OutcomeKind::refused, {}};
    agenda_->planner().unplan(u"P1");
    settle();
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Mensaje");
    // A refusal and a failure differ in their message, but both leave the block where it was.
    EXPECT_TRUE(block(u"P1"));

    alerts_.clear();
    source_->outcome = {OutcomeKind::failed, {}};
    agenda_->planner().unplan(u"P1");
    settle();
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->message, u"Se ha producido un error al realizar la operación");
    EXPECT_TRUE(block(u"P1"));

    alerts_.clear();
    source_->outcome = {OutcomeKind::saved, u"E0001"};
    // The source does not move P1 to its rows by itself, so the test adds it for the list that is
    // read after the saved change.
    source_->rows.push_back(visitRow(u"P1"));
    agenda_->planner().unplan(u"P1");
    settle();
    EXPECT_FALSE(alerts_.pending());
    // The source's blocks still include P1: its disappearance comes from the planner, not from
    // reading the week again.
    EXPECT_FALSE(block(u"P1"));
    EXPECT_EQ(agenda_->planner().sourceRows().size(), 3u);
    EXPECT_EQ(source_->unplanned_.size(), 3u);
}

TEST_F(XoDropCalendarTest, AnAnswerAfterTheAgendaClosedChangesNothing) {
    // A refusal shows an alert and reads the week again, so an answer that still reached the
    // closed agenda would be seen in both checks at the end.
    source_->outcome = {OutcomeKind::refused, {}};
    open();
    dragTo(onRow(0), onGrid(300, 1000));
    ASSERT_TRUE(alerts_.answer(1));
    agenda_->close();
    const int weeks = source_->weeksBuilt;
    // Dropped before the queue runs: the answer comes when its agenda no longer exists and must
    // cope with that.
    agenda_.reset();
    settle();
    EXPECT_EQ(source_->weeksBuilt, weeks);
    EXPECT_FALSE(alerts_.pending());
}

TEST_F(XoDropCalendarTest, BlocksLockWhileTheirChangeAwaitsReplayAcrossASynchronisation) {
    open();
    const auto post = [](const char16_t* name) {
        // The callback handler announces from the synchronisation's thread.
        std::thread([name] { AppContext::current().notificationCenter().post(std::u16string(name)); }).join();
    };
    // Waits for the planner to apply the reaction to the n-th notification.
    const auto reacted = [&](int n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (agenda_->planner().lockReactions() < n && std::chrono::steady_clock::now() < deadline)
            platform::MainQueue::runFor(platform::Interval(0.01));
        // Returns the result instead of asserting it, so that ASSERT_TRUE in the test body stops
        // the test at the step that timed out.
        return agenda_->planner().lockReactions() >= n;
    };
    struct Step {
        const char* name;
        const char16_t* notification;
        int64_t replayPending;
        bool locked;
    };
    // The steps build on each other: one agenda goes through them in this order, and the lock of
    // one is the starting state of the next. The change stays locked past the end of a
    // synchronisation while its counter is above 0.
    const Step steps[] = {
        {"a synchronisation starts with the change in replay", u"kINICIO_SINCRONIZACION", 3, true},
        {"it ends still pending", u"kFIN_SINCRONIZACION", 3, true},
        {"it ends confirmed", u"kFIN_SINCRONIZACION", 0, false},
        {"another starts with nothing pending", u"kINICIO_SINCRONIZACION", 0, false},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // Set before the notification goes out, because the reaction to it reads the counter on a
        // background thread.
        source_->counters[u"P1"] = s.replayPending;
        post(s.notification);
        ASSERT_TRUE(reacted(++n));
        ASSERT_TRUE(block(u"P1"));
        EXPECT_EQ(block(u"P1")->locked, s.locked);
    }
    // Unlocked, it can be dragged again.
    dragTo(onGrid(70, 800), onGrid(210, 1000));
    // A drag refused for a lock would be back at idle. Dropping means it was accepted and waits
    // for the confirmation.
    EXPECT_EQ(agenda_->planner().drag().phase(), DragState::Phase::dropping);
}

PopoverActivity popover(std::u16string type, std::u16string bpNumber, std::u16string bpRole) {
    PopoverActivity p;
    p.id = u"P1";
    p.type = std::move(type);
    p.category = u"ZP1";
    p.bpNumber = std::move(bpNumber);
    p.bpRole = std::move(bpRole);
    p.bpName = u"Bar Sol";
    p.mayModify = true;
    return p;
}

TEST_F(XoDropCalendarTest, ATapOnABlockOpensItsPopoverUnlessItHasNoPartner) {
    struct Case {
        const char* name;
        PopoverActivity activity;
        bool opens;
    };
    // What decides is the type together with the partner: ZG01 opens with neither number nor role,
    // while ZP10 with the same gaps gives the alert.
    const Case cases[] = {
        {"a visit of a point of sale", popover(u"ZP10", u"PDV1", u"ZCRPDV"), true},
        {"a general activity needs no partner", popover(u"ZG01", u"", u""), true},
        {"a visit without a partner", popover(u"ZP10", u"", u""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        source_->popovers[u"P1"] = c.activity;
        open();
        // Press and release at one point, with no move between them, count as a tap on the block.
        agenda_->beginDrag(onGrid(70, 800));
        agenda_->endDrag(onGrid(70, 800));
        EXPECT_EQ(agenda_->actions() != nullptr, c.opens);
        if (c.opens) {
            EXPECT_EQ(agenda_->actions()->headerTitle(), u"Bar Sol");
            EXPECT_EQ(agenda_->actionsAnchor(), onGrid(70, 800));
            EXPECT_FALSE(alerts_.pending());
            // A second tap while it is shown opens no other.
            auto* first = agenda_->actions();
            agenda_->showActions(u"P1", onGrid(10, 10));
            EXPECT_EQ(agenda_->actions(), first);
            EXPECT_EQ(agenda_->actionsAnchor(), onGrid(70, 800));
        } else {
            ASSERT_TRUE(alerts_.pending());
            EXPECT_EQ(alerts_.pending()->message, u"El Interlocutor o tipo de interlocutor asociado a esta actividad no existe");
        }
        EXPECT_EQ(agenda_->planner().drag().phase(), DragState::Phase::idle);
    }
}

TEST_F(XoDropCalendarTest, ADoubleTapOnARowOpensItsPartnersAddressOnce) {
    source_->rows[0].bpNumber = u"PDV9";
    source_->rows[1].bpNumber = u"GONE";
    open();
    agenda_->doubleTap(onRow(0));
    ASSERT_TRUE(agenda_->address());
    EXPECT_EQ(agenda_->address()->title(), u"Bar Luna");
    // The anchor is the middle of the row, not the finger: 20 + 224 / 2 = 132 across, although the
    // tap was at x 100.
    EXPECT_EQ(agenda_->addressAnchor(), (ui::Point{132, 176 + 45}));
    // A second popover while one is shown is ignored, the actions popover as well.
    agenda_->doubleTap(onRow(1));
    agenda_->showActions(u"P1", onGrid(70, 800));
    EXPECT_EQ(agenda_->address()->title(), u"Bar Luna");
    EXPECT_FALSE(agenda_->actions());
    // The second double tap was turned away before the source was asked for its partner.
    EXPECT_EQ(source_->addressesAsked, std::vector<std::u16string>{u"PDV9"});

    // A partner that is not on the device: an empty popover.
    agenda_->dismissAddress();
    agenda_->doubleTap(onRow(1));
    ASSERT_TRUE(agenda_->address());
    EXPECT_EQ(agenda_->address()->title(), u"");
    // Below the last row: nothing.
    agenda_->dismissAddress();
    agenda_->doubleTap(onRow(3));
    EXPECT_FALSE(agenda_->address());
}

TEST_F(XoDropCalendarTest, AClosedDetailAsksForTheBarrelOrderAndChecksTheWithdrawalMail) {
    open();
    const auto announce = [](std::shared_ptr<platform::DictionaryBox> info) {
        // The detail announces it from its own thread.
        std::thread([info] {
            AppContext::current().notificationCenter().post(u"notificationactivitydetailcloset", nullptr, info);
        }).join();
        // The posting thread has been joined, so whatever it queued for the main thread is there
        // to be run now.
        platform::MainQueue::runUntilIdle();
    };
    // Packs the pairs into the dictionary a notification carries. Keys that are left out are
    // simply absent, which is how the cases without an activity are made.
    const auto note = [](std::initializer_list<std::pair<const char16_t*, platform::ObjectPtr>> values) {
        auto info = std::make_shared<platform::DictionaryBox>();
        for (const auto& [key, value] : values)
            info->set(key, value);
        return info;
    };
    const auto text = [](const char16_t* t) { return std::make_shared<platform::StringBox>(t); };

    // Other codes, or no activity: no question.
    announce(note({{u"DBIcode", text(u"Z05")}, {u"DBIactivityID", text(u"A1")}}));
    announce(note({{u"DBIcode", text(u"Z03")}}));
    EXPECT_FALSE(alerts_.pending());

    announce(note({{u"DBIcode", text(u"Z03")}, {u"DBIactivityID", text(u"A1")}}));
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Confirme");
    EXPECT_EQ(alerts_.pending()->message, u"¿Desea crear una orden de cierre de instalación de barril?");
    EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"No", u"Si"}));
    // The buttons' order gives the answers their meaning: 0 is "No" and opens nothing, 1 is "Si"
    // and opens the web screen.
    ASSERT_TRUE(alerts_.answer(0));
    EXPECT_TRUE(navigator_.modalRecords().empty());

    announce(note({{u"DBIcode", text(u"Z04")}, {u"DBIactivityID", text(u"A1")}}));
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->message, u"¿Desea crear una orden de pérdida de instalación de barril?");
    ASSERT_TRUE(alerts_.answer(1));
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    EXPECT_TRUE(navigator_.modalRecords()[0].screen->isKindOf(u"XoContenedorWeb"));

    // The withdrawal e-mail without an address.
    alerts_.clear();
    announce(note({{u"mustSendMail", platform::NumberBox::fromInt64(1)}, {u"mailToSendAddress", text(u"")},
                   {u"mailToSendPdV", text(u"0000100001")}}));
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message, u"No es posible obtener la dirección de correo del GC asociado a este PdV, "
                                          u"por lo que no se podrá enviar el correo.");

    // A closed agenda no longer reacts.
    alerts_.clear();
    // The agenda object still exists here, so it is close() and not its destruction that ends the
    // reactions.
    agenda_->close();
    announce(note({{u"DBIcode", text(u"Z03")}, {u"DBIactivityID", text(u"A1")}}));
    EXPECT_FALSE(alerts_.pending());
}

TEST_F(XoDropCalendarTest, APartnerWhoseDetailIsNotOnTheDeviceKeepsTheAgendaOpen) {
    PopoverActivity a = popover(u"ZP10", u"PDV2", u"ZCRPDV");
    // Needed for the information button. The source knows PDV1 alone as on the device, so PDV2
    // passes the popover and is stopped by the agenda.
    a.hasPartnerDetail = true;
    source_->popovers[u"P1"] = a;
    open();
    agenda_->showActions(u"P1", onGrid(70, 800));
    ASSERT_TRUE(agenda_->actions());
    agenda_->actions()->tap(XoAccionesActividad::Button::information);
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Mensaje");
    EXPECT_EQ(alerts_.pending()->message, u"Debes descargar el detalle del PdV");
    // The popover stays after the alert, unlike with the online detail, which closes it before
    // opening its screen.
    EXPECT_TRUE(agenda_->actions());

    // The online detail opens over the agenda.
    agenda_->openOnlineDetail(a);
    EXPECT_FALSE(agenda_->actions());
    ASSERT_EQ(navigator_.modalRecords().size(), 1u);
    EXPECT_TRUE(navigator_.modalRecords()[0].screen->isKindOf(u"XoContenedorWeb"));
}

TEST_F(XoDropCalendarTest, ThePopoversActionsUnplanAndChangeTheDuration) {
    PopoverActivity a = popover(u"ZP10", u"PDV1", u"ZCRPDV");
    // The popover's dates and times must match the block's Monday 09:00 to 10:00, as the new
    // length is counted from its start.
    a.dateIni = a.dateFin = testdates::planDay(2016, 3, 14);
    a.timeIni = local(zone_, 2016, 3, 14, 9, 0);
    a.timeFin = local(zone_, 2016, 3, 14, 10, 0);
    source_->popovers[u"P1"] = a;
    open();
    agenda_->showActions(u"P1", onGrid(70, 800));
    ASSERT_TRUE(agenda_->actions());
    // A new end at 10:30: the block grows to 90 minutes and the planning is recorded.
    agenda_->actions()->tap(XoAccionesActividad::Button::changeDuration);
    ASSERT_TRUE(agenda_->actions()->pickerShown());
    agenda_->actions()->pickEnd(local(zone_, 2016, 3, 14, 10, 30));
    settle();
    ASSERT_TRUE(block(u"P1"));
    // 90 minutes at 1.4 points each. The start sent to the source stays at 09:00 and the end alone
    // moves.
    EXPECT_EQ(block(u"P1")->frame.size.height, 126);
    ASSERT_EQ(source_->planned.size(), 1u);
    EXPECT_EQ(std::get<1>(source_->planned[0]), local(zone_, 2016, 3, 14, 9, 0));
    EXPECT_EQ(std::get<2>(source_->planned[0]), local(zone_, 2016, 3, 14, 10, 30));

    // "Cancelar Planificación" closes the popover and unplans.
    source_->outcome = {OutcomeKind::saved, u"E0001"};
    // The popover is still open after the change of duration, so it is tapped again without being
    // shown anew.
    agenda_->actions()->tap(XoAccionesActividad::Button::cancelPlanning);
    // Checked before settle(): the popover closes with the tap and does not wait for the source's
    // answer, while the block goes once that answer is in.
    EXPECT_FALSE(agenda_->actions());
    settle();
    EXPECT_EQ(source_->unplanned_, std::vector<std::u16string>{u"P1"});
    EXPECT_FALSE(block(u"P1"));
}

}  // namespace
}  // namespace app
