// The front page's "Tareas" and "Avisos" tabs beside "Alertas": their buttons and badges, the switching, and the
// rebuilds after a task is closed and on the task and notice notifications.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TaskFixture.h"
#include "app/actions/AlertFrontPageTabs.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/ReadFailures.h"

namespace app::testing {
namespace {

// Checks the three front-page tabs against the fixture's alert and task stores: what they count,
// which list is current, and how they catch up when the data changes. A test fills the stores,
// builds the tabs through shownTabs, then acts on a tab, a row or a notification and compares
// badges and current tab. Reading the lists takes place in the background, so a check after a
// refresh has to wait for it; closing or deciding an item from its sheet updates the badge at
// once.
class TaskNoticeTabsTest : public TaskTest {
  protected:
    // Returns only when the first reading is over, so a test can compare badges straight away.
    // Items must be in the stores before this call to be counted without a further refresh.
    std::shared_ptr<AlertFrontPageTabs> shownTabs() {
        auto tabs = std::make_shared<AlertFrontPageTabs>(data_, tasks_);
        tabs->createLists(page_);
        waitFor([&] { return !tabs->reading(); });
        return tabs;
    }
    // An empty optional stands for a button without a badge; a count of zero is expected in that
    // form, not as "0".
    static std::vector<std::optional<std::u16string>> badges(const AlertFrontPageTabs& tabs) {
        std::vector<std::optional<std::u16string>> out;
        for (const auto& b : tabs.buttons())
            out.push_back(b.badge());
        return out;
    }
    static std::vector<std::u16string> titles(const AlertFrontPageTabs& tabs) {
        std::vector<std::u16string> out;
        for (const auto& b : tabs.buttons())
            out.push_back(b.title);
        return out;
    }

    // A member of the fixture, so it outlives the tabs that a test holds in a local pointer.
    DetailViewController page_;
};

TEST_F(TaskNoticeTabsTest, ThreeTabsWithoutItemsShowNoBadge) {
    auto tabs = shownTabs();
    EXPECT_EQ(titles(*tabs), (std::vector<std::u16string>{u"Alertas", u"Tareas", u"Avisos"}));
    // The vector is built with a size, which gives three empty optionals: three buttons, none with
    // a badge.
    EXPECT_EQ(badges(*tabs), (std::vector<std::optional<std::u16string>>(3)));
    // The frames are measured from a width of 703: the buttons start at 473 and 588 and are 100
    // wide, which leaves 15 between them and 15 after the last.
    EXPECT_EQ(tabs->buttons()[1].frame, (ui::Rect{703 - 230, 30, 100, 30}));
    EXPECT_EQ(tabs->buttons()[2].frame, (ui::Rect{703 - 115, 30, 100, 30}));
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::alertas);
    EXPECT_EQ(tabs->currentList(), tabs->overview());
}

// One of two tasks counts, as T2 is already closed with E0003. Of three notices only N1 counts: N2
// is listed but read, and N3 is not even listed. So the list holds two notices while the badge
// says 1.
TEST_F(TaskNoticeTabsTest, TheBadgesCountOpenTasksAndUnreadListedNotices) {
    data_->add(alert(u"A1", u"1"));
    tasks_->addTask(taskRow(u"T1"));
    tasks_->addTask(taskRow(u"T2", u"E0003"));
    tasks_->addNotice(noticeRow(u"N1", u"E0001"));
    tasks_->addNotice(noticeRow(u"N2", u"E0003"));
    tasks_->addNotice(noticeRow(u"N3", u"E0010"));
    auto tabs = shownTabs();
    EXPECT_EQ(badges(*tabs), (std::vector<std::optional<std::u16string>>{u"1", u"1", u"1"}));
    EXPECT_EQ(tabs->noticeList()->avisos().size(), 2u) << "the withdrawn notice is not listed";

    // tapTab takes the position of the button: 0 for the alerts, 1 for the tasks, 2 for the
    // notices. The current list and the highlight have to move together with it.
    tabs->tapTab(2);
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::avisos);
    EXPECT_EQ(tabs->currentList(), tabs->noticeList());
    EXPECT_TRUE(tabs->buttons()[2].highlighted);
    EXPECT_FALSE(tabs->buttons()[0].highlighted);
    tabs->tapTab(1);
    EXPECT_EQ(tabs->currentList(), tabs->taskList());
    tabs->tapTab(0);
    EXPECT_EQ(tabs->currentList(), tabs->overview());
}

TEST_F(TaskNoticeTabsTest, TareasBeforeItsListExistsCreatesItWithAFreshCount) {
    tasks_->addTask(taskRow(u"T1"));
    // createLists is left out here, so no list exists when the tab is asked for.
    auto tabs = std::make_shared<AlertFrontPageTabs>(data_, tasks_);
    EXPECT_FALSE(tabs->taskList());
    tasks_->addTask(taskRow(u"T2"));
    // T2 was added after the tabs were built. A badge of 2 shows that the count is taken when the
    // list is created, not in the constructor.
    tabs->changeViewToTareas();
    ASSERT_TRUE(tabs->taskList());
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::tareas);
    EXPECT_EQ(tabs->buttons()[1].badge(), std::optional<std::u16string>(u"2"));
}

TEST_F(TaskNoticeTabsTest, RecibidoTaskOnTheNoticeTabRefreshesTheTaskBadgeOnlyAfterTheDelivery) {
    auto tabs = shownTabs();
    tabs->tapTab(2);
    tasks_->addTask(taskRow(u"T1"));
    tasks_->addNotice(noticeRow(u"N1", u"E0001"));
    AppContext::current().notificationCenter().post(u"kActualizarTablaTareas", nullptr);
    tabs->recibidoTask();
    // Has to stand before the wait: once the refresh has run the badge is 1, and a refresh made
    // inside the notification could no longer be told apart.
    EXPECT_FALSE(tabs->buttons()[1].badge()) << "posted, never run inside the notification";
    waitFor([&] { return tabs->buttons()[1].badge() == std::optional<std::u16string>(u"1"); });
    // N1 is already in the store, yet its badge stays empty, since a task notification reads only
    // the tasks again. It turns to 1 after recibidoAviso below.
    EXPECT_FALSE(tabs->buttons()[2].badge()) << "the notice list is not read again";
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::avisos);
    EXPECT_EQ(tabs->currentList(), tabs->noticeList());

    tabs->recibidoAviso();
    waitFor([&] { return tabs->buttons()[2].badge() == std::optional<std::u16string>(u"1"); });
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::avisos);
}

TEST_F(TaskNoticeTabsTest, AClosedTaskLeavesTheListAndTheTasksTabStaysCurrent) {
    tasks_->addTask(taskRow(u"T1"));
    tasks_->addTask(taskRow(u"T2"));
    auto tabs = shownTabs();
    tabs->tapTab(1);
    ASSERT_EQ(tabs->buttons()[1].badge(), std::optional<std::u16string>(u"2"));
    tabs->taskList()->tapRow({0, 0});
    // The tapped row opens its sheet as a modal. at(0) throws if nothing was opened, and the cast
    // gives null if it is another kind of screen, so neither case goes on to use a wrong pointer.
    auto detail = std::dynamic_pointer_cast<XoTareaDetail>(navigator_.modals().at(0));
    ASSERT_TRUE(detail);
    detail->cambiarEstadoTarea(XoTareaDetail::kTagDone);
    // No wait here: the sheet tells the list within the call, so the badge goes from 2 to 1 before
    // cambiarEstadoTarea returns.
    EXPECT_EQ(tabs->buttons()[1].badge(), std::optional<std::u16string>(u"1"));
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::tareas);
    EXPECT_EQ(tabs->taskList()->numberOfRows(0), 1);
}

TEST_F(TaskNoticeTabsTest, ADecidedNoticeDropsFromTheBadgeAsItsSheetCloses) {
    tasks_->addNotice(noticeRow(u"N1", u"E0001", u"ZA3"));
    auto tabs = shownTabs();
    tabs->tapTab(2);
    ASSERT_EQ(tabs->buttons()[2].badge(), std::optional<std::u16string>(u"1"));
    tabs->noticeList()->tapRow({0, 0});
    auto detail = std::dynamic_pointer_cast<XoAvisoDetail>(navigator_.modals().at(0));
    ASSERT_TRUE(detail);
    // Accepting closes the sheet and settles the notice. It was the only unread one, so the badge
    // disappears instead of showing zero.
    detail->cambiarDecisionAviso(XoAvisoDetail::kTagAccept);
    EXPECT_FALSE(tabs->buttons()[2].badge());
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::avisos);
}

TEST_F(TaskNoticeTabsTest, TheEndOfASynchronisationKeepsTheCurrentTabAndRecountsEveryList) {
    auto tabs = shownTabs();
    tabs->tapTab(1);
    tasks_->addTask(taskRow(u"T1"));
    tasks_->addNotice(noticeRow(u"N1", u"E0001"));
    tabs->refrescoAlertasTerminado();
    const std::vector<std::optional<std::u16string>> recounted{std::nullopt, u"1", u"1"};
    // Waits for all three badges together, because the lists need not be ready at the same moment.
    // The alerts stay without a badge, as no alert was added.
    waitFor([&] { return badges(*tabs) == recounted; });
    EXPECT_EQ(tabs->currentTab(), AlertFrontPageTabs::Tab::tareas);
}

// What the front page cannot read it says in one sentence (the want of room as such), and its lists stay as they
// were: the alerts' overview, the tasks and the notices, as the end of a synchronisation reads them again, and the
// sheet of a task or a notice tapped in them.
TEST_F(TaskNoticeTabsTest, ListsThatCannotBeReadStayAsTheyWereAndSaySo) {
    data_->add(alert(u"A1", u"1"));
    tasks_->addTask(taskRow(u"T1"));
    tasks_->addNotice(noticeRow(u"N1", u"E0001"));
    auto tabs = shownTabs();
    const std::vector<std::optional<std::u16string>> shown{u"1", u"1", u"1"};
    ASSERT_EQ(badges(*tabs), shown);
    ASSERT_TRUE(alerts_.shown().empty());
    // Each case makes one source throw while the other two can still be read, so the list that
    // failed is known.
    const struct {
        const char* list;
        std::function<void(const char16_t* reason)> fail;
    } cases[] = {
        {"alerts",
         [&](const char16_t* reason) {
             // The reason is captured by value because the hook runs during a later read, when the
             // call to fail has already returned and its parameter is gone.
             data_->beforeRead = [reason](std::u16string_view) { throw readFailure(reason); };
         }},
        {"tasks", [&](const char16_t* reason) { tasks_->beforeTasks = [reason] { throw readFailure(reason); }; }},
        {"notices", [&](const char16_t* reason) { tasks_->beforeNotices = [reason] { throw readFailure(reason); }; }},
    };
    for (const auto& c : cases)
        for (const auto& f : kReadFailures) {
            SCOPED_TRACE(std::string(c.list) + ": " + platform::u8(f.reason));
            c.fail(f.reason);
            tabs->refrescoAlertasTerminado();
            // Both conditions are needed. The old badges are what the test expects, so a check
            // made before the reading has ended would pass without proving anything.
            waitFor([&] { return alerts_.pending() != nullptr && !tabs->reading(); });
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
            // The hooks are removed before the next round, so that each round has one failing
            // source only.
            data_->beforeRead = nullptr;
            tasks_->beforeTasks = tasks_->beforeNotices = nullptr;
            EXPECT_EQ(badges(*tabs), shown);
            EXPECT_EQ(tabs->overview()->contadorElementos(), 1);
            EXPECT_EQ(tabs->taskList()->numberOfRows(0), 1);
            EXPECT_EQ(tabs->noticeList()->avisos().size(), 1u);
        }

    // A task's or a notice's sheet that cannot be read opens nothing; the list stays.
    for (const int tab : {1, 2})
        for (const auto& f : kReadFailures) {
            SCOPED_TRACE(std::to_string(tab) + ": " + platform::u8(f.reason));
            tabs->tapTab(tab);
            // Opening a sheet reads the comments of its item, for tasks and notices alike, so this
            // one hook fails both. The cast below gives the two list types a common base, which
            // the conditional expression needs.
            tasks_->beforeComments = [reason = f.reason] { throw readFailure(reason); };
            (tab == 1 ? static_cast<ui::Screen&>(*tabs->taskList()) : *tabs->noticeList()).tapRow({0, 0});
            tasks_->beforeComments = nullptr;
            // The tap is handled within the call, so the absence of a sheet can be checked without
            // waiting.
            EXPECT_TRUE(navigator_.modals().empty());
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
        }
}

TEST_F(TaskNoticeTabsTest, TheTaskListsNavigationReachesThePage) {
    std::vector<std::u16string> opened;
    // The lookups stand in for the real page's. Each finds nothing, so no activity is opened, and
    // the recorded id is the proof that the call went from the task list to the page.
    DetailViewController::Services services;
    services.pdvHeadExists = [](const std::u16string&) { return false; };
    services.findActiveActivity = [&](const std::u16string& id) -> platform::ObjectPtr {
        opened.push_back(id);
        return nullptr;
    };
    services.findClosedActivity = [](const std::u16string&) -> platform::ObjectPtr { return nullptr; };
    DetailViewController page(std::move(services));
    auto tabs = std::make_shared<AlertFrontPageTabs>(data_, tasks_);
    tabs->createLists(page);
    tabs->taskList()->dNavigateToACTVT(u"A10");
    // The whole vector is compared, so the id must arrive unchanged and be looked up exactly once
    // among the active activities.
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"A10"}));
}

}  // namespace
}  // namespace app::testing
