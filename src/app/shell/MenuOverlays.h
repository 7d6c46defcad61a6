// What covers the split view: its background and the views laid over both panes (the full-screen loading overlay
// with its progress bar, spinner and text). SplitViewSurface is the split view's own view as a model: the menu pane
// and the front page add and remove its subviews, the Qt layer draws them over the panes.
//
// Screens recognise the loading overlay by its tag (LoadingOverlay::kTag) so as never to show two.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/XoColorSelector.h"
#include "platform/ui/Geometry.h"

namespace app {

// The overlay's progress bar. Made with the first overlay and kept by the menu pane after the overlay is gone.
struct OverlayProgressBar {
    ui::Rect frame;
    double progress = 0;
};

struct LoadingOverlay {
    static constexpr int kTag = 707000;
    static constexpr double kFadeOutSeconds = 0.5;

    int tag = kTag;
    ui::Rect frame{0, 0, 1024, 768};
    double cornerRadius = 5;
    double borderWidth = 1;
    PatternColor background;
    std::u16string text;
    ui::Rect labelFrame;      // white on black, right-aligned
    ui::Rect indicatorFrame;  // the large white spinner
    bool indicatorAnimating = true;
    // Only the first overlay carries the bar; later ones show none of their own.
    std::shared_ptr<OverlayProgressBar> progressBar;
    // Set when the overlay starts fading out; it is removed when the fade ends.
    bool fadingOut = false;
};

class SplitViewSurface {
  public:
    const std::optional<PatternColor>& background() const { return background_; }
    void setBackground(PatternColor background);

    const std::vector<std::shared_ptr<LoadingOverlay>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<LoadingOverlay> view);
    // The first subview with the tag, or null.
    std::shared_ptr<LoadingOverlay> viewWithTag(int tag) const;
    void removeSubview(const std::shared_ptr<LoadingOverlay>& view);
    // Removes the first subview with the tag; false when there was none.
    bool removeFirstWithTag(int tag);

    // One observer of changes (the widget). A change of an overlay's fields is announced with changed().
    void setChangedObserver(std::function<void()> observer) { changed_ = std::move(observer); }
    void changed() {
        if (changed_)
            changed_();
    }

  private:
    std::optional<PatternColor> background_;
    std::vector<std::shared_ptr<LoadingOverlay>> subviews_;
    std::function<void()> changed_;
};

// The short-lived success message over the menu pane: fades in over 5 s, out over 2 s, then goes.
struct SyncMessageLabel {
    static constexpr double kFadeInSeconds = 5.0;
    static constexpr double kFadeOutSeconds = 2.0;
    static constexpr char16_t kText[] = u"Se ha realizado la sincronización correctamente";

    ui::Rect frame{10, 595, 300, 50};
    std::u16string text = kText;
    double borderWidth = 1.5;
    double cornerRadius = 3;
    // Where the running fade goes and how long it takes.
    double targetAlpha = 1.0;
    double fadeSeconds = kFadeInSeconds;
};

}  // namespace app
