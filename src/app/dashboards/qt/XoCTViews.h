// The widgets of the commercial terms: the commercial terms screen (its navigation bar, the agreements' and the
// conditions' tabs under their title bars and column titles, the links bar), the lines screen with its sliding
// line editor (the editor's fields are a table of editable cells) and the discount thresholds sheet with its
// front switch.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TapTargets.h"

class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QPropertyAnimation;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace ui::qt {
class TableWidget;
}

namespace app {
class XoCommTermsMain;
class XoCTItem;
class XoCommTerms;
class XoCTUmbrales;
}  // namespace app

namespace app::dashboardsqt {

// Registers the commercial-terms and special-agreement views.
void registerCommTermsViews();

class XoCommTermsMainView : public ui::qt::ScreenView {
  public:
    static constexpr int kBarHeight = 44;

    XoCommTermsMainView(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QSize sizeHint() const override { return {1024, 768}; }

    QPushButton* backButton() const { return atras_; }
    QPushButton* thresholdsButton() const { return umbrales_; }
    // The detail buttons of the title bars: 0 the agreements' (more information), 1 the conditions' (edit).
    QAbstractButton* detailButton(int tab) const { return tab == 0 ? detalleAAEE_ : detalleCoCo_; }
    const std::vector<QAbstractButton*>& linkButtons() const { return links_; }
    // The scrolled rows of a tab (0 agreements, 1 conditions).
    QScrollArea* tab(int i) const { return i == 0 ? tabAAEE_ : tabCoCo_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    XoCommTermsMain* terms() const;
    void fillTabs();

    QPushButton* atras_ = nullptr;
    QPushButton* umbrales_ = nullptr;
    QAbstractButton* detalleAAEE_ = nullptr;
    QAbstractButton* detalleCoCo_ = nullptr;
    std::vector<QAbstractButton*> links_;
    QScrollArea* tabAAEE_ = nullptr;
    QScrollArea* tabCoCo_ = nullptr;
    bool filled_ = false;  // the tabs read their rows once
};

class XoCommTermsView : public ui::qt::ScreenView, public ui::qt::TapTargets {
  public:
    static constexpr int kRowHeight = 44;
    static constexpr int kTableTop = 150;

    XoCommTermsView(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QSize sizeHint() const override { return {1024, 768}; }

    QPushButton* button(const char* name) const;
    // The open editor's panel and its table of fields, while an editor is open.
    QWidget* editorPanel() const { return panel_; }
    ui::qt::TableWidget* editorTable() const { return editorTable_; }
    QPushButton* editorButton(const char* name) const;
    // The editor's panel while it fades out after closing (input off), and the strip and table's opacity while
    // a switch of lists fades the old rows out and the new ones in.
    QWidget* closingPanel() const { return closing_; }
    double tableOpacity() const;
    // The painted rows of the list (a tap chooses the line, or opens its editor).
    std::vector<ui::qt::TapTarget> tapTargets() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The texts and choice of one row as painted.
    struct ShownRow {
        std::vector<std::u16string> texts;
        bool selected = false;
    };
    XoCommTerms* lines() const;
    void syncEditor();
    void fadeOutPanel();
    void switchLists(int fadeMs);
    void fadeCancel(bool in);
    std::vector<ShownRow> currentRows() const;

    QPushButton* atras_ = nullptr;
    QPushButton* switch_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPointer<QWidget> panel_;
    QPointer<QWidget> closing_;
    ui::qt::TableWidget* editorTable_ = nullptr;
    std::weak_ptr<XoCTItem> shownEditor_;
    int shownStatus_ = 0;        // the list the rows below were taken from
    bool shownEditing_ = false;  // delete mode as last shown
    QPointer<QPropertyAnimation> cancelFade_;
    std::vector<ShownRow> shownRows_;         // the rows of the last refresh
    std::vector<ShownRow> leavingRows_;       // the old list's rows while they fade out
    QPointer<QVariantAnimation> switchFade_;  // 0 to 1: the old rows fade out, then the new ones in
};

class XoCTUmbralesView : public ui::qt::ScreenView, public ui::qt::TapTargets {
  public:
    static constexpr int kRowHeight = 24;
    static constexpr int kTableTop = 125;

    XoCTUmbralesView(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QSize sizeHint() const override { return {900, 500}; }
    QPushButton* frontButton(int i) const;
    // The rows' opacity: a change of front fades the new rows in.
    double rowsOpacity() const;
    // The painted rows of the thresholds.
    std::vector<ui::qt::TapTarget> tapTargets() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    XoCTUmbrales* sheet() const;
    std::vector<QPushButton*> fronts_;
    bool refreshed_ = false;         // the rows below are shown
    std::optional<int> shownFront_;  // the front whose rows are shown (none: no front)
    QPointer<QVariantAnimation> rowsFade_;
};

}  // namespace app::dashboardsqt
