// TableWidget: the generic table over a controller's TableSource: plain and grouped styles, drawn headers and
// footers, self-drawn cells, accessories, the shadowed variant, multi-selection while editing (the rows' selected
// flags) and long press (a 0.5 s hold). Taps and long presses go to the controller as intents; the widget
// re-reads the source whenever the controller reports a change.
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QTimer>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Table.h"
#include "platform/ui/qt/ScreenView.h"

class QScrollArea;

namespace ui::qt {

class TableCanvas;

class TableWidget : public ScreenView {
  public:
    static constexpr int kLongPressMs = 500;

    TableWidget(ScreenPtr screen, QWidget* parent);
    void refresh() override;

    // For tests and for the navigator: what is laid out where, in the canvas's coordinates.
    int sectionCount() const;
    int rowCount() const;
    std::vector<std::u16string> headerTitles() const;
    std::optional<QRectF> rectFor(IndexPath path) const;
    TableCanvas* canvas() const { return canvas_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QScrollArea* scroll_ = nullptr;
    TableCanvas* canvas_ = nullptr;
};

class TableCanvas : public QWidget {
  public:
    struct Item {
        enum class Kind { header, row, footer } kind = Kind::row;
        IndexPath path;
        QRectF rect;
    };

    TableCanvas(const ScreenPtr& screen, QWidget* parent);
    void relayout(int width);
    const std::vector<Item>& items() const { return items_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const TableSource* source() const;
    std::optional<IndexPath> rowAt(QPointF p) const;
    void paintRow(QPainter& p, const Item& item, const TableSource& src);
    void paintHeader(QPainter& p, const Item& item, const std::optional<HeaderModel>& model, bool footer);

    std::weak_ptr<Screen> screen_;
    std::vector<Item> items_;
    QTimer longPress_;
    std::optional<IndexPath> pressed_;
    bool longPressFired_ = false;
};

}  // namespace ui::qt
