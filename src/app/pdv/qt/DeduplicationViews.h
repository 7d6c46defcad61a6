// The de-duplication's selection screen: "Volver" and "Deduplicar" over the header cards of the selected points of
// sale, one under the other, and the waiting overlay while the request is in flight.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/qt/ScreenView.h"

namespace app::pdvqt {

class PVHeaderWidget;

void registerDeduplicationViews();

class PVControllerMultiSelectWidget : public ui::qt::ScreenView {
  public:
    PVControllerMultiSelectWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QPushButton* backButton() const { return back_; }
    QPushButton* deduplicateButton() const { return dedup_; }
    const std::vector<PVHeaderWidget*>& cards() const { return cards_; }
    QLabel* waiting() const { return waiting_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QPushButton *back_ = nullptr, *dedup_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QLabel* waiting_ = nullptr;
    std::vector<PVHeaderWidget*> cards_;
    std::vector<ui::ScreenPtr> shown_;
};

}  // namespace app::pdvqt
