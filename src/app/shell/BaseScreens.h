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

class XoPDVGeneric : public ui::Screen, public ui::TableSource {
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
    void navigateBack();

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
    ui::ScreenPtr popoverContent() const { return popover_; }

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
    ui::ScreenPtr popover_;
    bool popoverShown_ = false;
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
