/*
 * Draws one of two pictures, chosen by whether the button is down, scaled to fit and centred.
 */
#include "platform/ui/qt/PictureButton.h"

#include <QtGui/QPainter>

#include "platform/ui/qt/ImageCatalogue.h"

namespace ui::qt {

PictureButton::PictureButton(ImageName normal, ImageName pressed, const QString& name, QWidget* parent)
    : QAbstractButton(parent), normal_(std::move(normal)), pressed_(std::move(pressed)) {
    const QString shown = name.isEmpty() ? ImageCatalogue::caption(normal_) : name;
    setAccessibleName(shown);
    setToolTip(shown);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ImageName& shown = isDown() ? pressed_ : normal_;
    QSizeF natural = ImageCatalogue::image(shown).size();
    // A picture without a size of its own takes the button's, so its box fills the button.
    if (natural.isEmpty())
        natural = size();
    // A 200 by 100 picture in a 50 by 50 button becomes 50 by 25, drawn 12.5 from the top.
    natural.scale(size(), Qt::KeepAspectRatio);
    const QRectF box(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2), natural);
    ImageCatalogue::draw(p, shown, box, ImageFill::stretch);
}

}  // namespace ui::qt
