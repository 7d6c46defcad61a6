/*
 * Checks the kit's class registry, change observers, alerts, app life cycle and image table, along
 * with the fake navigator and alert presenter that stand in for a window. Most tests let callbacks
 * append to a list and then compare the whole list, so both the order of calls and the absence of
 * extra ones are checked. The class registry, life-cycle hooks and image table are reached through
 * static calls and shared by the process, so tests use names of their own or clear what they
 * added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/notify/NotificationCenter.h"
#include "platform/process/ProcessExit.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/ImageTable.h"
#include "platform/ui/Screen.h"
#include "platform/ui/fake/FakeAlertPresenter.h"
#include "platform/ui/fake/FakeNavigator.h"

namespace ui {
namespace {

// Writes each life-cycle call as "name:event" into a list that several screens may share, which
// shows how their calls interleave. Without a list it stays silent. The list is borrowed and must
// outlive the screen.
class Named final : public Screen {
  public:
    explicit Named(std::u16string name, std::vector<std::string>* log = nullptr) : name_(std::move(name)), log_(log) {}
    std::u16string className() const override { return name_; }
    void viewDidLoad() override { note("load"); }
    void viewWillAppear() override { note("appear"); }
    void viewWillDisappear() override { note("disappear"); }

  private:
    void note(const char* what) {
        // Narrows each UTF-16 unit to one char, which keeps the name readable only for ASCII names
        // such as those used here.
        if (log_)
            log_->push_back(std::string(name_.begin(), name_.end()) + ":" + what);
    }
    std::u16string name_;
    std::vector<std::string>* log_;
};

TEST(ScreenClassesTest, KindOfFollowsRegisteredBases) {
    // The subclass is registered before its base, so the chain has to be followed when a question
    // is asked, not when a class is registered.
    ScreenClasses::registerClass(u"KitSub", u"KitBase");
    ScreenClasses::registerClass(u"KitBase", u"UIViewController");
    EXPECT_TRUE(ScreenClasses::isKindOf(u"KitSub", u"UIViewController"));
    EXPECT_TRUE(ScreenClasses::isKindOf(u"KitSub", u"KitSub"));
    EXPECT_FALSE(ScreenClasses::isKindOf(u"KitBase", u"KitSub"));
    EXPECT_TRUE(ScreenClasses::isKindOf(u"NeverRegistered", u"NeverRegistered"));
    // An unregistered class is a kind of itself only; no base is assumed for it.
    EXPECT_FALSE(ScreenClasses::isKindOf(u"NeverRegistered", u"UIViewController"));
    ScreenClasses::registerClass(u"KitLoopA", u"KitLoopB");
    ScreenClasses::registerClass(u"KitLoopB", u"KitLoopA");
    EXPECT_FALSE(ScreenClasses::isKindOf(u"KitLoopA", u"Other"));  // a cycle ends
}

TEST(ScreenChangesTest, EveryListenerHearsEachChangeUntilItDropsItsObservation) {
    auto screen = std::make_shared<Named>(u"KitObserved");
    std::vector<std::string> heard;
    auto outer = screen->observeChanges([&] { heard.push_back("outer"); });
    std::optional<ChangeObservation> inner = screen->observeChanges([&] { heard.push_back("inner"); });
    screen->notifyChanged();
    EXPECT_EQ(heard, (std::vector<std::string>{"outer", "inner"}));  // in the order they came

    // A listener that drops another during a change: the dropped one is not called for it any more, and one
    // added during it hears only the next change.
    heard.clear();
    std::optional<ChangeObservation> late;
    auto dropper = screen->observeChanges([&] {
        heard.push_back("dropper");
        inner.reset();
        // The dropper runs on each change, so this guard keeps it from adding a fresh late
        // listener every time.
        if (!late)
            late = screen->observeChanges([&] { heard.push_back("late"); });
    });
    // Added again so that it stands behind the dropper; in its old place it would already have
    // been called before the dropper could remove it.
    inner.reset();
    inner = screen->observeChanges([&] { heard.push_back("inner"); });  // after the dropper now
    screen->notifyChanged();
    EXPECT_EQ(heard, (std::vector<std::string>{"outer", "dropper"}));
    heard.clear();
    screen->notifyChanged();
    EXPECT_EQ(heard, (std::vector<std::string>{"outer", "dropper", "late"}));

    // A listener that drops itself while it runs, and one that outlives the screen.
    heard.clear();
    std::optional<ChangeObservation> once;
    once = screen->observeChanges([&] {
        // The callback removes its own registration while it runs, so the notifying loop must cope
        // with the current entry going away.
        heard.push_back("once");
        once.reset();
    });
    screen->notifyChanged();
    screen->notifyChanged();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "once"), 1);
    // Read before the screen goes. The test calls notifyChanged five times: once at the start,
    // twice around the dropper and twice for the self-removing listener.
    const auto count = screen->changeCount();
    screen.reset();
    EXPECT_FALSE(outer.active());
    outer.reset();  // nothing left to remove from
    EXPECT_EQ(count, 5u);
}

TEST(ScreenChangesTest, ACopyOfTheListenersListStartsEmptyAndLeavesTheOriginalsListeners) {
    ChangeObservers original;
    int heard = 0;
    const auto observation = original.add([&] { ++heard; });
    // Listeners belong to one object: neither copy construction here nor the assignment below
    // carries them over, so notifying the copy reaches nobody.
    ChangeObservers copy = original;
    EXPECT_EQ(copy.size(), 0u);
    copy.notify();
    EXPECT_EQ(heard, 0);
    copy = original;
    EXPECT_EQ(copy.size(), 0u);
    original.notify();
    EXPECT_EQ(heard, 1);
}

TEST(ScreenChangesTest, AListenerMayDropTheScreensLastOwner) {
    auto screen = std::make_shared<Named>(u"KitObserved");
    std::vector<std::string> heard;
    const auto first = screen->observeChanges([&] {
        heard.push_back("first");
        screen.reset();
    });
    const auto second = screen->observeChanges([&] { heard.push_back("second"); });
    // The first listener empties the shared pointer, so the call goes through a raw one. The
    // screen has to keep itself alive until the second listener has been told; the inactive
    // observation afterwards shows that it is gone.
    Screen* raw = screen.get();
    raw->notifyChanged();  // the screen goes once the whole change is told
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(first.active());
}

TEST(FakeNavigatorTest, RecordsStacksModalsAndPopoversWithTheLifeCycle) {
    std::vector<std::string> log;
    fake::FakeNavigator nav;
    auto home = std::make_shared<Named>(u"Home", &log);
    auto detail = std::make_shared<Named>(u"Detail", &log);
    nav.showSplitView(nullptr, home);
    nav.push(Pane::detail, detail);
    EXPECT_EQ(nav.top(Pane::detail), detail);
    EXPECT_EQ(detail->navigator(), &nav);
    EXPECT_EQ(detail->pane(), Pane::detail);
    nav.pop(Pane::detail);
    // With only the root left, this pop changes nothing and adds no life-cycle entries, as the log
    // comparison below confirms.
    nav.pop(Pane::detail);  // the root stays
    EXPECT_EQ(nav.stack(Pane::detail).size(), 1u);
    // The covered screen disappears before the new one loads. On the way back Home appears again
    // but is not loaded a second time.
    EXPECT_EQ(log, (std::vector<std::string>{"Home:load", "Home:appear", "Home:disappear", "Detail:load",
                                             "Detail:appear", "Detail:disappear", "Home:appear"}));

    auto sheet = std::make_shared<Named>(u"Sheet");
    nav.present(sheet, Presentation::formSheet({540, 620}));
    EXPECT_EQ(nav.modalRecords().at(0).presentation.size, (Size{540, 620}));
    nav.dismiss(sheet);
    EXPECT_TRUE(nav.modals().empty());

    auto first = std::make_shared<Named>(u"First", &log);
    nav.showPopover(first, {350, 350}, home, {1, 2, 3, 4}, kArrowUp);
    nav.showPopover(std::make_shared<Named>(u"Second"), {320, 320}, nullptr, {}, kArrowAny);
    // Showing the second popover closed the first without a dismissPopover call.
    EXPECT_EQ(log.back(), "First:disappear");  // one popover at a time
    EXPECT_EQ(nav.popover()->className(), u"Second");
    nav.dismissPopover();
    EXPECT_EQ(nav.popover(), nullptr);
}

TEST(FakeAlertPresenterTest, AnswersTheNewestAlert) {
    fake::FakeAlertPresenter alerts;
    std::vector<int> answers;
    // The added 10 or 20 tells the alerts apart in the answers: 21 is button 1 of the second
    // alert, 10 is button 0 of the first.
    alerts.show({u"Mensaje", u"uno", {u"Aceptar"}, 1}, [&](int i) { answers.push_back(10 + i); });
    alerts.show({u"Mensaje", u"dos", {u"No", u"Si"}, 2}, [&](int i) { answers.push_back(20 + i); });
    EXPECT_EQ(alerts.pending()->tag, 2);
    // A bad button index must leave the alert pending, since the next call still answers that same
    // alert.
    EXPECT_FALSE(alerts.answer(2));  // no such button
    EXPECT_TRUE(alerts.answer(1));
    EXPECT_TRUE(alerts.answer(0));
    EXPECT_FALSE(alerts.answer(0));
    EXPECT_EQ(answers, (std::vector<int>{21, 10}));
}

TEST(AppLifecycleTest, TerminatePostsExitAppRunsTheHooksThenExits) {
    std::vector<std::string> order;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center, center.addObserver(std::u16string(AppLifecycle::kExitNotification), nullptr,
                                   [&](const platform::Notification&) { order.push_back("EXITAPP"); }));
    // Hooks are static and may be left from elsewhere in the process; any such hook would add to
    // or disturb the order checked here.
    AppLifecycle::clearHooks();
    AppLifecycle::addTerminateHook([&] { order.push_back("stop connection"); });
    AppLifecycle::addBackgroundHook([&] { order.push_back("stop timers"); });
    struct Exited {
        int status;
    };
    // Throwing leaves terminate() the way a real exit would, without returning to the caller, yet
    // keeps the test process alive. The status travels in the exception.
    platform::ScopedProcessExitHandler handler([](int status) { throw Exited{status}; });
    try {
        AppLifecycle::terminate(0);
        FAIL() << "terminate returned";
    } catch (const Exited& e) {
        EXPECT_EQ(e.status, 0);
    }
    // The notification comes before the hooks, and only the terminate hook runs; background()
    // below posts the same notification but runs only its own hook.
    EXPECT_EQ(order, (std::vector<std::string>{"EXITAPP", "stop connection"}));
    order.clear();
    AppLifecycle::background();
    EXPECT_EQ(order, (std::vector<std::string>{"EXITAPP", "stop timers"}));
    // The hooks refer to the local list, so they must not stay registered after the test ends.
    AppLifecycle::clearHooks();
}

TEST(ImageTableTest, PressedStatesResolveThroughTheirBase) {
    struct Case {
        const char16_t* name;
        std::optional<std::u16string> base;
    };
    // The state suffix is cut from in front of the extension, if there is one: B_Agenda_Upon.png
    // gives B_Agenda.png. A name that is nothing but the suffix has no base, and _land is not a
    // pressed state.
    const Case cases[] = {
        {u"B_MI_Cartera_press.png", u"B_MI_Cartera.png"},
        {u"B_Agenda_Upon.png", u"B_Agenda.png"},
        {u"icon_press", u"icon"},
        {u"_press.png", std::nullopt},
        {u"Fondo_land.png", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageTable::pressedBase(c.name), c.base);
    }
    ImageRecipe r;
    ImageTable::add(u"B_KitTest.png", r);
    // Only the base image was added, so the pressed name resolves through it; the second name has
    // no base in the table and fails.
    EXPECT_TRUE(ImageTable::resolves(u"B_KitTest_press.png"));
    EXPECT_FALSE(ImageTable::resolves(u"B_KitMissing_press.png"));
}

}  // namespace
}  // namespace ui
