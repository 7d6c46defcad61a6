// What a section container on the detail pane (a point of sale's, a distributor's) asks of the list on the master
// pane that opened it: the list coordinates the two panes while a section is open.
//
// Threads: main thread only.
#pragma once

#include <string>

#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class DetailListDelegate {
  public:
    virtual ~DetailListDelegate() = default;
    // The detail-pane container has nothing more to show.
    virtual void viewEnd() {}
    // The container has opened the section screen `screen` at `path` on the detail pane: the list mirrors the
    // section menu in a root container on the master pane.
    virtual void willNavigateWithDetailController(const ui::ScreenPtr& screen, ui::IndexPath path,
                                                  const std::u16string& key) = 0;
    // Whether the list is the top screen of its navigation (getRoot answers the same unless the list says else).
    virtual bool lastNavigationObject() = 0;
    virtual void popLastObject() = 0;
    virtual bool needToCatchNav() { return false; }
    virtual bool isInEditingMode() { return false; }
    virtual bool getRoot() { return lastNavigationObject(); }
    // A list for the container's portrait menu popover (a new one each time it is asked), or nullptr.
    virtual ui::ScreenPtr viewForPopOver() { return nullptr; }
};

}  // namespace app
