#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <set>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/HeldRead.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/shell/ReadFailures.h"
#include "app/shell/RootViewController.h"
#include "app/shell/Selectors.h"
#include "app/shell/ShellFixture.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

using testdates::local;

class CountingWeekSource : public AgendaWeekSource {
  public:
    std::vector<std::pair<platform::Date, platform::Date>> asked;
    std::atomic<int> readsOnMainThread{0};
    std::atomic<int> listsRead{0};
    // When set (before the agenda opens), the list's read waits for it.
    std::optional<std::shared_future<void>> listGate;
    std::vector<SourceRow> unplanned() override {
        ++listsRead;
        readsOnMainThread += platform::MainQueue::isMainThread() ? 1 : 0;
        if (listGate)
            listGate->wait();
        return std::vector<SourceRow>(3);
    }
    std::vector<SourceRow> search(const SourceCriteria&, platform::Date, platform::Date, platform::Date) override {
        readsOnMainThread += platform::MainQueue::isMainThread() ? 1 : 0;
        return std::vector<SourceRow>(1);
    }
    Week week(platform::Date first, platform::Date last) override {
        readsOnMainThread += platform::MainQueue::isMainThread() ? 1 : 0;
        asked.emplace_back(first, last);
        Week w;
        w.blocks.push_back(AgendaBlock{u"A1", u"Bar Sol", ui::Rect(142, 882, 136, 63), {}, true});
        w.diasAcompa = {u"", u"", u"X", u"", u""};
        return w;
    }
};

// A source whose named reads raise as the package does when the engine fails a read, with the engine's reason.
class FailingWeekSource : public CountingWeekSource {
  public:
    std::set<std::u16string> failing;  // "week", "list", "popover", "address", "partner"
    std::u16string reason;

    Week week(platform::Date first, platform::Date last) override {
        fail(u"week");
        return CountingWeekSource::week(first, last);
    }
    std::vector<SourceRow> unplanned() override {
        fail(u"list");
        return CountingWeekSource::unplanned();
    }
    std::vector<SourceRow> firstUnplanned(std::size_t) override {
        fail(u"list");
        return {};
    }
    std::vector<SourceRow> search(const SourceCriteria& c, platform::Date now, platform::Date f,
                                  platform::Date l) override {
        fail(u"list");
        return CountingWeekSource::search(c, now, f, l);
    }
    std::optional<PopoverActivity> popoverActivity(const std::u16string& id) override {
        fail(u"popover");
        PopoverActivity a;
        a.id = id;
        a.type = u"ZP10";
        a.bpNumber = u"0000100001";
        a.bpRole = u"ZCRPDV";
        return a;
    }
    std::optional<PartnerAddress> partnerAddress(const std::u16string& bp) override {
        fail(u"address");
        return PartnerAddress{u"Bar Sol", bp, u"Bar", u"Calle del Sol 12", u"Madrid", u"28013"};
    }
    bool partnerOnDevice(const std::u16string&, bool) override {
        fail(u"partner");
        return true;
    }

  private:
    void fail(const char16_t* read) const {
        if (failing.count(read) > 0)
            throw testing::readFailure(reason.c_str());
    }
};

class XoWeekCalendarTest : public testing::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        platform::MainQueue::setMainThread();
        AppContext& c = AppContext::current();
        c.timeZone = zone_;
        c.clock = &clock_;
        c.variant.companyMode = u"ZOLT";
        c.variant.userRole = u"GC";
        RootViewController::Hooks hooks;
        hooks.askForSync = [this] { ++syncQuestions_; };
        menu_ = std::make_shared<RootViewController>(std::make_shared<SplitViewSurface>(), hooks);
        source_ = std::make_shared<CountingWeekSource>();
        registerWeekAgenda(source_);
    }
    void TearDown() override {
        MenuScreens::unregisterScreen(MenuScreen::weekAgenda);
        platform::MainQueue::runUntilIdle();
        menu_.reset();
        ShellTest::TearDown();
    }
    std::shared_ptr<XoWeekCalendar> openAgenda() {
        MenuScreenRequest request;
        request.menu = menu_.get();
        auto screen = std::dynamic_pointer_cast<XoWeekCalendar>(MenuScreens::make(MenuScreen::weekAgenda, request));
        EXPECT_TRUE(screen);
        if (screen)
            screen->viewDidLoad();
        return screen;
    }
    // The week is read on a background thread: runs the main queue until it is in place (a hang ends the test).
    static void built(XoWeekCalendar& agenda) {
        platform::MainQueue::runUntilIdle();
        while (agenda.busy())
            platform::MainQueue::runFor(platform::Interval(0.01));
        platform::MainQueue::runUntilIdle();
    }

    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    // Wednesday 16 March 2016, 10:00.
    platform::ManualClock clock_{local(zone_, 2016, 3, 16, 10, 0)};
    int syncQuestions_ = 0;
    std::shared_ptr<RootViewController> menu_;
    std::shared_ptr<CountingWeekSource> source_;
};

TEST_F(XoWeekCalendarTest, OpensOnTheCurrentWeekAndIgnoresMovesWhileBuilding) {
    EXPECT_TRUE(MenuScreens::isRegistered(MenuScreen::weekAgenda));
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    EXPECT_EQ(agenda->title(), u"Agenda");
    EXPECT_EQ(agenda->header().title, u"Semana 11 (Mar 14 - Mar 18, 2016)");
    EXPECT_TRUE(agenda->building());
    EXPECT_FALSE(agenda->nextWeek());
    built(*agenda);
    EXPECT_FALSE(agenda->building());
    ASSERT_EQ(source_->asked.size(), 1u);
    EXPECT_EQ(source_->asked[0].first, local(zone_, 2016, 3, 14));
    EXPECT_EQ(source_->asked[0].second, local(zone_, 2016, 3, 20));
    ASSERT_EQ(agenda->blocks().size(), 1u);
    EXPECT_EQ(agenda->badgeDays(), std::vector<int>{2});
    EXPECT_EQ(agenda->badgeText(), u"Acompañamiento AM");

    // A swipe to the left and a second press before the week is built.
    agenda->swipe(ui::SwipeDirection::left);
    EXPECT_FALSE(agenda->nextWeek());
    EXPECT_EQ(agenda->header().title, u"Semana 12 (Mar 21 - Mar 25, 2016)");
    EXPECT_EQ(agenda->header().dayTitles.front(), u"Lun 21");
    built(*agenda);
    ASSERT_EQ(source_->asked.size(), 2u);
    EXPECT_EQ(source_->asked[1].second, local(zone_, 2016, 3, 26));
    EXPECT_TRUE(agenda->previousWeek());
    built(*agenda);
    EXPECT_EQ(agenda->header().title, u"Semana 11 (Mar 14 - Mar 18, 2016)");
}

// While a week is built the loading overlay shows: at the opening over the whole view with its text, for a week
// move over the day grid without text; it goes when the week is in place, and each week put in place is counted
// for the grid's fade-in.
TEST_F(XoWeekCalendarTest, TheLoadingOverlayShowsWhileAWeekIsBuilt) {
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    ASSERT_TRUE(agenda->loadingOverlay());
    EXPECT_TRUE(agenda->loadingOverlay()->wholeView);
    EXPECT_EQ(agenda->loadingOverlay()->text, u"Obteniendo actividades ...");
    EXPECT_EQ(agenda->weeksShown(), 0);
    built(*agenda);
    EXPECT_FALSE(agenda->loadingOverlay());
    EXPECT_EQ(agenda->weeksShown(), 1);

    ASSERT_TRUE(agenda->nextWeek());
    ASSERT_TRUE(agenda->loadingOverlay());
    EXPECT_FALSE(agenda->loadingOverlay()->wholeView);
    EXPECT_EQ(agenda->loadingOverlay()->text, u"");
    built(*agenda);
    EXPECT_FALSE(agenda->loadingOverlay());
    EXPECT_EQ(agenda->weeksShown(), 2);
}

TEST_F(XoWeekCalendarTest, ClosingAsksForASynchronisationAndForgetsTheWeek) {
    defaults().setObject(platform::box(local(zone_, 2016, 4, 4)), kSavedDateKey);
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    EXPECT_EQ(agenda->header().title, u"Semana 14 (Abr 4 - Abr 8, 2016)");
    built(*agenda);
    agenda->close();
    EXPECT_EQ(syncQuestions_, 1);
    EXPECT_EQ(defaults().stringForKey(kSavedDateKey), u"NODATE");
    agenda->close();
    EXPECT_EQ(syncQuestions_, 1);
}

// "Nueva Actividad" does nothing before the first week is shown; after a creation the agenda goes back to the
// saved week, Monday to Sunday, and the creation's popover goes.
TEST_F(XoWeekCalendarTest, ACreationBringsBackTheSavedWeek) {
    defaults().setObject(platform::box(local(zone_, 2016, 4, 4)), kSavedDateKey);
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    agenda->nuevaActividad({20, 703, 220, 40});  // before the first week
    EXPECT_FALSE(navigator_.popover());
    built(*agenda);
    ASSERT_TRUE(agenda->nextWeek());
    built(*agenda);
    EXPECT_EQ(agenda->header().title, u"Semana 15 (Abr 11 - Abr 15, 2016)");

    navigator_.showPopover(std::make_shared<XoPickerViewController>(), {320, 140}, agenda, {20, 703, 220, 40});
    agenda->refrescoDatosActividad();
    EXPECT_FALSE(navigator_.popover());
    EXPECT_EQ(agenda->header().title, u"Semana 14 (Abr 4 - Abr 8, 2016)");
    built(*agenda);
    ASSERT_FALSE(source_->asked.empty());
    EXPECT_EQ(source_->asked.back().first, local(zone_, 2016, 4, 4));
    EXPECT_EQ(source_->asked.back().second, local(zone_, 2016, 4, 10));
}

// A week of thousands of visits and a list of thousands of unplanned activities: both are read off the main thread,
// the list once, after the opening's week.
TEST_F(XoWeekCalendarTest, TheWeekAndTheListAreReadOffTheMainThread) {
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    EXPECT_TRUE(agenda->loadingOverlay());
    built(*agenda);
    EXPECT_EQ(agenda->planner().sourceRows().size(), 3u);
    ASSERT_TRUE(agenda->nextWeek());
    built(*agenda);
    EXPECT_EQ(source_->asked.size(), 2u);
    EXPECT_EQ(source_->listsRead, 1);
    EXPECT_EQ(source_->readsOnMainThread, 0);
}

// The opening's week is put in place as soon as it is read; the list, read after it, says it is loading until
// its rows come: one "Cargando ..." row that cannot be dragged, and the counter without a number.
TEST_F(XoWeekCalendarTest, TheWeekShowsWhileTheListIsStillRead) {
    testing::HeldRead held;
    source_->listGate = held.gate();
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    platform::MainQueue::runUntilIdle();
    while (agenda->building())
        platform::MainQueue::runFor(platform::Interval(0.01));
    platform::MainQueue::runUntilIdle();
    EXPECT_FALSE(agenda->loadingOverlay());
    EXPECT_EQ(agenda->weeksShown(), 1);
    EXPECT_EQ(agenda->blocks().size(), 1u);
    EXPECT_TRUE(agenda->busy()) << "the list's read is out";
    EXPECT_FALSE(agenda->planner().sourceKnown());
    EXPECT_EQ(agenda->pendingText(), u"Pendientes :...");
    const auto& list = *agenda->planner().sourceList();
    ASSERT_EQ(list.numberOfRows(0), 1);
    EXPECT_EQ(list.cell({0, 0}).texts, std::vector<std::u16string>{u"Cargando ..."});
    EXPECT_FALSE(list.cell({0, 0}).selectable);
    PlannerViewport v;
    v.source = ui::Rect(20, 176, 224, 582);
    v.grid = ui::Rect(244, 180, 760, 578);
    agenda->planner().setViewport(v);
    agenda->beginDrag({100, 221});
    agenda->moveDrag({400, 221});
    EXPECT_FALSE(agenda->planner().ghost()) << "the loading row is no activity to drag";
    agenda->endDrag({400, 221});

    // The weeks move meanwhile.
    ASSERT_TRUE(agenda->nextWeek());
    while (agenda->building())
        platform::MainQueue::runFor(platform::Interval(0.01));
    EXPECT_FALSE(agenda->planner().sourceKnown());

    held.open();
    built(*agenda);
    EXPECT_TRUE(agenda->planner().sourceKnown());
    EXPECT_EQ(agenda->planner().sourceRows().size(), 3u);
    EXPECT_EQ(agenda->planner().sourceList()->numberOfRows(0), 3);
    EXPECT_EQ(agenda->pendingText(), u"Pendientes :3");
    EXPECT_EQ(source_->readsOnMainThread, 0);
}

// A search made while the opening's list is still read keeps its own rows when that read comes back.
TEST_F(XoWeekCalendarTest, ASearchMadeWhileTheListIsReadKeepsItsRows) {
    testing::HeldRead held;
    source_->listGate = held.gate();
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    while (agenda->building())
        platform::MainQueue::runFor(platform::Interval(0.01));
    SourceCriteria criteria;
    criteria.localidad = u"Madrid";
    agenda->startSearch(criteria);
    while (!agenda->planner().sourceKnown())
        platform::MainQueue::runFor(platform::Interval(0.01));
    EXPECT_EQ(agenda->planner().sourceRows().size(), 1u);
    held.open();
    built(*agenda);
    EXPECT_EQ(agenda->planner().sourceRows().size(), 1u) << "the opening's read came after the search";
    EXPECT_EQ(agenda->pendingText(), u"Pendientes :1");
}

// The filters' search and their reset read the list again off the main thread, as the opening does: tens of
// thousands of rows would hold the window. The list shows its loading row meanwhile.
TEST_F(XoWeekCalendarTest, TheSearchAndTheResetOfTheFiltersReadOffTheMainThread) {
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    built(*agenda);
    ASSERT_EQ(agenda->planner().sourceRows().size(), 3u);
    SourceCriteria criteria;
    criteria.localidad = u"Madrid";
    agenda->startSearch(criteria);
    EXPECT_FALSE(agenda->planner().sourceKnown());
    EXPECT_EQ(agenda->pendingText(), u"Pendientes :...");
    built(*agenda);
    EXPECT_EQ(agenda->planner().sourceRows().size(), 1u);
    agenda->resetFilters();
    EXPECT_FALSE(agenda->planner().sourceKnown());
    built(*agenda);
    EXPECT_EQ(agenda->planner().sourceRows().size(), 3u);
    EXPECT_EQ(agenda->pendingText(), u"Pendientes :3");
    EXPECT_EQ(source_->readsOnMainThread, 0);
}

// Whatever the agenda cannot read it says in one sentence (the want of room as such), never an empty week or list
// without a word, and the agenda stays usable: the opening's week and list (one sentence for both), a week move,
// the filters' search, a visit's popover and a partner's detail.
TEST_F(XoWeekCalendarTest, WhatCannotBeReadIsSaidAndTheAgendaStays) {
    auto source = std::make_shared<FailingWeekSource>();
    registerWeekAgenda(source);
    // Whether the rep was told `sentence`, once, when the main queue brings it; the alert answered.
    const auto said = [this](const char16_t* sentence) {
        for (int i = 0; i < 10000 && alerts_.pending() == nullptr; ++i)
            platform::MainQueue::runFor(platform::Interval(0.01));
        return testing::toldOnce(alerts_, sentence);
    };
    for (const auto& f : testing::kReadFailures) {
        SCOPED_TRACE(platform::u8(f.reason));
        source->reason = f.reason;

        source->failing = {u"week", u"list"};
        auto agenda = openAgenda();
        ASSERT_TRUE(agenda);
        built(*agenda);
        EXPECT_TRUE(said(f.said)) << "the opening";
        EXPECT_FALSE(agenda->loadingOverlay());
        EXPECT_TRUE(agenda->blocks().empty());
        EXPECT_TRUE(agenda->planner().sourceKnown());

        source->failing = {u"week"};
        ASSERT_TRUE(agenda->nextWeek());
        built(*agenda);
        EXPECT_TRUE(said(f.said)) << "a week move";
        EXPECT_TRUE(agenda->blocks().empty());
        source->failing.clear();
        ASSERT_TRUE(agenda->previousWeek());
        built(*agenda);
        EXPECT_EQ(agenda->blocks().size(), 1u) << "the next move reads again";
        agenda->resetFilters();
        built(*agenda);
        EXPECT_EQ(agenda->planner().sourceRows().size(), 3u) << "the filters' reset reads the list again";

        source->failing = {u"list"};
        SourceCriteria criteria;
        criteria.localidad = u"Madrid";
        agenda->startSearch(criteria);
        built(*agenda);
        EXPECT_TRUE(said(f.said)) << "the search";
        EXPECT_TRUE(agenda->planner().sourceRows().empty());

        source->failing = {u"popover"};
        agenda->showActions(u"A1", {200, 300});
        EXPECT_TRUE(said(f.said)) << "a visit's popover";
        EXPECT_FALSE(agenda->actions());

        source->failing = {u"partner"};
        PopoverActivity visit;
        visit.id = u"A1";
        visit.bpNumber = u"0000100001";
        agenda->navigateToPDV(visit);
        EXPECT_TRUE(said(f.said)) << "a partner's detail";
        agenda->close();
        platform::MainQueue::runUntilIdle();
    }
    registerWeekAgenda(source_);
}

TEST_F(XoWeekCalendarTest, ClosedWhileBuildingBuildsNothing) {
    auto agenda = openAgenda();
    ASSERT_TRUE(agenda);
    agenda->close();
    platform::MainQueue::runUntilIdle();
    EXPECT_TRUE(source_->asked.empty());
}

}  // namespace
}  // namespace app
