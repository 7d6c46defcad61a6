// The menu pane's widgets: the grid of image buttons with their captions (the star button drawn from its display
// list), the success message over the pane, and the layer over the whole split view that shows the loading
// overlays of the split view's surface (background pattern, progress bar, spinner, text; a 0.5 s fade out).
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

#include <memory>
#include <vector>

#include "app/shell/RootViewController.h"
#include "platform/ui/qt/ScreenView.h"

class QLabel;
class QProgressBar;

namespace app::shellqt {

// Registers the menu pane's widget with the view registry.
void registerMenuPaneViews();

// One slot of the grid: its normal or highlighted image, or the drawn star.
class MenuImageButton : public QAbstractButton {
  public:
    MenuImageButton(MenuButton button, QWidget* parent);
    const MenuButton& menuButton() const { return button_; }
    // The slot as the pane now describes it (an entry is enabled once its screen is registered).
    void setMenuButton(MenuButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MenuButton button_;
};

// Draws the surface's overlays over both panes; transparent to the mouse while there is none.
class SplitSurfaceLayer : public QWidget {
  public:
    SplitSurfaceLayer(std::shared_ptr<SplitViewSurface> surface, QWidget* split);
    ~SplitSurfaceLayer() override;
    void sync();
    QProgressBar* progressBar() const { return bar_; }
    QLabel* textLabel() const { return label_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    std::shared_ptr<SplitViewSurface> surface_;
    QProgressBar* bar_ = nullptr;
    QLabel* label_ = nullptr;
    int spinTimer_ = 0;
    int spinAngle_ = 0;
    bool fading_ = false;
};

class RootViewControllerWidget : public ui::qt::ScreenView {
  public:
    RootViewControllerWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    std::vector<MenuImageButton*> buttons() const { return buttons_; }
    std::vector<QLabel*> captions() const { return captions_; }
    QLabel* syncMessageLabel() const { return message_; }
    SplitSurfaceLayer* surfaceLayer() const { return layer_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildGrid();

    std::vector<MenuImageButton*> buttons_;
    std::vector<QLabel*> captions_;
    QLabel* message_ = nullptr;
    QPointer<SplitSurfaceLayer> layer_;
    double messageTarget_ = -1;
};

}  // namespace app::shellqt
