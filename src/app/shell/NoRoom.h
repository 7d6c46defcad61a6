// A write that failed for want of room on the device, as the engine reports it (kCVErrDatabaseFull, -604, or an
// older read or write failure, each with the system's reason in its text), and the sentences the rep is told then.
// Freeing space is all the rep can do: nothing is offered that deletes, and what was typed stays on the screen.
#pragma once

#include <string_view>

namespace app {

// Whether the error's text gives the system's reason for a full file system (ENOSPC, EDQUOT).
bool saysNoRoom(std::string_view errorText);

// The manual synchronisation's status line.
inline constexpr char16_t kNoRoomToSync[] =
    u"No queda espacio en el dispositivo para sincronizar: libere espacio y vuelva a sincronizar.";
// A save's alert.
inline constexpr char16_t kNoRoomToSave[] =
    u"No queda espacio en el dispositivo para guardar: libere espacio y vuelva a guardar; lo escrito se conserva.";

}  // namespace app
