// ImageCatalogue: renders named images from the ImageTable's recipes (our own SVGs through QSvgRenderer,
// gradients, display lists). A pressed-state name is its base image tinted darker; any name without a recipe is
// a placeholder: a rounded grey box with the name's initials, never an empty image.
#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include "platform/ui/Image.h"

class QPainter;

namespace ui::qt {

class ImageCatalogue {
  public:
    // The image at the pixel size (the recipe's natural size when empty). Each name and size is rendered once
    // and kept (a few dozen megabytes at most) until the image table changes; any thread.
    static QImage image(const ImageName& name, QSize size = {});
    // Draws the image into the rectangle, stretched or repeated. A stretched image with a caption has it drawn
    // over it as text (recorded for the fit check), kept within `captionRoom` too when that is given (the part of
    // the rectangle that nothing drawn later covers).
    static void draw(QPainter& painter, const ImageName& name, const QRectF& rect, ImageFill fill,
                     const QRectF& captionRoom = {});
    // The caption drawn over the image (a pressed state's is its base's); empty for an image without one.
    static QString caption(const ImageName& name);
    // Whether the name would be drawn as the placeholder.
    static bool isPlaceholder(const ImageName& name);
};

}  // namespace ui::qt
