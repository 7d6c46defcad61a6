/*
 * Turns breadcrumb rows into named positions, and keeps the dashboard status as text in the
 * settings. Nothing is cached here: status() reads the stored text each time, so it reflects the
 * last setStatus().
 */
#include "app/shell/MenuNavigation.h"

#include <string>

#include "app/shell/XoSettingController.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

constexpr char16_t kStatusMando[] = u"mando";
constexpr char16_t kStatusNoMando[] = u"nomando";
constexpr int kDeeperFromRow = 5;

}  // namespace

std::optional<NavTarget> MenuNavigation::targetForRow(int row) {
    switch (row) {
        case 0:
            return NavTarget{NavPosition::menu, 0};
        case 1:
            return NavTarget{NavPosition::agenda, 0};
        case 2:
            return NavTarget{NavPosition::listOrActivity, 0};
        case 3:
            return NavTarget{NavPosition::partner, 0};
        case 4:
            return NavTarget{NavPosition::activityTab, 0};
        default:
            break;
    }
    if (row < 0)
        return std::nullopt;
    // Rows from 5 on have no name of their own, only a depth: row 5 gives 1 and row 7 gives 3.
    return NavTarget{NavPosition::deeper, row - kDeeperFromRow + 1};
}

std::optional<MenuNavStatus> MenuNavigation::status() {
    const auto text = XoSettingController::statusNav();
    // The comparison is exact, so a text in other capitals counts as no status.
    if (text == std::u16string(kStatusMando))
        return MenuNavStatus::mando;
    if (text == std::u16string(kStatusNoMando))
        return MenuNavStatus::noMando;
    return std::nullopt;
}

void MenuNavigation::goFromList(ui::Navigator& n, int row) {
    // The popover closes whatever the row, even when the row then leads nowhere.
    n.dismissPopover();
    const auto target = targetForRow(row);
    if (target && target->position == NavPosition::menu) {
        n.popTo(ui::Pane::detail, 0, true);
        n.popTo(ui::Pane::master, 0, true);
    }
}

void MenuNavigation::setStatus(MenuNavStatus status) {
    XoSettingController::changeStatusNav(status == MenuNavStatus::mando ? kStatusMando : kStatusNoMando);
}

}  // namespace app
