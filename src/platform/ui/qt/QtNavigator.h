// QtNavigator: the Navigator on Qt widgets inside the window's content widget (1024 x 768 points). The split view
// lies below the 20-point status strip: the master pane (320), a 1-point divider and the detail pane (703), each a
// stack whose pushes and pops slide horizontally over 0.3 s. Modal sheets come over it on a dimmed layer (form
// sheets centred at their size, page sheets, full screen; sliding up or cross-dissolving), and a popover with an
// arrow at its anchor on a transparent layer that closes it when clicked outside.
//
// Each pane has a navigation bar (44 points, the bar tint, white texts) over its top screen's view: the screen's
// title, the back button (the covered screen's title, see barStateFor) and the bar buttons the screen asks for;
// a screen that hides the bar gets the whole pane. Every button of a bar has its text as accessible name. The way
// back without a button: back() (the window's Esc) and a drag from a pane's or a sheet's left edge rightwards.
//
// Widgets are made by the ViewRegistry; a widget that leaves is deleted later, never inside the event that
// removed it.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Navigator.h"

class QObject;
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
    // The pane's navigation bar widget (nullptr before showSplitView; hidden while the top screen hides it).
    QWidget* navigationBar(Pane pane) const;

    // The bars' colour (the edition's corporate colour) and that of their titles and buttons' texts on it, for
    // the bars made from then on.
    void setBarTint(Color tint, Color text = Color::white());
    // A button of the application's own at the left of the pane's bar, after the back button, shown while a
    // screen lies beneath the top one (the way to the breadcrumb); none when empty.
    void setPaneBarButton(Pane pane, std::optional<BarButton> button);

    // The way back where a back button would take it (Esc): the popover closes, else the top sheet or modal,
    // else the pane whose bar shows a back button (the detail pane first) goes back; with none of them the
    // detail pane's top screen is pinched. False when nothing went back.
    bool back();
    // The pane's back button's action: the top screen goes back itself or is popped. False when the bar shows
    // no back button.
    bool goBack(Pane pane);

  private:
    struct Entry {
        ScreenPtr screen;
        QPointer<ScreenView> view;
    };
    struct PaneState {
        QPointer<QWidget> host;
        QPointer<QWidget> bar;
        std::vector<Entry> stack;
        std::optional<BarButton> paneButton;
        QString barSignature;  // what the bar's widgets were made for
    };
    struct Modal {
        ScreenPtr screen;
        QPointer<QWidget> layer;
        QPointer<ScreenView> view;
        ModalTransition transition = ModalTransition::coverVertical;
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
    // The view's frame in its pane: below the bar unless the screen hides it.
    QRect contentFrame(const PaneState& s, const ScreenPtr& screen) const;
    // Shows the pane's bar for its stack as it stands now, and gives the views their frames below it.
    void refreshBar(Pane pane);
    // The sheet's way back: its own (backRequested), else its pinch (a dashboard's close), else dismissed.
    void closeModal(const ScreenPtr& screen);
    // The screen leaves its pane: its changes no longer redraw the bar.
    void detachBar(const Entry& e);
    // The edge drag (the application's event filter calls them): a press that may start one, its release.
    friend class EdgeBackFilter;
    void edgePress(QPointF global);
    bool edgeRelease(QPointF global);

    QWidget* root_;
    Entry full_;
    QPointer<QWidget> split_;
    PaneState master_;
    PaneState detail_;
    std::vector<Modal> modals_;
    std::optional<Popover> popover_;
    Color tint_{70, 70, 70};
    Color barText_ = Color::white();
    struct EdgeDrag {
        QPointF start;
        std::optional<Pane> pane;  // none: the top sheet's edge
    };
    std::optional<EdgeDrag> edge_;
    std::unique_ptr<QObject> edgeFilter_;
};

}  // namespace ui::qt
