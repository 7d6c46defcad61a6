// FakeNavigator: a Navigator that records instead of drawing. It keeps the stacks, the modals and the popover,
// calls the screens' life-cycle operations as the Qt navigator does (without animations), and lets a test ask
// what is shown where: "the detail pane's top is a PVController for key K".
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/ui/Navigator.h"

namespace ui::fake {

class FakeNavigator : public Navigator {
  public:
    struct PopoverRecord {
        ScreenPtr content;
        Size size;
        ScreenPtr anchor;
        Rect anchorRect;
        std::uint8_t arrows = kArrowAny;
        // The sizes the popover was given while shown, in order (not the size it was shown with).
        std::vector<Size> resizes;
    };
    struct ModalRecord {
        ScreenPtr screen;
        Presentation presentation;
    };

    void showFullWindow(ScreenPtr screen) override;
    void showSplitView(ScreenPtr masterRoot, ScreenPtr detailRoot) override;
    void push(Pane pane, ScreenPtr screen, bool animated = true) override;
    void pop(Pane pane, bool animated = true) override;
    void popTo(Pane pane, std::size_t index, bool animated = true) override;
    std::vector<ScreenPtr> stack(Pane pane) const override;
    void present(ScreenPtr screen, Presentation presentation) override;
    void dismiss(const ScreenPtr& screen) override;
    std::vector<ScreenPtr> modals() const override;
    void showPopover(ScreenPtr content, Size size, ScreenPtr anchor, Rect anchorRect,
                     std::uint8_t arrows = kArrowAny) override;
    void dismissPopover() override;
    ScreenPtr popover() const override;
    // Records the new size as the popover's size and appends it to the record's resizes.
    void resizePopover(Size size, bool animated = true) override;

    ScreenPtr fullWindow() const { return fullWindow_; }
    bool splitViewShown() const { return splitView_; }
    ScreenPtr top(Pane pane) const;
    const std::optional<PopoverRecord>& popoverRecord() const { return popover_; }
    const std::vector<ModalRecord>& modalRecords() const { return modals_; }
    // How many pops (single or popTo) each pane saw; a popTo counts once.
    int popCount(Pane pane) const;
    // What the pane's navigation bar would show.
    BarState barState(Pane pane) const { return barStateFor(stack(pane)); }
    // A tap of the pane's back button, as the Qt navigator takes it: nothing (false) when the bar shows none;
    // else the top screen goes back itself or is popped.
    bool tapBackButton(Pane pane);

  private:
    void appear(const ScreenPtr& s, std::optional<Pane> pane);
    void disappear(const ScreenPtr& s);

    ScreenPtr fullWindow_;
    bool splitView_ = false;
    std::map<Pane, std::vector<ScreenPtr>> stacks_;
    std::map<Pane, int> pops_;
    std::vector<ModalRecord> modals_;
    std::optional<PopoverRecord> popover_;
};

}  // namespace ui::fake
