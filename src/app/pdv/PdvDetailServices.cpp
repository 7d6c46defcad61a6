/*
 * Holds the process's one set of detail services, with fallbacks for what was not installed, and
 * wires the detail container into the rest of the application. Registration fills the screen map
 * of current(), and makeScreen later looks a section's factory up there by class name. Install
 * must therefore come before registration, because it replaces the whole object, screen map
 * included.
 */
#include "app/pdv/PdvDetailServices.h"

#include "app/pdv/IBViewController.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PdvActivityScreens.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/XoLocalViewController.h"
#include "app/pdv/XoVolumePotential.h"
#include "app/shell/PartnerScreens.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoNetworkUtils.h"

namespace app {

PdvDetailServices& PdvDetailServices::current() {
    static PdvDetailServices services;
    return services;
}

void PdvDetailServices::install(PdvDetailServices services) {
    current() = std::move(services);
}

std::shared_ptr<PdvDetailStore> PdvDetailServices::storeOrKolva() {
    // The fallback is kept in the member, so later calls share one store instead of making a new
    // one each time.
    if (!store)
        store = makeKolvaPdvDetailStore();
    return store;
}

bool PdvDetailServices::networkReachable() const {
    return checkNetwork ? checkNetwork() : XoNetworkUtils::checkNetwork();
}

int PdvDetailServices::status() const {
    return connectionStatus ? connectionStatus() : SupportServices::current().connectionStatus();
}

ui::ScreenPtr PdvDetailServices::makeScreen(const std::u16string& className, const std::u16string& key) const {
    const auto it = screens.find(className);
    // A name registered with an empty function counts as unregistered; calling it would throw
    // std::bad_function_call.
    return it == screens.end() || !it->second ? nullptr : it->second(key);
}

void registerPartnerScreens() {
    auto& partner = PartnerScreens::current();
    partner.activities = [](const std::u16string& key, const std::u16string& role) -> ui::ScreenPtr {
        auto activities = std::make_shared<PVActivities>(key);
        activities->setBpRol(role);
        return activities;
    };
    partner.contacts = [](const std::u16string& key, ui::Screen* master) -> ui::ScreenPtr {
        auto contacts = std::make_shared<PVContact>(key, std::nullopt);
        contacts->setMaster(master);
        return contacts;
    };
}

void registerPointOfSaleDetail() {
    PVController::registerClass();
    registerSegmentationAndActivityScreens(PdvDetailServices::current());
    registerVolumeScreens(PdvDetailServices::current());
    registerInstalledBaseScreens(PdvDetailServices::current());
    registerDeduplication();
    XoLocalViewController::registerClass();
    registerPartnerScreens();
    // Each call makes a new container for its key and links it to the list before handing it over.
    PdvScreens::registerDetail([](const std::u16string& key) -> ui::ScreenPtr {
        auto detail = std::make_shared<PVController>(false, key);
        detail->setDelegate(&PdvScreens::listLink());
        return detail;
    });
}

}  // namespace app
