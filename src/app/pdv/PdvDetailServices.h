// PdvDetailServices: what the detail container and its header use from around them, installed once for the
// process (the application at start; each test its own): the store, the on-demand download, the connection
// checks, the application delegate's observer of front-change outcomes, and the screens that the sections open,
// registered by the modules that make them. A section whose screen is not registered opens nothing.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/pdv/PdvDetailStore.h"
#include "app/pdv/PdvDownloadPort.h"
#include "app/shell/SectionScreens.h"
#include "platform/ui/Screen.h"

namespace app {

struct PdvDetailServices {
    std::shared_ptr<PdvDetailStore> store;      // the KOLVA store when null
    std::shared_ptr<PdvDownloadPort> download;  // none: the download prompt ends after its question
    std::function<bool()> checkNetwork;         // XoNetworkUtils::checkNetwork when empty
    std::function<int()> connectionStatus;      // the middleware's connection status when empty
    std::function<void()> observeFrontChange;   // the application delegate's addObserverForCambioFrente

    using ScreenFactory = SectionScreenFactory;
    // Section screens by class name ("PVGeneralInformation", "PDVAAEEController" ...).
    SectionScreenFactories screens;

    static PdvDetailServices& current();
    static void install(PdvDetailServices services);

    std::shared_ptr<PdvDetailStore> storeOrKolva();
    bool networkReachable() const;
    int status() const;
    // A new screen of the class for the key, or nullptr when none is registered.
    ui::ScreenPtr makeScreen(const std::u16string& className, const std::u16string& key) const;
};

// Registers the detail container as the screen the point-of-sale list shows a selected key in, and the partner
// screens (registerPartnerScreens).
void registerPointOfSaleDetail();
// Installs the activities and contacts as another area's partner screens (PartnerScreens).
void registerPartnerScreens();

}  // namespace app
