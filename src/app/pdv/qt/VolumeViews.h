// The potential-volume screen's widgets: the screen itself (its bar, buttons, column header, the data grid or the
// report, the totals panel and the embedded line editor), the six-column grid that draws the data list's cells,
// the report with its open rows, and the line editor with its two bars over its table.
#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

#include "platform/ui/qt/PressTracker.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TapTargets.h"

namespace app {
class XoVolumePotential;
class XoVPItem;
}  // namespace app

namespace app::pdvqt {

void registerVolumeViews();

// A grid of rows in a scroll area of its own: a press that moves scrolls the rows up or down, a press that ends
// where it began is a tap on the row (tapped()).
class VolumeRowsGrid : public QWidget, public ui::qt::TapTargets {
  public:
    VolumeRowsGrid(std::weak_ptr<ui::Screen> screen, QWidget* parent);
    // The scroll area the grid lies in (its viewport shows the rows in view).
    QScrollArea* scrollArea() const { return area_; }
    // Grows the grid to its rows' height, at least the area's.
    void fitRows();

  protected:
    XoVolumePotential* screen() const;
    virtual double rowsHeight() const = 0;
    virtual void tapped(QPointF at) = 0;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    std::weak_ptr<ui::Screen> screen_;

  private:
    QScrollArea* area_ = nullptr;
    ui::qt::PressTracker press_;
    int pressValue_ = 0;
};

// The data list's rows, drawn column by column (own rows black, competitor rows blue). A tap is the row's tap.
class VolumeDataGrid : public VolumeRowsGrid {
  public:
    VolumeDataGrid(std::weak_ptr<ui::Screen> screen, QWidget* parent);
    int rowAt(QPointF p) const;
    std::vector<ui::qt::TapTarget> tapTargets() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    double rowsHeight() const override;
    void tapped(QPointF at) override;
};

// The report's rows; an open row shows the month bar and the twelve volumes under it.
class VolumeReportGrid : public VolumeRowsGrid {
  public:
    VolumeReportGrid(std::weak_ptr<ui::Screen> screen, QWidget* parent);
    int rowAt(QPointF p) const;
    QRectF rowRect(int row) const;
    std::vector<ui::qt::TapTarget> tapTargets() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    double rowsHeight() const override;
    void tapped(QPointF at) override;
};

class VolumeTotalsPanel : public QWidget {
  public:
    VolumeTotalsPanel(std::weak_ptr<ui::Screen> screen, QWidget* parent);
    QPushButton* toggle() const { return toggle_; }
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    XoVolumePotential* screen() const;
    std::weak_ptr<ui::Screen> screen_;
    QPushButton* toggle_ = nullptr;
};

class XoVolumePotentialWidget : public ui::qt::ScreenView {
  public:
    XoVolumePotentialWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QPushButton* backButton() const { return back_; }
    QPushButton* switchButton() const { return switch_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* dumpButton() const { return dump_; }
    QLabel* titleLabel() const { return title_; }
    VolumeDataGrid* dataGrid() const { return grid_; }
    VolumeReportGrid* reportGrid() const { return report_; }
    VolumeTotalsPanel* totalsPanel() const { return totals_; }
    ui::qt::ScreenView* lineEditor() const { return editor_; }
    // The column header above the lines or the report; it fades out and back in when they swap.
    QWidget* columnHeader() const { return header_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    XoVolumePotential* volume() const;
    std::optional<int> shownStatus_;  // the view status the widget showed last
    QLabel* title_ = nullptr;
    QPushButton *back_ = nullptr, *switch_ = nullptr, *create_ = nullptr, *delete_ = nullptr, *cancel_ = nullptr,
                *dump_ = nullptr;
    QWidget* header_ = nullptr;
    VolumeDataGrid* grid_ = nullptr;
    VolumeReportGrid* report_ = nullptr;
    VolumeTotalsPanel* totals_ = nullptr;
    ui::qt::ScreenView* editor_ = nullptr;
};

// The line editor: its top bar (title, "Crear"/"Modificar"), its table with the volume field and its bottom bar
// ("Limpiar", "Cancelar").
class XoVPItemWidget : public ui::qt::ScreenView {
  public:
    XoVPItemWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* cancelButton() const { return cancel_; }
    ui::qt::TableCanvas* canvas() const { return canvas_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    XoVPItem* item() const;
    QLabel* title_ = nullptr;
    QPushButton *save_ = nullptr, *clear_ = nullptr, *cancel_ = nullptr;
    ui::qt::TableCanvas* canvas_ = nullptr;
};

}  // namespace app::pdvqt
