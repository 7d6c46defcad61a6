// The alert screens' user-visible texts, as the screens show them.
#pragma once

#include "app/shell/ShellConstants.h"

namespace app::alert_texts {
using constants::kAtras;
using constants::kError;
// Being inline constexpr, each text is one object shared by all the sources that include this
// header, with no separate definition needed.
inline constexpr char16_t kAceptar[] = u"Aceptar";
inline constexpr char16_t kCancelar[] = u"Cancelar";
inline constexpr char16_t kMensaje[] = u"Mensaje";

// Overview and tabs.
inline constexpr char16_t kAlertas[] = u"Alertas";
inline constexpr char16_t kTareas[] = u"Tareas";
inline constexpr char16_t kAvisos[] = u"Avisos";
inline constexpr char16_t kNoExistenAlertas[] = u"No existen Alertas";
// The overview's spelling, with the accent; sectionTitle returns it, while listPriorityText swaps
// in the next text.
inline constexpr char16_t kPrioridadCritica[] = u"Prioridad Crítica";
inline constexpr char16_t kPrioridadCriticaLista[] = u"Prioridad Critica";  // the lists spell it so
// This text and the two after it serve both the overview's sections and the lists, through
// sectionTitle.
inline constexpr char16_t kPrioridadAlta[] = u"Prioridad Alta";
inline constexpr char16_t kPrioridadMedia[] = u"Prioridad Media";
inline constexpr char16_t kPrioridadBaja[] = u"Prioridad Baja";
// Stands in for a missing partner name, on the cards and inside the detail's repetition title.
inline constexpr char16_t kNA[] = u"N/A";

// Detail.
inline constexpr char16_t kAlerta[] = u"Alerta";
// Takes the partner's name alone; detailTitle uses it when the repetition count is 0.
inline constexpr char16_t kAlertaDe[] = u"Alerta de %@";
// The placeholders are filled in order, first the name (%@), then the count as an int (%i). A
// reworded text must keep both, in that order, to match the calls in detailTitle.
inline constexpr char16_t kAlertaDeRepeticion[] = u"Alerta de %@ (%iº Repetición)";
inline constexpr char16_t kVerPdV[] = u"Ver PdV";
inline constexpr char16_t kVerDistribuidor[] = u"Ver Distribuidor";
inline constexpr char16_t kAgendarVisita[] = u"Agendar Visita";
inline constexpr char16_t kNoExisteInterlocutor[] = u"No existe datos para ese interlocutor comercial";
inline constexpr char16_t kFinalizar[] = u"Finalizar";
inline constexpr char16_t kGrabar[] = u"Grabar";
inline constexpr char16_t kAnadirResultado[] = u"Añadir Resultado";
inline constexpr char16_t kAnadirPlan[] = u"Añadir Plan de Acción";
inline constexpr char16_t kEliminar[] = u"Eliminar";
inline constexpr char16_t kBorrarSeleccion[] = u"Borrar Selección";

// Answering.
inline constexpr char16_t kNoEsPosibleEstablecer[] = u"No es posible establecer la alerta";
inline constexpr char16_t kNoHayResultadosEliminar[] = u"No hay resultados para eliminar";
// The placeholder takes the number of results as an unsigned long, unlike the %i of the repetition
// title.
inline constexpr char16_t kSeEliminaran[] = u"Se eliminarán %lu resultados";
inline constexpr char16_t kComentarioBloqueado[] = u"El comentario se encuentra bloqueado por otra transacción.";
inline constexpr char16_t kNecesarioResultado[] = u"Es necesario informar un resultado para poder cerrar la alerta";
// The error's description goes between the single quotes, which belong to the text.
inline constexpr char16_t kErrorCerrar[] = u"Se ha producido un error al cerrar la alerta. Descripción del error '%@'";
inline constexpr char16_t kLogSeparator[] = u"-----------------------------------------------------------";
inline constexpr char16_t kLogSinConexion[] =
    u"No se puede conectar con el servidor, las operaciones pendientes no se han enviado.";
inline constexpr char16_t kLogAlertaModificada[] = u"Se ha modificado la alerta. Enviando operaciones";
inline constexpr char16_t kLogResultadoModificado[] =
    u"Se ha modificado un resultado de la alerta. Enviando operaciones";
inline constexpr char16_t kLogErrorEnviando[] = u"Error enviando peticiones pendientes del MBO ZYR_KOLVAALERT_ACTIVE";

// Header.
inline constexpr char16_t kInformacionAlerta[] = u"Información de la Alerta";
inline constexpr char16_t kComentario[] = u"Comentario";
inline constexpr char16_t kPrioridad[] = u"Prioridad";
inline constexpr char16_t kTituloAlerta[] = u"Titulo de la Alerta";
inline constexpr char16_t kFechaCreacion[] = u"Fecha de Creación";
inline constexpr char16_t kFechaVencimiento[] = u"Fecha de Vencimiento";
// The limit of 30 days is only wording here; changing this label changes no check on the date.
inline constexpr char16_t kFechaCompromiso30[] = u"Fecha de Compromiso (max. 30 días)";
inline constexpr char16_t kFechaCompromiso[] = u"Fecha de Compromiso";
inline constexpr char16_t kGestorPrincipal[] = u"Gestor Principal";
inline constexpr char16_t kEstado[] = u"Estado";
inline constexpr char16_t kUltimaAmortizacion[] = u"Fecha última Amortización";
// The four short priority names, without the word "Prioridad" and, for critical, without the
// accent. headerPriorityText picks among them by the enum's value.
inline constexpr char16_t kCritica[] = u"Critica";
inline constexpr char16_t kAlta[] = u"Alta";
inline constexpr char16_t kMedia[] = u"Media";
inline constexpr char16_t kBaja[] = u"Baja";
// The manager labels come in pairs, singular then plural, for the commercial and the activation
// managers.
inline constexpr char16_t kGestorComercial[] = u"Gestor Comercial";
inline constexpr char16_t kGestoresComerciales[] = u"Gestores Comerciales";
inline constexpr char16_t kGestorActivacion[] = u"Gestor Activación";
inline constexpr char16_t kGestoresActivacion[] = u"Gestores Activación";

// Result table and picker.
inline constexpr char16_t kNoExistePlan[] = u"No existe Plan de Acción";
inline constexpr char16_t kNoExistenResultados[] = u"No existen resultados";
inline constexpr char16_t kSeleccionePlan[] = u"Seleccione Plan de Acción";
inline constexpr char16_t kSeleccioneResultados[] = u"Seleccione Resultados";
inline constexpr char16_t kNoExistenResultadosTipo[] = u"No existen resultados para el tipo de alerta";

// Lists and history.
inline constexpr char16_t kAlertasPara[] = u"Alertas para %@";
inline constexpr char16_t kAlertasActivas[] = u"Alertas Activas";
inline constexpr char16_t kListadoAlertas[] = u"Listado de alertas";
// expiryText fills this with the day of the expiry date, for example "Vencimiento: 05/03/2024"; an
// alert without that date gets an empty text instead of the bare label.
inline constexpr char16_t kVencimiento[] = u"Vencimiento: %@";
// Two texts are joined here, and the order of the arguments decides which one stands before "en".
inline constexpr char16_t kEnPdv[] = u"%@ en %@";
inline constexpr char16_t kSinDescripcion[] = u"Alerta sin descripción";
inline constexpr char16_t kCargando[] = u"Cargando ...";  // the full list's row while its rows are read
inline constexpr char16_t kTienePlan[] = u"Tiene plan";
// This and the next text are the two titles of the same item, which switches between the history
// and the list.
inline constexpr char16_t kHistorial[] = u"Historial";
inline constexpr char16_t kMostrarAlertas[] = u"Mostrar Alertas";
// The second bound is the longest name plus its terminator: "Septiembre" has 10 letters, so 11
// units. A longer name would not compile until the bound grows. The table starts at 0, so a month
// numbered 1 to 12 needs 1 taken off: month 9 is at index 8, "Septiembre". A number outside 1 to
// 12 must be turned away before indexing.
inline constexpr char16_t kMeses[12][11] = {u"Enero",      u"Febrero", u"Marzo",     u"Abril",
                                            u"Mayo",       u"Junio",   u"Julio",     u"Agosto",
                                            u"Septiembre", u"Octubre", u"Noviembre", u"Diciembre"};
}  // namespace app::alert_texts
