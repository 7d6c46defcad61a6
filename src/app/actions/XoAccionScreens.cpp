/*
 * Hooks the commercial-action screens into the menu and the activations through two callbacks,
 * which run later, whenever such a screen is asked for.
 */
#include "app/actions/XoAccionScreens.h"

#include <memory>

#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/pdv/PVActivations.h"
#include "app/shell/AppContext.h"
#include "app/shell/RootViewController.h"
#include "platform/ui/Navigator.h"

namespace app {

ui::ScreenPtr makeEmptyActionDetail() {
    return std::make_shared<XoAccionDetalle>();
}

void registerActionScreens() {
    MenuScreens::registerScreen(MenuScreen::actionList, [](const MenuScreenRequest& request) -> ui::ScreenPtr {
        auto detail = std::dynamic_pointer_cast<XoAccionDetalle>(request.detail);
        // The cast yields null for a missing detail and for one of another class; both get a fresh
        // one.
        if (!detail)
            detail = std::make_shared<XoAccionDetalle>();
        return std::make_shared<XoAccionPrincipal>(std::move(detail));
    });
    PVActivations::setActionOpener([](PVActivations& from, const std::u16string& objRef) {
        if (objRef.empty())
            return;
        // The calling screen's own navigator comes first and the application's is the fallback;
        // without either, nothing opens.
        auto* n = from.navigator() ? from.navigator() : AppContext::current().navigator;
        if (!n)
            return;
        auto detail = std::make_shared<XoAccionDetalle>();
        detail->navegacionDesdeActivacion(objRef);
        n->push(from.pane().value_or(ui::Pane::detail), detail, true);
    });
}

}  // namespace app
