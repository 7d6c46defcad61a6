#include "app/dashboards/qt/PictureButton.h"

#include <QtGui/QPainter>

#include "app/dashboards/Texts.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"

namespace app::dashboardsqt {

PictureButton::PictureButton(ui::ImageName normal, ui::ImageName pressed, const QString& name, QWidget* parent)
    : QAbstractButton(parent), normal_(std::move(normal)), pressed_(std::move(pressed)) {
    setAccessibleName(name);
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ui::ImageName& shown = isDown() ? pressed_ : normal_;
    QSizeF natural = ui::qt::ImageCatalogue::image(shown).size();
    if (natural.isEmpty())
        natural = size();
    natural.scale(size(), Qt::KeepAspectRatio);
    const QRectF box(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2), natural);
    ui::qt::ImageCatalogue::draw(p, shown, box, ui::ImageFill::stretch);
}

QString linkCaption(const ui::ImageName& image) {
    for (const auto& [name, caption] : dashboard_texts::kLinkCaptions)
        if (image.name == name)
            return ui::qt::toQString(caption);
    return {};
}

}  // namespace app::dashboardsqt
