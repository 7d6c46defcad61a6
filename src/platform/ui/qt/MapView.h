// MapView: our own map widget over a MapModel. It draws the model's tiles (fetched through MapTiles; a missing
// tile is drawn from a loaded lower zoom, or as the neutral background), the pins with their tips on their
// coordinates and the callout of the selected pin. A drag pans the map, the wheel zooms it, a tap selects the pin
// under it or clears the selection. The satellite and hybrid types draw the same tiles under a darker wash: the
// tile set has one look.
#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <map>
#include <memory>
#include <string>

#include "platform/ui/MapModel.h"
#include "platform/ui/qt/PressTracker.h"
#include "platform/ui/qt/TapTargets.h"

namespace ui::qt {

class MapView : public QWidget, public TapTargets {
  public:
    MapView(std::shared_ptr<MapModel> model, std::shared_ptr<TileLoader> loader, QWidget* parent);
    ~MapView() override;

    const std::shared_ptr<MapModel>& model() const { return model_; }
    // The selected pin's callout in widget coordinates, empty when none is shown.
    QRect calloutRect() const;
    Size viewSize() const { return {1.0 * width(), 1.0 * height()}; }
    // The pins' boxes (a tap selects the pin) and the map beside them (a tap clears the selection).
    std::vector<TapTarget> tapTargets() const override;

    static inline const QColor kNeutralBackground{232, 230, 225};

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    const QImage* decoded(const MapTiles::Source& source);
    void paintPin(QPainter& p, const MapPin& pin) const;
    void paintCallout(QPainter& p) const;

    std::shared_ptr<MapModel> model_;
    MapTiles tiles_;
    std::map<std::string, QImage> images_;
    PressTracker press_;
};

}  // namespace ui::qt
