// XoWeekCalendar: the week agenda, opened full screen from the menu's "Mi Agenda". It shows one week (its number,
// its date range and the titles of Monday to Friday) over the planner's day grid, moves between weeks with its
// arrows and swipes (ignored while a week is being built), and on "Terminado" hands the question of a
// synchronisation to the menu, forgets the saved week and closes.
//
// The week is built on the main queue after the move that asked for it, so a second move made before the first
// week is installed is ignored.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/PlannerGeometry.h"
#include "app/activity/WeekAgenda.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

namespace app {

class RootViewController;
struct MenuScreenRequest;

// A block the grid draws.
struct AgendaBlock {
    std::u16string activityId;
    std::u16string caption;
    ui::Rect frame;
    ui::Color colour;
    bool draggable = false;
};

// The activities of a week, as blocks and accompaniment days; the agenda asks it for each week it builds.
class AgendaWeekSource {
  public:
    virtual ~AgendaWeekSource() = default;
    struct Week {
        std::vector<AgendaBlock> blocks;
        std::vector<std::u16string> diasAcompa;  // Monday first; "X" marks an accompaniment
    };
    virtual Week week(platform::Date first, platform::Date last) = 0;
};

class XoWeekCalendar : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoWeekCalendar";

    // `source` may be null: the week then shows no activities.
    XoWeekCalendar(RootViewController* menu, std::shared_ptr<AgendaWeekSource> source);

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return u"Agenda"; }
    static void registerClass();

    void viewDidLoad() override;
    void swipe(ui::SwipeDirection direction) override;

    const WeekAgenda& agenda() const { return *agenda_; }
    const WeekHeader& header() const { return header_; }
    bool building() const { return agenda_->building(); }
    const std::vector<AgendaBlock>& blocks() const { return blocks_; }
    // Days (0 = Monday) with an accompaniment badge, and the badge's text.
    const std::vector<int>& badgeDays() const { return badgeDays_; }
    std::u16string badgeText() const;

    // The arrows: whether the move was taken.
    bool nextWeek();
    bool previousWeek();
    // "Terminado".
    void close();

  private:
    bool move(int direction);
    void build(WeekWindow window);
    void install(WeekWindow window);

    RootViewController* menu_;
    std::shared_ptr<AgendaWeekSource> source_;
    std::unique_ptr<WeekAgenda> agenda_;
    WeekHeader header_;
    std::vector<AgendaBlock> blocks_;
    std::vector<int> badgeDays_;
    bool closed_ = false;
};

// Registers the agenda with the menu ("Mi Agenda").
void registerWeekAgenda(std::shared_ptr<AgendaWeekSource> source = nullptr);

}  // namespace app
