// The installed-base dashboard's widget: its bar ("Atrás", the title, "Crear Orden IB"), the four tables with their
// title and column-header bars, a loading overlay over each table until its list arrives, and the links bar.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <array>

#include "platform/ui/qt/ScreenView.h"

namespace app {
class IBViewController;
}

namespace app::pdvqt {

void registerInstalledBaseViews();

class IBViewWidget : public ui::qt::ScreenView {
  public:
    IBViewWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QPushButton* backButton() const { return back_; }
    QPushButton* orderButton() const { return order_; }
    QLabel* titleLabel() const { return title_; }
    // The overlay over table t (0 to 3), shown while loading.
    QWidget* overlay(int t) const { return overlays_[static_cast<std::size_t>(t)]; }
    QAbstractButton* link(int i) const { return links_[static_cast<std::size_t>(i)]; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    IBViewController* dashboard() const;
    QLabel* title_ = nullptr;
    QPushButton *back_ = nullptr, *order_ = nullptr;
    std::array<QWidget*, 4> overlays_{};
    std::array<QAbstractButton*, 5> links_{};
};

}  // namespace app::pdvqt
