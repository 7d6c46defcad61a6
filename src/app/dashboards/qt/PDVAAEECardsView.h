// The widget of the special agreements' card dashboard: the dashboard's bar ("Atrás", the title), at the left the
// header with the point of sale's name band, its data rows and the links (the "Acuerdos Especiales" link carries
// the overall light), and at the right the horizontally scrolling row of agreement cards, each with its financial
// data, its current situation, the amount and profitability lights and the details button; the row follows a
// sideways drag.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

#include "app/dashboards/qt/DashboardView.h"

class QLabel;
class QScrollArea;

namespace app {
class PDVAAEEDataView;
class PDVAAEEViewController;
}  // namespace app

namespace app::dashboardsqt {

class PDVAAEECardsView : public DashboardView {
  public:
    static constexpr int kHeaderX = 8;
    static constexpr int kHeaderWidth = 300;
    static constexpr int kCardsX = 318;
    static constexpr int kContentTop = 54;

    PDVAAEECardsView(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    // The header's panel, its data rows' value labels and the overall light of the "Acuerdos Especiales" link.
    QWidget* header() const { return header_; }
    QLabel* overallLight() const { return light_; }
    QScrollArea* cards() const { return scroll_; }
    // The cards in the order of the agreements.
    std::vector<QWidget*> cardWidgets() const;

  private:
    PDVAAEEViewController* dashboardScreen() const;
    void rebuildCards();

    QWidget* header_ = nullptr;
    QLabel* titulo_ = nullptr;
    std::vector<QLabel*> dataValues_;
    QLabel* light_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* overlay_ = nullptr;
    // The first card the row was built for, held so that its address cannot stand for a newer card's.
    std::shared_ptr<PDVAAEEDataView> builtFirst_;
    std::size_t builtCount_ = 0;
};

}  // namespace app::dashboardsqt
