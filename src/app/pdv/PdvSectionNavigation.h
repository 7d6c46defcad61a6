// Which screen each section of the point-of-sale menu opens, by company mode and environment, and the back-end
// pages the detail container opens. Pure rules; the container does the opening.
#pragma once

#include <string>
#include <string_view>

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

// Class names of the section screens.
namespace pdv_screens {
inline constexpr char16_t kGeneralInformation[] = u"PVGeneralInformation";
inline constexpr char16_t kSegmentacion[] = u"XoSegmentacion";
inline constexpr char16_t kVolumePotential[] = u"XoVolumePotential";
inline constexpr char16_t kContact[] = u"PVContact";
inline constexpr char16_t kOrigin[] = u"PVOrigin";
inline constexpr char16_t kStatus[] = u"PVStatus";
inline constexpr char16_t kOther[] = u"PVOther";
inline constexpr char16_t kComment[] = u"PVComment";
inline constexpr char16_t kRoutes[] = u"rutasFrecuenciasViewController";
inline constexpr char16_t kPayments[] = u"pagosBloqueosViewController";
inline constexpr char16_t kActivities[] = u"PVActivities";
inline constexpr char16_t kActivityDetail[] = u"XoActivityDetail";
inline constexpr char16_t kWeekCalendar[] = u"XoWeekCalendar";
inline constexpr char16_t kAAEE[] = u"PDVAAEEController";
inline constexpr char16_t kCommTermsMain[] = u"XoCommTermsMain";
inline constexpr char16_t kCommTerms[] = u"XoCommTerms";
inline constexpr char16_t kInstalledBase[] = u"IBViewController";
inline constexpr char16_t kMonthlySales[] = u"PDVInfoVentasViewController";
inline constexpr char16_t kDailySales[] = u"PDVInfoVentasDiarioViewController";
inline constexpr char16_t kActivations[] = u"PVActivations";
inline constexpr char16_t kAlertList[] = u"XoAlertList";
inline constexpr char16_t kConditions[] = u"CondicionesComercialesViewController";
inline constexpr char16_t kProfitAndLoss[] = u"PDVCuentaResultadoVOQViewController";
inline constexpr char16_t kFinancialSituation[] = u"SituacionFinancieraViewController";
inline constexpr char16_t kWeb[] = u"XoContenedorWeb";
}  // namespace pdv_screens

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
