// PartnerScreens: the screens of a business partner that the point-of-sale area makes and another area opens for
// its own partners (the distributor detail's "Actividades" and "Contactos"). The point-of-sale area installs them
// as its detail is registered; until then such a section opens nothing.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Screen.h"

namespace app {

struct PartnerScreens {
    // The partner's activities, for its role ("D" a distributor).
    std::function<ui::ScreenPtr(const std::u16string& key, const std::u16string& role)> activities;
    // The partner's contact persons, `master` the container that opens them.
    std::function<ui::ScreenPtr(const std::u16string& key, ui::Screen* master)> contacts;

    static PartnerScreens& current();
};

}  // namespace app
