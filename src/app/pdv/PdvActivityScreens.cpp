/*
 * Puts three factory functions into the services' screen map under their class names, where
 * makeScreen looks them up; registering again overwrites the earlier entries.
 */
#include "app/pdv/PdvActivityScreens.h"

#include "app/pdv/PVActivations.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/XoSegmentacion.h"

namespace app {

void registerSegmentationAndActivityScreens(PdvDetailServices& services) {
    services.screens[pdv_screens::kSegmentacion] = makeXoSegmentacion;
    services.screens[pdv_screens::kActivations] = makePVActivations;
    services.screens[pdv_screens::kActivities] = makePVActivities;
}

}  // namespace app
