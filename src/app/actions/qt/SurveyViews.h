// The survey screen's widget: its own bar ("Ver Docum." on the left, the title, "Finalizar" and "Cerrar" on the
// right) when opened from an activity, and a scrolling list of the categories, each a gradient label beside its
// yes/no questions with a round "Si"/"No" switch each. A category's questions get their records when its row comes
// into view.
#pragma once

#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/qt/ScreenView.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app::actionsqt {

void registerSurveyViews();

class SurveyWidget : public ui::qt::ScreenView {
  public:
    SurveyWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    // The switches, by category then question, and the bar's buttons.
    const std::vector<std::vector<QPushButton*>>& switches() const { return switches_; }
    const std::vector<QPushButton*>& barButtons() const { return barButtons_; }
    QLabel* titleLabel() const { return title_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    void reportVisible();

    QLabel* title_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<QWidget*> categoryRows_;
    std::vector<std::vector<QPushButton*>> switches_;
    std::vector<QPushButton*> barButtons_;
    bool built_ = false;
};

}  // namespace app::actionsqt
