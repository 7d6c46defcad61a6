// MenuNavigation: the menu pane's navigation state as named values. The breadcrumb popover lists the screens passed
// through, one row each; a row's index names a position of the split view (the menu, the agenda, a list or an
// activity, a business partner, the partner's activity tab, or a screen deeper than that), and the menu pane goes
// back to that position. Beside it the navigation keeps whether a dashboard ("mando") lies over the split view, which
// decides whether going back first dismisses it; that status is stored in the user defaults as the texts "mando" and
// "nomando", as earlier builds stored it.
//
// Threads: main thread only (the status goes through the user defaults).
#pragma once

#include <optional>

namespace ui {
class Navigator;
}

namespace app {

// The breadcrumb's rows in order: row 0 is the menu, row 4 the partner's activity tab; every row past it is a screen
// opened from that tab (NavTarget::depth says how many).
enum class NavPosition { menu, agenda, listOrActivity, partner, activityTab, deeper };

// Where one breadcrumb row leads.
struct NavTarget {
    NavPosition position = NavPosition::menu;
    int depth = 0;  // for NavPosition::deeper: how many screens past the activity tab (1 for row 5)
};

// Whether a dashboard was opened over the split view.
enum class MenuNavStatus { mando, noMando };

class MenuNavigation {
  public:
    // The position of a breadcrumb row; nullopt for a negative row.
    static std::optional<NavTarget> targetForRow(int row);
    // The stored status; nullopt when none (or an unknown text) is stored.
    static std::optional<MenuNavStatus> status();
    static void setStatus(MenuNavStatus status);
    static bool dashboardShown() { return status() == MenuNavStatus::mando; }
    // The breadcrumb of a list in the menu pane: the popover goes, and only the menu's row leads anywhere (both
    // panes back to their first screens).
    static void goFromList(ui::Navigator& n, int row);
};

}  // namespace app
