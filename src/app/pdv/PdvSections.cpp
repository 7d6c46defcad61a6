/*
 * Fills the screen table of the current detail services with one factory per section. Each entry
 * is a lambda that receives a point-of-sale key and returns a newly made shared screen for it, so
 * no screen is built here. Assigning through operator[] means a second call overwrites the same
 * entries.
 */
#include "app/pdv/PdvSections.h"

#include "app/pdv/PVContact.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSectionNavigation.h"

namespace app {

void registerPointOfSaleSections() {
    auto& screens = PdvDetailServices::current().screens;
    screens[pdv_screens::kGeneralInformation] = [](const std::u16string& key) {
        return std::make_shared<PVGeneralInformation>(key);
    };
    screens[pdv_screens::kOrigin] = [](const std::u16string& key) { return std::make_shared<PVOrigin>(key); };
    screens[pdv_screens::kStatus] = [](const std::u16string& key) { return std::make_shared<PVStatus>(key); };
    screens[pdv_screens::kOther] = [](const std::u16string& key) { return std::make_shared<PVOther>(key); };
    screens[pdv_screens::kComment] = [](const std::u16string& key) { return std::make_shared<PVComment>(key); };
    // The contact screen also needs a role, so this factory supplies kPdvRole next to the key.
    screens[pdv_screens::kContact] = [](const std::u16string& key) {
        return std::make_shared<PVContact>(key, std::u16string(kPdvRole));
    };
}

}  // namespace app
