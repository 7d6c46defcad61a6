/*
 * Takes a link's caption from the image catalogue by its picture's name.
 */
#include "app/dashboards/qt/PictureButton.h"

#include "platform/ui/qt/ImageCatalogue.h"

namespace app::dashboardsqt {

QString linkCaption(const ui::ImageName& image) { return ui::qt::ImageCatalogue::caption(image); }

}  // namespace app::dashboardsqt
