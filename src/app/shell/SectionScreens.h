// The section screens that the point-of-sale container opens and other areas make (the dashboards, the finance
// screens, the alerts, besides the point of sale's own): their class names, and the factories by class name that
// each area registers at start (PdvDetailServices::screens), so that no area includes another's screens.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/ui/Screen.h"

namespace app {

// A new section screen for a point of sale's key.
using SectionScreenFactory = std::function<ui::ScreenPtr(const std::u16string& key)>;
using SectionScreenFactories = std::map<std::u16string, SectionScreenFactory>;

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

}  // namespace app
