/*
 * Connects the point-of-sale list with screens that other modules make. Modules register
 * factories, and one shared set holds them until they are asked for, so registration has to come
 * before the first use. To show a key, the container on top of the detail pane is reused, or the
 * registered factory builds one that is pushed there. In the other direction, containers reach the
 * list through a link object that looks it up on the master stack at each call.
 */
#include "app/pdv/PdvScreens.h"

#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/shell/AppContext.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/BreadcrumbLink.h"
#include "app/shell/RootViewController.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

struct Factories {
    PdvScreens::DetailFactory detail;
    PdvScreens::MultiSelectFactory multiSelect;
    PdvScreens::ExtendedSearchFactory extendedSearch;
};

// Built on the first call, so registering during static initialization does not depend on the
// order in which files are initialized.
Factories& factories() {
    static Factories f;
    return f;
}

// Holds no pointer to the list between calls. The shared_ptr in each method keeps the list alive
// until the forwarded call returns, even if that call pops it. Without a list, commands do nothing
// and questions answer false or nullptr.
class ListLink final : public DetailListDelegate {
  public:
    void viewEnd() override {
        if (const auto l = list())
            l->viewEnd();
    }
    void willNavigateWithDetailController(const ui::ScreenPtr& screen, ui::IndexPath path,
                                          const std::u16string& key) override {
        if (const auto l = list())
            l->willNavigateWithDetailController(screen, path, key);
    }
    bool lastNavigationObject() override {
        const auto l = list();
        return l && l->lastNavigationObject();
    }
    void popLastObject() override {
        if (const auto l = list())
            l->popLastObject();
    }
    bool needToCatchNav() override {
        const auto l = list();
        return l && l->needToCatchNav();
    }
    bool isInEditingMode() override {
        const auto l = list();
        return l && l->isInEditingMode();
    }
    ui::ScreenPtr viewForPopOver() override {
        const auto l = list();
        return l ? l->getViewForPopOver() : nullptr;
    }

  private:
    // The topmost list of the master pane.
    static std::shared_ptr<PVRootView> list() {
        auto* n = AppContext::current().navigator;
        if (!n)
            return nullptr;
        const auto stack = n->stack(ui::Pane::master);
        // Searched from the end, which is the top of the stack, so a newer list wins over one
        // below it.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (auto l = std::dynamic_pointer_cast<PVRootView>(*it))
                return l;
        return nullptr;
    }
};

}  // namespace

void PdvScreens::registerDetail(DetailFactory f) {
    factories().detail = std::move(f);
}
void PdvScreens::registerMultiSelect(MultiSelectFactory f) {
    factories().multiSelect = std::move(f);
}
void PdvScreens::registerExtendedSearch(ExtendedSearchFactory f) {
    factories().extendedSearch = std::move(f);
}
void PdvScreens::clear() {
    factories() = Factories{};
    BreadcrumbLink::clear();
}
PdvDetailTarget* PdvScreens::detailTop(ui::Navigator& navigator) {
    const auto detail = navigator.stack(ui::Pane::detail);
    // The pointer does not own the screen: the local copy of the stack goes on return, so use it
    // only while the navigator still holds the screen.
    return detail.empty() ? nullptr : dynamic_cast<PdvDetailTarget*>(detail.back().get());
}

void PdvScreens::showInDetail(ui::Navigator& navigator, const std::u16string& key, int headType) {
    if (auto* target = detailTop(navigator)) {
        target->addDataToDetail(key, headType);
        return;
    }
    const auto& factory = detail();
    // With no factory registered, or one that returns no screen, the detail pane stays as it was.
    auto screen = factory ? factory(key) : nullptr;
    if (!screen)
        return;
    navigator.push(ui::Pane::detail, screen, true);
    if (headType != kPdvHeadOwn)
        if (auto* target = dynamic_cast<PdvDetailTarget*>(screen.get()))
            target->addDataToDetail(key, headType);
}

DetailListDelegate& PdvScreens::listLink() {
    static ListLink link;
    return link;
}
const PdvScreens::DetailFactory& PdvScreens::detail() {
    return factories().detail;
}
const PdvScreens::MultiSelectFactory& PdvScreens::multiSelect() {
    return factories().multiSelect;
}
const PdvScreens::ExtendedSearchFactory& PdvScreens::extendedSearch() {
    return factories().extendedSearch;
}

void registerPointOfSaleList() {
    MenuScreens::registerScreen(MenuScreen::pointOfSaleList, [](const MenuScreenRequest& request) -> ui::ScreenPtr {
        return std::make_shared<PVRootView>(request, makeKolvaPdvStore());
    });
}

}  // namespace app
