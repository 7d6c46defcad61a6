// The dashboards' user-visible texts, as the screens show them.
#pragma once

#include "app/shell/ShellConstants.h"

namespace app::dashboard_texts {
using constants::kAtras;
// An inline constexpr array in a header has one definition shared by the sources that include it,
// so these texts can be added to here without a matching source file.
inline constexpr char16_t kError[] = u"Error";
inline constexpr char16_t kAceptar[] = u"Aceptar";
// What a table whose reading found no figures shows under its headers.
inline constexpr char16_t kSinDatos[] = u"No hay datos para mostrar";

// Sales tables.
inline constexpr char16_t kCerveza[] = u"Cerveza";
inline constexpr char16_t kNoCerveza[] = u"No Cerveza";
inline constexpr char16_t kTotalPdV[] = u"Total PdV:";
inline constexpr char16_t kTotal[] = u"Total:";
// The %@ is a placeholder, not text to show: a value has to take its place before the title
// reaches the screen, and a translation or rewording has to keep it.
inline constexpr char16_t kMesActualFmt[] = u"Mes Actual (%@)";
inline constexpr char16_t kAcumuladoFmt[] = u"Acumulado (%@)";
inline constexpr char16_t kTotalFmt[] = u"Total %@";
inline constexpr char16_t kInfoVentas[] = u"Información de Ventas";
inline constexpr char16_t kInfoVentasFmt[] = u"Información de Ventas: %@";
inline constexpr char16_t kInfoSalidasFmt[] = u"Información de Salidas: %@";

// Profit and loss.
inline constexpr char16_t kCuentaResultados[] = u"Cuenta de Resultados";
inline constexpr char16_t kCuentaResultadosFmt[] = u"Cuenta de Resultados: %@";
// The Dist and Pdv pairs differ in one capital letter, "Mes Actual" against "Mes actual" and "Año
// Actual" against "Año actual". Merging a pair would change the text on one of the screens.
inline constexpr char16_t kMesActualDist[] = u"Mes Actual";
inline constexpr char16_t kMesActualPdv[] = u"Mes actual";
inline constexpr char16_t kAnoActualDist[] = u"Año Actual";
inline constexpr char16_t kAnoActualPdv[] = u"Año actual";
inline constexpr char16_t kAA[] = u"AA";
inline constexpr char16_t kVarSAA[] = u"Var s/AA";
// The % here is a literal percent sign, as in kPorcSVB and kPorcEH. These titles are plain text
// and hold no %@, so they must not be used as format strings.
inline constexpr char16_t kPorcVarSAA[] = u"% Var s/AA";
inline constexpr char16_t kConcepto[] = u"Concepto";
inline constexpr char16_t kEuros[] = u"Euros";
inline constexpr char16_t kEH[] = u"EH";
inline constexpr char16_t kPorcSVB[] = u"% s/VB";
inline constexpr char16_t kPorcEH[] = u"% EH";

// Purchase report.
inline constexpr char16_t kCuadroMandoDist[] = u"Cuadro Mando de Distribuidor Agrupación";
inline constexpr char16_t kInformeCompra[] = u"Informe Compra Distribuidor";
inline constexpr char16_t kInformeCompraFmt[] = u"Informe Compra Distribuidor: %@";
inline constexpr char16_t kReal[] = u"Real";
inline constexpr char16_t kRealFmt[] = u"Real %@";
inline constexpr char16_t kAcumulado[] = u"Acumulado";

// Commercial terms and special agreements.
inline constexpr char16_t kUmbralesDescuento[] = u"Umbrales Descuento";
inline constexpr char16_t kCerrar[] = u"Cerrar";
// The names of the title bars' picture buttons ("more information", "edit").
inline constexpr char16_t kMasInformacion[] = u"Más información";
inline constexpr char16_t kEditar[] = u"Editar";
}  // namespace app::dashboard_texts
