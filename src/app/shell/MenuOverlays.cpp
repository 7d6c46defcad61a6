/*
 * Keeps the overlays in the order they were added and calls the observer after each real change.
 * Adding null or removing a view that is not there changes nothing and notifies nobody.
 */
#include "app/shell/MenuOverlays.h"

#include <algorithm>

namespace app {

void SplitViewSurface::setBackground(PatternColor background) {
    background_ = std::move(background);
    changed();
}

void SplitViewSurface::addSubview(std::shared_ptr<LoadingOverlay> view) {
    if (!view)
        return;
    subviews_.push_back(std::move(view));
    changed();
}

std::shared_ptr<LoadingOverlay> SplitViewSurface::viewWithTag(int tag) const {
    for (const auto& v : subviews_) {
        if (v->tag == tag)
            return v;
    }
    return nullptr;
}

void SplitViewSurface::removeSubview(const std::shared_ptr<LoadingOverlay>& view) {
    // Matches by pointer, not by tag, so another overlay with the same tag stays.
    const auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end())
        return;
    subviews_.erase(it);
    changed();
}

bool SplitViewSurface::removeFirstWithTag(int tag) {
    const auto view = viewWithTag(tag);
    if (!view)
        return false;
    // Notification comes from removeSubview(), so it happens once.
    removeSubview(view);
    return true;
}

}  // namespace app
