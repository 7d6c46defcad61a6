// The visible texts of the potential-volume screens.
#pragma once

namespace app::vol_t {

// The title without a point-of-sale name; kTitleFor is the form that includes one, through its %@.
inline constexpr char16_t kTitle[] = u"Volumen Potencial";
inline constexpr char16_t kTitleFor[] = u"Volumen Potencial para %@";
inline constexpr char16_t kAtras[] = u"Atrás";
inline constexpr char16_t kInformeVentas[] = u"Informe Ventas";
inline constexpr char16_t kNuevaLinea[] = u"Nueva línea";
inline constexpr char16_t kVolcado[] = u"Volcado de datos";
inline constexpr char16_t kEliminar[] = u"Eliminar";
inline constexpr char16_t kBorrarSeleccion[] = u"Borrar Selección";
inline constexpr char16_t kCancelar[] = u"Cancelar";
inline constexpr char16_t kAceptar[] = u"Aceptar";
inline constexpr char16_t kMensaje[] = u"Mensaje";
inline constexpr char16_t kNoHayLineas[] = u"No hay líneas para eliminar";
// %lu expects an unsigned long, so a count of another width has to be converted before formatting.
// Three lines give "Se eliminarán 3 elementos".
inline constexpr char16_t kSeEliminaran[] = u"Se eliminarán %lu elementos";
inline constexpr char16_t kConfirmarVolcado[] =
    u"Está seguro de realizar el volcado de los datos. Se modificarán los valores ya existentes";
// This and the two texts after it each take one object argument for %@, the detail of what went
// wrong.
inline constexpr char16_t kErrorVolumen[] = u"Error al modificar el volumen: %@";
inline constexpr char16_t kErrorOperacion[] = u"Error %@";
inline constexpr char16_t kExcepcionBorrar[] = u"Excepción al borrar volumen potencial,%@";

// Column captions of the data view.
inline constexpr char16_t kColTipo[] = u"Tipo";
inline constexpr char16_t kColEnvase[] = u"Tipo de Envase";
inline constexpr char16_t kColSegmento[] = u"Segmento";
inline constexpr char16_t kColMarca[] = u"Agrupación Marca";
inline constexpr char16_t kColFormato[] = u"Formato";
inline constexpr char16_t kColVolumen[] = u"Volumen Litros/Año";

// Line types.
inline constexpr char16_t kParalelo[] = u"Paralelo";
// The short form of the billed-by-distributor type; kFacturadoDistribuidor spells the same type
// out. Code that compares a shown text with one of them must use the form that was shown.
inline constexpr char16_t kFactDistribuidor[] = u"Fact por Distribuidor";
inline constexpr char16_t kCompetencia[] = u"Competencia";
inline constexpr char16_t kFacturadoDistribuidor[] = u"Facturado por Distribuidor";

// The line editor and its picker.
inline constexpr char16_t kNuevoRegistro[] = u"Nuevo registro";
inline constexpr char16_t kModificarVolumen[] = u"Modificar Volumen";
inline constexpr char16_t kCrear[] = u"Crear";
inline constexpr char16_t kModificar[] = u"Modificar";
inline constexpr char16_t kLimpiar[] = u"Limpiar";
inline constexpr char16_t kRowTipo[] = u"Tipo:";
inline constexpr char16_t kRowEnvase[] = u"Tipo de Envase:";
inline constexpr char16_t kRowSegmento[] = u"Segmento:";
inline constexpr char16_t kRowMarca[] = u"Agrupación Marca:";
inline constexpr char16_t kRowFormato[] = u"Formato:";
inline constexpr char16_t kRowVolumen[] = u"Volumen Litros/Año:";
// The same label as kRowVolumen but without the colon, so the two cannot stand in for each other
// in a text comparison.
inline constexpr char16_t kRowVolumenUpdate[] = u"Volumen Litros/Año";
inline constexpr char16_t kTodosLosCampos[] = u"Debe informar todos los campos";
inline constexpr char16_t kLineaExiste[] = u"La línea ya existe";
inline constexpr char16_t kNoExistenDatos[] = u"No existes datos";

// The totals panel.
inline constexpr char16_t kTotales[] = u"Totales";
inline constexpr char16_t kOcultar[] = u"Ocultar";
inline constexpr char16_t kMostrar[] = u"Mostrar";
// Labels for the own sum, the competitor sum and the overall sum, all in litres.
inline constexpr char16_t kTotalPropias[] = u"Total Propias Litros";
inline constexpr char16_t kTotalCompetencia[] = u"Total Competencia Litros";
inline constexpr char16_t kTotalLitros[] = u"Total Litros";

// The monthly report.
inline constexpr char16_t kSinValor[] = u"0,0";
// Indexed from 0, so calendar month m is kMonths[m - 1]: March is kMonths[2] and December
// kMonths[11]. The size matches the twelve entries of VolAccumRow::months, which also start at 0,
// and an index of 12 would run past the end.
inline constexpr const char16_t* kMonths[12] = {u"Enero",      u"Febrero", u"Marzo",     u"Abril",
                                                u"Mayo",       u"Junio",   u"Julio",     u"Agosto",
                                                u"Septiembre", u"Octubre", u"Noviembre", u"Diciembre"};

}  // namespace app::vol_t
