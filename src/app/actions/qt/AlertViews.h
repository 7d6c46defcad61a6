// The alert screens' widgets: the front page's tab bar with the overview below it (one header bar over one row of
// cards per priority), and the detail sheet (its bar, the header and result tables, the picker and the buttons).
// The lists and the history are tables and use the generic table widget.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/qt/OverlaidTableView.h"
#include "platform/ui/qt/ScreenView.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace ui::qt {
class CardListWidget;
class TableWidget;
}

namespace app::actionsqt {

// Registers the widgets with the view registry.
void registerAlertViews();

// The theme's flat button in its normal or highlighted colour, white title, black border.
QString flatButtonStyle(bool highlighted);

class AlertTabsWidget : public ui::qt::ScreenView {
  public:
    AlertTabsWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    // The tab buttons shown, in order, and the widget of the current tab's list (its holder, the list's parent,
    // fades in over 0.5 s).
    const std::vector<QPushButton*>& tabButtons() const { return buttons_; }
    ui::qt::ScreenView* overviewView() const { return overview_; }

  private:
    std::vector<QPushButton*> buttons_;
    QPointer<ui::qt::ScreenView> overview_;
    std::vector<QPointer<QWidget>> leaving_;  // the holders of lists fading out
    const void* shownOverview_ = nullptr;
};

class AlertOverviewWidget : public ui::qt::ScreenView {
  public:
    AlertOverviewWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    // The header bars and the card rows shown, one of each per section.
    const std::vector<QWidget*>& headers() const { return headers_; }
    const std::vector<ui::qt::CardListWidget*>& cardRows() const { return rows_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layOut();

    std::vector<QWidget*> headers_;
    std::vector<ui::qt::CardListWidget*> rows_;
};

class AlertDetailWidget : public ui::qt::ScreenView {
  public:
    AlertDetailWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QPushButton* finishButton() const { return finish_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    ui::qt::ScreenView* pickerView() const { return picker_; }
    ui::qt::ScreenView* resultView() const { return results_; }
    ui::qt::ScreenView* headerView() const { return header_; }
    QLabel* titleLabel() const { return title_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QPushButton* back_ = nullptr;
    std::vector<QPushButton*> toolbar_;
    QPushButton* finish_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPointer<ui::qt::ScreenView> header_;
    QPointer<ui::qt::ScreenView> results_;
    QPointer<ui::qt::ScreenView> picker_;
};

// The detail's header: its table, with the commitment date's clear button laid over the date's row while the
// date can be cleared.
class AlertHeaderWidget : public ui::qt::OverlaidTableView {
  public:
    AlertHeaderWidget(ui::ScreenPtr screen, QWidget* parent);
    QAbstractButton* clearDateButton() const { return clearDate_; }

  protected:
    void placeOverlays() override;

  private:
    QAbstractButton* clearDate_ = nullptr;
};

// The alerts of one point of sale: the rows under their header, whose "Historial" shows the partner's history in
// their place ("Mostrar Alertas" brings the rows back).
class AlertListWidget : public ui::qt::ScreenView {
  public:
    static constexpr int kHeaderHeight = 50;

    AlertListWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QPushButton* historyButton() const { return history_; }
    ui::qt::ScreenView* rows() const { return rows_; }
    ui::qt::ScreenView* historyRows() const { return historyRows_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* history_ = nullptr;
    ui::qt::ScreenView* rows_ = nullptr;
    QPointer<ui::qt::ScreenView> historyRows_;
    const void* shownHistory_ = nullptr;
};

// The full-screen list of one priority: its bar ("Atrás", the title, "Historial") over the rows, or over the
// partner's history while that is shown.
class AlertExpandListWidget : public ui::qt::ScreenView {
  public:
    AlertExpandListWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QPushButton* historyButton() const { return history_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* history_ = nullptr;
    ui::qt::ScreenView* rows_ = nullptr;
    QPointer<ui::qt::ScreenView> historyRows_;
    const void* shownHistory_ = nullptr;
};

}  // namespace app::actionsqt
