// The distributor screens' widgets: the list (its rows and search field in the generic table, the "    Filtros    "
// button over the toolbar) and the detail (its general information above its section menu, in one scrolled
// column). The filter form, the general information, the comment and the logistics are generic tables.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

class QPushButton;
class QResizeEvent;
class QScrollArea;

namespace app {
class DSTRBDHeader;
class DSTRBDAgrup;
}  // namespace app

namespace app::dashboardsqt {

void registerDistributorViews();

class DSTBRootViewWidget : public ui::qt::ScreenView {
  public:
    static constexpr int kToolbarHeight = 55;
    DSTBRootViewWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    ui::qt::TableWidget* table() const { return table_; }
    QPushButton* filterButton() const { return filter_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    ui::qt::TableWidget* table_ = nullptr;
    QPushButton* filter_ = nullptr;
};

class DSTRBDetailWidget : public ui::qt::ScreenView {
  public:
    DSTRBDetailWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    ui::qt::TableWidget* header() const { return header_; }
    ui::qt::TableWidget* menu() const { return menu_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    ui::qt::TableWidget* header_ = nullptr;
    ui::qt::TableWidget* menu_ = nullptr;
    std::shared_ptr<DSTRBDHeader> shownHeader_;
    std::shared_ptr<DSTRBDAgrup> shownMenu_;
};

}  // namespace app::dashboardsqt
