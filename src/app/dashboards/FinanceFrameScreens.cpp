// The finance screens as the point-of-sale container's sections open them, by class name.
#include <memory>

#include "app/dashboards/CondicionesComerciales.h"
#include "app/dashboards/FinanceFrame.h"
#include "app/dashboards/PagosBloqueos.h"
#include "app/dashboards/RutasFrecuencias.h"
#include "app/dashboards/SituacionFinanciera.h"
#include "app/shell/SectionScreens.h"

namespace app {

// Fills the table that maps a section's class name to a factory. Assignment by name means that
// registering again replaces the entries instead of adding second ones.
void registerFinanceScreens(SectionScreenFactories& screens) {
    FinanceFrameScreen::registerClasses();
    // The lambdas capture nothing and build a new controller at each call, so two openings of a
    // section share no screen object and the key is known from construction.
    screens[pdv_screens::kFinancialSituation] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<SituacionFinancieraViewController>(key);
    };
    screens[pdv_screens::kConditions] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<CondicionesComercialesViewController>(key);
    };
    screens[pdv_screens::kRoutes] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<rutasFrecuenciasViewController>(key);
    };
    screens[pdv_screens::kPayments] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<pagosBloqueosViewController>(key);
    };
}

}  // namespace app
