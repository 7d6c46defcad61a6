// The widgets of the commercial terms: the lines screen with its sliding line editor (the editor's fields are a
// table of editable cells) and the discount thresholds sheet with its front switch.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

#include "platform/ui/qt/ScreenView.h"

class QMouseEvent;
class QPaintEvent;
class QPropertyAnimation;
class QPushButton;

namespace ui::qt {
class TableWidget;
}

namespace app {
class XoCTItem;
class XoCommTerms;
class XoCTUmbrales;
}  // namespace app

namespace app::dashboardsqt {

// Registers the commercial-terms and special-agreement views.
void registerCommTermsViews();

class XoCommTermsView : public ui::qt::ScreenView {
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

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    XoCommTerms* lines() const;
    void syncEditor();

    QPushButton* atras_ = nullptr;
    QPushButton* switch_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPointer<QWidget> panel_;
    ui::qt::TableWidget* editorTable_ = nullptr;
    std::weak_ptr<XoCTItem> shownEditor_;
};

class XoCTUmbralesView : public ui::qt::ScreenView {
  public:
    static constexpr int kRowHeight = 24;
    static constexpr int kTableTop = 125;

    XoCTUmbralesView(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;
    QSize sizeHint() const override { return {900, 500}; }
    QPushButton* frontButton(int i) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    XoCTUmbrales* sheet() const;
    std::vector<QPushButton*> fronts_;
};

}  // namespace app::dashboardsqt
