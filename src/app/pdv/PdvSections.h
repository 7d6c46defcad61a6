// Registers the section screens of a point of sale (general information, origins, status, other data, comment,
// contact persons) with the detail container's section menu.
#pragma once

namespace app {

void registerPointOfSaleSections();

}  // namespace app
