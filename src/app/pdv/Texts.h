// The point-of-sale screens' user-visible texts, as the screens show them; the build's shared texts are in
// app/shell/ShellConstants.h.
#pragma once

#include "app/shell/ShellConstants.h"

namespace app::pdv_texts {
using constants::kAtras;
using constants::kError;
using constants::kMisClientes;
using constants::kOK;
using constants::kOtrosPdV;
// " Filtros: N PdVs"
inline constexpr char16_t kFiltrosPrefix[] = u" Filtros: ";
// Goes after the count, and the leading space separates the two: prefix, 12 and suffix join to "
// Filtros: 12 PdVs".
inline constexpr char16_t kFiltrosSuffix[] = u" PdVs";
inline constexpr char16_t kVerTodos[] = u"Ver todos los PdV";
// This caption and the next differ only in "de". They are separate texts, so a change to one does
// not reach the other.
inline constexpr char16_t kIrAFrenteDeVentas[] = u"Ir a Frente de Ventas";
inline constexpr char16_t kIrAFrenteVentas[] = u"Ir a Frente Ventas";
inline constexpr char16_t kIrAFrenteActivacion[] = u"Ir a Frente Activación";
// The spaces on both sides are part of the caption and pad it; trimming them would change its
// width.
inline constexpr char16_t kMasPdv[] = u"   + PdV   ";
// Ends in a space because the value is appended directly: "Id " and 407 give "Id 407".
// kLocalidadPrefix and kFrentePrefix work the same way.
inline constexpr char16_t kIdPrefix[] = u"Id ";
// The list's section of the points of sale without a name.
inline constexpr char16_t kSinNombre[] = u"Sin nombre";
inline constexpr char16_t kLocalidadPrefix[] = u"Localidad ";
inline constexpr char16_t kFrente[] = u"Frente";
inline constexpr char16_t kFrentePrefix[] = u"Frente ";
inline constexpr char16_t kInformacion[] = u"Información";
inline constexpr char16_t kAceptar[] = u"Aceptar";
// Refuses selecting a point of sale that is being de-duplicated; kNoAccederDedup refuses opening
// one.
inline constexpr char16_t kNoSeleccionarDedup[] =
    u"No es posible seleccionar el PdV, se encuentra en proceso de deduplicación.";
inline constexpr char16_t kNoAccederDedup[] =
    u"No es posible acceder al PdV seleccionado, se encuentra en proceso de deduplicación.";
// The limit of 5 is written into the sentence, so it must be edited together with the limit the
// selection applies.
inline constexpr char16_t kLimiteSeleccion[] = u"No puede seleccionar más de 5 PdVs";
inline constexpr char16_t kErro[] = u"Erro";
inline constexpr char16_t kErrorComunicacion[] = u"Se ha producido un error en la comunicación con el servidor";

// The filter form.
inline constexpr char16_t kNombre[] = u"Nombre";
inline constexpr char16_t kCalle[] = u"Calle";
inline constexpr char16_t kLocalidad[] = u"Localidad";
inline constexpr char16_t kCodigoPostal[] = u"Código Postal";
inline constexpr char16_t kDesarrolloBotella[] = u"Desarrollo Botella";
inline constexpr char16_t kCanalHoreca[] = u"Canal Horeca";
inline constexpr char16_t kNombreGestor[] = u"Nombre Gestor";
inline constexpr char16_t kApellidoGestor[] = u"Apellido Gestor";
inline constexpr char16_t kBuscar[] = u"Buscar";
inline constexpr char16_t kLimpiarFiltros[] = u"Limpiar Filtros";
// Answers for a yes-or-no choice, kept apart from the confirming button kAceptar.
inline constexpr char16_t kSi[] = u"Si";
inline constexpr char16_t kNo[] = u"No";
inline constexpr char16_t kMensaje[] = u"Mensaje";
inline constexpr char16_t kNoExistenFrentes[] = u"No existen datos para Frente";
}  // namespace app::pdv_texts
