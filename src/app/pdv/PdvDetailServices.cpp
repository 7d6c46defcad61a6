#include "app/pdv/PdvDetailServices.h"

#include "app/pdv/PVController.h"
#include "app/pdv/PdvActivityScreens.h"
#include "app/pdv/PVRootView.h"
#include "app/shell/AppContext.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoNetworkUtils.h"
#include "platform/ui/Navigator.h"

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

namespace {

// The point-of-sale list as the detail containers see it: the master pane under the navigator.
class ListLink final : public PVControllerDelegate {
  public:
    static ListLink& instance() {
        static ListLink link;
        return link;
    }
    void viewEnd() override {
        if (auto* n = nav(); n && n->stack(ui::Pane::master).size() > 1)
            n->pop(ui::Pane::master, true);
    }
    void willNavigateWithDetailController(const ui::ScreenPtr& screen, ui::IndexPath path,
                                          const std::u16string& key) override {
        auto* n = nav();
        if (!n)
            return;
        auto root = std::make_shared<PVController>(true, key);
        root->setIsPushed(true);
        root->setSelectedPath(path);
        root->setDetailController(screen);
        root->setHasDetailNavigation(true);
        root->setDelegate(this);
        root->reloadData();
        n->push(ui::Pane::master, root, true);
    }
    bool lastNavigationObject() override { return list() != nullptr; }
    void popLastObject() override {
        if (auto* n = nav(); n && n->stack(ui::Pane::master).size() > 1)
            n->pop(ui::Pane::master, true);
    }
    bool isInEditingMode() override {
        const auto l = list();
        return l && l->isEditing();
    }

  private:
    static ui::Navigator* nav() { return AppContext::current().navigator; }
    // The list when it is the master pane's top screen.
    static std::shared_ptr<PVRootView> list() {
        auto* n = nav();
        if (!n)
            return nullptr;
        const auto stack = n->stack(ui::Pane::master);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<PVRootView>(stack.back());
    }
};

}  // namespace

void registerPointOfSaleDetail() {
    PVController::registerClass();
    registerSegmentationAndActivityScreens(PdvDetailServices::current());
    PdvScreens::registerDetail([](const std::u16string& key) -> ui::ScreenPtr {
        auto detail = std::make_shared<PVController>(false, key);
        detail->setDelegate(&ListLink::instance());
        return detail;
    });
}

}  // namespace app
