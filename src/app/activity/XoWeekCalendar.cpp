#include "app/activity/XoWeekCalendar.h"

#include "app/shell/AppContext.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoSettingController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Clock.h"
#include "platform/ui/Navigator.h"

namespace app {

XoWeekCalendar::XoWeekCalendar(RootViewController* menu, std::shared_ptr<AgendaWeekSource> source)
    : menu_(menu), source_(std::move(source)) {
    const AppContext& context = AppContext::current();
    agenda_ = std::make_unique<WeekAgenda>(context.zone(), context.clockOrSystem().now(), context.userDefaults());
    planner_ = std::make_unique<XoDropCalendar>(
        context.zone(), source_, [this] { notifyChanged(); },
        [this] {
            if (!closed_ && !agenda_->building())
                build(window_);
        });
}

void XoWeekCalendar::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void XoWeekCalendar::viewDidLoad() {
    const WeekWindow window = agenda_->open();
    header_ = agenda_->firstHeader();
    planner_->reloadSource();
    build(window);
}

void XoWeekCalendar::build(WeekWindow window) {
    window_ = window;
    notifyChanged();
    // The screen may be gone when the queue runs: a closed agenda builds nothing.
    std::weak_ptr<Screen> weak = weak_from_this();
    platform::MainQueue::async([weak, window] {
        if (auto self = std::static_pointer_cast<XoWeekCalendar>(weak.lock()))
            self->install(window);
    });
}

void XoWeekCalendar::install(WeekWindow window) {
    if (closed_)
        return;
    AgendaWeekSource::Week week;
    if (source_)
        week = source_->week(window.first, window.last);
    badgeDays_ = WeekAgenda::accompanimentDays(week.diasAcompa);
    agenda_->weekInstalled();
    planner_->loadWeek(std::move(week), window.first);
}

std::u16string XoWeekCalendar::badgeText() const {
    return WeekAgenda::accompanimentText(AppContext::current().variant);
}

bool XoWeekCalendar::move(int direction) {
    const auto window = agenda_->moveWeek(direction);
    if (!window)
        return false;
    header_ = agenda_->header(window->first);
    build(*window);
    return true;
}

bool XoWeekCalendar::nextWeek() {
    return move(+1);
}

bool XoWeekCalendar::previousWeek() {
    return move(-1);
}

void XoWeekCalendar::beginDrag(ui::Point p) {
    if (!closed_)
        planner_->beginDrag(p);
}

void XoWeekCalendar::moveDrag(ui::Point p) {
    if (!closed_)
        planner_->moveDrag(p);
}

void XoWeekCalendar::endDrag(ui::Point p) {
    if (!closed_)
        planner_->endDrag(p);
}

void XoWeekCalendar::swipe(ui::SwipeDirection direction) {
    // A swipe that was a drag on the planner moves no week.
    if (planner_->dragging())
        return;
    if (direction == ui::SwipeDirection::left)
        (void)nextWeek();
    else if (direction == ui::SwipeDirection::right)
        (void)previousWeek();
}

void XoWeekCalendar::close() {
    if (closed_)
        return;
    closed_ = true;
    planner_->close();
    if (menu_)
        menu_->askForSync();
    agenda_->resetSavedWeek();
    if (menu_)
        menu_->cancelFromActivities();
    XoSettingController::removeNoRootControllers();
    if (auto* n = AppContext::current().navigator)
        n->dismiss(shared_from_this());
}

void registerWeekAgenda(std::shared_ptr<AgendaWeekSource> source) {
    XoWeekCalendar::registerClass();
    MenuScreens::registerScreen(MenuScreen::weekAgenda, [source](const MenuScreenRequest& request) -> ui::ScreenPtr {
        return std::make_shared<XoWeekCalendar>(request.menu, source);
    });
}

}  // namespace app
