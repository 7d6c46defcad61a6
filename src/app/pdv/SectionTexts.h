// Texts of the point-of-sale section screens (general information, origins, status, other data, comment,
// contact persons).
#pragma once

namespace app::section_t {

// The texts are UTF-16 arrays with their terminating zero, declared inline constexpr so that every
// source file including the header shares one definition. This first group serves the general
// information screen.
inline constexpr char16_t kInformacionGeneral[] = u"Información General";
inline constexpr char16_t kAtras[] = u"Atrás";
inline constexpr char16_t kDireccion[] = u"Dirección";
inline constexpr char16_t kResponsables[] = u"Responsables";
inline constexpr char16_t kDistribuidores[] = u"Distribuidores";
inline constexpr char16_t kCalleNumero[] = u"Calle y Número";
inline constexpr char16_t kLocalidad[] = u"Localidad";
inline constexpr char16_t kProvincia[] = u"Provincia";
inline constexpr char16_t kCodigoPostal[] = u"Código Postal";
inline constexpr char16_t kResponsableGC[] = u"Responsable GC";
inline constexpr char16_t kResponsableGA[] = u"Responsable GA";
inline constexpr char16_t kDistribuidor[] = u"Distribuidor";
inline constexpr char16_t kEstablecerPreferente[] = u"Establecer Preferente";
// The %@ stands for the distributor's name and must be filled before the question is shown. A
// reworded text has to keep exactly one such placeholder.
inline constexpr char16_t kConfirmarPreferente[] =
    u"¿Esta seguro que quiere establecer el distribuidor '%@' como preferente?";
// An image file name rather than a visible text, so it must match the resource and is not to be
// translated.
inline constexpr char16_t kPreferredImage[] = u"finalizar24.png";

inline constexpr char16_t kOrigenes[] = u"Orígenes";
// A format with one integer: origin number 2 gives "Origen 2". The plain heading for the whole
// group is kOrigenes.
inline constexpr char16_t kOrigen[] = u"Origen %i";
inline constexpr char16_t kCodigoOrigen[] = u"Código origen";
inline constexpr char16_t kUltimoMovimiento[] = u"Último movimiento";
// The status screen's captions: state, start and end dates, reason and activation state.
inline constexpr char16_t kEstadoPdV[] = u"Estado de PdV";
inline constexpr char16_t kFechaAlta[] = u"Fecha alta";
inline constexpr char16_t kFechaBaja[] = u"Fecha baja";
inline constexpr char16_t kMotivo[] = u"Motivo";
inline constexpr char16_t kEstadoActivacion[] = u"Estado activación";

inline constexpr char16_t kOtrosDatos[] = u"Otros datos";
inline constexpr char16_t kOtrosTelefonos[] = u"Otros teléfonos";
inline constexpr char16_t kEmail[] = u"Email";
inline constexpr char16_t kWeb[] = u"Web";
inline constexpr char16_t kFestivoSemanal[] = u"Festivo Semanal";
inline constexpr char16_t kHorarioApertura[] = u"Horario Apertura";
// The %@ takes the rejected mail address, so the user sees which entry was refused. The contact
// form's kEmailIncorrecto has no placeholder and is shown as it stands.
inline constexpr char16_t kMailNoValido[] = u"La dirección de mail %@ no es valida.";

inline constexpr char16_t kComentario[] = u"Comentario";

inline constexpr char16_t kPersonasContacto[] = u"Personas de Contacto";
inline constexpr char16_t kContactos[] = u"Contactos";
inline constexpr char16_t kAnadir[] = u"Añadir";
inline constexpr char16_t kEliminar[] = u"Eliminar";
// Field captions of a contact person. The name is the one with a message of its own for being left
// out, kFaltaNombre.
inline constexpr char16_t kNombre[] = u"Nombre";
inline constexpr char16_t kApellido[] = u"Apellido";
inline constexpr char16_t kCargo[] = u"Cargo";
inline constexpr char16_t kTelefono[] = u"Teléfono";
inline constexpr char16_t kMovil[] = u"Móvil";
inline constexpr char16_t kHecho[] = u"Hecho";
inline constexpr char16_t kCancelar[] = u"Cancelar";
inline constexpr char16_t kFaltaNombre[] = u"Debe indicar el nombre del contacto";
// A deletion the device could not store, for a reason other than want of room: the row stays in the list.
inline constexpr char16_t kContactoNoEliminado[] = u"No se ha podido eliminar el contacto: vuelva a eliminarlo.";
inline constexpr char16_t kEmailIncorrecto[] = u"El email no es correcto";
// The two contact images are resource names like kPreferredImage, not texts to translate.
inline constexpr char16_t kNewContactImage[] = u"new_contact.png";
inline constexpr char16_t kDeleteContactImage[] = u"delete_contact.png";

// Titles and the confirming button for message boxes, not tied to one section.
inline constexpr char16_t kError[] = u"Error";
inline constexpr char16_t kMensaje[] = u"Mensaje";
inline constexpr char16_t kAdvertencia[] = u"Advertencia";
inline constexpr char16_t kAceptar[] = u"Aceptar";

}  // namespace app::section_t
