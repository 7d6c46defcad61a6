// The task, notice and questionnaire screens' user-visible texts, as the screens show them.
#pragma once

#include "app/actions/AlertTexts.h"

namespace app::task_texts {
// The texts the alert screens show as well.
using alert_texts::kAceptar;
using alert_texts::kAlta;
using alert_texts::kAtras;
using alert_texts::kAvisos;
using alert_texts::kBaja;
using alert_texts::kCargando;
using alert_texts::kComentario;
using alert_texts::kComentarioBloqueado;
using alert_texts::kCritica;
using alert_texts::kError;
using alert_texts::kEstado;
using alert_texts::kFechaCreacion;
using alert_texts::kFechaVencimiento;
using alert_texts::kInformacionAlerta;
using alert_texts::kMedia;
using alert_texts::kTareas;
using alert_texts::kVencimiento;
using alert_texts::kVerDistribuidor;
using alert_texts::kVerPdV;
// The singular; the plural kAvisos comes from the alert texts above.
inline constexpr char16_t kAviso[] = u"Aviso";

// Lists.
inline constexpr char16_t kNoExistenTareas[] = u"No existen Tareas";
inline constexpr char16_t kNoExistenAvisos[] = u"No existen Avisos";
// Texts used in a codeText table are held there as bare pointers, which these constants allow
// because they last as long as the program.
inline constexpr char16_t kAceptado[] = u"Aceptado";
inline constexpr char16_t kRechazado[] = u"Rechazado";

// Task detail.
inline constexpr char16_t kTarea[] = u"Tarea";
// Takes one string for its %@.
inline constexpr char16_t kTareaEn[] = u"Tarea en %@";
inline constexpr char16_t kVerActividad[] = u"Ver Actividad";
inline constexpr char16_t kRealizada[] = u"Realizada";
inline constexpr char16_t kAnular[] = u"Anular";
inline constexpr char16_t kRealizarEvaluacion[] = u"Realizar Evaluación";
inline constexpr char16_t kEnviarEvaluacion[] = u"Enviar Evaluación";
inline constexpr char16_t kVistaPorPaginas[] = u"Ver por páginas";
inline constexpr char16_t kVistaEncuesta[] = u"Ver encuesta";
inline constexpr char16_t kPreguntasObligatorias[] = u"Debe responder a todas las preguntas obligatorias";
// One %@, set between single quotes, for the description of the error. Closing a task and sending
// an evaluation have separate texts, so a change to the wording shared by both must be made twice.
inline constexpr char16_t kErrorCerrarTarea[] =
    u"Se ha producido un error al cerrar la tarea. Descripción del error '%@'";
inline constexpr char16_t kErrorEnviarEvaluacion[] =
    u"Se ha producido un error al enviar la evaluación. Descripción del error '%@'";
inline constexpr char16_t kLogErrorEnviar[] = u"Error al enviar la tarea %@";

// Task header.
inline constexpr char16_t kImportancia[] = u"Importancia";
inline constexpr char16_t kTituloTarea[] = u"Titulo de la Tarea";
inline constexpr char16_t kGestor[] = u"Gestor";
inline constexpr char16_t kPendiente[] = u"Pendiente";
inline constexpr char16_t kAnulada[] = u"Anulada";
inline constexpr char16_t kFinalizada[] = u"Finalizada";

// Notice detail.
inline constexpr char16_t kRechazar[] = u"Rechazar";
inline constexpr char16_t kInformacionAviso[] = u"Información del Aviso";
inline constexpr char16_t kTitulo[] = u"Título";
inline constexpr char16_t kFecha[] = u"Fecha";
inline constexpr char16_t kHora[] = u"Hora";
inline constexpr char16_t kCreadoPor[] = u"Creado por";
inline constexpr char16_t kDecision[] = u"Decisión";
// Built like the two error texts of the task detail, with one %@ between quotes.
inline constexpr char16_t kErrorEstadoAviso[] =
    u"Se ha producido un error al actualizar el estado del aviso. Descripción del error '%@'";

// Questionnaires.
inline constexpr char16_t kSi[] = u"Si";
inline constexpr char16_t kNo[] = u"No";
inline constexpr char16_t kNoAplica[] = u"No Aplica";
// Begins with a blank so that it can be put straight after a text: "Marca" becomes "Marca *".
inline constexpr char16_t kObligatoriaMark[] = u" *";
inline constexpr char16_t kSeleccioneRespuesta[] = u"Seleccione la respuesta";
inline constexpr char16_t kEscribaRespuesta[] = u"Escriba la respuesta";
inline constexpr char16_t kObligatoria[] = u"Obligatoria";
// Takes an integer and then a string, in that order, and ends in a blank: 3 and "Marca" give "3)
// Marca " with the blank kept.
inline constexpr char16_t kPreguntaNumero[] = u"%i) %@ ";
inline constexpr char16_t kIntroduceRespuesta[] = u"Introduce la respuesta aquí";
}  // namespace app::task_texts
