#include "app/pdv/PdvScreens.h"

#include "app/pdv/PVRootView.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/RootViewController.h"

namespace app {

namespace {

struct Factories {
    PdvScreens::DetailFactory detail;
    PdvScreens::MultiSelectFactory multiSelect;
    PdvScreens::ExtendedSearchFactory extendedSearch;
    std::weak_ptr<XoNavViewController> breadcrumb;
    XoNavViewControllerDelegate* breadcrumbDelegate = nullptr;  // what this module made the delegate
};

Factories& factories() {
    static Factories f;
    return f;
}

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
}
void PdvScreens::registerBreadcrumb(std::weak_ptr<XoNavViewController> breadcrumb) {
    factories().breadcrumb = std::move(breadcrumb);
    factories().breadcrumbDelegate = nullptr;
}
void PdvScreens::catchBreadcrumb(XoNavViewControllerDelegate* delegate) {
    auto& f = factories();
    if (const auto crumbs = f.breadcrumb.lock()) {
        crumbs->setDelegate(delegate);
        f.breadcrumbDelegate = delegate;
    }
}
void PdvScreens::releaseBreadcrumb(XoNavViewControllerDelegate* delegate) {
    auto& f = factories();
    if (!delegate || f.breadcrumbDelegate != delegate)
        return;
    f.breadcrumbDelegate = nullptr;
    if (const auto crumbs = f.breadcrumb.lock())
        crumbs->setDelegate(nullptr);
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
