// The shell's user-visible texts, exactly as the screens show them.
#pragma once

namespace app::texts {

// Start-up screen.
inline constexpr char16_t kIniciando[] = u"Iniciando ...";
// The trailing spaces are part of the text; a comparison or a trimmed copy has to allow for them.
inline constexpr char16_t kCreatingDataBase[] = u"Configurando la aplicación ...    ";
// %@ is a placeholder the caller must replace before showing the text, here with the name the
// device registers under; shown raw, it would appear literally.
inline constexpr char16_t kRegistering[] = u"Registrando el dispositivo como %@. Esperando respuesta";
// Takes the same %@ substitution. Despite the constant's name, the text describes an
// identification still waiting for its answer.
inline constexpr char16_t kConnected[] = u"Identificándose como %@. Esperando respuesta";
// Worded as an attempt in progress, not as a final failure.
inline constexpr char16_t kConnectedFailure[] = u"Intentando conectar con el servidor";
// Tells the user two things: the synchronisation was not done, and the application goes on waiting
// for a connection.
inline constexpr char16_t kNotConnection[] =
    u"No se detecta ninguna conexión activa. La sincronización no se ha realizado. Esperando conexión";
inline constexpr char16_t kConnectionTimeout[] = u"Conexión fuera de tiempo";
inline constexpr char16_t kLogining[] = u"Autenticando aplicación ...";
inline constexpr char16_t kLoginTimeout[] = u"Petición de Login fuera de tiempo";
// Announces the synchronisation as already running, so it fits only where one follows the login.
inline constexpr char16_t kLoginSuccess[] =
    u"Autenticación correcta. Realizando sincronización. Por favor no cierre la aplicación";
// Blames the user name or password; kOffLineLoginFailure is the text for a server that cannot be
// reached, where retyping them would not help.
inline constexpr char16_t kLoginFailure[] = u"Error en la autenticación, nombre de usuario y/o contraseña incorrecto.";
inline constexpr char16_t kOffLineLoginFailure[] =
    u"No se puede conectar con el servidor. No se puede realizar la sincronización inicial";
inline constexpr char16_t kSubscribing[] = u"Suscribiendo aplicación ...";
inline constexpr char16_t kSubscribeTimeout[] = u"Petición de Suscripción fuera de tiempo";
inline constexpr char16_t kSubscribingFailure[] = u"Se ha producido un error a la hora de subscribir la aplicación";
inline constexpr char16_t kSync[] = u"Sincronizando los datos. No cierre la aplicación, por favor ...";
inline constexpr char16_t kSyncError[] =
    u"Se ha cerrado la conexión. El servidor no puede continuar con la sincronización.";
// Shown in place of an absent user name.
inline constexpr char16_t kNoUser[] = u"(sin usuario)";

// Settings sheet.
inline constexpr char16_t kConfiguracion[] = u"Configuración";
inline constexpr char16_t kGuardar[] = u"Guardar";
inline constexpr char16_t kCancelar[] = u"Cancelar";
// Promises that the stored values are on display, so the sheet has to be filled from them when
// this is shown.
inline constexpr char16_t kSettingsUnreadable[] =
    u"No se ha podido leer el fichero de configuración; se muestra lo que hay guardado.";
// Speaks only of a port that is not a number, not of one out of range.
inline constexpr char16_t kPortInvalid[] = u"El puerto debe ser un número.";
inline constexpr char16_t kSettingsSaved[] = u"Configuración guardada.";

// Base screens.
inline constexpr char16_t kMenu[] = u"Menú";

// Breadcrumb titles.
inline constexpr char16_t kPantallaDeInicio[] = u"Pantalla de inicio";
// The detail pane's bar button that opens the breadcrumb.
inline constexpr char16_t kNavegacion[] = u"Navegación";

// Selectors.
inline constexpr char16_t kSeleccioneTipoActividad[] = u"Seleccione tipo de actividad";
inline constexpr char16_t kNoExistenObjetivos[] = u"No existen objetivos";

}  // namespace app::texts
