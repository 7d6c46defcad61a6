// CardListWidget: renders a CardListSource as a row of cards that scrolls sideways. Only the cards inside the
// widget are asked for and painted. A mouse drag or a wheel scrolls the row (the tablet's swipe); a press and
// release on one card without a drag is a tap, which goes to the source's tapCard. The widget keeps the source
// alive; reload() re-reads it after the controller changed it. A card is filled once, when it first comes into
// view (and again after a reload or at another size), not at every paint.
#pragma once

#include <QtWidgets/QWidget>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ui/CardList.h"
#include "platform/ui/qt/PressTracker.h"
#include "platform/ui/qt/TapTargets.h"

namespace ui::qt {

class CardListWidget : public QWidget, public TapTargets {
  public:
    CardListWidget(std::shared_ptr<CardListSource> source, QWidget* parent);

    const std::shared_ptr<CardListSource>& source() const { return source_; }
    // Re-reads the number of cards and their width, keeps the offset where it still fits, repaints.
    void reload();
    double offset() const { return offset_; }
    void setOffset(double offset);
    CardListLayout layout() const;
    // The cards in view that take a tap.
    std::vector<TapTarget> tapTargets() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    const CardModel& cardAt(int index, Size size);

    std::shared_ptr<CardListSource> source_;
    std::map<int, std::pair<Size, CardModel>> cards_;  // the filled cards, by index
    double offset_ = 0;
    PressTracker press_;
    double pressOffset_ = 0;
    std::optional<int> pressedCard_;
};

}  // namespace ui::qt
