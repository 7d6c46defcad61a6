// The distributor screens' user-visible texts, as the screens show them.
#pragma once

namespace app::dstrb_texts {
// These are inline constexpr arrays, so the files including the header share one array per text.
// An array's size counts the closing null: a length taken from the type is one more than the
// text's.
inline constexpr char16_t kMisDistribuidores[] = u"Mis Distribuidores";
// The finance screens keep constants of their own for "Atrás", "Aceptar" and "Error", so a change
// of wording here does not reach them.
inline constexpr char16_t kAtras[] = u"Atrás";
// The four blanks on each side are part of the text, which is 15 characters long; trimming it
// changes what is shown.
inline constexpr char16_t kFiltros[] = u"    Filtros    ";
inline constexpr char16_t kSincronizando[] = u"Sincronizando ...";
// Each of these three formats holds one "%@" for the value: with "25" this one reads "Id 25". A
// translation has to keep the placeholder.
inline constexpr char16_t kIdFmt[] = u"Id %@";
inline constexpr char16_t kLocalidadFmt[] = u"Localidad %@";
inline constexpr char16_t kTipoFmt[] = u"Tipo %@";

// Filter.
inline constexpr char16_t kNombre[] = u"Nombre";
// Separate from the text inside kLocalidadFmt, as kTipo is from kTipoFmt; renaming a label means
// editing both.
inline constexpr char16_t kLocalidad[] = u"Localidad";
inline constexpr char16_t kCodigo[] = u"Código";
inline constexpr char16_t kTipo[] = u"Tipo";
inline constexpr char16_t kBuscar[] = u"Buscar";
inline constexpr char16_t kLimpiarFiltros[] = u"Limpiar Filtros";
inline constexpr char16_t kMensaje[] = u"Mensaje";
// Repeats the wording of kTipo inside a fixed sentence, with no placeholder to fill from it.
inline constexpr char16_t kNoDatosTipo[] = u"No existen datos para Tipo";
inline constexpr char16_t kAceptar[] = u"Aceptar";

// Detail and its section menu.
inline constexpr char16_t kInformacionDistribuidor[] = u"Información Distribuidor";
inline constexpr char16_t kMenu[] = u"Menú";
inline constexpr char16_t kDatosLogisticos[] = u"Datos Logísticos";
inline constexpr char16_t kActividades[] = u"Actividades";
inline constexpr char16_t kHistorial[] = u"Historial";
inline constexpr char16_t kCuentaResultados[] = u"Cuenta de Resultados";
inline constexpr char16_t kInformeCompras[] = u"Informe Compras Distribuidor";
inline constexpr char16_t kComentario[] = u"Comentario";
inline constexpr char16_t kPersonasContacto[] = u"Personas de Contacto";
inline constexpr char16_t kPlanesAccion[] = u"Planes de Acción";

// General information.
inline constexpr char16_t kInformacionGeneral[] = u"Información General";
inline constexpr char16_t kGestoresComerciales[] = u"Gestores Comerciales";
inline constexpr char16_t kDirecciones[] = u"Direcciónes";
inline constexpr char16_t kCIF[] = u"CIF";
inline constexpr char16_t kDireccionPrincipal[] = u"Dirección Principal";
inline constexpr char16_t kEmail[] = u"Email";
inline constexpr char16_t kTelefono[] = u"Teléfono";
inline constexpr char16_t kKZ1[] = u"KZ1";
inline constexpr char16_t kDireccionNave[] = u"Dirección nave";
inline constexpr char16_t kError[] = u"Error";
inline constexpr char16_t kEmailNoValido[] = u"El Email introducido no es válido";

// Logistics.
inline constexpr char16_t kSubConcesionarios[] = u"SubConcesionarios";
inline constexpr char16_t kSubDistribuidores[] = u"SubDistribuidores";
}  // namespace app::dstrb_texts
