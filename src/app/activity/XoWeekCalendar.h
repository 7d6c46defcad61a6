// XoWeekCalendar: the week agenda, opened full screen from the menu's "Mi Agenda". It shows one week (its number,
// its date range and the titles of Monday to Friday) over the planner's day grid, moves between weeks with its
// arrows and swipes (ignored while a week is being built), and on "Terminado" hands the question of a
// synchronisation to the menu, forgets the saved week and closes.
//
// The week is read on a background thread after the move that asked for it and installed on the main queue, so a
// second move made before the first week is installed is ignored; a loading overlay covers the building. At the
// opening the unplanned list is read on the same thread after the week: the week shows as soon as it is read, the
// list says it is loading until its first rows follow, and the rest of them come after those.
//
// Threads: main thread only; the week source's week() runs on a background thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/PlannerGeometry.h"
#include "app/activity/AgendaReactions.h"
#include "app/activity/WeekAgenda.h"
#include "app/activity/XoDropCalendar.h"
#include "app/activity/XoSlotActivities.h"
#include "app/activity/XoDropFilter.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

namespace app {

class RootViewController;
struct MenuScreenRequest;

// The loading overlay while a week is built. At the opening it covers the whole view and reads "Obteniendo
// actividades ..."; while the week an arrow or a swipe moved to is built it covers only the day grid, without text.
// When the week is in place it fades out.
struct AgendaLoadingOverlay {
    static constexpr char16_t kText[] = u"Obteniendo actividades ...";
    static constexpr double kTextSize = 25;
    static constexpr double kFadeOutSeconds = 0.2;
    static constexpr ui::Rect kGridFrame{244, 180, 700, 561};

    bool wholeView = true;  // else over kGridFrame
    std::u16string text;
    double cornerRadius = 5;
    double borderWidth = 1;
    ui::Color border = ui::Color::grey(2.0 / 3.0);  // light grey
    ui::Color background = ui::Color::rgb(158, 158, 158, 0.5);
};

class XoWeekCalendar : public ui::Screen, public XoAccionesActividadDelegado, public XoDropFilterDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoWeekCalendar";

    // `source` may be null: the week then shows no activities.
    XoWeekCalendar(RootViewController* menu, std::shared_ptr<AgendaWeekSource> source);

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return u"Agenda"; }
    static void registerClass();

    void viewDidLoad() override;
    void swipe(ui::SwipeDirection direction) override;
    // The planner's drag, in the view's coordinates (XoDropCalendar).
    void beginDrag(ui::Point p) override;
    void moveDrag(ui::Point p) override;
    void endDrag(ui::Point p) override;

    const WeekAgenda& agenda() const { return *agenda_; }
    const WeekHeader& header() const { return header_; }
    bool building() const { return agenda_->building(); }
    // A week read or the unplanned list's read is still out (tests wait for it).
    bool busy() const { return inFlight_ > 0 || planner_->readingSource(); }
    // The loading overlay, while a week is being built.
    const std::optional<AgendaLoadingOverlay>& loadingOverlay() const { return overlay_; }
    // How many weeks have been put in place; each new one fades the day grid in (over kGridFadeInSeconds), and
    // the badges of its accompaniments with it.
    int weeksShown() const { return weeksShown_; }
    static constexpr double kGridFadeInSeconds = 0.2;
    // The unplanned list's rows read ahead of the rest at the opening: more than its 90-point rows on screen.
    static constexpr std::size_t kFirstListRows = 12;
    const std::vector<AgendaBlock>& blocks() const { return planner_->blocks(); }
    XoDropCalendar& planner() { return *planner_; }
    const XoDropCalendar& planner() const { return *planner_; }
    // Days (0 = Monday) with an accompaniment badge, and the badge's text.
    const std::vector<int>& badgeDays() const { return badgeDays_; }
    std::u16string badgeText() const;
    // The pending counter: "Pendientes :" and the rows of the list shown ("Pendientes :..." while they are read).
    std::u16string pendingText() const;

    // The arrows: whether the move was taken.
    bool nextWeek();
    bool previousWeek();
    // "Terminado".
    void close();
    // Esc is "Terminado".
    bool backRequested() override {
        close();
        return true;
    }
    // "Nueva Actividad" (shown once the first week is): the creation wizard in a popover from the button's
    // frame, for any partner; after a creation the agenda goes back to the saved or the current week.
    void nuevaActividad(ui::Rect buttonFrame);
    void refrescoDatosActividad();

    // The actions popover of a tapped block, while shown, and the point it points at (the view's coordinates).
    XoAccionesActividad* actions() const { return actions_.get(); }
    ui::Point actionsAnchor() const { return actionsAnchor_; }
    // Opens the popover of an activity of the grid; a second one while one is shown is ignored.
    void showActions(const std::u16string& activityId, ui::Point anchor);
    // A crowded slot's count block tapped: the list of the visits it stands for, in a popover at the point; a
    // visit chosen there opens its actions. Ignored while a popover is shown.
    void showSlotList(const AgendaBlock& count, ui::Point anchor);
    // The list while shown, or null.
    std::shared_ptr<XoSlotActivities> slotList() const;
    void dismissActions();
    // A double tap on a row of the list: the address popover of its partner, unless a popover is shown.
    void doubleTap(ui::Point p);
    XoPopOverPendientes* address() const { return address_.get(); }
    ui::Point addressAnchor() const { return addressAnchor_; }
    void dismissAddress();
    // "Filtros": the filter popover of the list, unless a popover is shown.
    void showFilters();
    XoDropFilter* filters() const { return filters_.get(); }
    void dismissFilters();
    // The filter popover's delegate.
    void startSearch(const SourceCriteria& criteria) override;
    void resetFilters() override;

    // An activity detail was closed ("notificationactivitydetailcloset"): the barrel-installation order question
    // and the withdrawal e-mail its note asks for.
    void activityDetailClosed(const ClosedActivityNote& note);
    static ClosedActivityNote noteOf(const platform::DictionaryBox* userInfo);

    // The popover's delegate.
    void navigateToActivity(const PopoverActivity& a, bool fromActivities) override;
    void deletePlanification(const PopoverActivity& a) override;
    void navigateToPDV(const PopoverActivity& a) override;
    void navigateToDIST(const PopoverActivity& a) override;
    void openOnlineDetail(const PopoverActivity& a) override;
    void changeSizeToSelectedView(double height) override;
    void changeEnd(const PopoverActivity& a, platform::Date newEnd) override;

  private:
    bool move(int direction);
    // Builds the week, under the overlay when one is given: read on a background thread from the main queue's
    // next turn (a closed agenda reads nothing), then put in place on the main queue.
    // `withList`: the unplanned list is read after the week, on the same thread (the opening).
    void build(WeekWindow window, std::optional<AgendaLoadingOverlay> overlay, bool withList = false);
    // `listRead`: the planner's number of the list's read, when the list is read too.
    void read(WeekWindow window, std::uint64_t generation, std::optional<std::uint64_t> listRead);
    void install(WeekWindow window, AgendaWeekSource::Week week, std::uint64_t generation);
    void installList(std::uint64_t listRead, std::vector<SourceRow> rows);

    RootViewController* menu_;
    std::shared_ptr<AgendaWeekSource> source_;
    std::unique_ptr<WeekAgenda> agenda_;
    WeekHeader header_;
    void leaveFor(std::function<void(RootViewController&)> go);
    void openPartner(const std::u16string& bpNumber, bool pointOfSale);
    void retireActions();

    std::unique_ptr<XoDropCalendar> planner_;
    std::unique_ptr<XoAccionesActividad> actions_;
    ui::Point actionsAnchor_;
    std::weak_ptr<XoSlotActivities> slotList_;
    std::optional<platform::Date> pickedEnd_;
    std::unique_ptr<XoPopOverPendientes> address_;
    platform::ScopedObserver detailClosed_;
    std::unique_ptr<XoDropFilter> filters_;
    ui::Point addressAnchor_;
    WeekWindow window_{};
    std::vector<int> badgeDays_;
    std::optional<AgendaLoadingOverlay> overlay_;
    int weeksShown_ = 0;
    bool closed_ = false;
    std::uint64_t generation_ = 0;  // of the last week asked for
    int inFlight_ = 0;              // weeks and lists asked for and not yet back
};

// Registers the agenda with the menu ("Mi Agenda").
void registerWeekAgenda(std::shared_ptr<AgendaWeekSource> source = nullptr);

}  // namespace app
