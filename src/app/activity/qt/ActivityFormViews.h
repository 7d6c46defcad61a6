// The two form sheets of category tables: the objective selector of the creation wizard and the objectives and
// results form of an activity. Each is a green title bar with "Aceptar" over one small table per category, at the
// frames its controller computes (the selector's two columns, the form's grid); the tables are the generic table
// over each category, so their rows select, deselect and add as the controller's taps. The results form also has
// the list of chosen results on the right with its "Eliminar" and "Cancelar" buttons.
#pragma once

#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <vector>

#include "app/activity/qt/ActivityTableParts.h"
#include "platform/ui/Image.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::activityqt {

class ObjectiveSelectorWidget : public ui::qt::ScreenView {
  public:
    ObjectiveSelectorWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    TitleBar* titleBar() const { return bar_; }
    QFrame* panel() const { return panel_; }
    // The category tables, in category order.
    const std::vector<ui::qt::TableWidget*>& tables() const { return parts_.tables; }
    // The picture the form's background repeats.
    const ui::ImageName& backgroundImage() const { return background_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ui::ImageName background_;
    TitleBar* bar_ = nullptr;
    QFrame* panel_ = nullptr;
    PartTables parts_;
};

class ActivityFormWidget : public ui::qt::ScreenView {
  public:
    ActivityFormWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    TitleBar* titleBar() const { return bar_; }
    const std::vector<ui::qt::TableWidget*>& tables() const { return parts_.tables; }
    // Results mode only (nullptr otherwise).
    ui::qt::TableWidget* resultList() const { return results_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    TitleBar* bar_ = nullptr;
    PartTables parts_;
    std::shared_ptr<TablePart> resultPart_;
    ui::qt::TableWidget* results_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace app::activityqt
