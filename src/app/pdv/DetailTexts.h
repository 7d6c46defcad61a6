// The detail container's, header's and front-change screen's user-visible texts, as the screens show them.
#pragma once

namespace app::detail_texts {
// Being inline constexpr, each array is one object shared by all the source files that include
// this header. The u prefix stores the text as UTF-16, where an accented letter such as ó fits in
// a single char16_t.
inline constexpr char16_t kTitle[] = u"Información PdV";
inline constexpr char16_t kAtras[] = u"Atrás";
inline constexpr char16_t kMenu[] = u"Menú";
inline constexpr char16_t kDescargar[] = u"Descargar información PdV";
inline constexpr char16_t kMensaje[] = u"Mensaje";
inline constexpr char16_t kError[] = u"Error";
inline constexpr char16_t kAceptar[] = u"Aceptar";
inline constexpr char16_t kCancelar[] = u"Cancelar";
inline constexpr char16_t kErrorConexion[] = u"Error de Conexión";
inline constexpr char16_t kNoConecta[] = u"El dispositivo no puede conectar con el servidor";
// Repeats the sentence of kNoConecta in full and adds the mention of an exception, so a change to
// the shared wording has to be made in both.
inline constexpr char16_t kNoConectaExcepcion[] =
    u"El dispositivo no puede conectar con el servidor, se ha producido una excepción";
// Takes one argument, placed at %@. platform::format fills the same kind of mark for the dashboard
// title in IBViewController.cpp, so a rewording has to keep it.
inline constexpr char16_t kPreguntaDescarga[] = u"Esta seguro que quiere descargar el PdV: %@";
inline constexpr char16_t kDescargaMasTarde[] = u"Pruebe la descarga unos segundos más tarde";

// The header.
inline constexpr char16_t kCodigo[] = u"Código";
inline constexpr char16_t kMunicipio[] = u"Municipio";
inline constexpr char16_t kCanalHoreca[] = u"Canal Horeca";
inline constexpr char16_t kCalle[] = u"Calle";
inline constexpr char16_t kCodigoPostal[] = u"Código postal";
inline constexpr char16_t kDistribuidor[] = u"Distribuidor";
inline constexpr char16_t kFrente[] = u"Frente";
inline constexpr char16_t kLocalizador[] = u"Localizador";
inline constexpr char16_t kCambioDeFrente[] = u"Cambio de Frente";
inline constexpr char16_t kWorkFlow[] = u"WorkFlow";
inline constexpr char16_t kPeticionConAprobacion[] = u"Enviada petición de cambio de frente con aprobación";
inline constexpr char16_t kPeticionEnCurso[] = u"Petición de cambio de frente en curso";
inline constexpr char16_t kNoModificarFrente[] = u"No se puede modificar el frente del PdV seleccionado";

// The front-change screen.
inline constexpr char16_t kCerrar[] = u"Cerrar";
inline constexpr char16_t kConfirmar[] = u"Confirmar";
inline constexpr char16_t kFrenteActual[] = u"Frente Actual";
inline constexpr char16_t kNuevoFrente[] = u"Nuevo Frente";
inline constexpr char16_t kRequiereAprobacion[] = u"Requiere Aprobación";
inline constexpr char16_t kPeticion[] = u"Petición";
inline constexpr char16_t kModificarPeticion[] = u"Modificar Petición";
inline constexpr char16_t kComentario[] = u"Comentario";
// Takes two arguments whose position decides their meaning: with A and B the text reads "Cambio de
// A a B", that is, from A to B. Swapped arguments reverse the message.
inline constexpr char16_t kCambioDeA[] = u"Cambio de %@ a %@";
// Needs a value for its %@, unlike the bare label kFrente.
inline constexpr char16_t kFrenteDe[] = u"Frente %@";
inline constexpr char16_t kHintComentario[] = u"Puedes añadir un comentario a la petición de cambio de frente.";

// The section menu.
inline constexpr char16_t kInformacionGeneral[] = u"Información General";
inline constexpr char16_t kSegmentacion[] = u"Segmentación";
inline constexpr char16_t kVolumenPotencial[] = u"Volumen Potencial";
inline constexpr char16_t kPersonasContacto[] = u"Personas de Contacto";
inline constexpr char16_t kOrigenes[] = u"Orígenes";
inline constexpr char16_t kEstadoPdV[] = u"Estado de PdV";
inline constexpr char16_t kOtrosDatos[] = u"Otros datos";
// The same word as kComentario under a separate name, so the menu entry can be reworded without
// touching the front-change screen.
inline constexpr char16_t kComentarioMenu[] = u"Comentario";
inline constexpr char16_t kRutasFrecuencias[] = u"Rutas y Frecuencias";
inline constexpr char16_t kActividades[] = u"Actividades";
inline constexpr char16_t kHistorial[] = u"Historial";
inline constexpr char16_t kCondicionesComerciales[] = u"Condiciones Comerciales";
inline constexpr char16_t kAcuerdosEspeciales[] = u"Acuerdos Especiales";
// Differs from kAcuerdosEspeciales only in the lower-case "e", so the two are not equal when
// compared as strings.
inline constexpr char16_t kAcuerdosEspecialesVoq[] = u"Acuerdos especiales";
// IBViewController.cpp spells the same words out again in kIBTitle, and its header does so in the
// initial value of title_. Changing the menu entry here leaves the dashboard's title as it is.
inline constexpr char16_t kInformacionIdB[] = u"Información IdB";
inline constexpr char16_t kInformacionVentas[] = u"Información de Ventas";
inline constexpr char16_t kAcciones[] = u"Acciones";
inline constexpr char16_t kActivaciones[] = u"Activaciones";
inline constexpr char16_t kAlertas[] = u"Alertas";
inline constexpr char16_t kInformacionSalidas[] = u"Información de Salidas";
inline constexpr char16_t kCuentaResultado[] = u"Cuenta Resultado";
inline constexpr char16_t kSituacionFinanciera[] = u"Situación Financiera";
}  // namespace app::detail_texts
