// The base screens of the detail pane.
//   XoPDVGeneric: every subscreen of a container (comments, origins, status, contacts ...): a transparent table
//     50 points below the top in landscape (100 in portrait), the back and "Menú" buttons that follow the
//     orientation, the container's section menu in a 320 x 700 popover, a 0.1 s fade when left that then drops
//     the screen from the breadcrumb, and a one-step way back to the container.
//   XoDetailViewController: the front page's base, which only sets the parent's orientation background.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/XoColorSelector.h"
#include "app/shell/SectionNavigation.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Screen.h"

namespace app {

class XoPDVGenericDelegate {
  public:
    virtual ~XoPDVGenericDelegate() = default;
    // A new screen to show as the section menu in the popover.
    virtual ui::ScreenPtr getRootViewForGeneric() = 0;
};

// A section menu that wants to know it is shown in a popover.
class XoPopoverAware {
  public:
    virtual ~XoPopoverAware() = default;
    virtual void itsPopOver() = 0;
};

enum class TableStyleKind { plain, grouped };

// The look of the detail pane's screens by orientation: in portrait the parent shows the "Fondo_port.png"
// pattern, in landscape it is clear.
std::optional<PatternColor> orientationBackground(ui::Orientation o);
// The back button shows in portrait; in landscape it is hidden unless `keepInLandscape`.
bool backButtonHiddenFor(ui::Orientation o, bool keepInLandscape = false);

// The "Menú" bar button that the detail pane's screens show in portrait, and the menu popover it opens.
class PortraitMenu {
  public:
    // Where the button sits in the navigation bar: the popover's arrow points up at it.
    static constexpr ui::Rect kButtonRect{640, 0, 60, 44};

    // The button's title for the orientation: "Menú" in portrait, none in landscape.
    static std::optional<std::u16string> buttonTitle(ui::Orientation o);

    // The button's action: an open menu is dismissed; the content is made by `make` the first time only; then
    // the menu is shown in a popover of `size` from the button of `anchor`.
    void show(ui::Navigator* nav, const ui::ScreenPtr& anchor, ui::Size size,
              const std::function<ui::ScreenPtr()>& make);
    // Dismisses the menu when it is the popover shown.
    void dismissIfShown(ui::Navigator* nav) const;
    bool shown(const ui::Navigator* nav) const;
    const ui::ScreenPtr& content() const { return content_; }

  private:
    ui::ScreenPtr content_;
};

class XoPDVGeneric : public ui::Screen, public ui::TableSource, public SectionBackNavigation {
  public:
    static constexpr char16_t kClassName[] = u"XoPDVGeneric";
    static constexpr double kFadeSeconds = 0.1;

    explicit XoPDVGeneric(ui::TableStyle style = ui::TableStyle::plain, std::u16string pdvKey = {});

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    const ui::TableSource* tableSource() const override { return this; }

    // Table defaults, overridden by every subclass.
    ui::TableStyle tableStyle() const override { return style_; }
    int numberOfSections() const override { return 0; }
    int numberOfRows(int) const override { return 0; }
    ui::CellModel cell(ui::IndexPath) const override { return {}; }
    double headerPadding() const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    void setHeaderPaddler();
    void setViewConfiguration();
    void addPopoverButton();
    // The "Menú" button's action.
    void showPopOver();
    void navigateBack() override;

    // The orientation the screen lays out for (the window is landscape; tests ask both).
    void setOrientation(ui::Orientation o) { orientation_ = o; }
    ui::Orientation orientation() const { return orientation_; }

    // What the navigation bar and the parent show.
    bool backButtonHidden() const { return backHidden_; }
    std::optional<std::u16string> rightButtonTitle() const { return rightButton_; }
    std::optional<PatternColor> parentBackground() const { return parentBackground_; }

    void setDelegate(XoPDVGenericDelegate* d) { delegate_ = d; }
    XoPDVGenericDelegate* delegate() const { return delegate_; }
    void setMaster(ui::Screen* m) { master_ = m; }
    ui::Screen* master() const { return master_; }
    const std::u16string& pdvKey() const { return pdvKey_; }
    void setPdvKey(std::u16string k) { pdvKey_ = std::move(k); }
    bool isModify() const { return isModify_; }
    void setIsModify(bool m) { isModify_ = m; }
    ui::ScreenPtr popoverContent() const { return menu_.content(); }
    // The section menu for the "Menú" popover, when the opener gives one; without it the delegate makes it.
    void setPopShowController(ui::ScreenPtr menu) { popShowController_ = std::move(menu); }
    const ui::ScreenPtr& popShowController() const { return popShowController_; }

    static void registerClass();

  private:
    ui::TableStyle style_;
    std::u16string pdvKey_;
    XoPDVGenericDelegate* delegate_ = nullptr;
    ui::Screen* master_ = nullptr;
    bool isModify_ = false;
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
    double padding_ = 0;
    bool backHidden_ = false;
    std::optional<std::u16string> rightButton_;
    std::optional<PatternColor> parentBackground_;
    PortraitMenu menu_;
    ui::ScreenPtr popShowController_;
};

class XoDetailViewController : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoDetailViewController";
    std::u16string className() const override { return kClassName; }
    void setBackground();
    void setOrientation(ui::Orientation o) { orientation_ = o; }
    std::optional<PatternColor> parentBackground() const { return parentBackground_; }

  private:
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
    std::optional<PatternColor> parentBackground_;
};

}  // namespace app
