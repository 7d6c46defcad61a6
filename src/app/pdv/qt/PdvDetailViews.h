// The point-of-sale detail's widgets: the container (the spacer, the header with its rows and change buttons,
// then the section menu or the download button, and the waiting overlay over all) and the front-change sheet
// (its title bar, the table of fronts or of the request, "Confirmar" and "Modificar Petición"); the contact list
// (its "Añadir" and "Eliminar" row, and a delete button per contact in delete mode) and the contact editor (its
// bar with "Hecho" and "Cancelar"). They show what the controllers publish and forward the
// taps to their intents.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <vector>

#include "app/pdv/PVContact.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/XoCambioFrente.h"
#include "platform/ui/qt/OverlaidTableView.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::pdvqt {

// Adds the detail's widgets to the view registry.
void registerPdvDetailViews();

// The header: the flat title bar with the point of sale's name (and the locator button), one row per header row
// (a label and its value, which wraps inside the row), and the change row's buttons. A row whose value needs more
// lines than the row's height holds grows to fit them, and the rows below move down by as much. The change row's
// state text keeps clear of the buttons placed in its row: left of them where it wraps into the row there, under
// them (the row grows) where the pane leaves too little room.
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
    // How much taller than their fixed height the rows are at `width` (what the header needs beyond its row).
    int extraHeight(int width) const;
    // Called when a rebuild changed the rows' extra height.
    void setExtraHeightChanged(std::function<void()> f) { extraHeightChanged_ = std::move(f); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    // The height of row `r` at `width`: its fixed height, or what its wrapped value needs.
    int rowHeightAt(int r, int width) const;
    // Where the change row's state text goes, from the row's top, in a header `width` wide.
    QRect stateTextFrame(int r, int width) const;

    QLabel* title_ = nullptr;
    QPushButton* locator_ = nullptr;
    std::vector<QLabel*> labels_, values_;
    std::vector<QPushButton*> buttons_;
    std::vector<int> rowHeights_;
    int extra_ = 0;
    std::function<void()> extraHeightChanged_;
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

// The contact list: the table, with the action row's two labelled image buttons laid over its first row and, in
// delete mode, a delete button at the right of each contact row.
class PVContactWidget : public ui::qt::OverlaidTableView {
  public:
    PVContactWidget(ui::ScreenPtr screen, QWidget* parent);

    QPushButton* newButton() const { return new_; }
    QPushButton* deleteModeButton() const { return deleteMode_; }
    QLabel* newLabel() const { return newLabel_; }
    QLabel* deleteLabel() const { return deleteLabel_; }
    // The delete buttons of the contact rows, in row order (none outside delete mode).
    const std::vector<QPushButton*>& deleteButtons() const { return deleteButtons_; }

  protected:
    void syncOverlays() override;
    void placeOverlays() override;

  private:
    QLabel* newLabel_ = nullptr;
    QLabel* deleteLabel_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* deleteMode_ = nullptr;
    std::vector<QPushButton*> deleteButtons_;
};

// The general information: the table, with the "Establecer Preferente" flat button laid over the distributors'
// footer, where it opens the choice of the preferred distributor.
class PVGeneralInformationWidget : public ui::qt::OverlaidTableView {
  public:
    static constexpr int kPreferButtonWidth = 250;
    static constexpr int kPreferButtonHeight = 35;
    static constexpr int kPreferButtonFromRight = 290;
    static constexpr int kPreferButtonY = 10;

    PVGeneralInformationWidget(ui::ScreenPtr screen, QWidget* parent);

    // Shown while there are distributors.
    QPushButton* preferButton() const { return prefer_; }

  protected:
    void placeOverlays() override;

  private:
    QPushButton* prefer_ = nullptr;
};

// The contact editor: the dark green bar with "Hecho" and "Cancelar" over the six fields.
class PVContactDetailWidget : public ui::qt::ScreenView {
  public:
    static constexpr int kBarHeight = static_cast<int>(PVContactDetail::kBarHeight);

    PVContactDetailWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    ui::qt::TableWidget* table() const { return table_; }
    QLabel* bar() const { return bar_; }
    QPushButton* hecho() const { return hecho_; }
    QPushButton* cancelar() const { return cancelar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    ui::qt::TableWidget* table_ = nullptr;
    QLabel* bar_ = nullptr;
    QPushButton* hecho_ = nullptr;
    QPushButton* cancelar_ = nullptr;
};

}  // namespace app::pdvqt
