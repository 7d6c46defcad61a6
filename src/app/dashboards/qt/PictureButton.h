// The dashboards' picture buttons are the kit's; a links bar's picture shows and is named by its caption.
#pragma once

#include "platform/ui/qt/PictureButton.h"

namespace app::dashboardsqt {

using ui::qt::PictureButton;

// What a links bar's picture reads ("" for a picture that is not a link).
QString linkCaption(const ui::ImageName& image);

}  // namespace app::dashboardsqt
