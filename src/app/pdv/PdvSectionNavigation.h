// Which screen each section of the point-of-sale menu opens, by company mode and environment, and the back-end
// pages the detail container opens. Pure rules; the container does the opening (the screens' class names are in
// the shell's SectionScreens.h, since other areas make them).
#pragma once

#include <string>
#include <string_view>

#include "app/shell/SectionScreens.h"

namespace app {

enum class PdvSectionTarget {
    none,
    generalInformation,    // navegacionPVGenInf
    activities,            // navegacionACTVT
    specialAgreements,     // navegacionAAEE: PDVAAEEController
    commercialTerms,       // navegacionCOMMTERMS: XoCommTermsMain
    installedBase,         // navegacionIB: IBViewController
    monthlySales,          // navegacionPDVInfVentasMensual: PDVInfoVentasViewController
    actionsPage,           // navegacionAcciones: the commercial-actions page
    activations,           // navegacionACTIVATIONS: PVActivations
    alerts,                // navegacionALERTS: XoAlertList
    dailySales,            // navegacionPDVInfVentasDiario: PDVInfoVentasDiarioViewController
    commercialConditions,  // navegacionCondicionComerciales: CondicionesComercialesViewController
    profitAndLoss,         // navegacionCuentaResultado: PDVCuentaResultadoVOQViewController
    financialSituation,    // navegacionSitFinanciera: SituacionFinancieraViewController
};

PdvSectionTarget sectionTarget(std::u16string_view companyMode, std::u16string_view environment, int section);

// Back-end pages, on the back end's own address (BackendSession's backendBaseUrl); empty without a server name.
std::string directoryServletUrl();
std::string workflowUrl();
// The sales report of a point of sale; empty for an empty key.
std::string salesReportUrl(std::u16string_view key);

// Request types of the web container.
inline constexpr int kWebVisitHistory = 3;
inline constexpr int kWebActions = 4;
inline constexpr int kWebWorkflow = 7;
inline constexpr int kWebSalesReport = 9;

}  // namespace app
