// The task and notice screens' widgets: the task sheet (its bar, the header table, the comment box, the buttons,
// and the embedded survey once the questionnaire starts), the notice sheet, and the questionnaire's page form
// (the category column beside the question table). The lists, the questionnaire's list form and its picker are
// tables and use the generic table widget.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/qt/ScreenView.h"

class QLabel;
class QPushButton;

namespace ui::qt {
class TextFieldWidget;
}

namespace app::actionsqt {

// Registers the widgets with the view registry.
void registerTaskViews();

class TaskDetailWidget : public ui::qt::ScreenView {
  public:
    TaskDetailWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QLabel* titleLabel() const { return title_; }
    const std::vector<QPushButton*>& footButtons() const { return buttons_; }
    const std::vector<QPushButton*>& toolbarButtons() const { return toolbar_; }
    ui::qt::ScreenView* surveyView() const { return survey_; }
    ui::qt::TextFieldWidget* commentBox() const { return comment_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QLabel* commentTitle_ = nullptr;
    QPushButton* back_ = nullptr;
    std::vector<QPushButton*> toolbar_;
    std::vector<QPushButton*> buttons_;
    QPointer<ui::qt::ScreenView> header_;
    ui::qt::TextFieldWidget* comment_ = nullptr;
    QPointer<ui::qt::ScreenView> survey_;
    const void* shownSurvey_ = nullptr;
};

class NoticeDetailWidget : public ui::qt::ScreenView {
  public:
    NoticeDetailWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QLabel* titleLabel() const { return title_; }
    const std::vector<QPushButton*>& decisionButtons() const { return buttons_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QPushButton* back_ = nullptr;
    std::vector<QPushButton*> buttons_;
    QPointer<ui::qt::ScreenView> header_;
    ui::qt::TextFieldWidget* comment_ = nullptr;
};

class QuestionPagesWidget : public ui::qt::ScreenView {
  public:
    QuestionPagesWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    const std::vector<QPushButton*>& categoryButtons() const { return categories_; }

  private:
    std::vector<QPushButton*> categories_;
    ui::qt::ScreenView* questions_ = nullptr;
};

}  // namespace app::actionsqt
