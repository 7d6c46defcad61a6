// The point-of-sale detail's widgets: the container (the spacer, the header with its rows and change buttons,
// then the section menu or the download button, and the waiting overlay over all) and the front-change sheet
// (its title bar, the table of fronts or of the request, "Confirmar" and "Modificar Petición"). They show what
// the controllers publish and forward the taps to their intents.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <vector>

#include "app/pdv/PVController.h"
#include "app/pdv/XoCambioFrente.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {

// Adds the detail's widgets to the view registry.
void registerPdvDetailViews();

// The header: the flat title bar with the point of sale's name (and the locator button), one row per header row
// (a label and its value, which wraps inside the row), and the change row's buttons.
class PVHeaderWidget : public ui::qt::ScreenView {
  public:
    PVHeaderWidget(ui::ScreenPtr header, QWidget* parent);
    void refresh() override;

    QLabel* title() const { return title_; }
    QPushButton* locator() const { return locator_; }
    // The value label of a row (nullptr past the rows).
    QLabel* value(int row) const;
    QLabel* label(int row) const;
    // The row's place in the widget.
    QRect rowRect(int row) const;
    std::vector<QPushButton*> buttons() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();

    QLabel* title_ = nullptr;
    QPushButton* locator_ = nullptr;
    std::vector<QLabel*> labels_, values_;
    std::vector<QPushButton*> buttons_;
};

class PVControllerWidget : public ui::qt::ScreenView {
  public:
    PVControllerWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    PVHeaderWidget* header() const { return header_; }
    ui::qt::TableWidget* menu() const { return menu_; }
    QPushButton* downloadButton() const { return download_; }
    QLabel* overlay() const { return overlay_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    PVHeaderWidget* header_ = nullptr;
    ui::qt::TableWidget* menu_ = nullptr;
    QPushButton* download_ = nullptr;
    QLabel* overlay_ = nullptr;
    std::shared_ptr<PVHeaderController> shownHeader_;
    std::shared_ptr<PVAgrupController> shownMenu_;
};

class XoCambioFrenteWidget : public ui::qt::ScreenView {
  public:
    XoCambioFrenteWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    QPushButton* confirmar() const { return confirmar_; }
    QPushButton* cerrar() const { return cerrar_; }
    QPushButton* modificar() const { return modificar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* bar_ = nullptr;
    QPushButton* cerrar_ = nullptr;
    QPushButton* confirmar_ = nullptr;
    QPushButton* modificar_ = nullptr;
    ui::qt::TableWidget* table_ = nullptr;
};

}  // namespace app::pdvqt
