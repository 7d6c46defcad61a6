#include "app/pdv/PdvDetailServices.h"

#include "app/pdv/IBViewController.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PdvActivityScreens.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/XoLocalViewController.h"
#include "app/pdv/XoVolumePotential.h"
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
    return it == screens.end() || !it->second ? nullptr : it->second(key);
}

void registerPointOfSaleDetail() {
    PVController::registerClass();
    registerSegmentationAndActivityScreens(PdvDetailServices::current());
    registerVolumeScreens(PdvDetailServices::current());
    registerInstalledBaseScreens(PdvDetailServices::current());
    registerDeduplication();
    XoLocalViewController::registerClass();
    PdvScreens::registerDetail([](const std::u16string& key) -> ui::ScreenPtr {
        auto detail = std::make_shared<PVController>(false, key);
        detail->setDelegate(&PdvScreens::listLink());
        return detail;
    });
}

}  // namespace app
