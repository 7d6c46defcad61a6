// The widgets of the status panel, the support sheet and the manual synchronisation sheet, and their entries in
// the view registry (registerSupportViews(), called once at start beside registerShellViews()).
//
// The front page embeds the status panel with createStatusPanelView(panel, container): a grouped table whose
// row 6 carries the "Soporte" and synchronisation buttons.
#pragma once

#include <QtCore/QPointer>

#include <memory>
#include <vector>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {
class XoStatusControlView;
}

namespace app::shellqt {

void registerSupportViews();

// A table whose rows may carry flat buttons (RowButtonSource): the buttons are laid over their rows and a click
// goes to the screen's pressRowButton().
class ButtonTableWidget : public ui::qt::TableWidget {
  public:
    ButtonTableWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    // The buttons shown now, in row order (tests).
    std::vector<QPushButton*> buttons() const;
    QPushButton* button(const QString& title) const;

  private:
    std::vector<QPointer<QPushButton>> buttons_;
};

// The status panel's view, for the front page's statistics container (geometry set by the caller).
ButtonTableWidget* createStatusPanelView(const std::shared_ptr<XoStatusControlView>& panel, QWidget* parent);

class SupportSheetWidget : public ui::qt::ScreenView {
  public:
    SupportSheetWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QLabel* titleLabel() const { return title_; }
    QPushButton* closeButton() const { return close_; }
    QLabel* helpLabel() const { return help_; }
    ButtonTableWidget* table() const { return table_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* help_ = nullptr;
    ButtonTableWidget* table_ = nullptr;
};

class ManualSyncWidget : public ui::qt::ScreenView {
  public:
    ManualSyncWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QLabel* statusLabel() const { return status_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* syncButton() const { return sync_; }
    QPushButton* closeButton() const { return close_; }
    // The detail label of the information table's row (section, row).
    QLabel* detailLabel(int section, int row) const { return details_[section * 2 + row]; }
    QLabel* titleLabel(int section, int row) const { return titles_[section * 2 + row]; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* sync_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* titles_[4] = {};
    QLabel* details_[4] = {};
};

}  // namespace app::shellqt
