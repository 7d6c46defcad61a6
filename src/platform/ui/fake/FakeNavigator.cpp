/*
 * Keeps the pane stacks, the modals and one popover in memory and runs the screens' life-cycle
 * calls synchronously as they change. New screens come in through appear(), which also loads them;
 * a screen uncovered by a pop only gets the two appear calls. Removals change the recorded state
 * first and tell the screen afterwards, so a query made from its callbacks already sees the new
 * state.
 */
#include "platform/ui/fake/FakeNavigator.h"

#include <algorithm>

namespace ui::fake {

// The pane is nullopt for full-window, modal and popover screens, which sit on no stack.
void FakeNavigator::appear(const ScreenPtr& s, std::optional<Pane> pane) {
    if (!s) {
        return;
    }
    s->attach(this, pane);
    s->viewDidLoad();
    s->viewWillAppear();
    s->viewDidAppear();
}

void FakeNavigator::disappear(const ScreenPtr& s) {
    if (!s) {
        return;
    }
    s->viewWillDisappear();
    s->viewDidDisappear();
}

void FakeNavigator::showFullWindow(ScreenPtr screen) {
    disappear(fullWindow_);
    fullWindow_ = std::move(screen);
    splitView_ = false;
    appear(fullWindow_, std::nullopt);
}

void FakeNavigator::showSplitView(ScreenPtr masterRoot, ScreenPtr detailRoot) {
    disappear(fullWindow_);
    fullWindow_.reset();
    splitView_ = true;
    stacks_.clear();
    if (masterRoot) {
        stacks_[Pane::master].push_back(masterRoot);
        appear(masterRoot, Pane::master);
    }
    if (detailRoot) {
        stacks_[Pane::detail].push_back(detailRoot);
        appear(detailRoot, Pane::detail);
    }
}

void FakeNavigator::push(Pane pane, ScreenPtr screen, bool) {
    auto& s = stacks_[pane];
    // The covered screen stays on the stack but is told that it disappears.
    if (!s.empty()) {
        disappear(s.back());
    }
    s.push_back(screen);
    appear(screen, pane);
}

void FakeNavigator::pop(Pane pane, bool) {
    auto& s = stacks_[pane];
    // The root stays: a stack of one screen or none is left alone and counts no pop.
    if (s.size() <= 1) {
        return;
    }
    auto leaving = s.back();
    s.pop_back();
    ++pops_[pane];
    disappear(leaving);
    // No viewDidLoad here: this screen was loaded when it was first shown.
    s.back()->viewWillAppear();
    s.back()->viewDidAppear();
}

void FakeNavigator::popTo(Pane pane, std::size_t index, bool) {
    auto& s = stacks_[pane];
    // `index` is the position that becomes the top, 0 being the root. With four screens, index 1
    // gives 2 >= 4, false, and resize(2) keeps the first two; index 3 gives 4 >= 4, already the
    // top, so nothing happens.
    if (index + 1 >= s.size()) {
        return;
    }
    auto leaving = s.back();
    s.resize(index + 1);
    ++pops_[pane];
    // Only the old top is told: the screens between were told when a push covered them.
    disappear(leaving);
    s.back()->viewWillAppear();
    s.back()->viewDidAppear();
}

std::vector<ScreenPtr> FakeNavigator::stack(Pane pane) const {
    auto it = stacks_.find(pane);
    return it == stacks_.end() ? std::vector<ScreenPtr>{} : it->second;
}

ScreenPtr FakeNavigator::top(Pane pane) const {
    auto s = stack(pane);
    return s.empty() ? nullptr : s.back();
}

int FakeNavigator::popCount(Pane pane) const {
    auto it = pops_.find(pane);
    return it == pops_.end() ? 0 : it->second;
}

bool FakeNavigator::tapBackButton(Pane pane) {
    if (!barState(pane).backTitle) {
        return false;
    }
    // A true backRequested() means the screen dealt with the tap itself. The function's own result
    // only says that the bar had a button, not that a screen was popped.
    if (!top(pane)->backRequested()) {
        pop(pane);
    }
    return true;
}

void FakeNavigator::present(ScreenPtr screen, Presentation presentation) {
    modals_.push_back({screen, presentation});
    appear(screen, std::nullopt);
}

void FakeNavigator::dismiss(const ScreenPtr& screen) {
    // Matches by identity at any depth, not just the top modal; an unknown screen is ignored.
    auto it = std::find_if(modals_.begin(), modals_.end(), [&](const auto& m) { return m.screen == screen; });
    if (it == modals_.end()) {
        return;
    }
    // Copied out first: erase invalidates `it`, and `screen` may itself refer into modals_ through
    // modalRecords().
    auto s = it->screen;
    modals_.erase(it);
    disappear(s);
}

std::vector<ScreenPtr> FakeNavigator::modals() const {
    std::vector<ScreenPtr> out;
    for (const auto& m : modals_) {
        out.push_back(m.screen);
    }
    return out;
}

void FakeNavigator::showPopover(ScreenPtr content, Size size, ScreenPtr anchor, Rect anchorRect, std::uint8_t arrows) {
    // One popover at a time: the old one has disappeared before the new one is recorded.
    dismissPopover();
    popover_ = PopoverRecord{content, size, std::move(anchor), anchorRect, arrows, {}};
    appear(content, std::nullopt);
}

void FakeNavigator::dismissPopover() {
    if (!popover_) {
        return;
    }
    auto content = popover_->content;
    // Cleared before the callbacks, so a nested dismissPopover() finds nothing to do.
    popover_.reset();
    disappear(content);
}

void FakeNavigator::resizePopover(Size size, bool) {
    if (!popover_) {
        return;
    }
    popover_->size = size;
    popover_->resizes.push_back(size);
}

ScreenPtr FakeNavigator::popover() const {
    return popover_ ? popover_->content : nullptr;
}

}  // namespace ui::fake
