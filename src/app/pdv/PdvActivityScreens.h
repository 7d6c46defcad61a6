// Registers the segmentation, activations and activity-tab screens with the detail container's section menu.
#pragma once

#include "app/pdv/PdvDetailServices.h"

namespace app {

void registerSegmentationAndActivityScreens(PdvDetailServices& services);

}  // namespace app
