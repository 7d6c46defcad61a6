// The Spanish texts of the commercial-action screens.
#pragma once

namespace app::accion_texts {

// List.
inline constexpr char16_t kMisAcciones[] = u"Mis Acciones";
// Each constant is a UTF-16 array that converts by itself where a std::u16string is expected, and
// inline gives the whole program one copy of it.
inline constexpr char16_t kAtras[] = u"Atrás";
// The four spaces on each side belong to the text and widen the label, so trimming them changes
// how it looks.
inline constexpr char16_t kFiltros[] = u"    Filtros    ";
inline constexpr char16_t kObteniendoAcciones[] = u"Obteniendo acciones";
inline constexpr char16_t kNoExistenAcciones[] = u"No existen acciones";
// Takes two values in reading order, the start and then the end: A and B give "Periodo validez [A
// a B]" followed by two spaces.
inline constexpr char16_t kPeriodoValidez[] = u"Periodo validez [%@ a %@]  ";
// Takes a single value and ends in one space, where the period text above ends in two.
inline constexpr char16_t kFechaInicioValidez[] = u"Fecha inicio validez: %@ ";
inline constexpr char16_t kFechaFinValidez[] = u"Fecha fin validez: %@ ";
// Has no %@, so it is used as it stands, with no value to fill in.
inline constexpr char16_t kSinPeriodoValidez[] = u"Sin periodo de validez ";

// Detail and its groups.
inline constexpr char16_t kInformacionAccion[] = u"Información Acción";
inline constexpr char16_t kComentario[] = u"Comentario";
inline constexpr char16_t kDetalleAccion[] = u"Detalle Acción";
inline constexpr char16_t kMarcaFormato[] = u"Marca / Formato";
inline constexpr char16_t kEstatusActivaciones[] = u"Estatus Activaciones";

// Log lines of the detail's reads.
inline constexpr char16_t kLogFile[] = u"Acciones/XoAccionDetalle";
// The %@ closes the sentence and takes one value, as in the other kErr texts; a new one needs the
// same single placeholder if it is to be filled in the same way.
inline constexpr char16_t kErrEstado[] = u"No se ha podido obtener los datos de customizing de estado %@";
inline constexpr char16_t kErrTipo[] = u"No se ha podido obtener los datos de customizing de tipo %@";
inline constexpr char16_t kErrObjetivo[] = u"No se ha podido obtener los datos de customizing de objetivo %@";
inline constexpr char16_t kErrAccion[] = u"Error al obtener los datos relativos a la accion %@";
inline constexpr char16_t kErrCanal[] = u"Error al obtener los datos relativos al Canal Horeca %@";
inline constexpr char16_t kErrProvincias[] = u"Error al obtener los datos relativos a las provincias %@";
inline constexpr char16_t kErrFrentes[] = u"Error al obtener los datos relativos a los frentes %@";
inline constexpr char16_t kErrProducto[] = u"Error al obtener los datos relativos al producto %@";

// Header.
inline constexpr char16_t kTipoAccion[] = u"Tipo Acción";
// A bare caption: the value is shown apart from it, unlike kFechaInicioValidez, which carries its
// value inside the text.
inline constexpr char16_t kFechaInicio[] = u"Fecha Inicio";
inline constexpr char16_t kFechaFin[] = u"Fecha Fin";
inline constexpr char16_t kEstatus[] = u"Estatus";
inline constexpr char16_t kNombrePlan[] = u"Nombre Plan";
inline constexpr char16_t kMaterialAccion[] = u"Material de acción";
inline constexpr char16_t kObjetivo[] = u"Objetivo";
inline constexpr char16_t kDetalleTipo[] = u"Detalle Tipo";
inline constexpr char16_t kPublicoObjetivo[] = u"Público objetivo";
inline constexpr char16_t kCupoGestor[] = u"Cupo del gestor";
inline constexpr char16_t kCanalHoreca[] = u"Canal Horeca";
inline constexpr char16_t kProvincia[] = u"Provincia";
inline constexpr char16_t kFrente[] = u"Frente";
inline constexpr char16_t kSinDescripcion[] = u"Sin descripción";
inline constexpr char16_t kPlanificado[] = u"Planificado";
inline constexpr char16_t kDisponible[] = u"Disponible";
inline constexpr char16_t kAsignado[] = u"Asignado";
inline constexpr char16_t kImplementado[] = u"Implementado";
inline constexpr char16_t kCoste[] = u"Coste";

// Comments.
inline constexpr char16_t kGeneral[] = u"General";
inline constexpr char16_t kResponsableAccion[] = u"Responsable Acción";
inline constexpr char16_t kComentarioMAs[] = u"Comentario de MAs";

// Filter.
inline constexpr char16_t kTipo[] = u"Tipo";
inline constexpr char16_t kMarca[] = u"Marca";
// Shorter than the header's kCanalHoreca and a separate constant, so changing one leaves the other
// as it is.
inline constexpr char16_t kCanal[] = u"Canal";
inline constexpr char16_t kLimpiarFiltros[] = u"Limpiar Filtros";
inline constexpr char16_t kBuscar[] = u"Buscar";

// Activations.
inline constexpr char16_t kNombrePdv[] = u"Nombre PdV";
inline constexpr char16_t kDireccionPdv[] = u"Direccion PdV";
// Not the same word as the header's kEstatus; the two captions are changed separately.
inline constexpr char16_t kEstado[] = u"Estado";
// The spaced dots and the last space are part of the text, whereas kObteniendoAcciones has none.
inline constexpr char16_t kObteniendoActivaciones[] = u"Obteniendo Activaciones ... ";
inline constexpr char16_t kNoExistenActivaciones[] = u"No existen Activaciones";
inline constexpr char16_t kUbicacionDesconocida[] = u"Ubicación desconocida";

}  // namespace app::accion_texts
