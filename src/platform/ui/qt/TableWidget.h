// TableWidget: the generic table over a controller's TableSource: plain and grouped styles, drawn headers and
// footers, self-drawn cells, accessories, the shadowed variant, multi-selection while editing (the rows' selected
// flags) and long press (a 0.5 s hold). Taps and long presses go to the controller as intents; the widget
// re-reads the source whenever the controller reports a change. A press that moves scrolls the rows up or down
// (a drag, not a tap), unless it has become a long press; a table that does not scroll itself moves the scrolling
// page it lies on.
//
// Long lists: the layout keeps only each row's place. A row's cell is asked for when the row is painted or its
// height is needed (TableSource::rowHeight spares even that), and a paint draws only the rows it exposes, so
// 10,000 rows cost what the rows on screen cost. Rows with wrapping text that fit it grow at the table's width.
// Editable rows (CellModel::field) get a text field over them while they are on screen, rows with a switch
// (CellModel::toggle) a switch; the source's search
// field sits above the rows.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QTimer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Table.h"
#include "platform/ui/qt/PressTracker.h"
#include "platform/ui/qt/ScreenView.h"

class QGraphicsPixmapItem;
class QGraphicsScene;
class QScrollArea;
class QScrollBar;

namespace ui::qt {

class SwitchWidget;
class TableCanvas;
class TextFieldWidget;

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
    QScrollArea* scrollArea() const { return scroll_; }
    // The search field above the rows, while the source has one.
    TextFieldWidget* searchField() const { return search_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeChildren();
    void syncSearchField();
    // Lays the rows out at the table's width, or beside the vertical scroll bar when they need one.
    void layoutRows();
    QRectF visibleRect() const;

    QScrollArea* scroll_ = nullptr;
    TableCanvas* canvas_ = nullptr;
    TextFieldWidget* search_ = nullptr;
};

class TableCanvas : public QWidget {
  public:
    struct Item {
        enum class Kind { header, row, footer } kind = Kind::row;
        IndexPath path;
        QRectF rect;
    };

    TableCanvas(const ScreenPtr& screen, QWidget* parent);
    // Lays the rows out `width` wide; `narrowedBy` is what the scroll bar took of the table's full width.
    void relayout(int width, int narrowedBy = 0);
    const std::vector<Item>& items() const { return items_; }
    // The items that meet `area` (canvas coordinates), in order.
    std::pair<std::size_t, std::size_t> itemsIn(const QRectF& area) const;
    // The rows the last paint drew (tests).
    int lastPaintedRows() const { return lastPaintedRows_; }
    // Whether the row pressed last was held long enough to be a long press (a finger lifts once it was).
    bool longPressFired() const { return longPressFired_; }
    // The drop shadow the last blurred text shadow was drawn with; none before one was drawn (tests).
    const QGraphicsEffect* blurredShadow() const;
    // Text fields over the editable rows in `visible`, switches over the rows with one; those of rows gone or out
    // of view go.
    void syncFields(const QRectF& visible);
    TextFieldWidget* fieldFor(const std::u16string& id) const;
    SwitchWidget* switchFor(IndexPath path) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const TableSource* source() const;
    // The vertical bar that a drag moves: the table's own, or that of the nearest scroll area around it that scrolls.
    QScrollBar* verticalBar() const;
    std::optional<IndexPath> rowAt(QPointF p) const;
    void paintRow(QPainter& p, const Item& item, const TableSource& src);
    // Draws what `draw` paints within `area` with the shadow blurred under it.
    void paintBlurredShadow(QPainter& p, const QRectF& area, const DrawShadow& shadow,
                            const std::function<void(QPainter&)>& draw);
    // The switch of a row with one, made or kept, showing the cell's state.
    QPointer<SwitchWidget> syncSwitch(const Item& item, const CellModel& cell);
    void paintHeader(QPainter& p, const Item& item, const std::optional<HeaderModel>& model, bool footer);

    std::weak_ptr<Screen> screen_;
    std::vector<Item> items_;
    int narrowedBy_ = 0;
    std::map<std::u16string, QPointer<TextFieldWidget>> fields_;
    std::map<std::pair<int, int>, QPointer<SwitchWidget>> switches_;
    // The drop shadow that blurred text shadows are drawn through (made on first use).
    QGraphicsScene* shadowScene_ = nullptr;
    QGraphicsPixmapItem* shadowItem_ = nullptr;
    int lastPaintedRows_ = 0;
    QTimer longPress_;
    std::optional<IndexPath> pressed_;
    bool longPressFired_ = false;
    // A press that moves scrolls the rows as a finger would, from where the bar stood when it went down.
    PressTracker drag_;
    int dragFrom_ = 0;
};

}  // namespace ui::qt
