// The commercial-action widgets that the generic table does not cover: the list's toolbar ("    Filtros    " and
// the search field) over its rows, the action detail (its header table over its group menu, scrolled together),
// the comment cards with their three buttons and the activation states with their filter box over the activation
// list, and the filter with its in-line picker. The brands use the generic table.
#pragma once

#include <QtWidgets/QWidget>

#include <array>

#include "platform/ui/Screen.h"
#include "platform/ui/qt/ScreenView.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;

namespace ui::qt {
class TableWidget;
}

namespace app::actionsqt {

void registerActionViews();

// The filter: its table, and while the types' or the statuses' row is open, the picker of their names laid in that
// row's open footer (the generic table draws the footer's room only).
class FiltroAccionWidget : public ui::qt::ScreenView {
  public:
    FiltroAccionWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    ui::qt::TableWidget* table() const { return table_; }
    ui::qt::TableWidget* picker() const { return picker_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placePicker();
    ui::qt::TableWidget* table_ = nullptr;
    ui::qt::TableWidget* picker_ = nullptr;
    ui::ScreenPtr shownPicker_;  // the picker screen `picker_` draws
};

// The list: the toolbar's filter button over the table, whose search field sits beside it.
class AccionPrincipalWidget : public ui::qt::ScreenView {
  public:
    AccionPrincipalWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    ui::qt::TableWidget* table() const { return table_; }
    QPushButton* filterButton() const { return filter_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    ui::qt::TableWidget* table_ = nullptr;
    QPushButton* filter_ = nullptr;
};

class AccionDetalleWidget : public ui::qt::ScreenView {
  public:
    AccionDetalleWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    ui::qt::TableWidget* headerTable() const { return header_; }
    ui::qt::TableWidget* groupTable() const { return groups_; }
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutTables();
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    ui::qt::TableWidget* header_ = nullptr;
    ui::qt::TableWidget* groups_ = nullptr;
    const void* shownHeader_ = nullptr;
    const void* shownGroups_ = nullptr;
};

class AccionComentarioWidget : public ui::qt::ScreenView {
  public:
    AccionComentarioWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QPushButton* button(int card) const { return buttons_.at(static_cast<size_t>(card)); }
    QTextEdit* card() const { return card_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::array<QPushButton*, 3> buttons_{};
    QTextEdit* card_ = nullptr;
};

class AccionEstadoWidget : public ui::qt::ScreenView {
  public:
    AccionEstadoWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    ui::qt::TableWidget* list() const { return list_; }
    QPushButton* stateButton() const { return state_; }
    QPushButton* searchButton() const { return search_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* box_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* state_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* clear_ = nullptr;
    ui::qt::TableWidget* list_ = nullptr;
};

}  // namespace app::actionsqt
