/*
 * Paints a map from the tiles, pins and selection its model reports, and turns mouse input into
 * pan, tap and zoom calls on that model. The input handlers paint nothing themselves: the
 * observers set in the constructor schedule an update, and paintEvent then reads the model afresh.
 * Painting goes from back to front, tiles, wash, pins and callout, so a later layer covers an
 * earlier one. Pins, their tap boxes and the callout all project coordinates with the model at the
 * current widget size, which keeps them in agreement.
 */
#include "platform/ui/qt/MapView.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {
namespace {

constexpr double kPinHeadRadius = 8;
constexpr int kCalloutPadding = 10;
constexpr int kCalloutGap = 4;

QFont calloutTitleFont() {
    return toQFont(FontSpec::boldSystem(15));
}

QFont calloutSubtitleFont() {
    return toQFont(FontSpec::system(12));
}

}  // namespace

MapView::MapView(std::shared_ptr<MapModel> model, std::shared_ptr<TileLoader> loader, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), tiles_(std::move(loader)) {
    setObjectName(QStringLiteral("mapView"));
    // The model is shared and may outlive the widget, so the observers hold a QPointer, which
    // turns null when the widget goes.
    QPointer<MapView> self(this);
    model_->setChangedObserver([self] {
        if (self)
            self->update();
    });
    tiles_.setLoadedObserver([self] {
        if (self)
            self->update();
    });
}

MapView::~MapView() {
    model_->setChangedObserver(nullptr);
}

// Decodes the bytes of a url once and keeps the result under that url, a failure too: its null
// image stays in the map, so bad data is not decoded again at the next paint. The returned pointer
// stays valid while other images are added, since a std::map does not move its nodes.
const QImage* MapView::decoded(const MapTiles::Source& source) {
    auto it = images_.find(source.url);
    if (it == images_.end()) {
        QImage image;
        image.loadFromData(source.bytes->data(), static_cast<int>(source.bytes->size()));
        it = images_.emplace(source.url, std::move(image)).first;
    }
    return it->second.isNull() ? nullptr : &it->second;
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kNeutralBackground);
    const Size view = viewSize();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& tile : model_->visibleTiles(view)) {
        const auto source = tiles_.resolve(tile.key, model_->tileUrlTemplate());
        // Without a source the background filled above stays visible in the tile's place.
        if (!source) {
            continue;
        }
        if (const QImage* image = decoded(*source)) {
            // The part is in 256-pixel tile coordinates; a tile image of another size scales with it.
            const double sx = image->width() / kTileSize, sy = image->height() / kTileSize;
            // An image 512 pixels wide gives sx = 2, so a part at x 128 and 128 wide reads the
            // pixels from 256 to 512.
            const QRectF part(source->part.x() * sx, source->part.y() * sy, source->part.width() * sx,
                              source->part.height() * sy);
            p.drawImage(toQRect(tile.rect), *image, part);
        }
    }
    if (model_->mapType() != MapType::standard) {
        // The wash goes on after the tiles and before the pins, so the pins and the callout keep
        // their own colours.
        const int alpha = model_->mapType() == MapType::satellite ? 110 : 70;
        p.fillRect(rect(), QColor(30, 60, 35, alpha));
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& pin : model_->pins()) {
        paintPin(p, pin);
    }
    paintCallout(p);
}

void MapView::paintPin(QPainter& p, const MapPin& pin) const {
    const QPointF tip = toQPoint(model_->pointFor(pin.coordinate, viewSize()));
    // The head's centre lies one radius and a pixel below the top of the pin's box, which leaves
    // room for the outline.
    const QPointF head(tip.x(), tip.y() - kPinSize.height + kPinHeadRadius + 1);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(tip, head);
    p.setPen(QPen(toQColor(pin.color).darker(140), 1));
    p.setBrush(toQColor(pin.color));
    p.drawEllipse(head, kPinHeadRadius, kPinHeadRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(head + QPointF(-2.5, -2.5), 2.5, 2.5);
}

std::vector<TapTarget> MapView::tapTargets() const {
    std::vector<TapTarget> out;
    for (const MapPin& pin : model_->pins()) {
        const QPointF tip = toQPoint(model_->pointFor(pin.coordinate, viewSize()));
        // Clipping to the widget leaves a pin outside the view with an empty box, and such a pin
        // is not listed.
        const QRect box =
            QRectF(tip.x() - kPinSize.width / 2, tip.y() - kPinSize.height, kPinSize.width, kPinSize.height).toRect() &
            rect();
        if (!box.isEmpty())
            out.push_back({box, QStringLiteral("chincheta ") + toQString(pin.title)});
    }
    return out;
}

QRect MapView::calloutRect() const {
    const auto selected = model_->selectedPin();
    if (!selected) {
        return {};
    }
    // The selected index has to lie within pins(); it is not checked here.
    const MapPin& pin = model_->pins()[static_cast<std::size_t>(*selected)];
    const QFontMetrics title(calloutTitleFont(), this), subtitle(calloutSubtitleFont(), this);
    int textWidth = std::max(pin.title.empty() ? 0 : title.horizontalAdvance(toQString(pin.title)),
                             pin.subtitle.empty() ? 0 : subtitle.horizontalAdvance(toQString(pin.subtitle)));
    int textHeight = (pin.title.empty() ? 0 : title.height()) + (pin.subtitle.empty() ? 0 : subtitle.height());
    textWidth = std::max(textWidth + 2, 40);  // a little room for rounding between measuring and drawing
    textHeight = std::max(textHeight, title.height());
    // In a widget 300 wide, a text of 400 asks for 402 + 20 = 422 but gets 300 - 8 = 292;
    // paintCallout then shortens the text to fit.
    const int w = std::min(width() - 2 * kCalloutGap, textWidth + 2 * kCalloutPadding);
    const int h = textHeight + 2 * kCalloutPadding;
    const QPointF tip = toQPoint(model_->pointFor(pin.coordinate, viewSize()));
    // Centred on the pin, then pushed inside the side gaps. The inner max keeps the upper bound
    // from falling below the lower one in a narrow widget, which std::clamp requires.
    const int x =
        std::clamp(static_cast<int>(tip.x()) - w / 2, kCalloutGap, std::max(kCalloutGap, width() - w - kCalloutGap));
    const int y = static_cast<int>(tip.y() - kPinSize.height) - kCalloutGap - h;
    return QRect(x, y, w, h);
}

void MapView::paintCallout(QPainter& p) const {
    const QRect box = calloutRect();
    if (box.isEmpty()) {
        return;
    }
    // A box that is not empty means calloutRect found a selected pin, so the optional has a value
    // here.
    const MapPin& pin = model_->pins()[static_cast<std::size_t>(*model_->selectedPin())];
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(QColor(255, 255, 255, 240));
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QRect text = box.adjusted(kCalloutPadding, kCalloutPadding, -kCalloutPadding, -kCalloutPadding);
    if (!pin.title.empty()) {
        p.setFont(calloutTitleFont());
        p.setPen(Qt::black);
        const int h = QFontMetrics(p.font()).height();
        p.drawText(QRect(text.x(), text.y(), text.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(toQString(pin.title), Qt::ElideRight, text.width()));
        // The subtitle starts below the title; without a title it takes the top line.
        text.setTop(text.top() + h);
    }
    if (!pin.subtitle.empty()) {
        p.setFont(calloutSubtitleFont());
        p.setPen(QColor(80, 80, 80));
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                   QFontMetrics(p.font()).elidedText(toQString(pin.subtitle), Qt::ElideRight, text.width()));
    }
}

void MapView::mousePressEvent(QMouseEvent* event) {
    press_.press(event->position());
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF step = press_.move(event->position());
    if (!step.isNull()) {
        // The step stays null until the drag begins, and the first one covers the whole way from
        // the press: pressed at x 100, a move to 104 pans nothing and the next to 108 pans by 8.
        model_->panBy({step.x(), step.y()}, viewSize());
    }
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (press_.release()) {
        model_->tap({event->position().x(), event->position().y()}, viewSize());
    }
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event) {
    // A notch of the wheel zooms by a factor of the square root of two.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) {
        // One notch gives 2^0.5, about 1.41, two give 2, and one notch back gives about 0.71.
        // Finer wheels that report part of a notch zoom by the matching fraction.
        model_->zoomBy(std::exp2(notches / 2));
    }
    event->accept();
}

}  // namespace ui::qt
