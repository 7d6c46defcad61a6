// The breadcrumb screen: a small table in a popover with one row per screen passed through, titled by screen
// class; choosing a row asks the delegate to go back there. XoNavigationController is the list it reads
// (class names and keys, as the settings accessor stores them). MGSlideAnimatedTransitioning gives the frames of
// the panes' 0.3-second horizontal slide.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/XoSettingController.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace app {

class XoNavigationController {
  public:
    static constexpr std::size_t kCapacity = 5;

    std::size_t countOfViewControllers() const { return list_.size(); }
    // Appends, first dropping the oldest when five or more are held.
    void addViewController(BreadEntry entry);
    void deleteFirstViewController();
    void removeViewController();
    const std::vector<BreadEntry>& viewControllers() const { return list_; }
    void setViewControllers(std::vector<BreadEntry> list) { list_ = std::move(list); }

  private:
    std::vector<BreadEntry> list_;
};

class XoNavViewControllerDelegate {
  public:
    virtual ~XoNavViewControllerDelegate() = default;
    // Goes back to the position of breadcrumb row `index` (MenuNavigation::targetForRow names it).
    virtual void navigateToIndex(int index) = 0;
    virtual void closeView() = 0;
};

class XoNavViewController : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoNavViewController";
    static constexpr ui::Size kContentSize{350, 350};

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }

    int numberOfSections() const override { return static_cast<int>(control_.countOfViewControllers()); }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }

    // Trims a displayed list holding exactly two activity details by its last entry (first display only).
    void viewDidLoad() override;
    void tapRow(ui::IndexPath path) override;

    static std::u16string titleForViewController(const BreadEntry& entry);
    // The headings the listed screens show, in the list's order: a row the title table leaves blank reads its
    // screen's heading (the action screens have no title of their own in the table).
    void setShownHeadings(std::vector<std::u16string> headings) { headings_ = std::move(headings); }

    XoNavigationController& control() { return control_; }
    void setDelegate(XoNavViewControllerDelegate* d) { delegate_ = d; }
    XoNavViewControllerDelegate* delegate() const { return delegate_; }

  private:
    XoNavigationController control_;
    XoNavViewControllerDelegate* delegate_ = nullptr;
    std::vector<std::u16string> headings_;
    bool loaded_ = false;
};

// The application's breadcrumb popover (the delegate's showNavController): one breadcrumb screen for the whole
// run, shown over the window when the user asks for it. It is the screen's delegate while the breadcrumb holds
// only the home screen (then choosing closes the popover); otherwise the screen that caught it navigates, and
// while none has, a choice only closes the popover.
class BreadcrumbPresenter final : public XoNavViewControllerDelegate {
  public:
    // Where the popover points: a rectangle above the window's top left corner, the arrow pointing left.
    static constexpr ui::Rect kAnchor{0, -250, 250, 250};

    BreadcrumbPresenter();
    const std::shared_ptr<XoNavViewController>& navViewController() const { return screen_; }

    // Shows the stored breadcrumb in the popover; nothing while it is shown.
    void showNavController();
    // Both only dismiss the popover (the screens that own the navigation act on the index).
    void navigateToIndex(int index) override;
    void closeView() override;

  private:
    std::shared_ptr<XoNavViewController> screen_;
};

// The frames of one slide: where the arriving and the leaving view start and end.
struct SlideFrames {
    ui::Rect arrivingStart;
    ui::Rect arrivingEnd;
    ui::Rect leavingEnd;
    bool removeLeavingAtEnd = false;
};

class MGSlideAnimatedTransitioning {
  public:
    explicit MGSlideAnimatedTransitioning(bool reverse) : reverse_(reverse) {}
    static MGSlideAnimatedTransitioning transitioningWithReverse(bool reverse) {
        return MGSlideAnimatedTransitioning(reverse);
    }
    bool reverse() const { return reverse_; }
    double transitionDuration() const { return 0.3; }
    SlideFrames frames(ui::Rect container, ui::Rect arriving, ui::Rect leaving) const;
    // What the context is told at the end.
    static bool completed(bool cancelled) { return !cancelled; }

  private:
    bool reverse_;
};

enum class NavigationOperation { push, pop };

class MGNavigationTransitioningDelegate {
  public:
    const MGSlideAnimatedTransitioning& animatorFor(NavigationOperation op) const {
        return op == NavigationOperation::push ? push_ : pop_;
    }

  private:
    MGSlideAnimatedTransitioning push_{false};
    MGSlideAnimatedTransitioning pop_{true};
};

}  // namespace app
