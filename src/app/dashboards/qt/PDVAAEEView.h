// The widget of the special agreements screen: the navigation bar with its overall light and the button to the
// card dashboard, the "Vivos"/"Históricos" switch, the paged row of page pairs (a header page with its section
// buttons and rows, lights before the titles that have one, and a data page with its tabs) and the links bar.
// The pages turn with a sideways drag (the area pages, ui::qt::DragScroll), the arrow keys, the wheel or showPage(). A header page's "Detalle" opens the agreement's
// condition lines in a sheet of their own (its bar's "Cerrar" or Esc closes it).
#pragma once

#include <QtWidgets/QWidget>

#include <vector>

#include "platform/ui/qt/ScreenView.h"

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QScrollArea;
class QShowEvent;
class QWheelEvent;

namespace app {
class PDVAAEEController;
}

namespace ui::qt {
class DragScroll;
}

namespace app::dashboardsqt {

void registerAgreementViews();

// The condition lines of one agreement: the sheet's bar (its title and "Cerrar"), the agreement's caption,
// number and validity, then the five columns under their header row.
class PDVAAEEDetailsView : public ui::qt::ScreenView {
  public:
    static constexpr int kBarHeight = 44;
    static constexpr int kTableTop = 130;

    PDVAAEEDetailsView(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QSize sizeHint() const override { return {540, 620}; }
    QPushButton* closeButton() const { return close_; }
    // The header row and the lines, each a row of five labels.
    QWidget* table() const { return table_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void fill();

    QPushButton* close_ = nullptr;
    QLabel* titleTop_ = nullptr;
    QLabel* acuerdo_ = nullptr;
    QLabel* fechas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* table_ = nullptr;
};

class PDVAAEEView : public ui::qt::ScreenView {
  public:
    PDVAAEEView(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QSize sizeHint() const override { return {1024, 768}; }

    void showPage(int page);
    int currentPage() const;
    int pageCount() const;
    QScrollArea* pages() const { return scroll_; }
    const ui::qt::DragScroll& pager() const { return *pager_; }
    QLabel* light() const { return light_; }
    QPushButton* segmentButton(int i) const { return i == 0 ? live_ : historic_; }
    const std::vector<QAbstractButton*>& linkButtons() const { return links_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    PDVAAEEController* agreements() const;
    void rebuildPages();

    QPushButton* back_ = nullptr;
    QPushButton* cards_ = nullptr;
    QPushButton* live_ = nullptr;
    QPushButton* historic_ = nullptr;
    QLabel* light_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ui::qt::DragScroll* pager_ = nullptr;  // owned by the scroll area
    QWidget* content_ = nullptr;
    std::vector<QAbstractButton*> links_;
    const void* builtFor_ = nullptr;  // the page list the pages were built for
    std::size_t builtCount_ = 0;
};

}  // namespace app::dashboardsqt
