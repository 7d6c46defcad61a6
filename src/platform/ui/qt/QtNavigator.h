// QtNavigator: the Navigator on Qt widgets inside the window's content widget (1024 x 768 points). The split view
// lies below the 20-point status strip: the master pane (320), a 1-point divider and the detail pane (703), each a
// stack whose pushes and pops slide horizontally over 0.3 s. Modal sheets come over it on a dimmed layer (form
// sheets centred at their size, page sheets, full screen; sliding up or cross-dissolving), and a popover with an
// arrow at its anchor on a transparent layer that closes it when clicked outside.
//
// Widgets are made by the ViewRegistry; a widget that leaves is deleted later, never inside the event that
// removed it.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>

#include <optional>
#include <vector>

#include "platform/ui/Navigator.h"

class QWidget;

namespace ui::qt {

class ScreenView;

class QtNavigator : public Navigator {
  public:
    explicit QtNavigator(QWidget* root);
    ~QtNavigator() override;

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
    void resizePopover(Size size, bool animated = true) override;
    // The shown popover's content size (zero when none is shown).
    Size popoverSize() const;

    // The widget that shows the screen (nullptr when it is not shown). For tests and the view widgets.
    ScreenView* viewFor(const ScreenPtr& screen) const;
    QWidget* popoverFrame() const;
    QWidget* popoverLayer() const;
    QWidget* root() const { return root_; }
    // The split view's pane widgets (nullptr before showSplitView).
    QWidget* paneHost(Pane pane) const;

  private:
    struct Entry {
        ScreenPtr screen;
        QPointer<ScreenView> view;
    };
    struct PaneState {
        QPointer<QWidget> host;
        std::vector<Entry> stack;
    };
    struct Modal {
        ScreenPtr screen;
        QPointer<QWidget> layer;
        QPointer<ScreenView> view;
    };
    struct Popover {
        ScreenPtr content;
        QPointer<QWidget> layer;
        QPointer<QWidget> frame;
        QPointer<ScreenView> view;
        QRectF anchorRect;  // in the root's coordinates, as placed when shown
        Size size;
        std::uint8_t arrows = kArrowAny;
    };

    PaneState& state(Pane pane) { return pane == Pane::master ? master_ : detail_; }
    const PaneState& state(Pane pane) const { return pane == Pane::master ? master_ : detail_; }
    ScreenView* makeView(const ScreenPtr& screen, QWidget* parent, std::optional<Pane> pane);
    void retire(QWidget* widget);
    void clearPanes();
    QRectF anchorInRoot(const ScreenPtr& anchor, Rect rect) const;

    QWidget* root_;
    Entry full_;
    QPointer<QWidget> split_;
    PaneState master_;
    PaneState detail_;
    std::vector<Modal> modals_;
    std::optional<Popover> popover_;
};

}  // namespace ui::qt
